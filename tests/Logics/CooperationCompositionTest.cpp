// A composition in which two 3D objects work together: they meet at a
// rendez-vous, one sends the other a message with data and casts rays at
// it, the other reads the data and sends it back; a group fills itself with
// the scene's 3D objects, walks them giving each an attribute, and walks
// the attribute's carriers. Written, loaded in a fresh context and played
// here, then played by the Player, whose per-frame statistics count the
// same blocks.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsSceneFixture.h"
#include "GraphBuilder.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXGroup.h"
#include "OXMessageManager.h"
#include "OXObjectArray.h"
#include "OXSynchroObject.h"
#include "PlayerRun.h"

namespace {

using namespace logicstest;
namespace fs = std::filesystem;

constexpr int Frames = 10;
constexpr int PlayerFrames = 8;
constexpr int Data = 42;

class CooperationCompositionTest : public LogicsSceneTest
{
protected:
    void SetUp() override
    {
        LogicsSceneTest::SetUp();
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        folder = fs::temp_directory_path() / ("CooperationCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        LogicsSceneTest::TearDown();
        fs::remove_all(folder);
    }

    OXBehavior* ScriptOf(OXBeObject* object, const char* name)
    {
        OXBehavior* objectScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        objectScript->UseGraph();
        objectScript->SetType(1);
        objectScript->CreateInput("Start");
        EXPECT_EQ(object->AddScript(objectScript), OX_OK);
        return objectScript;
    }

    // Alpha waits for Beta at the meeting, sends it "Ping" with a value, casts
    // a ray at the scene and one at the group's boxes, and listens for "Pong".
    void BuildAlpha(OX3dEntity* alpha, OX3dEntity* beta, OXSynchroObject* meeting, OXGroup* team)
    {
        OXBehavior* alphaScript = ScriptOf(alpha, "Alpha Script");
        compose::GraphBuilder build(context, alphaScript);
        build.Ordered();
        OXBehavior* meet = build.Block(RendezvousGuid, "Meet");
        OXBehavior* ping = build.Block(SendMessageGuid, "Ping");
        OXBehavior* ray = build.Block(RayIntersectionGuid, "Ray");
        OXBehavior* boxes = build.Block(RayBoxIntersectionGuid, "Boxes");
        OXBehavior* listen = build.Block(SwitchOnMessageGuid, "Listen");
        OXBehavior* answer = build.Block(GetMessageDataGuid, "Answer");

        build.Object(meet, 0, meeting);
        build.Link(alphaScript->GetInput(0), meet->GetInput(0));
        build.Text(ping, 0, "Ping");
        build.Object(ping, 1, beta);
        ping->CreateInputParameter("Value", OXTYPE_INT);
        build.Value(ping, 2, Data);
        build.Link(meet->GetOutput(0), ping->GetInput(0));

        // From Alpha's own origin along its Z axis, Alpha skipped.
        build.Value(ray, 0, NuVector(0, 0, 0));
        build.Value(ray, 1, NuVector(0, 0, 1));
        build.Object(ray, 2, alpha);
        build.Link(ping->GetOutput(0), ray->GetInput(0));
        build.Value(boxes, 0, NuVector(0, 0, 0));
        build.Value(boxes, 1, NuVector(0, 0, 1));
        build.Object(boxes, 2, alpha);
        build.Object(boxes, 4, team);
        build.Link(ray->GetOutput(0), boxes->GetInput(0));

        for (int pin = 0; pin < 2; ++pin)
            build.Text(listen, pin, "Pong");
        build.Link(ping->GetOutput(0), listen->GetInput(0));
        build.Text(answer, 0, "Pong");
        answer->CreateOutputParameter("Value", OXTYPE_INT);
        build.Link(listen->GetOutput(0), answer->GetInput(0));
        build.Link(answer->GetOutput(0), listen->GetInput(1));
        for (const std::string& fault : build.Faults())
            ADD_FAILURE() << fault;
    }

    // Beta meets Alpha, waits for "Ping", reads its value and sends it back.
    void BuildBeta(OX3dEntity* beta, OX3dEntity* alpha, OXSynchroObject* meeting)
    {
        OXBehavior* betaScript = ScriptOf(beta, "Beta Script");
        compose::GraphBuilder build(context, betaScript);
        build.Ordered();
        OXBehavior* meet = build.Block(RendezvousGuid, "Meet");
        OXBehavior* wait = build.Block(WaitMessageGuid, "Wait");
        OXBehavior* read = build.Block(GetMessageDataGuid, "Read");
        OXBehavior* pong = build.Block(SendMessageGuid, "Pong");

        build.Object(meet, 0, meeting);
        build.Link(betaScript->GetInput(0), meet->GetInput(0));
        build.Text(wait, 0, "Ping");
        build.Link(meet->GetOutput(0), wait->GetInput(0));
        build.Text(read, 0, "Ping");
        read->CreateOutputParameter("Value", OXTYPE_INT);
        build.Link(wait->GetOutput(0), read->GetInput(0));
        build.Text(pong, 0, "Pong");
        build.Object(pong, 1, alpha);
        pong->CreateInputParameter("Value", OXTYPE_INT);
        build.Wire(pong, 2, read, 1);
        build.Link(read->GetOutput(0), pong->GetInput(0));
        for (const std::string& fault : build.Faults())
            ADD_FAILURE() << fault;
    }

    // The group takes the scene's 3D objects, gives each "Visited" with its
    // place in the group, then walks the carriers of "Visited".
    void BuildTeam(OXGroup* team, int visited)
    {
        OXBehavior* teamScript = ScriptOf(team, "Team Script");
        compose::GraphBuilder build(context, teamScript);
        build.Ordered();
        OXBehavior* fill = build.Block(FillGroupByClassGuid, "Fill");
        OXBehavior* walk = build.Block(GroupIteratorGuid, "Walk");
        OXBehavior* mark = build.Block(SetAttributeGuid, "Mark");
        OXBehavior* carriers = build.Block(ObjectsWithAttributeIteratorGuid, "Carriers");

        build.Value(fill, 0, OXCID_3DOBJECT);
        build.Link(teamScript->GetInput(0), fill->GetInput(0));
        build.Object(walk, 0, team);
        build.Link(fill->GetOutput(0), walk->GetInput(0));
        build.Value(mark, 0, visited);
        mark->CallCallbackFunction(OXCB_EDITED);
        build.Wire(mark, 1, walk, 1);
        build.WireTarget(mark, walk, 0);
        build.Link(walk->GetOutput(1), mark->GetInput(0));
        build.Link(mark->GetOutput(0), walk->GetInput(1));
        build.Value(carriers, 0, visited);
        carriers->CallCallbackFunction(OXCB_EDITED);
        build.Link(walk->GetOutput(0), carriers->GetInput(0));
        build.Link(carriers->GetOutput(1), carriers->GetInput(1), 1);
        for (const std::string& fault : build.Faults())
            ADD_FAILURE() << fault;
    }

    std::string Write()
    {
        OXMesh* cube = Cube();
        OX3dEntity* alpha = Shape("Alpha", NuVector(0, 0, 0), cube);
        OX3dEntity* beta = Shape("Beta", NuVector(0, 0, 10), cube);
        OXGroup* team = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Team"));
        level->AddObject(team);
        auto* meeting = OXSynchroObject::Cast(context->CreateObject(OXCID_SYNCHRO, "Meeting"));
        meeting->SetRendezVousNumberOfWaiters(2);
        const int visited =
            context->GetAttributeManager()->RegisterNewAttributeType("Visited", OXTYPE_INT, OXCID_BEOBJECT, 0);
        BuildAlpha(alpha, beta, meeting, team);
        BuildBeta(beta, alpha, meeting);
        BuildTeam(team, visited);

        OXObjectArray saved;
        for (OXObject* object : std::initializer_list<OXObject*>{ level, alpha, beta, team, meeting })
            saved.InsertRear(object);
        const std::string path = (folder / "Cooperation.olc").string();
        EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        return path;
    }

    // Loaded blocks take their prototype's name: found by GUID in the
    // owner's script, the first or the second of their kind.
    OXBehavior* LoadedBlock(const char* owner, OXGUID guid, int which = 0)
    {
        OXBeObject* object = OXBeObject::Cast(context->GetObjectByName(owner));
        OXBehavior* objectScript = object ? object->GetScript(0) : nullptr;
        for (int index = 0; objectScript && index < objectScript->GetSubBehaviorCount(); ++index)
            if (objectScript->GetSubBehavior(index)->GetPrototypeGuid() == guid && which-- == 0)
                return objectScript->GetSubBehavior(index);
        return nullptr;
    }

    fs::path folder;
};

TEST_F(CooperationCompositionTest, TwoObjectsMeetExchangeDataFillGroupsAndCastRaysHereAndInThePlayer)
{
    const std::string path = Write();
    OXCloseContext(context);
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    OXBeObject* alpha = OXBeObject::Cast(context->GetObjectByName("Alpha"));
    OXBeObject* beta = OXBeObject::Cast(context->GetObjectByName("Beta"));
    OXGroup* team = OXGroup::Cast(context->GetObjectByName("Team"));
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    ASSERT_NE(team, nullptr);

    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    std::vector<int> counts;
    for (int frame = 0; frame < Frames; ++frame) {
        context->Process();
        if (const int blocks = context->GetCurrentFrameStats().BuildingBlockExecuted; blocks > 0)
            counts.push_back(blocks);
    }

    // The data went to Beta and came back to Alpha.
    OXBehavior* read = LoadedBlock("Beta", GetMessageDataGuid);
    OXBehavior* answer = LoadedBlock("Alpha", GetMessageDataGuid);
    OXBehavior* ray = LoadedBlock("Alpha", RayIntersectionGuid);
    OXBehavior* boxes = LoadedBlock("Alpha", RayBoxIntersectionGuid);
    OXBehavior* listen = LoadedBlock("Alpha", SwitchOnMessageGuid);
    OXBehavior* carriers = LoadedBlock("Team", ObjectsWithAttributeIteratorGuid);
    for (OXBehavior* block : { read, answer, ray, boxes, listen, carriers })
        ASSERT_NE(block, nullptr);
    EXPECT_EQ(Output<int>(read, 1), Data);
    EXPECT_EQ(Output<OX_ID>(read, 0), alpha->GetID());
    EXPECT_EQ(Output<int>(answer, 1), Data);
    EXPECT_EQ(Output<OX_ID>(answer, 0), beta->GetID());
    EXPECT_FALSE(listen->IsActive());
    // Both rays found Beta's near face.
    EXPECT_EQ(Output<OX_ID>(ray, 0), beta->GetID());
    EXPECT_NEAR(Output<float>(ray, 5), 9.0f, 1e-4f);
    EXPECT_EQ(Output<OX_ID>(boxes, 0), beta->GetID());
    EXPECT_NEAR(Output<float>(boxes, 3), 9.0f, 1e-4f);
    // The group holds the two objects, each marked with its place.
    ASSERT_EQ(team->GetObjectCount(), 2);
    const int visited = context->GetAttributeManager()->GetAttributeTypeByName("Visited");
    for (int index = 0; index < 2; ++index) {
        OXParameterOut* mark = team->GetObjectA(index)->GetAttributeParameter(visited);
        ASSERT_NE(mark, nullptr) << index;
        int value = -1;
        mark->GetValue(&value);
        EXPECT_EQ(value, index);
    }
    EXPECT_EQ(Local<int>(carriers, 0), 1);

    int exitCode = -1;
    const std::vector<int> player = PlayerBlockCounts(path, PlayerFrames, exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(player.empty());
    ASSERT_LE(player.size(), counts.size());
    EXPECT_EQ(player, std::vector<int>(counts.begin(), counts.begin() + static_cast<long>(player.size())));
}

} // namespace
