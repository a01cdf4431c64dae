/*
 * Turns a string into the pixels of a sprite, which is then drawn like other 2D entities. The
 * setters skip a value that has not changed; otherwise they store it and call DrawTextImage, which
 * fills the current image slot with the transparent colour and draws the text over it. Render
 * makes that call itself while nothing has been drawn yet. Save writes the text, the font values
 * and the colours instead of the font handle, and Load and Copy rebuild the image from them.
 */
#include "ROXSpriteText.h"

#include <new>

#include "NuBitmap.h"
#include "NuFont.h"
#include "NuStridedCopy.h"
#include "OXClassRegistry.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

constexpr uint32_t TextIdentifier = 0x01000000;
constexpr uint32_t FontIdentifier = 0x02000000;
constexpr uint32_t ColorsIdentifier = 0x04000000;
constexpr uint32_t AlignmentFlags = 0xFFFF;
constexpr int SpriteTextMemoryOccupation = 56;

// The text drawing takes colours as 0x00BBGGRR.
uint32_t ToColorRef(uint32_t argb) { return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF); }

} // namespace

// OXRenderObject is a virtual base, so the most derived class has to construct it itself.
// Transparency is switched on because DrawTextImage fills the image with the transparent colour
// first.
ROXSpriteText::ROXSpriteText(OXContext* context, const char* name)
    : OXRenderObject(context, name), ROXSprite(context, name)
{
    OXBitmapData::SetTransparent(1);
    m_Flags &= ~OX_2DENTITY_VIEWPORTRELATIVE;
}

ROXSpriteText::~ROXSpriteText() { NuDeleteFont(m_Font); }

OXObject* ROXSpriteText::CreateInstance(OXContext* context) { return new (std::nothrow) ROXSpriteText(context); }

void ROXSpriteText::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5C2E69E3, 0xFE156F09)); }

const char* ROXSpriteText::GetDependencies(int, int) { return nullptr; }

int ROXSpriteText::GetDependenciesCount(int) { return 0; }

ROXSpriteText* ROXSpriteText::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXSpriteText>(object) : nullptr;
}

int ROXSpriteText::GetMemoryOccupation()
{
    int size = ROXSprite::GetMemoryOccupation() + SpriteTextMemoryOccupation;
    // A text "Hello" adds 6 bytes with its terminator, a text set to "" adds 1, and no text adds
    // nothing.
    if (m_HasText)
        size += static_cast<int>(m_Text.size()) + 1;
    if (!m_FontName.empty())
        size += static_cast<int>(m_FontName.size()) + 1;
    return size;
}

// ---------------------------------------------------------------------------
// Text, font, colours and alignment

void ROXSpriteText::SetText(const char* text)
{
    // Null and "" differ here. On a sprite that has text, null drops it, while "" is stored as a
    // text that still counts as set. On a sprite without text both are ignored and nothing is
    // redrawn.
    if (m_HasText) {
        if (text && m_Text == text)
            return;
        if (!text) {
            m_HasText = false;
            m_Text.clear();
            DrawTextImage();
            return;
        }
    } else if (!text || !text[0]) {
        return;
    }
    m_Text = text;
    m_HasText = true;
    DrawTextImage();
}

void ROXSpriteText::SetTextColor(uint32_t color)
{
    if (color == m_TextColor)
        return;
    m_TextColor = color;
    DrawTextImage();
}

void ROXSpriteText::SetBackgroundColor(uint32_t color)
{
    if (color == m_BackgroundColor)
        return;
    m_BackgroundColor = color;
    DrawTextImage();
}

void ROXSpriteText::SetFont(const char* faceName, int size, int weight, int italic, int underline)
{
    const char* name = faceName ? faceName : "";
    // While m_Font is null, equal values do not count as a match, so repeating a request whose
    // font could not be made tries again.
    if (m_Font && m_FontName == name && m_FontSize == size && m_FontWeight == weight && m_FontItalic == italic &&
        m_FontUnderline == underline)
        return;
    // The sprite owns its font handle, so a handle taken earlier from GetFontHandle must not be
    // used after this.
    NuDeleteFont(m_Font);
    m_Font = NuCreateFont(faceName, size, weight, italic, underline);
    m_FontName = name;
    m_FontSize = size;
    m_FontWeight = weight;
    m_FontItalic = italic;
    m_FontUnderline = underline;
    DrawTextImage();
}

void ROXSpriteText::SetAlign(uint32_t alignment)
{
    if ((alignment & AlignmentFlags) == (m_Alignment & AlignmentFlags))
        return;
    // Only the low 16 bits come from the caller, and AlignmentDrawn above them is kept: 0x10001
    // with a new alignment of 2 becomes 0x10002.
    m_Alignment = (m_Alignment & ~AlignmentFlags) | (alignment & AlignmentFlags);
    DrawTextImage();
}

