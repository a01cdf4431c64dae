/*
 * Builds and owns the description lists behind a behaviour prototype. A declaration allocates a
 * record, fills it and passes it to AppendDescription, which grows the matching list by one and
 * gives back the record's index; parameter declarations then attach a default at that index
 * through SetDefault. Lookups by name or index share one pair of templates for pins and
 * parameters. When memory for a record or a longer list runs out, the declaration returns -1 and
 * the list stays as it was.
 */
#include "OXBehaviorPrototype.h"

#include <cstring>
#include <new>

#include "OXUtilities.h"

namespace {

// Releases the old string before copying the new one, so text must not point into the string that
// field holds.
void ReplaceText(char*& field, const char* text)
{
    OXDeletePointer(field);
    field = OXStrdup(text);
}

// The lists hold exactly as many pointers as descriptions, so each
// declaration moves them into a block one entry larger.
template <class Description>
int AppendDescription(Description**& list, int& count, Description* description)
{
    auto** grown = new (std::nothrow) Description*[static_cast<size_t>(count) + 1];
    if (!grown) {
        // The description is taken over from the caller, so a failure has to free it here; callers
        // just pass the -1 on.
        delete description;
        return -1;
    }
    // list is still null while count is 0, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (count > 0)
        std::memcpy(grown, list, sizeof(Description*) * static_cast<size_t>(count));
    grown[count] = description;
    // Only the old array of pointers goes; the descriptions keep their addresses. An array pointer
    // fetched earlier through a list getter is stale from here on.
    delete[] list;
    list = grown;
    // The old count is the new entry's index: with two entries the block grows to three, the
    // record lands in slot 2, and 2 is returned while count becomes 3.
    return count++;
}

// Frees the records before the array that points to them, then resets list and count together so
// that they still agree.
template <class Description>
void DeleteDescriptions(Description**& list, int& count)
{
    for (int index = 0; index < count; ++index)
        delete list[index];
    delete[] list;
    list = nullptr;
    count = 0;
}

// A description without a name never matches.
template <class Description>
int IndexOfName(Description* const* list, int count, const char* name)
{
    if (!name)
        return -1;
    // The search is case-sensitive and runs from the front, so among duplicate names the lowest
    // index wins.
    for (int index = 0; index < count; ++index)
        if (list[index]->Name && std::strcmp(list[index]->Name, name) == 0)
            return index;
    return -1;
}

// Null means either an index outside the list or a description without a name. The text still
// belongs to the description.
template <class Description>
const char* NameAt(Description* const* list, int count, int index)
{
    return index >= 0 && index < count ? list[index]->Name : nullptr;
}

// The index of the description just appended, or -1 when none was.
int SetDefault(OXPARAMETER_DESC** list, int index, const void* bytes, int size)
{
    // A failed append hands in -1, which must not be used to index the list.
    if (index >= 0)
        list[index]->SetDefaultBytes(bytes, size);
    return index;
}

int SetDefault(OXPARAMETER_DESC** list, int index, const char* text)
{
    if (index >= 0)
        list[index]->SetDefaultText(text);
    return index;
}

} // namespace

OXBEHAVIORIO_DESC::~OXBEHAVIORIO_DESC() { OXDeletePointer(Name); }

// Deep copy. The header's initialisers have already made the pointers null and the size 0, so the
// setters find no old buffer to release.
OXPARAMETER_DESC::OXPARAMETER_DESC(const OXPARAMETER_DESC& source)
    : Guid(source.Guid), Type(source.Type), Owner(source.Owner)
{
    SetName(source.Name);
    SetDefaultText(source.DefaultValueString);
    SetDefaultBytes(source.DefaultValue, source.DefaultValueSize);
}

OXPARAMETER_DESC& OXPARAMETER_DESC::operator=(const OXPARAMETER_DESC& source)
{
    // The setters release the old buffers before copying, so without this test a self-assignment
    // would read freed memory.
    if (&source == this)
        return *this;
    Guid = source.Guid;
    Type = source.Type;
    Owner = source.Owner;
    SetName(source.Name);
    SetDefaultText(source.DefaultValueString);
    SetDefaultBytes(source.DefaultValue, source.DefaultValueSize);
    return *this;
}

