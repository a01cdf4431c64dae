/*
 * Holds the level's current scene and a one-slot request for the next one. SetNextActiveScene only
 * stores the request; the change takes effect when PreProcess runs, so GetCurrentScene gives the
 * old scene until then. Registration and the checked cast share m_ClassID.
 */
#include "OXLevel.h"

#include "OXClassRegistry.h"

OX_CLASSID OXLevel::m_ClassID = 21;

OXLevel::OXLevel(OXContext* context, const char* name) : OXBeObject(context, name) {}

OXLevel::~OXLevel() = default;

OX_CLASSID OXLevel::GetClassID() { return m_ClassID; }

void OXLevel::ActivateAllScript() { m_ResetPending = 0; }

// A second call before PreProcess replaces the first request, and a null scene cancels it.
void OXLevel::SetNextActiveScene(OXScene* scene, uint32_t activityFlags, uint32_t resetFlags)
{
    m_NextActiveScene = scene;
    m_NextActivityFlags = activityFlags;
    m_NextResetFlags = resetFlags;
}

OXERROR OXLevel::PreProcess()
{
    // Without a request the current scene stays as it is.
    if (m_NextActiveScene) {
        m_CurrentScene = m_NextActiveScene;
        // Emptied so that one request is taken up once.
        m_NextActiveScene = nullptr;
    }
    return OX_OK;
}

OXObject* OXLevel::CreateInstance(OXContext* context) { return new OXLevel(context); }

const char* OXLevel::GetClassNameA() { return "Level"; }

void OXLevel::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x10584787, 0x76932F77));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_SCENE);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_PLACE);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_RENDERCONTEXT);
}

// The class adds no dependency options of its own.
const char* OXLevel::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXLevel::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

OXLevel* OXLevel::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXLevel*>(object) : nullptr;
}
