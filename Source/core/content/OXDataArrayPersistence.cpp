// The data array's chunk, its copies, its dependencies and its answers to
// the deletion of other objects.
#include <cstring>
#include <new>

#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"

using namespace OXDataCells;

namespace {

// Load finds the three sections by these identifiers, so changing one would make that section of
// existing chunks impossible to find.
constexpr uint32_t ColumnsIdentifier = 0x1000;
constexpr uint32_t RowsIdentifier = 0x2000;
constexpr uint32_t MarkerIdentifier = 0x4000;
// From this data version on, chunks outside a file carry the key column.
constexpr int16_t DataArrayDataVersion = 5;
constexpr int16_t FirstVersionWithKeyColumn = 5;
// Bit of the class's dependency options: the objects named by object cells, and by the array's own
// parameters of an object type, are prepared too.
constexpr uint32_t ObjectsOption = 0x1;
// Bit of the class's dependency options: without it Copy takes the columns but no rows, and
// RemapDependencies leaves the cells alone.
constexpr uint32_t DataOption = 0x2;
constexpr OXGUID ObsoleteTimeType(0x4A4D4867, 0x3C28773F);
// Rows of an array without columns take no room in a chunk, so the chunk
// cannot bound their count.
constexpr int MaximumRowsWithoutColumns = 1 << 20;
// Fixed figures for the memory estimate, not sizeof values, so they do not follow changes to the
// members.
constexpr int OwnSize = 56;
constexpr int ColumnDescriptorSize = 40;

bool IsLevelOrScene(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_LEVEL) || OXIsChildClassOf(object, OXCID_SCENE);
}

// Levels and scenes are passed over with success, so an array that names one does not pull it into
// the operation. A null object, as from an empty cell or a stale id, is passed over the same way.
OXERROR PrepareNamedObject(OXDependenciesContext& context, OXObject* object)
{
    if (!object || IsLevelOrScene(object))
        return OX_OK;
    return context.PrepareObject(object);
}

// Frees the names first, because deleting a descriptor does not release its text. It knows nothing
// of rows, so it suits descriptors that no cells depend on yet.
void FreeColumns(XArray<OXDataColumnDesc*>& columns)
{
    for (OXDataColumnDesc* column : columns) {
        OXDeletePointer(column->Name);
        delete column;
    }
    columns.Resize(0);
}

} // namespace

// ---------------------------------------------------------------------------
// Deletion of other objects

void OXDataArray::CheckPreDeletion()
{
    OXBeObject::CheckPreDeletion();
    // This runs while the parameters marked for deletion can still be read, which is what lets a
    // shortcut's value be copied before its source goes. Object cells are left to
    // CheckPostDeletion, which recognises a deleted object by its failed lookup.
    for (int column = 0; column < m_Columns.Size(); ++column) {
        if (m_Columns[column]->Type != OX_ARRAYTYPE_PARAMETER)
            continue;
        for (int row = 0; row < m_Rows.Size(); ++row) {
            uint64_t* cell = Cell(row, column);
            OXParameterOut* parameter = cell ? CellParameter(*cell) : nullptr;
            if (!parameter || !parameter->IsToBeDeleted())
                continue;
            // A parameter of the array's own that someone else deletes must
            // not stay behind in its cell; an array going too keeps no copies.
            const bool keepValue = !Owns(parameter) && !IsToBeDeleted();
            *cell = keepValue ? CellOfPointer(CopyOwnedParameter(parameter)) : 0;
        }
    }
}

// Zeroes object cells whose id no longer resolves. Without a context no id can resolve, so all
// nonzero object cells are cleared.
void OXDataArray::CheckPostDeletion()
{
    OXBeObject::CheckPostDeletion();
    for (int column = 0; column < m_Columns.Size(); ++column) {
        if (m_Columns[column]->Type != OX_ARRAYTYPE_OBJECT)
            continue;
        for (int row = 0; row < m_Rows.Size(); ++row) {
            uint64_t* cell = Cell(row, column);
            if (cell && *cell && !(m_Context && m_Context->GetObjectA(static_cast<OX_ID>(*cell)))) {
                *cell = 0;
                // Zeroing can break the order: ids 5, 9, 12 become 5, 0, 12 once object 9 is gone,
                // which no longer ascends.
                ForgetSortOf(column);
            }
        }
    }
}

