// The nodal path blocks on a group whose "Create Nodal Path" loaded its
// graph: the errors that end a call through the core's guard, tokens that
// resolve only for their own group, path finding as groups and curves,
// link activation, and characters walked node by node by a script that
// turns and steps them on the "Joy_*" messages, alone and two in turn.
#include <cmath>
#include <cstring>

#include "FloorBlocksFixture.h"
#include "NodalPathGraph.h"
#include "OXAttributeManager.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGroup.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"

namespace {

// Each GUID selects the building block that a behavior becomes, through InitFromGuid here or the
// fixture's Block and BlockOn.
constexpr OXGUID CreateGuid(0x435B3D9C, 0x3A8E41F6);
constexpr OXGUID ActivateLinkGuid(0x51DF79D8, 0x294163A3);
constexpr OXGUID ActivateNodeGuid(0x092A4E59, 0x4009769C);
constexpr OXGUID FindPathGuid(0x078C60DE, 0x6C744614);
constexpr OXGUID EntityFindGuid(0x170A5187, 0x42F10A3A);
constexpr OXGUID CurvedGuid(0x72542B8A, 0x6FE901C7);
constexpr OXGUID UpdateGuid(0x21647449, 0x51126C00);
constexpr OXGUID GoToNodeGuid(0x4C710F65, 0x32ED4EA6);

// These enums are positions, not ids: GoInput goes into the list passed to Call, GoOutput into
// Fired, and GoParameter names the input parameter that Feed or FeedObject sets. Their order must
// therefore match the order in which the block declares its pins.
enum GoInput { GoIn, GoLoopIn, GoStop };
enum GoOutput { Arrived, CantGo, LoopOut };
enum GoParameter { GoNetwork, GoGoal, GoGuard, GoDirection, GoLimit, GoMark };

// Each test calls Corridor first, since it fills the network, the creator and the frames that the
// rest relies on. The blocks under test then find the graph through the network group alone.
class NodalPathBlocksTest : public collisionstest::FloorBlocksTest
{
protected:
    void SetUp() override
    {
        FloorBlocksTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the context is used.
        if (HasFatalFailure())
            return;
        network = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Network"));
    }

