// Enumeration, flags and structure types declared from their value texts.
#include <cstring>
#include <new>

#include "OXBuiltinParameterTypes.h"
#include "OXParameterManager.h"
#include "NuMemory.h"
#include "OXUtilities.h"

namespace {

// An item keeps at most 511 characters plus the terminator; a longer one is cut, which also drops
// an "=value" part lying past the cut.
constexpr int ItemBufferSize = 512;

// Commas plus one, so the result is at least 1: "A,B" gives 2, "A," gives 2 with an empty last
// item, and "" gives 1.
int CountItems(const char* text)
{
    int count = 1;
    for (const char* character = text; *character; ++character)
        if (*character == ',')
            ++count;
    return count;
}

// Reads "%d" as the C library does: white space, a sign, then digits; the
// value wraps to 32 bits, so "2147483648" reads as 0x80000000.
bool ReadDecimal(const char* text, int& value)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Text without a digit here is refused, and ParseValueList then keeps its running value, as
    // for "A=" or "A=x".
    if (*text < '0' || *text > '9')
        return false;
    // Unsigned arithmetic makes the wrap defined, where a signed int would overflow. Reading stops
    // at the first non-digit, so "12abc" gives 12.
    uint32_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        magnitude = magnitude * 10u + static_cast<uint32_t>(*text - '0');
    value = static_cast<int>(negative ? 0u - magnitude : magnitude);
    return true;
}

// Frees names made by OXStrdup as well as structure member names made by mynewarray, so both must
// stay matched to OXDeletePointer.
void FreeNames(char** names, int count)
{
    if (!names)
        return;
    for (int index = 0; index < count; ++index)
        OXDeletePointer(names[index]);
    delete[] names;
}

// Splits a value list into names and values. Enumerations count up from 0,
// flags double from 1. Returns false when memory runs out (nothing kept).
bool ParseValueList(const char* list, bool flags, int& count, int*& values, char**& names)
{
    const int itemCount = CountItems(list);
    int* newValues = new (std::nothrow) int[itemCount];
    char** newNames = new (std::nothrow) char*[itemCount]();
    if (!newValues || !newNames) {
        delete[] newValues;
        delete[] newNames;
        return false;
    }
    // Unsigned, so that counting past 0x7FFFFFFF or doubling the top bit wraps instead of
    // overflowing a signed int.
    uint32_t running = flags ? 1u : 0u;
    const char* item = list;
    for (int index = 0; index < itemCount; ++index) {
        const char* end = std::strchr(item, ',');
        const size_t length = end ? static_cast<size_t>(end - item) : std::strlen(item);
        char buffer[ItemBufferSize];
        const size_t kept = length < ItemBufferSize - 1 ? length : ItemBufferSize - 1;
        std::memcpy(buffer, item, kept);
        buffer[kept] = '\0';

        int value = static_cast<int>(running);
        // The name ends at the first '='. A readable number after it replaces the running value,
        // and later items go on from there: "A,B=5,C" gives 0, 5, 6 as an enumeration, and
        // "A,B=8,C" gives 1, 8, 16 as flags. Spaces around a name are left in.
        if (char* equals = std::strchr(buffer, '=')) {
            *equals = '\0';
            int read = 0;
            if (ReadDecimal(equals + 1, read))
                value = read;
        }
        newValues[index] = value;
        newNames[index] = OXStrdup(buffer);
        if (!newNames[index]) {
            // Only the names before index exist, so index is the count to free, not itemCount.
            FreeNames(newNames, index);
            delete[] newValues;
            return false;
        }
        if (flags) {
            running = static_cast<uint32_t>(value) * 2u;
            // Doubling gives 0 after an explicit 0 or after 0x80000000, and 0 would then repeat
            // for the unnumbered items that follow. Starting again at 1 makes "None=0,A,B" give 0,
            // 1, 2.
            if (running == 0)
                running = 1;
        } else {
            running = static_cast<uint32_t>(value) + 1u;
        }
        item = end ? end + 1 : item + length;
    }
    // The outputs are written only here, past the last failure point, so a failed call leaves the
    // caller's record as it was.
    count = itemCount;
    values = newValues;
    names = newNames;
    return true;
}

// Frees what the record holds but not the record itself, and resets it so that a new list can be
// parsed into it.
void ClearEnum(OXEnumStruct& record)
{
    FreeNames(record.Names, record.Count);
    delete[] record.Values;
    record = OXEnumStruct();
}

void ClearFlags(OXFlagsStruct& record)
{
    FreeNames(record.Names, record.Count);
    delete[] record.Values;
    record = OXFlagsStruct();
}

void ClearStruct(OXStructStruct& record)
{
    FreeNames(record.MemberNames, record.Count);
    delete[] record.MemberGuids;
    record = OXStructStruct();
}

} // namespace

