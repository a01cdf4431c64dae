// The device's raster operations against CPU references of Direct3D's
// equations, per pixel: blend operations, colour write masks, two-sided
// stencil, user clip planes switched off, and the state cache (a state set,
// drawn with and put back draws as if it had never been set).
#include "D3D9TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The colour patterns below multiply coordinates by 8, so 32 is the largest size at which they fit
// a byte: 31 * 8 + 4 = 252. A larger size would carry bits into the neighbouring channel.
constexpr int Size = 32;

struct Rgba {
    double r, g, b, a;
};

// D3DCOLOR holds alpha in the top byte, then red, green and blue. 0x80402010 gives a = 128/255, r
// = 64/255, g = 32/255 and b = 16/255.
Rgba Unpack(D3DCOLOR color)
{
    return {static_cast<double>((color >> 16) & 0xFF) / 255.0, static_cast<double>((color >> 8) & 0xFF) / 255.0,
            static_cast<double>(color & 0xFF) / 255.0, static_cast<double>(color >> 24) / 255.0};
}

// The reference arithmetic stays in double and is narrowed to float here, at the last step before
// packing.
uint32_t Pack(const Rgba& color)
{
    return PackColor(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                     static_cast<float>(color.a));
}

// The members follow the order that the vertex format prescribes, position, rhw, then diffuse, and
// sizeof is passed as the stride. A member added or moved here must be matched in ScreenFVF.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
// XYZRHW marks positions that are already in screen space, so x and y are pixels and no transform
// applies to them.
constexpr DWORD ScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// One point on each pixel centre, in the colour the function gives it.
void DrawPixels(IDirect3DDevice9* device, const std::function<D3DCOLOR(int, int)>& color)
{
    std::vector<ScreenVertex> points;
    // Direct3D 9 puts pixel centres at whole coordinates, so point (x, y) covers exactly pixel (x,
    // y) without a half-pixel shift. The loops produce 32 * 32 = 1024 points.
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            points.push_back({static_cast<float>(x), static_cast<float>(y), 0.5f, 1.0f, color(x, y)});
    // A fatal assertion leaves this helper but not its caller, so after a failed draw the test
    // still goes on to read the picture back.
    ASSERT_EQ(DrawVertices(device, D3DPT_POINTLIST, ScreenFVF, points.data(), sizeof(ScreenVertex),
                           static_cast<UINT>(points.size())),
              D3D_OK);
}

// Red, blue and alpha vary by column and green by row, so a shifted or transposed picture shows up
// as a difference. Pixel (3, 5) has alpha 28, red 24, green 40 and blue 243.
D3DCOLOR DestinationPixel(int x, int y)
{
    return static_cast<D3DCOLOR>(x * 8 + 4) << 24 | static_cast<D3DCOLOR>(x * 8) << 16 |
           static_cast<D3DCOLOR>(y * 8) << 8 | static_cast<D3DCOLOR>(255 - x * 4);
}

// Alpha and red vary by row and blue by column, crosswise to the destination's, which gives many
// pairs of source and destination values. Green wraps at 256. Pixel (3, 5) has alpha 42, red 215,
// green 45 and blue 102.
D3DCOLOR SourcePixel(int x, int y)
{
    return static_cast<D3DCOLOR>(y * 8 + 2) << 24 | static_cast<D3DCOLOR>(255 - y * 8) << 16 |
           static_cast<D3DCOLOR>((x * y * 3) & 0xFF) << 8 | static_cast<D3DCOLOR>(96 + x * 2);
}

// A blend factor of Direct3D for one channel.
double Factor(DWORD blend, double sourceChannel, double sourceAlpha, double destinationChannel,
              double destinationAlpha)
{
    // The colour factors return the value of the channel being computed. For the alpha channel the
    // caller passes alpha as the channel, so SRCCOLOR and DESTCOLOR then mean source and
    // destination alpha.
    switch (blend) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_SRCCOLOR:
        return sourceChannel;
    case D3DBLEND_INVSRCCOLOR:
        return 1 - sourceChannel;
    case D3DBLEND_SRCALPHA:
        return sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 1 - sourceAlpha;
    case D3DBLEND_DESTALPHA:
        return destinationAlpha;
    case D3DBLEND_INVDESTALPHA:
        return 1 - destinationAlpha;
    case D3DBLEND_DESTCOLOR:
        return destinationChannel;
    case D3DBLEND_INVDESTCOLOR:
        return 1 - destinationChannel;
    // D3DBLEND_ONE lands here, and so would a factor that has no case above, which makes a new
    // factor in the tests need its own case first.
    default:
        return 1;
    }
}

