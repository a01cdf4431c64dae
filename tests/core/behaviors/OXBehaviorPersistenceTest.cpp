/*
 * Checks what a behaviour keeps when it is saved, loaded, copied or restored from a state, and how
 * the loader treats old or inconsistent chunks. Some tests pass a single chunk from Save to Load,
 * some write the chunk field by field, and others send a whole composition through a file on disk
 * and read it into a cleared context. Prototypes are declared under their GUIDs before
 * InitFromGuid, and the declarations let loaded blocks get their function back. Chunks written by
 * hand must follow the loader's field order exactly, and behaviours that refer to each other are
 * all loaded before PostLoad is called on them.
 */
#include <unistd.h>

#include <filesystem>

#include "OXBehaviorTestFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXFile.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"

using namespace behaviortest;
namespace fs = std::filesystem;

namespace {

// The test prototypes share the second half of their GUID and differ in the first, which is enough
// to keep their declarations apart.
constexpr OXGUID SavedBlockGuid(0xB10C0101, 0x5A7E);
constexpr OXGUID EvalGuid(0xB10C0102, 0x5A7E);

// Offers one input and one output, so that two of these blocks can be chained by a link, and an
// output parameter whose presence is checked after loading.
OXERROR CreateSavedBlock(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Saved Block");
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    prototype->DeclareOutParameter("Result", OXTYPE_INT, "7");
    prototype->SetFunction(RecordingBlock);
    *result = prototype;
    return OX_OK;
}

// Has no pins or parameters. It is there for its name: unlike the saved block, it must keep a
// changed name across the file.
OXERROR CreateEval(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Eval");
    prototype->SetFunction(RecordingBlock);
    *result = prototype;
    return OX_OK;
}

constexpr OXGUID ReaderGuid(0xB10C0103, 0x5A7E);
constexpr OXGUID SumGuid(0xB10C0104, 0x5A7E);

// Its single input parameter is the reading end of the operation test, where it is wired to the
// result of a sum.
OXERROR CreateReader(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Reader");
    prototype->DeclareInParameter("Value", OXTYPE_INT, "0");
    prototype->SetFunction(RecordingBlock);
    *result = prototype;
    return OX_OK;
}

void SumInts(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Both start at 0, so an operand that delivers nothing counts as 0 and not as an undefined
    // value.
    int a = 0, b = 0;
    first->GetValue(&a);
    second->GetValue(&b);
    const int sum = a + b;
    // The qualified name selects the SetValue of OXParameter itself, whatever OXParameterOut
    // offers under the same name.
    result->OXParameter::SetValue(&sum);
}

// Lives outside the test because the callback is a plain function without access to the fixture; a
// test resets it before counting.
int readStateCalls = 0;

// Counts the read-state message and ignores others, so the result does not depend on what else the
// engine sends to the block.
int CountReadState(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_READSTATE)
        ++readStateCalls;
    return 0;
}

