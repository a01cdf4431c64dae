/*
 * Ties a composition together: a list of scenes, one level scene that holds the global objects,
 * and the render contexts that show the current scene. The level, current and next scenes are kept
 * as ids and looked up on use, while the listed scenes and render contexts are kept as pointers
 * that must be checked before objects are deleted. A scene change is recorded by
 * SetNextActiveScene, picked up by PreProcess and carried out by LaunchScene, whose order of steps
 * matters. Save nests the level scene inside the level's own chunk, and Load reads that back into
 * the level scene the constructor made.
 */
#include "OXLevel.h"

#include <new>

#include "OXAttributeManager.h"
#include "OXBaseManager.h"
#include "OXBehavior.h"
#include "OXBehaviorManager.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXCamera.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXRenderObject.h"
#include "OXScriptHelpers.h"
#include "OXStateChunk.h"
#include "XString.h"

OX_CLASSID OXLevel::m_ClassID = OXCID_LEVEL;

namespace {

constexpr OXGUID LevelParameterType(0x10584787, 0x76932F77);
constexpr int LevelPriority = 32000;

// Chunk identifiers.
constexpr uint32_t ScenesIdentifier = 0x20000000;
// The identifiers mark sections of saved levels, so they have to stay the same for Load to find
// them.
constexpr uint32_t LevelSceneIdentifier = 0x80000000;
constexpr uint32_t InactiveManagersIdentifier = 0x2000;
constexpr uint32_t DuplicateManagersIdentifier = 0x4000;

// Bytes a GUID takes in the inactive-manager section.
constexpr int GuidBytes = 8;
constexpr int LevelOwnSize = 72;
constexpr int SlotSize = 8;
// Operation mode of the walk that finds the objects nothing uses.
constexpr int FindUsedMode = 5;
constexpr uint32_t NewSceneMessage = 15;
// The render option that marks the level's main render context.
constexpr uint32_t MainRenderContextOption = 0x10000;

// ComputeObjectList returns a reference, so its empty answer has to outlive the call.
const XObjectPointerArray EmptyList;

} // namespace

OXLevel::OXLevel(OXContext* context, const char* name) : OXBeObject(context, name)
{
    m_Priority = LevelPriority;
    // The level scene exists from construction on, so objects can be added at once. Without a
    // context none is made, and the calls that need it report an error or do nothing.
    CreateLevelScene();
}

OXLevel::~OXLevel()
{
    // The context's current level is cleared only when it is this one, and not while the context
    // itself is being torn down.
    if (m_Context && !m_Context->IsBeingDestroyed() && m_Context->GetCurrentLevel() == this)
        m_Context->SetCurrentLevel(nullptr);
}

OX_CLASSID OXLevel::GetClassID() { return m_ClassID; }

// Looking the id up each time gives null for a scene that has since been destroyed, where a stored
// pointer would dangle.
OXScene* OXLevel::SceneOf(OX_ID id) { return m_Context ? OXScene::Cast(m_Context->GetObjectA(id)) : nullptr; }

// ---------------------------------------------------------------------------
// Objects of the level scene

int OXLevel::AddObject(OXObject* object)
{
    OXSceneObject* sceneObject = OXSceneObject::Cast(object);
    OXScene* levelScene = GetLevelScene();
    // A level is refused here. It enters its scenes only through CreateLevelScene and AddScene,
    // which put it there directly.
    if (!sceneObject || OXIsChildClassOf(object, OXCID_LEVEL) || !levelScene)
        return OXERR_INVALIDPARAMETER;
    levelScene->AddObjectToScene(sceneObject, 1);
    return OX_OK;
}

int OXLevel::RemoveObject(OXObject* object)
{
    OXSceneObject* sceneObject = OXSceneObject::Cast(object);
    OXScene* levelScene = GetLevelScene();
    if (!sceneObject || !levelScene)
        return OXERR_INVALIDPARAMETER;
    levelScene->RemoveObjectFromScene(sceneObject, 1);
    return OX_OK;
}

int OXLevel::RemoveObject(OX_ID id) { return RemoveObject(m_Context ? m_Context->GetObjectA(id) : nullptr); }

