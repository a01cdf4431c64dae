#pragma once
// An image the rasterizers hold as a device texture, in the pixel format
// the render options ask for.
#include "NuImageDescEx.h"
#include "OXBeObject.h"

class OXRasterizerContext;

class ROXTexture : public OXBeObject
{
public:
    explicit ROXTexture(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    NU_PIXELFORMAT GetDesiredVideoFormat() const { return m_DesiredVideoFormat; }
    void SetDesiredVideoFormat(NU_PIXELFORMAT format) { m_DesiredVideoFormat = format; }
    void FreeVideoMemory() { m_RasterizerContext = nullptr; }
    // The rasterizer context whose device holds the texture, or null.
    OXRasterizerContext* GetRasterizerContext() const { return m_RasterizerContext; }
    void SetRasterizerContext(OXRasterizerContext* context) { m_RasterizerContext = context; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Texture"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 31;

private:
    NU_PIXELFORMAT m_DesiredVideoFormat = _16_ARGB1555;
    OXRasterizerContext* m_RasterizerContext = nullptr;
};
