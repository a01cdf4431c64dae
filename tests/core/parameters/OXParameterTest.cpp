/*
 * Exercises typed parameters: how they take, convert and copy a value, how outputs push it to
 * destinations, how inputs find a source through chains of sharing, and how all of this comes back
 * from a state chunk. The loading tests either save a live parameter and load the chunk into a
 * differently typed one, or write a chunk by hand to get older layouts and odd buffers. Later
 * groups cover object ids held inside values, what PreSave adds to a file's table, and how a new
 * type travels to a parent graph. Each test uses the context, type manager and factory helpers
 * inherited from ParameterTest, and a chunk must be deleted once it has been loaded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMessageManager.h"
#include "XObjectArray.h"
#include "ParameterFixture.h"

namespace parameters {
namespace {

// Adds nothing to ParameterTest; it gives these tests a suite name of their own and a base for the
// fixtures further down.
class OXParameterTest : public ParameterTest
{
};

TEST_F(OXParameterTest, CreationShortcutsTypeOnlyKnownTypes)
{
    // An input or a local is refused outright for a type index that is not registered, while an
    // output is still created and stays untyped, which reads as type -1.
    const int unknown = 9999;
    EXPECT_EQ(m_Context->CreateOXParameterIn("in", unknown), nullptr);
    EXPECT_EQ(m_Context->CreateOXParameterLocal("local", unknown), nullptr);
    OXParameterOut* untyped = m_Context->CreateOXParameterOut("out", unknown);
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->GetType(), -1);

    // The trailing 1 asks for a dynamic object. The local below leaves it out and must not be
    // dynamic; it also picks its type by registered name instead of by GUID.
    OXParameterIn* input = m_Context->CreateOXParameterIn("in", TestInt, 1);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetType(), TypeOf(TestInt));
    EXPECT_TRUE(input->IsDynamic());
    OXParameterLocal* local = m_Context->CreateOXParameterLocal("local", "Test Float");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetType(), TypeOf(TestFloat));
    EXPECT_FALSE(local->IsDynamic());
    OXParameterOut* output = m_Context->CreateOXParameterOut("out", TestText);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetType(), TypeOf(TestText));
}

TEST_F(OXParameterTest, SetValueResizesOnlyForAnotherPositiveSize)
{
    // The type gives 12 bytes to start with, and the explicit size of 4 differs from that, so the
    // buffer shrinks to 4.
    OXParameter* wide = Plain(TestWide);
    ASSERT_EQ(wide->GetDataSize(), 12);
    const int word = 7;
    EXPECT_EQ(wide->SetValue(&word, 4), OX_OK);
    EXPECT_EQ(wide->GetDataSize(), 4);
    // Size 0 means the size the buffer already has. That is 4 by now, so exactly one int is read
    // from other; this write relies on the shrink above, since a 12-byte copy would run past the
    // variable.
    int other = 9;
    EXPECT_EQ(wide->SetValue(&other, 0), OX_OK);
    EXPECT_EQ(wide->GetDataSize(), 4);
    EXPECT_EQ(IntOf(wide), 9);
    EXPECT_EQ(wide->GetValue(nullptr), OXERR_INVALIDPARAMETER);

    // Without a type there is no buffer, so both directions report missing data rather than a bad
    // argument.
    OXParameter* untyped = Plain(OXGUID());
    EXPECT_EQ(untyped->SetValue(&word, 0), OXERR_NODATA);
    EXPECT_EQ(untyped->GetValue(&other), OXERR_NODATA);
}

TEST_F(OXParameterTest, SetTypeKeepsTheValueOnlyBetweenRelatedTypesWithoutCallbacks)
{
    // The percent type is related to the float type and needs no callback, so the 2.5 stays in
    // place when the type changes.
    OXParameter* value = Plain(TestFloat);
    const float number = 2.5f;
    value->SetValue(&number);
    value->SetGUID(TestPercent);
    EXPECT_EQ(value->GetType(), TypeOf(TestPercent));
    EXPECT_FLOAT_EQ(FloatOf(value), 2.5f);

    // Entering a type with a create callback runs that callback once, and the 7 written before is
    // not carried over: the value reads 0 afterwards.
    OXParameter* integer = Plain(TestInt);
    const int seven = 7;
    integer->SetValue(&seven);
    integer->SetGUID(TestCreated);
    EXPECT_EQ(CreateCalls(), 1);
    EXPECT_EQ(IntOf(integer), 0);

    // A negative type index is ignored and the parameter keeps the type it had, instead of
    // becoming untyped.
    value->SetType(-5);
    EXPECT_EQ(value->GetType(), TypeOf(TestPercent));
}

TEST_F(OXParameterTest, PushReachesEveryDestinationThroughOutputs)
{
    // The links are first to local, first to second, and second to far. A single write to first
    // must therefore reach far as well, through an output that is itself a destination.
    OXParameterOut* first = Out(TestInt);
    OXParameterLocal* local = Local(TestInt);
    OXParameterOut* second = Out(TestInt);
    OXParameterLocal* far = Local(TestInt);
    ASSERT_EQ(first->AddDestination(local), OX_OK);
    ASSERT_EQ(first->AddDestination(second), OX_OK);
    ASSERT_EQ(second->AddDestination(far), OX_OK);
    const int value = 41;
    EXPECT_EQ(first->SetValue(&value), OX_OK);
    EXPECT_EQ(IntOf(local), 41);
    EXPECT_EQ(IntOf(second), 41);
    EXPECT_EQ(IntOf(far), 41);
}

TEST_F(OXParameterTest, AddDestinationRefusesCyclesDuplicatesAndMismatches)
{
    OXParameterOut* first = Out(TestInt);
    OXParameterOut* second = Out(TestInt);
    OXParameterOut* third = Out(TestInt);
    ASSERT_EQ(first->AddDestination(second), OX_OK);
    ASSERT_EQ(second->AddDestination(third), OX_OK);
    // With first feeding second and second feeding third, this link would close a ring and a push
    // would go round it without end. Linking an output to itself is the shortest such ring.
    EXPECT_EQ(third->AddDestination(first), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(first->AddDestination(first), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(first->AddDestination(second), OXERR_ALREADYPRESENT);
    EXPECT_EQ(first->AddDestination(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(first->AddDestination(Local(TestFloat)), OXERR_INCOMPATIBLE);
    // The second argument of 0 turns off the type check, so a float local is accepted behind an
    // int output. The same link with the default argument was refused just above.
    EXPECT_EQ(first->AddDestination(Local(TestFloat), 0), OX_OK);
    // A local marked as myself is refused even with the type check off, because it takes no writes
    // and a push could not deliver to it.
    OXParameterLocal* myself = Local(TestInt);
    myself->SetAsMyselfParameter(1);
    EXPECT_EQ(first->AddDestination(myself, 0), OXERR_INCOMPATIBLE);
    // The two are second and the float local; none of the refused calls may leave an entry behind.
    EXPECT_EQ(first->GetDestinationCount(), 2);
}

TEST_F(OXParameterTest, MyselfLocalRefusesWrites)
{
    OXParameterLocal* myself = Local(TestInt);
    myself->SetAsMyselfParameter(1);
    const int value = 3;
    // Every way of writing has to be closed: raw bytes, a copy from another parameter, text, and
    // the direct write pointer, which comes back null.
    EXPECT_EQ(myself->SetValue(&value), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(myself->CopyValue(Local(TestInt)), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(myself->SetStringValue("4"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(myself->GetWriteDataPtr(), nullptr);
    // Marking the local replaces its int type with the object type, and after the refused writes
    // the value still reads 0.
    EXPECT_EQ(myself->GetType(), m_Manager->ParameterGuidToType(OXTYPE_BEOBJECT));
    EXPECT_EQ(IntOf(myself), 0);
}

TEST_F(OXParameterTest, CopyValueNeedsCompatibleTypes)
{
    // The related type is copied from percent to plain float, so compatibility does not require
    // the two types to be equal.
    OXParameter* percent = Plain(TestPercent);
    OXParameter* number = Plain(TestFloat);
    const float value = 0.25f;
    percent->SetValue(&value);
    EXPECT_EQ(number->CopyValue(percent), OX_OK);
    EXPECT_FLOAT_EQ(FloatOf(number), 0.25f);
    EXPECT_EQ(number->CopyValue(Plain(TestInt)), OXERR_INVALIDPARAMETERTYPE);
    EXPECT_EQ(number->CopyValue(nullptr), OXERR_INVALIDPARAMETER);
    // Two untyped parameters share the type -1, yet equal types are not enough here: a copy needs
    // a real type on both sides.
    EXPECT_EQ(Plain(OXGUID())->CopyValue(Plain(OXGUID())), OXERR_INVALIDPARAMETERTYPE);
}

TEST_F(OXParameterTest, InputAcceptsOnlyRelatedSources)
{
    OXParameterIn* input = In(TestFloat);
    // A percent output may feed a float input because the types are related; the unrelated int
    // output below is refused and must not be stored as the source.
    EXPECT_EQ(input->SetDirectSource(Out(TestPercent)), OX_OK);
    OXParameterOut* integer = Out(TestInt);
    EXPECT_EQ(input->SetDirectSource(integer), OXERR_INCOMPATIBLE);
    EXPECT_NE(input->GetDirectSource(), integer);
    // An untyped input has nothing to be compatible with, so it refuses even a typed output.
    EXPECT_EQ(In(OXGUID())->SetDirectSource(Out(TestFloat)), OXERR_INCOMPATIBLE);
    // Null is a valid argument that clears the link. The input then resolves to nothing, and
    // reading it reports missing data.
    EXPECT_EQ(input->SetDirectSource(nullptr), OX_OK);
    EXPECT_EQ(input->ResolveSource(), nullptr);
    int buffer = 0;
    EXPECT_EQ(input->GetValue(&buffer), OXERR_NODATA);
}

TEST_F(OXParameterTest, SharedInputsResolveToTheEndOfTheChainAndRefuseLoops)
{
    // The chain runs first, second, third, source. Resolving first has to follow both sharing
    // links before it meets the direct source held by third.
    OXParameterIn* first = In(TestInt);
    OXParameterIn* second = In(TestInt);
    OXParameterIn* third = In(TestInt);
    OXParameterOut* source = Out(TestInt);
    ASSERT_EQ(third->SetDirectSource(source), OX_OK);
    ASSERT_EQ(second->ShareSourceWith(third), OX_OK);
    ASSERT_EQ(first->ShareSourceWith(second), OX_OK);
    EXPECT_EQ(first->ResolveSource(), source);
    // Sharing with first would lead back to third. The refusal must come before any change, so
    // third still holds its direct source afterwards.
    EXPECT_EQ(third->ShareSourceWith(first), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(third->GetDirectSource(), source);
    EXPECT_EQ(first->ShareSourceWith(first), OXERR_INVALIDPARAMETER);
}

TEST_F(OXParameterTest, SharingLoopBuiltByLoadingResolvesToNothing)
{
    OXParameterIn* first = In(TestInt);
    OXParameterIn* second = In(TestInt);
    OXParameterIn* third = In(TestInt);
    ASSERT_EQ(first->ShareSourceWith(second), OX_OK);
    ASSERT_EQ(second->ShareSourceWith(third), OX_OK);
    // A chunk of "third shares with first" closes the loop the setter refuses.
    OXParameterIn* model = In(TestInt);
    ASSERT_EQ(model->ShareSourceWith(first), OX_OK);
    // The chunk saved from model stores a reference to first, not the identity of model, so
    // loading it into third gives third that same sharing link.
    OXStateChunk* chunk = Saved(model);
    ASSERT_EQ(third->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(third->GetSharedSource(), first);
    // Loading accepts the link as stored and succeeds. The loop is noticed when the source is
    // resolved, which must give up with null instead of following the links for ever.
    EXPECT_EQ(first->ResolveSource(), nullptr);
    EXPECT_EQ(third->ResolveSource(), nullptr);
    int buffer = 0;
    // A read from inside the loop ends as a plain missing value, the same result as for an input
    // with no source.
    EXPECT_EQ(second->GetValue(&buffer), OXERR_NODATA);
    DeleteOXStateChunk(chunk);
}

// Loops of every short length, reached straight away or after a tail of
// inputs, resolve to nothing; a chain as long without a loop reaches its source.
TEST_F(OXParameterTest, SharingLoopsOfAnyLengthAndTailResolveToNothing)
{
    OXParameterOut* source = Out(TestInt);
    // With a tail of 2 and a loop of 3 there are five inputs, and the last, index 4, ends up
    // sharing with index 2: 0, 1, 2, 3, 4, 2 and so on. A loop of 1 makes the last input share
    // with itself.
    for (int tail = 0; tail <= 4; ++tail) {
        for (int loop = 1; loop <= 9; ++loop) {
            std::vector<OXParameterIn*> chain;
            for (int index = 0; index < tail + loop; ++index)
                chain.push_back(In(TestInt));
            for (size_t index = 0; index + 1 < chain.size(); ++index)
                ASSERT_EQ(chain[index]->ShareSourceWith(chain[index + 1]), OX_OK);
            // The chain is first resolved with a real source at its end, so the null results later
            // come from the loop and not from the length of the chain.
            ASSERT_EQ(chain.back()->SetDirectSource(source), OX_OK);
            EXPECT_EQ(chain.front()->ResolveSource(), source) << tail << " + " << loop;

            // The last input shares with the loop's first: only a load builds that.
            OXParameterIn* model = In(TestInt);
            ASSERT_EQ(model->ShareSourceWith(chain[static_cast<size_t>(tail)]), OX_OK);
            OXStateChunk* chunk = Saved(model);
            // The load swaps the direct source of the last input for the sharing link. Every input
            // is then checked, since those in the tail enter the loop from outside while the
            // others start within it.
            ASSERT_EQ(chain.back()->Load(chunk, nullptr), OX_OK);
            DeleteOXStateChunk(chunk);
            for (OXParameterIn* input : chain)
                EXPECT_EQ(input->ResolveSource(), nullptr) << tail << " + " << loop;
        }
    }
}

// ---------------------------------------------------------------------------
// Saving and loading

TEST_F(OXParameterTest, EveryValueClassSurvivesSaveAndLoad)
{
    const int value = 1234;
    OXParameter* plain = Plain(TestInt);
    plain->SetValue(&value);
    OXParameterOut* output = Out(TestInt);
    output->SetValue(&value);
    OXParameterLocal* destination = Local(TestInt);
    output->AddDestination(destination);
    OXParameterLocal* setting = Local(TestInt);
    setting->SetValue(&value);
    setting->ModifyObjectFlags(OX_PARAMETER_SETTING, 0);
    // This one gets no value, because a local marked as myself refuses writes; its type and flags
    // are what the round trip has to keep.
    OXParameterLocal* myself = Local(TestInt);
    myself->SetAsMyselfParameter(1);

    // Each target starts with a type other than its source's, or with none, so a matching type
    // after the load must have come from the chunk.
    struct Case
    {
        OXParameter* Source;
        OXParameter* Target;
    } cases[] = {
        { plain, Plain(TestFloat) },
        { output, Out(OXGUID()) },
        { setting, Local(TestText) },
        { myself, Local(TestFloat) },
    };
    for (const Case& test : cases) {
        OXStateChunk* chunk = Saved(test.Source);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetChunkClassID(), test.Source->GetClassID());
        EXPECT_EQ(test.Target->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(test.Target->GetType(), test.Source->GetType());
        EXPECT_EQ(IntOf(test.Target), IntOf(test.Source));
        // Just the flags under this mask are compared; the rest of the object flags may differ
        // between two parameters.
        EXPECT_EQ(test.Target->GetObjectFlags() & OX_PARAMETER_COPIEDFLAGS,
                  test.Source->GetObjectFlags() & OX_PARAMETER_COPIEDFLAGS);
        DeleteOXStateChunk(chunk);
    }
    // The destination is stored as a reference to an object. Loading in the same context finds
    // that very object again instead of making a new one.
    OXParameterOut* loadedOutput = OXParameterOut::Cast(cases[1].Target);
    ASSERT_EQ(loadedOutput->GetDestinationCount(), 1);
    EXPECT_EQ(loadedOutput->GetDestination(0), destination);
}

TEST_F(OXParameterTest, OperationResultSavesNoValue)
{
    OXParameterOut* output = Out(TestInt);
    const int value = 5;
    output->SetValue(&value);
    output->ModifyObjectFlags(OX_PARAMETER_OPERATIONRESULT, 0);
    OXStateChunk* chunk = Saved(output);
    // The chunk is read by hand, and the order matters: the GUID has to be consumed to reach the
    // dword that tells how the value is stored. A buffer is announced by 1, as in BufferChunk,
    // whereas an operation result gets 3 although a 5 was set.
    chunk->StartRead();
    ASSERT_TRUE(chunk->SeekIdentifier(0x40));
    chunk->ReadGuid();
    EXPECT_EQ(chunk->ReadDword(), 3u);
    DeleteOXStateChunk(chunk);
}

TEST_F(OXParameterTest, UnknownTypeLoadsUntypedWithOneMessage)
{
    OXParameter* source = Plain(TestInt);
    source->SetName("Orphan");
    OXStateChunk* chunk = Saved(source);
    // The type goes away between saving and loading, so the chunk names a GUID the manager no
    // longer knows. The console is cleared afterwards so that the count of one covers the load
    // alone.
    m_Manager->UnRegisterParameterType(TestInt);
    m_Console.clear();
    OXParameter* target = Plain(TestFloat, "Orphan");
    EXPECT_EQ(target->Load(chunk, nullptr), OXERR_INVALIDPARAMETERTYPE);
    // The float type of the target is dropped as well; a failed lookup leaves the parameter
    // untyped instead of keeping its former type.
    EXPECT_EQ(target->GetType(), -1);
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "Orphan : Unknown Parameter Type (DLL declaring this parameter may be missing)");
    DeleteOXStateChunk(chunk);
}

// A chunk holding a parameter of the given type whose stored buffer is bytes.
OXStateChunk* BufferChunk(OXGUID type, const void* bytes, int size)
{
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_PARAMETER);
    // Load expects this order: the identifier, the type GUID, 1 for a value stored as a buffer,
    // then the sized bytes. The caller has to delete the chunk.
    chunk->StartWrite();
    chunk->WriteIdentifier(0x40);
    chunk->WriteGuid(type);
    chunk->WriteDword(1);
    chunk->WriteBuffer(size, bytes);
    chunk->CloseChunk();
    return chunk;
}

TEST_F(OXParameterTest, LoadedFixedSizeValueKeepsTheSizeOfItsType)
{
    const uint8_t bytes[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    // For a 4-byte type, 2 stored bytes fill the low half and leave the rest zero, giving 0x0201;
    // 4 bytes give 0x04030201; of 16 bytes the last 12 are dropped. The words assume a
    // little-endian machine.
    struct Case
    {
        int StoredSize;
        int FirstWord;
    } cases[] = { { 2, 0x0201 }, { 4, 0x04030201 }, { 16, 0x04030201 } };
    for (const Case& test : cases) {
        OXStateChunk* chunk = BufferChunk(TestInt, bytes, test.StoredSize);
        OXParameter* target = Plain(TestInt);
        ASSERT_EQ(target->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(target->GetDataSize(), 4) << test.StoredSize << " bytes stored";
        EXPECT_EQ(IntOf(target), test.FirstWord);
        DeleteOXStateChunk(chunk);
    }
    OXStateChunk* chunk = BufferChunk(TestText, bytes, 6);
    OXParameter* text = Plain(TestText);
    ASSERT_EQ(text->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(text->GetDataSize(), 6) << "a variable-size type takes what was stored";
    DeleteOXStateChunk(chunk);
}

TEST_F(OXParameterTest, LoadedStringGetsItsTerminator)
{
    // The string type comes from a registration outside this test, so the test is skipped where it
    // is absent.
    if (m_Manager->ParameterGuidToType(OXTYPE_STRING) < 0)
        GTEST_SKIP() << "no String type registered";
    // Three characters go in without a terminator. The load has to grow the buffer to 4 and end it
    // with a zero, or code reading it as a C string would run past the end.
    OXStateChunk* chunk = BufferChunk(OXTYPE_STRING, "abc", 3);
    OXParameter* text = Plain(OXTYPE_STRING);
    ASSERT_EQ(text->Load(chunk, nullptr), OX_OK);
    ASSERT_EQ(text->GetDataSize(), 4);
    EXPECT_STREQ(static_cast<const char*>(text->GetReadDataPtr(0)), "abc");
    DeleteOXStateChunk(chunk);
}

TEST_F(OXParameterTest, InputSourcesSurviveSaveAndLoad)
{
    OXParameterIn* shared = In(TestInt);
    OXParameterOut* source = Out(TestInt);
    ASSERT_EQ(shared->SetDirectSource(source), OX_OK);
    OXParameterIn* sharing = In(TestInt);
    ASSERT_EQ(sharing->ShareSourceWith(shared), OX_OK);
    // Disabling this input gives the chunk a state that differs from the enabled one checked
    // first, so the final check shows that the state is really stored.
    sharing->Enable(0);

    // The input starts untyped, so its type can come from nowhere but the chunk.
    OXParameterIn* direct = In(OXGUID());
    OXStateChunk* chunk = Saved(shared);
    ASSERT_EQ(direct->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(direct->GetDirectSource(), source);
    EXPECT_EQ(direct->GetType(), TypeOf(TestInt));
    EXPECT_EQ(direct->IsEnabled(), 1);
    DeleteOXStateChunk(chunk);

    OXParameterIn* loaded = In(OXGUID());
    chunk = Saved(sharing);
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    // The link itself is restored, not its result: the loaded input shares with the same input as
    // before and reaches the source through it.
    EXPECT_EQ(loaded->GetSharedSource(), shared);
    EXPECT_EQ(loaded->ResolveSource(), source);
    EXPECT_EQ(loaded->IsEnabled(), 0);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

// Input chunks in the layouts of earlier data versions.
class OXParameterInLayoutTest : public OXParameterTest
{
protected:
    // Returns a chunk still open for writing and marked with the given data version, which decides
    // how Load reads the identifiers the test adds next.
    OXStateChunk* Chunk(int16_t version)
    {
        OXStateChunk* chunk = CreateOXStateChunk(OXCID_PARAMETERIN);
        chunk->StartWrite();
        chunk->SetDataVersion(version);
        return chunk;
    }
    // Closes the chunk, loads it into an untyped input and deletes it, so the caller must not
    // touch the chunk afterwards.
    OXParameterIn* Loaded(OXStateChunk* chunk)
    {
        chunk->CloseChunk();
        OXParameterIn* input = In(OXGUID());
        // This has to be EXPECT: a failing ASSERT returns without a value, which a method
        // returning a pointer cannot compile.
        EXPECT_EQ(input->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        return input;
    }
};

TEST_F(OXParameterInLayoutTest, EarlierLayoutsLoad)
{
    OXParameterOut* source = Out(TestInt);
    OXParameterIn* other = In(TestInt);

    // Version 4 puts an extra object id between the type and the shared input. A real id is
    // written there, so a load that failed to skip it would not find the shared input where it
    // belongs.
    OXStateChunk* chunk = Chunk(4);
    chunk->WriteIdentifier(0x800);
    chunk->WriteGuid(TestInt);
    chunk->WriteObjectID(source->GetID()); // skipped before version 5
    chunk->WriteObject(other);
    OXParameterIn* shared = Loaded(chunk);
    EXPECT_EQ(shared->GetSharedSource(), other);

    // Version 2 stores three objects after the type. The second is the direct source and the third
    // the shared input, which is taken here because the second is null.
    chunk = Chunk(2);
    chunk->WriteIdentifier(0x400);
    chunk->WriteGuid(TestInt);
    chunk->WriteObject(nullptr);
    chunk->WriteObject(nullptr);
    chunk->WriteObject(other);
    EXPECT_EQ(Loaded(chunk)->GetSharedSource(), other);

    chunk = Chunk(2);
    chunk->WriteIdentifier(0x400);
    chunk->WriteGuid(TestInt);
    chunk->WriteObject(nullptr);
    chunk->WriteObject(source);
    chunk->WriteObject(other);
    EXPECT_EQ(Loaded(chunk)->GetDirectSource(), source) << "a stored direct source is kept";

    // The oldest layout splits the data: the type sits under 0x400 and the direct source under an
    // identifier of its own, so Load must gather both sections.
    chunk = Chunk(0);
    chunk->WriteIdentifier(0x400);
    chunk->WriteGuid(TestInt);
    chunk->WriteIdentifier(0x200);
    chunk->WriteObject(source);
    OXParameterIn* oldest = Loaded(chunk);
    EXPECT_EQ(oldest->GetDirectSource(), source);
    EXPECT_EQ(oldest->GetType(), TypeOf(TestInt));
}

TEST_F(OXParameterInLayoutTest, SourceOfTheWrongClassLoadsAsNoSource)
{
    // An input where a parameter is expected, and a parameter where an input is.
    OXParameterIn* notAParameter = In(TestInt);
    OXParameterOut* notAnInput = Out(TestInt);
    // The identifiers 0x1000 and 0x200 are followed by a direct source, 0x800 and 0x100 by a
    // shared input. Each row stores an object of the opposite kind, which must load as no link at
    // all.
    struct Case
    {
        int16_t Version;
        uint32_t Identifier;
        OXObject* Stored;
    } cases[] = {
        { 10, 0x1000, notAParameter }, { 10, 0x800, notAnInput }, { 4, 0x800, notAnInput },
        { 0, 0x200, notAParameter },   { 0, 0x100, notAnInput },
    };
    for (const Case& test : cases) {
        OXStateChunk* chunk = Chunk(test.Version);
        // Version 0 needs a separate section for the type, while later versions write it straight
        // after the identifier. Below version 5 an object id follows it, so a 0 is written to keep
        // the object in its expected place.
        if (test.Version == 0) {
            chunk->WriteIdentifier(0x400);
            chunk->WriteGuid(TestInt);
            chunk->WriteIdentifier(test.Identifier);
        } else {
            chunk->WriteIdentifier(test.Identifier);
            chunk->WriteGuid(TestInt);
            if (test.Version < 5)
                chunk->WriteObjectID(0);
        }
        chunk->WriteObject(test.Stored);
        OXParameterIn* input = Loaded(chunk);
        EXPECT_EQ(input->GetDirectSource(), nullptr) << test.Version << " " << test.Identifier;
        EXPECT_EQ(input->GetSharedSource(), nullptr) << test.Version << " " << test.Identifier;
        int buffer = 0;
        EXPECT_EQ(input->GetValue(&buffer), OXERR_NODATA);
    }

    // The version 2 layout has places for both kinds of source, so here both are filled wrongly at
    // once, leaving nothing to fall back on.
    OXStateChunk* chunk = Chunk(2);
    chunk->WriteIdentifier(0x400);
    chunk->WriteGuid(TestInt);
    chunk->WriteObject(nullptr);
    chunk->WriteObject(notAParameter);
    chunk->WriteObject(notAnInput);
    OXParameterIn* input = Loaded(chunk);
    EXPECT_EQ(input->ResolveSource(), nullptr);
}

} // namespace
} // namespace parameters

namespace parameters {
namespace {

// The callback is a plain function that receives the parameter alone, so the count lives outside
// the test. The test resets it before use.
int g_DeleteCalls = 0;
void CountDelete(OXParameter*) { ++g_DeleteCalls; }

TEST_F(OXParameterTest, DestroyingRunsTheDeleteCallbackOnce)
{
    constexpr OXGUID Deleted(0x7E570010, 0x1);
    OXParameterTypeDesc description;
    description.TypeGuid = Deleted;
    description.TypeName = "Test Deleted";
    description.DefaultSize = 4;
    description.DeleteFunction = CountDelete;
    ASSERT_EQ(m_Manager->RegisterParameterType(&description), OX_OK);
    g_DeleteCalls = 0;
    OXParameter* parameter = Plain(Deleted);
    parameter->SetGUID(TestInt);
    EXPECT_EQ(g_DeleteCalls, 1) << "leaving the type runs its callback";
    // Returning to the type arms the callback again. Destroying the parameter then adds exactly
    // one call, which makes two in all.
    parameter->SetGUID(Deleted);
    EXPECT_EQ(m_Context->DestroyObject(parameter), OX_OK);
    EXPECT_EQ(g_DeleteCalls, 2);
}


TEST_F(OXParameterTest, EarlierMessageTypeNamesLoadAsNumbers)
{
    constexpr OXGUID OldMessageType(0x213661CC, 0x7D1A2D54);
    OXMessageManager* messages = m_Context->GetMessageManager();
    ASSERT_NE(messages, nullptr);
    // The name has 10 letters, so size 11 includes the terminator and size 10 does not; both must
    // give message type 1. An unknown name gets the next free number, which is the count read here
    // before any load. An empty buffer gives -1.
    struct Case
    {
        const char* Stored;
        int Size;
        int Expected;
    } cases[] = {
        { "OnDblClick", 11, 1 },
        { "OnDblClick", 10, 1 }, // no terminator stored
        { "OnHover", 8, messages->GetMessageTypeCount() },
        { nullptr, 0, -1 },
    };
    for (const Case& test : cases) {
        OXStateChunk* chunk = BufferChunk(OldMessageType, test.Stored, test.Size);
        OXParameter* target = Plain(TestInt);
        ASSERT_EQ(target->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(target->GetGUID(), OXTYPE_MESSAGE);
        EXPECT_EQ(IntOf(target), test.Expected) << (test.Stored ? test.Stored : "(none)");
        DeleteOXStateChunk(chunk);
    }
    // Loading the unknown name also registered it, so its number can be turned back into the name.
    EXPECT_STREQ(messages->GetMessageTypeName(cases[2].Expected), "OnHover");
}

TEST_F(OXParameterTest, CollectionIdsAreGatheredAndRemapped)
{
    OXParameter* collection = Plain(OXTYPE_COLLECTION);
    OXParameter* first = Plain(TestInt, "first");
    OXParameter* second = Plain(TestInt, "second");
    // The value of a collection is a pointer to its id array, so the pointer itself is copied out
    // of the parameter's bytes. The ids are then pushed straight into the parameter's own array.
    XObjectArray* ids = nullptr;
    std::memcpy(&ids, collection->GetReadDataPtr(0), sizeof(ids));
    ASSERT_NE(ids, nullptr);
    ids->PushBack(first->GetID());
    ids->PushBack(second->GetID());

    OXDependenciesContext gathering(m_Context);
    gathering.SetOperationMode(5);
    // Only the collection is prepared, so the two ids can be gathered only by looking inside its
    // value.
    ASSERT_EQ(collection->PrepareDependencies(gathering), OX_OK);
    EXPECT_TRUE(gathering.IsGathered(first->GetID()));
    EXPECT_TRUE(gathering.IsGathered(second->GetID()));

    OXDependenciesContext copying(m_Context);
    // The order matters, since GetObjects(0) below is taken to be the copy of the first object
    // listed, the collection.
    const OX_ID starts[] = { collection->GetID(), first->GetID(), second->GetID() };
    copying.AddObjects(starts, 3);
    ASSERT_EQ(copying.Copy(), OX_OK);
    OXParameter* copy = OXParameter::Cast(copying.GetObjects(0));
    ASSERT_TRUE(copy && copy != collection);
    XObjectArray* copiedIds = nullptr;
    std::memcpy(&copiedIds, copy->GetReadDataPtr(0), sizeof(copiedIds));
    // The copy needs an array of its own. With a shared pointer, remapping the ids would also
    // rewrite the original collection.
    ASSERT_TRUE(copiedIds && copiedIds != ids);
    ASSERT_EQ(copiedIds->Size(), 2);
    // The copied ids must name the copies made in the same operation, in the same order, and no
    // longer the originals.
    EXPECT_NE((*copiedIds)[0], first->GetID());
    EXPECT_EQ((*copiedIds)[0], copying.Remap(first)->GetID());
    EXPECT_EQ((*copiedIds)[1], copying.Remap(second)->GetID());
}

// A composition being saved, never written: PreSave only adds to its table.
class ParameterPreSaveTest : public OXParameterTest
{
protected:
    void SetUp() override
    {
        OXParameterTest::SetUp();
        // The process id in the name keeps test processes running side by side from using the same
        // file.
        m_Path = (std::filesystem::temp_directory_path() /
                  ("ParameterPreSaveTest-" + std::to_string(getpid()) + ".olc"))
                     .string();
        m_File = new OXFile(m_Context);
        ASSERT_EQ(m_File->StartSave(m_Path.c_str(), 0xFFFFFFFF), OX_OK);
    }
    void TearDown() override
    {
        // The save is ended and the file object deleted before the base teardown, because the file
        // was built on the fixture's context. Removing a path that does not exist is not an error,
        // so it does not matter whether anything was written.
        m_File->FinalizeSaveState();
        delete m_File;
        std::filesystem::remove(m_Path);
        OXParameterTest::TearDown();
    }
    bool Listed(OXObject* object) const { return m_File->IsObjectToBeSaved(object->GetID()) != 0; }

    std::string m_Path;
    OXFile* m_File = nullptr;
};

TEST_F(ParameterPreSaveTest, SynchronisationValuesSaveTheirObject)
{
    constexpr OXGUID CriticalSectionType(0x9438212A, 0xC2F4312C);
    ASSERT_GE(TypeOf(CriticalSectionType), 0);
    OXObject* section = m_Context->CreateObject(OXCID_CRITICALSECTION, "section");
    ASSERT_NE(section, nullptr);
    const OX_ID id = section->GetID();
    // The same id is tried as a plain int first. The order matters, because PreSave adds to the
    // table and the section would stay listed after the second half.
    OXParameter* asNumber = Plain(TestInt);
    asNumber->SetValue(&id);
    asNumber->PreSave(m_File, 0xFFFFFFFF);
    EXPECT_FALSE(Listed(section)) << "only the synchronisation types name an object to save";
    OXParameter* holder = Plain(CriticalSectionType);
    holder->SetValue(&id);
    holder->PreSave(m_File, 0xFFFFFFFF);
    EXPECT_TRUE(Listed(section));
}

TEST_F(ParameterPreSaveTest, OutputsAndInputsReferenceWhatTheyAreLinkedTo)
{
    OXParameterOut* output = Out(TestInt);
    OXParameterLocal* destination = Local(TestInt);
    ASSERT_EQ(output->AddDestination(destination), OX_OK);
    output->PreSave(m_File, 0xFFFFFFFF);
    EXPECT_TRUE(Listed(destination));

    // The chain is sharing, direct, source. PreSave lists the resolved source and passes over the
    // input in between.
    OXParameterOut* source = Out(TestInt);
    OXParameterIn* direct = In(TestInt);
    ASSERT_EQ(direct->SetDirectSource(source), OX_OK);
    OXParameterIn* sharing = In(TestInt);
    ASSERT_EQ(sharing->ShareSourceWith(direct), OX_OK);
    sharing->PreSave(m_File, 0xFFFFFFFF);
    EXPECT_TRUE(Listed(source)) << "a shared input references the source at the end of the chain";
    EXPECT_FALSE(Listed(direct));
}

// Sets up a graph holding one block, the smallest arrangement in which a block's input has a
// parent graph to carry a new type to.
class ParameterTypeCarryTest : public OXParameterTest
{
protected:
    void SetUp() override
    {
        OXParameterTest::SetUp();
        m_Graph = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "graph"));
        m_Block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "block"));
        ASSERT_TRUE(m_Graph && m_Block);
        m_Graph->UseGraph();
        ASSERT_EQ(m_Graph->AddSubBehavior(m_Block), OX_OK);
    }

    // Both are created through the context, and this fixture does not destroy them itself.
    OXBehavior* m_Graph = nullptr;
    OXBehavior* m_Block = nullptr;
};

TEST_F(ParameterTypeCarryTest, RetypingWithCarryReachesTheParentGraph)
{
    OXParameterIn* graphInput = m_Graph->CreateInputParameter("outer", TestFloat);
    OXParameterIn* blockInput = m_Block->CreateInputParameter("inner", TestFloat);
    ASSERT_EQ(blockInput->ShareSourceWith(graphInput), OX_OK);
    // With 0 as the second argument the new type stops at this input, even though it shares its
    // source with the graph's input.
    blockInput->SetGUID(TestPercent, 0, nullptr);
    EXPECT_EQ(graphInput->GetGUID(), TestFloat) << "without carry only the input changes";
    // With 1 the type and the given name follow the sharing link to the graph's input.
    blockInput->SetGUID(TestInt, 1, "count");
    EXPECT_EQ(graphInput->GetGUID(), TestInt);
    EXPECT_STREQ(graphInput->GetName(), "count");

    OXParameterLocal* local = m_Graph->CreateLocalParameter("value", TestFloat);
    OXParameterIn* fed = m_Block->CreateInputParameter("fed", TestFloat);
    ASSERT_EQ(fed->SetDirectSource(local), OX_OK);
    // The carry also follows a direct source. The local belongs to the parent graph, so it is
    // retyped and renamed, and its buffer grows from one float to 12 bytes.
    fed->SetGUID(TestWide, 1, "wide");
    EXPECT_EQ(local->GetGUID(), TestWide);
    EXPECT_EQ(local->GetDataSize(), 12) << "the local takes the new type's value";
    EXPECT_STREQ(local->GetName(), "wide");
}

TEST_F(ParameterTypeCarryTest, CarryLeavesParametersOutsideTheParentGraphAlone)
{
    // This behavior is not added to the graph, so its parameters lie outside the parent of the
    // block although the block's inputs are linked to them.
    OXBehavior* stranger = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "stranger"));
    OXParameterIn* foreignInput = stranger->CreateInputParameter("foreign", TestFloat);
    OXParameterLocal* foreignLocal = stranger->CreateLocalParameter("foreign", TestFloat);
    OXParameterIn* sharing = m_Block->CreateInputParameter("sharing", TestFloat);
    ASSERT_EQ(sharing->ShareSourceWith(foreignInput), OX_OK);
    OXParameterIn* fed = m_Block->CreateInputParameter("fed", TestFloat);
    ASSERT_EQ(fed->SetDirectSource(foreignLocal), OX_OK);
    sharing->SetGUID(TestInt, 1, "count");
    fed->SetGUID(TestInt, 1, "count");
    EXPECT_EQ(foreignInput->GetGUID(), TestFloat);
    EXPECT_EQ(foreignLocal->GetGUID(), TestFloat);
    // The input asked to change still takes the new type; what is held back is the carry to the
    // foreign parameter.
    EXPECT_EQ(sharing->GetGUID(), TestInt);
}
} // namespace
} // namespace parameters
