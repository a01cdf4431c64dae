/*
 * Checks that behavior links and the pins at their ends keep a consistent view of each other. A
 * source pin lists its outgoing links while a destination pin keeps no list, so the tests compare
 * the link's two pointers with the source's list after each setter call, load, copy or
 * destruction. State chunks are either saved from live objects or built word by word, then loaded
 * and finished with PostLoad where the source has to learn of the link. The graph tests add a
 * second kind of membership, the graph's link list and its counting list, and run the graph to see
 * that leftover links still behave. The last test compares the small list type with a growable
 * array.
 */
#include "ObjectModelFixture.h"

#include <cstdint>
#include <vector>

#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXStateChunk.h"

using namespace objectmodel;

namespace {

// The section starts with one word holding both delays, followed by the IDs of the pins at the two
// ends.
constexpr uint32_t LinkIdentifier = 0x20;
// The section holds one word: the low bits give the pin kind and 0x100 marks it active, so an
// active output pin is stored as 0x102.
constexpr uint32_t PinStateIdentifier = 0x8;

class OXBehaviorLinkTest : public ObjectModelTest
{
protected:
    OXBehaviorLink* NewLink(const char* name = nullptr)
    {
        return OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK, name));
    }
    OXBehaviorIO* NewPin(uint32_t kind = 0, const char* name = nullptr)
    {
        OXBehaviorIO* pin = OXBehaviorIO::Cast(context->CreateObject(OXCID_BEHAVIORIO, name));
        // A failed creation or cast is passed on as null, so the caller's assertion can report it
        // instead of SetType being called on a null pin.
        if (pin)
            pin->SetType(kind);
        return pin;
    }

    struct Section
    {
        uint32_t identifier;
        std::vector<uint32_t> words;
    };

    // A chunk of the class's id holding only the given sections; ids are
    // written as they stand, as in a chunk made outside any file.
    static OXStateChunk* ChunkOf(OX_CLASSID classId, const std::vector<Section>& sections)
    {
        // The caller takes over the chunk and has to release it with DeleteOXStateChunk.
        OXStateChunk* chunk = CreateOXStateChunk(classId);
        chunk->StartWrite();
        for (const Section& section : sections) {
            // The identifier has to precede its words, because the loader finds a section by
            // seeking its identifier. An empty section list gives a chunk with no identifiers at
            // all, which the load tests use to check that nothing is overwritten.
            chunk->WriteIdentifier(section.identifier);
            for (uint32_t word : section.words)
                chunk->WriteDword(word);
        }
        chunk->CloseChunk();
        return chunk;
    }
};

} // namespace

// Fixes the starting values that other tests build on: both delays are 1, not 0, and neither end
// is set.
TEST_F(OXBehaviorLinkTest, NewLinksAndPinsStartIdle)
{
    OXBehaviorLink* link = NewLink();
    OXBehaviorIO* pin = NewPin();
    ASSERT_NE(link, nullptr);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(link->GetActivationDelay(), 1);
    EXPECT_EQ(link->GetInitialActivationDelay(), 1);
    EXPECT_EQ(link->GetFlags(), 0u);
    EXPECT_EQ(link->GetInBehaviorIO(), nullptr);
    EXPECT_EQ(link->GetOutBehaviorIO(), nullptr);
    EXPECT_EQ(pin->GetType(), 0u);
    EXPECT_EQ(pin->IsActive(), 0u);
    EXPECT_EQ(pin->GetOwner(), nullptr);
    EXPECT_EQ(pin->GetLinkCount(), 0);
    // The size is measured against a bare OXObject rather than as a total, so growth of the base
    // class does not disturb it, while a change in what the link counts as its own storage does.
    EXPECT_EQ(link->GetMemoryOccupation(), OXObject(nullptr).GetMemoryOccupation() + 24);
}

