#pragma once
// The identifiers, flag values and records shared by the texture fonts, the
// text queue and the blocks of the interface library.
#include <cstdint>

#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXDefines.h"

class CompiledText;
class OXMaterial;
class OXTextureFont;

constexpr OXGUID FONT_MANAGER_GUID(0x64FB5810, 0x73262D3B);
constexpr OXGUID INTERFACE_BLOCKS_PLUGIN_GUID(0x44700134, 0x553862C0);

constexpr OXGUID OXTYPE_FONTTYPE(0x64FB5811, 0x33862D3B);
constexpr OXGUID OXTYPE_ALIGNMENT(0x2E1E2209, 0x47DA44B5);
constexpr OXGUID FONT_PROPERTIES_GUID(0x63223DD5, 0x6B5F68FC);
constexpr OXGUID TEXT_PROPERTIES_GUID(0x4157001D, 0x4CC82922);
constexpr OXGUID OXTYPE_FONTWEIGHT(0x4376013F, 0xB3462C0);
constexpr OXGUID OXTYPE_FONTRESOLUTION(0x7157091D, 0x4FC82932);
constexpr OXGUID OXTYPE_FONTNAME(0x7167091A, 0x7F482632);
constexpr OXGUID OXTYPE_MOUSEPOINTERS(0x37A05BDD, 0x1ED83F40);
constexpr OXGUID OXTYPE_FLOWDIRECTION(0x3E8B5E93, 0x28BC23B2);
constexpr OXGUID OXTYPE_FLOWALIGNMENT(0x5E5B5493, 0xF8BC224F);
constexpr OXGUID OXTYPE_FLOWSUPPORT(0x8E5B5493, 0x98BD2245);
constexpr OXGUID OXTYPE_BUTTONEVENTS(0x25064124, 0x1FBE6AAE);

// Text flags; the last three are set by the engine, never by authors.
enum TextFlags : int {
    TEXT_SCREEN = 1,
    TEXT_BACKGROUND = 2,
    TEXT_CLIP = 4,
    TEXT_RESIZE_VERT = 8,
    TEXT_RESIZE_HORI = 16,
    TEXT_WORDWRAP = 32,
    TEXT_JUSTIFIED = 64,
    TEXT_COMPILED = 128,
    TEXT_MULTIPLE = 256,
    TEXT_SHOWCARET = 512,
    TEXT_3D = 0x400,
    TEXT_CLIPRECT = 0x800,
    TEXT_VIEWPORTCLIP = 0x1000,
};

enum FontProperties : uint32_t {
    FONT_GRADIENT = 1,
    FONT_SHADOW = 2,
    FONT_LIGHTING = 4,
    FONT_DISABLEFILTER = 8,
};

// Alignment bits: neither horizontal bit centres, neither vertical bit too.
enum TextAlignment : int {
    ALIGN_LEFT = 1,
    ALIGN_RIGHT = 2,
    ALIGN_TOP = 4,
    ALIGN_BOTTOM = 8,
};

enum TextureFontFlags : uint32_t {
    FONT_FIXEDWIDTH = 1,
    FONT_GLYPHSSTORED = 2,
    FONT_READY = 4,
};

// Texture units: 1.0 is the texture's width or height.
struct TextureFontGlyph {
    float ustart;
    float vstart;
    float uwidth;
    float uprewidth;
    float upostwidth;
    float vwidth;
};
static_assert(sizeof(TextureFontGlyph) == 24, "the glyph table is saved and shared as 24-byte records");

// One line of a layout; count is negative for a paragraph's first line.
struct TextLine {
    const char* Start = nullptr;
    int Count = 0;
    int Spaces = 0;
    float Width = 0.0f;
};

// BorderSize 0: no border; above 0: a border and the interior; below 0: the
// border only, -BorderSize thick.
struct QueuedRectangle {
    uint32_t Color = 0;
    OXMaterial* Material = nullptr;
    uint32_t BorderColor = 0;
    float BorderSize = 0.0f;
    NuRect Rect;
    NuRect UV;
};

// Where the glyph routine hands the carets it meets.
using CaretFunction = void (*)(void* userData, float x, float y, float width, float height, int vertexFormat);
struct CaretCallback {
    CaretFunction Function = nullptr;
    void* UserData = nullptr;
};

enum TextCommandType : int {
    TEXTCOMMAND_GLYPHS = 0,
    TEXTCOMMAND_BACKGROUND = 1,
    TEXTCOMMAND_CARET = 2,
};

// Fields that a command's type does not use stay zero.
struct TextCommand {
    int Type = TEXTCOMMAND_GLYPHS;
    OXTextureFont* Font = nullptr;
    OXMaterial* Material = nullptr;
    int Flags = 0;
    NuRect ClipRect;
    int Clip = 0;
    int First = 0;
    int Count = 0;
    NuRect Rect;
    int Lit = 0;
    int Is3D = 0;
    CompiledText* Buffer = nullptr;
    // Which of the buffer's batches of at most 65,532 vertices the indices address.
    int Batch = 0;
    float CaretX = 0.0f;
    float CaretY = 0.0f;
    float CaretWidth = 0.0f;
    float CaretHeight = 0.0f;
    int VertexFormat = 0;
    OXMaterial* CaretMaterial = nullptr;
    float CaretSize = 0.0f;
};

// One persistent text of an entity; Margins to ClipRect are the font's
// values when it was queued, written back before it is drawn.
struct TextRequest {
    OX_ID EntityId = 0;
    int FontIndex = 0;
    char* Text = nullptr;
    uint32_t TextHash = 0;
    Nu2DVector Scale;
    uint32_t Color = 0;
    uint32_t EndColor = 0;
    int Alignment = 0;
    NuRect Rect;
    OXMaterial* BackgroundMaterial = nullptr;
    int Flags = 0;
    NuRect Margins;
    Nu2DVector Offset;
    Nu2DVector ParagraphIndentation;
    float CaretSize = 0.0f;
    OXMaterial* CaretMaterial = nullptr;
    NuRect ClipRect;
    uint32_t LayoutHash = 0;
    int IsCompiled = 0;
};

// (int)value for the values an int holds; values from files may be anything,
// so NaN gives 0 and larger magnitudes stop at a billion.
inline int TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    return value > 1e9f ? 1000000000 : value < -1e9f ? -1000000000 : static_cast<int>(value);
}

// (float)(int)(value + 0.5), the engine's pixel rounding; values beyond an
// int's range are left as they are.
inline float RoundToPixel(float value)
{
    return value > -1e9f && value < 1e9f ? static_cast<float>(static_cast<int>(value + 0.5f)) : value;
}

// 32-bit FNV-1a, continuing from hash.
constexpr uint32_t FNV1A_START = 0x811C9DC5u;
inline uint32_t Fnv1a(const void* data, size_t size, uint32_t hash = FNV1A_START)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t index = 0; index < size; ++index)
        hash = (hash ^ bytes[index]) * 0x01000193u;
    return hash;
}

// Whether a and b are apart, with the compatible mix of >= and >.
inline bool RectanglesDisjoint(const NuRect& a, const NuRect& b)
{
    return a.left >= b.right || b.left > a.right || a.top >= b.bottom || b.top > a.bottom;
}

// 0 and a unchanged when they are apart; else 1 and a their intersection.
int IntersectRectangles(NuRect* a, const NuRect* b);
