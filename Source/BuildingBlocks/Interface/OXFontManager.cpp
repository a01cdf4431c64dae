/*
 * Runs the font list, the GDI font cache and the frame cycle of queued texts and rectangles. A
 * font's index is its position in Fonts plus one, and 0 means no font, so taking a font out shifts
 * the indices after it; RemoveFontsWhere therefore renumbers the stored parameter values as it
 * goes. In a frame, PreProcess empties the queues, blocks then fill them, and the two post-render
 * callbacks draw them. Texts2D and Texts3D only borrow pointers to requests owned by TextRequests,
 * so they have to be purged before the requests are freed. The GDI helpers share one device
 * context and work on whichever font was last selected into it.
 */
#include "OXFontManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "InterfaceObjects.h"
#include "NuFont.h"
#include "NuFontMetrics.h"
#include "OX2dEntity.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXRenderContext.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TextPrimitives.h"

namespace {

// Keeps the enumeration from being empty while there are no fonts; its value 0 is the index that
// GetFontIndex and GetFont treat as no font.
constexpr const char* NoFont = "No Font=0";

} // namespace

OXFontManager::OXFontManager(OXContext* context)
    : OXBaseManager(context, FONT_MANAGER_GUID, FontManagerName)
{
    if (context)
        context->RegisterNewManager(this);
    FrameTextBuffer = std::make_unique<CompiledText>();
    DC = NuCreateMeasuringDC();
    if (!DC)
        throw "Font Manager -- Unable to create a screen compatible DC";
}

OXFontManager::~OXFontManager()
{
    // DeleteSystemFont needs the font's name, so the cached GDI font goes before the object that
    // holds the name.
    for (OXTextureFont* font : Fonts) {
        DeleteSystemFont(font->Name);
        delete font;
    }
    Fonts.clear();
    ClearTextRequests();
    FrameTextBuffer.reset();
    CompiledTexts.clear();
    // The device context goes before the GDI fonts still in the cache, because GDI does not delete
    // a font that is selected into a context.
    NuDeleteDC(DC);
    DC = nullptr;
    DeleteSystemFonts();
}

// The callbacks overridden in this class, apart from SaveData and LoadData, have their bits here,
// so adding or dropping such an override means changing this mask as well.
uint32_t OXFontManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_PostClearAll |
           OXMANAGER_FUNC_OnOXInit | OXMANAGER_FUNC_OnOXEnd | OXMANAGER_FUNC_OnOXReset | OXMANAGER_FUNC_PostLoad |
           OXMANAGER_FUNC_OnPostRender | OXMANAGER_FUNC_OnPostSpriteRender;
}

// Compares names exactly, including case, and gives the first match as a 1-based index; 0 stands
// for a null or unknown name.
int OXFontManager::GetFontIndex(const char* name)
{
    if (!name)
        return 0;
    for (size_t position = 0; position < Fonts.size(); ++position)
        if (std::strcmp(Fonts[position]->Name, name) == 0)
            return static_cast<int>(position) + 1;
    return 0;
}

OXTextureFont* OXFontManager::GetFont(int index)
{
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    if (index == 0 || static_cast<unsigned>(index) > Fonts.size())
        return nullptr;
    OXTextureFont* font = Fonts[static_cast<size_t>(index) - 1];
    // A font in the list that is not ready is reported as null, so callers such as DrawText and
    // DeleteFont leave it alone.
    return font->IsReady() ? font : nullptr;
}

// Leaves the texture alone when it is not dynamic, when it is the one in kept, or when a font
// other than skipped still refers to it. Fonts hold texture ids and no reference count, hence the
// search through the list.
void OXFontManager::ReleaseTexture(OX_ID textureId, const OXTextureFont* skipped, const OXTexture* kept)
{
    OXTexture* texture = TextureOf(m_Context, textureId);
    if (!texture || texture == kept || !texture->IsDynamic())
        return;
    for (const OXTextureFont* font : Fonts)
        if (font != skipped && font->Texture == textureId)
            return;
    OXDestroyObject(texture);
}