int OXLevel::AddPlace(OXSceneObject* place)
{
    if (!place)
        return OXERR_INVALIDPARAMETER;
    place->AddToScene(GetLevelScene(), 1);
    return OX_OK;
}

int OXLevel::RemovePlace(OXSceneObject* place)
{
    if (!place)
        return OXERR_INVALIDPARAMETER;
    place->RemoveFromScene(GetLevelScene(), 1);
    return OX_OK;
}

OXSceneObject* OXLevel::RemovePlace(int index)
{
    OXSceneObject* place = GetPlace(index);
    if (place)
        RemovePlace(place);
    return place;
}

int OXLevel::GetPlaceCount()
{
    OXScene* levelScene = GetLevelScene();
    return levelScene ? levelScene->ComputeObjectList(OXCID_PLACE, 1).Size() : 0;
}

OXSceneObject* OXLevel::GetPlace(int index)
{
    OXScene* levelScene = GetLevelScene();
    if (!levelScene || index < 0)
        return nullptr;
    // The list is requested anew on each call, so an index is only good while the level scene's
    // places stay the same.
    const XObjectPointerArray& places = levelScene->ComputeObjectList(OXCID_PLACE, 1);
    return index < places.Size() ? static_cast<OXSceneObject*>(places[index]) : nullptr;
}

// ---------------------------------------------------------------------------
// Scenes

int OXLevel::AddScene(OXScene* scene)
{
    if (!scene)
        return OXERR_INVALIDPARAMETER;
    // The level's scripts live in every scene.
    scene->SetLevel(this);
    scene->AddObjectToScene(this, 1);
    // For a scene already listed the two links above are simply renewed. Only the second entry and
    // the message to the interface are left out.
    if (m_SceneArray.IsHere(scene))
        return OX_OK;
    m_SceneArray.PushBack(scene);
    if (m_Context)
        m_Context->SendInterfaceMessage(OXUIM_SCENEADDEDTOLEVEL, scene->GetID(), 0);
    return OX_OK;
}

int OXLevel::RemoveScene(OXScene* scene)
{
    if (!scene)
        return OXERR_INVALIDPARAMETER;
    // Removal from the list comes first, as it also tests membership: a scene of another level
    // must keep its link to that level.
    if (!m_SceneArray.Remove(scene))
        return OXERR_NOTFOUND;
    scene->SetLevel(nullptr);
    scene->RemoveObjectFromScene(this, 1);
    return OX_OK;
}

OXScene* OXLevel::RemoveScene(int index)
{
    OXScene* scene = GetScene(index);
    if (scene)
        RemoveScene(scene);
    return scene;
}

OXScene* OXLevel::GetScene(int index)
{
    if (index < 0 || index >= m_SceneArray.Size())
        return nullptr;
    return static_cast<OXScene*>(m_SceneArray[index]);
}

OXScene* OXLevel::GetCurrentScene() { return SceneOf(m_CurrentScene); }

OXScene* OXLevel::GetLevelScene() { return SceneOf(m_LevelScene); }

void OXLevel::CreateLevelScene()
{
    // Nothing happens while the stored id still leads to an object, so Load can call this again
    // without getting a second level scene.
    if (!m_Context || (m_LevelScene && m_Context->GetObjectA(m_LevelScene)))
        return;
    // The scene follows the mode in which the level itself is being created, so a dynamic level
    // gets a dynamic scene.
    const OX_OBJECTCREATION_OPTIONS options = m_Context->IsInDynamicCreationMode() ? OX_CREATE_DYNAMIC : 0;
    OXScene* scene = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, GetName(), options));
    if (!scene)
        return;
    // Known as the level scene first, so the level's scripts keep their reset flag in it.
    m_LevelScene = scene->GetID();
    // Until a launch picks another scene, the level scene is also the current one.
    m_CurrentScene = scene->GetID();
    scene->SetLevel(this);
    scene->AddObjectToScene(this, 1);
}

// ---------------------------------------------------------------------------
// Launching

