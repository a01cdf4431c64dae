// The parameter manager's registry of operation types and their functions.
#include <cstring>
#include <new>

#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"

namespace {

// The record array starts empty and grows by this many slots when no free slot is left, so its
// capacity goes 0, 40, 80 and so on.
constexpr int RecordGrowth = 40;
// Size of the ancestor arrays that GetAvailableOperationsDesc keeps on the stack. BuildTypeChain
// stops at this length, which also ends the walk if parent links ever formed a circle.
constexpr int MaximumChainLength = 128;
// Must not exceed the size of OperationCell::Name, since RegisterOperationType writes the
// terminator at index NameCapacity - 1.
constexpr int NameCapacity = 30;

// The order of the sorted levels: d1 decides, and d2 counts when the d1 words are equal, so (1, 9)
// comes before (2, 0). Insertion and lookup both depend on it, and they must agree or FindCell
// misses cells that exist.
bool GuidLess(OXGUID left, OXGUID right)
{
    return left.d1 != right.d1 ? left.d1 < right.d1 : left.d2 < right.d2;
}

// Binary search of a sorted level; the insertion point in insertAt when absent.
TreeCell* FindCell(TreeCell* cells, int count, OXGUID guid, int* insertAt = nullptr)
{
    // With count 0 the loop does not run, so cells may be null and the insertion point is 0.
    // Otherwise low ends at the first cell greater than guid: among keys 10, 20, 40 a search for
    // 30 looks at index 1, sets low to 2, then looks at 40 and sets high to 1, leaving low at 2.
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (cells[middle].Guid == guid)
            return &cells[middle];
        if (GuidLess(cells[middle].Guid, guid))
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (insertAt)
        *insertAt = low;
    return nullptr;
}

// Valid for cells of the first two levels. At the third level the same field holds a function
// pointer, which FunctionOf reads instead.
TreeCell* Children(TreeCell* cell) { return static_cast<TreeCell*>(cell->Children); }

// Null both for a missing cell and for a third-level cell whose function was cleared, so callers
// need one test for the two cases.
OXOperationFunction FunctionOf(const TreeCell* cell)
{
    return cell ? reinterpret_cast<OXOperationFunction>(cell->Children) : nullptr;
}

// Removes the cell of guid from a level, with everything below it.
void RemoveCell(TreeCell*& cells, int& count, OXGUID guid, int depth)
{
    TreeCell* cell = FindCell(cells, count, guid);
    if (!cell)
        return;
    // The arrays below must be freed before the memmove overwrites this cell, which holds their
    // address. A cell at depth 3 holds a function and has nothing to free.
    if (depth < 3)
        OXFreeTreeLevel(Children(cell), cell->Count, depth + 1);
    const int index = static_cast<int>(cell - cells);
    // Closing the gap keeps the level sorted for FindCell. With 5 cells and index 1, the 3 cells
    // after it move down by one.
    std::memmove(cells + index, cells + index + 1, sizeof(TreeCell) * static_cast<size_t>(count - index - 1));
    --count;
    // An empty level is stored as null with count 0. Since cells is a reference, a caller that
    // passed a local copy of the pointer has to store it back into the parent cell.
    if (count == 0) {
        delete[] cells;
        cells = nullptr;
    }
}

} // namespace

// Frees from the bottom up, because the array being deleted holds the pointers to the arrays below
// it. Depth is 1 for first operands, 2 for second operands and 3 for results; too small a depth
// would make a function pointer be freed as an array.
void OXFreeTreeLevel(TreeCell* cells, int count, int depth)
{
    if (!cells)
        return;
    if (depth < 3)
        for (int index = 0; index < count; ++index)
            OXFreeTreeLevel(Children(&cells[index]), cells[index].Count, depth + 1);
    delete[] cells;
}

// Unused slots are visited too. Their Cells pointer is null, so OXFreeTreeLevel returns at once
// for them.
OXOperationRecords::~OXOperationRecords()
{
    for (int code = 0; code < Count; ++code)
        OXFreeTreeLevel(Records[code].Cells, Records[code].CellCount, 1);
    delete[] Records;
}

// ---------------------------------------------------------------------------
// Operation types

