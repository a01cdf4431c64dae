/*
 * Stores one array of squares per grid layer, row by row, and handles its access, resizing,
 * saving, loading and copying. The owner grid is held as an id and looked up at each use, so
 * bounds follow the grid's current dimensions, while m_SquareCount records what the array really
 * holds. Code that replaces the array sets the owner first, because the allocation is sized
 * through it. The grid manager maps layer names to types and keeps the colour and parameter type
 * belonging to each.
 */
#include "ROXLayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "NuColor.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXGrid.h"
#include "OXGridManager.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "ROXGrid.h"

namespace {

// Copy tests this bit: with it the squares are duplicated, without it the copy starts with zeroed
// squares.
constexpr uint32_t CopySquaresDependency = 1;
// The layer type's colour and its parameter type.
constexpr int TypeFieldCount = 3;
constexpr OXGUID OlderAssociatedParameter(0x5A6B0AFD, 0x44EB9DD7);

// A missing grid and a grid without cells both count as 0, so callers that must tell them apart
// need a further test.
int CellCount(OXGrid* grid) { return grid ? ROXGridCellCount(grid->GetWidth(), grid->GetLength()) : 0; }

} // namespace

ROXLayer::~ROXLayer() { FreeSquares(); }

// Gives null when the id is 0, when there is no context or when the id does not lead to a grid, so
// callers test the result each time.
OXGrid* ROXLayer::GetOwnerGrid()
{
    return m_Owner && m_Context ? OXGrid::Cast(m_Context->GetObjectA(m_Owner)) : nullptr;
}

OXGridManager* ROXLayer::GetGridManager()
{
    return m_Context ? dynamic_cast<OXGridManager*>(m_Context->GetManagerByGuid(GRID_MANAGER_GUID)) : nullptr;
}

void ROXLayer::FreeSquares()
{
    delete[] m_Squares;
    m_Squares = nullptr;
    m_SquareCount = 0;
}

// Overwrites m_Squares without releasing it, so callers free the array or set it aside first. The
// trailing parentheses zero the new squares. With no cells the fields stay untouched, and a failed
// allocation leaves a null array with count 0.
void ROXLayer::AllocateSquares()
{
    const int count = CellCount(GetOwnerGrid());
    if (count <= 0)
        return;
    m_Squares = new (std::nothrow) OXLayerSquare[static_cast<size_t>(count)]();
    m_SquareCount = m_Squares ? count : 0;
}

// Moves squares row by row because the stride changes. Going from 3 by 2 to 4 by 2, cell (1, 1)
// moves from index 1 + 1 * 3 = 4 to 1 + 1 * 4 = 5; a flat copy would shift it into another cell.
void ROXLayer::ResizeSquares(int oldWidth, int oldLength)
{
    OXGrid* grid = GetOwnerGrid();
    if (!grid || m_Format != 0)
        return;
    OXLayerSquare* old = m_Squares;
    const int oldCount = m_SquareCount;
    // The fields are cleared first because AllocateSquares leaves them alone when the grid has no
    // cells, and they would then still point at the array deleted below.
    m_Squares = nullptr;
    m_SquareCount = 0;
    AllocateSquares();
    if (old && m_Squares) {
        const int width = std::min(oldWidth, grid->GetWidth());
        const int length = std::min(oldLength, grid->GetLength());
        for (int z = 0; z < length; ++z)
            for (int x = 0; x < width; ++x) {
                const int64_t from = x + static_cast<int64_t>(z) * oldWidth;
                // The old array may hold fewer squares than the old dimensions imply, for instance
                // one kept from a file, so the index is checked against its real count.
                if (from < oldCount)
                    m_Squares[x + z * grid->GetWidth()] = old[from];
            }
    }
    delete[] old;
}

// Squares

// The unchecked accessors still stay inside the array, so a grid resized
// after its layers were made cannot be written past.
OXLayerSquare* ROXLayer::FindSquare(int x, int z)
{
    OXGrid* grid = GetOwnerGrid();
    if (!grid || !m_Squares || x < 0 || z < 0 || x >= grid->GetWidth() || z >= grid->GetLength())
        return nullptr;
    // Passing the grid's bounds is not enough. If a 4 by 4 grid becomes 8 by 4 while the layer
    // still has 16 squares, cell (0, 2) gives index 16 and yields null.
    const int index = x + z * grid->GetWidth();
    return index < m_SquareCount ? m_Squares + index : nullptr;
}

void ROXLayer::SetValue(int x, int z, int* value)
{
    if (OXLayerSquare* square = FindSquare(x, z); square && value)
        square->Value = *value;
}

