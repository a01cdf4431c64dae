// The device's raster operations against OpenGL's own in a second context,
// per pixel, worst pixel reported: blend factors, depth functions, stencil
// counting of shadow volumes, fill modes.
#include "D3D9TestSupport.h"
#include "GLReference.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both sides use this size, as ComparePictures demands equal dimensions. One unit of clip space is
// 16 pixels.
constexpr int Size = 32;

// The table is indexed by the D3DBLEND value, which starts at 1, so entry 0 is a filler. It ends
// at D3DBLEND_SRCALPHASAT (11); the two "both" factors lie beyond it and must not be passed.
GLenum GLBlendFactor(DWORD blend)
{
    static constexpr GLenum factors[] = {GL_ZERO,
                                         GL_ZERO,
                                         GL_ONE,
                                         GL_SRC_COLOR,
                                         GL_ONE_MINUS_SRC_COLOR,
                                         GL_SRC_ALPHA,
                                         GL_ONE_MINUS_SRC_ALPHA,
                                         GL_DST_ALPHA,
                                         GL_ONE_MINUS_DST_ALPHA,
                                         GL_DST_COLOR,
                                         GL_ONE_MINUS_DST_COLOR,
                                         GL_SRC_ALPHA_SATURATE};
    return factors[blend];
}

// Direct3D's plain INCR and DECR wrap, while OpenGL's GL_INCR and GL_DECR saturate. The names
// therefore cross over: D3DSTENCILOP_INCRSAT maps to GL_INCR and D3DSTENCILOP_INCR to
// GL_INCR_WRAP.
GLenum GLStencilOperation(DWORD operation)
{
    static constexpr GLenum operations[] = {GL_KEEP, GL_KEEP,      GL_ZERO,      GL_REPLACE, GL_INCR,
                                            GL_DECR, GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};
    return operations[operation];
}

} // namespace

