/*
 * Saves and restores the initial state of scene objects, relinks script inputs to another
 * parameter, tests whether objects or scripts are active or visible, and routes an integer to an
 * output. The three initial-condition blocks share RunInitialCondition, which treats the target
 * first and then, on request, its descendants. The replacement block looks its new parameter up
 * with FindScriptParameter before LinkInputs changes anything in the other script. The parameter
 * mapper relies on its callback to keep one integer parameter per input.
 */
#include "SceneStateBlocks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXUtilities.h"

namespace {

constexpr OX_CLASSID FirstEntityClass = 33;
constexpr OX_CLASSID LastEntityClass = 43;
// The two flags RestoreDynamicInitialCondition tests for, takes off while a state is read and puts
// back afterwards.
constexpr uint32_t KeptFlags = OX_OBJECT_HIERARCHICALHIDE | OX_OBJECT_DYNAMIC;
// Texts the block writes are cut to this buffer, terminator included.
constexpr size_t TextBufferSize = 512;

// Class ids 33 to 43, both ends included, are treated as 3D entities with a hierarchy; others have
// no descendants to visit.
bool HasHierarchy(OXObject* object)
{
    const OX_CLASSID classId = object->GetClassID();
    return classId >= FirstEntityClass && classId <= LastEntityClass;
}

// Visits what HierarchyParser yields below the target, not the target itself. The walk resumes
// from the entity just visited, so the visitor must not change the hierarchy. A target without a
// hierarchy gives no visits.
template <class Visit>
void ForEachDescendant(OXObject* target, Visit&& visit)
{
    OX3dEntity* root = HasHierarchy(target) ? OX3dEntity::Cast(target) : nullptr;
    if (!root)
        return;
    for (OX3dEntity* descendant = root->HierarchyParser(nullptr); descendant;
         descendant = root->HierarchyParser(descendant))
        visit(descendant);
}

// Gives null for an object that is no scene object, which the callers take as not being in the
// scene.
OXSceneObject* SceneObjectOf(OXObject* object) { return dynamic_cast<OXSceneObject*>(object); }

// Stores the object's present state as its initial value in the scene. An object outside the scene
// is passed over silently, so a descendant elsewhere does not stop the rest.
void SaveInitialCondition(OXScene& scene, OXObject* object)
{
    OXSceneObject* member = SceneObjectOf(object);
    if (member && scene.IsObjectHere(object))
        scene.SetObjectInitialValue(member, OXSaveObjectState(object, 0xFFFFFFFF));
}

// Objects outside the scene or without a stored state stay as they are.
void RestoreInitialCondition(OXScene& scene, OXObject* object)
{
    OXSceneObject* member = SceneObjectOf(object);
    OXStateChunk* chunk = member && scene.IsObjectHere(object) ? scene.GetObjectInitialValue(member) : nullptr;
    if (chunk)
        OXReadObjectState(object, chunk);
}

// Answers whether the object was dynamic and hierarchically hidden, which
// it stays whatever the stored state says.
bool RestoreDynamicInitialCondition(OXScene& scene, OXObject* object)
{
    OXSceneObject* member = SceneObjectOf(object);
    OXStateChunk* chunk = member && scene.IsObjectHere(object) ? scene.GetObjectInitialValue(member) : nullptr;
    if (!chunk)
        return false;
    const uint32_t flags = object->GetObjectFlags();
    // Unless both flags are set this is an ordinary restore, and the false answer tells the caller
    // not to re-parent.
    if (!(flags & OX_OBJECT_HIERARCHICALHIDE) || !(flags & OX_OBJECT_DYNAMIC)) {
        OXReadObjectState(object, chunk);
        return false;
    }
    // Fetched before the state is read, because reading it may put another mesh in place.
    OX3dEntity* entity = HasHierarchy(object) ? OX3dEntity::Cast(object) : nullptr;
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    // The first argument sets flags and the second clears them. Both flags come off before the
    // state is read and go back on after it, so the stored state cannot decide them.
    object->ModifyObjectFlags(0, KeptFlags);
    OXReadObjectState(object, chunk);
    object->ModifyObjectFlags(KeptFlags, 0);
    // A mesh implies an entity here, so the pointer needs no test of its own.
    if (mesh)
        entity->SetCurrentMesh(mesh, 1);
    return true;
}

enum class InitialCondition { Save, Restore, RestoreDynamic };

int RunInitialCondition(const OXBehaviorContext& context, InitialCondition action)
{
    BlockAccess block(context);
    block.Switch(0, 0);
    OXBeObject* target = context.Behavior->GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    OXScene* scene = context.CurrentScene;
    // Without a current scene there is nowhere to keep a state: saving reports a target error,
    // while the restoring blocks return OXBR_NOFUNCTION.
    if (!scene)
        return action == InitialCondition::Save ? BlockAccess::TargetError : OXBR_NOFUNCTION;
    const bool hierarchy = block.BoolInput(0, false);
    switch (action) {
    case InitialCondition::Save:
        SaveInitialCondition(*scene, target);
        if (hierarchy)
            ForEachDescendant(target, [&](OX3dEntity* descendant) { SaveInitialCondition(*scene, descendant); });
        break;
    case InitialCondition::Restore:
        RestoreInitialCondition(*scene, target);
        if (hierarchy)
            ForEachDescendant(target, [&](OX3dEntity* descendant) { RestoreInitialCondition(*scene, descendant); });
        break;
    case InitialCondition::RestoreDynamic: {
        // The answer is ignored for the target, which keeps its own parent; re-parenting concerns
        // its descendants.
        RestoreDynamicInitialCondition(*scene, target);
        OX3dEntity* root = OX3dEntity::Cast(target);
        if (hierarchy && root) {
            // Gathered first: re-parenting changes the walk.
            std::vector<OX3dEntity*> descendants;
            ForEachDescendant(target, [&](OX3dEntity* descendant) { descendants.push_back(descendant); });
            // A descendant that was dynamic and hidden is attached directly to the target, even if
            // it sat deeper in the hierarchy. Those restored the ordinary way are not re-parented
            // here.
            for (OX3dEntity* descendant : descendants)
                if (RestoreDynamicInitialCondition(*scene, descendant))
                    descendant->SetParent(root, 1);
        }
        break;
    }
    }
    return BlockAccess::Done;
}

int RunSaveIC(const OXBehaviorContext& context) { return RunInitialCondition(context, InitialCondition::Save); }
int RunRestoreIC(const OXBehaviorContext& context) { return RunInitialCondition(context, InitialCondition::Restore); }
int RunRestoreDynamicIC(const OXBehaviorContext& context)
{
    return RunInitialCondition(context, InitialCondition::RestoreDynamic);
}

// Exact, case-sensitive comparison. A null object or one without a name matches nothing.
bool NameIs(OXObject* object, const char* name)
{
    const char* own = object ? object->GetName() : nullptr;
    return own && std::strcmp(own, name) == 0;
}

// Wraps the array so that Format can return it by value. As a temporary it lasts to the end of the
// full expression: its Text may be passed straight to a call but not kept.
struct FormattedText
{
    char Text[TextBufferSize];
};

template <class... Arguments>
FormattedText Format(const char* format, Arguments... arguments)
{
    FormattedText text;
    // Longer texts are cut to 511 characters and still terminated. The arguments go through C
    // varargs, so they must match the format's types; a std::string needs c_str().
    std::snprintf(text.Text, sizeof(text.Text), format, arguments...);
    return text;
}

// Goes through the inputs of the behavior and of its sub-behaviors at every depth, and points
// those whose direct source has the given name at the replacement. An input that gets its value
// some other way has no direct source and is passed over.
void LinkInputs(OXContext* context, OXBehavior& behavior, const char* sourceName, OXParameter& replacement)
{
    for (int index = 0; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        OXParameter* source = input ? input->GetDirectSource() : nullptr;
        if (!source || !NameIs(source, sourceName))
            continue;
        // The old source is renamed before the link moves, leaving a visible mark such as "~*
        // Replaced by: Speed *~" in the script. An incompatible type leaves the link alone and
        // prints a message, and the loop goes on to the next input.
        if (source->IsCompatibleWith(&replacement)) {
            source->SetName(Format("~* Replaced by: %s *~", replacement.GetName()).Text);
            input->SetDirectSource(&replacement);
        } else if (replacement.GetName() && behavior.GetName() && context) {
            context->OutputToConsole(
                Format("BF ReplaceInputparameter: %s (%s) have got an other parametertype then %s!\nCouldn't "
                       "create link!",
                       source->GetName(), behavior.GetName(), replacement.GetName())
                    .Text,
                1);
        }
    }
    for (int index = 0; index < behavior.GetSubBehaviorCount(); ++index)
        if (OXBehavior* sub = behavior.GetSubBehavior(index))
            LinkInputs(context, *sub, sourceName, replacement);
}

// Prints the reason if there is a context and returns the error code, so that each check in
// RunReplaceInputParameter can end in a single return.
int ReplaceFailure(OXContext* context, const char* what)
{
    if (context)
        context->OutputToConsole(Format("BF ReplaceInputparameter: %s", what).Text, 1);
    return BlockAccess::ParameterError;
}

int RunReplaceInputParameter(const OXBehaviorContext& context)
{
    enum { GetScript = 0, GetName, SetScript, SetName };
    BlockAccess block(context);
    OXBehavior* getScript = OXBehavior::Cast(context.Behavior->GetInputParameterObject(GetScript));
    OXBehavior* setScript = OXBehavior::Cast(context.Behavior->GetInputParameterObject(SetScript));
    const std::string getName = block.TextInput(GetName);
    const std::string setName = block.TextInput(SetName);
    // The checks run in a fixed order and the first failure is the one reported. No link has been
    // changed by then.
    if (!getScript)
        return ReplaceFailure(context.Context, "no Get-Script specified!");
    if (!setScript)
        return ReplaceFailure(context.Context, "no Set-Script specified!");
    if (getName.empty())
        return ReplaceFailure(context.Context, "no Get-Parametername specified!");
    if (setName.empty())
        return ReplaceFailure(context.Context, "no Set-Parametername specified!");
    // Looked up by name in the Get-Script, while the name to replace is matched against the
    // sources in the Set-Script. A Set-Script without a matching source still ends in Done.
    OXParameter* replacement = FindScriptParameter(*getScript, getName.c_str());
    if (!replacement)
        return ReplaceFailure(context.Context, "Get-Parameter not found!");
    LinkInputs(context.Context, *setScript, setName.c_str(), *replacement);
    return BlockAccess::Done;
}

enum class Test { ObjectActive, ObjectVisible, ScriptActive };

int RunTest(const OXBehaviorContext& context, Test test)
{
    enum { YesOutput = 0, NoOutput };
    OXObject* object = context.Behavior->GetInputParameterObject(0);
    // The cast is made for the script test alone, so an object that is not a script fails that
    // test with "no Script!" while the other two accept it.
    OXBehavior* script = test == Test::ScriptActive ? OXBehavior::Cast(object) : nullptr;
    if (!object || (test == Test::ScriptActive && !script)) {
        if (context.Context)
            context.Context->OutputToConsole(test == Test::ScriptActive ? "no Script!" : "no Object!", 1);
        return BlockAccess::ParameterError;
    }
    bool answer = false;
    switch (test) {
    case Test::ObjectActive: {
        OXSceneObject* member = SceneObjectOf(object);
        // With no current scene, or for an object that is no scene object, the answer is No and
        // not an error.
        answer = context.CurrentScene && member && context.CurrentScene->IsObjectActive(member);
        break;
    }
    case Test::ObjectVisible:
        answer = object->IsVisible() != 0;
        break;
    case Test::ScriptActive:
        answer = script->IsActive() != 0;
        break;
    }
    context.Behavior->ActivateInput(0, 0);
    // Both outputs are written, one with 1 and the other with 0, so an output left active earlier
    // cannot stay on beside the new answer.
    context.Behavior->ActivateOutput(YesOutput, answer ? 1 : 0);
    context.Behavior->ActivateOutput(NoOutput, answer ? 0 : 1);
    return BlockAccess::Done;
}

int RunIsObjectActive(const OXBehaviorContext& context) { return RunTest(context, Test::ObjectActive); }
int RunIsObjectVisible(const OXBehaviorContext& context) { return RunTest(context, Test::ObjectVisible); }
int RunIsScriptActive(const OXBehaviorContext& context) { return RunTest(context, Test::ScriptActive); }

int RunParameterMapper(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    // Output 0 is "NONE" and takes the values that have no output of their own. With three outputs
    // routed is 2: value 0 fires output 1, value 1 fires output 2, and -1 or 2 fires output 0.
    const int routed = behavior.GetOutputCount() - 1;
    for (int input = 0; input < behavior.GetInputCount(); ++input) {
        if (!block.Take(input))
            continue;
        // Input and parameter share an index, which holds because ParameterMapperCallback keeps
        // their counts equal. Several inputs active at once are routed one after another.
        const int value = block.Input(input, 0);
        block.Fire(value < 0 || value >= routed ? 0 : value + 1);
    }
    return BlockAccess::Done;
}

// Brings the integer parameters in line with the inputs after the block has been edited; other
// messages are ignored.
int ParameterMapperCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED || !context.Behavior)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    while (behavior.GetInputParameterCount() < behavior.GetInputCount()) {
        char name[32];
        // The present count is the new index, so a third parameter is named "pIn 2", continuing
        // the two declared names.
        std::snprintf(name, sizeof(name), "pIn %d", behavior.GetInputParameterCount());
        // A failed creation leaves the count unchanged, and without this exit the loop would not
        // end.
        if (!behavior.CreateInputParameter(name, OXTYPE_INT))
            break;
    }
    // Removes from the end, so the remaining parameters keep the index of their input.
    while (behavior.GetInputParameterCount() > behavior.GetInputCount())
        block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    return 0;
}

