/*
 * Drives behavioural objects through script lists, attributes, groups, messages and state chunks,
 * and checks the effects through the objects' own queries. The fixture supplies an attribute
 * manager and a recorder for console lines, so a load that returns OX_OK can still be shown to
 * have complained. Attribute types are registered first, since the number returned is what objects
 * and chunks refer to. Several loading tests write chunks word by word to imitate older, current
 * and damaged layouts. Whether a file accompanies Save and Load matters: scene activity is
 * recorded, and priority restored, only with one.
 */
#include "ObjectModelFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXFile.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXMessage.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXStructHelper.h"

using namespace objectmodel;

namespace {

constexpr OXGUID FloatParameterType(0x47884C3F, 0x432C2C20);

class BeObjectTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        attributes = context->GetAttributeManager();
        // Console lines land in this fixture's vector, where ConsoleSaid looks for them.
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
    }

    // Passing 0 for the flags makes a behaviour that is not of the script type, which the patch
    // for older files is expected to drop.
    OXBehavior* MakeScript(const char* name, int priority, uint32_t flags = OXBEHAVIOR_SCRIPT)
    {
        OXBehavior* behavior = Make<OXBehavior>(name);
        behavior->SetPriority(priority);
        behavior->SetFlags(flags);
        return behavior;
    }

    // With the default empty parameter type the attribute has no parameter object, and
    // SetAttribute keeps the raw number it is given instead. The returned number identifies the
    // type in later calls.
    int Register(const char* name, OX_CLASSID classId = OXCID_BEOBJECT, OXGUID parameterType = OXGUID(),
                 OX_ATTRIBUT_FLAGS flags = OX_ATTRIBUT_SYSTEM)
    {
        return attributes->RegisterNewAttributeType(name, parameterType, classId, flags);
    }

    bool ConsoleSaid(const std::string& text) const
    {
        for (const std::string& line : console)
            if (line == text)
                return true;
        return false;
    }

    OXAttributeManager* attributes = nullptr;
    std::vector<std::string> console;
};

// Counts its own destruction in an integer owned by the test, which can still be read once the
// message is gone.
class CountedMessage : public OXMessage
{
public:
    explicit CountedMessage(int* deleted) : m_Deleted(deleted) {}
    ~CountedMessage() override { ++*m_Deleted; }
    int* m_Deleted;
};

TEST_F(BeObjectTest, ClassIsRegisteredBetweenSceneObjectsAndScenes)
{
    EXPECT_STREQ(OXClassIDToString(OXCID_BEOBJECT), "Behavioral Object");
    EXPECT_EQ(OXGetParentClassID(OXCID_BEOBJECT), OXCID_SCENEOBJECT);
    for (OX_CLASSID derived : {OXCID_SCENE, OXCID_LEVEL, OXCID_GROUP, OXCID_SOUND, OXCID_WAVESOUND, OXCID_DATAARRAY})
        EXPECT_TRUE(OXIsChildClassOf(derived, OXCID_BEOBJECT)) << derived;
    OXObject* created = context->CreateObject(OXCID_BEOBJECT, "Created");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetClassID(), OXCID_BEOBJECT);
    EXPECT_NE(OXBeObject::Cast(created), nullptr);
    EXPECT_EQ(OXBeObject::GetDependenciesCount(OX_DEPENDENCIES_COPY), 3);
    EXPECT_EQ(OXBeObject::GetDependenciesCount(OX_DEPENDENCIES_DELETE), 0);
    EXPECT_STREQ(OXBeObject::GetDependencies(2, OX_DEPENDENCIES_SAVE), "Groups Belonging");
    EXPECT_EQ(OXGetClassDesc(OXCID_BEOBJECT)->ParameterGuid, OXGUID(0x71D80779, 0x402F42F3));
    EXPECT_EQ(OXGetClassDesc(OXCID_BEOBJECT)->DefaultCopyDependencies, 1u);
}

