// Render states through the cache, transforms, lights, material, viewport
// and user clip planes.
#include "OXDX9RasterizerContext.h"

#include "OXDX9LightAttenuation.h"

#include <cstring>

namespace {

constexpr float Pi = 3.1415927f;
// The engine's depth bias is a small integer; the device's is a fraction
// of the depth range, of the opposite sign.
constexpr float DepthBiasScale = -0.000005f;

// D3DCULL for the engine's cull mode (0 to 3), by winding.
constexpr DWORD CullModes[2][4] = {{D3DCULL_NONE, D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW},
                                   {D3DCULL_NONE, D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW}};

// Compares exactly. A matrix that is off by rounding counts as a different one and is sent, which
// costs a call but loses nothing.
bool IsIdentity(const NuMatrix& matrix)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (matrix.Data[row][column] != (row == column ? 1.0f : 0.0f))
                return false;
    return true;
}

// Render states travel as DWORDs, and Direct3D reads some of them as floats. The bits are copied
// unchanged; a cast would convert the number instead.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

// Touches the cache and the winding flag, not the device. Until a state is set again,
// GetRenderState gives its default and answers 0.
void OXDX9RasterizerContext::ResetRenderStateCache()
{
    for (OXRenderStateEntry& entry : m_StateCache) {
        entry.Value = entry.Default;
        entry.Valid = 0;
        entry.Locked = 0;
    }
    m_InverseWinding = 0;
}

int OXDX9RasterizerContext::SetRenderState(int state, uint32_t value)
{
    if (!m_Device || state < 0 || state >= RenderStateCount)
        return 0;
    // The framework's cache answers 1 for a locked or unchanged state, and
    // otherwise keeps the value and counts the change.
    if (OXRasterizerContext::SetRenderState(state, value))
        return 1;
    // Reached when the cache did not settle the request, so the value now has to be translated and
    // sent.
    switch (state) {
    case NU_RS_CULLMODE:
        // Mode 2 culls clockwise faces normally and counterclockwise ones under inverse winding.
        // Values of 4 and above use entry 0, no culling.
        return SUCCEEDED(m_Device->SetRenderState(D3DRS_CULLMODE, CullModes[m_InverseWinding ? 1 : 0][value < 4 ? value : 0]))
                   ? 1
                   : 0;
    // The device has no such state; the flag selects the row of CullModes. The cull mode already
    // on the device stays until NU_RS_CULLMODE is set again, and clearing its Valid mark keeps
    // that call from being dismissed as unchanged.
    case NU_RS_INVERSEWINDING:
        m_InverseWinding = value ? 1 : 0;
        m_StateCache[NU_RS_CULLMODE].Valid = 0;
        return 1;
    // Accepted without a call to the device.
    case NU_RS_TEXTURETARGET:
        return 1;
    case NU_RS_ANTIALIAS:
        return SUCCEEDED(m_Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, value ? TRUE : FALSE)) ? 1 : 0;
    // Bias 2 becomes -0.00001, which draws the surface slightly nearer.
    case NU_RS_ZBIAS:
        return SUCCEEDED(m_Device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(static_cast<float>(value) * DepthBiasScale)))
                   ? 1
                   : 0;
    default:
        return SUCCEEDED(m_Device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value)) ? 1 : 0;
    }
}

// A 0 with a valid state and pointer means the value written is the default, not one that was set.
int OXDX9RasterizerContext::GetRenderState(int state, uint32_t* value)
{
    if (!value || state < 0 || state >= RenderStateCount)
        return 0;
    const OXRenderStateEntry& entry = m_StateCache[state];
    if (entry.Valid) {
        *value = entry.Value;
        return 1;
    }
    // The winding flag is kept outside the cache too, so it can be answered even when its entry is
    // invalid.
    if (state == NU_RS_INVERSEWINDING) {
        *value = static_cast<uint32_t>(m_InverseWinding);
        return 1;
    }
    *value = entry.Default;
    return 0;
}

// Keeps the engine's matrix and what derives from it current, then sends the matrix unless the
// device already has an identity there.
int OXDX9RasterizerContext::SetTransformMatrix(int type, const NuMatrix& matrix)
{
    if (!m_Device)
        return 0;
    D3DTRANSFORMSTATETYPE transform;
    uint32_t identityBit;
    switch (type) {
    case OX_MATRIX_WORLD:
        m_WorldMatrix = matrix;
        Nu3DMultiplyMatrix(m_ModelViewMatrix, m_ViewMatrix, m_WorldMatrix);
        // A new world matrix spoils just the combined matrix; view and projection changes clear
        // every valid bit and advance the stamp.
        m_MatrixValid &= ~OX_MATRIX_WORLDVIEWPROJ_VALID;
        transform = D3DTS_WORLD;
        identityBit = 0x1;
        break;
    case OX_MATRIX_VIEW:
        m_ViewMatrix = matrix;
        Nu3DMultiplyMatrix(m_ModelViewMatrix, m_ViewMatrix, m_WorldMatrix);
        m_MatrixValid = 0;
        ++m_ViewProjectionStamp;
        transform = D3DTS_VIEW;
        identityBit = 0x2;
        break;
    case OX_MATRIX_PROJECTION:
        m_ProjectionMatrix = matrix;
        m_MatrixValid = 0;
        ++m_ViewProjectionStamp;
        transform = D3DTS_PROJECTION;
        identityBit = 0x4;
        break;
    default:
        if (type < OX_MATRIX_TEXTURE0 || type >= OX_MATRIX_TEXTURE0 + StageCount)
            return 0;
        // Used as it is, so the engine's texture matrix numbers have to match D3DTS_TEXTURE0 and
        // those after it.
        transform = static_cast<D3DTRANSFORMSTATETYPE>(type);
        // Bits 0 to 2 belong to world, view and projection. Texture matrix 2 gets 0x8 << 2 = 0x20.
        identityBit = 0x8u << (type - OX_MATRIX_TEXTURE0);
        break;
    }
    if (IsIdentity(matrix)) {
        // A set bit stands for an identity already on the device. Code that changes a device
        // transform by another route must clear the bit, or the next identity would be skipped.
        if (m_TransformIdentityMask & identityBit)
            return 1;
        m_TransformIdentityMask |= identityBit;
    } else {
        m_TransformIdentityMask &= ~identityBit;
    }
    D3DMATRIX sent;
    static_assert(sizeof(sent) == sizeof(matrix.Data));
    std::memcpy(&sent, matrix.Data, sizeof(sent));
    return SUCCEEDED(m_Device->SetTransform(transform, &sent)) ? 1 : 0;
}