// Adds a font, or replaces the one of the same name in its slot, and returns its 1-based index; -1
// means a null name or texture. A replacement keeps the index, so stored "Font Type" values stay
// valid and the enumeration needs no update.
int OXFontManager::CreateTextureFont(const char* name, OXTexture* texture, NuRect* bounds,
                                     const Nu2DVector* characterNumber, int fixed, int firstCharacter,
                                     float spaceSize)
{
    if (!name || !texture)
        return -1;
    auto* font = new OXTextureFont(this, m_Context, name);
    font->Create(texture, bounds, characterNumber, fixed, firstCharacter, spaceSize);
    font->ReferenceSize = Nu2DVector(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    const int index = GetFontIndex(name);
    if (index == 0) {
        Fonts.push_back(font);
        UpdateFontTypeEnum();
        return static_cast<int>(Fonts.size());
    }
    OXTextureFont*& slot = Fonts[static_cast<size_t>(index) - 1];
    OXTextureFont* old = slot;
    DeleteSystemFont(old->Name);
    // The old font is still in its slot and must be skipped in the search for other users. The new
    // font is not in the list yet, so its texture is passed as the one to keep; otherwise
    // rebuilding a font on the same dynamic texture would destroy that texture.
    ReleaseTexture(old->Texture, old, texture);
    delete old;
    slot = font;
    return index;
}

// Frees the font and its cached GDI font but neither its texture nor the enumeration entry;
// RemoveFontsWhere updates the enumeration once after its loop.
void OXFontManager::RemoveFontAt(size_t position)
{
    OXTextureFont* font = Fonts[position];
    Fonts.erase(Fonts.begin() + static_cast<ptrdiff_t>(position));
    DeleteSystemFont(font->Name);
    delete font;
}

void OXFontManager::DeleteFont(int index)
{
    OXTextureFont* font = GetFont(index);
    if (!font)
        return;
    // The font leaves the list before its texture is released, so it does not count as a user of
    // that texture and no font has to be skipped.
    Fonts.erase(Fonts.begin() + index - 1);
    DeleteSystemFont(font->Name);
    ReleaseTexture(font->Texture, nullptr, nullptr);
    delete font;
    UpdateFontTypeEnum();
}

// Draws one line by changing the shared font object for the call and putting every changed field
// back afterwards. A field newly overridden here must also be saved and restored, or the change
// leaks into later texts that use the font.
void OXFontManager::DrawText(OXRenderContext* renderContext, int fontIndex, const char* text,
                             const Nu2DVector* position, const Nu2DVector* scale, uint32_t color, uint32_t endColor)
{
    OXTextureFont* font = fontIndex ? GetFont(fontIndex) : nullptr;
    if (!font || !renderContext)
        return;
    const uint32_t properties = font->Properties;
    const Nu2DVector savedScale = font->Scale;
    const uint32_t savedColor = font->Color;
    const uint32_t savedEndColor = font->EndColor;
    const float spacing = font->Space.x;
    if (scale)
        font->Scale = *scale;
    font->Color = color;
    font->EndColor = endColor;
    font->Space.x = -3.0f;
    font->Properties |= FONT_DISABLEFILTER;
    const Nu2DVector origin = position ? *position : Nu2DVector();
    // The rectangle runs from the position to the context's width and height: at position (10, 20)
    // in a context of 640 by 480 it is 10, 20, 640, 480.
    const NuRect rect(origin.x, origin.y, static_cast<float>(renderContext->GetWidth()),
                      static_cast<float>(renderContext->GetHeight()));
    font->DrawTextLine(renderContext, text, &rect, 0);
    font->Properties = properties;
    font->Scale = savedScale;
    font->Color = savedColor;
    font->EndColor = savedEndColor;
    font->Space.x = spacing;
}

// Does nothing for a null name or one without a cached font, so callers can pass any texture
// font's name without checking first.
void OXFontManager::DeleteSystemFont(const char* name)
{
    if (!name)
        return;
    const auto found = SystemFonts.find(name);
    if (found == SystemFonts.end())
        return;
    NuDeleteFont(found->second);
    SystemFonts.erase(found);
}

int OXFontManager::HasSystemFont(const char* name) const
{
    return name && SystemFonts.count(name) ? 1 : 0;
}

// The selection stays in the shared context, so call this before IsTrueTypeSelected,
// GetCharABCWidths or GetCharWidths, which take no font name. Returns 0 when the name is not
// cached or the selection fails.
int OXFontManager::SelectSystemFont(const char* name)
{
    const auto found = name ? SystemFonts.find(name) : SystemFonts.end();
    return found != SystemFonts.end() && NuSelectFont(DC, found->second) ? 1 : 0;
}

int OXFontManager::IsTrueTypeSelected()
{
    NUTEXTMETRIC metrics;
    return NuGetTextMetrics(DC, metrics) && (metrics.PitchAndFamily & NU_TMPF_TRUETYPE) ? 1 : 0;
}

// GDI gives ABC widths for TrueType fonts only; IsTrueTypeSelected tells whether this call or
// GetCharWidths fits the selected font.
int OXFontManager::GetCharABCWidths(int first, int last, NUABC* widths)
{
    return NuGetCharABCWidths(DC, first, last, widths);
}

int OXFontManager::GetCharWidths(int first, int last, int* widths) { return NuGetCharWidths(DC, first, last, widths); }

void OXFontManager::DeleteSystemFonts()
{
    for (const auto& entry : SystemFonts)
        NuDeleteFont(entry.second);
    SystemFonts.clear();
}

// Called from OnOXInit and again from PostClearAll. Setting the declaration separately brings the
// list back to the single NoFont entry even when the type already exists.
void OXFontManager::RegisterFontType()
{
    OXParameterManager* parameters = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!parameters)
        return;
    parameters->RegisterNewEnum(OXTYPE_FONTTYPE, "Font Type", NoFont);
    parameters->ChangeEnumDeclaration(OXTYPE_FONTTYPE, NoFont);
    if (OXParameterTypeDesc* description = parameters->GetParameterTypeDescription(OXTYPE_FONTTYPE))
        description->ManagerGuid = FONT_MANAGER_GUID;
}

