#pragma once
// An input of a behaviour or of a parameter operation: it has a type but no
// value, and reads the value of a direct source parameter, or shares the
// source of another input.
#include <memory>

#include "OXParameter.h"

struct OXParameterTypeDesc;

class OXParameterIn : public OXObject
{
public:
    explicit OXParameterIn(OXContext* context, const char* name = nullptr);
    ~OXParameterIn() override;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PreDelete() override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    OXERROR SetDirectSource(OXParameter* source);
    OXERROR ShareSourceWith(OXParameterIn* input);
    void SetType(int type, int carry = 0, const char* name = nullptr);
    void SetGUID(OXGUID guid, int carry = 0, const char* name = nullptr);
    // The parameter that provides the value, or null; a loop of sharing
    // inputs resolves to null. A shared input walks its links once per
    // change of the parameter topology and keeps what it found.
    OXParameter* ResolveSource()
    {
        if (!(m_ObjectFlags & OX_PARAMETER_SHARED))
            return static_cast<OXParameter*>(m_Source);
        if (m_ResolvedGeneration == OXParameterTopologyGeneration())
            return m_ResolvedSource;
        return ResolveAndKeepSharedSource();
    }
    // The walk itself, which keeps nothing.
    OXParameter* ResolveSourceByWalk() const
    {
        return (m_ObjectFlags & OX_PARAMETER_SHARED) ? ResolveSharedSource() : static_cast<OXParameter*>(m_Source);
    }

    OXERROR GetValue(void* buffer)
    {
        OXParameter* source = ResolveSource();
        return source ? source->GetValue(buffer, 1) : OXERR_NODATA;
    }
    void* GetReadDataPtr()
    {
        OXParameter* source = ResolveSource();
        return source ? source->ReadDataPtr(1) : nullptr;
    }
    OXParameter* GetDirectSource() const
    {
        return (m_ObjectFlags & OX_PARAMETER_SHARED) ? nullptr : static_cast<OXParameter*>(m_Source);
    }
    OXParameterIn* GetSharedSource() const
    {
        return (m_ObjectFlags & OX_PARAMETER_SHARED) ? static_cast<OXParameterIn*>(m_Source) : nullptr;
    }
    int GetType() const;
    OXGUID GetGUID() const;
    OXParameterTypeDesc* GetTypeDescription() const { return m_TypeDescription; }
    void ForgetTypeDescription() { m_TypeDescription = nullptr; }
    int IsEnabled() const { return (m_ObjectFlags & OX_PARAMETER_DISABLED) ? 0 : 1; }
    void Enable(int enable);
    OXObject* GetOwner() const { return m_Owner; }
    void SetOwner(OXObject* owner) { TakeOwner(owner); }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterIn* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXParameter* ResolveSharedSource() const;
    OXParameter* ResolveAndKeepSharedSource();
    // -40 unless both have a type, related either way, with related object classes.
    OXERROR CheckSourceType(OXParameterTypeDesc* sourceType);
    // The same retyping for the parent graph's input this one shares, on up
    // the graphs, or for the parent graph's local that is its source.
    void CarryTypeToParentGraph(int type, const char* name);

    void TakeOwner(OXObject* owner)
    {
        m_Owner = owner;
        m_OwnerId = owner ? owner->GetID() : 0;
    }
    // The owner while it lives. An input taken out of its behaviour's list
    // keeps naming the behaviour, which may be destroyed before the input:
    // the id, looked up, tells whether the pointer still names an object.
    OXObject* LiveOwner() const;

    // A parameter, or with OX_PARAMETER_SHARED another input: first, next
    // to the flags a read tests.
    OXObject* m_Source = nullptr;
    OXObject* m_Owner = nullptr;
    OXParameterTypeDesc* m_TypeDescription = nullptr;
    // What a shared input resolved to, and at which topology generation.
    OXParameter* m_ResolvedSource = nullptr;
    uint32_t m_ResolvedGeneration = 0;
    OX_ID m_OwnerId = 0;
};

// The bits of slots first to end - 1 of a word of count slots (at most 32),
// both bounds taken into 0 to count.
inline uint32_t OXSlotBits(int first, int end, int count)
{
    const auto low = [count](int bound) {
        const int slots = bound < 0 ? 0 : (bound > count ? count : bound);
        return static_cast<uint32_t>((uint64_t{ 1 } << slots) - 1u);
    };
    return low(end) & ~low(first);
}

