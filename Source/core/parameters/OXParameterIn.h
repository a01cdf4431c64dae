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

// What ResolveSource answers for the first inputs of a list, with the
// topology generation they were resolved at and one bit a slot kept: a read
// of a kept slot at that generation takes the kept source without touching
// the input or the list, two loads beside each other. Every change of an
// input's final source moves the generation on, and the behaviour forgets
// every slot at each change of its list (an input added, inserted, removed
// or replaced, the list loaded, copied, remapped or cleared of the
// deleted). A slot without an input is never kept: its read looks the list
// up and answers null, and a peek of it refuses.
class OXInputSourceCache
{
public:
    static constexpr int Slots = 4;

    // input is the list's entry at slot (0 to Slots - 1), null where the
    // list has none: the answer is then null.
    [[gnu::always_inline]] OXParameter* SourceOf(OXParameterIn* input, int slot)
    {
        if (__builtin_expect(m_Generation == OXParameterTopologyGeneration() && ((m_Kept >> slot) & 1u), 1))
            return m_Sources[slot];
        return Keep(input, slot);
    }
    // SourceOf of slots 0 to count - 1 (count at most Slots) into sources
    // when every slot is kept at the current generation: one test of the
    // generation and one of the slots for them all. False otherwise, sources
    // unwritten; nothing is kept, SourceOf resolves what is missing.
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
    // After every change of the list whose slots these are.
    void Forget() { m_Kept = 0; }

    struct Entry
    {
        OXParameterIn* Input = nullptr;
        OXParameter* Source = nullptr;
    };

private:
    [[gnu::cold]] OXParameter* Keep(OXParameterIn* input, int slot);

    uint32_t m_Generation = 0;
    uint32_t m_Kept = 0;
    OXParameter* m_Sources[Slots] = {};
};

// The same for the slots after those, which only longer lists read: in a
// block of their own, made at the first read past the first slots, so the
// behaviour grows by a pointer and a read takes a few lines where the
// inputs would take one each.
class OXMoreInputSources
{
public:
    static constexpr int First = OXInputSourceCache::Slots;
    static constexpr int Slots = 12;
    static constexpr int End = First + Slots;

    OXMoreInputSources() = default;
    OXMoreInputSources(const OXMoreInputSources&) = delete;
    OXMoreInputSources& operator=(const OXMoreInputSources&) = delete;

    // input is the list's entry at slot, not null; slot is First or later.
    OXParameter* SourceOf(OXParameterIn* input, int slot)
    {
        const auto index = static_cast<unsigned>(slot - First);
        if (__builtin_expect(index < static_cast<unsigned>(Slots) && m_Block &&
                                 m_Block->Generation == OXParameterTopologyGeneration() &&
                                 m_Block->Entries[index].Input == input,
                             1))
            return m_Block->Entries[index].Source;
        return Keep(input, slot);
    }
    // SourceOf of slots first to first + count - 1 (first at least First,
    // first + count at most End) into sources, inputs being the list's
    // entries there, when every slot keeps its input at the current
    // generation: one test of the block and the generation for them all.
    // False otherwise, sources partly written; nothing is kept. An entry
    // without an input keeps no source, so an empty slot answers null.
    [[gnu::always_inline]] bool Peek(OXObject* const* inputs, int first, int count, OXParameter** sources) const
    {
        const Block* block = m_Block.get();
        if (!block || block->Generation != OXParameterTopologyGeneration()) [[unlikely]]
            return false;
        const OXInputSourceCache::Entry* entries = block->Entries + (first - First);
#pragma GCC unroll 12
        for (int at = 0; at < count; ++at) {
            if (inputs[at] != entries[at].Input) [[unlikely]]
                return false;
            sources[at] = entries[at].Source;
        }
        return true;
    }

private:
    [[gnu::cold]] OXParameter* Keep(OXParameterIn* input, int slot);

    struct alignas(64) Block
    {
        uint32_t Generation = 0;
        OXInputSourceCache::Entry Entries[Slots];
    };
    std::unique_ptr<Block> m_Block;
};