int OXParameterManager::RegisterOperationType(OXGUID guid, const char* name)
{
    if (!name || !*name)
        return -1;
    // A name already in use wins over the GUID: the existing code is returned and guid is not
    // recorded.
    for (int code = 0; code < m_Operations.Count; ++code)
        if (m_Operations.Records[code].IsUsed && std::strcmp(m_Operations.Records[code].Name, name) == 0)
            return code;
    // A known GUID keeps its code and its first name, as the map holds one code for each GUID.
    if (const int* code = m_OperationGuids.FindPtr(guid))
        return *code;
    // The lowest slot left free by UnRegisterOperationType is taken first: with 0 and 2 in use and
    // 1 free, the new type gets code 1. Without a gap, code ends equal to Count.
    int code = 0;
    while (code < m_Operations.Count && m_Operations.Records[code].IsUsed)
        ++code;
    if (code >= m_Operations.Capacity) {
        OperationCell* grown = new (std::nothrow) OperationCell[m_Operations.Capacity + RecordGrowth]();
        if (!grown)
            return -1;
        // The copy takes over the Cells pointers, so the trees are not rebuilt. OperationCell has
        // no destructor, so deleting the old array leaves them alive, but references to the old
        // records become invalid.
        for (int index = 0; index < m_Operations.Count; ++index)
            grown[index] = m_Operations.Records[index];
        delete[] m_Operations.Records;
        m_Operations.Records = grown;
        m_Operations.Capacity += RecordGrowth;
    }
    // A reused slot already lies below Count; only a slot at the end extends the range.
    if (code == m_Operations.Count)
        ++m_Operations.Count;
    OperationCell& record = m_Operations.Records[code];
    record = OperationCell();
    record.IsUsed = 1;
    // At most 29 characters are kept. strncpy writes no terminator when the name fills that space,
    // hence the next line.
    std::strncpy(record.Name, name, NameCapacity - 1);
    record.Name[NameCapacity - 1] = '\0';
    record.OperationGuid = guid;
    m_OperationGuids.Insert(guid, code);
    return code;
}

// Empties the slot without lowering Count, so the codes of the other types do not change. The GUID
// is taken out of the map first, because resetting the record wipes it.
OXERROR OXParameterManager::UnRegisterOperationType(int code)
{
    if (code < 0 || code >= m_Operations.Count || !m_Operations.Records[code].IsUsed)
        return OXERR_INVALIDOPERATION;
    OperationCell& record = m_Operations.Records[code];
    m_OperationGuids.Remove(record.OperationGuid);
    OXFreeTreeLevel(record.Cells, record.CellCount, 1);
    record = OperationCell();
    return OX_OK;
}

OXERROR OXParameterManager::UnRegisterOperationType(OXGUID guid)
{
    const int code = OperationGuidToCode(guid);
    return code < 0 ? OXERR_INVALIDOPERATION : UnRegisterOperationType(code);
}

// Returns -1 for an unknown GUID; the callers here test for a negative code before they index the
// records.
int OXParameterManager::OperationGuidToCode(OXGUID guid)
{
    const int* code = m_OperationGuids.FindPtr(guid);
    return code ? *code : -1;
}

OXGUID OXParameterManager::OperationCodeToGuid(int code)
{
    if (code < 0 || code >= m_Operations.Count || !m_Operations.Records[code].IsUsed)
        return OXGUID();
    return m_Operations.Records[code].OperationGuid;
}

const char* OXParameterManager::OperationCodeToName(int code)
{
    if (code < 0 || code >= m_Operations.Count || !m_Operations.Records[code].IsUsed)
        return nullptr;
    // The text lives inside the record, so the pointer does not outlast a growth of the record
    // array, and the text goes when the type is unregistered.
    return m_Operations.Records[code].Name;
}

// An unknown GUID passes through as code -1, which OperationCodeToName answers with null.
const char* OXParameterManager::OperationGuidToName(OXGUID guid) { return OperationCodeToName(OperationGuidToCode(guid)); }

int OXParameterManager::OperationNameToCode(const char* name)
{
    if (!name)
        return -1;
    for (int code = 0; code < m_Operations.Count; ++code)
        if (m_Operations.Records[code].IsUsed && std::strcmp(m_Operations.Records[code].Name, name) == 0)
            return code;
    return -1;
}

OXGUID OXParameterManager::OperationNameToGuid(const char* name) { return OperationCodeToGuid(OperationNameToCode(name)); }

// ---------------------------------------------------------------------------
// Functions

