#pragma once
// Base of every object a render context draws.
#include "OXBeObject.h"

#include <cstdint>

class ROXRenderContext;

class ROXRenderObject : public OXBeObject
{
public:
    explicit ROXRenderObject(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    // The bits of the render contexts the object is attached to.
    uint32_t GetRenderContextMask() const { return m_RenderContextMask; }
    int IsInRenderContext(ROXRenderContext* renderContext) const;
    virtual void AddToRenderContext(ROXRenderContext* renderContext);
    virtual void RemoveFromRenderContext(ROXRenderContext* renderContext);
    // Whether a draw pass has anything to draw for the object.
    virtual int IsToBeRendered() { return 0; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Render Object"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXRenderObject* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 47;

protected:
    uint32_t m_RenderContextMask = 0;
};