OXPARAMETER_DESC::~OXPARAMETER_DESC()
{
    OXDeletePointer(Name);
    OXDeletePointer(DefaultValueString);
    // The bytes were allocated as an unsigned char array, and deleting through a void pointer is
    // undefined, hence the cast.
    delete[] static_cast<unsigned char*>(DefaultValue);
}

void OXPARAMETER_DESC::SetName(const char* name) { ReplaceText(Name, name); }

void OXPARAMETER_DESC::SetDefaultText(const char* text) { ReplaceText(DefaultValueString, text); }

// Drops the old default first, so null bytes, a size of zero or less and a failed allocation all
// end with a null pointer and size 0. bytes must not point into the current DefaultValue.
void OXPARAMETER_DESC::SetDefaultBytes(const void* bytes, int size)
{
    delete[] static_cast<unsigned char*>(DefaultValue);
    DefaultValue = nullptr;
    DefaultValueSize = 0;
    if (!bytes || size <= 0)
        return;
    auto* copy = new (std::nothrow) unsigned char[static_cast<size_t>(size)];
    if (!copy)
        return;
    std::memcpy(copy, bytes, static_cast<size_t>(size));
    DefaultValue = copy;
    DefaultValueSize = size;
}

OXBehaviorPrototype::OXBehaviorPrototype(const char* name) : m_Name(name ? name : "") {}

OXBehaviorPrototype::~OXBehaviorPrototype()
{
    DeleteDescriptions(m_InIOList, m_InIOCount);
    DeleteDescriptions(m_OutIOList, m_OutIOCount);
    DeleteDescriptions(m_InParameterList, m_InParameterCount);
    DeleteDescriptions(m_OutParameterList, m_OutParameterCount);
    DeleteDescriptions(m_LocalParameterList, m_LocalParameterCount);
}

int OXBehaviorPrototype::DeclareInput(const char* name)
{
    auto* description = new (std::nothrow) OXBEHAVIORIO_DESC;
    if (!description)
        return -1;
    description->Name = OXStrdup(name);
    description->Flags = OX_BEHAVIORIO_IN;
    return AppendDescription(m_InIOList, m_InIOCount, description);
}

int OXBehaviorPrototype::DeclareOutput(const char* name)
{
    auto* description = new (std::nothrow) OXBEHAVIORIO_DESC;
    if (!description)
        return -1;
    description->Name = OXStrdup(name);
    description->Flags = OX_BEHAVIORIO_OUT;
    return AppendDescription(m_OutIOList, m_OutIOCount, description);
}

// Shared by all parameter declarations. list and count must belong to the same pair, since the
// append changes both by reference.
int OXBehaviorPrototype::AppendParameter(OXPARAMETER_DESC**& list, int& count, const char* name, OXGUID type,
                                         uint32_t kind)
{
    auto* description = new (std::nothrow) OXPARAMETER_DESC;
    if (!description)
        return -1;
    description->SetName(name);
    description->Guid = type;
    description->Type = kind;
    return AppendDescription(list, count, description);
}

int OXBehaviorPrototype::DeclareInParameter(const char* name, OXGUID type, const void* defaultValue, int size)
{
    // Keep the append a statement of its own: it replaces m_InParameterList, and nested in
    // SetDefault's arguments it could leave the old, freed array being passed, because argument
    // evaluation order is unspecified.
    const int index = AppendParameter(m_InParameterList, m_InParameterCount, name, type, OX_PARAMETERTYPE_INPUT);
    // The index comes back even when no bytes were stored; the parameter then exists without a
    // default.
    return SetDefault(m_InParameterList, index, defaultValue, size);
}

int OXBehaviorPrototype::DeclareInParameter(const char* name, OXGUID type, const char* defaultText)
{
    const int index = AppendParameter(m_InParameterList, m_InParameterCount, name, type, OX_PARAMETERTYPE_INPUT);
    return SetDefault(m_InParameterList, index, defaultText);
}

