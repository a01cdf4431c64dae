#pragma once
// A 2D entity showing an image, held by the rasterizers as device tiles in
// the pixel format the render options ask for.
#include "NuImageDescEx.h"
#include "ROX2dEntity.h"

class OXRasterizerContext;

class ROXSprite : public ROX2dEntity
{
public:
    explicit ROXSprite(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX2dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    NU_PIXELFORMAT GetDesiredVideoFormat() const { return m_DesiredVideoFormat; }
    void SetDesiredVideoFormat(NU_PIXELFORMAT format) { m_DesiredVideoFormat = format; }
    void FreeVideoMemory() { m_RasterizerContext = nullptr; }
    // The rasterizer context whose device holds the sprite, or null.
    OXRasterizerContext* GetRasterizerContext() const { return m_RasterizerContext; }
    void SetRasterizerContext(OXRasterizerContext* context) { m_RasterizerContext = context; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Sprite"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 28;

private:
    NU_PIXELFORMAT m_DesiredVideoFormat = _16_ARGB1555;
    OXRasterizerContext* m_RasterizerContext = nullptr;
};