// An estimate on top of the base class's figure. Two columns named "a" and "bc" give 56 + 16, then
// 40 + 2 and 40 + 3, or 157 bytes; three rows of two cells with a list capacity of 3 add 24 + 48 +
// 48, making 277. Text behind string cells and the parameters themselves are not counted.
int OXDataArray::GetMemoryOccupation()
{
    int size = OXBeObject::GetMemoryOccupation() + OwnSize + 8 * m_Columns.Size();
    for (const OXDataColumnDesc* column : m_Columns)
        size += ColumnDescriptorSize + (column->Name ? static_cast<int>(std::strlen(column->Name)) + 1 : 0);
    size += 8 * m_Rows.Capacity() + 16 * m_Rows.Size();
    for (const OXDataRow* row : m_Rows)
        size += row ? 8 * row->Size() : 0;
    return size;
}

// Answers 1 at the first cell that names the object, either directly in an object column or as the
// value of an object parameter. With no match, or a null object, the base class decides.
int OXDataArray::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (object) {
        OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
        const OX_ID id = object->GetID();
        for (int column = 0; column < m_Columns.Size(); ++column) {
            const OXDataColumnDesc& descriptor = *m_Columns[column];
            const bool objectColumn = descriptor.Type == OX_ARRAYTYPE_OBJECT;
            // A nonzero class id marks a parameter type that refers to objects. Without this test,
            // an integer parameter whose value happened to equal the id would count as a use.
            const bool objectParameters = descriptor.Type == OX_ARRAYTYPE_PARAMETER && manager &&
                                          manager->GuidToClassID(descriptor.ParameterGuid) != 0;
            if (!objectColumn && !objectParameters)
                continue;
            for (int row = 0; row < m_Rows.Size(); ++row) {
                const uint64_t* cell = Cell(row, column);
                if (!cell)
                    continue;
                // An object parameter keeps the object's id in its first 32 bits. An empty cell,
                // or a parameter holding less than that, reads as 0.
                const OX_ID held = objectColumn ? static_cast<OX_ID>(*cell) : FirstWordOfCell(*cell);
                if (held == id)
                    return 1;
            }
        }
    }
    return OXBeObject::IsObjectUsed(object, classId);
}

// ---------------------------------------------------------------------------
// Dependencies and copies

