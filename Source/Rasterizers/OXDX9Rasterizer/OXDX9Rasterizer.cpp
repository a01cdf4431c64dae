/*
 * Brings the rasterizer up and down. Start fills the stage-blend table, creates the Direct3D
 * object, takes a reference on the shared D3DX library and keeps a driver for each adapter that
 * initialises; it succeeds only if at least one does. Close undoes all this and does nothing
 * unless Start ran before, so the destructor can call it again.
 */
#include "OXDX9Rasterizer.h"

#include "OXD3DXFunctions.h"
#include "OXDX9RasterizerDriver.h"

namespace {

struct StageBlendEntry {
    int Index;
    OXDX9StageBlend Blend;
};

constexpr uint32_t Texture = D3DTA_TEXTURE;
constexpr uint32_t Current = D3DTA_CURRENT;

// Indexed by (source << 4) | destination in D3DBLEND numbering.
constexpr StageBlendEntry StageBlendEntries[] = {
    {0x13, {D3DTOP_MODULATE, Texture, Current, D3DTOP_SELECTARG1, Current, Current}},      // ZERO, SRCCOLOR
    {0x14, {D3DTOP_MODULATEINVALPHA_ADDCOLOR, Texture, Current, D3DTOP_SELECTARG1, Current, Current}}, // ZERO, INVSRCCOLOR
    {0x21, {D3DTOP_SELECTARG1, Texture, Current, D3DTOP_SELECTARG1, Texture, Current}},    // ONE, ZERO
    {0x22, {D3DTOP_ADD, Texture, Current, D3DTOP_SELECTARG1, Current, Current}},           // ONE, ONE
    {0x26, {D3DTOP_BLENDTEXTUREALPHA, Texture, Current, D3DTOP_SELECTARG1, Texture, Current}}, // ONE, INVSRCALPHA
    {0x43, {D3DTOP_SUBTRACT, Current, Texture, D3DTOP_SUBTRACT, Current, Texture}},        // INVSRCCOLOR, SRCCOLOR
    {0x52, {D3DTOP_BLENDTEXTUREALPHA, Texture, Current, D3DTOP_SELECTARG1, Texture, Current}}, // SRCALPHA, ONE
    {0x56, {D3DTOP_BLENDTEXTUREALPHA, Texture, Current, D3DTOP_SELECTARG1, Texture, Current}}, // SRCALPHA, INVSRCALPHA
    {0x91, {D3DTOP_MODULATE, Texture, Current, D3DTOP_SELECTARG1, Current, Current}},      // DESTCOLOR, ZERO
    {0x93, {D3DTOP_MODULATE2X, Texture, Current, D3DTOP_MODULATE2X, Texture, Current}},    // DESTCOLOR, SRCCOLOR
    {0x95, {D3DTOP_MODULATE4X, Texture, Current, D3DTOP_MODULATE4X, Texture, Current}},    // DESTCOLOR, SRCALPHA
};

} // namespace

OXDX9Rasterizer::OXDX9Rasterizer() = default;

OXDX9Rasterizer::~OXDX9Rasterizer()
{
    Close();
}

// Frees the old entries first, so a second Start does not leak them. Slots without an entry stay
// null, which is how GetStageBlend reports a blend with no equivalent.
void OXDX9Rasterizer::InitStageBlendTable()
{
    FreeStageBlendTable();
    for (const StageBlendEntry& entry : StageBlendEntries)
        m_StageBlends[entry.Index] = new OXDX9StageBlend(entry.Blend);
}

void OXDX9Rasterizer::FreeStageBlendTable()
{
    for (OXDX9StageBlend*& blend : m_StageBlends) {
        delete blend;
        blend = nullptr;
    }
}

// The table keeps ownership; the pointer is valid until Close or the next Start rebuilds the
// table.
const OXDX9StageBlend* OXDX9Rasterizer::GetStageBlend(int index) const
{
    return index >= 0 && index < StageBlendCount ? m_StageBlends[index] : nullptr;
}

int OXDX9Rasterizer::Start(void* mainWindow)
{
    InitStageBlendTable();
    m_MainWindow = mainWindow;
    // Set before Direct3D is created, because Close returns early while it is 0 and could not free
    // the table after a failed start.
    m_Started = 1;
    m_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_Direct3D)
        return 0;
    // The result is not needed: the rasterizer also starts without D3DX, and the format selection
    // then leaves out the DXT formats.
    LoadD3DXFunctions(RasterizerLibraryFolders());
    // Holds at most one reference per rasterizer, however often Start is called, to match the
    // single release in Close.
    if (!m_D3DXLibrary && AddD3DXReference())
        m_D3DXLibrary = D3DXFunctions.Library;
    CreateDrivers();
    if (!m_Drivers.IsEmpty())
        return 1;
    Close();
    return 0;
}

// An adapter whose driver fails to initialise is left out, so a position in m_Drivers need not
// equal the adapter number: if adapter 0 fails, adapter 1 sits at index 0.
void OXDX9Rasterizer::CreateDrivers()
{
    const UINT adapterCount = m_Direct3D->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapterCount; ++adapter) {
        OXDX9RasterizerDriver* driver = new OXDX9RasterizerDriver(this);
        if (driver->InitializeCaps(static_cast<int>(adapter), D3DDEVTYPE_HAL))
            m_Drivers.PushBack(driver);
        else
            delete driver;
    }
}

void OXDX9Rasterizer::Close()
{
    if (!m_Started)
        return;
    FreeStageBlendTable();
    if (m_Direct3D) {
        m_Direct3D->Release();
        m_Direct3D = nullptr;
    }
    // A driver leaves its contexts alone; they go through DestroyContext.
    while (!m_Drivers.IsEmpty()) {
        OXRasterizerDriver* driver = m_Drivers.Back();
        // Taken out before it is deleted, so the array never holds a dangling driver.
        m_Drivers.PopBack();
        delete driver;
    }
    // Given back only if this rasterizer took one, since other rasterizers of the process may
    // still use the library.
    if (m_D3DXLibrary)
        ReleaseD3DXReference();
    m_D3DXLibrary = nullptr;
    m_Started = 0;
}
