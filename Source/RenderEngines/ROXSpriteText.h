/*
 * Inherits the video format and rasterizer context handling of ROXSprite and replaces its class
 * identity.
 */
#pragma once
// A sprite whose image is drawn text.
#include "ROXSprite.h"

class ROXSpriteText : public ROXSprite
{
public:
    // ROXSprite's own initialiser for the virtual base OXRenderObject is skipped when a sprite
    // text is built, so it is repeated here.
    explicit ROXSpriteText(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXSprite(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "SpriteText"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 29;
};