// Direct3D's blend of one channel: MIN and MAX take no factors.
double Blend(DWORD operation, DWORD sourceBlend, DWORD destinationBlend, double source, double sourceAlpha,
             double destination, double destinationAlpha)
{
    // Both products are formed up front, but MIN and MAX go back to the raw channels. With source
    // 0.8 at alpha 0.25, destination 0.6 and SRCALPHA/INVSRCALPHA, s is 0.2 and d is 0.45: ADD
    // gives 0.65, SUBTRACT -0.25, REVSUBTRACT 0.25, MIN 0.6 and MAX 0.8.
    const double s = source * Factor(sourceBlend, source, sourceAlpha, destination, destinationAlpha);
    const double d = destination * Factor(destinationBlend, source, sourceAlpha, destination, destinationAlpha);
    double result = s + d;
    switch (operation) {
    case D3DBLENDOP_SUBTRACT:
        result = s - d;
        break;
    case D3DBLENDOP_REVSUBTRACT:
        result = d - s;
        break;
    case D3DBLENDOP_MIN:
        result = std::min(source, destination);
        break;
    case D3DBLENDOP_MAX:
        result = std::max(source, destination);
        break;
    default:
        break;
    }
    // The render target stores values from 0 to 1. ONE/ONE can add up to 2 and a subtraction can
    // fall to -1, so the reference has to saturate as the target does.
    return std::clamp(result, 0.0, 1.0);
}

// The destination pattern drawn, then the source pattern under the states.
D3D9Picture DrawOverDestination(D3D9TestDevice& device, const std::function<void(IDirect3DDevice9*)>& states)
{
    UseVertexColors(device.Get(), 0);
    // Both patterns lie at depth 0.5. Without the depth test, what reaches the target depends on
    // the colour states alone.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    DrawPixels(device.Get(), DestinationPixel);
    // The states go in after the destination pattern is drawn, so that pattern is stored as it is,
    // and blending or masking acts on the second draw.
    states(device.Get());
    DrawPixels(device.Get(), SourcePixel);
    return device.ReadBackBuffer();
}

} // namespace

// Runs each blend operation with each pair of factors, twenty cases in all, and compares every
// picture with one computed by Blend from the same two patterns.
TEST(NuGLRasterStatesCpu, BlendOperationsCombineSourceAndDestinationAsDirect3DDefines)
{
    struct Factors {
        DWORD Source, Destination;
    };
    // ONE/ONE drives sums past 1, and DESTCOLOR/INVDESTALPHA needs the colour and alpha stored in
    // the target. ZERO/ZERO gives black for the three arithmetic operations but leaves MIN and MAX
    // unchanged, which shows whether the factors are really ignored there.
    const Factors factors[] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                               {D3DBLEND_ONE, D3DBLEND_ONE},
                               {D3DBLEND_ZERO, D3DBLEND_ZERO},
                               {D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTALPHA}};
    {
        // The inner scope destroys this device before the loop creates its own.
        D3D9TestDevice device(Size, Size);
        D3DCAPS9 caps{};
        ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
        EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
    }
    CaseReport report(1, "cpu", false);
    // The operations are consecutive values from D3DBLENDOP_ADD to D3DBLENDOP_MAX, so counting
    // visits all five.
    for (DWORD operation = D3DBLENDOP_ADD; operation <= D3DBLENDOP_MAX; ++operation)
        for (const Factors& factor : factors) {
            // A new device for each case starts from default states, so no case inherits the blend
            // states of the one before.
            D3D9TestDevice device(Size, Size);
            ASSERT_EQ(device.CreationResult(), D3D_OK);
            const D3D9Picture layer = DrawOverDestination(device, [&](IDirect3DDevice9* d) {
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                d->SetRenderState(D3DRS_SRCBLEND, factor.Source);
                d->SetRenderState(D3DRS_DESTBLEND, factor.Destination);
                EXPECT_EQ(d->SetRenderState(D3DRS_BLENDOP, operation), D3D_OK);
            });
            const D3D9Picture expected = PictureOf(Size, Size, [&](int x, int y) {
                const Rgba s = Unpack(SourcePixel(x, y));
                const Rgba d = Unpack(DestinationPixel(x, y));
                // Alpha goes through the same operation and factors as the colours, because
                // separate alpha blending is off by default. The factors always read s.a and d.a,
                // whichever channel is being computed.
                auto channel = [&](double source, double destination) {
                    return Blend(operation, factor.Source, factor.Destination, source, s.a, destination, d.a);
                };
                return Pack({channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), channel(s.a, d.a)});
            });
            report.Add("BlendOp" + std::to_string(operation) + "-" + std::to_string(factor.Source) + "-" +
                           std::to_string(factor.Destination),
                       layer, expected, true);
        }
    report.Check();
}

