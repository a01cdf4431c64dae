// The device caches what it last gave OpenGL (programs by key, uniform
// groups by version, fixed states by dirty bits). Whatever is set, drawn
// with and put back, the next frame is the frame of a device on which it
// was never set.
#include "D3D9TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Size = 32;

// Selects both the states in SetUpScene and the vertices in DrawScene, so the same value must be
// passed to the two of them.
enum class Scene { Colors, Lit, Textured };

// The order position, normal, diffuse, specular is the one fixed by the vertex format that
// DrawScene passes along with this type's size.
struct LitVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse, specular;
};

// Texture coordinates follow the colours, as D3DFVF_TEX1 requires.
struct TexturedVertex {
    float x, y, z;
    D3DCOLOR diffuse, specular;
    float u, v;
};

// Three overlapping quads: two at one depth (the second wound
// counter-clockwise), the third behind them and drawn last.
std::vector<ColorVertex> ColorScene()
{
    // The corner colours and alphas differ widely, so flat shading, blending, the alpha test and
    // the colour mask each have something to change.
    std::vector<ColorVertex> vertices = ColorQuad(-0.9f, -0.5f, 0.4f, 0.9f, 0.5f, {0x20FF4000, 0x80FFC000, 0xFFC0FF00, 0xC040FF80});
    std::vector<ColorVertex> second = ColorQuad(-0.3f, -0.9f, 0.9f, 0.3f, 0.5f, {0xF00040FF, 0x4000C0FF, 0x9080FFFF, 0x10FF00FF});
    // Swapping the last two vertices of each triangle reverses its winding and keeps its area.
    // With quads of both windings, the culling and two-sided stencil cases can treat them
    // differently.
    for (size_t triangle = 0; triangle < second.size(); triangle += 3)
        std::swap(second[triangle + 1], second[triangle + 2]);
    // Being farther away but drawn last, this quad is hidden where the others cover it. Cases that
    // alter the depth test or depth writes bring it out.
    const std::vector<ColorVertex> third = ColorQuad(-0.6f, -0.8f, 0.7f, 0.6f, 0.7f, 0xA0E0E0E0);
    vertices.insert(vertices.end(), second.begin(), second.end());
    vertices.insert(vertices.end(), third.begin(), third.end());
    return vertices;
}

// A grid of lit quads whose normals lean outwards and are shorter than unit.
std::vector<LitVertex> LitScene()
{
    // Indices run from 0 to 4, so positions span -1 to 1 and colour bytes reach at most 4 * 60 =
    // 240. The normal is 0.6 long at the centre and about 0.78 at a corner, which gives the
    // NormalizeNormals case something to change.
    auto vertex = [](int i, int j) {
        const float x = -1.0f + 0.5f * static_cast<float>(i);
        const float y = -1.0f + 0.5f * static_cast<float>(j);
        const D3DCOLOR diffuse = 0xFF000000u | static_cast<D3DCOLOR>(i * 60) << 16 | static_cast<D3DCOLOR>(j * 60) << 8 | 0x80u;
        const D3DCOLOR specular = 0xFF000000u | static_cast<D3DCOLOR>(j * 50) << 16 | 0x40u << 8 | static_cast<D3DCOLOR>(i * 50);
        return LitVertex{x, y, 0.0f, 0.35f * x, 0.35f * y, -0.6f, diffuse, specular};
    };
    std::vector<LitVertex> vertices;
    // Sixteen cells of two triangles make 96 vertices. Shared corners are computed again for each
    // triangle, since the list is drawn without indices.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            for (const auto& [a, b] : {std::pair{i, j + 1}, std::pair{i + 1, j + 1}, std::pair{i + 1, j},
                                       std::pair{i, j + 1}, std::pair{i + 1, j}, std::pair{i, j}})
                vertices.push_back(vertex(a, b));
    return vertices;
}