OXERROR OXLevel::LaunchScene(OXScene* scene, OX_SCENEOBJECTACTIVITY_FLAGS activity, OX_SCENEOBJECTRESET_FLAGS reset)
{
    // A null scene stands for the level scene, which lets ActivateAllScript pass on a current
    // scene that no longer exists.
    OXScene* newScene = scene ? scene : GetLevelScene();
    if (!newScene || !m_Context)
        return OXERR_INVALIDPARAMETER;
    // The main render context's camera survives the launch when it belongs
    // to the new scene; kept by id, since the launch may destroy it.
    OXRenderContext* mainRenderContext = GetRenderContext(0);
    OXCamera* previousCamera = mainRenderContext ? mainRenderContext->GetAttachedCamera() : nullptr;
    const OX_ID previousCameraId = previousCamera ? previousCamera->GetID() : 0;
    OXScene* oldScene = GetCurrentScene();
    // Managers hear of the change while the old scene is still the current one and still running.
    m_Context->ExecuteManagersPreLaunchScene(oldScene, newScene);
    OXBehaviorManager* behaviors = m_Context->GetBehaviorManager();
    // The behavior manager is emptied before the old scene stops. The level goes back in further
    // down, once the current scene has changed and only if it has scripts.
    if (behaviors)
        behaviors->RemoveAllObjects();
    // The last argument is 1 only when the scene really changes. A relaunch of the same scene, as
    // ActivateAllScript does, passes 0.
    if (oldScene)
        oldScene->Stop(&m_RenderContextArray, oldScene != newScene ? 1 : 0);
    // The pending request is cleared before Init runs, so each request launches once. A request
    // made from here on, for instance by a block reacting to the new scene, survives until the
    // next PreProcess.
    m_NextActiveScene = 0;
    // This has to precede Init, so that anything asking for the current scene during it gets the
    // new one.
    m_CurrentScene = newScene->GetID();
    if (behaviors && GetScriptCount() > 0)
        behaviors->AddObject(this);
    newScene->Init(&m_RenderContextArray, activity, reset);
    if (OXAttributeManager* attributes = m_Context->GetAttributeManager())
        attributes->NewActiveScene(newScene);
    // The new scene's textures and sprites go to video memory on first use.
    if (OXRenderManager* renderManager = m_Context->GetRenderManager())
        renderManager->FlushTextures();
    // Both scenes are filled in before the message goes out, so that blocks can read them while
    // handling it. PreviousScene is null when there was no current scene.
    OXBehaviorContext& behaviorContext = m_Context->GetBehaviorContext();
    behaviorContext.CurrentScene = newScene;
    behaviorContext.PreviousScene = oldScene;
    m_Context->WarnAllBehaviors(NewSceneMessage);
    // The main render context is fetched again because the steps above may have changed the list.
    // A camera that is already attached stays. Otherwise the new scene's starting camera is taken,
    // and failing that the previous camera, provided it still exists and belongs to the new scene.
    // If neither is found, the context is left without one.
    if ((mainRenderContext = GetRenderContext(0)) != nullptr && !mainRenderContext->GetAttachedCamera()) {
        OXCamera* camera = OXCamera::Cast(newScene->GetStartingCamera());
        if (!camera && previousCameraId) {
            OXObject* previous = m_Context->GetObjectA(previousCameraId);
            camera = previous && newScene->IsObjectHere(previous) ? OXCamera::Cast(previous) : nullptr;
        }
        if (camera)
            mainRenderContext->AttachViewpointToCamera(camera);
    }
    m_Context->ExecuteManagersPostLaunchScene(oldScene, newScene);
    if (newScene->EnvironmentSettings())
        newScene->ApplyEnvironmentSettings(&m_RenderContextArray);
    return OX_OK;
}

int OXLevel::SetNextActiveScene(OXScene* scene, OX_SCENEOBJECTACTIVITY_FLAGS activity, OX_SCENEOBJECTRESET_FLAGS reset)
{
    // Only the id is stored, so a scene destroyed before the next PreProcess is not launched. A
    // second call replaces the first, and a null scene cancels the request.
    m_NextActiveScene = scene ? scene->GetID() : 0;
    m_NextActivityFlags = activity;
    m_NextResetFlags = reset;
    return OX_OK;
}

