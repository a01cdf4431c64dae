/*
 * Hands out object indices and passes their release on to the contexts. Each byte of
 * m_ObjectsIndex holds one bit per object type, so one number can serve a texture and a sprite at
 * once, and m_FirstFreeIndex remembers per type where to start searching. When the table grows,
 * the descriptor tables of every context under every driver grow with it. Start adds the single
 * driver of the null rasterizer.
 */
#include "OXRasterizer.h"

#include "NuMemory.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"

#include <cstring>

namespace {

// Indices 0 to 255 of the vertex-buffer type are the dynamic buffers' slots,
// and index 0 of every type stands for no object.
int FirstAllocatableIndex(uint32_t objectType)
{
    return objectType == OX_RASTERIZER_OBJ_VERTEXBUFFER ? OXRasterizer::DynamicVertexBufferSlots : 1;
}

} // namespace

OXRasterizer::OXRasterizer()
{
    m_ObjectsIndex.Resize(InitialIndexTableSize);
    std::memset(m_ObjectsIndex.Begin(), 0, InitialIndexTableSize);
    // Marking the dynamic slots as taken keeps CreateObjectIndex from handing them out as ordinary
    // vertex buffers.
    for (int i = 0; i < DynamicVertexBufferSlots; ++i)
        m_ObjectsIndex[i] = OX_RASTERIZER_OBJ_VERTEXBUFFER;
    for (int type = 0; type < ObjectTypeCount; ++type)
        m_FirstFreeIndex[type] = 1;
    m_FirstFreeIndex[ObjectTypeIndex(OX_RASTERIZER_OBJ_VERTEXBUFFER)] = DynamicVertexBufferSlots;
}

OXRasterizer::~OXRasterizer()
{
    for (OXRasterizerDriver* driver : m_Drivers)
        delete driver;
    for (OXRasterizerReservedRecord* record : m_ReservedRecords)
        delete record;
    NuDeleteAligned(m_ScratchBuffer);
}

int OXRasterizer::Start(void* mainWindow)
{
    m_MainWindow = mainWindow;
    // Ownership passes to m_Drivers, and the destructor deletes it; a second Start would add a
    // second driver.
    OXRasterizerDriver* driver = new OXRasterizerDriver;
    driver->m_Owner = this;
    driver->m_CapsUpToDate = 1;
    driver->m_Desc = "NULL Rasterizer";
    driver->m_DisplayModes.PushBack(OXDisplayMode{640, 480, 32, 0});
    OXTextureDesc format;
    NuPixelFormat2ImageDesc(_32_ARGB8888, format.Format);
    driver->m_TextureFormats.PushBack(format);
    driver->m_2DCaps.Caps = 7;
    m_Drivers.PushBack(driver);
    return 1;
}

int OXRasterizer::GetDriverCount()
{
    return m_Drivers.Size();
}

OXRasterizerDriver* OXRasterizer::GetDriver(int index)
{
    if (index < 0 || index >= m_Drivers.Size())
        return nullptr;
    return m_Drivers[index];
}

int OXRasterizer::ObjectTypeIndex(uint32_t objectType)
{
    switch (objectType) {
    case OX_RASTERIZER_OBJ_SPRITE:
        return 1;
    case OX_RASTERIZER_OBJ_VERTEXBUFFER:
        return 2;
    case OX_RASTERIZER_OBJ_INDEXBUFFER:
        return 3;
    case OX_RASTERIZER_OBJ_VERTEXSHADER:
        return 4;
    case OX_RASTERIZER_OBJ_PIXELSHADER:
        return 5;
    default:
        return 0;
    }
}

int OXRasterizer::CreateObjectIndex(uint32_t objectType, int propagate)
{
    const uint8_t typeBit = static_cast<uint8_t>(objectType);
    const int hint = ObjectTypeIndex(objectType);
    int index = m_FirstFreeIndex[hint];
    // No free index lies below the hint, so the search can start there. After index 2 of 1 to 3 is
    // released, the next call returns 2 and the one after steps over 3 to 4.
    while (index < m_ObjectsIndex.Size() && (m_ObjectsIndex[index] & typeBit))
        ++index;
    if (index >= m_ObjectsIndex.Size()) {
        const int oldSize = m_ObjectsIndex.Size();
        // Doubles, so a full table of 512 becomes 1024; the index + 1 cases cover an empty table.
        int newSize = oldSize ? oldSize * 2 : index + 1;
        if (newSize < index + 1)
            newSize = index + 1;
        m_ObjectsIndex.Resize(newSize);
        std::memset(m_ObjectsIndex.Begin() + oldSize, 0, static_cast<size_t>(newSize - oldSize));
        // Contexts index their tables with the same numbers, so they must grow before the new
        // index is used.
        UpdateContextObjectArrays();
    }
    m_ObjectsIndex[index] |= typeBit;
    m_FirstFreeIndex[hint] = index + 1;
    // A propagate of 0 stops linked rasterizers from passing the call back and forth without end.
    // Each picks its index from its own table, so the numbers match only while the tables do.
    if (propagate)
        for (OXRasterizer* other : m_OtherRasterizers)
            other->CreateObjectIndex(objectType, 0);
    return index;
}

int OXRasterizer::ReleaseObjectIndex(int index, uint32_t objectType, int propagate)
{
    const uint8_t typeBit = static_cast<uint8_t>(objectType);
    // Releasing a reserved index would hand it out later as a real object.
    if (index < FirstAllocatableIndex(objectType) || index >= m_ObjectsIndex.Size() || !(m_ObjectsIndex[index] & typeBit))
        return 0;
    m_ObjectsIndex[index] &= static_cast<uint8_t>(~typeBit);
    DeleteObjectInContexts(index, objectType);
    const int hint = ObjectTypeIndex(objectType);
    // Lowering the hint keeps every free index at or above it.
    if (index < m_FirstFreeIndex[hint])
        m_FirstFreeIndex[hint] = index;
    if (propagate)
        for (OXRasterizer* other : m_OtherRasterizers)
            other->ReleaseObjectIndex(index, objectType, 0);
    return 1;
}

void* OXRasterizer::GetScratchBuffer(int size)
{
    // Sizes count 32-bit words, not bytes. Growing frees the old block without copying, so earlier
    // pointers and contents are lost.
    if (size < 0 || m_ScratchBufferSize >= size)
        return m_ScratchBuffer;
    NuDeleteAligned(m_ScratchBuffer);
    m_ScratchBuffer = static_cast<uint32_t*>(NuNewAligned(static_cast<size_t>(size) * 4, 16));
    m_ScratchBufferSize = m_ScratchBuffer ? size : 0;
    return m_ScratchBuffer;
}

void OXRasterizer::LinkRasterizer(OXRasterizer* other)
{
    if (other && other != this)
        m_OtherRasterizers.AddIfNotHere(other);
}

void OXRasterizer::UpdateContextObjectArrays()
{
    for (OXRasterizerDriver* driver : m_Drivers)
        for (OXRasterizerContext* context : driver->m_Contexts)
            context->UpdateObjectArrays(this);
}

void OXRasterizer::DeleteObjectInContexts(int index, uint32_t objectType)
{
    for (OXRasterizerDriver* driver : m_Drivers)
        for (OXRasterizerContext* context : driver->m_Contexts)
            context->DeleteObject(index, objectType);
}