TreeCell* OXParameterManager::FindOrCreateGuidCell(TreeCell*& cells, int& count, OXGUID guid)
{
    int insertAt = 0;
    if (TreeCell* cell = FindCell(cells, count, guid, &insertAt))
        return cell;
    // The array is exactly as long as its cell count, so each insertion moves the level to a new
    // one. If the allocation fails the old level is untouched. On success, pointers to cells of
    // this level taken earlier are dead.
    TreeCell* grown = new (std::nothrow) TreeCell[count + 1]();
    if (!grown)
        return nullptr;
    for (int index = 0; index < insertAt; ++index)
        grown[index] = cells[index];
    // Cells from the insertion point on shift up by one, which leaves the hole where guid keeps
    // the order.
    for (int index = insertAt; index < count; ++index)
        grown[index + 1] = cells[index];
    delete[] cells;
    cells = grown;
    ++count;
    grown[insertAt].Guid = guid;
    return &grown[insertAt];
}

OXERROR OXParameterManager::RegisterOperationFunction(OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                                                      OXGUID secondOperandType, OXOperationFunction function)
{
    const int code = OperationGuidToCode(operation);
    if (code < 0 || code >= m_Operations.Count)
        return OXERR_INVALIDOPERATION;
    OperationCell& record = m_Operations.Records[code];
    // Walks down the tree by first operand, second operand and result, creating cells that are
    // missing. The pointer to the first cell stays valid during the later steps, since those
    // insert into deeper arrays. If a later step runs out of memory, the cells created so far
    // remain, without a function.
    TreeCell* first = FindOrCreateGuidCell(record.Cells, record.CellCount, firstOperandType);
    if (!first)
        return OXERR_OUTOFMEMORY;
    TreeCell* secondLevel = Children(first);
    TreeCell* second = FindOrCreateGuidCell(secondLevel, first->Count, secondOperandType);
    // Children is untyped, so the level is handled through a local pointer. An insertion has
    // deleted the old array, and the new address must go back into the cell.
    first->Children = secondLevel;
    if (!second)
        return OXERR_OUTOFMEMORY;
    TreeCell* resultLevel = Children(second);
    TreeCell* result = FindOrCreateGuidCell(resultLevel, second->Count, resultType);
    second->Children = resultLevel;
    if (!result)
        return OXERR_OUTOFMEMORY;
    // Registering the same four GUIDs again replaces the function.
    result->Children = reinterpret_cast<void*>(function);
    return OX_OK;
}

OXERROR OXParameterManager::UnRegisterOperationFunction(OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                                                        OXGUID secondOperandType)
{
    const int code = OperationGuidToCode(operation);
    if (code < 0 || code >= m_Operations.Count)
        return OXERR_INVALIDOPERATION;
    OperationCell& record = m_Operations.Records[code];
    TreeCell* first = FindCell(record.Cells, record.CellCount, firstOperandType);
    TreeCell* second = first ? FindCell(Children(first), first->Count, secondOperandType) : nullptr;
    TreeCell* result = second ? FindCell(Children(second), second->Count, resultType) : nullptr;
    if (!result)
        return OXERR_OPERATIONNOTFOUND;
    // The cell stays in its level with a null function. Lookups treat that as not registered, and
    // a later registration fills the same cell again.
    result->Children = nullptr;
    return OX_OK;
}