// Adds a scratch folder to the behaviour fixture, along with helpers that read a saved header and
// find loaded objects by name.
class BehaviorPersistenceTest : public BehaviorTest
{
protected:
    void SetUp() override
    {
        BehaviorTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_Folder = fs::temp_directory_path() / ("behaviorpersistence-" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
    }

    void TearDown() override
    {
        // The base fixture is torn down first, so the folder goes last. The error_code overload
        // reports a failed removal through its argument, so cleanup does not throw.
        BehaviorTest::TearDown();
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    // The header dword and the dword after it of a behaviour saved with a file.
    std::pair<uint32_t, uint32_t> SavedHeader(OXBehavior* behavior)
    {
        // The file is not opened; Save just needs one to choose the form written for files over
        // the state form.
        OXFile file(context);
        OXStateChunk* chunk = behavior->Save(&file, 0);
        chunk->StartRead();
        EXPECT_TRUE(chunk->SeekIdentifier(0x20));
        const uint32_t header = chunk->ReadDword();
        // What this dword holds depends on the header bits: the priority, the class id, a target
        // reference or, with no optional field, whatever comes next.
        const uint32_t next = chunk->ReadDword();
        // The caller owns the chunk returned by Save and has to delete it.
        DeleteOXStateChunk(chunk);
        return {header, next};
    }

    template <class T>
    T* Named(const char* name, OX_CLASSID classId)
    {
        // The cast is unchecked, so T has to match the class id passed in. A name that is not
        // found comes back as null.
        return static_cast<T*>(context->GetObjectByNameAndClass(name, classId));
    }

    fs::path m_Folder;
};

// Maps null to 0, so a missing owner shows up as a failed comparison and not as a crash.
OX_ID IdOf(OXObject* object) { return object ? object->GetID() : 0; }

} // namespace

TEST_F(BehaviorPersistenceTest, HeaderAnnouncesOnlyTheOptionalFieldsThatDiffer)
{
    struct Case
    {
        int priority;
        OX_CLASSID classId;
        uint32_t expectedBits;
        uint32_t expectedNext;
    };
    // Default values set no bit and write no field. Priority 2 sets 0x4 and is followed by 2; the
    // group class sets 0x10 and is followed by its class id.
    for (const Case& c : {Case{0, OXCID_BEOBJECT, 0, 0}, Case{2, OXCID_BEOBJECT, 0x4, 2},
                          Case{0, OXCID_GROUP, 0x10, static_cast<uint32_t>(OXCID_GROUP)}}) {
        OXBehavior* graph = MakeGraph("Graph");
        graph->SetPriority(c.priority);
        graph->SetCompatibleClassID(c.classId);
        const auto [header, next] = SavedHeader(graph);
        // 0x14 combines the priority bit 0x4 and the class bit 0x10, so other header flags do not
        // disturb the comparison.
        EXPECT_EQ(header & 0x14u, c.expectedBits) << c.priority;
        EXPECT_EQ(next, c.expectedNext) << c.priority;
    }

    // A reset, active behaviour loads inactive; bit 31 is never written.
    OXBehavior* active = MakeGraph("Active");
    active->Activate(1, 1);
    // The active bit is written but the reset bit is left out. The load below then drops the
    // active bit as well, so the behaviour starts switched off.
    EXPECT_EQ(SavedHeader(active).first & (OXBEHAVIOR_RESETED | OXBEHAVIOR_ACTIVE), OXBEHAVIOR_ACTIVE);
    OXFile file(context);
    OXStateChunk* chunk = active->Save(&file, 0);
    OXBehavior* loaded = MakeBehavior("Loaded");
    EXPECT_EQ(loaded->Load(chunk, &file), OX_OK);
    EXPECT_FALSE(loaded->IsActive());
    EXPECT_EQ(loaded->GetFlags() & OXBEHAVIOR_RESETED, 0u);
    EXPECT_EQ(loaded->GetType(), 4);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->Load(nullptr, &file), OXERR_INVALIDPARAMETER);
}

TEST_F(BehaviorPersistenceTest, TargetableBehaviourWithoutTargetWritesANullReference)
{
    OXBehavior* block = MakeBlock("Block");
    block->SetAsTargetable(1);
    const auto [header, reference] = SavedHeader(block);
    EXPECT_NE(header & OXBEHAVIOR_TARGETABLE, 0u);
    // The targetable flag promises a reference, so one is written even without a target, as 0.
    // Leaving it out would shift the fields that follow it.
    EXPECT_EQ(reference, 0u);
    OXFile file(context);
    OXStateChunk* chunk = block->Save(&file, 0);
    OXBehavior* loaded = MakeBehavior("Loaded");
    ASSERT_EQ(loaded->Load(chunk, &file), OX_OK);
    EXPECT_TRUE(loaded->IsTargetable());
    EXPECT_FALSE(loaded->IsUsingTarget());
    DeleteOXStateChunk(chunk);
}

