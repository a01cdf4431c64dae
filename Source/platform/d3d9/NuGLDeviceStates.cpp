// Render states, texture-stage and sampler states, transforms, lights,
// material, viewport, clip planes and state blocks of the OpenGL device.
#include "NuGLDevice.h"

#include "NuGLStateBlock.h"
#include "NuGLSurface.h"
#include "NuGLTexture.h"

#include <algorithm>
#include <cstring>

namespace {

// Both ends are included. A low bound of 1 therefore also refuses zero, which is not a member of
// the enumerations checked that way.
bool InRange(DWORD value, DWORD low, DWORD high)
{
    return value >= low && value <= high;
}

// False for a value outside what the layer offers for a known state.
bool ValidRenderStateValue(DWORD state, DWORD value)
{
    // States without a case of their own reach the default and pass, so a setter that succeeds
    // does not prove that the value has an effect.
    switch (state) {
    case D3DRS_ZENABLE:
        return value <= D3DZB_USEW;
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE:
    case D3DRS_CULLMODE:
        return InRange(value, 1, 3);
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        // The range ends before the blend-factor modes, so D3DBLEND_BLENDFACTOR (14) is refused
        // while D3DBLEND_BOTHINVSRCALPHA (13) passes.
        return InRange(value, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA);
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
        // Comparison functions and stencil operations are different enumerations, but both run
        // from 1 to 8, so one test serves them all.
        return InRange(value, 1, 8);
    case D3DRS_BLENDOP:
        return InRange(value, D3DBLENDOP_ADD, D3DBLENDOP_MAX);
    case D3DRS_COLORWRITEENABLE:
        return value <= (D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                         D3DCOLORWRITEENABLE_ALPHA);
    case D3DRS_ALPHAREF:
        return value <= 0xFF;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
        return value <= D3DFOG_LINEAR;
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        return value <= D3DMCS_COLOR2;
    case D3DRS_CLIPPLANEENABLE:
        // One bit per plane: with six planes the limit is 64, so 0x3F (all planes on) passes and
        // 0x40 is refused.
        return value < (1u << NuGLClipPlaneCount);
    default:
        // Texture wrapping is offered off only.
        if (state >= D3DRS_WRAP0 && state <= D3DRS_WRAP7)
            return value == 0;
        return true;
    }
}

// An argument is a source number in the low bits plus two optional modifier flags. The first test
// refuses stray bits, the second limits the source. D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12: no
// stray bits and source 2, so it passes; D3DTA_TEMP is source 5, above D3DTA_SPECULAR (4), and
// fails.
bool ValidArgument(DWORD argument)
{
    return (argument & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
           (argument & D3DTA_SELECTMASK) <= D3DTA_SPECULAR;
}

bool ValidStageStateValue(DWORD type, DWORD value)
{
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        return InRange(value, D3DTOP_DISABLE, D3DTOP_LERP);
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        return ValidArgument(value);
    case D3DTSS_TEXCOORDINDEX:
        // The low word is a coordinate set and the high word a generation mode. 0x00020001 gives
        // set 1 and mode 2 and passes; D3DTSS_TCI_SPHEREMAP has mode 4, above the limit of 3, and
        // is refused.
        return (value & 0xFFFF) < NuGLStageCount && (value >> 16) <= (D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16);
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        // The projected flag may be joined to any count, so it is masked off before the count is
        // compared with 4.
        return (value & ~D3DTTFF_PROJECTED) <= D3DTTFF_COUNT4;
    default:
        return true;
    }
}

bool ValidSamplerStateValue(DWORD type, DWORD value)
{
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
        // D3DTADDRESS_MIRRORONCE lies just above D3DTADDRESS_BORDER and is refused.
        return InRange(value, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER);
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER:
        return value <= D3DTEXF_ANISOTROPIC;
    default:
        return true;
    }
}

// Keep this test in step with the switches in SetTransform and GetTransform: their default
// branches subtract D3DTS_TEXTURE0 and index the texture matrices without a further check.
// Accepting another transform here without a case there would index out of bounds.
bool IsKnownTransform(DWORD state)
{
    return state == D3DTS_WORLD || state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
           (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7);
}

} // namespace