// For each pair of factors, one quad is drawn unblended as the destination and a second is blended
// over it, on both sides. Alpha is compared too, because blending also writes the alpha that
// destination-alpha factors read.
TEST(NuGLDeviceStates, BlendFactorsMatchOpenGL)
{
    D3D9TestDevice device(Size, Size);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    GLReference reference(Size, Size);
    // Each corner has its own colour and alpha, so one picture covers a whole range of factor
    // values instead of a single one.
    const std::vector<ColorVertex> destination =
        ColorQuad(-1, -1, 1, 1, 0.5f, {0x20FF8040, 0x80204080, 0xC0408020, 0xFF80C0FF});
    // Smaller than the destination, so a border of untouched destination pixels stays in the
    // picture.
    const std::vector<ColorVertex> source = ColorQuad(-0.8f, -0.9f, 0.9f, 0.8f, 0.5f, {0x40C02080, 0xA060E020, 0x10FFFFFF, 0xE0103060});
    struct Case {
        DWORD Source;
        DWORD Destination;
        GLenum GLSource;
        GLenum GLDestination;
    };
    std::vector<Case> cases;
    // Gives 11 source factors times 10 destination factors, 110 pairs. The destination loop stops
    // one earlier because Direct3D 9 takes the saturating factor as a source only.
    for (DWORD from = D3DBLEND_ZERO; from <= D3DBLEND_SRCALPHASAT; ++from)
        for (DWORD to = D3DBLEND_ZERO; to <= D3DBLEND_INVDESTCOLOR; ++to)
            cases.push_back({from, to, GLBlendFactor(from), GLBlendFactor(to)});
    // The two "both" factors choose the destination factor themselves.
    cases.push_back({D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // The D3DBLEND_ZERO given here must have no effect: if the device used it, the destination
    // would vanish where OpenGL still adds it times the source alpha.
    cases.push_back({D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA});
    // Saving is limited to the first case and the failures; otherwise the 112 cases would write
    // 224 files.
    CaseReport report(2, "opengl", false);
    for (const Case& test : cases) {
        // Clears to transparent black, the same value Begin gets below. The default clear colour
        // has alpha 255 and would not match.
        UseVertexColors(device.Get(), 0);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        DrawColorVertices(device.Get(), destination);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, test.Source);
        device->SetRenderState(D3DRS_DESTBLEND, test.Destination);
        DrawColorVertices(device.Get(), source);
        // The device serves all the cases, and the next destination quad has to replace the
        // pixels, not blend with them.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const D3D9Picture layer = device.ReadBackBuffer();

        reference.Begin(IdentityMatrix(), 0);
        // Has to follow Begin, which turns depth testing on each time.
        glDisable(GL_DEPTH_TEST);
        GLReference::Draw(D3DPT_TRIANGLELIST, destination.data(), destination.size());
        glEnable(GL_BLEND);
        glBlendFunc(test.GLSource, test.GLDestination);
        GLReference::Draw(D3DPT_TRIANGLELIST, source.data(), source.size());
        // Begin leaves blending as it finds it, so without this the next destination quad would be
        // blended.
        glDisable(GL_BLEND);
        report.Add("Blend" + std::to_string(test.Source) + "-" + std::to_string(test.Destination), layer,
                   reference.Read(), true);
    }
    report.Check();
}

// Runs the 8 comparison functions with depth writes on and off, 16 cases. Take LESS with writes:
// over the square only the 0.25 band passes, while over the cleared lower half all three pass. The
// probe at 0.6 then shows there only on the 0.75 band. With writes off, the lower half keeps depth
// 1 and the probe covers all three bands.
TEST(NuGLDeviceStates, DepthFunctionsMatchOpenGL)
{
    D3D9TestDevice device(Size, Size);
    GLReference reference(Size, Size);
    // A square at 0.5 over the top half, then three bands at 0.25, 0.5 (equal)
    // and 0.75 under the function, then a probe at 0.6 that shows what the
    // bands wrote.
    const std::vector<ColorVertex> square = ColorQuad(-1, 0, 1, 1, 0.5f, 0xFFC02020);
    std::vector<ColorVertex> bands;
    const float depths[3] = {0.25f, 0.5f, 0.75f};
    const D3DCOLOR colors[3] = {0xFF20C020, 0xFF2020C0, 0xFFE0E0E0};
    for (int band = 0; band < 3; ++band) {
        // The clip range of 2 is split into thirds, so the bands start at -1, -1/3 and 1/3 and
        // meet without overlapping.
        const float left = -1.0f + 2.0f * static_cast<float>(band) / 3.0f;
        for (const ColorVertex& vertex : ColorQuad(left, -1, left + 2.0f / 3.0f, 1, depths[band], colors[band]))
            bands.push_back(vertex);
    }
    const std::vector<ColorVertex> probe = ColorQuad(-1, -0.5f, 1, 0.5f, 0.6f, 0xFFE0E020);
    CaseReport report(1);
    for (DWORD function = D3DCMP_NEVER; function <= D3DCMP_ALWAYS; ++function)
        for (BOOL write : {TRUE, FALSE}) {
            UseVertexColors(device.Get());
            DrawColorVertices(device.Get(), square);
            device->SetRenderState(D3DRS_ZFUNC, function);
            device->SetRenderState(D3DRS_ZWRITEENABLE, write);
            DrawColorVertices(device.Get(), bands);
            // The probe needs a known function and depth writes. UseVertexColors does not set
            // either state, so this also readies the device for the next case.
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            DrawColorVertices(device.Get(), probe);
            const D3D9Picture layer = device.ReadBackBuffer();

            reference.Begin(IdentityMatrix());
            GLReference::Draw(D3DPT_TRIANGLELIST, square.data(), square.size());
            // Both APIs list the eight functions in the same order, Direct3D from 1 and OpenGL
            // from GL_NEVER: D3DCMP_LESS is 2 and gives GL_NEVER + 1, which is GL_LESS.
            glDepthFunc(GL_NEVER + function - 1);
            glDepthMask(write ? GL_TRUE : GL_FALSE);
            GLReference::Draw(D3DPT_TRIANGLELIST, bands.data(), bands.size());
            glDepthFunc(GL_LEQUAL);
            // Needed for the next case as well: glClear skips the depth buffer while the mask is
            // off.
            glDepthMask(GL_TRUE);
            GLReference::Draw(D3DPT_TRIANGLELIST, probe.data(), probe.size());
            report.Add("Depth" + std::to_string(function) + (write ? "-write" : "-keep"), layer, reference.Read());
        }
    report.Check();
}

namespace {

// Each lower bound must be below its upper one, because AddBox takes the outward direction of a
// face from which bound it lies on.
struct Box {
    float x0, y0, z0, x1, y1, z1;
};

// The six faces of the box as triangles, each clockwise seen from outside
// (Direct3D's front faces).
void AddBox(std::vector<ColorVertex>& vertices, const Box& box, D3DCOLOR color)
{
    // Takes four corners in order around the face, in either direction. If the cross product of
    // the first two edges points outward, the order is already clockwise from outside; otherwise 3
    // - index reverses it, and 0, 1, 2, 0, 2, 3 becomes 3, 2, 1, 3, 1, 0.
    auto face = [&](const float (&corners)[4][3], const float (&outward)[3]) {
        float a[3], b[3];
        for (int axis = 0; axis < 3; ++axis) {
            a[axis] = corners[1][axis] - corners[0][axis];
            b[axis] = corners[2][axis] - corners[1][axis];
        }
        const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const bool clockwise = cross[0] * outward[0] + cross[1] * outward[1] + cross[2] * outward[2] > 0.0f;
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int index : order) {
            const int corner = clockwise ? index : 3 - index;
            vertices.push_back(ColorVertex{corners[corner][0], corners[corner][1], corners[corner][2], color});
        }
    };
    const float x[2] = {box.x0, box.x1};
    const float y[2] = {box.y0, box.y1};
    const float z[2] = {box.z0, box.z1};
    for (int side = 0; side < 2; ++side) {
        const float sign = side ? 1.0f : -1.0f;
        // On the x1 side the edges run along +y and then +z, so their cross product points along
        // +x, which is outward, and the order is kept. On the x0 side the same product points
        // inward, and the corners are reversed.
        face({{x[side], y[0], z[0]}, {x[side], y[1], z[0]}, {x[side], y[1], z[1]}, {x[side], y[0], z[1]}}, {sign, 0, 0});
        face({{x[0], y[side], z[0]}, {x[1], y[side], z[0]}, {x[1], y[side], z[1]}, {x[0], y[side], z[1]}}, {0, sign, 0});
        face({{x[0], y[0], z[side]}, {x[1], y[0], z[side]}, {x[1], y[1], z[side]}, {x[0], y[1], z[side]}}, {0, 0, sign});
    }
}

} // namespace

