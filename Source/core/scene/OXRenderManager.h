#pragma once
// The render engine's manager as hosts and the core see it. The render
// engine registers the implementation under RENDER_MANAGER_GUID. The
// operations keep their slot order, since the render engine is built
// separately; those the core itself needs are pure.
#include "OXBaseManager.h"

class OXRenderContext;
class OXVertexBuffer;
struct OXRenderDriverDesc;
struct OXEffectDescription;
struct NuImageDescEx;
struct OXPOINT;
struct OXRECT;

class OXRenderManager : public OXBaseManager
{
public:
    OXRenderManager(OXContext* context, const char* name) : OXBaseManager(context, RENDER_MANAGER_GUID, name) {}

    virtual int GetRenderDriverCount() { return 0; }
    virtual OXRenderDriverDesc* GetRenderDriverDescription(int) { return nullptr; }
    virtual void GetDesiredTexturesVideoFormat(NuImageDescEx&) {}
    virtual void SetDesiredTexturesVideoFormat(const NuImageDescEx&) {}
    virtual OXRenderContext* GetRenderContext(int index) = 0;
    virtual OXRenderContext* GetRenderContextFromPoint(const OXPOINT&) { return nullptr; }
    virtual int GetRenderContextCount() = 0;
    virtual void RenderAllContexts() {}
    virtual void FlushTextures() {}
    virtual OXRenderContext* CreateRenderContext(void*, int = 0, OXRECT* = nullptr, int = 0, int = -1, int = -1,
                                                 int = -1, int = 0)
    {
        return nullptr;
    }
    virtual OXERROR DestroyRenderContext(OXRenderContext* renderContext) = 0;
    virtual void RemoveRenderContext(OXRenderContext*) {}
    virtual OXVertexBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void DestroyVertexBuffer(OXVertexBuffer*) {}
    virtual void SetRenderOptions(const char*, int) {}
    virtual const OXEffectDescription* GetEffectDescription(int) { return nullptr; }
    virtual int GetEffectCount() { return 0; }
    virtual int AddEffect(const OXEffectDescription&) { return -1; }
};