OXERROR OXDataArray::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    const uint32_t options = context.GetClassDependencies(m_ClassID);
    // In copy mode without the data option, Copy creates no rows, so nothing in the cells needs
    // preparing. In the other modes the cells are walked whatever that option says.
    if (!(context.IsInMode(OX_DEPENDENCIES_COPY) && !(options & DataOption))) {
        OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
        for (int column = 0; column < m_Columns.Size(); ++column) {
            const OXDataColumnDesc& descriptor = *m_Columns[column];
            for (int row = 0; row < m_Rows.Size(); ++row) {
                const uint64_t* cell = Cell(row, column);
                if (!cell)
                    continue;
                if (descriptor.Type == OX_ARRAYTYPE_OBJECT) {
                    if ((options & ObjectsOption) && m_Context)
                        PrepareNamedObject(context, m_Context->GetObjectA(static_cast<OX_ID>(*cell)));
                } else if (descriptor.Type == OX_ARRAYTYPE_PARAMETER) {
                    OXParameterOut* parameter = CellParameter(*cell);
                    // Shortcuts belong to another owner and are left for it to prepare; empty
                    // cells drop out here too.
                    if (!Owns(parameter))
                        continue;
                    // The array's own parameters are prepared regardless of the objects option,
                    // which governs only the objects they name.
                    context.PrepareObject(parameter);
                    if ((options & ObjectsOption) && manager && m_Context &&
                        manager->GuidToClassID(parameter->GetGUID()) != 0)
                        PrepareNamedObject(context, m_Context->GetObjectA(FirstWordOfCell(*cell)));
                }
            }
        }
    }
    // Reached even when the cells were skipped, since the preparation begun by the base class
    // still has to be finished for this object.
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR OXDataArray::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // Without the data option Copy brought no rows over, so there are no copied references to
    // redirect.
    if (!(context.GetClassDependencies(m_ClassID) & DataOption))
        return OX_OK;
    for (int column = 0; column < m_Columns.Size(); ++column) {
        const OX_ARRAYTYPE type = m_Columns[column]->Type;
        for (int row = 0; row < m_Rows.Size(); ++row) {
            uint64_t* cell = Cell(row, column);
            if (!cell)
                continue;
            if (type == OX_ARRAYTYPE_OBJECT) {
                // Copy leaves the source's ids in object cells; here they are exchanged for the
                // ids the context maps them to.
                OX_ID id = static_cast<OX_ID>(*cell);
                *cell = context.RemapID(id);
            } else if (type == OX_ARRAYTYPE_PARAMETER && CellParameter(*cell)) {
                *cell = CellOfPointer(OXParameterOut::Cast(context.Remap(CellParameter(*cell))));
            }
        }
    }
    return OX_OK;
}

OXERROR OXDataArray::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    // A source that is no data array leaves this one untouched and still counts as success. The
    // test for copying onto itself must come before DataDelete, which would otherwise empty the
    // source.
    OXDataArray* source = OXDataArray::Cast(&sourceObject);
    if (!source || source == this)
        return OX_OK;
    DataDelete(1);
    for (const OXDataColumnDesc* from : source->m_Columns) {
        OXDataColumnDesc* column = new (std::nothrow) OXDataColumnDesc();
        if (!column)
            return OXERR_OUTOFMEMORY;
        column->Name = OXStrdup(from->Name);
        // SetType also fills in the compare and test functions, which a plain copy of the type
        // would leave null.
        column->SetType(from->Type);
        column->ParameterGuid = from->ParameterGuid;
        m_Columns.PushBack(column);
    }
    // Taken over even when no rows follow. Columns and rows are copied in their source order, so
    // these indexes and the sort marker fit the copy as they fit the source.
    m_KeyColumn = source->m_KeyColumn;
    m_SortOrder = source->m_SortOrder;
    m_SortColumn = source->m_SortColumn;
    if (!(context.GetClassDependencies(m_ClassID) & DataOption))
        return OX_OK;
    for (const OXDataRow* from : source->m_Rows) {
        OXDataRow* row = new (std::nothrow) OXDataRow();
        if (!row)
            return OXERR_OUTOFMEMORY;
        row->Resize(m_Columns.Size());
        for (int column = 0; column < m_Columns.Size(); ++column) {
            // A null or short source row is filled out with zeros: with three columns and a source
            // row of two cells, the third cell becomes 0.
            const uint64_t cell = from && column < from->Size() ? (*from)[column] : 0;
            // Strings and parameters are duplicated, because sharing the pointer would leave two
            // arrays releasing the same memory. Numbers and object ids are plain values; the ids
            // still name the source's objects until RemapDependencies runs.
            switch (m_Columns[column]->Type) {
            case OX_ARRAYTYPE_STRING: (*row)[column] = CellOfNewString(StringOf(cell)); break;
            case OX_ARRAYTYPE_PARAMETER: (*row)[column] = CellOfPointer(CopyOwnedParameter(CellParameter(cell))); break;
            default: (*row)[column] = cell; break;
            }
        }
        m_Rows.PushBack(row);
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Chunks

void OXDataArray::PreSave(OXFile* file, uint32_t flags)
{
    OXBeObject::PreSave(file, flags);
    if (!file || m_Columns.Size() == 0 || m_Rows.Size() == 0)
        return;
    // SaveRows writes parameter cells to a file as object references, so the parameters, shortcuts
    // included, have to be handed to the file beforehand. Without a file they are embedded in the
    // chunk instead, and this step is not needed.
    for (int column = 0; column < m_Columns.Size(); ++column) {
        if (m_Columns[column]->Type != OX_ARRAYTYPE_PARAMETER)
            continue;
        for (int row = 0; row < m_Rows.Size(); ++row)
            if (const uint64_t* cell = Cell(row, column); cell && CellParameter(*cell))
                file->SaveObject(CellParameter(*cell), 0xFFFFFFFFu);
    }
}

OXStateChunk* OXDataArray::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, OXBeObject::Save(file, flags));
    if (!chunk)
        return nullptr;
    chunk->SetDataVersion(DataArrayDataVersion);
    SaveColumns(chunk);
    SaveRows(chunk, file);
    // Load reads these three integers back in this same order. The key column comes last, so a
    // reader of a chunk without it can simply stop after the sort column.
    chunk->WriteIdentifier(MarkerIdentifier);
    chunk->WriteInt(m_SortOrder);
    chunk->WriteInt(m_SortColumn);
    chunk->WriteInt(m_KeyColumn);
    // The chunk is closed only for an object of exactly this class; for a derived class it stays
    // open so that the class can add its own sections.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// Writes the count, then name and type for each column, with a GUID after the type for parameter