// Follows one link from source to source and checks that its pointer and the pins' lists change
// together.
TEST_F(OXBehaviorLinkTest, SourcePinKeepsEachOutgoingLinkOnce)
{
    OXBehaviorLink* link = NewLink();
    OXBehaviorIO* first = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorIO* second = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorIO* target = NewPin(OX_BEHAVIORIO_IN);

    EXPECT_EQ(link->SetInBehaviorIO(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(link->SetOutBehaviorIO(nullptr), OXERR_INVALIDPARAMETER);
    ASSERT_EQ(link->SetInBehaviorIO(first), OX_OK);
    // Setting the same source again succeeds but must not add a second entry, so the count below
    // stays at 1.
    ASSERT_EQ(link->SetInBehaviorIO(first), OX_OK);
    EXPECT_EQ(first->GetLinkCount(), 1);
    // Null is refused even when a source is set, and the old source stays. The setter therefore
    // cannot be used to detach a link.
    EXPECT_EQ(link->SetInBehaviorIO(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(link->GetInBehaviorIO(), first);

    // Moving to a new source has to remove the link from the old pin's list as well as add it to
    // the new one.
    ASSERT_EQ(link->SetInBehaviorIO(second), OX_OK);
    EXPECT_EQ(first->GetLinkCount(), 0);
    EXPECT_EQ(second->GetLink(0), link);
    EXPECT_EQ(second->GetLink(1), nullptr);

    ASSERT_EQ(link->SetOutBehaviorIO(target), OX_OK);
    EXPECT_EQ(target->GetLinkCount(), 0); // destinations keep no list
    EXPECT_EQ(link->IsObjectUsed(second, OXCID_BEHAVIORIO), 1);
    EXPECT_EQ(link->IsObjectUsed(target, OXCID_BEHAVIORIO), 1);
    EXPECT_EQ(link->IsObjectUsed(first, OXCID_BEHAVIORIO), 0);
    // Both ends of a fresh link are null, yet asking about null must not count as a match with
    // them.
    EXPECT_EQ(NewLink()->IsObjectUsed(nullptr, OXCID_BEHAVIORIO), 0);
}

// The saved word carries the initial delay in its high half and the current delay in its low half.
// Loading has to undo that packing and find the pins again by ID, without a file.
TEST_F(OXBehaviorLinkTest, SavedLinkPacksBothDelaysAndLoadsBack)
{
    OXBehaviorLink* link = NewLink();
    OXBehaviorIO* source = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorIO* target = NewPin(OX_BEHAVIORIO_IN);
    link->SetInBehaviorIO(source);
    link->SetOutBehaviorIO(target);

    struct Case
    {
        int16_t current, initial;
        uint32_t word;
    };
    // The delays 3 and 5 give 0x00050003. With -1 and 2 the low half is 0xFFFF and the high half
    // must stay 0x0002, so the sign bits of the current delay must not spill into the initial one.
    for (const Case& c : {Case{3, 5, 0x00050003u}, Case{0, 0, 0u}, Case{-1, 2, 0x0002FFFFu}}) {
        link->SetActivationDelay(c.current);
        link->SetInitialActivationDelay(c.initial);
        OXStateChunk* chunk = link->Save(nullptr, 0xF0);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetChunkClassID(), OXCID_BEHAVIORLINK);
        chunk->StartRead();
        ASSERT_TRUE(chunk->SeekIdentifier(LinkIdentifier));
        EXPECT_EQ(chunk->ReadDword(), c.word);

        OXBehaviorLink* loaded = NewLink();
        ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(loaded->GetActivationDelay(), c.current);
        EXPECT_EQ(loaded->GetInitialActivationDelay(), c.initial);
        EXPECT_EQ(loaded->GetInBehaviorIO(), source);
        EXPECT_EQ(loaded->GetOutBehaviorIO(), target);
        // The source learns of the link only once the whole load exists.
        EXPECT_FALSE(source->GetLinks().IsHere(loaded));
        // PostLoad is what enters the link in its source's list, and calling it twice must not
        // enter it twice. The original link sits at position 0 and the loaded one at 1, which
        // equals the count of 2 minus one; a duplicate entry would break that equality.
        loaded->PostLoad();
        loaded->PostLoad();
        EXPECT_EQ(source->GetLinks().GetPosition(loaded), source->GetLinkCount() - 1);
        DeleteOXStateChunk(chunk);
        // Destroying the loaded link takes it off the source again, so each case starts with the
        // original as the sole entry and the count after the loop is 1.
        context->DestroyObject(loaded);
    }
    EXPECT_EQ(source->GetLinkCount(), 1);
    EXPECT_EQ(link->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

// The options decide the class ID of the chunk: with 0 and no file it is that of a plain object,
// with 0x10 it is the object's own class.
TEST_F(OXBehaviorLinkTest, SaveWithoutFileOrStateOptionsGivesOnlyTheBaseObject)
{
    OXBehaviorLink* link = NewLink();
    OXBehaviorIO* pin = NewPin(OX_BEHAVIORIO_IN);
    // The casts give the braced list a single element type, which it needs for links and pins to
    // be walked together.
    for (OXObject* object : {static_cast<OXObject*>(link), static_cast<OXObject*>(pin)}) {
        OXStateChunk* base = object->Save(nullptr, 0);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->GetChunkClassID(), OXCID_OBJECT);
        DeleteOXStateChunk(base);
        OXStateChunk* full = object->Save(nullptr, 0x10);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->GetChunkClassID(), object->GetClassID());
        DeleteOXStateChunk(full);
    }
}

// In the older layout the state is spread over three sections: 0x4 for the current delay, 0x8 for
// the two pins and 0x10 for the initial delay. Each may be missing, and a missing one must leave
// the link's present value alone.
TEST_F(OXBehaviorLinkTest, OlderLinkChunksReadEachPartOnlyWhenPresent)
{
    OXBehaviorIO* source = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorIO* target = NewPin(OX_BEHAVIORIO_IN);
    const std::vector<uint32_t> pins = {source->GetID(), target->GetID()};

    struct Case
    {
        std::vector<Section> sections;
        int16_t current, initial;
        bool pinsRead;
    };
    // In the first case 0x00070004 gives a current delay of 4, and the initial delay keeps its
    // preset 9 because section 0x10 is absent. In the second, 0x00010003 yields 3, so the high
    // half is ignored there too. The third changes just the initial delay, and the fourth changes
    // nothing.
    const std::vector<Case> cases = {
        {{{0x4, {0x00070004}}, {0x8, pins}}, 4, 9, true}, // the high half of the old delay word is not read
        {{{0x4, {6}}, {0x8, pins}, {0x10, {0x00010003}}}, 6, 3, true},
        {{{0x10, {2}}}, 8, 2, false},
        {{}, 8, 9, false},
    };
    for (const Case& c : cases) {
        OXBehaviorLink* link = NewLink();
        // The presets 8 and 9 differ from the default of 1 and from the values in the chunks, so
        // an untouched delay can be told from a reset or loaded one.
        link->SetActivationDelay(8);
        link->SetInitialActivationDelay(9);
        OXStateChunk* chunk = ChunkOf(OXCID_BEHAVIORLINK, c.sections);
        ASSERT_EQ(link->Load(chunk, nullptr), OX_OK);
        link->PostLoad();
        EXPECT_EQ(link->GetActivationDelay(), c.current);
        EXPECT_EQ(link->GetInitialActivationDelay(), c.initial);
        EXPECT_EQ(link->GetInBehaviorIO(), c.pinsRead ? source : nullptr);
        EXPECT_EQ(link->GetOutBehaviorIO(), c.pinsRead ? target : nullptr);
        DeleteOXStateChunk(chunk);
        context->DestroyObject(link);
    }
    // Two of the cases attached a link to this source, and destroying those links must have
    // emptied its list.
    EXPECT_EQ(source->GetLinkCount(), 0);
}

// A stored ID may belong to an object of another class or to no object at all. In both cases the
// load still succeeds and the end becomes null.
TEST_F(OXBehaviorLinkTest, LinkReferencesThatNameNoPinLoadAsNull)
{
    OXBehaviorIO* source = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorLink* other = NewLink("not a pin");
    OXBehaviorLink* link = NewLink();
    // The link starts with a real source, so the load has to detach it from that pin's list and
    // not merely clear the pointer.
    link->SetInBehaviorIO(source);
    // An ID well beyond those of the objects made here, meant to resolve to nothing.
    const uint32_t missing = other->GetID() + 1000;

    OXStateChunk* chunk = ChunkOf(OXCID_BEHAVIORLINK, {{LinkIdentifier, {0x00010001, other->GetID(), missing}}});
    ASSERT_EQ(link->Load(chunk, nullptr), OX_OK);
    link->PostLoad();
    EXPECT_EQ(link->GetInBehaviorIO(), nullptr);
    EXPECT_EQ(link->GetOutBehaviorIO(), nullptr);
    EXPECT_EQ(source->GetLinkCount(), 0); // the load left the previous source
    DeleteOXStateChunk(chunk);

    // A chunk cut short after the delays.
    chunk = ChunkOf(OXCID_BEHAVIORLINK, {{LinkIdentifier, {0x00020002}}});
    // The load accepts the short section: the delay is taken from the one word present, and the
    // ends stay null where their IDs are missing.
    ASSERT_EQ(link->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(link->GetInitialActivationDelay(), 2);
    EXPECT_EQ(link->GetInBehaviorIO(), nullptr);
    DeleteOXStateChunk(chunk);
}

// When the state word is present it replaces the kind and activity as a whole instead of being
// merged into the old ones; when it is absent they are kept.
TEST_F(OXBehaviorLinkTest, PinStateWordReplacesKindAndActivity)
{
    struct Case
    {
        uint32_t before;
        std::vector<Section> sections;
        uint32_t after;
    };
    // The mask covers the four highest object flag bits, the part of the flags that a pin's state
    // word is allowed to change.
    const uint32_t top = 0xF0000000;
    // 0x101 turns an output pin into an active input pin and also clears the stray 0x80000000. 0x2
    // drops the old active mark. 0xFFFFFEFC has bits 0, 1 and 8 clear and the rest set, so the
    // result of 0 shows that the other bits are ignored. With no section, the flags stay as they
    // were.
    const std::vector<Case> cases = {
        {OX_BEHAVIORIO_OUT | 0x80000000, {{PinStateIdentifier, {0x101}}}, OX_BEHAVIORIO_IN | OX_BEHAVIORIO_ACTIVE},
        {OX_BEHAVIORIO_IN | OX_BEHAVIORIO_ACTIVE, {{PinStateIdentifier, {0x2}}}, OX_BEHAVIORIO_OUT},
        {OX_BEHAVIORIO_IN, {{PinStateIdentifier, {0xFFFFFEFC}}}, 0},
        {OX_BEHAVIORIO_OUT | OX_BEHAVIORIO_ACTIVE, {}, OX_BEHAVIORIO_OUT | OX_BEHAVIORIO_ACTIVE},
    };
    for (const Case& c : cases) {
        OXBehaviorIO* pin = NewPin();
        // The first argument adds flags and the second removes them. Clearing the group before
        // setting it makes the starting state exactly the one in the case.
        pin->ModifyObjectFlags(0, top);
        pin->ModifyObjectFlags(c.before, 0);
        OXStateChunk* chunk = ChunkOf(OXCID_BEHAVIORIO, c.sections);
        ASSERT_EQ(pin->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(pin->GetObjectFlags() & top, c.after);
        // Visibility lies outside the state word, so it has to survive the load.
        EXPECT_TRUE(pin->GetObjectFlags() & OX_OBJECT_VISIBLE);
        DeleteOXStateChunk(chunk);
    }

    // The opposite direction: an active output pin has to be written as 0x100 plus 0x2.
    OXBehaviorIO* saved = NewPin(OX_BEHAVIORIO_OUT);
    saved->Activate(1);
    OXStateChunk* chunk = saved->Save(nullptr, 0xF0);
    chunk->StartRead();
    ASSERT_TRUE(chunk->SeekIdentifier(PinStateIdentifier));
    EXPECT_EQ(chunk->ReadDword(), 0x102u);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(saved->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

// A copied link shares the pins of the original unless those pins are copied in the same call. A
// copied pin takes kind and activity but not the list of links.
TEST_F(OXBehaviorLinkTest, CopiesTakeStateButNeverTheCountingMark)
{
    OXBehaviorIO* source = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorIO* target = NewPin(OX_BEHAVIORIO_IN);
    source->Activate(1);
    OXBehaviorLink* link = NewLink("link");
    link->SetInBehaviorIO(source);
    link->SetOutBehaviorIO(target);
    link->SetActivationDelay(2);
    link->SetInitialActivationDelay(4);
    // The counting mark goes with an entry in a graph's CountingLinks. A copy has no such entry,
    // so it must come out with the activated mark alone.
    link->SetFlags(OX_BEHAVIORLINK_COUNTING | OX_BEHAVIORLINK_ACTIVATED);

    OXBehaviorLink* copy = OXBehaviorLink::Cast(context->CopyObject(link));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFlags(), OX_BEHAVIORLINK_ACTIVATED);
    EXPECT_EQ(copy->GetActivationDelay(), 2);
    EXPECT_EQ(copy->GetInitialActivationDelay(), 4);
    EXPECT_EQ(copy->GetInBehaviorIO(), source);
    EXPECT_EQ(copy->GetOutBehaviorIO(), target);
    // The copy has registered itself with the shared source, next to the original.
    EXPECT_EQ(source->GetLinkCount(), 2);

    OXBehaviorIO* pinCopy = OXBehaviorIO::Cast(context->CopyObject(source));
    ASSERT_NE(pinCopy, nullptr);
    EXPECT_EQ(pinCopy->GetType(), OX_BEHAVIORIO_OUT);
    EXPECT_NE(pinCopy->IsActive(), 0u);
    EXPECT_EQ(pinCopy->GetLinkCount(), 0);

    // Copied together, the link's copy moves to the pin's copy.
    XObjectArray both;
    both.AddIfNotHere(source);
    both.AddIfNotHere(link);
    // The results are read by index below, so the test also relies on the copies coming back in
    // the order in which the originals were added.
    const XObjectArray& copies = context->CopyObjects(both);
    ASSERT_EQ(copies.Size(), 2);
    OXBehaviorIO* sourceCopy = OXBehaviorIO::Cast(copies.GetObjectA(context, 0));
    OXBehaviorLink* linkCopy = OXBehaviorLink::Cast(copies.GetObjectA(context, 1));
    ASSERT_TRUE(sourceCopy && linkCopy);
    EXPECT_EQ(linkCopy->GetInBehaviorIO(), sourceCopy);
    // The target was not among the copied objects, so the link's copy keeps pointing to the
    // original.
    EXPECT_EQ(linkCopy->GetOutBehaviorIO(), target);
    EXPECT_EQ(sourceCopy->GetLinkCount(), 1);
    EXPECT_FALSE(source->GetLinks().IsHere(linkCopy));
}

// Covers destruction from either side and of both at once, for links and pins that belong to no
// graph.
TEST_F(OXBehaviorLinkTest, DestroyedLinksLeaveTheirSourceAndDestroyedPinsLeaveTheirLinks)
{
    OXBehaviorIO* source = NewPin(OX_BEHAVIORIO_OUT);
    OXBehaviorIO* target = NewPin(OX_BEHAVIORIO_IN);
    OXBehaviorLink* first = NewLink();
    OXBehaviorLink* second = NewLink();
    for (OXBehaviorLink* link : {first, second}) {
        link->SetInBehaviorIO(source);
        link->SetOutBehaviorIO(target);
    }
    ASSERT_EQ(context->DestroyObject(first), OX_OK);
    ASSERT_EQ(source->GetLinkCount(), 1);
    EXPECT_EQ(source->GetLink(0), second);

    // A link in no graph must not keep the pin it left from.
    ASSERT_EQ(context->DestroyObject(source), OX_OK);
    EXPECT_EQ(second->GetInBehaviorIO(), nullptr);
    EXPECT_EQ(second->GetOutBehaviorIO(), target);

    // Both destroyed together: neither touches the other on the way.
    OXBehaviorIO* pin = NewPin(OX_BEHAVIORIO_OUT);
    second->SetInBehaviorIO(pin);
    // The IDs are taken before the destruction, because afterwards the pointers can no longer be
    // followed to ask for them.
    OX_ID both[] = {pin->GetID(), second->GetID()};
    EXPECT_EQ(context->DestroyObjects(both, 2), OX_OK);
    EXPECT_EQ(context->GetObjectA(both[0]), nullptr);
    EXPECT_EQ(context->GetObjectA(both[1]), nullptr);
}

namespace {

// A graph with its own input and output pins and two blocks A and B:
// graph in -> A in, A out -> B in (counting), B out -> graph out.
class OXBehaviorLinkGraphTest : public OXBehaviorLinkTest
{
protected:
    void SetUp() override
    {
        OXBehaviorLinkTest::SetUp();
        graph = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "graph"));
        first = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "A"));
        second = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "B"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers without checking them again.
        ASSERT_TRUE(graph && first && second);
        graph->UseGraph();
        ASSERT_EQ(graph->AddSubBehavior(first), OX_OK);
        ASSERT_EQ(graph->AddSubBehavior(second), OX_OK);
        graphIn = graph->CreateInput("in");
        graphOut = graph->CreateOutput("out");
        firstIn = first->CreateInput("in");
        firstOut = first->CreateOutput("out");
        secondIn = second->CreateInput("in");
        secondOut = second->CreateOutput("out");
        entry = Wire(graphIn, firstIn);
        middle = Wire(firstOut, secondIn);
        exit = Wire(secondOut, graphOut);
        // The flag and the list entry describe the same fact and are set together here by hand,
        // which gives a counting link without having to run the graph.
        middle->ModifyFlags(OX_BEHAVIORLINK_COUNTING, 0);
        graph->GetGraphData()->CountingLinks.PushBack(middle);
    }

    // The link is always added to the fixture's graph, whichever graph the pins belong to. A later
    // test uses this to list a link in a graph its ends do not lead to.
    OXBehaviorLink* Wire(OXBehaviorIO* from, OXBehaviorIO* to)
    {
        OXBehaviorLink* link = NewLink();
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        graph->AddSubBehaviorLink(link);
        return link;
    }

    OXBehavior* graph = nullptr;
    OXBehavior* first = nullptr;
    OXBehavior* second = nullptr;
    OXBehaviorIO *graphIn = nullptr, *graphOut = nullptr, *firstIn = nullptr, *firstOut = nullptr,
                 *secondIn = nullptr, *secondOut = nullptr;
    OXBehaviorLink *entry = nullptr, *middle = nullptr, *exit = nullptr;
};

} // namespace

TEST_F(OXBehaviorLinkGraphTest, DestroyedLinksLeaveEveryListOfTheirGraph)
{
    ASSERT_EQ(graph->GetSubBehaviorLinkCount(), 3);
    ASSERT_EQ(graph->GetGraphData()->CountingLinks.Size(), 1);
    // The middle link goes first because it is held by the counting list as well as by the graph's
    // link list and its source pin.
    for (OXBehaviorLink* link : {middle, entry, exit})
        ASSERT_EQ(context->DestroyObject(link), OX_OK);
    EXPECT_EQ(graph->GetSubBehaviorLinkCount(), 0);
    EXPECT_EQ(graph->GetGraphData()->CountingLinks.Size(), 0);
    EXPECT_EQ(firstOut->GetLinkCount(), 0);
    EXPECT_EQ(graphIn->GetLinkCount(), 0);
    EXPECT_EQ(secondOut->GetLinkCount(), 0);
}

// Destroys pins one at a time, with and without notifications, and checks that the owner's lists
// and the nearer end of each link are cleared while the other end stays.
TEST_F(OXBehaviorLinkGraphTest, DestroyedPinLeavesItsOwnerAndTheLinksThatNameIt)
{
    // Compares addresses without reading through the pin, since the pin passed in has already been
    // destroyed.
    auto listed = [](OXBehavior* owner, const OXBehaviorIO* pin) {
        for (int index = 0; index < owner->GetInputCount(); ++index)
            if (owner->GetInput(index) == pin)
                return true;
        for (int index = 0; index < owner->GetOutputCount(); ++index)
            if (owner->GetOutput(index) == pin)
                return true;
        return false;
    };

    ASSERT_EQ(context->DestroyObject(secondIn), OX_OK);
    EXPECT_FALSE(listed(second, secondIn));
    EXPECT_EQ(middle->GetInBehaviorIO(), firstOut);
    EXPECT_EQ(middle->GetOutBehaviorIO(), nullptr);
    EXPECT_EQ(graph->GetSubBehaviorLinkCount(), 3); // a link with a lost end stays

    // Without notifications only the pin itself unhooks, and leaves the list.
    ASSERT_EQ(context->DestroyObject(graphIn, OX_DESTROY_NONOTIFY), OX_OK);
    EXPECT_EQ(graph->GetInputCount(), 0);
    EXPECT_EQ(entry->GetInBehaviorIO(), nullptr);
    EXPECT_EQ(entry->GetOutBehaviorIO(), firstIn);

    // A pin whose loaded kind no longer matches the list it sits in.
    firstOut->SetType(OX_BEHAVIORIO_IN);
    ASSERT_EQ(context->DestroyObject(firstOut, OX_DESTROY_NONOTIFY), OX_OK);
    EXPECT_EQ(first->GetOutputCount(), 0);
    EXPECT_EQ(first->GetInputCount(), 1);
    EXPECT_EQ(middle->GetInBehaviorIO(), nullptr);
}

// Destroying B takes its pins along. The middle link loses its target and the exit link its
// source, yet both stay in the graph, and the pins still named by a link have an owner.
TEST_F(OXBehaviorLinkGraphTest, DestroyedBehaviorLeavesNoPinInTheEnclosingGraphsLinks)
{
    ASSERT_EQ(context->DestroyObject(second), OX_OK);
    EXPECT_EQ(graph->GetSubBehaviorCount(), 1);
    for (int index = 0; index < graph->GetSubBehaviorLinkCount(); ++index) {
        OXBehaviorLink* link = graph->GetSubBehaviorLink(index);
        ASSERT_NE(link, nullptr);
        for (OXBehaviorIO* pin : {link->GetInBehaviorIO(), link->GetOutBehaviorIO()}) {
            if (pin) {
                EXPECT_NE(pin->GetOwner(), nullptr);
            }
        }
    }
    EXPECT_EQ(exit->GetInBehaviorIO(), nullptr);
    EXPECT_EQ(exit->GetOutBehaviorIO(), graphOut);
}

// A link taken out of its graph stays on its source pin and still fires, and
// a link may lead into another graph: whatever goes first, its pin or its
// behaviour, no link keeps a pin that is destroyed.
TEST_F(OXBehaviorLinkGraphTest, LinksOutsideTheGraphOfTheirEndsKeepNoDestroyedPin)
{
    OXBehavior* other = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "other"));
    OXBehavior* third = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "C"));
    ASSERT_TRUE(other && third);
    other->UseGraph();
    ASSERT_EQ(other->AddSubBehavior(third), OX_OK);
    OXBehaviorIO* thirdIn = third->CreateInput("in");
    OXBehaviorLink* across = NewLink();
    across->SetInBehaviorIO(firstOut);
    across->SetOutBehaviorIO(thirdIn);
    other->AddSubBehaviorLink(across);
    // Removal from the graph also takes the link out of the counting list, but leaves it on its
    // source pin, which is why it can still fire below.
    ASSERT_EQ(graph->RemoveSubBehaviorLink(middle), middle);
    EXPECT_EQ(graph->GetGraphData()->CountingLinks.Size(), 0);

    ASSERT_EQ(context->DestroyObject(secondIn), OX_OK);
    ASSERT_EQ(context->DestroyObject(third), OX_OK);
    EXPECT_EQ(middle->GetOutBehaviorIO(), nullptr);
    EXPECT_EQ(across->GetOutBehaviorIO(), nullptr);
    EXPECT_EQ(middle->GetInBehaviorIO(), firstOut);

    // Both ways of running follow the removed link into its lost end.
    for (bool compiled : {false, true}) {
        OXBehavior::UseCompiledGraphs(compiled);
        // With an initial delay of 0 the links are followed within the single Execute call below,
        // so one run is enough to see the activated mark.
        middle->SetInitialActivationDelay(0);
        // Clearing the mark makes each pass prove the activation anew instead of seeing the one
        // left by the previous mode.
        middle->ModifyFlags(0, OX_BEHAVIORLINK_ACTIVATED);
        across->SetInitialActivationDelay(0);
        across->ModifyFlags(0, OX_BEHAVIORLINK_ACTIVATED);
        first->Activate(1, 0);
        first->ActivateOutput(0, 1);
        graph->Execute(0.0f);
        EXPECT_TRUE(middle->GetFlags() & OX_BEHAVIORLINK_ACTIVATED) << compiled;
        EXPECT_TRUE(across->GetFlags() & OX_BEHAVIORLINK_ACTIVATED) << compiled;
    }
    // The switch belongs to the class and not to one graph, so the value set here outlives this
    // test.
    OXBehavior::UseCompiledGraphs(true);

    // A pin made after the link goes first when everything is cleared.
    OXBehaviorIO* late = NewPin(OX_BEHAVIORIO_IN);
    middle->SetOutBehaviorIO(late);
    ASSERT_EQ(context->DestroyObject(first), OX_OK);
    EXPECT_EQ(middle->GetInBehaviorIO(), nullptr);
    EXPECT_EQ(context->ClearAll(), OX_OK);
}