// A textured quad whose coordinates run past both edges of the texture.
std::vector<TexturedVertex> TexturedScene()
{
    // Both u and v start below 0 and end above 1, so the wrap, clamp, mirror and border modes give
    // different colours along the sides. Diffuse alpha varies too, for the cases that change the
    // alpha stage.
    const TexturedVertex corners[4] = {{-1, 1, 0.5f, 0xFFFFC080, 0xFF204060, -0.3f, -0.2f},
                                       {1, 1, 0.5f, 0x80C0FFFF, 0xFF602040, 1.3f, -0.2f},
                                       {1, -1, 0.5f, 0xFFFFFFFF, 0xFF406020, 1.3f, 1.2f},
                                       {-1, -1, 0.5f, 0x40FF80C0, 0xFF000000, -0.3f, 1.2f}};
    return {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
}

// Returns an 8 by 8 texture whose reference belongs to the caller, or null when it can't be
// created.
IDirect3DTexture9* SceneTexture(IDirect3DDevice9* device)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // Each channel follows its own pattern, so neighbouring texels differ and a change of
            // filter, address mode or coordinates becomes visible. Texel (1, 2) has alpha 59, red
            // 32, green 191 and blue 96, which is 0x3B20BF60.
            const uint32_t texel = ((x * 37 + y * 11) & 0xFF) << 24 | (x * 32) << 16 | (255 - y * 32) << 8 | ((x ^ y) * 32);
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

D3DMATRIX TurnedTextureMatrix()
{
    // Direct3D multiplies row vectors and extends 2D coordinates with a third component of 1, so
    // row 2 acts as an offset. Coordinates (1, 0) become (0.9, 0.3) with third component 0.5, and
    // the projected case divides by that to give (1.8, 0.6).
    D3DMATRIX matrix = IdentityMatrix();
    matrix.m[0][0] = 0.8f;
    matrix.m[0][1] = 0.3f;
    matrix.m[1][0] = -0.3f;
    matrix.m[1][1] = 0.8f;
    matrix.m[2][0] = 0.1f;
    matrix.m[2][2] = 0.5f;
    return matrix;
}

// The states of a scene that the cases leave alone.
void SetUpScene(IDirect3DDevice9* device, Scene scene, IDirect3DTexture9* texture)
{
    UseVertexColors(device);
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 0.5f, 10.0f);
    // The view moves the scene 1.8 away from the camera, so the colour quads lie at depths 2.3 and
    // 2.5. The VertexFog range of 1.5 to 3.0 encloses both and fogs them partially.
    const D3DMATRIX view = TranslationMatrix(0.0f, 0.0f, 1.8f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    const float plane[4] = {0.7f, 0.5f, 0.0f, 0.1f};
    // The plane is defined but not switched on here. The ClipPlane case then needs to change just
    // the enable bit.
    device->SetClipPlane(0, plane);
    if (scene == Scene::Lit) {
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = Color(0.8f, 0.7f, 0.6f);
        light.Specular = Color(0.9f, 0.9f, 0.9f);
        light.Ambient = Color(0.1f, 0.1f, 0.2f);
        // The light shines along +z and the normals point towards -z, so the grid faces the light
        // as well as the camera.
        light.Direction = D3DVECTOR{0.3f, -0.3f, 1.0f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        // All four material colours are non-zero and differ from the vertex colours, so switching
        // a material source between vertex and material changes the result.
        D3DMATERIAL9 material{};
        material.Diffuse = Color(0.9f, 0.8f, 0.7f);
        material.Ambient = Color(0.3f, 0.3f, 0.3f);
        material.Specular = Color(0.7f, 0.8f, 0.9f);
        material.Emissive = Color(0.1f, 0.0f, 0.05f);
        material.Power = 10.0f;
        device->SetMaterial(&material);
    }
    if (scene == Scene::Textured) {
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // Stage 1 multiplies by the texture factor, which is opaque white by default and so leaves
        // stage 0's colour as it is. It is set up here so that the TextureFactor and SecondStage
        // cases have a working second stage to alter.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        const D3DMATRIX matrix = TurnedTextureMatrix();
        // The matrix has no effect while texture transforms are disabled, which is their default.
        // The two transform cases switch it on through the stage's flags.
        device->SetTransform(D3DTS_TEXTURE0, &matrix);
    }
}

D3D9Picture DrawScene(IDirect3DDevice9* device, Scene scene)
{
    // Colour, depth and stencil all start anew for each picture, so a difference between pictures
    // comes from states and not from what the last frame left. In the Stencil case, starting at 0
    // lets the first layer pass EQUAL and its increment then blocks later layers.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    switch (scene) {
    case Scene::Colors:
        DrawColorVertices(device, ColorScene());
        break;
    case Scene::Lit: {
        const std::vector<LitVertex> vertices = LitScene();
        EXPECT_EQ(DrawVertices(device, D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
                               vertices.data(), sizeof(LitVertex), static_cast<UINT>(vertices.size())),
                  D3D_OK);
        break;
    }
    case Scene::Textured: {
        const std::vector<TexturedVertex> vertices = TexturedScene();
        EXPECT_EQ(DrawVertices(device, D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
                               vertices.data(), sizeof(TexturedVertex), static_cast<UINT>(vertices.size())),
                  D3D_OK);
        break;
    }
    }
    return ReadBackBufferOf(device);
}

struct Change {
    enum Kind { Render, Stage, Sampler } What;
    DWORD State;
    DWORD Value;
    // Read for stage states alone. Sampler changes go to sampler 0, the one holding the scene's
    // texture.
    DWORD StageNumber = 0;
};

Change RS(D3DRENDERSTATETYPE state, DWORD value)
{
    return {Change::Render, state, value};
}

// The stage comes first among the parameters but last in the struct, where it has a default.
Change TS(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return {Change::Stage, state, value, stage};
}

Change SS(D3DSAMPLERSTATETYPE state, DWORD value)
{
    return {Change::Sampler, state, value};
}

// Asks the device for the value instead of assuming a default, because SetUpScene has already
// changed some of these states. In the ColorOp case, for example, the value to put back is
// MODULATE.
DWORD Current(IDirect3DDevice9* device, const Change& change)
{
    DWORD value = 0;
    switch (change.What) {
    case Change::Render:
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(change.State), &value);
        break;
    case Change::Stage:
        device->GetTextureStageState(change.StageNumber, static_cast<D3DTEXTURESTAGESTATETYPE>(change.State), &value);
        break;
    case Change::Sampler:
        device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(change.State), &value);
        break;
    }
    return value;
}

