/*
 * Keeps a list of recorded state changes and replays or refreshes it through the device. Each
 * recorded texture holds a reference until the block is destroyed or orphaned, and after orphaning
 * the calls fail.
 */
#include "NuGLStateBlock.h"

#include "NuGLDevice.h"

NuGLStateBlock::~NuGLStateBlock()
{
    ReleaseTextures();
}

void NuGLStateBlock::ReleaseTextures()
{
    for (NuGLStateChange& change : m_Changes)
        if (change.Texture) {
            change.Texture->Release();
            // Cleared so that the destructor, running after Orphan, does not release it twice.
            change.Texture = nullptr;
        }
}

void NuGLStateBlock::Orphan()
{
    ReleaseTextures();
    NuGLObject::Orphan();
}

void NuGLStateBlock::Record(const NuGLStateChange& change)
{
    m_Changes.push_back(change);
    if (change.Texture)
        change.Texture->AddRef();
}

HRESULT NuGLStateBlock::GetDevice(IDirect3DDevice9** device)
{
    if (!device || !m_Device)
        return D3DERR_INVALIDCALL;
    m_Device->AddRef();
    *device = m_Device;
    return D3D_OK;
}

HRESULT NuGLStateBlock::Capture()
{
    if (!m_Device)
        return D3DERR_INVALIDCALL;
    for (NuGLStateChange& change : m_Changes)
        m_Device->CaptureStateChange(change);
    return D3D_OK;
}

HRESULT NuGLStateBlock::Apply()
{
    if (!m_Device)
        return D3DERR_INVALIDCALL;
    // Replays in recorded order and stops at the first failure; changes already made stay applied.
    for (const NuGLStateChange& change : m_Changes)
        if (FAILED(m_Device->ApplyStateChange(change)))
            return D3DERR_INVALIDCALL;
    return D3D_OK;
}