// A destroyed link leaves every graph that lists or counts it, even once its
// ends no longer lead to that graph and nothing is notified.
TEST_F(OXBehaviorLinkGraphTest, DestroyedLinksLeaveEveryGraphThatHoldsThem)
{
    OXBehaviorLink* taken = Wire(firstOut, secondIn);
    // A delay of 3 keeps the link waiting after one Execute, so it ends up in the counting list
    // although it is no longer in the graph's link list.
    taken->SetInitialActivationDelay(3);
    taken->ResetActivationDelay();
    // Out of the list, neither link deactivates A's output before A runs.
    for (OXBehaviorLink* link : {taken, middle})
        ASSERT_EQ(graph->RemoveSubBehaviorLink(link), link);
    first->Activate(1, 0);
    first->ActivateOutput(0, 1);
    graph->Execute(0.0f);
    ASSERT_TRUE(graph->GetGraphData()->CountingLinks.IsHere(taken));

    OXBehavior* other = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "other"));
    OXBehavior* third = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "C"));
    ASSERT_TRUE(other && third);
    other->UseGraph();
    ASSERT_EQ(other->AddSubBehavior(third), OX_OK);
    // The ends lie on a block inside the other graph while Wire lists the link in the fixture's
    // graph. Once the block is destroyed both ends are null, and nothing on the link leads to the
    // graph that lists it.
    OXBehaviorLink* stray = Wire(third->CreateOutput("out"), third->CreateInput("in"));
    ASSERT_EQ(context->DestroyObject(third), OX_OK);
    ASSERT_EQ(stray->GetInBehaviorIO(), nullptr);
    ASSERT_EQ(stray->GetOutBehaviorIO(), nullptr);

    // Without notifications no graph sweeps its lists: the link leaves them itself.
    for (OXBehaviorLink* link : {taken, stray})
        ASSERT_EQ(context->DestroyObject(link, OX_DESTROY_NONOTIFY), OX_OK);
    EXPECT_FALSE(graph->GetGraphData()->CountingLinks.IsHere(taken));
    // The three fixture links plus these two make five. Two were removed from the list and the
    // stray one was destroyed, which leaves entry and exit.
    EXPECT_EQ(graph->GetSubBehaviorLinkCount(), 2);
    first->Activate(1, 0);
    // Runs the graph once more after the destruction, when a counting entry left behind would be
    // followed to a link that is gone.
    graph->Execute(0.0f);
}