// columns alone. LoadColumns reads the same sequence and bases its limit on the two words that any
// column takes at least.
void OXDataArray::SaveColumns(OXStateChunk* chunk)
{
    chunk->WriteIdentifier(ColumnsIdentifier);
    chunk->WriteInt(m_Columns.Size());
    for (const OXDataColumnDesc* column : m_Columns) {
        chunk->WriteString(column->Name);
        chunk->WriteDword(static_cast<uint32_t>(column->Type));
        if (column->Type == OX_ARRAYTYPE_PARAMETER)
            chunk->WriteGuid(column->ParameterGuid);
    }
}

// Cells follow one another row by row with no mark for row or type, so they can be read back only
// with the same columns in the same order.
void OXDataArray::SaveRows(OXStateChunk* chunk, OXFile* file)
{
    chunk->WriteIdentifier(RowsIdentifier);
    chunk->WriteInt(m_Rows.Size());
    for (int row = 0; row < m_Rows.Size(); ++row) {
        for (int column = 0; column < m_Columns.Size(); ++column) {
            const uint64_t* cellPointer = Cell(row, column);
            // A missing cell is written as 0 rather than left out; a gap would shift all the cells
            // after it.
            const uint64_t cell = cellPointer ? *cellPointer : 0;
            switch (m_Columns[column]->Type) {
            case OX_ARRAYTYPE_INT: chunk->WriteInt(Low32(cell)); break;
            case OX_ARRAYTYPE_FLOAT: chunk->WriteFloat(FloatOf(cell)); break;
            case OX_ARRAYTYPE_STRING: chunk->WriteString(StringOf(cell) ? StringOf(cell) : ""); break;
            case OX_ARRAYTYPE_OBJECT:
                // Looking the id up first means that an id whose object is gone is saved as no
                // object.
                chunk->WriteObject(m_Context ? m_Context->GetObjectA(static_cast<OX_ID>(cell)) : nullptr);
                break;
            case OX_ARRAYTYPE_PARAMETER: {
                OXParameterOut* parameter = CellParameter(cell);
                if (file) {
                    chunk->WriteObject(parameter);
                    break;
                }
                OXStateChunk* own = nullptr;
                if (parameter) {
                    // Saved without its owner, so the copy loaded from it is free to take its array.
                    const bool owned = Owns(parameter);
                    if (owned)
                        parameter->SetOwner(nullptr);
                    own = parameter->Save(nullptr, 0xFFFF);
                    // Ownership is given back right after the save, so the live parameter remains
                    // the array's own.
                    if (owned)
                        parameter->SetOwner(this);
                }
                // Written even when there is no parameter, so that the cell keeps its place in the
                // sequence; LoadCell turns an absent subchunk into 0.
                chunk->WriteSubChunk(own);
                DeleteOXStateChunk(own);
                break;
            }
            }
        }
    }
}