// First compares draws under several masks with a per-channel reference, then checks that Clear
// and StretchRect write all four channels even while a narrower mask is set.
TEST(NuGLRasterStatesCpu, ColorWriteMaskKeepsTheChannelsItLeavesOut)
{
    struct Case {
        DWORD Mask;
        bool Blended;
    };
    const Case cases[] = {{0, false},
                          {D3DCOLORWRITEENABLE_RED, false},
                          {D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA, false},
                          {D3DCOLORWRITEENABLE_BLUE, false},
                          {D3DCOLORWRITEENABLE_ALPHA, false},
                          {0xF, false},
                          // The mask applies to the blend's result.
                          {D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE, true}};
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Size, Size);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        const D3D9Picture layer = DrawOverDestination(device, [&](IDirect3DDevice9* d) {
            // ONE/ONE makes the blend a plain sum, so the reference needs just an addition and an
            // upper limit.
            if (test.Blended) {
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            }
            EXPECT_EQ(d->SetRenderState(D3DRS_COLORWRITEENABLE, test.Mask), D3D_OK);
        });
        const D3D9Picture expected = PictureOf(Size, Size, [&](int x, int y) {
            const Rgba s = Unpack(SourcePixel(x, y));
            const Rgba d = Unpack(DestinationPixel(x, y));
            auto channel = [&](DWORD bit, double source, double destination) {
                // A channel outside the mask keeps the destination's value, blended or not. With
                // the red mask alone, pixel (3, 5) takes red 215 from the source and keeps green
                // 40, blue 243 and alpha 28.
                if (!(test.Mask & bit))
                    return destination;
                // In the blended case pixel (3, 5) gets red 215 + 24 = 239, while blue 102 + 243 =
                // 345 saturates to 255.
                return test.Blended ? std::min(1.0, source + destination) : source;
            };
            return Pack({channel(D3DCOLORWRITEENABLE_RED, s.r, d.r), channel(D3DCOLORWRITEENABLE_GREEN, s.g, d.g),
                         channel(D3DCOLORWRITEENABLE_BLUE, s.b, d.b), channel(D3DCOLORWRITEENABLE_ALPHA, s.a, d.a)});
        });
        report.Add("ColorWrite" + std::to_string(test.Mask) + (test.Blended ? "Blended" : ""), layer, expected, true);
    }
    report.Check();

    // Clear writes every channel whatever the mask.
    D3D9TestDevice device(Size, Size);
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE);
    // With a mask of 0 a draw would write nothing, so the colour read back below can come only
    // from a Clear that ignores the mask.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010, 1.0f, 0);
    EXPECT_EQ(device.ReadBackBuffer().At(3, 5), 0x80402010u);
    // And so do copies between surfaces, after a draw under a mask.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(Size, Size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // The full mask is put back before the texture is filled, so the copy's source does not depend
    // on how Clear treats masks.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderTarget(0, surface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xC0A06040, 1.0f, 0);
    // The back buffer becomes the target again so that the masked draw goes to the surface that
    // the copy will overwrite.
    device->SetRenderTarget(0, backBuffer);
    UseVertexColors(device.Get(), 0);
    // The draw makes the red mask the last one put to use before the copy. Setting the state alone
    // might not reach OpenGL until something is drawn.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    DrawPixels(device.Get(), SourcePixel);
    EXPECT_EQ(device->StretchRect(surface, nullptr, backBuffer, nullptr, D3DTEXF_NONE), D3D_OK);
    // The back buffer was cleared to 0x80402010 before. If the red mask applied to the copy, this
    // pixel would read 0x80A02010, with just its red replaced.
    EXPECT_EQ(device.ReadBackBuffer().At(7, 2), 0xC0A06040u);
    // GetBackBuffer, GetSurfaceLevel and CreateTexture each handed out a reference, and these
    // calls give them back while the device still exists.
    backBuffer->Release();
    surface->Release();
    target->Release();
}