// Rebuilds the whole text from the list, because each value is a position plus one: fonts "A" and
// "B" give "A=1,B=2". Call it after a change to the list's names or order.
void OXFontManager::UpdateFontTypeEnum()
{
    OXParameterManager* parameters = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!parameters)
        return;
    std::string text;
    char entry[64];
    for (size_t position = 0; position < Fonts.size(); ++position) {
        if (!text.empty())
            text += ',';
        text += Fonts[position]->Name;
        std::snprintf(entry, sizeof(entry), "=%d", static_cast<int>(position) + 1);
        text += entry;
    }
    parameters->ChangeEnumDeclaration(OXTYPE_FONTTYPE, text.empty() ? NoFont : text.c_str());
}

void OXFontManager::FillFontNames()
{
    OXParameterManager* parameters = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!parameters)
        return;
    std::vector<std::string> faces;
    faces.reserve(64);
    const int enumerated = NuEnumFontFamilies(
        [](const char* face, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(face);
            // A nonzero result asks the enumeration to go on to the next face.
            return 1;
        },
        &faces);
    if (!enumerated) {
        parameters->ChangeEnumDeclaration(OXTYPE_FONTNAME, "");
        return;
    }
    // Sorting by bytes gives a fixed order whatever order the system enumerates in, with capitals
    // before small letters. The values are positions in this order, starting at 0, unlike the
    // 1-based font indices.
    std::sort(faces.begin(), faces.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    std::string text;
    char entry[32];
    for (size_t position = 0; position < faces.size(); ++position) {
        if (position)
            text += ',';
        text += faces[position];
        std::snprintf(entry, sizeof(entry), "=%d", static_cast<int>(position));
        text += entry;
    }
    parameters->ChangeEnumDeclaration(OXTYPE_FONTNAME, text.c_str());
}

const char* OXFontManager::GetFaceName(int faceIndex)
{
    OXParameterManager* parameters = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!parameters)
        return nullptr;
    const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
    if (!faces || faceIndex < 0 || faceIndex >= faces->Count)
        return nullptr;
    // Without installed faces the enumeration keeps its empty registration,
    // one value of empty name: that is no face.
    for (int entry = 0; entry < faces->Count; ++entry)
        if (faces->Values[entry] == faceIndex)
            return faces->Names[entry] && faces->Names[entry][0] ? faces->Names[entry] : nullptr;
    return nullptr;
}

