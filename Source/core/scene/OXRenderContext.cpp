/*
 * Ties a render context's lifetime to the player slot of its OXContext: the constructor takes the
 * slot only when it is empty, and the destructor empties it only while it still names this object.
 */
#include "OXRenderContext.h"

#include "OXClassRegistry.h"
#include "OXContext.h"

OXRenderContext::OXRenderContext(OXContext* context, const char* name) : OXObject(context, name)
{
    if (m_Context && !m_Context->GetPlayerRenderContext())
        m_Context->SetPlayerRenderContext(this);
}

OXRenderContext::~OXRenderContext()
{
    if (m_Context && m_Context->GetPlayerRenderContext() == this)
        m_Context->SetPlayerRenderContext(nullptr);
}

int OXRenderContext::GetStageTexture(int) { return 0; }

void OXRenderContext::SetStageTexture(int, int) {}

OXRenderContext* OXRenderContext::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_RENDERCONTEXT) ? static_cast<OXRenderContext*>(object) : nullptr;
}