namespace {

// Stencil operations of one face.
struct StencilFace {
    // The cases fill these by position, so the order matters: stencil test failed, depth test
    // failed, both passed, then the comparison.
    DWORD Fail, ZFail, Pass, Func;
};

// The reference is the left operand, as in Direct3D: LESS passes when the reference is less than
// the stored value. The caller applies the read mask to both sides first. ALWAYS falls to the
// default.
bool Compare(DWORD function, uint32_t reference, uint32_t value)
{
    switch (function) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return reference < value;
    case D3DCMP_EQUAL:
        return reference == value;
    case D3DCMP_LESSEQUAL:
        return reference <= value;
    case D3DCMP_GREATER:
        return reference > value;
    case D3DCMP_NOTEQUAL:
        return reference != value;
    case D3DCMP_GREATEREQUAL:
        return reference >= value;
    default:
        return true;
    }
}

// Returns the new 8-bit value before the write mask, which the caller applies. The saturating
// forms stop at 255 and 0, while the wrapping ones turn 255 into 0 and 0 into 255. KEEP falls to
// the default.
uint32_t Operate(DWORD operation, uint32_t value, uint32_t reference)
{
    switch (operation) {
    case D3DSTENCILOP_ZERO:
        return 0;
    case D3DSTENCILOP_REPLACE:
        return reference;
    case D3DSTENCILOP_INCRSAT:
        return std::min(value + 1, 255u);
    case D3DSTENCILOP_DECRSAT:
        return value == 0 ? 0 : value - 1;
    case D3DSTENCILOP_INVERT:
        return ~value & 0xFF;
    case D3DSTENCILOP_INCR:
        return (value + 1) & 0xFF;
    case D3DSTENCILOP_DECR:
        return (value - 1) & 0xFF;
    default:
        return value;
    }
}

// A screen rectangle of whole pixels at one depth, wound either way.
struct StencilDraw {
    int Left, Top, Right, Bottom; // pixels Left..Right-1, Top..Bottom-1
    bool CounterClockwise;
    float Z;
};

