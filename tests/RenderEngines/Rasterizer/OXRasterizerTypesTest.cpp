/*
 * Pins the sizes, field offsets and constant values of the shared rasterizer types, so that an
 * edit which shifts a record or renumbers a constant fails here. The tests use only sizeof,
 * offsetof and the constants themselves, with no rasterizer object. Sizes and offsets work as a
 * pair, since a size alone would not reveal two fields of equal width changing places.
 */
#include "OXIndexBufferDesc.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXSpriteDesc.h"
#include "OXVertexBufferDesc.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(OXRasterizerTypesTest, SharedRecordsKeepTheirWidths)
{
    // The name is carried along because all rows share one expectation, whose own text would not
    // say which record failed.
    struct Case {
        const char* name;
        size_t size;
        size_t expected;
    };
    const Case cases[] = {
        {"OXDisplayMode", sizeof(OXDisplayMode), 16},
        {"OX3DCapabilities", sizeof(OX3DCapabilities), 96},
        {"OX2DCapabilities", sizeof(OX2DCapabilities), 16},
        {"OXViewportData", sizeof(OXViewportData), 24},
        {"OXMaterialData", sizeof(OXMaterialData), 68},
        {"OXLightData", sizeof(OXLightData), 104},
        {"OXRenderStateEntry", sizeof(OXRenderStateEntry), 16},
        {"OXSpriteTile", sizeof(OXSpriteTile), 16},
        {"NuImageDescEx", sizeof(NuImageDescEx), 64},
    };
    // EXPECT rather than ASSERT lets the loop carry on, so one run lists every record with a wrong
    // width.
    for (const Case& c : cases)
        EXPECT_EQ(c.size, c.expected) << c.name;
}

TEST(OXRasterizerTypesTest, FieldsLieInInterfaceOrder)
{
    // Several of these offsets tie in with the sizes above. FallOff at 100 in a record of 104
    // bytes leaves four bytes, as do DestBlendCaps at 92 of 96, ViewZMax at 20 of 24 and
    // SpecularPower at 64 of 68.
    EXPECT_EQ(offsetof(OXLightData, Position), 52u);
    EXPECT_EQ(offsetof(OXLightData, Range), 76u);
    EXPECT_EQ(offsetof(OXLightData, FallOff), 100u);
    EXPECT_EQ(offsetof(OX3DCapabilities, StencilCaps), 16u);
    EXPECT_EQ(offsetof(OX3DCapabilities, TextureFilterCaps), 60u);
    EXPECT_EQ(offsetof(OX3DCapabilities, DestBlendCaps), 92u);
    EXPECT_EQ(offsetof(OXViewportData, ViewZMax), 20u);
    EXPECT_EQ(offsetof(OXMaterialData, SpecularPower), 64u);
}

TEST(OXRasterizerTypesTest, EnumerationValuesMatchTheInterface)
{
    // Values are widened to long long so that constants from different enumerations fit one table
    // and compare without sign trouble.
    struct Case {
        const char* name;
        long long value;
        long long expected;
    };
    // The object kinds are single bits from 1 to 32, so a new kind needs the next free power of
    // two rather than the next number. The row for texture set 7 checks a shift: 0x10000 moved
    // back by seven bits gives 0x200 for OX_DP_TEXTURE0, and each further set takes the next bit
    // up.
    const Case cases[] = {
        {"texture", OX_RASTERIZER_OBJ_TEXTURE, 1},
        {"sprite", OX_RASTERIZER_OBJ_SPRITE, 2},
        {"vertex buffer", OX_RASTERIZER_OBJ_VERTEXBUFFER, 4},
        {"index buffer", OX_RASTERIZER_OBJ_INDEXBUFFER, 8},
        {"vertex shader", OX_RASTERIZER_OBJ_VERTEXSHADER, 16},
        {"pixel shader", OX_RASTERIZER_OBJ_PIXELSHADER, 32},
        {"point list", NU_POINTLIST, 1},
        {"triangle fan", NU_TRIANGLEFAN, 6},
        {"position", NU_VF_POSITION, 0x2},
        {"position rhw", NU_VF_POSITIONRHW, 0x4},
        {"normal", NU_VF_NORMAL, 0x10},
        {"diffuse", NU_VF_DIFFUSE, 0x40},
        {"specular", NU_VF_SPECULAR, 0x80},
        {"one texture set", NU_VF_TEX1, 0x100},
        {"shade mode", NU_RS_SHADEMODE, 9},
        {"cull mode", NU_RS_CULLMODE, 22},
        {"texture factor", NU_RS_TEXTUREFACTOR, 60},
        {"wrap 0", NU_RS_WRAP0, 128},
        {"clipping", NU_RS_CLIPPING, 136},
        {"lighting", NU_RS_LIGHTING, 137},
        {"clip planes", NU_RS_CLIPPLANEENABLE, 152},
        {"texture target", NU_RS_TEXTURETARGET, 253},
        {"inverse winding", NU_RS_INVERSEWINDING, 254},
        {"address w", NU_TSS_ADDRESSW, 25},
        {"blend mode", NU_TSS_TEXTUREBLENDMODE, 39},
        {"combine preset", NU_TSS_COMBINEPRESET, 40},
        {"clear depth", OX_CLEAR_DEPTH, 0x10},
        {"clear colour", OX_CLEAR_COLOR, 0x20},
        {"clear stencil", OX_CLEAR_STENCIL, 0x40},
        {"draw in vertex buffer", OX_DP_VBUFFER, 0x10000000},
        {"texture set 7", OX_DP_TEXTURE0 << 7, 0x10000},
        {"vertex buffers supported", OX_RASTERIZER_VERTEXBUFFERS, 0x4},
        {"render target", OX_TEXTURE_RENDERTARGET, 0x10000000},
        {"bump map", OX_TEXTURE_BUMPMAP, 0x4000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}