TEST_F(BehaviorPersistenceTest, OldChunkVersionZeroMeansTheDefaultVersion)
{
    OXStateChunk chunk(OXCID_BEHAVIOR);
    chunk.StartWrite();
    // Data version 4 selects the old layout, which starts with the GUID and the flags, whereas the
    // version 10 chunks below start with a header dword.
    chunk.SetDataVersion(4);
    chunk.WriteIdentifier(0x20);
    // This test declares no prototype under this GUID. The GUID must be kept all the same, while
    // the function stays null.
    chunk.WriteGuid(OXGUID(0xAB, 0xCD));
    // A next-frame request is put into the flags on purpose: it belongs to a past frame and must
    // be gone after loading.
    chunk.WriteDword(0xC008 | OXBEHAVIOR_ACTIVATENEXTFRAME); // flags
    chunk.WriteInt(OXCID_BEOBJECT);
    chunk.WriteInt(0); // type
    chunk.WriteInt(3); // priority
    chunk.WriteObjectID(0);
    // The version field. 0 is not kept but replaced by 0x10000.
    chunk.WriteDword(0);
    chunk.CloseChunk();
    OXFile file(context);
    OXBehavior* loaded = MakeBehavior("Old");
    ASSERT_EQ(loaded->Load(&chunk, &file), OX_OK);
    EXPECT_EQ(loaded->GetVersion(), 0x10000u);
    EXPECT_EQ(loaded->GetPriority(), 3);
    EXPECT_EQ(loaded->GetPrototypeGuid(), OXGUID(0xAB, 0xCD));
    EXPECT_EQ(loaded->GetFlags() & OXBEHAVIOR_ACTIVATENEXTFRAME, 0u);
    EXPECT_EQ(loaded->GetFunction(), nullptr);
}

TEST_F(BehaviorPersistenceTest, ForeignReferencesAreDroppedAndBlockListsStayAligned)
{
    OXBehaviorIO* pin = OXBehaviorIO::Cast(context->CreateObject(OXCID_BEHAVIORIO, "Pin"));
    OXBeObject* stranger = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Stranger"));
    OXBehavior* other = MakeBlock("Other");
    // A block whose content announces sub-behaviours and links before its pins.
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_BEHAVIOR);
    chunk->StartWrite();
    chunk->SetDataVersion(10);
    chunk->WriteIdentifier(0x20);
    // Header bit 0x8000 marks a block, so a GUID and a version follow; the graph chunks in the
    // next test lack it and go straight to the content mask.
    chunk->WriteDword(0x8000);
    chunk->WriteGuid(OXGUID());
    chunk->WriteDword(1);
    // Announces four lists: sub-behaviours (0x100), links (0x80000), inputs (0x800) and outputs
    // (0x1000). They must follow in exactly this order.
    chunk->WriteDword(0x100 | 0x80000 | 0x800 | 0x1000);
    chunk->StartObjectIDSequence(1);
    chunk->WriteObjectSequence(other);
    chunk->StartObjectIDSequence(2);
    chunk->WriteObjectSequence(other);
    chunk->WriteObjectSequence(pin);
    chunk->StartObjectIDSequence(2);
    chunk->WriteObjectSequence(stranger);
    chunk->WriteObjectSequence(pin);
    chunk->StartObjectIDSequence(1);
    chunk->WriteObjectSequence(other);
    chunk->CloseChunk();

    OXFile file(context);
    OXBehavior* loaded = MakeBehavior("Loaded");
    ASSERT_EQ(loaded->Load(chunk, &file), OX_OK);
    // A block takes no sub-behaviours or links, but both lists still have to be read past.
    // Otherwise the first of them would be taken for the inputs.
    EXPECT_EQ(loaded->GetGraphData(), nullptr);
    ASSERT_EQ(loaded->GetInputCount(), 1);
    // The stranger is not a pin and is dropped, so the real pin moves from position 1 to index 0.
    EXPECT_EQ(loaded->GetInput(0), pin);
    // The sole entry of the output list is a behaviour and not a pin, which leaves the list empty.
    EXPECT_EQ(loaded->GetOutputCount(), 0);
    DeleteOXStateChunk(chunk);
}