// Diverts a change into the open state block, if there is one. On true the setter must return at
// once, because a change made while recording must not reach the live state. Setters call this
// after validating their arguments and before comparing with the current value, so a block also
// keeps values that happen to equal the live ones.
bool NuGLDevice::Recording(const NuGLStateChange& change)
{
    if (!m_RecordingBlock)
        return false;
    m_RecordingBlock->Record(change);
    return true;
}

// Two kinds of change tracking are used by the setters: a dirty bit marks work still to be done,
// and a version number marks a group of values as different from before. The numbers come from one
// shared counter, so a new stamp differs from those already given to any group. A viewport change
// needs both.
void NuGLDevice::InvalidateViewport()
{
    m_Versions[NuGLViewportGroup] = m_NextVersion++;
    m_Dirty |= DirtyViewport;
}

// Sorts a changed render state into the tracking it needs, and is called after the new value has
// been stored. Depth, blend, raster and stencil states set their own dirty bit, plain values such
// as the fog colour restamp a group, and states that select how vertices or pixels are processed
// set DirtyKey. A state that matches no case is stored but marks nothing, so a newly supported
// state has to be added here as well.
void NuGLDevice::OnRenderStateChanged(DWORD state)
{
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
        m_Dirty |= DirtyDepth;
        break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_BLENDOP:
    case D3DRS_COLORWRITEENABLE:
        m_Dirty |= DirtyBlend;
        break;
    case D3DRS_FILLMODE:
    case D3DRS_CULLMODE:
    case D3DRS_DEPTHBIAS:
    case D3DRS_MULTISAMPLEANTIALIAS:
        m_Dirty |= DirtyRaster;
        break;
    case D3DRS_CLIPPLANEENABLE:
        // The programs write the distances of the enabled planes only.
        m_Dirty |= DirtyKey | DirtyClipEnable;
        break;
    case D3DRS_ALPHAREF:
    case D3DRS_TEXTUREFACTOR:
        m_Versions[NuGLPixelGroup] = m_NextVersion++;
        break;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
        m_Versions[NuGLFogGroup] = m_NextVersion++;
        break;
    case D3DRS_AMBIENT:
        m_Versions[NuGLLightGroup] = m_NextVersion++;
        break;
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_LIGHTING:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        m_Dirty |= DirtyKey;
        break;
    default:
        // The stencil states sit in two runs, 52 to 59 and 185 to 189 for the counter-clockwise
        // side. D3DRS_TEXTUREFACTOR is 60, just past the first run, and has its own case above.
        if ((state >= D3DRS_STENCILENABLE && state <= D3DRS_STENCILWRITEMASK) ||
            (state >= D3DRS_TWOSIDEDSTENCILMODE && state <= D3DRS_CCW_STENCILFUNC))
            m_Dirty |= DirtyStencil;
        break;
    }
}

// The common pattern of the setters is validate, offer the change to the recording block, skip if
// nothing changes, store, then mark.
HRESULT NuGLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (!ValidRenderStateValue(state, value))
        return D3DERR_INVALIDCALL;
    // A state beyond the table is accepted and dropped. This has to come before recording, because
    // CaptureStateChange later uses the recorded index on the table without a check.
    if (state >= D3D9RenderStateCount)
        return D3D_OK;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::RenderState;
    change.Index = state;
    change.Value = value;
    if (Recording(change))
        return D3D_OK;
    // Setting the same value again costs no dirty bit, so redundant calls from the application do
    // not cause state to be sent again.
    if (m_State.RenderStates[state] == value)
        return D3D_OK;
    m_State.RenderStates[state] = value;
    OnRenderStateChanged(state);
    return D3D_OK;
}

HRESULT NuGLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = state < D3D9RenderStateCount ? m_State.RenderStates[state] : 0;
    return D3D_OK;
}

// The bump-environment values only restamp the pixel group, while operations, arguments and
// coordinate settings set DirtyKey. The marks cover the device as a whole, which is why the stage
// number is not needed.
void NuGLDevice::OnStageStateChanged(DWORD stage, DWORD type)
{
    (void)stage;
    switch (type) {
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
        m_Versions[NuGLPixelGroup] = m_NextVersion++;
        break;
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_TEXCOORDINDEX:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
        m_Dirty |= DirtyKey;
        break;
    default:
        break;
    }
}

