#pragma once
// A sprite whose image is one line of text drawn with a system font over
// the sprite's transparent colour. The render engine implements it.
#include "OXSprite.h"

#include <cstdint>

class OXSpriteText : public virtual OXSprite
{
public:
    static constexpr OX_CLASSID ClassID = 29;

    virtual void SetText(const char* text) = 0;
    // Null when there is no text.
    virtual const char* GetText() = 0;
    virtual void SetTextColor(uint32_t color) = 0;
    virtual uint32_t GetTextColor() = 0;
    virtual void SetBackgroundColor(uint32_t color) = 0;
    virtual uint32_t GetBackgroundColor() = 0;
    // A positive size is in points, a negative one a character height in pixels.
    virtual void SetFont(const char* faceName, int size, int weight = 400, int italic = 0, int underline = 0) = 0;
    // The flags of the "Sprite Text Alignment" parameter type.
    virtual void SetAlign(uint32_t alignment) = 0;
    virtual uint32_t GetAlign() = 0;

    static OXSpriteText* Cast(OXObject* object);
};