TEST_F(BeObjectTest, ScriptsKeepAdditionOrderAmongEqualPriorities)
{
    OXBeObject* object = Make<OXBeObject>("Owner");
    OXBehavior* first = MakeScript("First", 0);
    OXBehavior* second = MakeScript("Second", 0);
    OXBehavior* urgent = MakeScript("Urgent", 5);
    EXPECT_EQ(object->AddScript(first), OX_OK);
    EXPECT_EQ(object->AddScript(second), OX_OK);
    EXPECT_EQ(object->AddScript(urgent), OX_OK);
    ASSERT_EQ(object->GetScriptCount(), 3);
    // Higher priorities come first and equal ones stay in the order they were added: Urgent with 5
    // moves ahead of First and Second, both 0.
    EXPECT_EQ(object->GetScript(0), urgent);
    EXPECT_EQ(object->GetScript(1), first);
    EXPECT_EQ(object->GetScript(2), second);
    EXPECT_EQ(first->GetOwner(), object);
    EXPECT_EQ(object->IsObjectUsed(first, OXCID_BEHAVIOR), 1);
    EXPECT_EQ(object->IsObjectUsed(first, OXCID_OBJECT), 0);

    EXPECT_EQ(object->AddScript(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(object->AddScript(first), OXERR_ALREADYPRESENT);
    OXBehavior* groupOnly = MakeScript("GroupOnly", 0);
    groupOnly->SetCompatibleClassID(OXCID_GROUP);
    EXPECT_EQ(object->AddScript(groupOnly), OXERR_INCOMPATIBLECLASSID);
    // A behaviour made for groups is refused on a plain object until it acts on a target, as its
    // owner's class then no longer has to match.
    groupOnly->SetAsTargetable(1);
    groupOnly->UseTarget(1);
    EXPECT_EQ(object->AddScript(groupOnly), OX_OK);

    // An OX_ID picks the script itself, whereas a plain int is an index into the list; the 7 below
    // lies beyond the three scripts left and gives null.
    EXPECT_EQ(object->RemoveScript(first->GetID()), first);
    EXPECT_EQ(first->GetOwner(), nullptr);
    EXPECT_EQ(object->RemoveScript(7), nullptr);
    EXPECT_EQ(object->RemoveAllScripts(), OX_OK);
    EXPECT_EQ(object->GetScriptCount(), 0);
}

namespace {

// Scripts that record their runs and may edit their owner's script list
// while it runs them.
std::vector<std::string> scriptRuns;
// Script functions are plain functions and cannot carry state, so the edit and the name of the
// script that makes it are kept at namespace scope. An empty function means no edit.
std::function<void(OXBeObject*)> scriptEdit;
std::string scriptEditor;

// The name is recorded before the edit, so a script that removes itself still shows up in the run.
// The owner is also read before the edit can detach the script from it.
int RecordingScript(const OXBehaviorContext& context)
{
    OXBehavior* script = context.Behavior;
    scriptRuns.push_back(script->GetName());
    if (scriptEdit && scriptEditor == script->GetName())
        scriptEdit(script->GetOwner());
    return OXBR_ACTIVATENEXTFRAME;
}

} // namespace

// The object's run reads its script list again at every step, up to the
// count it had when the run began: a script it removed is not run, the
// next one takes its index, and the list going away with its last script
// ends the run.
TEST_F(BeObjectTest, ScriptsEditedDuringTheObjectsRunAreReadAgainAtEveryStep)
{
    struct Case {
        const char* editor;
        std::function<void(OXBeObject*)> edit;
        std::vector<std::string> runs;
        int scriptsAfter;
    };
    // The lambdas capture this by reference and are built once, before any D exists; each pass
    // through the loop stores a new D here before they run.
    OXBehavior* late = nullptr;
    // The list starts as A, B, C and a run makes at most three steps. When A removes index 0, the
    // list becomes B, C, so step 1 reads C and B is passed over. When B removes index 0, step 2
    // finds nothing behind B, C. D shares priority 2 with B and goes in behind it, giving A, B, D,
    // C: added by C, it takes the index just run and is not reached; added by A, it is read at
    // step 2 and C is left over.
    const Case cases[] = {
        { "A", [](OXBeObject* owner) { owner->RemoveScript(2); }, { "A", "B" }, 2 },
        { "A", [](OXBeObject* owner) { owner->RemoveScript(0); }, { "A", "C" }, 2 },
        { "B", [](OXBeObject* owner) { owner->RemoveScript(0); }, { "A", "B" }, 2 },
        { "A", [](OXBeObject* owner) { owner->RemoveAllScripts(); }, { "A" }, 0 },
        { "B", [&late](OXBeObject* owner) { owner->RemoveAllScripts(), owner->AddScript(late); }, { "A", "B" }, 1 },
        { "A", [&late](OXBeObject* owner) { owner->RemoveAllScripts(), owner->AddScript(late); }, { "A" }, 1 },
        { "C", [&late](OXBeObject* owner) { owner->AddScript(late); }, { "A", "B", "C" }, 4 },
        { "A", [&late](OXBeObject* owner) { owner->AddScript(late); }, { "A", "B", "D" }, 4 },
    };
    int index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(index++);
        OXBeObject* object = Make<OXBeObject>("Owner");
        OXBehavior* scripts[3] = { MakeScript("A", 3), MakeScript("B", 2), MakeScript("C", 1) };
        late = MakeScript("D", 2);
        for (OXBehavior* script : { scripts[0], scripts[1], scripts[2], late }) {
            script->UseFunction();
            script->SetFunction(RecordingScript);
            script->Activate(1);
        }
        for (OXBehavior* script : scripts)
            ASSERT_EQ(object->AddScript(script), OX_OK);
        scriptRuns.clear();
        scriptEditor = test.editor;
        scriptEdit = test.edit;
        object->ExecuteBehaviors(0.0f);
        // The lambdas refer to a local variable of this test, so the global must not keep one
        // after the run.
        scriptEdit = nullptr;
        EXPECT_EQ(scriptRuns, test.runs);
        EXPECT_EQ(object->GetScriptCount(), test.scriptsAfter);
    }
}

TEST_F(BeObjectTest, RemovingTheLastScriptSavesNoScriptList)
{
    OXBeObject* object = Make<OXBeObject>("Owner");
    OXBehavior* script = MakeScript("Only", 0);
    OXFile file(context);
    object->AddScript(script);
    OXStateChunk* withScripts = object->Save(&file, 0);
    withScripts->StartRead();
    // The 0x800 block is there while the object has a script; this first half shows that its
    // absence later comes from the removal.
    EXPECT_TRUE(withScripts->SeekIdentifier(0x800));
    DeleteOXStateChunk(withScripts);

    object->RemoveScript(0);
    EXPECT_EQ(object->GetScriptCount(), 0);
    OXStateChunk* without = object->Save(&file, 0);
    without->StartRead();
    EXPECT_FALSE(without->SeekIdentifier(0x800));
    EXPECT_FALSE(without->SeekIdentifier(0x40));
    DeleteOXStateChunk(without);
}

TEST_F(BeObjectTest, PreSaveTakesScriptsAndSavedAttributeParametersAlong)
{
    OXBeObject* object = Make<OXBeObject>("Owner");
    OXBehavior* script = MakeScript("Script", 0);
    ASSERT_EQ(object->AddScript(script), OX_OK);
    const int saved = Register("Saved", OXCID_BEOBJECT, FloatParameterType);
    const int unsaved = Register("Unsaved", OXCID_BEOBJECT, FloatParameterType,
                                 OX_ATTRIBUT_SYSTEM | OX_ATTRIBUT_NOTSAVED);
    ASSERT_EQ(object->SetAttribute(saved), 1);
    ASSERT_EQ(object->SetAttribute(unsaved), 1);
    // Both attributes must own a parameter, otherwise the missing index for the unsaved one would
    // prove nothing.
    ASSERT_NE(object->GetAttributeParameter(saved), nullptr);
    ASSERT_NE(object->GetAttributeParameter(unsaved), nullptr);

    OXFile file(context);
    file.SaveObject(object);
    EXPECT_GE(file.SaveFindObjectIndex(object->GetID()), 0);
    EXPECT_GE(file.SaveFindObjectIndex(script->GetID()), 0);
    EXPECT_GE(file.SaveFindObjectIndex(object->GetAttributeParameter(saved)->GetID()), 0);
    EXPECT_EQ(file.SaveFindObjectIndex(object->GetAttributeParameter(unsaved)->GetID()), -1);
}

TEST_F(BeObjectTest, ObjectFilesRecordTheActivityInTheCurrentScene)
{
    auto* level = static_cast<OXLevel*>(context->CreateObject(OXCID_LEVEL, "Level"));
    context->SetCurrentLevel(level);
    OXScene* scene = context->GetCurrentScene();
    ASSERT_NE(scene, nullptr);
    OXBeObject* object = Make<OXBeObject>("Object");
    scene->AddObject(object);
    scene->SetObjectFlags(object, OX_SCENEOBJECT_START_DEACTIVATE);

    // The saved activity, -1 when the chunk records none.
    auto savedActivity = [&](OXFile* file) {
        OXStateChunk* chunk = object->Save(file, 0);
        chunk->StartRead();
        const int activity = chunk->SeekIdentifier(0x400) ? chunk->ReadInt() : -1;
        DeleteOXStateChunk(chunk);
        return activity;
    };
    OXFile objectFile(context);
    EXPECT_EQ(savedActivity(&objectFile), 0x10);
    // Without a file no activity is written, although the object is in the current scene.
    EXPECT_EQ(savedActivity(nullptr), -1);
    OXStateChunk* initialValue = CreateOXStateChunk(OXCID_BEOBJECT);
    initialValue->StartWrite();
    scene->SetObjectInitialValue(object, initialValue);
    // Giving the object an initial value in the scene adds 0x80 to the 0x10 recorded before.
    EXPECT_EQ(savedActivity(&objectFile), 0x90);

    // A file that holds the scene keeps the activity in the scene itself.
    OXFile sceneFile(context);
    sceneFile.SaveObject(scene);
    EXPECT_EQ(savedActivity(&sceneFile), -1);
}

TEST_F(BeObjectTest, OlderFilesKeepOnlyScriptTypeBehaviours)
{
    OXBeObject* object = Make<OXBeObject>("Owner");
    OXBehavior* script = MakeScript("Script", 0);
    // The behaviour without the script flag sits between two scripts, so the result also shows
    // that the ones around it keep their order.
    OXBehavior* block = MakeScript("Block", 0, 0);
    OXBehavior* later = MakeScript("Later", 0);
    for (OXBehavior* behavior : {script, block, later})
        object->AddScript(behavior);
    object->ApplyPatchForOlderVersion(0, nullptr);
    ASSERT_EQ(object->GetScriptCount(), 2);
    EXPECT_EQ(object->GetScript(0), script);
    EXPECT_EQ(object->GetScript(1), later);
}

TEST_F(BeObjectTest, AttributesKeepTheirFirstParameterAndLeaveWithIt)
{
    OXBeObject* object = Make<OXBeObject>("Carrier");
    const int valued = Register("Valued", OXCID_BEOBJECT, FloatParameterType);
    const int groupOnly = Register("GroupOnly", OXCID_GROUP);
    const int tag = Register("Tag");

    EXPECT_EQ(object->SetAttribute(-1), 0);
    EXPECT_EQ(object->SetAttribute(groupOnly), 0);
    EXPECT_EQ(object->SetAttribute(99), 0);
    EXPECT_EQ(object->SetAttribute(valued), 1);
    OXParameterOut* parameter = object->GetAttributeParameter(valued);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetOwner(), object);
    EXPECT_EQ(parameter->GetGUID(), FloatParameterType);
    // Setting an attribute again returns 0 and leaves the existing parameter in place, so pointers
    // to it stay valid.
    EXPECT_EQ(object->SetAttribute(valued), 0);
    EXPECT_EQ(object->GetAttributeParameter(valued), parameter);
    EXPECT_EQ(object->SetAttribute(tag, 12345), 1);

    // GetAttributeList fills the caller's array, so the count is asserted before room for two
    // entries is handed over.
    ASSERT_EQ(object->GetAttributeCount(), 2);
    OXAttributeVal list[2];
    object->GetAttributeList(list);
    EXPECT_EQ(object->GetAttributeType(0), list[0].AttributeType);
    EXPECT_EQ(object->GetAttributeType(1), list[1].AttributeType);
    EXPECT_EQ(object->GetAttributeType(2), -1);
    // The order of the entries is not assumed, so the tag is searched for. Having no parameter
    // type, it holds the number passed to SetAttribute.
    for (const OXAttributeVal& entry : list) {
        if (entry.AttributeType == tag) {
            EXPECT_EQ(entry.Parameter, 12345u);
        }
    }

    // Removing the attribute destroys its parameter, so the id is fetched while the pointer can
    // still be used.
    const OX_ID parameterId = parameter->GetID();
    EXPECT_EQ(object->RemoveAttribute(valued), 1);
    EXPECT_EQ(object->RemoveAttribute(valued), 0);
    EXPECT_EQ(context->GetObjectA(parameterId), nullptr);
    EXPECT_EQ(object->HasAttribute(tag), 1);
}