// Counts how many volumes enclose each floor pixel, then colours the counts 1 and 2. With depth
// pass, a box through the floor adds 1 for its front face and nothing for the hidden back one. A
// box wholly in front adds 1 and takes it away, and one wholly behind is never counted. Depth fail
// counts the hidden faces instead and reaches the same totals.
TEST(NuGLDeviceStates, ShadowVolumeStencilCountsMatchOpenGL)
{
    struct Case {
        const char* Name;
        bool DepthFail; // count where the depth test fails (back faces first)
        DWORD Increment;
        DWORD Decrement;
        DWORD WriteMask;
        DWORD ReadMask;
    };
    const Case cases[] = {
        {"DepthPassWrapping", false, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, 0xFF, 0xFF},
        {"DepthPassSaturating", false, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECRSAT, 0xFF, 0xFF},
        {"DepthFail", true, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, 0xFF, 0xFF},
        {"ParityThroughMasks", false, D3DSTENCILOP_INVERT, D3DSTENCILOP_INVERT, 0x01, 0x01},
    };
    // Puts the floor, at world z = 1, at a view depth of 5. The nearest box face, at z = -1.5, is
    // at 2.5, beyond the near plane at 1. Depth-pass counting relies on this, since a clipped
    // front face would go uncounted.
    const D3DMATRIX view = TranslationMatrix(0.0f, 0.0f, 4.0f);
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 20.0f);
    std::vector<ColorVertex> floor = ColorQuad(-3, -3, 3, 3, 1.0f, 0xFF808080);
    std::vector<ColorVertex> volumes;
    AddBox(volumes, Box{-1.2f, -1.0f, -1.0f, 0.4f, 1.0f, 2.0f}, 0xFFFFFFFF);   // through the floor
    AddBox(volumes, Box{-0.4f, -0.6f, -0.5f, 1.2f, 1.4f, 1.5f}, 0xFFFFFFFF);   // through it, overlapping
    AddBox(volumes, Box{-1.5f, -2.0f, -1.5f, -0.5f, -1.2f, 0.0f}, 0xFFFFFFFF); // wholly in front
    AddBox(volumes, Box{0.6f, -2.0f, 1.5f, 1.6f, -1.0f, 3.0f}, 0xFFFFFFFF);    // wholly behind
    const std::vector<ColorVertex> once = ColorQuad(-3, -3, 3, 3, 1.0f, 0xFF603030);
    const std::vector<ColorVertex> twice = ColorQuad(-3, -3, 3, 3, 1.0f, 0xFF303090);
    CaseReport report(1);
    D3D9Picture firstCount;
    for (const Case& test : cases) {
        // Each case gets a new device and context, so the many states set below need not be
        // restored.
        D3D9TestDevice device(Size, Size);
        GLReference reference(Size, Size);
        UseVertexColors(device.Get());
        const D3DMATRIX world = IdentityMatrix();
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        DrawColorVertices(device.Get(), floor);
        // The volumes change the stencil buffer only.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        // Zero times the source plus one times the destination leaves the colour buffer as it was.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, test.WriteMask);
        // The render state that holds the counting operation: stencil passed but depth failed, or
        // both passed.
        const DWORD counted = test.DepthFail ? D3DRS_STENCILZFAIL : D3DRS_STENCILPASS;
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(counted), test.Increment);
        // The first pass draws the faces that increment: front faces for depth pass, back faces
        // for depth fail. The order matters to the saturating case, where a decrement at 0 stays
        // at 0 and a later increment would leave the count too high.
        device->SetRenderState(D3DRS_CULLMODE, test.DepthFail ? D3DCULL_CW : D3DCULL_CCW);
        DrawColorVertices(device.Get(), volumes);
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(counted), test.Decrement);
        device->SetRenderState(D3DRS_CULLMODE, test.DepthFail ? D3DCULL_CCW : D3DCULL_CW);
        DrawColorVertices(device.Get(), volumes);
        // Shade what is counted once, then twice.
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(counted), D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // The shading quads lie in the floor's own plane, so the stencil test alone picks their
        // pixels.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        // The mask applies to the reference value as well as to the stored one. In the parity
        // case, reference 2 becomes 2 & 1 = 0, so the second quad covers every pixel with an even
        // count, including those never counted.
        device->SetRenderState(D3DRS_STENCILMASK, test.ReadMask);
        device->SetRenderState(D3DRS_STENCILREF, 1);
        DrawColorVertices(device.Get(), once);
        device->SetRenderState(D3DRS_STENCILREF, 2);
        DrawColorVertices(device.Get(), twice);
        const D3D9Picture layer = device.ReadBackBuffer();

        reference.Begin(projection);
        // Begin leaves the model-view matrix selected, so the view goes there. The world matrix is
        // the identity and needs no product.
        glLoadMatrixf(&view.m[0][0]);
        GLReference::Draw(D3DPT_TRIANGLELIST, floor.data(), floor.size());
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_ONE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilMask(test.WriteMask);
        glEnable(GL_CULL_FACE);
        // Pass 0 increments and pass 1 decrements, as on the device. For depth pass, pass 0 culls
        // the back faces and pass 1 the front ones; depth fail swaps the two.
        for (int pass = 0; pass < 2; ++pass) {
            const GLenum operation = GLStencilOperation(pass ? test.Decrement : test.Increment);
            if (test.DepthFail)
                glStencilOp(GL_KEEP, operation, GL_KEEP);
            else
                glStencilOp(GL_KEEP, GL_KEEP, operation);
            // Clockwise faces are OpenGL's front faces here.
            glCullFace((pass == 0) == test.DepthFail ? GL_FRONT : GL_BACK);
            GLReference::Draw(D3DPT_TRIANGLELIST, volumes.data(), volumes.size());
        }
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glStencilFunc(GL_EQUAL, 1, test.ReadMask);
        GLReference::Draw(D3DPT_TRIANGLELIST, once.data(), once.size());
        glStencilFunc(GL_EQUAL, 2, test.ReadMask);
        GLReference::Draw(D3DPT_TRIANGLELIST, twice.data(), twice.size());
        glDisable(GL_STENCIL_TEST);
        glDepthMask(GL_TRUE);
        const D3D9Picture expected = reference.Read();
        report.Add(std::string("Shadow") + test.Name, layer, expected);
        // The fixture really counts: some pixels are counted once, not all.
        int shaded = 0;
        for (uint32_t pixel : expected.Pixels)
            shaded += pixel == 0xFF603030u;
        // Counts the reference's pixels, so a scene without shadows cannot pass just because both
        // sides agree. The limits are more than 20 and fewer than 512 of the 1024 pixels.
        EXPECT_GT(shaded, 20) << test.Name;
        EXPECT_LT(shaded, Size * Size / 2) << test.Name;
        // Counting where the depth test passes or where it fails finds the same shadows.
        if (test.WriteMask == 0xFF) {
            // The first full-mask case supplies the picture the later ones must equal exactly.
            // Parity is left out because its second quad also colours uncounted pixels.
            if (firstCount.Pixels.empty())
                firstCount = layer;
            EXPECT_EQ(ComparePictures(layer, firstCount).Worst, 0) << test.Name;
        }
    }
    report.Check();
}

