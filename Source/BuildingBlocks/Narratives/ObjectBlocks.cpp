// The object blocks: objects created, copied, deleted and renamed while the
// composition plays, and every dynamic object deleted at once.
#include "NarrativesBlocks.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "XObjectArray.h"

namespace {

// The enumerators are parameter positions and must follow the order of the DeclareInParameter
// calls at the end of the file: CreatedClass is 0 for "Class", CreatedName is 1 for "Name".
// Swapping two declarations without these would make the run function read the wrong input.
enum ObjectCreateInput { CreatedClass, CreatedName };
// Input 0 holds the dependency options; everything from input 1 on is an original, with no upper
// bound fixed here.
enum ObjectCopyInput { CopyDependencies, FirstOriginal };
// Positions of the settings, counted apart from the inputs: 0 is "Dynamic", 1 is "Awake Object",
// as CreateObjectCopyPrototype declares them.
enum ObjectCopySetting { CopyDynamic, CopyAwake };
// DeleteDependencies is also the threshold by which RunObjectDelete recognises the layout of a
// block.
enum ObjectDeleteInput { DeletedObject, DeleteDependencies };

constexpr OX_CLASSID DefaultCreatedClass = OXCID_3DENTITY;
constexpr uint32_t AddsInputParameters = 0x200;
constexpr uint32_t EditedMessageBit = 0x400;
// Copies made by behaviours saved before the awake setting are always awake.
constexpr uint32_t LastVersionAlwaysAwake = 0x0001FFFF;

// Switch comes before the checks, so it takes effect even on the paths that create nothing.
int RunObjectCreate(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const bool dynamic = block.BoolLocal(0, true);
    const OX_CLASSID classId = block.Input<int>(CreatedClass, DefaultCreatedClass);
    OXContext* engine = block.Context();
    if (!engine)
        return BlockAccess::Done;
    // The test covers classes derived from the level class as well. This path returns before
    // SetOutputObject, so output 0 is not written.
    if (OXIsChildClassOf(classId, OXCID_LEVEL)) {
        engine->OutputToConsole("Cannot create a level", 0);
        return BlockAccess::Done;
    }
    // Kept in a local so that the pointer from c_str() stays valid through the CreateObject call.
    const std::string name = block.TextInput(CreatedName);
    OXObject* created = engine->CreateObject(classId, name.c_str(), dynamic ? OX_CREATE_DYNAMIC : 0);
    // Without a current level the object is still created and put out, but joins no level. Scenes
    // need the separate branch because a level takes them through AddScene, not AddObject.
    if (OXLevel* level = context.CurrentLevel; created && level) {
        if (OXIsChildClassOf(created, OXCID_SCENE))
            level->AddScene(OXScene::Cast(created));
        else
            level->AddObject(created);
    }
    // Also reached when creation failed; the output is then set to null.
    block.SetOutputObject(0, created);
    return BlockAccess::Done;
}

int RunObjectCopy(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXContext* engine = block.Context();
    if (!engine)
        return BlockAccess::Done;
    XObjectArray originals;
    // The count is read from the behaviour at run time because inputs can be added to a block:
    // with four inputs, 1, 2 and 3 are taken as originals. Empty inputs and levels are passed
    // over.
    for (int index = FirstOriginal; index < block.Behavior().GetInputParameterCount(); ++index) {
        OXObject* original = block.ObjectInput(index);
        if (original && !OXIsChildClassOf(original, OXCID_LEVEL))
            originals.PushBack(original->GetID());
    }
    const bool dynamic = block.BoolLocal(CopyDynamic, true);
    // The version is tested first, so the awake setting is not even read for an earlier block:
    // 0x00010000 gives awake at once, 0x00020000 goes on to the setting.
    const bool awake = block.Version() <= LastVersionAlwaysAwake || block.BoolLocal(CopyAwake, true);
    // The two choices are independent bits: dynamic but not awake gives OX_CREATE_DYNAMIC alone,
    // neither gives 0.
    const OX_OBJECTCREATION_OPTIONS options = (dynamic ? OX_CREATE_DYNAMIC : 0) | (awake ? OX_CREATE_ACTIVATE : 0);
    const XObjectArray& copies =
        engine->CopyObjects(originals, block.HeldByInput<OXDependencies>(CopyDependencies), options, nullptr);
    for (int index = 0; index < copies.Size(); ++index)
        block.SetOutputObject(index, engine->GetObjectA(copies[index]));
    return BlockAccess::Done;
}

// Output i - 1 follows input i, in type and name.
int ObjectCopyCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    for (int index = FirstOriginal; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input)
            continue;
        // Going upwards matters when outputs are missing: with inputs 0 to 3 and only output 0
        // present, input 2 creates output 1 and then input 3 creates output 2, each landing at its
        // own index.
        OXParameterOut* output = behavior.GetOutputParameter(index - 1);
        if (!output) {
            behavior.CreateOutputParameter(input->GetName(), input->GetGUID());
        } else if (output->GetType() != input->GetType()) {
            // The name is copied only together with a new type; an output whose type already
            // matches keeps the name it has.
            output->SetType(input->GetType());
            output->SetName(input->GetName());
        }
    }
    return 0;
}