int OXDX9RasterizerContext::SetLight(uint32_t light, OXLightData* data)
{
    if (!m_Device || !data || light >= LightCount)
        return 0;
    // Kept as the caller gave it; the corrections below go to the copy that is sent.
    m_CurrentLightData[light] = *data;
    D3DLIGHT9 sent;
    static_assert(sizeof(sent) == sizeof(OXLightData));
    std::memcpy(&sent, data, sizeof(sent));
    // Type 4 has no counterpart in Direct3D 9 and is sent as a point light.
    if (data->Type == 4)
        sent.Type = D3DLIGHT_POINT;
    // Direct3D wants the inner cone, Theta, between 0 and pi and no wider than the outer one, Phi.
    // Theta 0.8 with Phi 0.5 is sent as 0.8 for both. Theta is limited first, because Phi is then
    // raised to the limited value.
    if (sent.Type == D3DLIGHT_SPOT) {
        if (sent.Theta > Pi)
            sent.Theta = Pi;
        if (sent.Phi < sent.Theta)
            sent.Phi = sent.Theta;
    }
    ConvertLightAttenuation(sent.Attenuation0, sent.Attenuation1, sent.Attenuation2, sent.Range);
    return SUCCEEDED(m_Device->SetLight(light, &sent)) ? 1 : 0;
}

int OXDX9RasterizerContext::EnableLight(uint32_t light, int enable)
{
    if (!m_Device || light >= LightCount)
        return 0;
    return SUCCEEDED(m_Device->LightEnable(light, enable ? TRUE : FALSE)) ? 1 : 0;
}

// The material is copied byte for byte, so OXMaterialData must keep the field order of
// D3DMATERIAL9; the assertion checks the size alone.
int OXDX9RasterizerContext::SetMaterial(OXMaterialData* material)
{
    if (!m_Device || !material)
        return 0;
    m_CurrentMaterialData = *material;
    D3DMATERIAL9 sent;
    static_assert(sizeof(sent) == sizeof(OXMaterialData));
    std::memcpy(&sent, material, sizeof(sent));
    return SUCCEEDED(m_Device->SetMaterial(&sent)) ? 1 : 0;
}

int OXDX9RasterizerContext::SetViewport(OXViewportData* viewport)
{
    if (!m_Device || !viewport)
        return 0;
    m_ViewportData = *viewport;
    D3DVIEWPORT9 sent{static_cast<DWORD>(viewport->ViewX),      static_cast<DWORD>(viewport->ViewY),
                      static_cast<DWORD>(viewport->ViewWidth),  static_cast<DWORD>(viewport->ViewHeight),
                      viewport->ViewZMin,                       viewport->ViewZMax};
    // If either side is zero, both are replaced by the context's size, while the offset stays as
    // given. m_ViewportData keeps the zeros.
    if (viewport->ViewWidth == 0 || viewport->ViewHeight == 0) {
        sent.Width = static_cast<DWORD>(m_Width);
        sent.Height = static_cast<DWORD>(m_Height);
    }
    // Direct3D expects MinZ not to exceed MaxZ, so a reversed range of 1 to 0 is sent as 0 to 1.
    if (sent.MinZ > sent.MaxZ) {
        sent.MinZ = viewport->ViewZMax;
        sent.MaxZ = viewport->ViewZMin;
    }
    return SUCCEEDED(m_Device->SetViewport(&sent)) ? 1 : 0;
}

// The plane is four floats, the coefficients A, B, C and D.
int OXDX9RasterizerContext::SetUserClipPlane(uint32_t index, const float* plane)
{
    if (!m_Device)
        return 0;
    return SUCCEEDED(m_Device->SetClipPlane(index, plane)) ? 1 : 0;
}

// Read back from the device, as no copy is kept here; room for four floats is needed.
int OXDX9RasterizerContext::GetUserClipPlane(uint32_t index, float* plane)
{
    if (!m_Device)
        return 0;
    return SUCCEEDED(m_Device->GetClipPlane(index, plane)) ? 1 : 0;
}