OXERROR MakeInitialConditionPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Hierarchy?", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(function);
    });
}

OXERROR MakeTestPrototype(OXBehaviorPrototype** result, const char* name, const char* parameter, OXGUID type,
                          OXBehaviorFunction function)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // "Yes" comes before "No" to match the output indexes in RunTest.
        prototype.DeclareOutput("Yes");
        prototype.DeclareOutput("No");
        prototype.DeclareInParameter(parameter, type);
        prototype.SetFunction(function);
    });
}

} // namespace

// Searches the behavior's outputs, then its locals, then its sub-behaviors depth first, and
// returns the first match. A name used more than once therefore resolves to the outer level, and
// there to an output before a local. Null means no match at any depth.
OXParameter* FindScriptParameter(OXBehavior& behavior, const char* name)
{
    for (int index = 0; index < behavior.GetOutputParameterCount(); ++index)
        if (OXParameter* output = behavior.GetOutputParameter(index); NameIs(output, name))
            return output;
    for (int index = 0; index < behavior.GetLocalParameterCount(); ++index)
        if (OXParameter* local = behavior.GetLocalParameter(index); NameIs(local, name))
            return local;
    for (int index = 0; index < behavior.GetSubBehaviorCount(); ++index)
        if (OXBehavior* sub = behavior.GetSubBehavior(index))
            if (OXParameter* found = FindScriptParameter(*sub, name))
                return found;
    return nullptr;
}

