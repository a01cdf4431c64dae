#pragma once
// The toolbox's font blocks: "BF_CreateFontEx" makes a texture font in the
// interface library's font manager and can overwrite its glyph rectangles
// from a data array, "BF_FontCoordinatesToDataArray" copies a font's glyph
// rectangles into a new data array, and "BF_BitmapFont" builds a flat text
// mesh from a sheet of 16 x 16 character cells, one quad a character.
#include <cstdint>
#include <string_view>
#include <vector>

#include "NuVector.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXDataArray;
class OXTextureFont;

OXERROR CreateBitmapFontPrototype(OXBehaviorPrototype** result);
OXERROR CreateCreateFontExPrototype(OXBehaviorPrototype** result);
OXERROR CreateFontCoordinatesToDataArrayPrototype(OXBehaviorPrototype** result);

// The cell of a sheet character: code - 32, plus 128 for slanted text;
// negative or above 255 when the sheet has none.
int BitmapFontGlyph(unsigned char code, bool slanted);

// The cell's texture rectangle: u from column/16 to (column + 1)/16, v from
// row/16 to (row + 1)/16.
struct BitmapGlyph
{
    float UStart;
    float UEnd;
    float VStart;
    float VEnd;
};
static_assert(sizeof(BitmapGlyph) == 16);
BitmapGlyph BitmapFontCell(int glyph);

// Faces are 16-bit vertex indices: four vertices a character.
constexpr size_t BitmapFontLongestText = 16383;

// The quads of a text: vertex positions, their (u, v) and the faces, for
// every character with a cell of the sheet (others leave their place
// empty); texts are cut at the longest one faces can index.
struct BitmapTextMesh
{
    std::vector<NuVector> Positions;
    std::vector<float> UVs;
    std::vector<uint16_t> Faces;
    bool Cut = false;
};
BitmapTextMesh LayoutBitmapText(std::string_view text, bool slanted, float x, float y, float scaleX, float scaleY);

// The glyph records of the font overwritten from the array's rows (at most
// 256) and first six columns: float columns copied, integer columns
// converted, other columns left out. Arrays of fewer than six columns or
// without rows change nothing. How many glyphs changed.
int OverrideFontGlyphs(OXTextureFont& font, OXDataArray& array);