OXERROR OXDataArray::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    if (const OXERROR error = OXBeObject::Load(chunk, file); error != OX_OK)
        return error;
    // A negative size means that the section is absent, which is accepted and leaves that part as
    // it is. Columns must be loaded before rows, since LoadRows takes its width and types from
    // them. Sizes come in bytes and are divided by 4 because the limits count 32-bit words.
    const int columnBytes = chunk->SeekIdentifierAndReturnSize(ColumnsIdentifier);
    if (columnBytes >= 0 && LoadColumns(chunk, columnBytes / 4) != OX_OK)
        return OXERR_INVALIDPARAMETER;
    const int rowBytes = chunk->SeekIdentifierAndReturnSize(RowsIdentifier);
    if (rowBytes >= 0 && LoadRows(chunk, file, rowBytes / 4) != OX_OK)
        return OXERR_INVALIDPARAMETER;
    if (chunk->SeekIdentifier(MarkerIdentifier)) {
        m_SortOrder = chunk->ReadInt();
        m_SortColumn = chunk->ReadInt();
        // Chunks in a file carry the key column whatever their data version; outside a file an
        // older chunk ends after the sort column, and reading on would run past its data.
        if (file || chunk->GetDataVersion() >= FirstVersionWithKeyColumn)
            m_KeyColumn = chunk->ReadInt();
    }
    return OX_OK;
}

// Columns are read aside first, so a refused section leaves the array as it was.
OXERROR OXDataArray::LoadColumns(OXStateChunk* chunk, int sectionWords)
{
    // The count takes one word itself. A section of 7 words leaves 6, enough for three columns of
    // two words, so a count of 4 is refused before anything is allocated.
    const int count = chunk->ReadInt();
    // Each column takes at least its name's size and its type.
    if (count < 0 || count > (sectionWords - 1) / 2)
        return OXERR_INVALIDPARAMETER;
    XArray<OXDataColumnDesc*> columns;
    for (int index = 0; index < count; ++index) {
        OXDataColumnDesc* column = new (std::nothrow) OXDataColumnDesc();
        if (!column) {
            FreeColumns(columns);
            return OXERR_OUTOFMEMORY;
        }
        chunk->ReadString(&column->Name);
        const uint32_t type = chunk->ReadDword();
        // Added to the list before its type is checked, so that FreeColumns releases this
        // descriptor and its name along with the others if the type is refused.
        columns.PushBack(column);
        // The type is compared as unsigned, so a stored negative number becomes a very large one
        // and fails the upper bound.
        if (type < OX_ARRAYTYPE_INT || type > OX_ARRAYTYPE_PARAMETER) {
            FreeColumns(columns);
            return OXERR_INVALIDPARAMETER;
        }
        column->SetType(static_cast<OX_ARRAYTYPE>(type));
        if (column->Type == OX_ARRAYTYPE_PARAMETER) {
            column->ParameterGuid = chunk->ReadGuid();
            // Columns saved with the former time type are moved to the current one here, before
            // LoadCell creates parameters from the GUID.
            if (column->ParameterGuid == ObsoleteTimeType)
                column->ParameterGuid = OXTYPE_TIME;
        }
    }
    // The old contents go only once all new columns have been read. DataDelete has to come before
    // the swap, or it would remove the new columns.
    DataDelete(1);
    m_Columns.Swap(columns);
    return OX_OK;
}