int OXBehaviorPrototype::DeclareOutParameter(const char* name, OXGUID type, const void* defaultValue, int size)
{
    const int index = AppendParameter(m_OutParameterList, m_OutParameterCount, name, type, OX_PARAMETERTYPE_OUTPUT);
    return SetDefault(m_OutParameterList, index, defaultValue, size);
}

int OXBehaviorPrototype::DeclareOutParameter(const char* name, OXGUID type, const char* defaultText)
{
    const int index = AppendParameter(m_OutParameterList, m_OutParameterCount, name, type, OX_PARAMETERTYPE_OUTPUT);
    return SetDefault(m_OutParameterList, index, defaultText);
}

int OXBehaviorPrototype::DeclareLocalParameter(const char* name, OXGUID type, const void* defaultValue, int size)
{
    const int index =
        AppendParameter(m_LocalParameterList, m_LocalParameterCount, name, type, OX_PARAMETERTYPE_LOCAL);
    return SetDefault(m_LocalParameterList, index, defaultValue, size);
}

int OXBehaviorPrototype::DeclareLocalParameter(const char* name, OXGUID type, const char* defaultText)
{
    const int index =
        AppendParameter(m_LocalParameterList, m_LocalParameterCount, name, type, OX_PARAMETERTYPE_LOCAL);
    return SetDefault(m_LocalParameterList, index, defaultText);
}

int OXBehaviorPrototype::DeclareSetting(const char* name, OXGUID type, const void* defaultValue, int size)
{
    // A local followed by a setting get indices 0 and 1 on this list, and GetLocalParamIndex finds
    // both; Type alone tells the kinds apart.
    const int index =
        AppendParameter(m_LocalParameterList, m_LocalParameterCount, name, type, OX_PARAMETERTYPE_SETTING);
    return SetDefault(m_LocalParameterList, index, defaultValue, size);
}

int OXBehaviorPrototype::DeclareSetting(const char* name, OXGUID type, const char* defaultText)
{
    const int index =
        AppendParameter(m_LocalParameterList, m_LocalParameterCount, name, type, OX_PARAMETERTYPE_SETTING);
    return SetDefault(m_LocalParameterList, index, defaultText);
}

int OXBehaviorPrototype::GetInIOIndex(const char* name) const { return IndexOfName(m_InIOList, m_InIOCount, name); }

int OXBehaviorPrototype::GetOutIOIndex(const char* name) const
{
    return IndexOfName(m_OutIOList, m_OutIOCount, name);
}

int OXBehaviorPrototype::GetInParamIndex(const char* name) const
{
    return IndexOfName(m_InParameterList, m_InParameterCount, name);
}

int OXBehaviorPrototype::GetOutParamIndex(const char* name) const
{
    return IndexOfName(m_OutParameterList, m_OutParameterCount, name);
}

int OXBehaviorPrototype::GetLocalParamIndex(const char* name) const
{
    return IndexOfName(m_LocalParameterList, m_LocalParameterCount, name);
}

const char* OXBehaviorPrototype::GetInIOName(int index) const { return NameAt(m_InIOList, m_InIOCount, index); }

const char* OXBehaviorPrototype::GetOutIOName(int index) const { return NameAt(m_OutIOList, m_OutIOCount, index); }

const char* OXBehaviorPrototype::GetInParamName(int index) const
{
    return NameAt(m_InParameterList, m_InParameterCount, index);
}

const char* OXBehaviorPrototype::GetOutParamName(int index) const
{
    return NameAt(m_OutParameterList, m_OutParameterCount, index);
}

const char* OXBehaviorPrototype::GetLocalParamName(int index) const
{
    return NameAt(m_LocalParameterList, m_LocalParameterCount, index);
}

// Replaces all three values at once, so a call that omits mask and argument puts their defaults
// back instead of keeping earlier ones.
void OXBehaviorPrototype::SetBehaviorCallbackFct(OXBehaviorCallback callback, uint32_t mask, void* argument)
{
    m_Callback = callback;
    m_CallbackMask = mask;
    m_CallbackArg = argument;
}