// Draws one fan as lines, points and solid triangles, with a new device and context for each mode
// so that no fill state carries over.
TEST(NuGLDeviceStates, FillModesMatchOpenGL)
{
    // The centre and five rim points give 4 triangles. The rim is not closed, so a wedge on the
    // left stays empty even when filled.
    const std::vector<ColorVertex> fan = {{0.0f, 0.0f, 0.5f, 0xFFFFFFFF},  {-0.9f, 0.8f, 0.5f, 0xFFFF4000},
                                          {0.7f, 0.9f, 0.5f, 0xFF00FF40},  {0.85f, -0.3f, 0.5f, 0xFF4000FF},
                                          {-0.2f, -0.9f, 0.5f, 0xFFFFFF00}, {-0.8f, -0.4f, 0.5f, 0xFF00FFFF}};
    struct Case {
        D3DFILLMODE Fill;
        GLenum GLMode;
    };
    const Case cases[] = {{D3DFILL_WIREFRAME, GL_LINE}, {D3DFILL_POINT, GL_POINT}, {D3DFILL_SOLID, GL_FILL}};
    CaseReport report(2);
    for (const Case& test : cases) {
        D3D9TestDevice device(Size, Size);
        GLReference reference(Size, Size);
        UseVertexColors(device.Get());
        device->SetRenderState(D3DRS_FILLMODE, test.Fill);
        DrawColorVertices(device.Get(), fan, D3DPT_TRIANGLEFAN);
        const D3D9Picture layer = device.ReadBackBuffer();

        reference.Begin(IdentityMatrix());
        glPolygonMode(GL_FRONT_AND_BACK, test.GLMode);
        GLReference::Draw(D3DPT_TRIANGLEFAN, fan.data(), fan.size());
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        const D3D9Picture expected = reference.Read();
        report.Add("Fill" + std::to_string(test.Fill), layer, expected);
        int drawn = 0;
        // Counts the device's own pixels that differ from the opaque black clear colour, apart
        // from the comparison with OpenGL.
        for (uint32_t pixel : layer.Pixels)
            drawn += pixel != 0xFF000000u;
        // A filled fan would cover far more than the limit of 341 pixels, so this catches
        // wireframe drawn as solid even if both sides did so.
        if (test.Fill == D3DFILL_WIREFRAME) {
            EXPECT_LT(drawn, Size * Size / 3) << "the inside stays empty";
        }
        // Point fill sets the limit: the fan has 6 vertices, so at one pixel apiece more than 5
        // means that none is missing.
        EXPECT_GT(drawn, 5) << "fill mode " << test.Fill;
    }
    report.Check();
}
