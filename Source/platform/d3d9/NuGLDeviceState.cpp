/*
 * Fills a device state with Direct3D's starting values and supplies the matrix helpers that go
 * with it. SetDefaults writes straight into the tables that the device's setters later change
 * entry by entry, with FloatBits for float-valued render states and the identity matrix for every
 * transform. It raises no dirty flags and takes no version numbers, so a caller that resets a live
 * device has to mark the state as changed itself.
 */
#include "NuGLDeviceState.h"

#include <cstring>

namespace {

DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

D3DMATRIX NuGLIdentityMatrix()
{
    D3DMATRIX matrix{};
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
    return matrix;
}

// Direct3D multiplies row vectors from the left, so the product applies left first and right
// second. The sums go into a local matrix, so the result may be assigned to either operand.
D3DMATRIX NuGLMultiply(const D3DMATRIX& left, const D3DMATRIX& right)
{
    D3DMATRIX product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += left.m[row][k] * right.m[k][column];
            product.m[row][column] = sum;
        }
    return product;
}

void NuGLDeviceState::SetDefaults(bool autoDepthStencil, UINT width, UINT height)
{
    // A render state not named below stays at zero, which is FALSE for switches such as alpha
    // blending and fog.
    std::memset(RenderStates, 0, sizeof(RenderStates));
    DWORD* rs = RenderStates;
    rs[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                                 D3DCOLORWRITEENABLE_ALPHA;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;

    std::memset(StageStates, 0, sizeof(StageStates));
    std::memset(SamplerStates, 0, sizeof(SamplerStates));
    // Only stage 0 starts with its operations on. Each stage reads the coordinate set of its own
    // number, so stage 3 uses set 3 once enabled.
    for (UINT stage = 0; stage < NuGLStageCount; ++stage) {
        DWORD* ts = StageStates[stage];
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        DWORD* ss = SamplerStates[stage];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
        Textures[stage] = nullptr;
        TextureMatrices[stage] = NuGLIdentityMatrix();
    }
    World = NuGLIdentityMatrix();
    View = NuGLIdentityMatrix();
    Projection = NuGLIdentityMatrix();
    Material = D3DMATERIAL9{};
    Viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    std::memset(ClipPlanes, 0, sizeof(ClipPlanes));
    // The stored lights keep their old contents. With the flags cleared, GetLight refuses them and
    // LightEnable overwrites them with the default light; the zero count makes the old
    // EnabledLights entries meaningless.
    LightSet.fill(false);
    EnabledLightCount = 0;
    for (NuGLStreamSource& stream : Streams)
        stream = NuGLStreamSource{};
    Indices = nullptr;
    FVF = 0;
    Declaration = nullptr;
}