// Outside the grid the caller's value is left unchanged, whereas GetValueChecked sets it to 0.
void ROXLayer::GetValue(int x, int z, int* value)
{
    if (OXLayerSquare* square = FindSquare(x, z); square && value)
        *value = square->Value;
}

int ROXLayer::SetValueChecked(int x, int z, int* value)
{
    OXLayerSquare* square = FindSquare(x, z);
    if (!square || !value)
        return 0;
    square->Value = *value;
    return 1;
}

// A null value pointer is accepted, so the result alone can tell whether a cell has a square.
int ROXLayer::GetValueChecked(int x, int z, int* value)
{
    OXLayerSquare* square = FindSquare(x, z);
    if (!square) {
        if (value)
            *value = 0;
        return 0;
    }
    if (value)
        *value = square->Value;
    return 1;
}

// The layer takes ownership and later releases the array with delete[], so it must come from
// new[]. Its length is assumed from the owner's current dimensions, so it must hold at least that
// many squares; without an owner the count is 0 and no cell is reachable.
void ROXLayer::SetSquareArray(OXLayerSquare* squares)
{
    m_Squares = squares;
    m_SquareCount = squares ? CellCount(GetOwnerGrid()) : 0;
}

void ROXLayer::SetVisible(int visible)
{
    if (visible)
        m_Flags |= FlagVisible;
    else
        m_Flags &= ~FlagVisible;
}

// The owner is stored before allocating because AllocateSquares sizes the array through it.
// Earlier values are lost, unlike in SetOwner, which changes the id alone and keeps the squares.
void ROXLayer::InitOwner(OX_ID owner)
{
    m_Owner = owner;
    FreeSquares();
    AllocateSquares();
}

OXObject* ROXLayer::SetOwner(OX_ID owner)
{
    m_Owner = owner;
    return GetOwnerGrid();
}

// Persistence

OXStateChunk* ROXLayer::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXLayer::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    if (file || (flags & SaveFlags)) {
        OXGrid* owner = GetOwnerGrid();
        chunk->WriteIdentifier(MainIdentifier);
        chunk->WriteObject(owner);
        // The two forms differ, and Load must read in the same order. A file gets the format and
        // the type fields, with the type recovered from the layer's name; the other form stores
        // the type number as well.
        if (file) {
            chunk->WriteInt(m_Format);
            SaveTypeFields(chunk);
        } else {
            chunk->WriteInt(m_Type);
            chunk->WriteInt(m_Format);
        }
        chunk->WriteInt(m_Flags);
        if (m_Format == 0 && owner)
            chunk->WriteBuffer_LEndian(m_SquareCount * static_cast<int>(sizeof(OXLayerSquare)), m_Squares);
    }
    chunk->CloseChunk();
    return chunk;
}

// Without a manager zeros are written in place of the colour and parameter type, so the field
// layout stays the same for the reader.
void ROXLayer::SaveTypeFields(OXStateChunk* chunk)
{
    OXGridManager* manager = GetGridManager();
    uint32_t color = 0;
    OXGUID parameterType(0, 0);
    if (manager) {
        NuColor associated;
        manager->GetAssociatedColor(m_Type, &associated);
        color = PackColorARGB(associated.r, associated.g, associated.b, associated.a);
        parameterType = manager->GetAssociatedParam(m_Type);
    }
    chunk->WriteInt(TypeFieldCount);
    chunk->WriteDword(color);
    chunk->WriteGuid(parameterType);
}

OXERROR ROXLayer::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = OXLayer::Load(chunk, file);
    if (error != OX_OK)
        return error;
    if (!chunk->SeekIdentifier(MainIdentifier))
        return OX_OK;
    OXGridManager* manager = GetGridManager();
    if (!manager)
        return OXERR_NODATA;
    // The type comes from the name in both forms, and 0 means the name is not known yet, so it is
    // registered. Type numbers can thus differ from those at the time of saving.
    m_Type = manager->GetTypeFromName(GetName());
    if (m_Type == 0)
        m_Type = manager->RegisterType(GetName());
    OXGrid* owner = OXGrid::Cast(chunk->ReadObject(m_Context));
    m_Owner = owner ? owner->GetID() : 0;
    if (file) {
        m_Format = chunk->ReadInt();
        LoadTypeFields(chunk);
    } else {
        // The stored type number is read only to advance to the format; the one found by name is
        // kept.
        chunk->ReadInt();
        m_Format = chunk->ReadInt();
        m_Flags = chunk->ReadInt();
    }
    FreeSquares();
    if (m_Format == 0)
        LoadSquares(chunk);
    return OX_OK;
}