// What ResolveSource answers for the first inputs of a list, with the
// topology generation they were resolved at and one bit a slot kept: a read
// of a kept slot at that generation takes the kept source without touching
// the input or the list, two loads beside each other. Every change of an
// input's final source moves the generation on, and at each change of its
// list the behaviour forgets the slots the change may have moved (from an
// input inserted or removed on, an input replaced, every slot when the list
// is loaded, copied or remapped, a slot emptied of a deleted input). A slot
// of the list without an input is kept too, and answers null; a slot past
// the list's end is never kept: its read looks the list up and answers
// null, and a peek of it refuses.
class OXInputSourceCache
{
public:
    static constexpr int Slots = 4;

    // Whether slot (0 to Slots - 1) is kept at the current generation, and
    // then its source.
    [[gnu::always_inline]] bool Holds(int slot) const
    {
        return m_Generation == OXParameterTopologyGeneration() && ((m_Kept >> slot) & 1u);
    }
    OXParameter* Source(int slot) const { return m_Sources[slot]; }
    // What a read of slot (0 or more) answers when it is not held, the list
    // having count entries: the source of its input, kept; null past the
    // list's end. A new generation keeps every slot without an input too.
    [[gnu::cold]] OXParameter* Keep(OXObject* const* entries, int count, int slot);
    // The sources of slots 0 to count - 1 (count at most Slots) into sources
    // when every slot is held: one test of the generation and one of the
    // slots for them all. False otherwise, sources unwritten; nothing is
    // kept, a read resolves what is missing.
    [[gnu::always_inline]] bool Peek(int count, OXParameter** sources) const
    {
        const uint32_t slots = (1u << count) - 1u;
        if (m_Generation != OXParameterTopologyGeneration() || (m_Kept & slots) != slots) [[unlikely]]
            return false;
#pragma GCC unroll 4
        for (int slot = 0; slot < count; ++slot)
            sources[slot] = m_Sources[slot];
        return true;
    }
    // After a change of the list whose slots these are: slots first to
    // end - 1 of the list are kept no more.
    void Forget(int first, int end) { m_Kept &= ~OXSlotBits(first, end, Slots); }

private:
    uint32_t m_Generation = 0;
    uint32_t m_Kept = 0;
    OXParameter* m_Sources[Slots] = {};
};

// The same for the slots after those, which only longer lists read: in a
// block of their own, made at the first read past the first slots, so the
// behaviour grows by a pointer and a read takes two lines where the inputs
// would take one each.
class OXMoreInputSources
{
public:
    static constexpr int First = OXInputSourceCache::Slots;
    static constexpr int Slots = 12;
    static constexpr int End = First + Slots;

    OXMoreInputSources() = default;
    OXMoreInputSources(const OXMoreInputSources&) = delete;
    OXMoreInputSources& operator=(const OXMoreInputSources&) = delete;

    // As OXInputSourceCache's, for slot First or later (any slot 0 or more
    // for Keep, which keeps none from End on).
    bool Holds(int slot) const
    {
        const auto index = static_cast<unsigned>(slot - First);
        return index < static_cast<unsigned>(Slots) && m_Block &&
               m_Block->Generation == OXParameterTopologyGeneration() && ((m_Block->Kept >> index) & 1u);
    }
    OXParameter* Source(int slot) const { return m_Block->Sources[slot - First]; }
    [[gnu::cold]] OXParameter* Keep(OXObject* const* entries, int count, int slot);
    // The sources of slots first to first + count - 1 (first at least First,
    // first + count at most End) into sources when every slot is held: one
    // test of the block, the generation and the slots for them all. False
    // otherwise, sources unwritten; nothing is kept.
    [[gnu::always_inline]] bool Peek(int first, int count, OXParameter** sources) const
    {
        const Block* block = m_Block.get();
        const uint32_t slots = ((1u << count) - 1u) << (first - First);
        if (!block || block->Generation != OXParameterTopologyGeneration() || (block->Kept & slots) != slots)
            [[unlikely]]
            return false;
        OXParameter* const* kept = block->Sources + (first - First);
#pragma GCC unroll 12
        for (int at = 0; at < count; ++at)
            sources[at] = kept[at];
        return true;
    }
    // As OXInputSourceCache::Forget, slots counted from the list's first.
    void Forget(int first, int end)
    {
        if (m_Block)
            m_Block->Kept &= ~OXSlotBits(first - First, end - First, Slots);
    }

private:
    struct alignas(64) Block
    {
        uint32_t Generation = 0;
        uint32_t Kept = 0;
        OXParameter* Sources[Slots] = {};
    };
    std::unique_ptr<Block> m_Block;
};
