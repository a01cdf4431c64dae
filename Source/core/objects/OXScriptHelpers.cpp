/*
 * Moves scripts and copies attributes between objects, and rewrites object ids held by output
 * parameters. A move sets the script's per-scene descriptors aside, takes the script from the
 * source, adds it to the target and writes the settings back into the scenes the script is in
 * afterwards. SceneSettings owns the copied initial values on the way and frees those that found
 * no descriptor. Lists that the work may change are copied before they are walked.
 */
#include "OXScriptHelpers.h"

#include <cstring>

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXParameterOut.h"
#include "XArray.h"
#include "XObjectPointerArray.h"

namespace {

// An exact match is accepted before any range test. The derived case asks OXIsChildClassOf only
// when both ids are above 0 and below the class count.
bool HoldsObjectsOfClass(const OXParameter* parameter, OX_CLASSID classId, int derived)
{
    const OX_CLASSID heldClass = parameter->GetParameterClassID();
    if (heldClass == classId)
        return true;
    if (!derived || heldClass <= 0 || classId <= 0)
        return false;
    const int classCount = OXGetClassCount();
    return heldClass < classCount && classId < classCount && OXIsChildClassOf(heldClass, classId);
}

// Object values are one id; a value of another size is not read as one.
bool HoldsId(OXParameter* parameter, OX_ID id)
{
    const void* data = parameter->GetReadDataPtr(0);
    if (!data || parameter->GetDataSize() != static_cast<int>(sizeof(OX_ID)))
        return false;
    OX_ID held = 0;
    // memcpy reads the id without relying on the alignment of the parameter's buffer.
    std::memcpy(&held, data, sizeof(held));
    return held == id;
}

// A script's descriptor in one scene, kept while the script changes owner.
struct SceneSetting
{
    OX_ID SceneId = 0;
    OX_ID Object = 0;
    uint32_t Flags = 0;
    OXStateChunk* InitialValue = nullptr; // owned until handed to a descriptor
};

// Frees the initial values that no descriptor took.
class SceneSettings
{
public:
    SceneSettings() = default;
    // Swapping leaves the moved-from object with an empty list, so its destructor frees nothing
    // that now belongs here.
    SceneSettings(SceneSettings&& other) noexcept { m_Settings.Swap(other.m_Settings); }
    // A copy would hold the same InitialValue pointers and free them a second time.
    SceneSettings(const SceneSettings&) = delete;
    SceneSettings& operator=(const SceneSettings&) = delete;
    ~SceneSettings()
    {
        for (SceneSetting& setting : m_Settings)
            DeleteOXStateChunk(setting.InitialValue);
    }

    void Add(const SceneSetting& setting) { m_Settings.PushBack(setting); }
    // The result points into the array's storage, so it must not be kept across an Add.
    SceneSetting* Find(OX_ID sceneId)
    {
        for (SceneSetting& setting : m_Settings)
            if (setting.SceneId == sceneId)
                return &setting;
        return nullptr;
    }

private:
    XArray<SceneSetting> m_Settings;
};

// Between two levels the source's level scene stands for the target's.
SceneSettings RememberSceneSettings(OXBeObject* source, OXBeObject* target, OXBehavior* script)
{
    OXScene* sourceLevelScene = nullptr;
    OXScene* targetLevelScene = nullptr;
    OXLevel* sourceLevel = OXLevel::Cast(source);
    OXLevel* targetLevel = OXLevel::Cast(target);
    if (sourceLevel && targetLevel) {
        sourceLevelScene = sourceLevel->GetLevelScene();
        targetLevelScene = targetLevel->GetLevelScene();
    }
    SceneSettings remembered;
    for (int index = 0; index < script->GetSceneInCount(); ++index) {
        OXScene* scene = script->GetSceneIn(index);
        const OXSceneObjectDesc* desc = scene ? scene->GetSceneObjectDesc(script) : nullptr;
        if (!desc)
            continue;
        SceneSetting setting;
        // The level scene's settings are filed under the id that RestoreSceneSettings will look up
        // once the script is in the target level. Other scenes keep their own id.
        setting.SceneId = (sourceLevelScene && scene == sourceLevelScene && targetLevelScene)
                              ? targetLevelScene->GetID()
                              : scene->GetID();
        setting.Object = desc->m_Object;
        setting.Flags = desc->m_Flags;
        // The copy stays usable even if the descriptor goes when the script leaves the source.
        if (desc->m_InitialValue)
            setting.InitialValue = CreateOXStateChunk(desc->m_InitialValue);
        remembered.Add(setting);
    }
    return remembered;
}

void RestoreSceneSettings(OXBehavior* script, SceneSettings& remembered)
{
    for (int index = 0; index < script->GetSceneInCount(); ++index) {
        OXScene* scene = script->GetSceneIn(index);
        OXSceneObjectDesc* desc = scene ? scene->GetSceneObjectDesc(script) : nullptr;
        SceneSetting* setting = desc ? remembered.Find(scene->GetID()) : nullptr;
        // A scene with no remembered entry keeps the descriptor it has.
        if (!setting)
            continue;
        desc->m_Object = setting->Object;
        desc->m_Flags = setting->Flags;
        // The old chunk is deleted before its pointer is overwritten; two nulls compare equal and
        // skip this.
        if (desc->m_InitialValue != setting->InitialValue)
            DeleteOXStateChunk(desc->m_InitialValue);
        desc->m_InitialValue = setting->InitialValue;
        // The descriptor owns the chunk now; clearing the pointer keeps the SceneSettings
        // destructor from freeing it.
        setting->InitialValue = nullptr;
    }
}

} // namespace

