/*
 * Supplies the neutral behaviour of a manager: the event handlers do nothing and report OX_OK, and
 * the function mask is zero. A derived class therefore overrides a handler together with
 * GetValidFunctionsMask, because the context builds its event lists from that mask alone.
 * Construction stores the context and a private copy of the name but registers nothing, while
 * destruction takes the manager out of the context again.
 */
#include "OXBaseManager.h"

#include "OXContext.h"
#include "OXUtilities.h"

namespace {

char* CopyName(const char* name) { return OXStrdup(name); }

} // namespace

OXBaseManager::OXBaseManager(OXContext* context, OXGUID guid, const char* name)
    : m_ManagerGuid(guid), m_ManagerName(CopyName(name)), m_Context(context)
{
    m_Profiler.Reset();
}

OXBaseManager::~OXBaseManager()
{
    // A context that is going away deletes its managers itself and empties its tables afterwards,
    // so they leave those tables alone. At other times the manager must be taken out here, or the
    // context would keep a pointer to freed memory.
    if (m_Context && !m_Context->IsBeingDestroyed())
        m_Context->UnRegisterManager(this);
    OXDeletePointer(m_ManagerName);
}

OXStateChunk* OXBaseManager::SaveData(OXFile*) { return nullptr; }
OXERROR OXBaseManager::LoadData(OXStateChunk*, OXFile*) { return OX_OK; }
OXERROR OXBaseManager::PreClearAll() { return OX_OK; }
OXERROR OXBaseManager::PostClearAll() { return OX_OK; }
OXERROR OXBaseManager::PreProcess() { return OX_OK; }
OXERROR OXBaseManager::PostProcess() { return OX_OK; }
OXERROR OXBaseManager::SequenceAddedToScene(OXScene*, OX_ID*, int) { return OX_OK; }
OXERROR OXBaseManager::SequenceRemovedFromScene(OXScene*, OX_ID*, int) { return OX_OK; }
OXERROR OXBaseManager::PreLaunchScene(OXScene*, OXScene*) { return OX_OK; }
OXERROR OXBaseManager::PostLaunchScene(OXScene*, OXScene*) { return OX_OK; }
OXERROR OXBaseManager::OnOXInit() { return OX_OK; }
OXERROR OXBaseManager::OnOXEnd() { return OX_OK; }
OXERROR OXBaseManager::OnOXReset() { return OX_OK; }
OXERROR OXBaseManager::OnOXPostReset() { return OX_OK; }
OXERROR OXBaseManager::OnOXPause() { return OX_OK; }
OXERROR OXBaseManager::OnOXPlay() { return OX_OK; }
OXERROR OXBaseManager::SequenceToBeDeleted(OX_ID*, int) { return OX_OK; }
OXERROR OXBaseManager::SequenceDeleted(OX_ID*, int) { return OX_OK; }
OXERROR OXBaseManager::PreLoad() { return OX_OK; }
OXERROR OXBaseManager::PostLoad() { return OX_OK; }
OXERROR OXBaseManager::PreSave() { return OX_OK; }
OXERROR OXBaseManager::PostSave() { return OX_OK; }
OXERROR OXBaseManager::OnPreCopy(OXDependenciesContext&) { return OX_OK; }
OXERROR OXBaseManager::OnPostCopy(OXDependenciesContext&) { return OX_OK; }
OXERROR OXBaseManager::OnPreRender(OXRenderContext*) { return OX_OK; }
OXERROR OXBaseManager::OnPostRender(OXRenderContext*) { return OX_OK; }
OXERROR OXBaseManager::OnPostSpriteRender(OXRenderContext*) { return OX_OK; }
int OXBaseManager::GetFunctionPriority(OXMANAGER_FUNCTIONS) { return 0; }
uint32_t OXBaseManager::GetValidFunctionsMask() { return 0; }

void OXBaseManager::StartProfile() { m_Profiler.Reset(); }

// Adds to the total instead of replacing it: spans of 2 and 3 between StartProfile and StopProfile
// give 5, until SetProcessingTime sets a new value.
void OXBaseManager::StopProfile() { m_ProcessingTime += m_Profiler.Current(); }

// The copy is not registered with the context, whose table goes on pointing at the original.
OXBaseManager::OXBaseManager(const OXBaseManager& other)
    : m_ManagerGuid(other.m_ManagerGuid), m_ManagerName(CopyName(other.m_ManagerName)), m_Context(other.m_Context),
      m_ProcessingTime(other.m_ProcessingTime), m_Profiler(other.m_Profiler)
{
}

OXBaseManager& OXBaseManager::operator=(const OXBaseManager& other)
{
    if (&other != this) {
        char* name = CopyName(other.m_ManagerName);
        OXDeletePointer(m_ManagerName);
        m_ManagerName = name;
        // The context files managers under this guid, so the target should not be registered while
        // its guid changes.
        m_ManagerGuid = other.m_ManagerGuid;
        m_Context = other.m_Context;
        m_ProcessingTime = other.m_ProcessingTime;
        m_Profiler = other.m_Profiler;
    }
    return *this;
}

OXObject* OXBaseManager::OXGetObject(OX_ID id) { return m_Context->GetObjectA(id); }

OXERROR OXBaseManager::OXDestroyObject(OX_ID id, uint32_t options, OXDependencies* dependencies)
{
    return m_Context->DestroyObject(id, options, dependencies);
}

OXERROR OXBaseManager::OXDestroyObject(OXObject* object, uint32_t options, OXDependencies* dependencies)
{
    return m_Context->DestroyObject(object, options, dependencies);
}

OXERROR OXBaseManager::OXDestroyObjects(OX_ID* ids, int count, uint32_t options, OXDependencies* dependencies)
{
    return m_Context->DestroyObjects(ids, count, options, dependencies);
}