// Older files carry fewer type fields; without flags the layer is visible.
void ROXLayer::LoadTypeFields(OXStateChunk* chunk)
{
    // Load has already returned if there is no manager, so the pointer is used here without a
    // test.
    OXGridManager* manager = GetGridManager();
    const int count = chunk->ReadInt();
    if (count > 0) {
        NuColor color = NuColor::FromARGB(chunk->ReadDword());
        manager->SetAssociatedColor(m_Type, &color);
    }
    // With a count of 3 the parameter type and flags follow the colour; with 2 only the flags
    // follow and the older parameter type is used; with 1 or less no flags are read.
    if (count > 1) {
        const OXGUID parameterType = count > 2 ? chunk->ReadGuid() : OlderAssociatedParameter;
        manager->SetAssociatedParam(m_Type, parameterType);
        m_Flags = chunk->ReadInt();
    } else {
        m_Flags = FlagVisible;
    }
}

// A stored array of another size fills what fits; the rest stays zero. A
// file holds a grid's layers before the grid, which has no cells yet when
// they load: the stored squares are kept as they are then. A layer that
// names no grid keeps none.
void ROXLayer::LoadSquares(OXStateChunk* chunk)
{
    void* buffer = nullptr;
    const int size = chunk->ReadBuffer(&buffer);
    if (buffer && size > 0) {
        AllocateSquares();
        // A zero cell count separates a grid that has no dimensions yet from a failed allocation,
        // which must not fall back to the stored size.
        if (!m_Squares && GetOwner() != 0 && CellCount(GetOwnerGrid()) == 0) {
            // The integer division drops an incomplete last square, and the cap keeps the size
            // field of a file from forcing a larger allocation than a grid could need.
            const int stored = std::min(size / static_cast<int>(sizeof(OXLayerSquare)), ROXGridMaxCellCount);
            m_Squares = stored > 0 ? new (std::nothrow) OXLayerSquare[static_cast<size_t>(stored)]() : nullptr;
            m_SquareCount = m_Squares ? stored : 0;
        }
        if (m_Squares) {
            const size_t capacity = static_cast<size_t>(m_SquareCount) * sizeof(OXLayerSquare);
            std::memcpy(m_Squares, buffer, std::min(capacity, static_cast<size_t>(size)));
        }
    }
    // The squares were copied out, so nothing refers to the read buffer any more.
    OXDeletePointer(buffer);
}

int ROXLayer::GetMemoryOccupation()
{
    constexpr int OwnFields = static_cast<int>(sizeof(OX_ID) + 3 * sizeof(int32_t) + sizeof(void*));
    return OXLayer::GetMemoryOccupation() + OwnFields;
}

// Dependencies

// A layer goes nowhere without its grid, but destroying a layer must not
// take the grid with it.
OXERROR ROXLayer::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXLayer::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    OXGrid* owner = GetOwnerGrid();
    if (owner && !context.IsInMode(OX_DEPENDENCIES_DELETE))
        context.PrepareObject(owner);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXLayer::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXLayer::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    if (m_Owner)
        context.RemapID(m_Owner);
    return OX_OK;
}

OXERROR ROXLayer::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = OXLayer::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXLayer* layer = Cast(&source);
    if (!layer)
        return OX_OK;
    // This is still the id of the source's grid, so the array below is sized from that grid;
    // RemapDependencies is where the id can change to a copied one.
    m_Owner = layer->m_Owner;
    m_Type = layer->m_Type;
    m_Format = layer->m_Format;
    m_Flags = layer->m_Flags;
    FreeSquares();
    AllocateSquares();
    // The smaller count bounds the copy, since the source array may not match the grid's current
    // dimensions.
    if (m_Squares && layer->m_Squares && (context.GetClassDependencies(m_ClassID) & CopySquaresDependency))
        std::memcpy(m_Squares, layer->m_Squares,
                    static_cast<size_t>(std::min(m_SquareCount, layer->m_SquareCount)) * sizeof(OXLayerSquare));
    return OX_OK;
}

// Registration

OXObject* ROXLayer::CreateInstance(OXContext* context) { return new (std::nothrow) ROXLayer(context); }

void ROXLayer::Register()
{
    // The literal is the value of ROXGrid::m_ClassID, the class of the owner held by id.
    OXClassNeedNotificationFrom(m_ClassID, 50);
    OXClassRegisterDefaultOptions(m_ClassID, 1);
    // Makes copying the squares the default for copy operations, through the bit that Copy tests.
    OXClassRegisterDefaultDependencies(m_ClassID, CopySquaresDependency, OX_DEPENDENCIES_COPY);
}

const char* ROXLayer::GetDependencies(int, int) { return nullptr; }

int ROXLayer::GetDependenciesCount(int) { return 0; }

ROXLayer* ROXLayer::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXLayer>(object) : nullptr;
}