OXERROR OXLevel::PreProcess()
{
    // LaunchScene clears the id itself, so the following PreProcess finds nothing to do.
    if (OXScene* next = m_NextActiveScene ? SceneOf(m_NextActiveScene) : nullptr)
        LaunchScene(next, m_NextActivityFlags, m_NextResetFlags);
    return OX_OK;
}

void OXLevel::ActivateAllScript()
{
    // The null test sits in the loop condition because the cast below gives null for objects that
    // cannot own scripts.
    auto activateScripts = [](OXBeObject* object) {
        for (int index = 0; object && index < object->GetScriptCount(); ++index)
            if (OXBehavior* script = object->GetScript(index); script && script->GetType() == 1)
                script->Activate(1, 1);
    };
    // Scripts are collected from three places: the objects of the level scene, the listed scenes
    // as script owners themselves, and the level.
    if (OXScene* levelScene = GetLevelScene())
        for (OXSceneObjectIterator it = levelScene->GetObjectIterator(); !it.End(); ++it)
            activateScripts(OXBeObject::Cast(m_Context->GetObjectA(it.GetObjectID())));
    for (int index = 0; index < m_SceneArray.Size(); ++index)
        activateScripts(GetScene(index));
    activateScripts(this);
    // The mark is cleared before the launch, so a Reset called during the launch is not lost.
    m_ResetPending = 0;
    LaunchScene(GetCurrentScene(), OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_RESET);
}

// ---------------------------------------------------------------------------
// Render contexts

void OXLevel::AddRenderContext(OXRenderContext* renderContext, int main)
{
    // A context already in the list is left where it is, even if main is set. To make it the main
    // one, remove it first and add it again.
    if (!renderContext || m_RenderContextArray.IsHere(renderContext))
        return;
    if (main) {
        // Index 0 is the main place, which LaunchScene reads through GetRenderContext(0). Adding B
        // as main to a list holding A gives B, A.
        m_RenderContextArray.Insert(0, renderContext);
        renderContext->ChangeCurrentRenderOptions(MainRenderContextOption, 0);
        if (m_Context)
            m_Context->SetPlayerRenderContext(renderContext);
    } else {
        // The first argument sets options and the second clears them, so the call for a main
        // context is the mirror image of this one.
        renderContext->ChangeCurrentRenderOptions(0, MainRenderContextOption);
        m_RenderContextArray.PushBack(renderContext);
    }
    OXScene* shown = GetCurrentScene();
    if (!shown)
        shown = GetLevelScene();
    if (!shown)
        return;
    // The scene was filled before this context joined, so the render objects it already holds are
    // handed over here.
    for (OXSceneObjectIterator it = shown->GetObjectIterator(); !it.End(); ++it)
        if (OXRenderObject* object = OXRenderObject::Cast(m_Context ? m_Context->GetObjectA(it.GetObjectID()) : nullptr))
            renderContext->AddObject(object);
    if (shown->EnvironmentSettings())
        shown->ApplyEnvironmentSettings(&m_RenderContextArray);
}

void OXLevel::RemoveRenderContext(OXRenderContext* renderContext)
{
    if (!renderContext)
        return;
    m_RenderContextArray.Remove(renderContext);
    renderContext->ChangeCurrentRenderOptions(0, MainRenderContextOption);
    // The context has already left the list, so index 0 is now the next one in line, or null when
    // none remains.
    if (m_Context && m_Context->GetPlayerRenderContext() == renderContext)
        m_Context->SetPlayerRenderContext(GetRenderContext(0));
}

OXRenderContext* OXLevel::GetRenderContext(int index)
{
    if (index < 0 || index >= m_RenderContextArray.Size())
        return nullptr;
    return static_cast<OXRenderContext*>(m_RenderContextArray[index]);
}

// ---------------------------------------------------------------------------
// Sequences and lists

void OXLevel::BeginAddSequence(int begin)
{
    if (OXScene* levelScene = GetLevelScene())
        levelScene->BeginAddSequence(begin);
}

void OXLevel::BeginRemoveSequence(int begin)
{
    if (OXScene* levelScene = GetLevelScene())
        levelScene->BeginRemoveSequence(begin);
}