OXOperationFunction OXParameterManager::GetOperationFunction(OXGUID operation, OXGUID resultType,
                                                             OXGUID firstOperandType, OXGUID secondOperandType)
{
    const int code = OperationGuidToCode(operation);
    if (code < 0 || code >= m_Operations.Count)
        return nullptr;
    OperationCell& record = m_Operations.Records[code];
    TreeCell* first = FindCell(record.Cells, record.CellCount, firstOperandType);
    TreeCell* second = first ? FindCell(Children(first), first->Count, secondOperandType) : nullptr;
    TreeCell* result = second ? FindCell(Children(second), second->Count, resultType) : nullptr;
    // An exact match ends the search; a cell with a cleared function does not count as one.
    if (OXOperationFunction function = FunctionOf(result))
        return function;

    // Yields false for a type that is not registered or has no valid parent, which rules out the
    // attempts that would widen it.
    auto parentOf = [this](OXGUID type, OXGUID& parent) {
        const OXParameterTypeDesc* description = GetParameterTypeDescription(type);
        parent = description ? description->ParentGuid : OXGUID();
        return parent.IsValid();
    };
    OXGUID resultParent, firstParent, secondParent;
    const bool hasResultParent = parentOf(resultType, resultParent);
    const bool hasFirstParent = parentOf(firstOperandType, firstParent);
    const bool hasSecondParent = parentOf(secondOperandType, secondParent);
    // Operands widen before the result, the first operand before the second.
    OXOperationFunction function = nullptr;
    // Recurses with at least one type replaced by its parent, so the search ends when no type has
    // a parent left. After the first hit the remaining attempts do nothing.
    auto attempt = [&](OXGUID result, OXGUID first, OXGUID second) {
        if (!function)
            function = GetOperationFunction(operation, result, first, second);
    };
    // Up to seven attempts, starting with the one that widens the most. Each goes up its whole
    // ancestry before the next begins, so a function registered for the grandparents of all three
    // types is found before one for the first operand's parent alone.
    if (hasFirstParent) {
        if (hasSecondParent) {
            if (hasResultParent)
                attempt(resultParent, firstParent, secondParent);
            attempt(resultType, firstParent, secondParent);
        }
        if (hasResultParent)
            attempt(resultParent, firstParent, secondOperandType);
        attempt(resultType, firstParent, secondOperandType);
    }
    if (hasSecondParent) {
        if (hasResultParent)
            attempt(resultParent, firstOperandType, secondParent);
        attempt(resultType, firstOperandType, secondParent);
    }
    if (hasResultParent)
        attempt(resultParent, firstOperandType, secondOperandType);
    return function;
}

void OXParameterManager::RemoveTypeFromOperations(OXGUID type)
{
    for (int code = 0; code < m_Operations.Count; ++code) {
        OperationCell& record = m_Operations.Records[code];
        if (!record.IsUsed)
            continue;
        for (int first = 0; first < record.CellCount; ++first) {
            TreeCell& firstCell = record.Cells[first];
            TreeCell* secondLevel = Children(&firstCell);
            RemoveCell(secondLevel, firstCell.Count, type, 2);
            for (int second = 0; second < firstCell.Count; ++second) {
                TreeCell& secondCell = secondLevel[second];
                TreeCell* resultLevel = Children(&secondCell);
                RemoveCell(resultLevel, secondCell.Count, type, 3);
                // RemoveCell may have freed the array and set the local pointer to null, so the
                // cell must receive the new value.
                secondCell.Children = resultLevel;
            }
            firstCell.Children = secondLevel;
        }
    }
}

// ---------------------------------------------------------------------------
// Listing

namespace {

// A type and its ancestors, ending after the first type that is not
// registered or has no parent.
int BuildTypeChain(OXParameterManager& manager, OXGUID type, OXGUID* chain)
{
    int length = 0;
    OXGUID current = type;
    while (length < MaximumChainLength) {
        // The type itself comes first, then its parent and so on. A parent GUID is added before
        // its description is looked up, so an unregistered parent still ends up as the last entry.
        chain[length++] = current;
        const OXParameterTypeDesc* description = manager.GetParameterTypeDescription(current);
        if (!description || !description->ParentGuid.IsValid())
            break;
        current = description->ParentGuid;
    }
    return length;
}

void AppendOperation(OXOperationDesc* list, int& count, OXGUID operation, OXGUID first, OXGUID second, OXGUID result,
                     OXOperationFunction function)
{
    // A null list means counting alone. Counting and filling share this path, so a caller can ask
    // for the count first and then pass a list of that size; nothing here checks the list's
    // length.
    if (list) {
        OXOperationDesc& entry = list[count];
        entry.OperationGuid = operation;
        entry.Operand1Guid = first;
        entry.Operand2Guid = second;
        entry.ResultGuid = result;
        entry.Function = function;
    }
    ++count;
}

} // namespace

void OXParameterManager::AddCompatibleDerivedOperations(TreeCell* resultCell, OXOperationDesc* list, int& count,
                                                        OXGUID operation, OXGUID firstGuid, OXGUID secondGuid)
{
    // A function that yields a base type also serves results of derived types, since
    // GetOperationFunction climbs to the result's parent. Such types are listed with the same
    // function, except enumerations, flags and structures.
    const int resultType = ParameterGuidToType(resultCell->Guid);
    constexpr OX_PTYPE_FLAGS declaredKinds = OX_PTYPE_ISENUM | OX_PTYPE_ISFLAGS | OX_PTYPE_ISSTRUCTURE;
    for (int type = 0; type < GetParameterTypesCount(); ++type) {
        const OXParameterTypeDesc* description = GetParameterTypeDescription(type);
        if (!description || (description->TypeFlags & declaredKinds) || !IsDerivedFrom(type, resultType))
            continue;
        AppendOperation(list, count, operation, firstGuid, secondGuid, description->TypeGuid, FunctionOf(resultCell));
    }
}