int RunObjectDelete(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXObject* object = nullptr;
    OXDependencies* dependencies = nullptr;
    // A block with both inputs counts 2, which is above DeleteDependencies (1); one with the
    // dependencies alone counts 1 and takes the other branch, where they sit at index 0.
    if (block.Behavior().GetInputParameterCount() > DeleteDependencies) {
        object = block.ObjectInput(DeletedObject);
        dependencies = block.HeldByInput<OXDependencies>(DeleteDependencies);
    } else {
        // An earlier layout: the dependencies alone, the owner deleted.
        object = block.TargetObject();
        dependencies = block.HeldByInput<OXDependencies>(0);
    }
    if (!object)
        return BlockAccess::TargetError;
    // Destroying comes last because in the earlier layout the object is the block's own target;
    // nothing after this touches it.
    if (OXContext* engine = block.Context())
        engine->DestroyObject(object, 0, dependencies);
    return BlockAccess::Done;
}

int RunObjectRename(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    // The temporary string lives until the end of this statement, long enough for SetName to read
    // it.
    target->SetName(block.TextInput(0).c_str());
    return BlockAccess::Done;
}

// The core destroys them after the frame's behaviours, so a block of a
// dynamic object may delete its own owner.
int RunDeleteDynamicObjects(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    if (OXContext* engine = block.Context())
        engine->DestroyAllDynamicObjects();
    return BlockAccess::Done;
}

} // namespace

// The TRUE default of "Dynamic" agrees with the fallback RunObjectCreate passes to BoolLocal; keep
// the two alike.
OXERROR CreateObjectCreatePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Create", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Class", OXTYPE_CLASSID, "3D Entity");
        prototype.DeclareInParameter("Name", OXTYPE_STRING, "New Object");
        prototype.DeclareOutParameter("Object", OXTYPE_OBJECT);
        prototype.DeclareSetting("Dynamic", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunObjectCreate);
    });
}

// Declares one original and one copy. For inputs added later, the callback creates the matching
// outputs when the block is edited.
OXERROR CreateObjectCopyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Copy", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Dependency Options", OXTYPE_COPYDEPENDENCIES);
        prototype.DeclareInParameter("Original", OXTYPE_BEOBJECT);
        prototype.DeclareOutParameter("Copy", OXTYPE_BEOBJECT);
        prototype.DeclareSetting("Dynamic", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Awake Object", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(AddsInputParameters);
        prototype.SetFunction(RunObjectCopy);
        prototype.SetBehaviorCallbackFct(ObjectCopyCallback, EditedMessageBit);
    });
}

// Both inputs are declared here, so a block made from this prototype starts in the two-input
// branch of RunObjectDelete. Removing one would send it down the path that deletes the target.
OXERROR CreateObjectDeletePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Delete", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object", OXTYPE_OBJECT);
        prototype.DeclareInParameter("Dependency Options", OXTYPE_DELETEDEPENDENCIES);
        prototype.SetFunction(RunObjectDelete);
    });
}

OXERROR CreateObjectRenamePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Rename", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Name", OXTYPE_STRING);
        // Needed because RunObjectRename takes the object from the block's target and not from an
        // input.
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunObjectRename);
    });
}

OXERROR CreateDeleteDynamicObjectsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Delete Dynamic Objects", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scene", OXTYPE_SCENE);
        prototype.SetFunction(RunDeleteDynamicObjects);
    });
}