std::vector<ScreenVertex> Rectangle(const StencilDraw& draw, D3DCOLOR color)
{
    // Pixel centres lie on whole coordinates, so edges moved by half a pixel run between centres
    // and no pixel is left to the fill rule. Left 10 and Right 32 give edges 9.5 and 31.5, which
    // cover pixels 10 to 31.
    const float left = static_cast<float>(draw.Left) - 0.5f, right = static_cast<float>(draw.Right) - 0.5f;
    const float top = static_cast<float>(draw.Top) - 0.5f, bottom = static_cast<float>(draw.Bottom) - 0.5f;
    const ScreenVertex corners[4] = {{left, top, draw.Z, 1, color},
                                     {right, top, draw.Z, 1, color},
                                     {right, bottom, draw.Z, 1, color},
                                     {left, bottom, draw.Z, 1, color}};
    // Clockwise on the screen: top-left, top-right, bottom-right.
    if (draw.CounterClockwise)
        return {corners[0], corners[2], corners[1], corners[0], corners[3], corners[2]};
    // Both orders split the rectangle along the same diagonal, from top-left to bottom-right, so
    // winding changes the face but not the pixels covered.
    return {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
}

struct StencilCase {
    const char* Name;
    bool TwoSided;
    DWORD Cull;
    StencilFace Clockwise;
    StencilFace CounterClockwise;
    // One reference and one pair of masks serve both faces, as Direct3D 9 has no counter-clockwise
    // versions of them.
    DWORD Reference, Mask, WriteMask;
};

// A start value away from 0 and 255 lets the counts go down as well as up without wrapping, and
// tells a zeroed pixel from an untouched one.
constexpr uint32_t ClearedStencil = 0x10;
// Depth laid first over the middle rows, in front of the stencil draws.
constexpr StencilDraw Occluder{0, 12, Size, 20, false, 0.25f};
// One clockwise and two counter-clockwise rectangles that partly overlap, so that some pixels are
// touched by one, two or all three draws, both inside and outside the occluded rows.
const StencilDraw stencilDraws[] = {{0, 0, 22, Size, false, 0.5f}, {10, 0, Size, Size, true, 0.5f},
                                    {6, 4, 26, 28, true, 0.5f}};

// Direct3D's stencil test and operations, pixel by pixel, draw by draw.
std::vector<uint32_t> ExpectedStencil(const StencilCase& test)
{
    // Each draw works on the values the previous one left. In the ZPass case a pixel under all
    // three draws goes 0x10, 0x11, 0x10, 0x0F, and in the occluded rows it stays 0x10.
    std::vector<uint32_t> stencil(Size * Size, ClearedStencil);
    for (const StencilDraw& draw : stencilDraws) {
        if ((draw.CounterClockwise && test.Cull == D3DCULL_CCW) || (!draw.CounterClockwise && test.Cull == D3DCULL_CW))
            continue;
        // The counter-clockwise set counts only in two-sided mode. In the OneSided case all three
        // draws therefore increment, and a pixel under all of them ends at 0x13.
        const StencilFace& face = draw.CounterClockwise && test.TwoSided ? test.CounterClockwise : test.Clockwise;
        for (int y = draw.Top; y < draw.Bottom; ++y)
            for (int x = draw.Left; x < draw.Right; ++x) {
                uint32_t& value = stencil[static_cast<size_t>(y) * Size + x];
                // The occluder spans the full width, so the row decides alone. Its depth 0.25 is
                // in front of the draws' 0.5, which makes their depth test fail there.
                const bool occluded = y >= Occluder.Top && y < Occluder.Bottom;
                const bool stencilPasses = Compare(face.Func, test.Reference & test.Mask, value & test.Mask);
                // The stencil test comes before the depth test, so a stencil failure selects Fail
                // even where the pixel is also occluded.
                const DWORD operation = !stencilPasses ? face.Fail : occluded ? face.ZFail : face.Pass;
                const uint32_t result = Operate(operation, value, test.Reference & 0xFF);
                // Bits outside the write mask keep their old value. In OwnFunction, INVERT turns
                // 0x10 into 0xEF, and write mask 0x3F stores 0x2F. A second INVERT gives 0xD0,
                // stored as 0x10.
                value = (value & ~test.WriteMask & 0xFF) | (result & test.WriteMask & 0xFF);
            }
    }
    return stencil;
}

std::vector<uint32_t> ReadStencil(IDirect3DDevice9* device)
{
    // An empty result means that the surface could not be fetched or locked. StencilPicture
    // accepts that, so the case fails by comparison instead of indexing an empty vector.
    std::vector<uint32_t> stencil;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&surface)))
        return stencil;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                uint32_t word;
                // Rows are Pitch bytes apart, which may be more than Size * 4, so the offset must
                // not be computed from the width.
                std::memcpy(&word, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                stencil.push_back(word & 0xFF); // D24S8: the stencil in the low byte
            }
        surface->UnlockRect();
    }
    // GetDepthStencilSurface added a reference, which has to be returned whether or not the lock
    // succeeded.
    surface->Release();
    return stencil;
}

D3D9Picture StencilPicture(const std::vector<uint32_t>& stencil)
{
    return PictureOf(Size, Size, [&](int x, int y) {
        const uint32_t value = stencil.empty() ? 0 : stencil[static_cast<size_t>(y) * Size + x];
        // Multiplying by 0x010101 copies the value into red, green and blue: 0x0F becomes
        // 0xFF0F0F0F. Two pictures are then equal exactly where the stencils are.
        return 0xFF000000u | value * 0x010101u;
    });
}

