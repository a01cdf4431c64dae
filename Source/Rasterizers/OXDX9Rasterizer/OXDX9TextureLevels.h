#pragma once
// The levels of a 2D texture, or of one face of a cube texture, behind one
// set of calls, so that uploads and descriptions treat both alike.
#include "NuD3D9.h"

class OXDX9TextureLevels
{
public:
    // A face below 0 asks for a 2D texture; a texture of the other kind
    // (or none) answers every call with D3DERR_INVALIDCALL.
    OXDX9TextureLevels(IDirect3DBaseTexture9* texture, int face);

    bool IsValid() const { return m_Texture || m_Cube; }
    HRESULT Describe(UINT level, D3DSURFACE_DESC& desc) const;
    // A counted reference on the level's surface, released by the caller.
    HRESULT Surface(UINT level, IDirect3DSurface9** surface) const;
    HRESULT Lock(UINT level, D3DLOCKED_RECT& locked, DWORD flags) const;
    HRESULT Unlock(UINT level) const;

private:
    IDirect3DTexture9* m_Texture = nullptr;
    IDirect3DCubeTexture9* m_Cube = nullptr;
    D3DCUBEMAP_FACES m_Face = D3DCUBEMAP_FACE_POSITIVE_X;
};