TEST_F(BeObjectTest, AttributeParametersReadTheirDefaultAsText)
{
    constexpr OXGUID PairType(0x13572468, 0x24681357);
    OXParameterManager* parameters = context->GetParameterManager();
    ASSERT_EQ(parameters->RegisterNewStructure(PairType, "Pair", "Count,Weight", OXGUID(0x5A5716FD, 0x44E276D7),
                                               FloatParameterType),
              OX_OK);
    const int pair = Register("Pair", OXCID_BEOBJECT, PairType);
    // A structure's default is split at the semicolon, so 3 goes to Count and 1.5 to Weight. It is
    // set before the attribute is put on the object, as the new parameter starts from it.
    attributes->SetAttributeDefaultValue(pair, "3;1.5");
    const int weight = Register("Weight", OXCID_BEOBJECT, FloatParameterType);
    attributes->SetAttributeDefaultValue(weight, "2.5");
    OXBeObject* object = Make<OXBeObject>("Carrier");
    ASSERT_EQ(object->SetAttribute(pair), 1);
    ASSERT_EQ(object->SetAttribute(weight), 1);

    float value = 0.0f;
    ASSERT_EQ(object->GetAttributeParameter(weight)->GetValue(&value), OX_OK);
    EXPECT_EQ(value, 2.5f);
    // The structure keeps its member parameters, which take the default's parts.
    OXStructHelper members(object->GetAttributeParameter(pair));
    ASSERT_NE(members.GetMember(0), nullptr);
    ASSERT_NE(members.GetMember(1), nullptr);
    int count = 0;
    members.GetMember(0)->GetValue(&count);
    members.GetMember(1)->GetValue(&value);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(value, 1.5f);
}

