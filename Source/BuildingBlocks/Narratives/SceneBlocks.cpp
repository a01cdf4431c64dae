// The scene blocks: the scene being played, a scene launched at the level's
// next PreProcess, and objects put into and taken out of scenes with the
// activity they start with there.
#include "NarrativesBlocks.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXLevel.h"
#include "OXScene.h"

namespace {

// Reads, launches and edits the scenes of the current level, one run function for each block and
// nothing kept between runs. Scene inputs go through SceneInput; an empty one falls back to the
// level's own scene for a launch and to the current scene for adding and removing. Those three
// switch their pins first, so the output is switched even when an error code for a missing target
// or scene is returned.
constexpr OXGUID SceneActivityOptionsType(0x1CD24241, 0x533C0F8F);
constexpr OXGUID SceneResetOptionsType(0x18170AFB, 0x687D5DA7);

enum LaunchSceneInput { LaunchedScene, ActivityOptions, ResetOptions };
enum AddObjectInput { AddedScene, CopyActivation, AddedActivity };

// The "Scene Activity Options" values past "Scene Defaults".
enum SceneActivity { ForceActivate = 1, ForceDeactivate = 2, LeaveActivity = 3 };
// The three are cleared together before one is set, so an object does not carry two start orders
// at once.
constexpr uint32_t StartFlags =
    OX_SCENEOBJECT_START_ACTIVATE | OX_SCENEOBJECT_START_DEACTIVATE | OX_SCENEOBJECT_START_LEAVE;

// Callers test the result for null and choose their own fallback.
OXScene* SceneInput(const BlockAccess& block, int index) { return OXScene::Cast(block.ObjectInput(index)); }

int RunGetCurrentScene(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXScene* scene = context.CurrentScene;
    // Playing the level's own scene counts as playing no scene, so the output is null.
    if (context.CurrentLevel && scene == context.CurrentLevel->GetLevelScene())
        scene = nullptr;
    block.SetOutputObject(0, scene);
    block.Switch();
    return BlockAccess::Done;
}

int RunLaunchScene(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    int activity = OX_SCENEOBJECTACTIVITY_SCENEDEFAULT;
    int reset = OX_SCENEOBJECTRESET_SCENEDEFAULT;
    // The type of this input tells the two layouts apart. In the earlier one TRUE resets by the
    // scene's defaults, FALSE resets nothing, and the activity stays at its default.
    if (block.InputType(ActivityOptions) == OXTYPE_BOOL) {
        // An earlier layout: a reset flag in place of both options.
        reset = block.BoolInput(ActivityOptions, false) ? OX_SCENEOBJECTRESET_SCENEDEFAULT
                                                        : OX_SCENEOBJECTRESET_DONOTHING;
    } else {
        activity = block.Input<int>(ActivityOptions, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT);
        reset = block.Input<int>(ResetOptions, OX_SCENEOBJECTRESET_SCENEDEFAULT);
    }
    OXLevel* level = context.CurrentLevel;
    if (!level)
        return BlockAccess::Done;
    OXScene* scene = SceneInput(block, LaunchedScene);
    if (!scene)
        scene = level->GetLevelScene();
    // Launching the scene already being played does nothing unless the reset option is an explicit
    // RESET; the default option is not enough.
    if (scene != level->GetCurrentScene() || reset == OX_SCENEOBJECTRESET_RESET)
        level->SetNextActiveScene(scene, activity, reset);
    return BlockAccess::Done;
}

// Replaces the whole flag word in the receiving scene, not just the start bits.
void CopyStartFlags(OXScene& from, OXScene& to, OXSceneObject* object)
{
    to.SetObjectFlags(object, from.GetObjectFlags(object));
}

int RunAddObjectToScene(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    OXScene* current = context.CurrentScene;
    OXScene* scene = SceneInput(block, AddedScene);
    if (!scene)
        scene = current;
    if (!scene)
        return BlockAccess::ParameterError;
    // Comes first because the flags set below are those the object has in this scene.
    scene->AddObjectToScene(target, 1);

    // Copying needs two different scenes. When the current scene is itself the receiver, the run
    // goes on to the activity option, which is otherwise ignored in favour of the copied flags.
    if (block.BoolInput(CopyActivation, false) && current && scene != current) {
        CopyStartFlags(*current, *scene, target);
        // Scripts have flags of their own in a scene, so they are copied one by one.
        if (OXIsChildClassOf(target, OXCID_BEOBJECT))
            for (int index = 0; index < target->GetScriptCount(); ++index)
                if (OXBehavior* script = target->GetScript(index))
                    CopyStartFlags(*current, *scene, script);
        return BlockAccess::Done;
    }
    const int activity = block.Input<int>(AddedActivity, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT);
    // The default keeps whatever flags the object has in the scene after being added.
    if (activity == OX_SCENEOBJECTACTIVITY_SCENEDEFAULT)
        return BlockAccess::Done;
    // An object flagged to start deactivated and now given ForceActivate ends with the activate
    // bit alone of the three; its other flags are kept. A value outside 1 to 3 leaves the three
    // start bits cleared.
    OX_SCENEOBJECT_FLAGS flags = scene->GetObjectFlags(target) & ~StartFlags;
    if (activity == ForceActivate)
        flags |= OX_SCENEOBJECT_START_ACTIVATE;
    else if (activity == ForceDeactivate)
        flags |= OX_SCENEOBJECT_START_DEACTIVATE;
    else if (activity == LeaveActivity)
        flags |= OX_SCENEOBJECT_START_LEAVE;
    scene->SetObjectFlags(target, flags);
    return BlockAccess::Done;
}

// The target is checked before the scene, so with both missing the result is TargetError.
int RunRemoveObjectFromScene(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXSceneObject* target = OXSceneObject::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    OXScene* scene = SceneInput(block, 0);
    if (!scene)
        scene = context.CurrentScene;
    if (!scene)
        return BlockAccess::ParameterError;
    scene->RemoveObjectFromScene(target, 1);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetCurrentScenePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Current Scene", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Scene", OXTYPE_SCENE);
        prototype.SetFunction(RunGetCurrentScene);
    });
}

// Activity Options has to stay the second input, as RunLaunchScene judges the layout by the type
// it finds there.
OXERROR CreateLaunchScenePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Launch Scene", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scene", OXTYPE_SCENE);
        prototype.DeclareInParameter("Activity Options", SceneActivityOptionsType, "0");
        prototype.DeclareInParameter("Reset Options", SceneResetOptionsType, "0");
        prototype.SetFunction(RunLaunchScene);
    });
}

// The object to add is not an input parameter: it is the block's target, for which the
// TargetableBlock flag is set.
OXERROR CreateAddObjectToScenePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Add Object To Scene", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scene", OXTYPE_SCENE);
        prototype.DeclareInParameter("Copy Current Scene Activation", OXTYPE_BOOL);
        prototype.DeclareInParameter("Activity Options", SceneActivityOptionsType, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunAddObjectToScene);
    });
}

OXERROR CreateRemoveObjectFromScenePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Remove Object From Scene", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scene", OXTYPE_SCENE);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunRemoveObjectFromScene);
    });
}