const XObjectPointerArray& OXLevel::ComputeObjectList(OX_CLASSID classId, int derived)
{
    // Scenes are answered from the level's own list, which does not contain the level scene unless
    // it was added. For scenes the derived argument plays no part. Other classes are looked up in
    // the level scene alone.
    if (OXIsChildClassOf(classId, OXCID_SCENE))
        return m_SceneArray;
    OXScene* levelScene = GetLevelScene();
    return levelScene ? levelScene->ComputeObjectList(classId, derived) : EmptyList;
}

// ---------------------------------------------------------------------------
// Merging

OXERROR OXLevel::Merge(OXLevel* other, int asScene)
{
    if (!other || other == this || !m_Context)
        return OXERR_INVALIDPARAMETER;
    // With asScene the other level's level scene lives on as an ordinary scene of this level and
    // takes over that level's role. Otherwise its contents go into this level's scene. In both
    // cases the other level's listed scenes move here at the end.
    OXScene* otherLevelScene = other->GetLevelScene();
    OXBeObject* target = this;
    if (asScene) {
        if (!otherLevelScene)
            return OXERR_INVALIDPARAMETER;
        OXMoveAllScripts(other, otherLevelScene);
        OXCopyAllAttributes(other, otherLevelScene);
        if (!otherLevelScene->GetName())
            otherLevelScene->SetName("Merged Scene");
        AddScene(otherLevelScene);
        // The other level must let go of the scene, which now belongs to this level's list.
        other->m_LevelScene = 0;
        // The order of the two passes matters. Parameters typed as a level are pointed at this
        // level first, since a scene cannot stand in for one. The wider pass below then sends the
        // remaining references to the target.
        OXRemapObjectParameterValue(m_Context, other->GetID(), GetID(), OXCID_LEVEL, 1);
        target = otherLevelScene;
    } else {
        OXMoveAllScripts(other, this);
        OXScene* levelScene = GetLevelScene();
        if (levelScene && otherLevelScene)
            levelScene->Merge(otherLevelScene, nullptr);
        OXCopyAllAttributes(other, this);
    }
    OXRemapObjectParameterValue(m_Context, other->GetID(), target->GetID(), OXCID_OBJECT, 1);
    // The scenes are copied out because the other list is emptied before they are added here, so
    // no scene is listed in two levels at once.
    const XObjectPointerArray scenes = other->m_SceneArray;
    other->m_SceneArray.Resize(0);
    for (OXObject* scene : scenes)
        AddScene(OXScene::Cast(scene));
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Deletion and dependencies

void OXLevel::CheckPreDeletion()
{
    OXBeObject::CheckPreDeletion();
    // These lists hold plain pointers, so they are checked while the objects still exist. Ids can
    // wait for CheckPostDeletion, where a failed lookup shows that the object is gone.
    m_SceneArray.Check();
    m_RenderContextArray.Check();
}

void OXLevel::CheckPostDeletion()
{
    OXBeObject::CheckPostDeletion();
    if (!m_Context)
        return;
    for (OX_ID* id : { &m_LevelScene, &m_CurrentScene, &m_NextActiveScene })
        if (*id && !m_Context->GetObjectA(*id))
            *id = 0;
}

int OXLevel::GetMemoryOccupation()
{
    // Slots are counted by capacity, not by use: capacities of 4 and 2 give 6 * 8 + 72 = 120 bytes
    // on top of the base class's figure.
    return OXBeObject::GetMemoryOccupation() +
           (m_SceneArray.Capacity() + m_RenderContextArray.Capacity()) * SlotSize + LevelOwnSize;
}

int OXLevel::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // The class id must match exactly. Objects of derived classes, and scenes not in the list, are
    // left to the base class to answer.
    if (object && object->GetClassID() == OXCID_SCENE && m_SceneArray.IsHere(object))
        return 1;
    if (object && object->GetClassID() == OXCID_RENDERCONTEXT && m_RenderContextArray.IsHere(object))
        return 1;
    return OXBeObject::IsObjectUsed(object, classId);
}

