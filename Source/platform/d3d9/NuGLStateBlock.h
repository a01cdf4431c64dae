#pragma once
// A state block: the state changes made between BeginStateBlock and
// EndStateBlock, which were recorded instead of applied. Apply makes them
// again; Capture takes the device's current values of the same states.
#include "NuD3D9Interfaces.h"
#include "NuGLObject.h"

#include <vector>

struct NuGLStateChange {
    enum class Kind : uint8_t {
        RenderState,
        StageState,
        SamplerState,
        Texture,
        Transform,
        Material,
        Viewport,
        Light,
        LightEnable,
        ClipPlane,
        FVF
    };
    Kind What = Kind::RenderState;
    DWORD Index = 0; // state, stage, sampler, transform, light or plane number
    DWORD Type = 0;  // stage or sampler state
    DWORD Value = 0;
    D3DMATRIX Matrix{}; // transforms; the first four floats of a clip plane
    D3DLIGHT9 Light{};
    D3DMATERIAL9 Material{};
    D3DVIEWPORT9 Viewport{};
    IDirect3DBaseTexture9* Texture = nullptr; // referenced while recorded
};

class NuGLStateBlock final : public IDirect3DStateBlock9, public NuGLObject
{
public:
    explicit NuGLStateBlock(NuGLDevice* device) : NuGLObject(device, true) {}
    ~NuGLStateBlock() override;

    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    void Record(const NuGLStateChange& change);
    void Orphan() override;

private:
    void ReleaseTextures();

    std::vector<NuGLStateChange> m_Changes;
};
