// "Object Load": a composition or object file loaded into the running
// level, its master object named, and everything it brought destroyed again
// on "Unload".
//
// The ids of "Loaded Objects" are reused once their objects are gone, so
// each is kept here with the serial of the object it named when it was
// recorded: "Unload" destroys an object only while both still match.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NarrativesBlocks.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXPathManager.h"
#include "OXScene.h"
#include "XObjectArray.h"
#include "XString.h"

namespace {

// Loads a file into the running context and can take its objects out again. The run function first
// sheds stale entries of the shared record map, then serves the load pin and after it the unload
// pin. A load fills the block's id list and its record side by side; an unload compares the two
// and destroys what still matches. The callback keeps them in step when the block is reset or read
// back, so list and record have to change together.
enum ObjectLoadPin { LoadPin, UnloadPin };
enum ObjectLoadOutput { Loaded, Unloaded, Failed };
enum ObjectLoadInput { LoadedFile, MasterName, FilterClass, AddToCurrentScene, ReuseMeshes, ReuseMaterials };
enum ObjectLoadParameter { LoadedObjects, MasterObject };

constexpr OX_CLASSID DefaultFilterClass = 41; // 3D object
constexpr OX_LOAD_FLAGS LoadContent = 0x03;
constexpr OX_LOAD_FLAGS LoadAsDynamic = 0x10;
constexpr OX_LOAD_FLAGS AskLoadModes = 0x20;

// Id 120 recorded with serial 7 no longer matches once a new object with serial 9 holds id 120.
struct RecordedObject
{
    OX_ID Id;
    uint32_t Serial;
};

// What one block recorded, for the behaviour of that serial.
struct LoadRecord
{
    uint32_t BehaviorSerial = 0;
    std::vector<RecordedObject> Objects;
};

using RecordKey = std::pair<OXContext*, OX_ID>;
// Shared by blocks of different contexts, hence the context in the key. References into a std::map
// stay valid while other entries come and go.
std::map<RecordKey, LoadRecord> records;

bool IsOpen(OXContext* context)
{
    for (int index = 0; OXContext* open = GetOXContext(index); ++index)
        if (open == context)
            return true;
    return false;
}

// Records of behaviours that are gone, or of closed contexts, are dropped.
void ForgetVanishedBehaviors()
{
    for (auto entry = records.begin(); entry != records.end();) {
        OXContext* context = entry->first.first;
        // The context pointer is followed after IsOpen has found it among the open ones, since the
        // key of a closed context may dangle. IsOpen itself compares addresses and follows none.
        OXObject* behavior = IsOpen(context) ? context->GetObjectA(entry->first.second) : nullptr;
        if (behavior && behavior->GetCreationSerial() == entry->second.BehaviorSerial)
            ++entry;
        else
            entry = records.erase(entry);
    }
}

// Gives the block its record, making an empty one at need. A record left by a former behaviour
// with the same id carries another serial, so it is emptied before this one takes it over.
LoadRecord& RecordOf(OXBehavior& behavior)
{
    LoadRecord& record = records[RecordKey(behavior.GetOXContext(), behavior.GetID())];
    if (record.BehaviorSerial != behavior.GetCreationSerial()) {
        record.BehaviorSerial = behavior.GetCreationSerial();
        record.Objects.clear();
    }
    return record;
}

void Forget(OXBehavior& behavior) { records.erase(RecordKey(behavior.GetOXContext(), behavior.GetID())); }

// Writes an object to the list and the record together. Without a list nothing is recorded either,
// as Unload works from the list.
void Append(XObjectArray* loaded, LoadRecord& record, OXObject* object)
{
    if (!loaded)
        return;
    loaded->PushBack(object->GetID());
    record.Objects.push_back({ object->GetID(), object->GetCreationSerial() });
}

// The ids that name the very objects recorded with them.
XObjectArray StillRecorded(OXContext* context, const XObjectArray& loaded, const LoadRecord& record)
{
    XObjectArray kept;
    for (OX_ID id : loaded) {
        // An id is dropped when its object is gone, when the record has no entry for it or when
        // the serials differ.
        OXObject* object = context->GetObjectA(id);
        if (!object)
            continue;
        for (const RecordedObject& recorded : record.Objects)
            if (recorded.Id == id && recorded.Serial == object->GetCreationSerial()) {
                kept.PushBack(id);
                break;
            }
    }
    return kept;
}

bool IsMaster(OXObject* object, const std::string& masterName)
{
    // A given name decides alone, by exact, case-sensitive comparison, and an unnamed object
    // cannot match. With no name, a 3D or 2D entity without a parent qualifies and objects of
    // other classes do not.
    if (!masterName.empty())
        return object->GetName() && masterName == object->GetName();
    if (OX3dEntity* entity = OX3dEntity::Cast(object))
        return entity->GetParent() == nullptr;
    if (OX2dEntity* entity = OX2dEntity::Cast(object))
        return entity->GetParent() == nullptr;
    return false;
}

void AddToLevel(OXContext& context, OXLevel& level, OXObjectArray& list, bool addToScene)
{
    OXScene* scene = context.GetCurrentScene();
    // Opens the sequence that the call with 0 after the loop closes, so the loop must not return
    // from the function.
    level.BeginAddSequence(1);
    for (list.Reset(); !list.EndOfList(); list.Next()) {
        OXObject* object = list.GetData(&context);
        if (!object)
            continue;
        // Scenes join the level through AddScene and skip the rest, so a loaded scene is not put
        // into the current one.
        if (OXIsChildClassOf(object, OXCID_SCENE)) {
            level.AddScene(OXScene::Cast(object));
            continue;
        }
        level.AddObject(object);
        if (addToScene && scene && !OXIsChildClassOf(object, OXCID_LEVEL))
            if (OXSceneObject* member = OXSceneObject::Cast(object))
                scene->AddObjectToScene(member, 1);
    }
    level.BeginAddSequence(0);
}

// Whether the file loaded; its objects are then listed and placed.
bool Load(BlockAccess& block, XObjectArray* loaded)
{
    const OXBehaviorContext& behaviorContext = block.BehaviorContext();
    OXContext* context = block.Context();
    block.Consume(LoadPin);
    const bool dynamic = block.BoolLocal(0, true);
    bool addToScene = block.BoolInput(AddToCurrentScene, true);
    // While the level's own scene is being played, the objects go to the level alone.
    OXLevel* contextLevel = context->GetCurrentLevel();
    if (contextLevel && context->GetCurrentScene() == contextLevel->GetLevelScene())
        addToScene = false;
    XString fileName(block.TextInput(LoadedFile).c_str());
    const std::string masterName = block.TextInput(MasterName);
    const OX_CLASSID filter = block.Input<int>(FilterClass, DefaultFilterClass);
    const bool reuseMeshes = block.BoolInput(ReuseMeshes, false);
    const bool reuseMaterials = block.BoolInput(ReuseMaterials, false);

    if (!fileName.IsEmpty())
        if (OXPathManager* paths = context->GetPathManager())
            paths->ResolveFileName(fileName, OX_DATA_PATH_IDX);
    OXObjectArray* list = CreateOXObjectArray();
    // The modes answer this load's name clashes only: later loads (a
    // restart, other compositions) go back to the host's answers.
    context->SetAutomaticLoadMode(OX_LOADMODE_CREATE, OX_LOADMODE_CREATE,
                                  reuseMeshes ? OX_LOADMODE_REUSE : OX_LOADMODE_CREATE,
                                  reuseMaterials ? OX_LOADMODE_REUSE : OX_LOADMODE_CREATE);
    // With the dynamic setting this is 0x03 | 0x20 | 0x10 = 0x33, without it 0x23.
    const OX_LOAD_FLAGS flags = LoadContent | AskLoadModes | (dynamic ? LoadAsDynamic : 0);
    const OXERROR result = context->Load(fileName.CStr(), list, flags);
    // Set back before the result is looked at, so a failed load does not leave the modes behind.
    context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
    // A failure leaves the former list, record and master output as they were, since these change
    // further down.
    if (result != OX_OK) {
        DeleteOXObjectArray(list);
        block.Fire(Failed);
        return false;
    }
    block.Fire(Loaded);
    LoadRecord& record = RecordOf(block.Behavior());
    // List and record start over here and cover the latest load.
    record.Objects.clear();
    if (loaded)
        loaded->Clear();

    OXObject* master = nullptr;
    OXLevel* loadedLevel = nullptr;
    for (list->Reset(); !list->EndOfList(); list->Next()) {
        OXObject* object = list->GetData(context);
        if (!object)
            continue;
        // Each match replaces the one before, so the last in the list becomes the master; null
        // goes out when none matches.
        if (OXIsChildClassOf(object, filter) && IsMaster(object, masterName))
            master = object;
        Append(loaded, record, object);
        if (OXIsChildClassOf(object, OXCID_LEVEL))
            loadedLevel = OXLevel::Cast(object);
    }
    // A level found in the file is merged whole, otherwise the objects are added one by one. With
    // no current level they stay loaded and listed but are placed nowhere.
    if (OXLevel* level = behaviorContext.CurrentLevel) {
        if (loadedLevel)
            level->Merge(loadedLevel, 0);
        else
            AddToLevel(*context, *level, *list, addToScene);
    }
    DeleteOXObjectArray(list);
    block.SetOutputObject(MasterObject, master);
    return true;
}

void Unload(BlockAccess& block, XObjectArray* loaded)
{
    block.Switch(UnloadPin, Unloaded);
    if (!loaded || loaded->IsEmpty())
        return;
    // The raw list may hold ids that now name unrelated objects, so just the confirmed ones are
    // passed on for destruction.
    XObjectArray destroyed = StillRecorded(block.Context(), *loaded, RecordOf(block.Behavior()));
    if (!destroyed.IsEmpty())
        block.Context()->DestroyObjects(destroyed.Begin(), destroyed.Size(), 0, nullptr);
    loaded->Clear();
    Forget(block.Behavior());
}

// With both pins active, a successful load is followed by the unload in the same run. A failed
// load returns at once, before the unload pin is looked at and without announcing the list, which
// has not changed.
int RunObjectLoad(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (!block.Context())
        return BlockAccess::Done;
    ForgetVanishedBehaviors();
    auto* loaded = block.Output<XObjectArray*>(LoadedObjects, nullptr);
    if (block.IsActive(LoadPin) && !Load(block, loaded))
        return BlockAccess::Done;
    if (block.IsActive(UnloadPin))
        Unload(block, loaded);
    block.Announce(LoadedObjects);
    return BlockAccess::Done;
}

int ObjectLoadCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    auto* loaded = block.Output<XObjectArray*>(LoadedObjects, nullptr);
    if (context.CallbackMessage == OXCB_RESET) {
        // A reset empties list and record but destroys nothing; the loaded objects stay.
        if (loaded)
            loaded->Clear();
        Forget(block.Behavior());
        block.Announce(LoadedObjects);
    } else if (context.CallbackMessage == OXCB_LOAD && loaded && block.Context()) {
        // The ids came back with the composition, remapped to the objects
        // it holds now.
        LoadRecord& record = RecordOf(block.Behavior());
        record.Objects.clear();
        // Ids without an object get no record entry, so a later Unload passes over them.
        for (OX_ID id : *loaded)
            if (OXObject* object = block.Context()->GetObjectA(id))
                record.Objects.push_back({ id, object->GetCreationSerial() });
    }
    return 0;
}

} // namespace

// Pins and parameters are read by position, so the order of declaration must follow the enums at
// the top. Dynamic is the first local parameter, which Load reads as local 0.
OXERROR CreateObjectLoadPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Load", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Load");
        prototype.DeclareInput("Unload");
        prototype.DeclareOutput("Loaded");
        prototype.DeclareOutput("Unloaded");
        prototype.DeclareOutput("Failed");
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.DeclareInParameter("Master Object Name", OXTYPE_STRING);
        prototype.DeclareInParameter("Filter Class", OXTYPE_CLASSID, "3D Object");
        prototype.DeclareInParameter("Add To Current Scene", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Reuse Meshes", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Reuse Materials/Textures", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Dynamic", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Loaded Objects", OXTYPE_COLLECTION);
        prototype.DeclareOutParameter("Master Object", OXTYPE_OBJECT);
        prototype.SetFunction(RunObjectLoad);
        prototype.SetBehaviorCallbackFct(ObjectLoadCallback, AllCallbackMessages);
    });
}