// Expects the 1-based index that the removed font had, and is called once per removal. With index
// 2, a stored 2 becomes 0, a 3 becomes 2 and a 1 is left unwritten. Local and output parameters
// are the two classes visited.
void OXFontManager::RenumberFontTypeValues(int index)
{
    if (!m_Context)
        return;
    for (const OX_CLASSID classId : {OXCID_PARAMETERLOCAL, OXCID_PARAMETEROUT}) {
        const int count = m_Context->GetObjectsCountByClassID(classId);
        const OX_ID* ids = m_Context->GetObjectsListByClassID(classId);
        for (int entry = 0; ids && entry < count; ++entry) {
            auto* parameter = dynamic_cast<OXParameter*>(m_Context->GetObjectA(ids[entry]));
            if (!parameter || parameter->GetGUID() != OXTYPE_FONTTYPE)
                continue;
            const auto* stored = static_cast<const int*>(parameter->GetReadDataPtr(0));
            if (!stored)
                continue;
            int value = *stored;
            if (value == index)
                value = 0;
            else if (value > index)
                value -= 1;
            else
                continue;
            parameter->SetValue(&value, sizeof(value));
        }
    }
}

template <class Removed>
bool OXFontManager::RemoveFontsWhere(Removed&& removed)
{
    bool any = false;
    // The position advances only when a font stays, since a removal moves the next font into the
    // same place. Renumbering after each removal keeps values in step: if the first two of three
    // fonts go, a stored 3 becomes 2 and then 1, while a stored 2 becomes 1 and then 0.
    for (size_t position = 0; position < Fonts.size();) {
        if (!removed(TextureOf(m_Context, Fonts[position]->Texture))) {
            ++position;
            continue;
        }
        RemoveFontAt(position);
        RenumberFontTypeValues(static_cast<int>(position) + 1);
        any = true;
    }
    // The enumeration would otherwise still offer the fonts that went.
    if (any)
        UpdateFontTypeEnum();
    return any;
}

void OXFontManager::RemoveStaleFonts()
{
    RemoveFontsWhere([](OXTexture* texture) { return !texture || texture->IsDynamic(); });
}

void OXFontManager::ClearTextRequests()
{
    // The queues point into TextRequests, so they are emptied before the requests go. Each text is
    // an array the request does not free itself, hence the explicit delete[].
    Texts2D.clear();
    Texts3D.clear();
    for (auto& entry : TextRequests)
        delete[] entry.second->Text;
    TextRequests.clear();
}

OXERROR OXFontManager::OnOXInit()
{
    RegisterFontType();
    FillFontNames();
    return OX_OK;
}

OXERROR OXFontManager::PreProcess()
{
    // Only the queued pointers are dropped; the requests stay in TextRequests and can be queued
    // again in a later frame.
    Texts2D.clear();
    Texts3D.clear();
    Rectangles.clear();
    // Reset first, so that a frame without an input manager or a player render context reports no
    // entity instead of the previous one.
    EntityUnderMouse = nullptr;
    auto* input = m_Context ? dynamic_cast<OXInputManager*>(m_Context->GetManagerByGuid(INPUT_MANAGER_GUID)) : nullptr;
    if (!input)
        return OX_OK;
    Nu2DVector mouse;
    input->GetMousePosition(&mouse, 0);
    if (OXRenderContext* renderContext = m_Context->GetPlayerRenderContext()) {
        NuRect window;
        renderContext->GetWindowRect(&window, 0);
        // The window's corner is added before picking: a mouse at (10, 20) in a window whose
        // corner is at (100, 50) is picked at (110, 70).
        mouse.x += window.left;
        mouse.y += window.top;
        EntityUnderMouse = renderContext->Pick2D(mouse);
    }
    return OX_OK;
}

OXERROR OXFontManager::OnPostRender(OXRenderContext* renderContext)
{
    DrawTexts3D(renderContext);
    return OX_OK;
}

OXERROR OXFontManager::OnPostSpriteRender(OXRenderContext* renderContext)
{
    // Texts are drawn before rectangles, so the order of these two calls decides which is painted
    // later where they overlap.
    DrawTexts2D(renderContext);
    DrawQueuedRectangles(renderContext);
    return OX_OK;
}

