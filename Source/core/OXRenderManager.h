#pragma once
// What the core needs of the render engine's manager: its render contexts.
// The render engine registers the implementation under RENDER_MANAGER_GUID.
#include "OXBaseManager.h"

class OXRenderContext;

class OXRenderManager : public OXBaseManager
{
public:
    OXRenderManager(OXContext* context, const char* name) : OXBaseManager(context, RENDER_MANAGER_GUID, name) {}

    virtual int GetRenderContextCount() = 0;
    virtual OXRenderContext* GetRenderContext(int index) = 0;
    virtual OXERROR DestroyRenderContext(OXRenderContext* renderContext) = 0;
};
