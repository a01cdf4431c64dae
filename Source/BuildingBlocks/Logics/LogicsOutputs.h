#pragma once
// An output or a local that a block reads and writes several times in one
// run, looked up once. Reads and writes answer what BlockAccess's Output and
// StoreOutput, Local and StoreLocal answer: writing an output's value pushes
// it to the destinations, which never changes the block's own lists.
#include "BlockAccess.h"
#include "OXParameterLocal.h"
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

class HeldLocal
{
public:
    HeldLocal(BlockAccess& block, int index)
        : m_Block(block), m_Index(index), m_Local(block.Behavior().GetLocalParameter(index))
    {
    }

    template <class T>
    T Read(T fallback) const
    {
        ReadParameterAs(m_Local, fallback);
        return fallback;
    }

    template <class T>
    void Store(const T& value)
    {
        if (!WriteParameterWhole(m_Local, value))
            m_Block.StoreLocal(m_Index, value);
    }

private:
    BlockAccess& m_Block;
    int m_Index;
    OXParameter* m_Local;
};