OXERROR CreateSaveICPrototype(OXBehaviorPrototype** result)
{
    return MakeInitialConditionPrototype(result, "BF Save IC", RunSaveIC);
}

OXERROR CreateRestoreICPrototype(OXBehaviorPrototype** result)
{
    return MakeInitialConditionPrototype(result, "BF Restore IC", RunRestoreIC);
}

OXERROR CreateRestoreDynamicICPrototype(OXBehaviorPrototype** result)
{
    return MakeInitialConditionPrototype(result, "BF Restore Dynamic IC", RunRestoreDynamicIC);
}

OXERROR CreateReplaceInputParameterPrototype(OXBehaviorPrototype** result)
{
    // The block has no output pin; a failure shows in the return code and on the console. The four
    // parameters follow the order of the enum in RunReplaceInputParameter.
    return MakeBlockPrototype(result, "BF ReplaceInputparameter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Replace!");
        prototype.DeclareInParameter("Get-Script", OXTYPE_SCRIPT);
        prototype.DeclareInParameter("Get-Parametername", OXTYPE_STRING);
        prototype.DeclareInParameter("Set-Script", OXTYPE_SCRIPT);
        prototype.DeclareInParameter("Set-Parametername", OXTYPE_STRING);
        prototype.SetFunction(RunReplaceInputParameter);
    });
}