int OXMoveScript(OXBeObject* source, OXBeObject* target, OXBehavior* script)
{
    if (!source || !target || !script)
        return OXERR_INVALIDPARAMETER;
    // Must come before RemoveScript, while the script's descriptors can still be read from its
    // scenes.
    SceneSettings remembered = RememberSceneSettings(source, target, script);
    source->RemoveScript(script->GetID());
    if (target->AddScript(script) != OX_OK)
        source->AddScript(script);
    RestoreSceneSettings(script, remembered);
    return OX_OK;
}

int OXMoveAllScripts(OXBeObject* source, OXBeObject* target)
{
    if (!source || !target)
        return OXERR_INVALIDPARAMETER;
    // Moving changes the source's list, so the scripts to move are taken first.
    XArray<OXBehavior*> owned;
    for (int index = 0; index < source->GetScriptCount(); ++index) {
        OXBehavior* script = source->GetScript(index);
        // Listed scripts that have another owner are left where they are.
        if (script && script->GetOwner() == source)
            owned.PushBack(script);
    }
    for (OXBehavior* script : owned)
        OXMoveScript(source, target, script);
    return OX_OK;
}

int OXCopyAllAttributes(OXBeObject* source, OXBeObject* target)
{
    if (!source || !target)
        return OXERR_INVALIDPARAMETER;
    // Setting attributes on the target may not touch the source's table,
    // but the types are read first all the same: the table is walked in
    // bucket order, which growth changes.
    XArray<int> types;
    for (int index = 0; index < source->GetAttributeCount(); ++index)
        types.PushBack(source->GetAttributeType(index));
    for (const int type : types) {
        // Tested before SetAttribute, so a value the target already has is not overwritten. With
        // source types 3, 7 and 9 and a target that has 7, type 3 is copied, 7 ends the call and 9
        // is not tried.
        if (target->HasAttribute(type))
            return OXERR_ALREADYPRESENT;
        if (!target->SetAttribute(type))
            return OXERR_INVALIDOPERATION;
        OXParameterOut* sourceValue = source->GetAttributeParameter(type);
        OXParameterOut* targetValue = target->GetAttributeParameter(type);
        // Without a parameter on both sides only the presence of the attribute is copied.
        if (sourceValue && targetValue)
            targetValue->CopyValue(sourceValue);
    }
    return OX_OK;
}

void OXRemapObjectParameterValue(OXContext* context, OX_ID oldId, OX_ID newId, OX_CLASSID classId, int derived)
{
    if (!context)
        return;
    // The context hands out one shared list; setting values may refill it.
    const XObjectPointerArray outputs = context->GetObjectListByType(OXCID_PARAMETEROUT, 1);
    for (OXObject* object : outputs) {
        auto* parameter = static_cast<OXParameter*>(object);
        if (!parameter || !HoldsObjectsOfClass(parameter, classId, derived))
            continue;
        if (HoldsId(parameter, oldId))
            parameter->SetValue(&newId);
    }
}