TEST_F(BehaviorPersistenceTest, LoadedCyclesAndSharedSubBehavioursAreCutWithAWarning)
{
    OXBehavior* top = MakeBehavior("Top");
    OXBehavior* middle = MakeBehavior("Middle");
    OXBehavior* shared = MakeBlock("Shared");
    // Builds a version 10 graph chunk that contains nothing but a list of sub-behaviours. The
    // caller has to delete it.
    auto graphChunk = [](uint32_t header, const std::vector<OXObject*>& subs) {
        OXStateChunk* chunk = CreateOXStateChunk(OXCID_BEHAVIOR);
        chunk->StartWrite();
        chunk->SetDataVersion(10);
        chunk->WriteIdentifier(0x20);
        chunk->WriteDword(header);
        chunk->WriteDword(0x100);
        chunk->StartObjectIDSequence(static_cast<int>(subs.size()));
        for (OXObject* sub : subs)
            chunk->WriteObjectSequence(sub);
        chunk->CloseChunk();
        return chunk;
    };
    // Between them, the two lists hold both kinds of fault: each graph contains itself and the
    // other one, and both claim the shared block.
    OXStateChunk* topChunk = graphChunk(OXBEHAVIOR_TOPMOST, {middle, shared, top});
    OXStateChunk* middleChunk = graphChunk(0, {shared, top, middle});
    OXFile file(context);
    ASSERT_EQ(top->Load(topChunk, &file), OX_OK);
    ASSERT_EQ(middle->Load(middleChunk, &file), OX_OK);
    DeleteOXStateChunk(topChunk);
    DeleteOXStateChunk(middleChunk);
    // Both behaviours are loaded before the first PostLoad, since each names the other in its
    // list.
    top->PostLoad();
    middle->PostLoad();

    ASSERT_EQ(top->GetSubBehaviorCount(), 1);
    EXPECT_EQ(top->GetSubBehavior(0), middle);
    ASSERT_EQ(middle->GetSubBehaviorCount(), 1);
    EXPECT_EQ(middle->GetSubBehavior(0), shared);
    EXPECT_EQ(shared->GetParent(), middle);
    // Of the six listed references two survive, Middle in Top and Shared in Middle. Each of the
    // four dropped ones gives a warning line.
    EXPECT_EQ(console.size(), 4u);
    EXPECT_TRUE(ConsoleHas("Load: behavior Top left out of Middle"));

    // Every walk down the graph ends.
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    // Setting the owner goes down through the sub-behaviours; with a cycle left in the graph it
    // would not come to an end.
    EXPECT_EQ(top->SetOwner(owner, 1), OX_OK);
    EXPECT_EQ(shared->GetOwner(), owner);
    top->Activate(1, 1);
    shared->Activate(1);
    middle->Activate(1);
    top->Execute(0.0f);
    // The shared block runs once, because it is reached through Middle alone and no longer through
    // Top as well.
    EXPECT_EQ(Runs(), std::vector<std::string>{"Shared"});
}