void SetStencilFace(IDirect3DDevice9* device, const StencilFace& face, bool counterClockwise)
{
    // The flag picks between two parallel sets of render states. Reference and masks are not set
    // here, since they belong to both faces.
    device->SetRenderState(counterClockwise ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL, face.Fail);
    device->SetRenderState(counterClockwise ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL, face.ZFail);
    device->SetRenderState(counterClockwise ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS, face.Pass);
    device->SetRenderState(counterClockwise ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC, face.Func);
}

} // namespace

// Draws the same three rectangles under each case's states, reads the stencil buffer back and
// compares it, as grey levels, with the values ExpectedStencil works out.
TEST(NuGLRasterStatesCpu, TwoSidedStencilGivesCounterClockwiseFacesTheirOwnOperations)
{
    constexpr DWORD Keep = D3DSTENCILOP_KEEP, Always = D3DCMP_ALWAYS;
    const StencilCase cases[] = {
        // Shadow-volume counting, depth pass and depth fail.
        {"ZPass", true, D3DCULL_NONE, {Keep, Keep, D3DSTENCILOP_INCR, Always}, {Keep, Keep, D3DSTENCILOP_DECR, Always}, 0, 0xFF, 0xFF},
        {"ZFail", true, D3DCULL_NONE, {Keep, D3DSTENCILOP_DECR, Keep, Always}, {Keep, D3DSTENCILOP_INCR, Keep, Always}, 0, 0xFF, 0xFF},
        // Off, both faces take the clockwise operations.
        {"OneSided", false, D3DCULL_NONE, {Keep, Keep, D3DSTENCILOP_INCR, Always}, {Keep, Keep, D3DSTENCILOP_DECR, Always}, 0, 0xFF, 0xFF},
        // The counter-clockwise function, with the shared reference and masks.
        {"OwnFunction", true, D3DCULL_NONE, {Keep, Keep, D3DSTENCILOP_INCRSAT, D3DCMP_EQUAL},
         {D3DSTENCILOP_REPLACE, D3DSTENCILOP_ZERO, D3DSTENCILOP_INVERT, D3DCMP_GREATER}, 0x14, 0x1C, 0x3F},
        // Culled faces touch nothing.
        {"CullCounterClockwise", true, D3DCULL_CCW, {Keep, Keep, D3DSTENCILOP_INCR, Always}, {Keep, Keep, D3DSTENCILOP_ZERO, Always}, 0, 0xFF, 0xFF},
        {"CullClockwise", true, D3DCULL_CW, {Keep, Keep, D3DSTENCILOP_ZERO, Always}, {D3DSTENCILOP_REPLACE, Keep, D3DSTENCILOP_DECRSAT, Always}, 0x40, 0xFF, 0xFF},
    };
    CaseReport report(0, "cpu");
    for (const StencilCase& test : cases) {
        D3D9TestDevice device(Size, Size);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        D3DCAPS9 caps{};
        ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
        EXPECT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED);
        UseVertexColors(device.Get());
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, ClearedStencil);
        std::vector<ScreenVertex> occluder = Rectangle(Occluder, 0xFF808080);
        // The occluder is drawn while stencil is still disabled and depth writes are still on, so
        // it lays down depth and leaves the cleared stencil value alone.
        ASSERT_EQ(DrawVertices(device.Get(), D3DPT_TRIANGLELIST, ScreenFVF, occluder.data(), sizeof(ScreenVertex), 6), D3D_OK);
        // With depth writes off, the three rectangles are all tested against the occluder's depth
        // and never against each other's.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_CULLMODE, test.Cull);
        EXPECT_EQ(device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, test.TwoSided), D3D_OK);
        SetStencilFace(device.Get(), test.Clockwise, false);
        // The counter-clockwise states are set even when two-sided mode is off, so the OneSided
        // case also shows that they are then ignored.
        SetStencilFace(device.Get(), test.CounterClockwise, true);
        device->SetRenderState(D3DRS_STENCILREF, test.Reference);
        device->SetRenderState(D3DRS_STENCILMASK, test.Mask);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, test.WriteMask);
        for (const StencilDraw& draw : stencilDraws) {
            std::vector<ScreenVertex> rectangle = Rectangle(draw, 0xFFFFFFFF);
            ASSERT_EQ(DrawVertices(device.Get(), D3DPT_TRIANGLELIST, ScreenFVF, rectangle.data(), sizeof(ScreenVertex), 6),
                      D3D_OK);
        }
        report.Add(std::string("Stencil") + test.Name, StencilPicture(ReadStencil(device.Get())),
                   StencilPicture(ExpectedStencil(test)));
    }
    report.Check();
}

