#pragma once
// An output or a local that a block reads and writes several times in one
// run, looked up once. Reads and writes answer what BlockAccess's Output and
// StoreOutput, Local and StoreLocal answer: writing an output's value pushes
// it to the destinations, which never changes the block's own lists.
#include <cstring>
#include <type_traits>

#include "BlockAccess.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

// Kind picks the lists: an output, or a local.
enum class HeldKind
{
    Output,
    Local
};

template <HeldKind Kind>
class HeldParameter
{
public:
    using Parameter = std::conditional_t<Kind == HeldKind::Output, OXParameterOut, OXParameter>;

    HeldParameter(BlockAccess& block, int index) : m_Block(block), m_Index(index), m_Parameter(Find(block, index)) {}
    // The parameter found at index before.
    HeldParameter(BlockAccess& block, int index, Parameter* parameter)
        : m_Block(block), m_Index(index), m_Parameter(parameter)
    {
    }

    template <class T>
    [[gnu::always_inline]] T Read(T fallback) const
    {
        ReadParameterAs(m_Parameter, fallback);
        return fallback;
    }

    template <class T>
    [[gnu::always_inline]] void Store(const T& value)
    {
        if (!WriteParameterWhole(m_Parameter, value))
            StoreByIndex<T>(m_Block.BehaviorContext(), m_Block.Behavior(), m_Index, value);
    }

    // Read and Store, clearing settled when they may have run other code
    // (an operation behind the value, a push to destinations, a class's
    // own call), for KeptInputs.
    template <class T>
    [[gnu::always_inline]] T Read(T fallback, bool& settled) const
    {
        ReadParameterNoting(m_Parameter, fallback, settled);
        return fallback;
    }
    template <class T>
    [[gnu::always_inline]] void Store(const T& value, bool& settled)
    {
        static_assert(sizeof(T) <= 16);
        if (m_Parameter && m_Parameter->template OverwriteHeldValueAlone<static_cast<int>(sizeof(T))>(&value))
            [[likely]]
            return;
        settled = false;
        Store(value);
    }

private:
    // Of the block's context and behaviour rather than the block, which
    // then stays in registers.
    template <class T>
    [[gnu::noinline]] static void StoreByIndex(const OXBehaviorContext& context, OXBehavior& behavior, int index,
                                               HandedValue<T> value)
    {
        BlockAccess block(context, behavior);
        if constexpr (Kind == HeldKind::Output)
            block.StoreOutput(index, value);
        else
            block.StoreLocal(index, value);
    }

    static Parameter* Find(BlockAccess& block, int index)
    {
        if constexpr (Kind == HeldKind::Output)
            return block.Behavior().GetOutputParameter(index);
        else
            return block.Behavior().GetLocalParameter(index);
    }

    BlockAccess& m_Block;
    int m_Index;
    Parameter* m_Parameter;
};

using HeldOutput = HeldParameter<HeldKind::Output>;
using HeldLocal = HeldParameter<HeldKind::Local>;
