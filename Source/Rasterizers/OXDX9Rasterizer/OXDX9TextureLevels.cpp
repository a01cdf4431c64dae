/*
 * Sends level calls either to a 2D texture or to one face of a cube texture. The constructor
 * checks the resource type against the requested face and sets at most one of two pointers, and
 * the calls then branch on which one is set. Neither pointer is counted here, so the texture must
 * outlive this object.
 */
#include "OXDX9TextureLevels.h"

OXDX9TextureLevels::OXDX9TextureLevels(IDirect3DBaseTexture9* texture, int face)
{
    if (!texture)
        return;
    if (face < 0) {
        if (texture->GetType() == D3DRTYPE_TEXTURE)
            m_Texture = static_cast<IDirect3DTexture9*>(texture);
    } else if (face < 6 && texture->GetType() == D3DRTYPE_CUBETEXTURE) {
        m_Cube = static_cast<IDirect3DCubeTexture9*>(texture);
        m_Face = static_cast<D3DCUBEMAP_FACES>(face);
    }
}

HRESULT OXDX9TextureLevels::Describe(UINT level, D3DSURFACE_DESC& desc) const
{
    if (m_Texture)
        return m_Texture->GetLevelDesc(level, &desc);
    return m_Cube ? m_Cube->GetLevelDesc(level, &desc) : D3DERR_INVALIDCALL;
}

HRESULT OXDX9TextureLevels::Surface(UINT level, IDirect3DSurface9** surface) const
{
    *surface = nullptr;
    HRESULT result = D3DERR_INVALIDCALL;
    if (m_Texture)
        result = m_Texture->GetSurfaceLevel(level, surface);
    else if (m_Cube)
        result = m_Cube->GetCubeMapSurface(m_Face, level, surface);
    // A success that delivers no surface becomes a failure, so a caller that sees success can use
    // the pointer.
    if (SUCCEEDED(result) && !*surface)
        result = D3DERR_INVALIDCALL;
    return result;
}

HRESULT OXDX9TextureLevels::Lock(UINT level, D3DLOCKED_RECT& locked, DWORD flags) const
{
    locked = D3DLOCKED_RECT{};
    HRESULT result = D3DERR_INVALIDCALL;
    if (m_Texture)
        result = m_Texture->LockRect(level, &locked, nullptr, flags);
    else if (m_Cube)
        result = m_Cube->LockRect(m_Face, level, &locked, nullptr, flags);
    // A lock that succeeds without bits is undone before the failure is reported, because callers
    // do not unlock after a failed Lock.
    if (SUCCEEDED(result) && !locked.pBits) {
        Unlock(level);
        result = D3DERR_INVALIDCALL;
    }
    return result;
}

HRESULT OXDX9TextureLevels::Unlock(UINT level) const
{
    if (m_Texture)
        return m_Texture->UnlockRect(level);
    return m_Cube ? m_Cube->UnlockRect(m_Face, level) : D3DERR_INVALIDCALL;
}