TEST_F(BehaviorPersistenceTest, CompositionKeepsGraphsPinsLinksAndParameters)
{
    Declare("Saved Block", SavedBlockGuid, CreateSavedBlock);
    Declare("Eval", EvalGuid, CreateEval);
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* first = MakeBehavior("First");
    ASSERT_EQ(first->InitFromGuid(SavedBlockGuid), OX_OK);
    // This new name is expected to be lost: the block is loaded under its prototype's name,
    // whereas the changed priority is kept.
    first->SetName("Renamed");
    first->SetPriority(4);
    OXBehavior* second = MakeBehavior("Second");
    ASSERT_EQ(second->InitFromGuid(SavedBlockGuid), OX_OK);
    OXBehavior* eval = MakeBehavior("Eval");
    ASSERT_EQ(eval->InitFromGuid(EvalGuid), OX_OK);
    eval->SetName("My Eval");
    OXBehavior* script = MakeGraph("Script", {first, second, eval});
    script->SetType(1);
    script->CreateInput("Start");
    OXParameterLocal* local = script->CreateLocalParameter("Local", OXTYPE_INT);
    const int value = 42;
    local->SetValue(&value);
    Link(script, script->GetInput(0), first->GetInput(0), 0);
    OXBehaviorLink* delayed = Link(script, first->GetOutput(0), second->GetInput(0), 5);
    // The remaining delay is set to 3 and so differs from the initial 5, which shows that the file
    // keeps both numbers separately.
    delayed->SetActivationDelay(3);
    ASSERT_EQ(owner->AddScript(script), OX_OK);

    const fs::path path = m_Folder / "graph.olc";
    {
        OXObjectArray objects;
        // The blocks, pins, links and parameters are not listed here; they have to be saved
        // because the owner and its script need them.
        objects.InsertRear(owner);
        objects.InsertRear(script);
        OXFile file(context);
        ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        ASSERT_EQ(file.EndSave(), OX_OK);
    }
    // Removes the originals, so anything found by name from here on comes from the file. The
    // pointers obtained above must not be used any more.
    context->ClearAll();
    OXFile reader(context);
    ASSERT_EQ(reader.Load(path.c_str(), nullptr, 0), OX_OK);

    OXBeObject* loadedOwner = Named<OXBeObject>("Owner", OXCID_BEOBJECT);
    ASSERT_NE(loadedOwner, nullptr);
    ASSERT_EQ(loadedOwner->GetScriptCount(), 1);
    OXBehavior* loaded = loadedOwner->GetScript(0);
    EXPECT_STREQ(loaded->GetName(), "Script");
    EXPECT_EQ(loaded->GetType(), 1);
    EXPECT_EQ(loaded->GetOwner(), loadedOwner);
    ASSERT_EQ(loaded->GetSubBehaviorCount(), 3);
    OXBehavior* loadedFirst = loaded->GetSubBehavior(0);
    EXPECT_STREQ(loadedFirst->GetName(), "Saved Block");
    EXPECT_EQ(loadedFirst->GetPriority(), 4);
    EXPECT_EQ(loadedFirst->GetFunction(), RecordingBlock);
    EXPECT_EQ(loadedFirst->GetParent(), loaded);
    EXPECT_EQ(loadedFirst->GetOwner(), loadedOwner);
    EXPECT_EQ(loadedFirst->GetOutput(0)->GetOwner(), loadedFirst);
    EXPECT_STREQ(loadedFirst->GetOutput(0)->GetName(), "Out");
    EXPECT_EQ(loadedFirst->GetOutputParameterCount(), 1);
    EXPECT_NE(Named<OXBehavior>("My Eval", OXCID_BEHAVIOR), nullptr);
    ASSERT_EQ(loaded->GetLocalParameterCount(), 1);
    int loadedValue = 0;
    loaded->GetLocalParameterValue(0, &loadedValue);
    EXPECT_EQ(loadedValue, 42);

    ASSERT_EQ(loaded->GetSubBehaviorLinkCount(), 2);
    OXBehaviorLink* loadedDelayed = nullptr;
    // The order of the loaded links is not assumed. The initial delay identifies the link, since
    // the other one was created with 0.
    for (int index = 0; index < 2; ++index)
        if (loaded->GetSubBehaviorLink(index)->GetInitialActivationDelay() == 5)
            loadedDelayed = loaded->GetSubBehaviorLink(index);
    ASSERT_NE(loadedDelayed, nullptr);
    EXPECT_EQ(loadedDelayed->GetActivationDelay(), 3);
    EXPECT_EQ(loadedDelayed->GetInBehaviorIO(), loadedFirst->GetOutput(0));
    // The far end of the link must belong to a block inside the loaded script.
    EXPECT_EQ(loadedDelayed->GetOutBehaviorIO()->GetOwner()->GetParent(), loaded);

    // The loaded script runs: its start pin reaches the first block.
    loaded->Activate(1, 1);
    // The entry is keyed by the prototype's name, which the loaded block carries again in place of
    // Renamed.
    Scripts()["Saved Block"].result = 0;
    loaded->Execute(0.0f);
    // Both saved blocks would log this same name. One entry means that the start pin reached the
    // first, while the delayed link still holds back the second.
    EXPECT_EQ(Runs(), std::vector<std::string>{"Saved Block"});
}