OXERROR OXDataArray::LoadRows(OXStateChunk* chunk, OXFile* file, int sectionWords)
{
    // With 4 columns and a section of 13 words, 12 remain after the count, so at most 12 / 4 = 3
    // rows are accepted. The check stands before Reserve, so an absurd count cannot cause a huge
    // allocation.
    const int count = chunk->ReadInt();
    const int columns = m_Columns.Size();
    // Each cell takes at least one dword.
    const int limit = columns > 0 ? (sectionWords - 1) / columns : MaximumRowsWithoutColumns;
    if (count < 0 || count > limit)
        return OXERR_INVALIDPARAMETER;
    // Rows are appended to those present. When the chunk has a column section, LoadColumns has
    // already emptied the table.
    m_Rows.Reserve(m_Rows.Size() + count);
    for (int index = 0; index < count; ++index) {
        OXDataRow* row = new (std::nothrow) OXDataRow();
        if (!row)
            return OXERR_OUTOFMEMORY;
        row->Resize(columns);
        for (int column = 0; column < columns; ++column)
            (*row)[column] = LoadCell(chunk, file, *m_Columns[column]);
        m_Rows.PushBack(row);
    }
    return OX_OK;
}

// Mirrors SaveRows type by type. Each case must consume exactly what was written for its cell, or
// all later cells would be read from the wrong place.
uint64_t OXDataArray::LoadCell(OXStateChunk* chunk, OXFile* file, const OXDataColumnDesc& column)
{
    switch (column.Type) {
    // The sign is extended, so -1 fills all 64 bits; Low32 gives -1 back.
    case OX_ARRAYTYPE_INT: return static_cast<uint64_t>(static_cast<int64_t>(chunk->ReadInt()));
    case OX_ARRAYTYPE_FLOAT: return CellOfFloat(chunk->ReadFloat());
    case OX_ARRAYTYPE_STRING: {
        char* text = nullptr;
        chunk->ReadString(&text);
        return CellOfPointer(text);
    }
    case OX_ARRAYTYPE_OBJECT: return chunk->ReadObjectID();
    case OX_ARRAYTYPE_PARAMETER: {
        // In a file the cell is a reference to a parameter saved as an object of its own. A
        // reference that gives no output parameter leaves 0, which PostLoad fills.
        if (file)
            return CellOfPointer(OXParameterOut::Cast(chunk->ReadObjectOfClass(m_Context, OXCID_PARAMETEROUT)));
        // Read before the context is looked at, so the chunk moves past this cell even when no
        // parameter can be created.
        OXStateChunk* own = chunk->ReadSubChunk();
        if (!own)
            return 0;
        OXParameterOut* parameter =
            m_Context ? m_Context->CreateOXParameterOut(nullptr, column.ParameterGuid, IsDynamic()) : nullptr;
        if (parameter) {
            parameter->Load(own, nullptr);
            // SaveRows removes the array as owner before saving its own parameters, so those come
            // back without one and are taken here. A parameter that already has an owner keeps it.
            if (!parameter->GetOwner())
                parameter->SetOwner(this);
        }
        DeleteOXStateChunk(own);
        return CellOfPointer(parameter);
    }
    }
    return 0;
}

// Completes the parameter columns: an empty cell gets a new parameter of the column's type, and a
// parameter without an owner is taken by the array. One that has another owner is left alone and
// so remains a shortcut.
void OXDataArray::PostLoad()
{
    OXBeObject::PostLoad();
    for (int column = 0; column < m_Columns.Size(); ++column) {
        if (m_Columns[column]->Type != OX_ARRAYTYPE_PARAMETER)
            continue;
        for (int row = 0; row < m_Rows.Size(); ++row) {
            uint64_t* cell = Cell(row, column);
            if (!cell)
                continue;
            OXParameterOut* parameter = CellParameter(*cell);
            if (!parameter)
                *cell = CellOfPointer(NewOwnedParameter(m_Columns[column]->ParameterGuid, 0));
            else if (!parameter->GetOwner())
                parameter->SetOwner(this);
        }
    }
}