OXERROR CreateIsObjectActivePrototype(OXBehaviorPrototype** result)
{
    return MakeTestPrototype(result, "BF_IsObjectActive", "Object", OXTYPE_BEOBJECT, RunIsObjectActive);
}

OXERROR CreateIsObjectVisiblePrototype(OXBehaviorPrototype** result)
{
    return MakeTestPrototype(result, "BF_IsObjectVisible", "Object", OXTYPE_BEOBJECT, RunIsObjectVisible);
}

OXERROR CreateIsScriptActivePrototype(OXBehaviorPrototype** result)
{
    return MakeTestPrototype(result, "BF_IsScriptActive", "Script", OXTYPE_SCRIPT, RunIsScriptActive);
}

OXERROR CreateParameterMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ParameterMapper", [](OXBehaviorPrototype& prototype) {
        // Starts with two inputs and two parameters, already a matching pair count, and with
        // outputs for "NONE" and value 0. The callback adds or removes parameters once inputs are
        // edited.
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("NONE");
        prototype.DeclareOutput("Out 0");
        prototype.DeclareInParameter("pIn 0", OXTYPE_INT);
        prototype.DeclareInParameter("pIn 1", OXTYPE_INT);
        prototype.SetBehaviorFlags(0x4000000);
        prototype.SetFunction(RunParameterMapper);
        prototype.SetBehaviorCallbackFct(ParameterMapperCallback, AllCallbackMessages);
    });
}