    // Frames at the positions, linked both ways along the list, loaded
    // into the network's "Create Nodal Path" from its saved chunk.
    void Corridor(const std::vector<NuVector>& positions)
    {
        // This graph is only a drawing board. The block under test never sees it, only the chunk
        // it is written to further down.
        NodalPathGraph design(context);
        for (const NuVector& position : positions) {
            // Nodes are added in the same order as the frames, so a node's index in the design
            // equals its index in the frames vector. The links below depend on that.
            frames.push_back(Entity("Frame", position));
            network->AddObject(frames.back());
            design.AddNode(frames.back()->GetID());
        }
        // Three positions give the pairs 0-1 and 1-2, hence four one-way links, each of weight 1.
        // A single position gives a node without links.
        for (int index = 1; index < static_cast<int>(positions.size()); ++index) {
            design.AddLink(index - 1, index, 1.0f, NodalLinkEnabled | NodalLinkActive);
            design.AddLink(index, index - 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
        }
        creator = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        ASSERT_EQ(creator->InitFromGuid(CreateGuid), OX_OK);
        // The creator works from inside a script attached to the network, which ties the loaded
        // graph to that group. The script has to be on the group before the creator is added to
        // it.
        OXBehavior* groupScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Network Script"));
        groupScript->UseGraph();
        groupScript->SetType(1);
        ASSERT_EQ(network->AddScript(groupScript), OX_OK);
        ASSERT_EQ(groupScript->AddSubBehavior(creator), OX_OK);
        OXStateChunk* chunk = nullptr;
        // Local parameter 2 stores a pointer to a state chunk, not the chunk's data, so the
        // pointer value itself is copied out. Writing through it fills the chunk that the load
        // callback reads.
        std::memcpy(&chunk, creator->GetLocalParameter(2)->GetReadDataPtr(0), sizeof(chunk));
        ASSERT_NE(chunk, nullptr);
        design.Write(*chunk);
        EXPECT_EQ(creator->CallCallbackFunction(OXCB_LOAD), 0);
        // Loading uses the chunk up: an empty chunk afterwards shows that the saved graph was
        // taken over.
        EXPECT_EQ(chunk->GetDataSize(), 0);
    }

    // Without an entity the block goes on the fixture's owner. Parameter 0 is the network for each
    // block used here, and it is fed after the defaults so that they can't replace it.
    OXBehavior* NetworkBlock(OXGUID guid, OX3dEntity* on = nullptr)
    {
        OXBehavior* block = on ? BlockOn(on, guid) : Block(guid);
        FeedDefaults(block);
        FeedObject(block, 0, network);
        return block;
    }

    // Keeps the group's order, so comparing the result also checks the direction of a path. A null
    // group gives an empty list, which turns a missing result into a failed comparison instead of
    // a crash.
    std::vector<OXBeObject*> Members(OXGroup* group)
    {
        std::vector<OXBeObject*> members;
        for (int index = 0; group && index < group->GetObjectCount(); ++index)
            members.push_back(group->GetObjectA(index));
        return members;
    }

    OXGroup* network = nullptr;
    OXBehavior* creator = nullptr;
    std::vector<OX3dEntity*> frames;
};

TEST_F(NodalPathBlocksTest, ErrorsEndTheCallThroughTheGuard)
{
    Corridor({ NuVector(0, 0, 0), NuVector(2, 0, 0) });
    OXBehavior* block = Block(ActivateLinkGuid);
    FeedDefaults(block);
    // The call returns OXBR_OK even when it ends in an error, so the growing console is what shows
    // that the error was reported. This first call has no group fed at all.
    const size_t before = console.size();
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_GT(console.size(), before);

    // A group without the attribute, and one whose attribute holds the
    // network's token without owning its graph.
    OXGroup* plain = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Plain"));
    OXGroup* copy = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Copy"));
    const int type = context->GetAttributeManager()->GetAttributeTypeByName("Nodal Path");
    copy->SetAttribute(type);
    OXParameterOut* original = network->GetAttributeParameter(type);
    ASSERT_EQ(original->GetDataSize(), 8);
    char token[8];
    // The token is kept in a local buffer because Detach removes the attribute, and the test needs
    // the old bytes again after that.
    std::memcpy(token, original->GetReadDataPtr(0), sizeof(token));
    copy->GetAttributeParameter(type)->SetValue(token, 8);
    for (OXGroup* group : { plain, copy }) {
        FeedObject(block, 0, group);
        const size_t count = console.size();
        EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
        EXPECT_GT(console.size(), count);
    }

    // After Detach the network's token is gone too.
    OXBehavior* find = NetworkBlock(FindPathGuid);
    FeedObject(find, 1, frames[0]);
    FeedObject(find, 2, frames[1]);
    // Finding the path while the graph still exists proves that the block is fed correctly, so the
    // failure after Detach can only come from the missing graph.
    EXPECT_EQ(Call(find, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(find, 0));
    creator->CallCallbackFunction(OXCB_DETACH);
    EXPECT_FALSE(network->HasAttribute(type));
    // Puts the attribute back with the very bytes that worked before. The right group with the
    // right token still must not reach a graph that has been given up.
    network->SetAttribute(type);
    network->GetAttributeParameter(type)->SetValue(token, 8);
    const size_t count = console.size();
    EXPECT_EQ(Call(find, { 0 }), OXBR_OK);
    EXPECT_GT(console.size(), count);
    // An error fires neither the found output nor the output for no path, so a script can tell it
    // from a search that merely failed.
    EXPECT_FALSE(Fired(find, 0) || Fired(find, 1));
}

TEST_F(NodalPathBlocksTest, FindPathAnswersGroupsAndLinksSwitchOneWay)
{
    Corridor({ NuVector(0, 0, 0), NuVector(2, 0, 0), NuVector(4, 0, 0) });
    OXBehavior* find = NetworkBlock(FindPathGuid);
    // Start and goal are the same frame, and the answer is a path of that one node rather than no
    // path.
    FeedObject(find, 1, frames[1]);
    FeedObject(find, 2, frames[1]);
    EXPECT_EQ(Call(find, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(find, 0));
    OXGroup* list = OXGroup::Cast(find->GetOutputParameterObject(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetObjectFlags() & 0x23u, 0x23u);
    EXPECT_EQ(Members(list), (std::vector<OXBeObject*>{ frames[1] }));

    // With its default settings the block switches off the link from frame 1 to frame 2 and leaves
    // the link from 2 to 1 alone.
    OXBehavior* link = NetworkBlock(ActivateLinkGuid);
    FeedObject(link, 1, frames[1]);
    FeedObject(link, 2, frames[2]);
    EXPECT_EQ(Call(link, { 0 }), OXBR_OK);
    FeedObject(find, 1, frames[0]);
    FeedObject(find, 2, frames[2]);
    Call(find, { 0 });
    EXPECT_TRUE(Fired(find, 1));
    // The list pointer was fetched after the first search and is still valid here: the block
    // reuses its group, and a failed search empties it instead of leaving the old path.
    EXPECT_TRUE(Members(list).empty());
    FeedObject(find, 1, frames[2]);
    FeedObject(find, 2, frames[0]);
    Call(find, { 0 });
    EXPECT_TRUE(Fired(find, 0));
    EXPECT_EQ(Members(list), (std::vector<OXBeObject*>{ frames[2], frames[1], frames[0] }));

    // Frame 1 lies on the only way between the two ends, so switching off its node cuts the path
    // from 2 to 0 that has just worked.
    OXBehavior* node = NetworkBlock(ActivateNodeGuid);
    FeedObject(node, 1, frames[1]);
    Call(node, { 0 });
    Call(find, { 0 });
    EXPECT_TRUE(Fired(find, 1));

    // The behaviour's reset gives every link its designed state back.
    creator->CallCallbackFunction(OXCB_RESET);
    Call(find, { 0 });
    EXPECT_TRUE(Fired(find, 0));

    // The owner is an entity but no node of the network. Here the block answers with a parameter
    // error as its return value, unlike the missing graph, which returns OXBR_OK.
    FeedObject(find, 2, owner);
    EXPECT_EQ(Call(find, { 0 }), OXBR_PARAMETERERROR);
}

TEST_F(NodalPathBlocksTest, EntityAndCurvedSearchesStartAtTheNearestFrame)
{
    Corridor({ NuVector(0, 0, 0), NuVector(2, 0, 0), NuVector(4, 0, 0), NuVector(4, 0, 2) });
    // At x = 1.2 the owner is 1.2 from frame 0 and 0.8 from frame 1, so the path has to begin at
    // frame 1.
    owner->SetPosition(1.2f, 0, 0);
    OXBehavior* entity = NetworkBlock(EntityFindGuid);
    FeedObject(entity, 1, frames[3]);
    EXPECT_EQ(Call(entity, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(entity, 0));
    EXPECT_EQ(Members(OXGroup::Cast(entity->GetOutputParameterObject(0))),
              (std::vector<OXBeObject*>{ frames[1], frames[2], frames[3] }));

    OXBehavior* curved = NetworkBlock(CurvedGuid);
    FeedObject(curved, 1, frames[0]);
    FeedObject(curved, 2, frames[3]);
    // The second run checks that the curve is rebuilt: if points were added to the old ones, it
    // would count eight instead of four.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Call(curved, { 0 }), OXBR_OK);
        EXPECT_TRUE(Fired(curved, 0));
        OXCurve* curve = OXCurve::Cast(curved->GetOutputParameterObject(0));
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetControlPointCount(), 4);
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(Position(OX3dEntity::Cast(curve->GetControlPoint(index))), Position(frames[index]));
    }
    // The goal is no node of the network. This block returns OXBR_OK and reports to the console,
    // where the plain search returns a parameter error.
    FeedObject(curved, 2, owner);
    const size_t count = console.size();
    EXPECT_EQ(Call(curved, { 0 }), OXBR_OK);
    EXPECT_GT(console.size(), count);
}

// Plays a character's own script: a step along its facing axis on
// "Joy_Up", a turn towards the side asked on "Joy_Left" and "Joy_Right".
class Walk
{
public:
    Walk(OXContext* context, OXCharacter* character, float step)
        : m_Context(context), m_Character(character), m_Step(step)
    {
        // Types are registered by name, so the ids match those of the messages the blocks send
        // under the same names.
        OXMessageManager* messages = context->GetMessageManager();
        m_Up = messages->AddMessageType("Joy_Up");
        m_Left = messages->AddMessageType("Joy_Left");
        m_Right = messages->AddMessageType("Joy_Right");
        // A script waiting for messages receives them.
        character->GetFloorReference()->SetAsWaitingForMessages(1);
    }

    // Answers how many "Joy_Up" came.
    int Obey()
    {
        // Messages sent by a block show up here only after the message manager's PostProcess, so a
        // frame runs the block, then PostProcess, then Obey.
        OX3dEntity* reference = m_Character->GetFloorReference();
        int ups = 0;
        for (int index = 0; index < reference->GetLastFrameMessageCount(); ++index) {
            const int type = reference->GetLastFrameMessage(index)->MessageType;
            NuVector forward;
            NuVector up;
            NuVector right;
            // Read again for each message, because a turn obeyed earlier in the same frame changes
            // the direction of a later step.
            m_Character->GetOrientation(&forward, &up, &right);
            if (type == m_Up) {
                const NuVector step = right * m_Step;
                m_Character->Translate(&step);
                ++ups;
            } else if (type == m_Left || type == m_Right) {
                // "X" faces the right axis; its side axis is minus forward.
                const NuVector wanted = type == m_Left ? forward : -forward;
                // Tries a turn of 0.25 one way and compares how well the right axis points to the
                // wanted side before and after. If it got worse, turning back by 0.5 leaves 0.25
                // the other way, so the sign convention of Rotate need not be known. The wanted
                // side is a copy, since the second GetOrientation overwrites forward.
                m_Character->Rotate(0, 1, 0, 0.25f);
                NuVector turned;
                m_Character->GetOrientation(&forward, &up, &turned);
                if (DotProduct(turned, wanted) < DotProduct(right, wanted))
                    m_Character->Rotate(0, 1, 0, -0.5f);
            }
        }
        return ups;
    }

private:
    OXContext* m_Context;
    OXCharacter* m_Character;
    float m_Step;
    int m_Up = 0;
    int m_Left = 0;
    int m_Right = 0;
};

TEST_F(NodalPathBlocksTest, CharacterGoToNodeWalksToItsGoalAndArrivesOnce)
{
    Corridor({ NuVector(0, 0, 0), NuVector(3, 0, 0), NuVector(6, 0, 0), NuVector(6, 0, 4) });
    OXCharacter* character = Walker("Walker", NuVector(-0.5f, 0, 0.3f), true);
    OXBehavior* go = NetworkBlock(GoToNodeGuid, character);
    FeedObject(go, GoGoal, frames[3]);
    Feed(go, GoGuard, 0.5f);
    Walk script(context, character, 0.2f);
    EXPECT_EQ(Call(go, { GoIn }), OXBR_OK);
    ASSERT_TRUE(Fired(go, LoopOut));
    int arrivals = 0;
    int ups = 0;
    // The loop ends at the first arrival, and the limit of 400 frames turns a character that never
    // arrives into a failure instead of a hang.
    for (int frame = 0; frame < 400 && !arrivals; ++frame) {
        EXPECT_EQ(Call(go, { GoLoopIn }), OXBR_OK);
        arrivals += Fired(go, Arrived) ? 1 : 0;
        EXPECT_FALSE(Fired(go, CantGo)) << frame;
        context->GetMessageManager()->PostProcess();
        ups += script.Obey();
    }
    EXPECT_EQ(arrivals, 1);
    // The corridor is 3 + 3 + 4 = 10 units long, about 50 steps of 0.2. More than 20 shows that
    // the character was walked there by messages, with room for cut corners.
    EXPECT_GT(ups, 20);
    NuVector feet = Position(character->GetFloorReference());
    // Measured on the ground plane only, against the guard distance of 0.5 fed above.
    EXPECT_LT(std::hypot(feet.x - 6.0f, feet.z - 4.0f), 0.5f);

    // Without a way to the goal it cannot go.
    FeedObject(go, GoGoal, owner);
    Call(go, { GoIn });
    EXPECT_TRUE(Fired(go, CantGo));
}

TEST_F(NodalPathBlocksTest, MarkedOccupationMakesTheSecondCharacterWaitItsTurn)
{
    Corridor({ NuVector(0, 0, 0), NuVector(2, 0, 0), NuVector(4, 0, 0), NuVector(6, 0, 0), NuVector(8, 0, 0) });
    OXCharacter* slow = Walker("Slow", NuVector(2.0f, 0, 0), true);
    OXCharacter* fast = Walker("Fast", NuVector(0.0f, 0, 0), true);
    std::vector<OXBehavior*> blocks;
    std::vector<Walk> scripts;
    // The slow character comes first and gets index 0, so it starts first and claims its way ahead
    // of the fast one. It also stands one node further on, at x = 2.
    for (OXCharacter* character : { slow, fast }) {
        blocks.push_back(NetworkBlock(GoToNodeGuid, character));
        FeedObject(blocks.back(), GoGoal, frames[4]);
        Feed(blocks.back(), GoGuard, 0.4f);
        Feed(blocks.back(), GoMark, 1);
        Call(blocks.back(), { GoIn });
    }
    scripts.emplace_back(context, slow, 0.05f);
    scripts.emplace_back(context, fast, 0.3f);
    bool arrived[2] = { false, false };
    int waits = 0;
    // The slow one needs at least about 110 steps of 0.05 for its 6 units, so 1500 frames leave
    // ample room for turning and waiting.
    for (int frame = 0; frame < 1500 && !(arrived[0] && arrived[1]); ++frame) {
        for (int walker = 0; walker < 2; ++walker)
            if (!arrived[walker]) {
                Call(blocks[walker], { GoLoopIn });
                arrived[walker] = Fired(blocks[walker], Arrived);
            }
        context->GetMessageManager()->PostProcess();
        // The order of the conditions matters: Obey must run for both walkers, as it is what moves
        // them, so the test for the fast one comes last. A wait is a frame in which the fast
        // walker got no "Joy_Up".
        for (int walker = 0; walker < 2; ++walker)
            if (!arrived[walker] && scripts[walker].Obey() == 0 && walker == 1)
                ++waits;
        // The fast one never passes the slow one before the goal.
        if (!arrived[0]) {
            EXPECT_LT(Position(fast->GetFloorReference()).x, Position(slow->GetFloorReference()).x + 0.01f) << frame;
        }
    }
    EXPECT_TRUE(arrived[0]);
    EXPECT_TRUE(arrived[1]);
    // Six times faster and only 2 units behind, the fast one would soon catch up, so it must have
    // been held back for many frames.
    EXPECT_GT(waits, 10);
}

TEST_F(NodalPathBlocksTest, StopGivesTheClaimedLinksBack)
{
    Corridor({ NuVector(0, 0, 0), NuVector(3, 0, 0), NuVector(6, 0, 0) });
    OXCharacter* character = Walker("Walker", NuVector(0.1f, 0, 0), true);
    OXBehavior* go = NetworkBlock(GoToNodeGuid, character);
    FeedObject(go, GoGoal, frames[2]);
    Feed(go, GoMark, 1);
    Call(go, { GoIn });
    // After this frame the character holds the link from frame 0 to frame 1, and the search below
    // shows that the opposite direction is closed as well.
    Call(go, { GoLoopIn });
    OXBehavior* find = NetworkBlock(FindPathGuid);
    FeedObject(find, 1, frames[1]);
    FeedObject(find, 2, frames[0]);
    Call(find, { 0 });
    EXPECT_TRUE(Fired(find, 1));
    EXPECT_EQ(Call(go, { GoStop }), OXBR_OK);
    // The block switches its Stop input off itself; left on, it would count as a new stop at the
    // next call.
    EXPECT_FALSE(go->IsInputActive(GoStop));
    // The same search with the same parameters now succeeds, so the claim was the only thing that
    // blocked it.
    Call(find, { 0 });
    EXPECT_TRUE(Fired(find, 0));
}

} // namespace