// The value is passed apart from the change, so the same function sets change.Value and later puts
// the previous value back.
HRESULT Apply(IDirect3DDevice9* device, const Change& change, DWORD value)
{
    switch (change.What) {
    case Change::Render:
        return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(change.State), value);
    case Change::Stage:
        return device->SetTextureStageState(change.StageNumber, static_cast<D3DTEXTURESTAGESTATETYPE>(change.State), value);
    // Samplers take the default branch, which also gives the function a result on every path.
    default:
        return device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(change.State), value);
    }
}

struct Case {
    const char* Name;
    // The scene must be one in which the changes can be seen, since the test rejects a case whose
    // changed picture equals the unset one.
    Scene Where;
    std::vector<Change> Changes; // set in order, put back in reverse
};

} // namespace

// Takes three pictures on one device: before the changes, with them, and after they are put back.
// The first must differ from the second and match the third.
TEST(NuGLStateCache, StatesPutBackDrawAsIfNeverSet)
{
    // The depth bias state is a float handed over as the bits of a DWORD. Passing the number
    // itself would convert it to an integer.
    const DWORD bias = FloatBits(0.3f);
    // A case may first switch on the feature that its state belongs to, as BlendOpMax does with
    // alpha blending, because the state would otherwise have no visible effect.
    const std::vector<Case> cases = {
        {"ZEnable", Scene::Colors, {RS(D3DRS_ZENABLE, FALSE)}},
        {"ZWriteEnable", Scene::Colors, {RS(D3DRS_ZWRITEENABLE, FALSE)}},
        {"ZFunc", Scene::Colors, {RS(D3DRS_ZFUNC, D3DCMP_GREATER)}},
        {"FillMode", Scene::Colors, {RS(D3DRS_FILLMODE, D3DFILL_WIREFRAME)}},
        {"ShadeMode", Scene::Colors, {RS(D3DRS_SHADEMODE, D3DSHADE_FLAT)}},
        {"CullClockwise", Scene::Colors, {RS(D3DRS_CULLMODE, D3DCULL_CW)}},
        {"CullCounterClockwise", Scene::Colors, {RS(D3DRS_CULLMODE, D3DCULL_CCW)}},
        {"DepthBias", Scene::Colors, {RS(D3DRS_DEPTHBIAS, bias)}},
        {"AlphaBlend", Scene::Colors,
         {RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)}},
        {"BlendOpRevSubtract", Scene::Colors,
         {RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_DESTBLEND, D3DBLEND_ONE), RS(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT)}},
        {"BlendOpMax", Scene::Colors, {RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_BLENDOP, D3DBLENDOP_MAX)}},
        {"ColorWriteEnable", Scene::Colors, {RS(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE)}},
        {"AlphaTest", Scene::Colors,
         {RS(D3DRS_ALPHATESTENABLE, TRUE), RS(D3DRS_ALPHAREF, 0x80), RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER)}},
        {"Stencil", Scene::Colors,
         {RS(D3DRS_STENCILENABLE, TRUE), RS(D3DRS_STENCILPASS, D3DSTENCILOP_INCR), RS(D3DRS_STENCILFUNC, D3DCMP_EQUAL)}},
        {"StencilMasks", Scene::Colors,
         {RS(D3DRS_STENCILENABLE, TRUE), RS(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE), RS(D3DRS_STENCILREF, 3),
          RS(D3DRS_STENCILWRITEMASK, 1), RS(D3DRS_STENCILMASK, 2), RS(D3DRS_STENCILFUNC, D3DCMP_EQUAL)}},
        {"TwoSidedStencil", Scene::Colors,
         {RS(D3DRS_STENCILENABLE, TRUE), RS(D3DRS_TWOSIDEDSTENCILMODE, TRUE), RS(D3DRS_CCW_STENCILFUNC, D3DCMP_NEVER)}},
        // The third quad, drawn over the second, shows what the second left.
        {"TwoSidedStencilPass", Scene::Colors,
         {RS(D3DRS_ZENABLE, FALSE), RS(D3DRS_STENCILENABLE, TRUE), RS(D3DRS_STENCILFUNC, D3DCMP_EQUAL),
          RS(D3DRS_TWOSIDEDSTENCILMODE, TRUE), RS(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_INCR)}},
        {"TwoSidedStencilFail", Scene::Colors,
         {RS(D3DRS_ZENABLE, FALSE), RS(D3DRS_STENCILENABLE, TRUE), RS(D3DRS_STENCILFUNC, D3DCMP_EQUAL),
          RS(D3DRS_TWOSIDEDSTENCILMODE, TRUE), RS(D3DRS_CCW_STENCILFUNC, D3DCMP_NEVER),
          RS(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_INVERT)}},
        {"ClipPlane", Scene::Colors, {RS(D3DRS_CLIPPLANEENABLE, 1)}},
        {"VertexFog", Scene::Colors,
         {RS(D3DRS_FOGENABLE, TRUE), RS(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), RS(D3DRS_FOGCOLOR, 0xFF00FF00),
          RS(D3DRS_FOGSTART, FloatBits(1.5f)), RS(D3DRS_FOGEND, FloatBits(3.0f))}},
        {"RangeFog", Scene::Colors,
         {RS(D3DRS_FOGENABLE, TRUE), RS(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), RS(D3DRS_FOGEND, FloatBits(2.6f)),
          RS(D3DRS_RANGEFOGENABLE, TRUE)}},
        {"TableFog", Scene::Colors,
         {RS(D3DRS_FOGENABLE, TRUE), RS(D3DRS_FOGTABLEMODE, D3DFOG_EXP), RS(D3DRS_FOGDENSITY, FloatBits(3.0f))}},
        {"Lighting", Scene::Colors, {RS(D3DRS_LIGHTING, TRUE)}},
        {"LightingOff", Scene::Lit, {RS(D3DRS_LIGHTING, FALSE)}},
        {"Specular", Scene::Lit, {RS(D3DRS_SPECULARENABLE, TRUE)}},
        {"NonLocalViewer", Scene::Lit, {RS(D3DRS_SPECULARENABLE, TRUE), RS(D3DRS_LOCALVIEWER, FALSE)}},
        {"NormalizeNormals", Scene::Lit, {RS(D3DRS_NORMALIZENORMALS, TRUE)}},
        {"Ambient", Scene::Lit, {RS(D3DRS_AMBIENT, 0xFF406080)}},
        {"ColorVertex", Scene::Lit, {RS(D3DRS_COLORVERTEX, FALSE)}},
        {"DiffuseSource", Scene::Lit, {RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL)}},
        {"AmbientSource", Scene::Lit, {RS(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2)}},
        {"EmissiveSource", Scene::Lit, {RS(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1)}},
        {"SpecularSource", Scene::Lit, {RS(D3DRS_SPECULARENABLE, TRUE), RS(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL)}},
        {"TextureFactor", Scene::Textured, {RS(D3DRS_TEXTUREFACTOR, 0xFF4080C0)}},
        {"ColorOp", Scene::Textured, {TS(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X)}},
        {"ColorArg1", Scene::Textured, {TS(0, D3DTSS_COLORARG1, D3DTA_SPECULAR)}},
        {"ColorArg2", Scene::Textured, {TS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT)}},
        {"ColorArg0", Scene::Textured, {TS(0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD), TS(0, D3DTSS_COLORARG0, D3DTA_SPECULAR)}},
        {"AlphaOp", Scene::Textured, {TS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2)}},
        {"AlphaArgs", Scene::Textured,
         {TS(0, D3DTSS_ALPHAOP, D3DTOP_LERP), TS(0, D3DTSS_ALPHAARG0, D3DTA_SPECULAR), TS(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR),
          TS(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE | D3DTA_COMPLEMENT)}},
        {"SecondStage", Scene::Textured, {TS(1, D3DTSS_COLOROP, D3DTOP_ADD)}},
        {"CoordinateIndex", Scene::Textured, {TS(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION)}},
        {"TextureTransform", Scene::Textured, {TS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2)}},
        {"ProjectedTransform", Scene::Textured, {TS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED)}},
        {"MagFilter", Scene::Textured, {SS(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)}},
        {"AddressU", Scene::Textured, {SS(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP)}},
        {"AddressV", Scene::Textured, {SS(D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR)}},
        {"BorderColor", Scene::Textured, {SS(D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER), SS(D3DSAMP_BORDERCOLOR, 0xFF00FF00)}},
    };
    CaseReport report(0, "unset");
    for (const Case& test : cases) {
        // Each case gets its own device, so a state that one case fails to restore can't disturb
        // the next.
        D3D9TestDevice device(Size, Size);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        IDirect3DTexture9* texture = SceneTexture(device.Get());
        ASSERT_NE(texture, nullptr);
        SetUpScene(device.Get(), test.Where, texture);
        // The reference comes from the same device before any change, so the comparison needs no
        // model of how the scene should look.
        const D3D9Picture unset = DrawScene(device.Get(), test.Where);
        std::vector<DWORD> previous;
        for (const Change& change : test.Changes) {
            // The old value is read just before its own change is made, which keeps previous in
            // step with Changes, index by index.
            previous.push_back(Current(device.Get(), change));
            EXPECT_EQ(Apply(device.Get(), change, change.Value), D3D_OK) << test.Name;
        }
        // Drawing is what makes the device pass the changed states on to OpenGL. Without this
        // frame the values would be set and put back with nothing in the cache having moved.
        const D3D9Picture changed = DrawScene(device.Get(), test.Where);
        // The decrement happens inside the condition, so the unsigned index runs from size - 1
        // down to 0 without wrapping: three changes give 2, 1, 0.
        for (size_t index = test.Changes.size(); index-- > 0;)
            Apply(device.Get(), test.Changes[index], previous[index]);
        const D3D9Picture putBack = DrawScene(device.Get(), test.Where);
        // The texture is unbound first, so the device no longer refers to it when the test gives
        // up its own reference.
        device->SetTexture(0, nullptr);
        texture->Release();
        // A case whose changes leave the picture as it was would pass the put-back check without
        // testing anything. This expectation catches it by name, and the loop still continues with
        // the other cases.
        EXPECT_GT(ComparePictures(changed, unset, true).Worst, 0) << test.Name << " changes nothing the scene shows";
        report.Add(std::string("PutBack") + test.Name, putBack, unset, true);
    }
    report.Check();
}