// The operation's chunk names its inputs and output by id: they are saved
// with it, and a block input wired to the output finds it again.
TEST_F(BehaviorPersistenceTest, CompositionKeepsOperationsWiredToTheirOperandsAndReaders)
{
    Declare("Reader", ReaderGuid, CreateReader);
    OXParameterManager* parameters = context->GetParameterManager();
    // The operation type has to exist before a function can be registered for its GUID and its
    // three parameter types.
    ASSERT_GE(parameters->RegisterOperationType(SumGuid, "Sum"), 0);
    ASSERT_EQ(parameters->RegisterOperationFunction(SumGuid, OXTYPE_INT, OXTYPE_INT, OXTYPE_INT, SumInts), OX_OK);
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* reader = MakeBehavior("Reader");
    ASSERT_EQ(reader->InitFromGuid(ReaderGuid), OX_OK);
    OXBehavior* script = MakeGraph("Script", {reader});
    script->SetType(1);
    OXParameterLocal* first = script->CreateLocalParameter("First", OXTYPE_INT);
    OXParameterLocal* second = script->CreateLocalParameter("Second", OXTYPE_INT);
    const int two = 2, five = 5;
    first->SetValue(&two);
    second->SetValue(&five);
    auto* sum = OXParameterOperation::Cast(context->CreateObject(OXCID_PARAMETEROPERATION));
    // Creates the operation's two inputs and its output, so it must come before the operands and
    // the result are wired.
    sum->Reconstruct(nullptr, SumGuid, OXTYPE_INT, OXTYPE_INT, OXTYPE_INT);
    ASSERT_EQ(sum->GetFirstOperand()->SetDirectSource(first), OX_OK);
    ASSERT_EQ(sum->GetSecondOperand()->SetDirectSource(second), OX_OK);
    ASSERT_EQ(script->AddParameterOperation(sum), OX_OK);
    // The block reads the result of the operation directly, which makes the chain locals, sum,
    // reader input.
    ASSERT_EQ(reader->GetInputParameter(0)->SetDirectSource(sum->GetResult()), OX_OK);
    ASSERT_EQ(owner->AddScript(script), OX_OK);

    const fs::path path = m_Folder / "operation.olc";
    {
        OXObjectArray objects;
        // Just the owner is listed; the script, the operation and its operands must be pulled in
        // through it.
        objects.InsertRear(owner);
        OXFile file(context);
        ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        ASSERT_EQ(file.EndSave(), OX_OK);
    }
    context->ClearAll();
    OXFile file(context);
    ASSERT_EQ(file.Load(path.c_str(), nullptr, 0), OX_OK);

    OXBeObject* loadedOwner = Named<OXBeObject>("Owner", OXCID_BEOBJECT);
    ASSERT_TRUE(loadedOwner && loadedOwner->GetScriptCount() == 1);
    OXBehavior* loaded = loadedOwner->GetScript(0);
    ASSERT_EQ(loaded->GetParameterOperationCount(), 1);
    OXParameterOperation* loadedSum = loaded->GetParameterOperation(0);
    // The three parameters are checked before the lines below use them, because an operation whose
    // ids were not resolved would leave them null.
    ASSERT_TRUE(loadedSum->GetFirstOperand() && loadedSum->GetSecondOperand() && loadedSum->GetResult());
    EXPECT_EQ(loadedSum->GetFirstOperand()->ResolveSource(), loaded->GetLocalParameter(0));
    // Nothing is registered again after ClearAll, so the function has to be found through the
    // registration made at the start of the test.
    EXPECT_EQ(loadedSum->GetOperationFunction(), SumInts);
    OXParameterIn* value = loaded->GetSubBehavior(0)->GetInputParameter(0);
    ASSERT_EQ(value->ResolveSource(), loadedSum->GetResult());
    int read = 0;
    EXPECT_EQ(value->GetValue(&read), OX_OK);
    // Reading the input makes the operation calculate its result from the restored locals: 2 + 5 =
    // 7.
    EXPECT_EQ(read, 7);
}