void OXParameterManager::ProcessResultTypeLevel(TreeCell* secondCell, const OXGUID* resultGuids, int resultCount,
                                                OXOperationDesc* list, int& count, OXGUID operation,
                                                OXGUID firstGuid, OXGUID secondGuid)
{
    TreeCell* cells = Children(secondCell);
    // Null resultGuids means any result: the cells themselves are walked. Otherwise the wanted
    // type and its ancestors are looked up one by one, nearest first.
    const int keys = resultGuids ? resultCount : secondCell->Count;
    for (int key = 0; key < keys; ++key) {
        TreeCell* cell = resultGuids ? FindCell(cells, secondCell->Count, resultGuids[key]) : &cells[key];
        if (!cell || !FunctionOf(cell))
            continue;
        AppendOperation(list, count, operation, firstGuid, secondGuid, cell->Guid, FunctionOf(cell));
        // With a wanted result its ancestors are already among the keys, so derived types are
        // added just for an open result.
        if (!resultGuids)
            AddCompatibleDerivedOperations(cell, list, count, operation, firstGuid, secondGuid);
    }
}

void OXParameterManager::ProcessSecondParameterLevel(TreeCell* firstCell, const OXGUID* secondGuids, int secondCount,
                                                     const OXGUID* resultGuids, int resultCount,
                                                     OXOperationDesc* list, int& count, OXGUID operation,
                                                     OXGUID firstGuid)
{
    TreeCell* cells = Children(firstCell);
    const int keys = secondGuids ? secondCount : firstCell->Count;
    for (int key = 0; key < keys; ++key) {
        TreeCell* cell = secondGuids ? FindCell(cells, firstCell->Count, secondGuids[key]) : &cells[key];
        if (cell)
            ProcessResultTypeLevel(cell, resultGuids, resultCount, list, count, operation, firstGuid, cell->Guid);
    }
}

void OXParameterManager::ProcessParameterCombinations(OperationCell* operation, const OXGUID* firstGuids,
                                                      int firstCount, const OXGUID* secondGuids, int secondCount,
                                                      const OXGUID* resultGuids, int resultCount,
                                                      OXOperationDesc* list, int& count)
{
    // As on the levels below, null keys accept any type. With chains of 3, 2 and 1 types, an
    // operation takes at most 3 * 2 * 1 = 6 result lookups.
    const int keys = firstGuids ? firstCount : operation->CellCount;
    for (int key = 0; key < keys; ++key) {
        TreeCell* cell = firstGuids ? FindCell(operation->Cells, operation->CellCount, firstGuids[key])
                                    : &operation->Cells[key];
        if (cell)
            ProcessSecondParameterLevel(cell, secondGuids, secondCount, resultGuids, resultCount, list, count,
                                        operation->OperationGuid, cell->Guid);
    }
}

int OXParameterManager::GetAvailableOperationsDesc(OXGUID operation, OXParameterOut* result, OXParameterIn* first,
                                                   OXParameterIn* second, OXOperationDesc* list)
{
    // Done once, ahead of the IsDerivedFrom calls made for each listed result.
    if (!AreDerivationMasksValid())
        RebuildDerivationMasks();
    OXGUID firstChain[MaximumChainLength], secondChain[MaximumChainLength], resultChain[MaximumChainLength];
    // A missing parameter gets count 0, but the null chain passed further down is what makes it
    // match any type.
    const int firstCount = first ? BuildTypeChain(*this, first->GetGUID(), firstChain) : 0;
    const int secondCount = second ? BuildTypeChain(*this, second->GetGUID(), secondChain) : 0;
    const int resultCount = result ? BuildTypeChain(*this, result->GetGUID(), resultChain) : 0;
    int count = 0;
    for (int code = 0; code < m_Operations.Count; ++code) {
        OperationCell& record = m_Operations.Records[code];
        // An invalid operation GUID selects each operation in use.
        if (!record.IsUsed || (operation.IsValid() && !(record.OperationGuid == operation)))
            continue;
        ProcessParameterCombinations(&record, first ? firstChain : nullptr, firstCount,
                                     second ? secondChain : nullptr, secondCount, result ? resultChain : nullptr,
                                     resultCount, list, count);
    }
    return count;
}