namespace {

// A full-screen quad, larger than the view volume, at depth 0.5 under
// identity transforms: a pixel centre's world position is its NDC position.
void DrawFullScreenQuad(IDirect3DDevice9* device, D3DCOLOR color)
{
    // The quad's own edges fall outside the screen, so each cut seen in the picture comes from a
    // clip plane.
    DrawColorVertices(device, ColorQuad(-1.5f, -1.5f, 1.5f, 1.5f, 0.5f, color));
}

// Each row is a, b, c, d, and a point is kept where ax + by + cz + d is at least 0. The slanted
// directions make the two cuts cross, so each combination of planes leaves a different shape.
const float clipPlanes[2][4] = {{0.83f, 0.31f, 0.0f, 0.17f}, {-0.29f, 0.91f, 0.0f, -0.13f}};

// Whether the pixel survives the enabled planes, nullopt near an edge.
std::optional<bool> Kept(DWORD enabled, int x, int y)
{
    // No half pixel is added because Direct3D 9 has pixel centres at whole coordinates: x = 0 maps
    // to -1 and x = 16 to 0. The y axis is flipped, so row 0 lies at +1.
    const double worldX = 2.0 * x / Size - 1.0;
    const double worldY = 1.0 - 2.0 * y / Size;
    bool kept = true;
    for (int plane = 0; plane < 2; ++plane) {
        if (!(enabled & (1u << plane)))
            continue;
        const float* p = clipPlanes[plane];
        const double distance = p[0] * worldX + p[1] * worldY + p[2] * 0.5 + p[3];
        // So close to a plane, float rounding on the device may decide either way, so the pixel is
        // left undecided. At (16, 16) the distances are 0.17 and -0.13: plane 0 keeps the pixel
        // and plane 1 cuts it.
        if (std::fabs(distance) < 1e-3)
            return std::nullopt;
        kept = kept && distance >= 0;
    }
    return kept;
}

} // namespace

// Draws once with the Before planes and once with the After planes on the same device, and checks
// that the second picture is cut by the After planes alone.
TEST(NuGLRasterStatesCpu, ClipPlanesSwitchedOffStopCutting)
{
    struct Case {
        DWORD Before, After;
    };
    // Bit n enables plane n. The pairs switch both planes off, drop one, swap one for the other,
    // add one, and go from none to both.
    const Case cases[] = {{0x3, 0x0}, {0x3, 0x1}, {0x1, 0x2}, {0x2, 0x3}, {0x0, 0x3}};
    CaseReport report(0, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Size, Size);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        UseVertexColors(device.Get());
        for (DWORD plane = 0; plane < 2; ++plane)
            device->SetClipPlane(plane, clipPlanes[plane]);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, test.Before);
        // This draw makes the device put the Before planes to use, so that the change to After
        // starts from planes that were really active.
        DrawFullScreenQuad(device.Get(), 0xFF4080C0);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, test.After);
        // The clear removes the first quad, so pixels cut from the second read black and not the
        // first quad's colour.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        DrawFullScreenQuad(device.Get(), 0xFFC08040);
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = PictureOf(Size, Size, [&](int x, int y) {
            const std::optional<bool> kept = Kept(test.After, x, y);
            // An undecided pixel takes the device's own colour as its expected one, so it can't
            // fail the comparison.
            if (!kept)
                return layer.At(x, y);
            return *kept ? 0xFFC08040u : 0xFF000000u;
        });
        report.Add("ClipPlanes" + std::to_string(test.Before) + "to" + std::to_string(test.After), layer, expected);
    }
    report.Check();
}
