#pragma once
// A parameter that pushes its value to its destinations each time it
// changes; as the result of an operation it recomputes its value when read.
#include "OXParameter.h"
#include "XArray.h"

class OXParameterOut : public OXParameter
{
public:
    explicit OXParameterOut(OXContext* context, const char* name = nullptr, int type = -1);
    ~OXParameterOut() override;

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

    OXERROR GetValue(void* buffer, int update = 1) override;
    OXERROR SetValue(const void* buffer, int size = 0) override;
    OXERROR CopyValue(OXParameter* source, int update = 1) override;
    void* GetReadDataPtr(int update = 1) override;
    int GetStringValue(char* buffer, int update = 1) override;

    OXERROR AddDestination(OXParameter* destination, int checkTypes = 1);
    void RemoveDestination(OXParameter* destination);
    void RemoveAllDestinations()
    {
        m_Destinations.Clear();
        NoteDestinations();
    }
    OXParameter* GetDestination(int index);
    int GetDestinationCount() const { return m_Destinations.Size(); }
    // Pushes the current value to every destination.
    void DataChanged();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterOut* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // 1 when this output is reached from start through destinations of outputs.
    int LeadsBackHere(OXParameterOut* start);
    // After every change of the list.
    void NoteDestinations() { m_HasDestinations = m_Destinations.Size() > 0; }

    XArray<OXParameter*> m_Destinations;
};

inline OXERROR OXParameter::OverwriteOutputValue(const void* buffer, int bytes)
{
    const OXERROR result = OverwriteValue(buffer, bytes);
    auto* output = static_cast<OXParameterOut*>(this);
    if (result == OX_OK && m_HasDestinations)
        output->DataChanged();
    return result;
}

template <int Bytes>
__attribute__((always_inline)) inline bool OXParameter::OverwriteHeldValue(const void* buffer)
{
    static_assert(Bytes > 0 && Bytes <= InlineValueSize);
    if (ValuesInOwnBlocks)
        return false;
    // The held tag tells the size and the kind in one byte: an output of
    // that size, or a plain value or a local of it, whose kind is read only
    // where the "myself" mark would refuse a local.
    const unsigned tag = m_HeldTag;
    if (tag == (Bytes | HeldOutputTag)) {
        MoveWords<Bytes>(m_InlineValue, buffer);
        if (m_HasDestinations)
            static_cast<OXParameterOut*>(this)->DataChanged();
        return true;
    }
    if (tag == Bytes && (!(m_ObjectFlags & OX_PARAMETER_MYSELF) || m_AccessKind == AccessKind::Plain)) {
        MoveWords<Bytes>(m_InlineValue, buffer);
        return true;
    }
    return false;
}

template <int Bytes>
__attribute__((always_inline)) inline bool OXParameter::OverwriteHeldValueAlone(const void* buffer)
{
    static_assert(Bytes > 0 && Bytes <= InlineValueSize);
    if (ValuesInOwnBlocks)
        return false;
    // An output of that size, the usual case, tests the tag and the mark of
    // destinations alone; a plain value or a local of it, as above.
    const unsigned tag = m_HeldTag;
    if (tag == (Bytes | HeldOutputTag)) {
        if (m_HasDestinations)
            return false;
        MoveWords<Bytes>(m_InlineValue, buffer);
        return true;
    }
    if (tag == Bytes && !m_HasDestinations &&
        (!(m_ObjectFlags & OX_PARAMETER_MYSELF) || m_AccessKind == AccessKind::Plain)) {
        MoveWords<Bytes>(m_InlineValue, buffer);
        return true;
    }
    return false;
}

__attribute__((always_inline)) inline OXERROR OXParameter::WriteValue(const void* buffer, int size)
{
    if (size > 0 && size != m_Size)
        return SetValue(buffer, size);
    AccessKind kind = m_AccessKind;
    if (kind == AccessKind::Unknown)
        kind = LearnAccessKind();
    // A size given is the value's own: a caller's constant copies without a call.
    const int bytes = size > 0 ? size : m_Size;
    if (kind == AccessKind::Plain || (kind == AccessKind::Local && !(m_ObjectFlags & OX_PARAMETER_MYSELF)))
        return OverwriteValue(buffer, bytes);
    if (kind == AccessKind::Output)
        return OverwriteOutputValue(buffer, bytes);
    return SetValue(buffer, size);
}