OXERROR OXLevel::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    // In the mode that looks for unused objects, the level does not lead the walk to its scenes,
    // so merely belonging to the level does not count as use.
    if (!context.IsInMode(FindUsedMode)) {
        m_SceneArray.Prepare(context);
        // Render contexts are not part of a saved level, and they are not deleted along with one.
        if (!context.IsInMode(OX_DEPENDENCIES_SAVE) && !context.IsInMode(OX_DEPENDENCIES_DELETE))
            m_RenderContextArray.Prepare(context);
        if (OXScene* levelScene = GetLevelScene())
            context.PrepareObject(levelScene);
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

void OXLevel::DropUnownedBehaviors()
{
    OXScene* levelScene = GetLevelScene();
    if (!levelScene)
        return;
    // The ids are gathered first and destroyed together afterwards, because destroying a behavior
    // inside the loop would change the scene being walked.
    XArray<OX_ID> dropped;
    for (OXSceneObjectIterator it = levelScene->GetObjectIterator(); !it.End(); ++it) {
        OXObject* object = m_Context->GetObjectA(it.GetObjectID());
        if (!object || object->GetClassID() != OXCID_BEHAVIOR)
            continue;
        OXBehavior* behavior = static_cast<OXBehavior*>(object);
        OXBeObject* owner = behavior->GetOwner();
        // Two kinds are dropped: behaviors without an owner, and scripts whose owner does not
        // report them as used. A behavior that has an owner and is not a script stays.
        if (!owner || ((behavior->GetFlags() & OXBEHAVIOR_SCRIPT) && !owner->IsObjectUsed(behavior, OXCID_BEHAVIOR)))
            dropped.PushBack(behavior->GetID());
    }
    if (dropped.Size() > 0)
        m_Context->DestroyObjects(dropped.Begin(), dropped.Size());
}

void OXLevel::ApplyPatchForOlderVersion(int version, OXFileObject* fileObject)
{
    OXBeObject::ApplyPatchForOlderVersion(version, fileObject);
    if (!m_Context)
        return;
    // Each script of the level needs a description in each scene the level is in. Missing ones are
    // added, and existing ones keep their contents.
    for (int index = 0; index < GetScriptCount(); ++index) {
        OXBehavior* script = GetScript(index);
        for (int n = 0; script && n < GetSceneInCount(); ++n)
            if (OXScene* scene = GetSceneIn(n); scene && !scene->GetSceneObjectDesc(script))
                scene->AddObjectDesc(script);
    }
    DropUnownedBehaviors();
}

// ---------------------------------------------------------------------------
// Saving

void OXLevel::PreSave(OXFile* file, uint32_t flags)
{
    OXBeObject::PreSave(file, flags);
    if (!file)
        return;
    // The listed scenes are saved as objects of their own. The level scene is not, since Save
    // nests its data in the level's chunk, so only its PreSave is run here.
    file->SaveObjects(m_SceneArray.Begin(), m_SceneArray.Size(), flags);
    if (OXScene* levelScene = GetLevelScene())
        levelScene->PreSave(file, flags);
}

void OXLevel::SaveManagerStates(OXStateChunk* chunk)
{
    const int inactiveCount = m_Context->GetInactiveManagerCount();
    // With no inactive manager, neither section is written.
    if (inactiveCount == 0)
        return;
    chunk->WriteIdentifier(InactiveManagersIdentifier);
    for (int index = 0; index < inactiveCount; ++index)
        if (OXBaseManager* manager = m_Context->GetInactiveManager(index);
            manager && !m_Context->GetManagerByGuid(manager->GetGuid()))
            chunk->WriteGuid(manager->GetGuid());
    chunk->WriteIdentifier(DuplicateManagersIdentifier);
    for (int index = 0; index < m_Context->GetManagerCount(); ++index)
        if (OXBaseManager* manager = m_Context->GetManager(index); manager && m_Context->HasManagerDuplicates(manager))
            chunk->WriteString(manager->GetName());
    // The null string ends the list of names for the reader.
    chunk->WriteString(nullptr);
}

OXStateChunk* OXLevel::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXBeObject::Save(file, flags);
    if (!file || !m_Context)
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return nullptr;
    const XObjectPointerArray none;
    chunk->WriteIdentifier(ScenesIdentifier);
    // Two empty arrays come before the scenes. Load reads and drops two arrays before it takes the
    // third, so both sides have to keep them.
    none.Save(chunk);
    none.Save(chunk);
    m_SceneArray.Save(chunk);
    chunk->WriteIdentifier(LevelSceneIdentifier);
    OXScene* levelScene = GetLevelScene();
    // Load reads in this same order: current scene, level scene, then the nested chunk.
    chunk->WriteObject(GetCurrentScene());
    chunk->WriteObject(levelScene);
    // The level scene is saved with all flags set, whatever flags the caller gave for the level.
    OXStateChunk* sceneChunk = levelScene ? levelScene->Save(file, 0xFFFFFFFF) : nullptr;
    chunk->WriteSubChunk(sceneChunk);
    DeleteOXStateChunk(sceneChunk);
    SaveManagerStates(chunk);
    chunk->CloseChunk();
    return chunk;
}