TEST_F(BeObjectTest, GroupsAndMessagesFollowTheirCallers)
{
    OXBeObject* object = Make<OXBeObject>("Member");
    OXGroup* group = Make<OXGroup>("Group");
    OXGroup* other = Make<OXGroup>("Other");
    EXPECT_EQ(group->AddObject(object), OX_OK);
    EXPECT_EQ(group->AddObject(object), OXERR_ALREADYPRESENT);
    EXPECT_EQ(object->IsInGroup(group), 1);
    EXPECT_EQ(object->IsInGroup(other), 0);
    EXPECT_EQ(object->IsInGroup(nullptr), 0);
    group->RemoveObject(object);
    EXPECT_EQ(object->IsInGroup(group), 0);

    int deleted = 0;
    CountedMessage* message = new CountedMessage(&deleted);
    EXPECT_EQ(object->AddLastFrameMessage(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(object->AddLastFrameMessage(message), OX_OK);
    // Adding the same message twice stores it once and takes one reference: with the creator's own
    // that makes 2. Release leaves 1, and emptying the list drops the last and deletes the
    // message.
    EXPECT_EQ(object->AddLastFrameMessage(message), OX_OK);
    EXPECT_EQ(object->GetLastFrameMessageCount(), 1);
    EXPECT_EQ(message->GetRefCount(), 2);
    message->Release();
    EXPECT_EQ(deleted, 0);
    object->RemoveAllLastFrameMessage();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(object->GetLastFrameMessageCount(), 0);

    // The waiting state is a count that does not go below zero. Here it stays 0, then goes to 1, 2
    // and 1, so the object still waits; had the first call made it -1, it would end at 0.
    object->SetAsWaitingForMessages(0);
    EXPECT_EQ(object->IsWaitingForMessages(), 0);
    object->SetAsWaitingForMessages(1);
    object->SetAsWaitingForMessages(1);
    object->SetAsWaitingForMessages(0);
    EXPECT_EQ(object->IsWaitingForMessages(), 1);
}

TEST_F(BeObjectTest, PrioritySortPutsHigherPriorityFirst)
{
    OXBeObject* low = Make<OXBeObject>("Low");
    OXBeObject* high = Make<OXBeObject>("High");
    low->SetPriority(1);
    high->SetPriority(10);
    // The comparison takes pointers to array elements, as a qsort callback does. A positive result
    // puts the first argument, priority 1, behind the second, priority 10; an empty entry counts
    // as equal.
    EXPECT_GT(OXBeObject::BeObjectPrioritySort(&low, &high), 0);
    EXPECT_LT(OXBeObject::BeObjectPrioritySort(&high, &low), 0);
    OXBeObject* none = nullptr;
    EXPECT_EQ(OXBeObject::BeObjectPrioritySort(&none, &high), 0);
}

TEST_F(BeObjectTest, StateChunkCarriesAttributesAndPriority)
{
    OXBeObject* source = Make<OXBeObject>("Source");
    const int tag = Register("Tag");
    const int secret = Register("Secret", OXCID_BEOBJECT, OXGUID(), OX_ATTRIBUT_SYSTEM | OX_ATTRIBUT_NOTSAVED);
    source->SetAttribute(tag);
    source->SetAttribute(secret);
    source->SetPriority(7);

    // Without a file and without state flags only the base state is saved.
    OXStateChunk* bare = source->Save(nullptr, 0);
    bare->CloseChunk();
    // With nothing of its own to add, the object's chunk keeps the class id of the base class.
    EXPECT_EQ(bare->GetChunkClassID(), OXCID_OBJECT);
    DeleteOXStateChunk(bare);

    OXStateChunk* state = source->Save(nullptr, 0xFF0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetChunkClassID(), OXCID_BEOBJECT);
    EXPECT_EQ(state->GetDataVersion(), 10);
    OXBeObject* target = Make<OXBeObject>("Target");
    // A priority other than the source's 7 shows whether Load touched it: without a file the 3
    // stays.
    target->SetPriority(3);
    EXPECT_EQ(target->Load(state, nullptr), OX_OK);
    EXPECT_EQ(target->HasAttribute(tag), 1);
    EXPECT_EQ(target->HasAttribute(secret), 0);
    EXPECT_EQ(target->GetPriority(), 3);
    DeleteOXStateChunk(state);

    OXFile file(context);
    OXStateChunk* saved = source->Save(&file, 0);
    OXBeObject* loaded = Make<OXBeObject>("Loaded");
    EXPECT_EQ(loaded->Load(saved, &file), OX_OK);
    EXPECT_EQ(loaded->GetPriority(), 7);
    EXPECT_EQ(loaded->HasAttribute(tag), 1);
    DeleteOXStateChunk(saved);
    EXPECT_TRUE(console.empty());
}

// Priority layouts: data version 4 stores four ints after the first; later
// versions a marker and the priority.
TEST_F(BeObjectTest, PriorityLoadsFromEveryLayout)
{
    struct Case
    {
        int16_t dataVersion;
        std::vector<int> words;
        int priority;
    };
    // In version 4 the fifth word, 42, is the priority. In version 10 the second word counts if
    // the first carries the marker 0x10000000; without it, the 9 is ignored and the priority
    // becomes 0.
    const Case cases[] = {
        {4, {0, 1, 2, 3, 42}, 42},
        {10, {0x10000000, 9}, 9},
        {10, {0, 9}, 0},
    };
    OXFile file(context);
    for (const Case& layout : cases) {
        OXStateChunk chunk(OXCID_BEOBJECT);
        chunk.StartWrite();
        chunk.SetDataVersion(layout.dataVersion);
        chunk.WriteIdentifier(0x40);
        for (int word : layout.words)
            chunk.WriteInt(word);
        chunk.CloseChunk();
        OXBeObject* object = Make<OXBeObject>("Loaded");
        // 5 matches none of the expected values, so a load that leaves the priority alone is
        // noticed.
        object->SetPriority(5);
        object->SetAsWaitingForMessages(1);
        EXPECT_EQ(object->Load(&chunk, &file), OX_OK);
        EXPECT_EQ(object->GetPriority(), layout.priority) << layout.dataVersion;
        EXPECT_EQ(object->IsWaitingForMessages(), 0);
        object->SetPriority(5);
        // Without a file the same block must leave the priority as it is.
        EXPECT_EQ(object->Load(&chunk, nullptr), OX_OK);
        EXPECT_EQ(object->GetPriority(), 5);
    }
}

// The layout before attribute types were numbered by the manager: entries
// carry a class id (optionally), a name, a category, a parameter type and
// an object id, each followed by a sub-chunk when there is no file.
TEST_F(BeObjectTest, OlderAttributeLayoutRegistersItsTypes)
{
    // Both forms go through one loader, which has to tell from the data whether the class ids are
    // there. On the second pass the two types are already registered, so the entries meet existing
    // names.
    for (bool withClassIds : {true, false}) {
        OXStateChunk chunk(OXCID_BEOBJECT);
        chunk.StartWrite();
        chunk.WriteIdentifier(0x10);
        chunk.WriteInt(2);
        for (const char* name : {"Floor", "Obstacle"}) {
            if (withClassIds)
                chunk.WriteInt(OXCID_BEOBJECT);
            chunk.WriteString(name);
            chunk.WriteString("Collision");
            chunk.WriteGuid(OXGUID());
            chunk.WriteInt(0);
            chunk.WriteSubChunk(nullptr);
        }
        chunk.CloseChunk();
        OXBeObject* object = Make<OXBeObject>("Old");
        EXPECT_EQ(object->Load(&chunk, nullptr), OX_OK);
        const int floor = attributes->GetAttributeTypeByName("Floor");
        const int obstacle = attributes->GetAttributeTypeByName("Obstacle");
        ASSERT_GE(floor, 0);
        ASSERT_GE(obstacle, 0);
        EXPECT_EQ(object->HasAttribute(floor), 1) << withClassIds;
        EXPECT_EQ(object->HasAttribute(obstacle), 1) << withClassIds;
        EXPECT_EQ(attributes->GetAttributeFlags(floor), OX_ATTRIBUT_SYSTEM);
        EXPECT_STREQ(attributes->GetAttributeCategory(obstacle), "Collision");
    }
    EXPECT_TRUE(console.empty());
}

TEST_F(BeObjectTest, OlderAttributeEntryWithUnknownClassIsSkipped)
{
    OXStateChunk chunk(OXCID_BEOBJECT);
    chunk.StartWrite();
    chunk.WriteIdentifier(0x10);
    // The count includes the entry that is skipped. That entry consists of its class id alone, so
    // the loader must go on with the very next word, where the entry for Kept begins.
    chunk.WriteInt(2);
    chunk.WriteInt(50); // no class of that id
    chunk.WriteInt(OXCID_BEOBJECT);
    chunk.WriteString("Kept");
    chunk.WriteString("");
    chunk.WriteGuid(OXGUID());
    chunk.WriteInt(0);
    chunk.WriteSubChunk(nullptr);
    chunk.CloseChunk();
    OXBeObject* object = Make<OXBeObject>("Old");
    EXPECT_EQ(object->Load(&chunk, nullptr), OX_OK);
    EXPECT_TRUE(ConsoleSaid("Load:Old :Invalid Attribute Data"));
    EXPECT_EQ(object->HasAttribute(attributes->GetAttributeTypeByName("Kept")), 1);
}

TEST_F(BeObjectTest, HostileAttributeCountsAreRefused)
{
    const int tag = Register("Tag");
    struct Case
    {
        uint32_t identifier;
        int count;
    };
    // 0x11 is the layout with types numbered by the attribute manager, 0x10 the older one with
    // names. A count far beyond the few words written, or a negative one, must end the block
    // before any attribute is set, while Load still returns OX_OK.
    for (const Case& hostile : {Case{0x11, 0x7FFFFFFF}, Case{0x11, -3}, Case{0x10, 0x7FFFFFFF}, Case{0x10, -1}}) {
        // The cases share one object name, so a line left from the last case would let the next
        // one pass by mistake.
        console.clear();
        OXStateChunk chunk(OXCID_BEOBJECT);
        chunk.StartWrite();
        chunk.WriteIdentifier(hostile.identifier);
        chunk.WriteInt(hostile.count);
        if (hostile.identifier == 0x10) {
            // A well-formed first entry start, so the class-id probe passes.
            chunk.WriteInt(OXCID_BEOBJECT);
            chunk.WriteInt(4);
        }
        chunk.WriteInt(tag);
        chunk.CloseChunk();
        OXBeObject* object = Make<OXBeObject>("Hostile");
        EXPECT_EQ(object->Load(&chunk, nullptr), OX_OK);
        EXPECT_EQ(object->GetAttributeCount(), 0);
        EXPECT_TRUE(ConsoleSaid("Load:Hostile :Invalid Attribute Data")) << hostile.identifier << " " << hostile.count;
    }
}

TEST_F(BeObjectTest, AttributeBlockWithForeignManagerSetsNothing)
{
    const int tag = Register("Tag");
    OXStateChunk chunk(OXCID_BEOBJECT);
    chunk.StartWrite();
    chunk.WriteIdentifier(0x11);
    chunk.StartObjectIDSequence(1);
    chunk.WriteObjectIDSequence(0);
    chunk.StartSubChunkSequence(1);
    chunk.WriteSubChunkSequence(nullptr);
    // The block is well formed and has one entry; what is wrong is the GUID, which is not the
    // attribute manager's, so the number stored under it must not be taken for an attribute type.
    chunk.StartManagerSequence(OXGUID(0x1234, 0), 1);
    chunk.WriteManagerSequence(tag);
    chunk.CloseChunk();
    OXBeObject* object = Make<OXBeObject>("Foreign");
    EXPECT_EQ(object->Load(&chunk, nullptr), OX_OK);
    EXPECT_EQ(object->HasAttribute(tag), 0);
    EXPECT_TRUE(ConsoleSaid("Load:Foreign :Invalid Attribute Data"));
    EXPECT_EQ(object->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

} // namespace