// A bad stage or value is an error, but a type past the table is accepted and ignored, as in
// SetRenderState.
HRESULT NuGLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= NuGLStageCount || !ValidStageStateValue(type, value))
        return D3DERR_INVALIDCALL;
    if (type >= D3D9TextureStageStateCount)
        return D3D_OK;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::StageState;
    change.Index = stage;
    change.Type = type;
    change.Value = value;
    if (Recording(change))
        return D3D_OK;
    if (m_State.StageStates[stage][type] == value)
        return D3D_OK;
    m_State.StageStates[stage][type] = value;
    OnStageStateChanged(stage, type);
    return D3D_OK;
}

// A pure device refuses this query, as it does GetTexture and GetClipPlane. On other devices a
// type beyond the table reads as zero, matching the setter that ignores it.
HRESULT NuGLDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (m_PureDevice || stage >= NuGLStageCount || !value)
        return D3DERR_INVALIDCALL;
    *value = type < D3D9TextureStageStateCount ? m_State.StageStates[stage][type] : 0;
    return D3D_OK;
}

HRESULT NuGLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= NuGLStageCount || !ValidSamplerStateValue(type, value))
        return D3DERR_INVALIDCALL;
    if (type >= D3D9SamplerStateCount)
        return D3D_OK;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::SamplerState;
    change.Index = sampler;
    change.Type = type;
    change.Value = value;
    if (Recording(change))
        return D3D_OK;
    if (m_State.SamplerStates[sampler][type] == value)
        return D3D_OK;
    m_State.SamplerStates[sampler][type] = value;
    m_Dirty |= DirtySamplers;
    // One bit per sampler tells which ones changed, so sampler 2 adds 0x4. Bits gather until they
    // are cleared elsewhere, and DirtySamplers must be set along with them.
    m_DirtySamplerStages |= 1u << sampler;
    return D3D_OK;
}

HRESULT NuGLDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    if (sampler >= NuGLStageCount || !value)
        return D3DERR_INVALIDCALL;
    *value = type < D3D9SamplerStateCount ? m_State.SamplerStates[sampler][type] : 0;
    return D3D_OK;
}

HRESULT NuGLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    // The cast of a null texture gives null, which is a valid request to unbind. A texture that is
    // not null but yields no storage is of a foreign type, and one from another device is refused
    // too.
    auto* storage = dynamic_cast<NuGLTextureStorage*>(texture);
    if (stage >= NuGLStageCount || (texture && (!storage || storage->Device() != this)))
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::Texture;
    change.Index = stage;
    change.Texture = texture;
    if (Recording(change))
        return D3D_OK;
    NuGLTextureStorage* previous = m_State.Textures[stage];
    if (previous == storage)
        return D3D_OK;
    // The device holds a reference to each bound texture. The new one is taken before the old one
    // is given up, and the slot is updated in between, so it never points at a texture that the
    // release may have destroyed.
    if (storage)
        storage->AddReference();
    m_State.Textures[stage] = storage;
    // This must be worked out before the release below, since previous may not survive it.
    // Swapping one cube texture for another leaves the key alone; going from empty to bound, from
    // bound to empty, or between cube and non-cube changes it.
    const bool kindChanged = !previous || !storage || previous->IsCube() != storage->IsCube();
    if (previous)
        previous->ReleaseReference();
    m_Dirty |= DirtyTextures | (kindChanged ? static_cast<uint32_t>(DirtyKey) : 0u);
    return D3D_OK;
}

HRESULT NuGLDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (m_PureDevice || stage >= NuGLStageCount || !texture)
        return D3DERR_INVALIDCALL;
    NuGLTextureStorage* storage = m_State.Textures[stage];
    *texture = storage ? storage->Interface() : nullptr;
    // The caller receives a reference of its own and has to release it, as COM requires for
    // returned interfaces.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT NuGLDevice::ValidateDevice(DWORD* passes)
{
    if (!passes)
        return D3DERR_INVALIDCALL;
    *passes = 1;
    return D3D_OK;
}