OXERROR OXFontManager::PostLoad()
{
    // LoadData sets the flag when it adds a font; the glyphs of all fonts are then computed here,
    // once per load, and the flag is cleared.
    if (FontsLoaded) {
        for (OXTextureFont* font : Fonts)
            font->ComputeGlyphs();
        FontsLoaded = 0;
    }
    return OX_OK;
}

OXERROR OXFontManager::OnOXReset()
{
    RemoveStaleFonts();
    ClearTextRequests();
    return OX_OK;
}

OXERROR OXFontManager::PostClearAll()
{
    RegisterFontType();
    RemoveStaleFonts();
    ClearTextRequests();
    DeleteSystemFonts();
    return OX_OK;
}

// The ids passed in are not used; objects are looked up again and asked whether they are marked
// for deletion. An entity that can no longer be found counts as gone, but a font whose texture is
// already missing is left to RemoveStaleFonts.
OXERROR OXFontManager::SequenceToBeDeleted(OX_ID*, int)
{
    RemoveFontsWhere([](OXTexture* texture) { return texture && texture->IsToBeDeleted(); });
    const auto gone = [this](OX_ID id) {
        OXObject* object = m_Context ? m_Context->GetObjectA(id) : nullptr;
        return !object || object->IsToBeDeleted();
    };
    for (auto entry = CompiledTexts.begin(); entry != CompiledTexts.end();)
        entry = gone(entry->first) ? CompiledTexts.erase(entry) : std::next(entry);
    const auto requestGone = [&gone](const TextRequest* request) { return gone(request->EntityId); };
    // Both queues are filtered while the requests still exist, because the test reads EntityId
    // through the queued pointer. Freeing the requests first would leave dangling pointers here
    // and in the later drawing.
    Texts2D.erase(std::remove_if(Texts2D.begin(), Texts2D.end(), requestGone), Texts2D.end());
    Texts3D.erase(std::remove_if(Texts3D.begin(), Texts3D.end(), requestGone), Texts3D.end());
    for (auto entry = TextRequests.begin(); entry != TextRequests.end();) {
        if (gone(entry->first)) {
            delete[] entry->second->Text;
            entry = TextRequests.erase(entry);
        } else {
            ++entry;
        }
    }
    return OX_OK;
}

// The list is not emptied here but in PreProcess, so a second render in the same frame draws the
// same rectangles again.
void OXFontManager::DrawQueuedRectangles(OXRenderContext* renderContext)
{
    if (Rectangles.empty() || !renderContext)
        return;
    NuRect saved;
    renderContext->GetViewRect(&saved);
    NuRect window;
    renderContext->GetWindowRect(&window, 0);
    // The view covers the whole window with its origin at 0, 0, so queued coordinates are relative
    // to the window's corner and not to the current view, which is restored at the end.
    NuRect whole(0.0f, 0.0f, window.right - window.left, window.bottom - window.top);
    renderContext->SetViewRect(whole);
    for (const QueuedRectangle& rectangle : Rectangles) {
        if (rectangle.BorderSize == 0.0f) {
            DrawFilledRectangle(renderContext, rectangle.Color, rectangle.Material, &rectangle.Rect, &rectangle.UV);
        } else if (rectangle.BorderSize < 0.0f) {
            DrawRectangleBorder(renderContext, rectangle.BorderColor, rectangle.Material, &rectangle.Rect,
                                -rectangle.BorderSize);
        } else {
            const float size = rectangle.BorderSize;
            // The interior shrinks by the border on each side, so the fill and its UV range lie
            // inside the border: size 2 on 10, 10, 50, 30 fills 12, 12, 48, 28. The border itself
            // is drawn from the full rectangle.
            const NuRect inner(rectangle.Rect.left + size, rectangle.Rect.top + size, rectangle.Rect.right - size,
                               rectangle.Rect.bottom - size);
            DrawFilledRectangle(renderContext, rectangle.Color, rectangle.Material, &inner, &rectangle.UV);
            DrawRectangleBorder(renderContext, rectangle.BorderColor, rectangle.Material, &rectangle.Rect, size);
        }
    }
    renderContext->SetViewRect(saved);
}