// The lists a link and its pins keep of each other hold their first entries
// in place; a growable array does the same operations as the oracle.
TEST(OXLinkListTest, KeepsTheEntriesAndAnswersOfAGrowableArrayThroughRandomEdits)
{
    // A fixed seed makes a failure repeatable. It must not be zero, because the shifts and
    // exclusive ors below would then yield zero for good.
    uint32_t seed = 0x2545F491u;
    // Returns a number from 0 to bound - 1, so the bound itself must not be zero.
    const auto next = [&seed](uint32_t bound) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed % bound;
    };
    for (int round = 0; round < 400; ++round) {
        OXLinkList<uint32_t, 2> list;
        XArray<uint32_t> oracle;
        // Few distinct values, so that adds meet present entries and
        // removes meet absent ones.
        const uint32_t values = 2 + next(9);
        const int steps = 1 + static_cast<int>(next(60));
        for (int step = 0; step < steps; ++step) {
            const uint32_t value = next(values);
            // Three draws in five add and one removes. The fifth clears the list one time in
            // eight, about once in 40 steps, so lists have time to grow between clears.
            switch (next(5)) {
            case 0:
            case 1:
            case 2:
                // The return values are compared as well as the contents, since callers learn from
                // them whether the list changed.
                ASSERT_EQ(list.AddIfNotHere(value), oracle.AddIfNotHere(value));
                break;
            case 3:
                ASSERT_EQ(list.Remove(value), oracle.Remove(value));
                break;
            default:
                if (next(8) == 0) {
                    list.Clear();
                    oracle.Resize(0);
                }
                break;
            }
            ASSERT_EQ(list.Size(), oracle.Size()) << "round " << round << ", step " << step;
            ASSERT_EQ(list.GetPosition(value), oracle.GetPosition(value));
            // Comparing the whole sequence checks the order too, so a removal that filled the gap
            // with the last entry would be caught.
            ASSERT_EQ(std::vector<uint32_t>(list.begin(), list.end()),
                      std::vector<uint32_t>(oracle.Begin(), oracle.End()))
                << "round " << round << ", step " << step;
        }
    }
}