HRESULT NuGLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // Other transforms, such as further world matrices, are accepted without effect, while
    // GetTransform reports an error for them. Matrices are not compared with the current ones, so
    // each accepted call outside recording restamps its groups.
    if (!IsKnownTransform(state))
        return D3D_OK;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::Transform;
    change.Index = state;
    change.Matrix = *matrix;
    if (Recording(change))
        return D3D_OK;
    switch (state) {
    case D3DTS_WORLD:
        m_State.World = *matrix;
        m_Versions[NuGLTransformGroup] = m_NextVersion++;
        break;
    case D3DTS_VIEW:
        m_State.View = *matrix;
        m_Versions[NuGLTransformGroup] = m_NextVersion++;
        // Direct3D gives lights in world space but lights vertices in camera space, so a new view
        // matrix also makes the light group out of date.
        m_Versions[NuGLLightGroup] = m_NextVersion++;
        break;
    case D3DTS_PROJECTION:
        m_State.Projection = *matrix;
        m_Versions[NuGLTransformGroup] = m_NextVersion++;
        m_Versions[NuGLFogGroup] = m_NextVersion++;
        break;
    default:
        // Only the eight texture transforms get here. D3DTS_TEXTURE0 is 16, so state 18 selects
        // matrix 2.
        m_State.TextureMatrices[state - D3DTS_TEXTURE0] = *matrix;
        m_Versions[NuGLTextureMatrixGroup] = m_NextVersion++;
        break;
    }
    return D3D_OK;
}

HRESULT NuGLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix || !IsKnownTransform(state))
        return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD:
        *matrix = m_State.World;
        break;
    case D3DTS_VIEW:
        *matrix = m_State.View;
        break;
    case D3DTS_PROJECTION:
        *matrix = m_State.Projection;
        break;
    default:
        *matrix = m_State.TextureMatrices[state - D3DTS_TEXTURE0];
        break;
    }
    return D3D_OK;
}

HRESULT NuGLDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    // The rectangle must be non-empty and lie inside the render target: on a target 640 wide, X
    // 600 with width 40 passes and width 41 fails. The depth tests are written as negated
    // comparisons so that a NaN, for which each comparison is false, is refused as well. A
    // recorded viewport passes this test again when applied, against the target bound at that
    // time.
    if (!viewport || !m_RenderTarget || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > m_RenderTarget->Width() ||
        viewport->Y + viewport->Height > m_RenderTarget->Height() || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ)
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::Viewport;
    change.Viewport = *viewport;
    if (Recording(change))
        return D3D_OK;
    m_State.Viewport = *viewport;
    InvalidateViewport();
    return D3D_OK;
}

HRESULT NuGLDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_State.Viewport;
    return D3D_OK;
}

HRESULT NuGLDevice::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::Material;
    change.Material = *material;
    if (Recording(change))
        return D3D_OK;
    m_State.Material = *material;
    m_Versions[NuGLMaterialGroup] = m_NextVersion++;
    return D3D_OK;
}

HRESULT NuGLDevice::GetMaterial(D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = m_State.Material;
    return D3D_OK;
}

HRESULT NuGLDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (!light || index >= NuGLStoredLightCount || !InRange(light->Type, D3DLIGHT_POINT, D3DLIGHT_DIRECTIONAL) ||
        light->Range < 0.0f)
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::Light;
    change.Index = index;
    change.Light = *light;
    if (Recording(change))
        return D3D_OK;
    m_State.Lights[index] = *light;
    m_State.LightSet[index] = true;
    m_Versions[NuGLLightGroup] = m_NextVersion++;
    // The key is marked even if the light is off, since the enabled list is not consulted here.
    m_Dirty |= DirtyKey;
    return D3D_OK;
}

HRESULT NuGLDevice::GetLight(DWORD index, D3DLIGHT9* light)
{
    if (!light || index >= NuGLStoredLightCount || !m_State.LightSet[index])
        return D3DERR_INVALIDCALL;
    *light = m_State.Lights[index];
    return D3D_OK;
}