void OXLevel::LoadManagerStates(OXStateChunk* chunk)
{
    const int size = chunk->SeekIdentifierAndReturnSize(InactiveManagersIdentifier);
    // Each GUID takes 8 bytes, so a section of 24 bytes holds three. Managers unknown to this
    // context are skipped.
    for (int index = 0; index < size / GuidBytes; ++index)
        if (OXBaseManager* manager = m_Context->GetManagerByGuid(chunk->ReadGuid()))
            m_Context->ActivateManager(manager, 0);
    if (!chunk->SeekIdentifier(DuplicateManagersIdentifier))
        return;
    XString name;
    // Reading past the end yields an empty name, which ends the list.
    while (chunk->ReadString(name) > 0 && name.Length() > 0)
        if (OXBaseManager* manager = m_Context->GetManagerByName(name.CStr()))
            m_Context->ActivateManager(manager, 1);
}

OXERROR OXLevel::Load(OXStateChunk* chunk, OXFile* file)
{
    // Without a file there is nothing of the level to restore, and that counts as success.
    if (!file)
        return OX_OK;
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXBeObject::Load(chunk, file);
    if (!m_Context)
        return OX_OK;
    if (chunk->SeekIdentifier(ScenesIdentifier)) {
        m_SceneArray.Resize(0);
        chunk->ReadXObjectArray();
        chunk->ReadXObjectArray();
        const XObjectPointerArray scenes = *chunk->ReadXObjectArray(m_Context);
        // Entries that are null, not scenes or already listed are dropped, so the list holds each
        // scene once.
        for (OXObject* scene : scenes)
            if (OXScene::Cast(scene) && !m_SceneArray.IsHere(scene))
                m_SceneArray.PushBack(scene);
    }
    if (chunk->SeekIdentifier(LevelSceneIdentifier)) {
        OXObject* current = chunk->ReadObjectOfClass(m_Context, OXCID_SCENE);
        m_CurrentScene = current ? current->GetID() : 0;
        // The stored id of the level scene is read only to get past it. The nested data goes into
        // the level scene this level already has, or into one made by the next call if that is
        // gone.
        chunk->ReadObjectID();
        CreateLevelScene();
        OXStateChunk* sceneChunk = chunk->ReadSubChunk();
        // What the level scene finds wrong it notes with the file, as the
        // level's own damage.
        if (OXScene* levelScene = GetLevelScene(); levelScene && sceneChunk)
            levelScene->Load(sceneChunk, file);
        // The sub-chunk is released here whether or not a level scene was there to read it.
        DeleteOXStateChunk(sceneChunk);
    }
    LoadManagerStates(chunk);
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* OXLevel::CreateInstance(OXContext* context) { return new (std::nothrow) OXLevel(context); }

const char* OXLevel::GetClassNameA() { return "Level"; }

void OXLevel::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, LevelParameterType);
    // The level refers to scenes and render contexts, so it must hear of their deletion to drop
    // its pointers and ids in the two deletion checks.
    OXClassNeedNotificationFrom(m_ClassID, OXCID_SCENE);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_PLACE);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_RENDERCONTEXT);
    // A level is created without any name check.
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXLevel::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXLevel::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

OXLevel* OXLevel::Cast(OXObject* object)
{
    // The class test comes first, so an object of another class gives null instead of a wrongly
    // typed pointer.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXLevel*>(object) : nullptr;
}