// Parses the list into a new record, registers the type, then stores the record. An empty name is
// refused, but an empty list is not: it gives one unnamed item of value 0.
OXERROR OXParameterManager::RegisterNewEnum(OXGUID guid, const char* name, const char* list)
{
    if (!list || !name || !name[0])
        return OXERR_INVALIDPARAMETER;
    if (ParameterGuidToType(guid) >= 0)
        return OXERR_INVALIDGUID;
    auto* record = new (std::nothrow) OXEnumStruct;
    if (!record || !ParseValueList(list, false, record->Count, record->Values, record->Names)) {
        delete record;
        return OXERR_OUTOFMEMORY;
    }
    OXParameterTypeDesc description;
    description.TypeGuid = guid;
    description.ParentGuid = OXTYPE_INT;
    description.TypeName = name;
    description.DefaultSize = 4;
    description.CopyFunction = OXCopyFirstWord;
    description.StringFunction = OXEnumStringFunction;
    description.TypeFlags = OX_PTYPE_ISENUM;
    // The index the record gets from the PushBack below, so nothing may be added to m_Enums in
    // between.
    description.SubDescIndex = m_Enums.Size();
    // The hook is handed the description itself, so the other fields are filled in before this
    // call.
    description.EditorFunction = OXGetParameterEditorHook(m_Context, &description);
    const OXERROR result = RegisterParameterType(&description);
    if (result != OX_OK) {
        // The record is not in m_Enums yet, so FreeSubDescriptions would not reach it.
        ClearEnum(*record);
        delete record;
        return result;
    }
    m_Enums.PushBack(record);
    return OX_OK;
}

// Follows the same steps as RegisterNewEnum with doubling values, but accepts an empty name. An
// empty list gives one unnamed flag of value 1.
OXERROR OXParameterManager::RegisterNewFlags(OXGUID guid, const char* name, const char* list)
{
    if (!list || !name)
        return OXERR_INVALIDPARAMETER;
    if (ParameterGuidToType(guid) >= 0)
        return OXERR_INVALIDGUID;
    auto* record = new (std::nothrow) OXFlagsStruct;
    if (!record || !ParseValueList(list, true, record->Count, record->Values, record->Names)) {
        delete record;
        return OXERR_OUTOFMEMORY;
    }
    OXParameterTypeDesc description;
    description.TypeGuid = guid;
    description.ParentGuid = OXTYPE_FLAGSPARENT;
    description.TypeName = name;
    description.DefaultSize = 4;
    description.CopyFunction = OXCopyFirstWord;
    description.StringFunction = OXFlagsStringFunction;
    description.TypeFlags = OX_PTYPE_ISFLAGS;
    description.SubDescIndex = m_Flags.Size();
    description.EditorFunction = OXGetParameterEditorHook(m_Context, &description);
    const OXERROR result = RegisterParameterType(&description);
    if (result != OX_OK) {
        ClearFlags(*record);
        delete record;
        return result;
    }
    m_Flags.PushBack(record);
    return OX_OK;
}

OXERROR OXParameterManager::RegisterNewStructure(OXGUID guid, const char* name, const char* memberNames,
                                                 const XArray<OXGUID>& memberTypes)
{
    if (!memberNames || !name || !name[0])
        return OXERR_INVALIDPARAMETER;
    return RegisterNewStructureFromList(guid, name, memberNames, memberTypes.Begin(), memberTypes.Size());
}

