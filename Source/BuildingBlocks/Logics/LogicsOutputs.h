#pragma once
// An output that a block reads and writes several times in one run, looked
// up once. Reads and writes answer what BlockAccess's Output and StoreOutput
// answer: writing a value pushes it to the destinations, which never changes
// the block's own list of outputs.
#include "BlockAccess.h"
#include "OXParameterOut.h"

class HeldOutput
{
public:
    HeldOutput(BlockAccess& block, int index)
        : m_Block(block), m_Index(index), m_Output(block.Behavior().GetOutputParameter(index))
    {
    }

    template <class T>
    T Read(T fallback) const
    {
        ReadParameterAs(m_Output, fallback);
        return fallback;
    }

    template <class T>
    void Store(const T& value)
    {
        if (!WriteParameterWhole(m_Output, value))
            m_Block.StoreOutput(m_Index, value);
    }

private:
    BlockAccess& m_Block;
    int m_Index;
    OXParameterOut* m_Output;
};