HRESULT NuGLDevice::LightEnable(DWORD index, BOOL enable)
{
    if (index >= NuGLStoredLightCount)
        return D3DERR_INVALIDCALL;
    DWORD* enabled = m_State.EnabledLights;
    UINT& count = m_State.EnabledLightCount;
    // If the index is not in the list, find returns the end and position equals count, so isOn is
    // false. With no lights enabled, position and count are both 0, which also reads as off.
    const auto position = std::find(enabled, enabled + count, index) - enabled;
    const bool isOn = static_cast<UINT>(position) < count;
    // A ninth light is refused before anything is recorded or stored. Enabling a light that is
    // already on passes even when the list is full.
    if (enable && !isOn && count == NuGLActiveLightCount)
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::LightEnable;
    change.Index = index;
    change.Value = enable ? TRUE : FALSE;
    if (Recording(change))
        return D3D_OK;
    if (enable && !m_State.LightSet[index]) {
        // Direct3D's light for an index never set: white, directional, along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        m_State.Lights[index] = light;
        m_State.LightSet[index] = true;
    }
    // New lights go to the end, which keeps the list in the order of enabling. Removal closes the
    // gap: with {4, 7, 9}, switching off 7 has position 1, moves 3 - 1 - 1 = 1 entry down and
    // leaves {4, 9} with count 2. Removing the last entry moves nothing. A call that changes
    // nothing returns before the marks below.
    if (enable && !isOn)
        enabled[count++] = index;
    else if (!enable && isOn)
        std::memmove(enabled + position, enabled + position + 1, (count-- - position - 1) * sizeof(DWORD));
    else
        return D3D_OK;
    m_Versions[NuGLLightGroup] = m_NextVersion++;
    m_Dirty |= DirtyKey;
    return D3D_OK;
}

HRESULT NuGLDevice::GetLightEnable(DWORD index, BOOL* enable)
{
    // An index whose light was never set is an error here, although LightEnable accepts switching
    // it off. Once LightEnable has switched it on, the default light exists and the query
    // succeeds.
    if (!enable || index >= NuGLStoredLightCount || !m_State.LightSet[index])
        return D3DERR_INVALIDCALL;
    const DWORD* enabled = m_State.EnabledLights;
    *enable = std::find(enabled, enabled + m_State.EnabledLightCount, index) != enabled + m_State.EnabledLightCount
                  ? TRUE
                  : FALSE;
    return D3D_OK;
}

HRESULT NuGLDevice::SetClipPlane(DWORD index, const float* plane)
{
    if (!plane || index >= NuGLClipPlaneCount)
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::ClipPlane;
    change.Index = index;
    // A plane has no field of its own in the change record and travels in the first row of Matrix.
    // ApplyStateChange and CaptureStateChange read and write the same row, so the three must be
    // altered together.
    std::memcpy(change.Matrix.m[0], plane, 4 * sizeof(float));
    if (Recording(change))
        return D3D_OK;
    std::memcpy(m_State.ClipPlanes[index], plane, 4 * sizeof(float));
    m_Versions[NuGLClipPlaneGroup] = m_NextVersion++;
    return D3D_OK;
}

HRESULT NuGLDevice::GetClipPlane(DWORD index, float* plane)
{
    if (m_PureDevice || !plane || index >= NuGLClipPlaneCount)
        return D3DERR_INVALIDCALL;
    std::memcpy(plane, m_State.ClipPlanes[index], 4 * sizeof(float));
    return D3D_OK;
}

// Only one block can be recorded at a time. Until EndStateBlock, the setters that call Recording
// leave the device untouched, while the getters still return the live values.
HRESULT NuGLDevice::BeginStateBlock()
{
    if (m_RecordingBlock)
        return D3DERR_INVALIDCALL;
    m_RecordingBlock = new NuGLStateBlock(this);
    return D3D_OK;
}

HRESULT NuGLDevice::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    if (!stateBlock || !m_RecordingBlock)
        return D3DERR_INVALIDCALL;
    *stateBlock = m_RecordingBlock;
    // The block is handed over without an extra AddRef, and the device forgets it. Clearing the
    // pointer is what makes the setters act on the live state again.
    m_RecordingBlock = nullptr;
    return D3D_OK;
}

