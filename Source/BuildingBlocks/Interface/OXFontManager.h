#pragma once
// The texture-font manager: it owns the texture fonts and hands them out by
// a 1-based index, keeps the GDI fonts it makes from installed faces,
// declares the "Font Type" and "Font Name" enumerations, saves the fonts
// with a composition, draws the texts and rectangles that blocks queue in a
// frame, and finds the 2D entity under the mouse. The game toolbox calls
// its seven operations through their slots.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CompiledText.h"
#include "InterfaceTypes.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXBaseManager.h"

class OX2dEntity;
class OXMaterial;
class OXRenderContext;
class OXTexture;
class OXTextureFont;
struct NUABC;

constexpr const char* FontManagerName = "Font Manager";

class OXFontManager : public OXBaseManager
{
public:
    // Throws the text pointer of its failure when no measuring context can be made.
    explicit OXFontManager(OXContext* context);
    ~OXFontManager() override;

    virtual int CreateTextureFont(const char* name, OXTexture* texture, NuRect* bounds,
                                  const Nu2DVector* characterNumber, int fixed, int firstCharacter, float spaceSize);
    virtual int GetFontIndex(const char* name);
    virtual OXTextureFont* GetFont(int index);
    virtual int CreateSystemFont(const char* name, int faceIndex, int weight, int italic, int underline,
                                 int resolution, int size);
    virtual OXTexture* CreateFontTexture(int faceIndex, int resolution, int fullCharset, int weight, int italic,
                                         int underline, int controlCharacters, int dynamic, int size);
    virtual void DrawText(OXRenderContext* renderContext, int fontIndex, const char* text, const Nu2DVector* position,
                          const Nu2DVector* scale, uint32_t color, uint32_t endColor);
    virtual void DeleteFont(int index);

    OXStateChunk* SaveData(OXFile* file) override;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override;
    OXERROR PostClearAll() override;
    OXERROR PreProcess() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXReset() override;
    OXERROR PostLoad() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    OXERROR OnPostRender(OXRenderContext* renderContext) override;
    OXERROR OnPostSpriteRender(OXRenderContext* renderContext) override;
    uint32_t GetValidFunctionsMask() override;

    void QueueText(OX_ID entityId, int fontIndex, const char* text, const Nu2DVector& scale, uint32_t color,
                   uint32_t endColor, int alignment, const NuRect* rect, OXMaterial* backgroundMaterial, int flags);
    void QueueRectangle(const QueuedRectangle& rectangle) { Rectangles.push_back(rectangle); }
    void DrawQueuedRectangles(OXRenderContext* renderContext);
    void DrawTexts2D(OXRenderContext* renderContext);
    void DrawTexts3D(OXRenderContext* renderContext);
    CompiledText* CreateCompiledText(OX_ID entityId);
    CompiledText* GetCompiledText(OX_ID entityId);
    void DeleteCompiledText(OX_ID entityId);
    int LayoutTextRequest(OXRenderContext* renderContext, OX2dEntity* entity, TextRequest* request,
                          OXTextureFont* font, CompiledText* frameBuffer, CompiledText* compiled);

    void DeleteSystemFont(const char* name);
    int SelectSystemFont(const char* name);
    int HasSystemFont(const char* name) const;
    int IsTrueTypeSelected();
    int GetCharABCWidths(int first, int last, NUABC* widths);
    int GetCharWidths(int first, int last, int* widths);

    void ClearLines() { Lines.clear(); }
    void AddLine(const TextLine& line) { Lines.push_back(line); }
    TextLine* GetLine(int position)
    {
        return position >= 0 && static_cast<size_t>(position) < Lines.size() ? &Lines[static_cast<size_t>(position)]
                                                                             : nullptr;
    }
    int GetLineCount() const { return static_cast<int>(Lines.size()); }
    int GetFontCount() const { return static_cast<int>(Fonts.size()); }
    void UpdateFontTypeEnum();
    // The face names of "Font Name", in their index order.
    const char* GetFaceName(int faceIndex);

    int RelativeSpacing = 0;
    OX2dEntity* EntityUnderMouse = nullptr;
    std::vector<OXTextureFont*> Fonts;
    std::vector<TextLine> Lines;
    std::vector<QueuedRectangle> Rectangles;
    std::vector<TextRequest*> Texts2D;
    std::vector<TextRequest*> Texts3D;
    std::unordered_map<OX_ID, std::unique_ptr<CompiledText>> CompiledTexts;
    std::unordered_map<OX_ID, std::unique_ptr<TextRequest>> TextRequests;
    int FontsLoaded = 0;
    std::unique_ptr<CompiledText> FrameTextBuffer;
    void* DC = nullptr;
    std::unordered_map<std::string, void*> SystemFonts;

private:
    void RegisterFontType();
    void FillFontNames();
    // Destroys a texture that only the font at skipped used, when it is dynamic.
    void ReleaseTexture(OX_ID textureId, const OXTextureFont* skipped, const OXTexture* kept);
    void RemoveFontAt(size_t position);
    // Renumbers the stored "Font Type" values after the font of index went.
    void RenumberFontTypeValues(int index);
    // Removes the fonts whose texture (null when gone) the predicate picks,
    // renumbering the "Font Type" values as it goes; whether any went.
    template <class Removed>
    bool RemoveFontsWhere(Removed&& removed);
    // The fonts whose texture is gone or dynamic.
    void RemoveStaleFonts();
    void ClearTextRequests();
    void DeleteSystemFonts();
    void ExecuteCommands(OXRenderContext* renderContext);
    void ReplayCompiledText(OXTextureFont* font, TextRequest* request, CompiledText* compiled);
    void AppendGlyphCommand(const TextCommand& command);
};

// "FONT_", the face and the suffixes of the arguments.
std::string FontTextureName(const char* face, int resolution, int size, int fullCharset, int controlCharacters,
                            int weight, int italic, int underline);

// The layout hash of a 2D request: its text's hash continued over the inputs of its layout.
uint32_t ComputeLayoutHash(OXTextureFont* font, TextRequest* request, OXRenderContext* renderContext);