TEST_F(BehaviorPersistenceTest, StateWithoutFileRestoresLocalsOfSubGraphs)
{
    OXBehavior* inner = MakeGraph("Inner");
    OXParameterLocal* local = inner->CreateLocalParameter("Local", OXTYPE_INT);
    OXBehavior* reader = MakeBlock("Reader");
    reader->SetCallbackFunction(CountReadState);
    // Lets the read-state message through to the block, so that the restore can be counted.
    reader->GetBlockData()->CallbackMask = 0x1000;
    OXBehavior* outer = MakeGraph("Outer", {inner, reader});
    int value = 5;
    local->SetValue(&value);

    // Without a file and without state flags there is no behaviour data to store, so the chunk has
    // the plain object class.
    OXStateChunk* bare = outer->Save(nullptr, 0);
    bare->CloseChunk();
    EXPECT_EQ(bare->GetChunkClassID(), OXCID_OBJECT);
    DeleteOXStateChunk(bare);

    OXStateChunk* state = outer->Save(nullptr, 0x20100);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetChunkClassID(), OXCID_BEHAVIOR);
    // The local is changed from 5 to 9 after the state was taken, so a 5 read later can come only
    // from the state.
    value = 9;
    local->SetValue(&value);
    // Reset here so that messages from building or saving do not count, just those from the load.
    readStateCalls = 0;
    ASSERT_EQ(outer->Load(state, nullptr), OX_OK);
    DeleteOXStateChunk(state);
    int restored = 0;
    local->GetValue(&restored, 0);
    EXPECT_EQ(restored, 5);
    // The block sits inside the outer graph and is not loaded directly, yet it is told exactly
    // once that a state was read.
    EXPECT_EQ(readStateCalls, 1);
}

TEST_F(BehaviorPersistenceTest, CopyTakesTheGraphAlongWithoutRunState)
{
    OXBehavior* first = MakeBlock("First", 2);
    OXBehavior* second = MakeBlock("Second");
    OXBehavior* graph = MakeGraph("Graph", {first, second});
    Link(graph, first->GetOutput(0), second->GetInput(0), 2);
    // These flags describe a run in progress. They are set by hand so that a copy that took them
    // over would be noticed.
    graph->ModifyFlags(OXBEHAVIOR_INSTACK | OXBEHAVIOR_EXECUTEDTHISFRAME, 0);

    OXBehavior* copy = OXBehavior::Cast(context->CopyObject(graph));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFlags() & (OXBEHAVIOR_INSTACK | OXBEHAVIOR_EXECUTEDTHISFRAME), 0u);
    ASSERT_EQ(copy->GetSubBehaviorCount(), 2);
    OXBehavior* copiedFirst = copy->GetSubBehavior(0);
    // The sub-behaviour must be a new object; sharing it would give one block two parents.
    EXPECT_NE(copiedFirst, first);
    EXPECT_EQ(copiedFirst->GetPriority(), 2);
    EXPECT_EQ(copiedFirst->GetParent(), copy);
    EXPECT_EQ(copiedFirst->GetOutput(0)->GetOwner(), copiedFirst);
    ASSERT_EQ(copy->GetSubBehaviorLinkCount(), 1);
    OXBehaviorLink* link = copy->GetSubBehaviorLink(0);
    // The link has to be redirected to the copied pins. Left as it was, it would lead from the
    // copy back into the original graph.
    EXPECT_EQ(link->GetInBehaviorIO(), copiedFirst->GetOutput(0));
    EXPECT_EQ(IdOf(link->GetOutBehaviorIO()->GetOwner()), IdOf(copy->GetSubBehavior(1)));
    EXPECT_EQ(link->GetInitialActivationDelay(), 2);
    // Copying must not take the blocks away from the graph they came from.
    EXPECT_EQ(first->GetParent(), graph);
}