// Replays one recorded change through the public setter, so it gets the same validation, reference
// counting and marking as a call from the application. It follows that a change applied while
// another block is being recorded goes into that block and not to the device. The setter's result
// is passed on, so a change that was valid when recorded can still fail here, for example a
// viewport too large for the present render target.
HRESULT NuGLDevice::ApplyStateChange(const NuGLStateChange& change)
{
    switch (change.What) {
    case NuGLStateChange::Kind::RenderState:
        return SetRenderState(static_cast<D3DRENDERSTATETYPE>(change.Index), change.Value);
    case NuGLStateChange::Kind::StageState:
        return SetTextureStageState(change.Index, static_cast<D3DTEXTURESTAGESTATETYPE>(change.Type), change.Value);
    case NuGLStateChange::Kind::SamplerState:
        return SetSamplerState(change.Index, static_cast<D3DSAMPLERSTATETYPE>(change.Type), change.Value);
    case NuGLStateChange::Kind::Texture:
        return SetTexture(change.Index, change.Texture);
    case NuGLStateChange::Kind::Transform:
        return SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(change.Index), &change.Matrix);
    case NuGLStateChange::Kind::Material:
        return SetMaterial(&change.Material);
    case NuGLStateChange::Kind::Viewport:
        return SetViewport(&change.Viewport);
    case NuGLStateChange::Kind::Light:
        return SetLight(change.Index, &change.Light);
    case NuGLStateChange::Kind::LightEnable:
        return LightEnable(change.Index, static_cast<BOOL>(change.Value));
    case NuGLStateChange::Kind::ClipPlane:
        return SetClipPlane(change.Index, change.Matrix.m[0]);
    case NuGLStateChange::Kind::FVF:
        return SetFVF(change.Value);
    }
    return D3DERR_INVALIDCALL;
}

// Refreshes a change with the value the device holds now. What, Index and Type say which state is
// meant and stay as they are; only the payload is replaced. The indices go to the tables
// unchecked, so a change must hold only those that the matching setter would store.
void NuGLDevice::CaptureStateChange(NuGLStateChange& change) const
{
    switch (change.What) {
    case NuGLStateChange::Kind::RenderState:
        change.Value = m_State.RenderStates[change.Index];
        break;
    case NuGLStateChange::Kind::StageState:
        change.Value = m_State.StageStates[change.Index][change.Type];
        break;
    case NuGLStateChange::Kind::SamplerState:
        change.Value = m_State.SamplerStates[change.Index][change.Type];
        break;
    case NuGLStateChange::Kind::Texture: {
        NuGLTextureStorage* storage = m_State.Textures[change.Index];
        IDirect3DBaseTexture9* texture = storage ? storage->Interface() : nullptr;
        // The change owns a reference to its texture. The new one is taken before the old is
        // released, because both may be the same object and the release could otherwise destroy
        // it.
        if (texture)
            texture->AddRef();
        if (change.Texture)
            change.Texture->Release();
        change.Texture = texture;
        break;
    }
    case NuGLStateChange::Kind::Transform: {
        D3DMATRIX matrix{};
        // GetTransform is not const but only reads the state, so the cast changes nothing. Going
        // through it reuses the mapping from transform to matrix.
        const_cast<NuGLDevice*>(this)->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(change.Index), &matrix);
        change.Matrix = matrix;
        break;
    }
    case NuGLStateChange::Kind::Material:
        change.Material = m_State.Material;
        break;
    case NuGLStateChange::Kind::Viewport:
        change.Viewport = m_State.Viewport;
        break;
    case NuGLStateChange::Kind::Light:
        change.Light = m_State.Lights[change.Index];
        break;
    case NuGLStateChange::Kind::LightEnable: {
        const DWORD* enabled = m_State.EnabledLights;
        // The stored result is 1 or 0, which ApplyStateChange hands back to LightEnable as its
        // BOOL.
        change.Value = std::find(enabled, enabled + m_State.EnabledLightCount, change.Index) !=
                       enabled + m_State.EnabledLightCount;
        break;
    }
    case NuGLStateChange::Kind::ClipPlane:
        std::memcpy(change.Matrix.m[0], m_State.ClipPlanes[change.Index], 4 * sizeof(float));
        break;
    case NuGLStateChange::Kind::FVF:
        change.Value = m_State.FVF;
        break;
    }
}
