#pragma once
// A sprite whose image is one line of text drawn with a system font over
// the sprite's transparent colour, redrawn whenever the text, the font, the
// colours or the alignment change.
#include "OXSpriteText.h"
#include "ROXSprite.h"

#include <cstdint>
#include <string>

class ROXSpriteText : public ROXSprite, public virtual OXSpriteText
{
public:
    // Set in the alignment word once the image has been drawn.
    static constexpr uint32_t AlignmentDrawn = 0x10000;

    explicit ROXSpriteText(OXContext* context, const char* name = nullptr);
    ~ROXSpriteText() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    int Render(OXRenderContext* renderContext) override;

    void SetText(const char* text) override;
    const char* GetText() override { return m_HasText ? m_Text.c_str() : nullptr; }
    void SetTextColor(uint32_t color) override;
    uint32_t GetTextColor() override { return m_TextColor; }
    void SetBackgroundColor(uint32_t color) override;
    uint32_t GetBackgroundColor() override { return m_BackgroundColor; }
    void SetFont(const char* faceName, int size, int weight = 400, int italic = 0, int underline = 0) override;
    void SetAlign(uint32_t alignment) override;
    uint32_t GetAlign() override { return m_Alignment & 0xFFFF; }

    // The font handle, null when none could be made.
    void* GetFontHandle() const { return m_Font; }
    // Draws the text into the current image slot.
    void DrawTextImage();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "SpriteText"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXSpriteText* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 29;

private:
    std::string m_Text;
    bool m_HasText = false;
    std::string m_FontName;
    int32_t m_FontSize = 12;
    int32_t m_FontWeight = 400;
    int32_t m_FontItalic = 0;
    int32_t m_FontUnderline = 0;
    uint32_t m_TextColor = 0xFFFFFFFF;
    uint32_t m_BackgroundColor = 0;
    void* m_Font = nullptr;
    uint32_t m_Alignment = 1;
};