void ROXSpriteText::DrawTextImage()
{
    // Without a surface AlignmentDrawn is not set here, so a sprite that was never drawn is tried
    // again by a later Render.
    uint8_t* pixels = OXBitmapData::LockSurfacePtr(-1);
    if (!pixels)
        return;
    NuImageDescEx image;
    GetImageDesc(image);
    image.Image = pixels;
    const int width = OXBitmapData::GetWidth();
    const int height = OXBitmapData::GetHeight();
    const uint32_t background = m_TransColor;
    // Takes the surface as packed 32-bit pixels: a 64 by 16 image gets 1024 fills of four bytes.
    // It runs without text too, which is how dropping the text wipes the old image.
    NuFillStructure(width * height, pixels, 4, 4, &background);
    if (m_HasText) {
        if (void* bitmap = NuCreateBitmap(image)) {
            OXRECT rect = { 0, 0, width, height };
            // The text goes into a temporary bitmap and reaches the surface only when drawing
            // reports success. ToColorRef swaps red and blue and drops alpha, so 0xFFFF8000 is
            // passed as 0x000080FF.
            if (NuDrawBitmapText(bitmap, m_Font, m_Text.c_str(), &rect, static_cast<int>(m_Alignment),
                                 ToColorRef(m_BackgroundColor), ToColorRef(m_TextColor)))
                NuCopyBitmap(bitmap, image);
            NuDeleteBitmap(bitmap);
        }
    }
    // Set even when there was no text or no bitmap, so Render does not repeat the work every
    // frame.
    m_Alignment |= AlignmentDrawn;
    OXBitmapData::ReleaseSurfacePtr(-1);
}

int ROXSpriteText::Render(OXRenderContext* renderContext)
{
    // Covers a sprite that no setter has drawn yet. A hidden one waits until it is visible.
    if (!(m_Alignment & AlignmentDrawn) && IsVisible())
        DrawTextImage();
    return ROX2dEntity::Render(renderContext);
}

// ---------------------------------------------------------------------------
// Copy and persistence

OXERROR ROXSpriteText::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = ROXSprite::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    ROXSpriteText* source = Cast(&sourceObject);
    // A source of another class still gives a successful copy, limited to what ROXSprite::Copy
    // took over.
    if (!source || source == this)
        return OX_OK;
    m_HasText = source->m_HasText;
    m_Text = source->m_Text;
    // The font is made anew from its values, because both destructors would otherwise delete one
    // shared handle.
    SetFont(source->m_FontName.c_str(), source->m_FontSize, source->m_FontWeight, source->m_FontItalic,
            source->m_FontUnderline);
    m_TextColor = source->m_TextColor;
    m_BackgroundColor = source->m_BackgroundColor;
    m_Alignment = source->m_Alignment;
    // SetFont may have returned early or drawn with the old colours, so the image is drawn again
    // once all values are in place.
    DrawTextImage();
    return OX_OK;
}

OXStateChunk* ROXSpriteText::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROXSprite::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(TextIdentifier);
    chunk->WriteString(GetText());
    // The values given to SetFont, so that loading makes the same font
    // again (the font reports its height in pixels, SetFont takes points).
    chunk->WriteIdentifier(FontIdentifier);
    chunk->WriteString(m_FontName.c_str());
    chunk->WriteInt(m_FontSize);
    chunk->WriteInt(m_FontWeight);
    chunk->WriteInt(m_FontItalic);
    chunk->WriteInt(m_FontUnderline);
    chunk->WriteIdentifier(ColorsIdentifier);
    chunk->WriteDword(m_TextColor);
    chunk->WriteDword(m_BackgroundColor);
    // Only an object of exactly this class closes the chunk. For a derived class it stays open, so
    // that more data can follow.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXSpriteText::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROXSprite::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // Each section is optional, and a missing one leaves the present values alone. Within a
    // section the reads must keep the order of the writes in Save.
    if (chunk->SeekIdentifier(TextIdentifier)) {
        char* text = nullptr;
        chunk->ReadString(&text);
        SetText(text);
        OXDeletePointer(text);
    }
    if (chunk->SeekIdentifier(FontIdentifier)) {
        char* name = nullptr;
        chunk->ReadString(&name);
        const int size = chunk->ReadInt();
        const int weight = chunk->ReadInt();
        const int italic = chunk->ReadInt();
        const int underline = chunk->ReadInt();
        SetFont(name, size, weight, italic, underline);
        OXDeletePointer(name);
    }
    if (chunk->SeekIdentifier(ColorsIdentifier)) {
        m_TextColor = chunk->ReadDword();
        m_BackgroundColor = chunk->ReadDword();
    }
    // The colours were assigned without their setters, so this call brings them into the image.
    DrawTextImage();
    return OX_OK;
}
