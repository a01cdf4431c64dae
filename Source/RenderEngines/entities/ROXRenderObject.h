#pragma once
// Base of every object a render context draws: its render-context bits and
// its render callbacks.
#include "OXRenderObject.h"

#include <cstdint>

class OXRenderCallbackList;
class ROXRenderContext;

class ROXRenderObject : public virtual OXRenderObject
{
public:
    explicit ROXRenderObject(OXContext* context, const char* name = nullptr) : OXRenderObject(context, name) {}
    ~ROXRenderObject() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    int CanBeHide() override { return 2; }
    int GetMemoryOccupation() override;

    int IsInRenderContext(OXRenderContext* renderContext) override;
    int IsRootObject() override { return 1; }
    int IsToBeRendered() override { return 1; }
    void SetZOrder(int) override {}
    int GetZOrder() override { return 0; }
    int IsToBeRenderedLast() override { return 0; }
    int AddPreRenderCallback(OXRenderCallback function, void* argument, int temporary = 0) override;
    int RemovePreRenderCallback(OXRenderCallback function, void* argument) override;
    int SetRenderCallback(OXRenderCallback function, void* argument) override;
    int RemoveRenderCallback() override;
    int AddPostRenderCallback(OXRenderCallback function, void* argument, int temporary = 0) override;
    int RemovePostRenderCallback(OXRenderCallback function, void* argument) override;
    void RemoveAllCallbacks() override;

    // The bits of the render contexts the object is attached to. A 3D
    // entity also carries the mask into its scene-graph node, created on the
    // first attachment when the entity has none.
    uint32_t GetRenderContextMask() const { return m_RenderContextMask; }
    void AddToRenderContext(ROXRenderContext* renderContext);
    void RemoveFromRenderContext(ROXRenderContext* renderContext);
    OXRenderCallbackList* GetCallbacks() const { return m_Callbacks; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Render Object"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXRenderObject* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 47;

protected:
    OXRenderCallbackList* EnsureCallbacks();
    void UpdateSceneGraphMask(ROXRenderContext* renderContext, int create);

    uint32_t m_RenderContextMask = 0;
    OXRenderCallbackList* m_Callbacks = nullptr;
};