OXERROR OXParameterManager::RegisterNewStructureFromList(OXGUID guid, const char* name, const char* memberNames,
                                                         const OXGUID* memberTypes, int memberTypeCount)
{
    if (!memberNames || !name)
        return OXERR_INVALIDPARAMETER;
    // Also for the argument form: member types are never read past those given.
    const int count = CountItems(memberNames);
    if (count != memberTypeCount)
        return OXERR_INVALIDPARAMETER;
    if (ParameterGuidToType(guid) >= 0)
        return OXERR_INVALIDGUID;

    auto* record = new (std::nothrow) OXStructStruct;
    if (!record)
        return OXERR_OUTOFMEMORY;
    record->MemberGuids = new (std::nothrow) OXGUID[count];
    // The slots start as null because Count is set before the names are made: after a failed name
    // allocation, ClearStruct walks slots that were not filled.
    record->MemberNames = new (std::nothrow) char*[count]();
    if (!record->MemberGuids || !record->MemberNames) {
        ClearStruct(*record);
        delete record;
        return OXERR_OUTOFMEMORY;
    }
    record->Count = count;
    const char* member = memberNames;
    for (int index = 0; index < count; ++index) {
        const char* end = std::strchr(member, ',');
        const size_t length = end ? static_cast<size_t>(end - member) : std::strlen(member);
        char* memberName = static_cast<char*>(mynewarray(length + 1));
        if (!memberName) {
            ClearStruct(*record);
            delete record;
            return OXERR_OUTOFMEMORY;
        }
        std::memcpy(memberName, member, length);
        memberName[length] = '\0';
        record->MemberNames[index] = memberName;
        record->MemberGuids[index] = memberTypes[index];
        member = end ? end + 1 : member + length;
    }

    OXParameterTypeDesc description;
    description.TypeGuid = guid;
    description.TypeName = name;
    // Counts members, not the sizes of their types: three members give 12.
    description.DefaultSize = 4 * count;
    description.CreateFunction = OXStructCreateFunction;
    description.DeleteFunction = OXStructDeleteFunction;
    description.SaveLoadFunction = OXStructSaveLoadFunction;
    description.CopyFunction = OXStructCopyFunction;
    description.StringFunction = OXStructStringFunction;
    description.TypeFlags = OX_PTYPE_ISSTRUCTURE;
    description.SubDescIndex = m_Structs.Size();
    description.EditorFunction = OXGetParameterEditorHook(m_Context, &description);
    const OXERROR result = RegisterParameterType(&description);
    if (result != OX_OK) {
        ClearStruct(*record);
        delete record;
        return result;
    }
    m_Structs.PushBack(record);
    return OX_OK;
}

// Replaces the values in place: the record keeps its address and index, while pointers to its old
// Names or Values go stale. The list must not point into those names, as they are freed before it
// is parsed.
OXERROR OXParameterManager::ChangeEnumDeclaration(OXGUID guid, const char* list)
{
    if (m_Enums.Size() == 0 || !list || !list[0])
        return OXERR_INVALIDPARAMETER;
    const int type = ParameterGuidToType(guid);
    if (type < 0)
        return OXERR_INVALIDGUID;
    OXEnumStruct* record = GetEnumDescByType(type);
    if (!record)
        return OXERR_INVALIDPARAMETER;
    ClearEnum(*record);
    if (!ParseValueList(list, false, record->Count, record->Values, record->Names))
        return OXERR_OUTOFMEMORY;
    return OX_OK;
}

// Takes an empty list, which ChangeEnumDeclaration refuses.
OXERROR OXParameterManager::ChangeFlagsDeclaration(OXGUID guid, const char* list)
{
    if (m_Flags.Size() == 0 || !list)
        return OXERR_INVALIDPARAMETER;
    const int type = ParameterGuidToType(guid);
    if (type < 0)
        return OXERR_INVALIDGUID;
    OXFlagsStruct* record = GetFlagsDescByType(type);
    if (!record)
        return OXERR_INVALIDPARAMETER;
    ClearFlags(*record);
    if (!ParseValueList(list, true, record->Count, record->Values, record->Names))
        return OXERR_OUTOFMEMORY;
    return OX_OK;
}

// SubDescIndex counts separately in m_Enums, m_Flags and m_Structs, so the kind must be tested
// before the index is used; index 0 alone does not tell which array is meant. A type of another
// kind gives null, and the manager keeps ownership of the record returned.
OXEnumStruct* OXParameterManager::GetEnumDescByType(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    if (!description || !(description->TypeFlags & OX_PTYPE_ISENUM))
        return nullptr;
    const int index = description->SubDescIndex;
    return index >= 0 && index < m_Enums.Size() ? m_Enums[index] : nullptr;
}

OXFlagsStruct* OXParameterManager::GetFlagsDescByType(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    if (!description || !(description->TypeFlags & OX_PTYPE_ISFLAGS))
        return nullptr;
    const int index = description->SubDescIndex;
    return index >= 0 && index < m_Flags.Size() ? m_Flags[index] : nullptr;
}

OXStructStruct* OXParameterManager::GetStructDescByType(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    if (!description || !(description->TypeFlags & OX_PTYPE_ISSTRUCTURE))
        return nullptr;
    const int index = description->SubDescIndex;
    return index >= 0 && index < m_Structs.Size() ? m_Structs[index] : nullptr;
}

// The arrays hold owning raw pointers, so each record is emptied and deleted before the arrays are
// cleared. Records handed out by the Get...DescByType methods are dangling after this.
void OXParameterManager::FreeSubDescriptions()
{
    for (OXEnumStruct* record : m_Enums) {
        ClearEnum(*record);
        delete record;
    }
    for (OXFlagsStruct* record : m_Flags) {
        ClearFlags(*record);
        delete record;
    }
    for (OXStructStruct* record : m_Structs) {
        ClearStruct(*record);
        delete record;
    }
    m_Enums.Clear();
    m_Flags.Clear();
    m_Structs.Clear();
}
