// "Simple Shadow": the blob laid on the floors under its owner within the
// height limit, each mapped in its own frame so that the square is centred
// under the owner with the owner's width times the scale as its side; the
// channel taken off floors left behind; and a saved record that is not
// trusted.
#include <gtest/gtest.h>

#include <cstring>

#include "OXFloorManager.h"
#include "OXTexture.h"
#include "SimpleShadow.h"
#include "VisualsClasses.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

// Runs the shadow block on a ball above registered floors and reads the outcome from two places:
// the block's saved record and the texture channels on the floor meshes. The fixture makes the
// ball and block, feeds the inputs and sends the load callback. A test then adds floors, changes
// inputs and runs the block again. The record's material id links the two sides, since a floor
// carries the shadow exactly when its mesh has a channel for that material.
constexpr OXGUID SimpleShadowGuid(0x79B95ED0, 0x3E4A01F5);

class SimpleShadowTest : public VisualsTest
{
protected:
    // The floor manager comes with this plugin; the fixture at the end of the file leaves it out.
    std::vector<std::string> Libraries() const override { return { COLLISIONS_PLUGIN_PATH }; }

    void SetUp() override
    {
        // Must come first, because the next line already uses the context.
        VisualsTest::SetUp();
        floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // manager.
        ASSERT_NE(floors, nullptr);
        // A ball 1 wide whose bottom is 2.5 above the ground.
        ball = Object("Ball", NuVector(0.25f, 3.0f, -0.5f), Box("Ball", NuVector(0.5f, 0.5f, 0.5f)));
        shadow = BlockOn(SimpleShadowGuid, ball);
        ASSERT_NE(shadow, nullptr);
        FeedDefaults(shadow);
        shadow->CallCallbackFunction(OXCB_LOAD);
    }

    // The scale stretches the square about its own position: half 1 at x = 1 with scale 2 covers x
    // from -1 to 3.
    OX3dEntity* Floor(const char* name, const NuVector& position, float half, const NuVector& scale = NuVector(1, 1, 1))
    {
        OX3dEntity* floor = Object(name, position, Square(name, half));
        floor->SetScale(&scale);
        floors->AddFloorObject(floor, 0, 0, 0, 0, 0);
        return floor;
    }

    // Gives a copy as of this call, so a record kept from before a run doesn't follow later
    // changes.
    SimpleShadowData Record() { return ReadSimpleShadowData(*shadow); }
    OXMaterial* Material() { return AsMaterial(context->GetObjectA(Record().MaterialId)); }
    // Negative when the mesh has no channel for the shadow's material, which is how the tests see
    // that a floor was left.
    int Channel(OX3dEntity* floor) { return floor->GetCurrentMesh()->FindChannel(Material()); }

    // Where the square lands: the owner's place is its centre and one side
    // (the owner's width times the scale) spans the coordinates 0 to 1.
    void ExpectCentredUnderTheOwner(OX3dEntity* floor, float side)
    {
        // The expected coordinates run against the world axes. With the owner at x = 0.25 and side
        // 2, a vertex at x = 3 gets u = 0.5 + (0.25 - 3) / 2 = -0.875, and x = -0.75 gets u = 1.
        OXMesh* mesh = floor->GetCurrentMesh();
        const int channel = Channel(floor);
        // Leaves only this helper, so the caller goes on, but a negative channel never reaches the
        // coordinate lookup.
        ASSERT_GE(channel, 0);
        NuVector owner;
        ball->GetPosition(&owner, nullptr);
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
            NuVector local;
            mesh->GetVertexPosition(vertex, &local);
            NuVector world;
            // Goes through the floor's own transform, so a mapping that ignored its position or
            // scale would fail here.
            floor->Transform(&world, &local, nullptr);
            float u = 0.0f;
            float v = 0.0f;
            mesh->GetVertexTextureCoordinates(vertex, &u, &v, channel);
            EXPECT_NEAR(u, 0.5f + (owner.x - world.x) / side, 1e-4f) << floor->GetName() << " vertex " << vertex;
            EXPECT_NEAR(v, 0.5f + (owner.z - world.z) / side, 1e-4f) << floor->GetName() << " vertex " << vertex;
        }
    }

    OXFloorManager* floors = nullptr;
    OX3dEntity* ball = nullptr;
    OXBehavior* shadow = nullptr;
};

TEST_F(SimpleShadowTest, CreateAndLoadKeepOneMaterialAndAFreshRecord)
{
    // The size matters for saved data: a stored record of any other size is replaced when the
    // block runs.
    EXPECT_EQ(shadow->GetLocalParameter(0)->GetDataSize(), 216);
    const SimpleShadowData record = Record();
    EXPECT_EQ(record.TextureId, -1);
    EXPECT_EQ(record.SizeScale, 2.0f);
    EXPECT_EQ(record.FloorCount, 0);
    OXMaterial* material = Material();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "SimpleShadow Material");
    EXPECT_EQ(material->GetTextureAddressMode(), 3);
    EXPECT_EQ(material->GetTextureBlendMode(), 7);
    EXPECT_FLOAT_EQ(material->GetEmissive().r, 1.0f);
    EXPECT_FLOAT_EQ(material->GetAmbient().r, 0.0f);
    shadow->CallCallbackFunction(7);
    shadow->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Record().MaterialId, record.MaterialId);
    int count = 0;
    // Counts by name because a second material would stay unnoticed if the record still held the
    // first id.
    for (OXObject* found = context->GetObjectByNameAndClass("SimpleShadow Material", OXCID_MATERIAL, nullptr); found;
         found = context->GetObjectByNameAndClass("SimpleShadow Material", OXCID_MATERIAL, found))
        ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(SimpleShadowTest, OverlappingFloorsEachGetTheBlobInTheirOwnFrame)
{
    OX3dEntity* ground = Floor("Ground", NuVector(), 3.0f);
    OX3dEntity* step = Floor("Step", NuVector(1.0f, 0.5f, 0.0f), 1.0f, NuVector(2.0f, 1.0f, 1.5f));
    const auto on = Run(shadow);
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.OutActive);
    // The step lies above the ground, yet both count: a higher floor doesn't hide a lower one.
    EXPECT_EQ(Record().FloorCount, 2);
    OXMesh* mesh = ground->GetCurrentMesh();
    ASSERT_GE(Channel(ground), 0);
    EXPECT_EQ(mesh->GetChannelSourceBlend(Channel(ground)), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(Channel(ground)), 3u);
    // Side 2 is the ball's width of 1 times the default scale of 2.
    ExpectCentredUnderTheOwner(ground, 2.0f);
    ExpectCentredUnderTheOwner(step, 2.0f);
    // The ball moves off the step: the step loses its channel.
    ball->SetPosition(-2.5f, 3.0f, 0.0f);
    // Halves the side to 1, so the check on the ground also shows that a new scale reaches a floor
    // that already had its channel.
    Feed(shadow, 1, 1.0f);
    RunWith(shadow, {});
    EXPECT_EQ(Record().FloorCount, 1);
    EXPECT_LT(Channel(step), 0);
    ExpectCentredUnderTheOwner(ground, 1.0f);
}

TEST_F(SimpleShadowTest, TheMaximumHeightIsInclusive)
{
    OX3dEntity* ground = Floor("Ground", NuVector(), 3.0f);
    // Exactly the gap from the ball's bottom (3 - 0.5) to the ground. These values are exact in
    // binary, so rounding can't decide the comparison.
    Feed(shadow, 2, 2.5f);
    Run(shadow);
    EXPECT_GE(Channel(ground), 0);
    Feed(shadow, 2, 2.49f);
    RunWith(shadow, {});
    EXPECT_LT(Channel(ground), 0);
}

TEST_F(SimpleShadowTest, TheTextureIsGivenOnlyWhenItsIdChanges)
{
    auto* first = AsTexture(context->CreateObject(OXCID_TEXTURE, "First Blob"));
    auto* second = AsTexture(context->CreateObject(OXCID_TEXTURE, "Second Blob"));
    FeedObject(shadow, 0, first);
    Run(shadow);
    EXPECT_EQ(Material()->GetTexture(0), first);
    // Swaps the texture behind the block's back; a block that assigned it on every run would put
    // the first one back.
    Material()->SetTexture0(second);
    RunWith(shadow, {});
    EXPECT_EQ(Material()->GetTexture(0), second) << "the same id leaves the material alone";
    // Going from a texture to none is also a change of id, so the material must be cleared.
    FeedObject(shadow, 0, nullptr);
    RunWith(shadow, {});
    EXPECT_EQ(Material()->GetTexture(0), nullptr);
}

TEST_F(SimpleShadowTest, OffTakesTheChannelOffAndUsesTheOnlyOutputOfOlderBlocks)
{
    OX3dEntity* ground = Floor("Ground", NuVector(), 3.0f);
    Run(shadow);
    ASSERT_GE(Channel(ground), 0);
    shadow->CallCallbackFunction(OXCB_PAUSE);
    EXPECT_LT(Channel(ground), 0);
    EXPECT_EQ(Record().FloorCount, 1) << "the record keeps its floors";
    // The pause took only the channel, so a run with no input triggered lays it again.
    RunWith(shadow, {});
    ASSERT_GE(Channel(ground), 0);
    // Leaves output 0 alone, so "Off" has to report there instead of on the deleted output 1.
    ASSERT_EQ(shadow->DeleteOutput(1), OX_OK);
    const auto off = RunWith(shadow, { 1 });
    EXPECT_EQ(off.Result, 0);
    EXPECT_TRUE(off.Outputs[0]);
    EXPECT_LT(Channel(ground), 0);
}

// A record of another size is replaced, a floor count past fifty kept to
// fifty, ids naming nothing skipped; an owner without width lays nothing.
TEST_F(SimpleShadowTest, ASavedRecordIsNotTrustedAndAFlatOwnerLaysNothing)
{
    OX3dEntity* ground = Floor("Ground", NuVector(), 3.0f);
    const char shortRecord[10] = {};
    shadow->SetLocalParameterValue(0, shortRecord, sizeof(shortRecord));
    EXPECT_EQ(Run(shadow).Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(shadow->GetLocalParameter(0)->GetDataSize(), 216);
    EXPECT_GE(Channel(ground), 0);

    SimpleShadowData wild = Record();
    wild.FloorCount = 99;
    // Ids that no object has, so looking them up finds nothing.
    for (int32_t& id : wild.FloorIds)
        id = 0x7FFFFFF0;
    shadow->SetLocalParameterValue(0, &wild, sizeof(wild));
    // The count is cut while reading, before a loop over the ids could use 99 as its bound.
    EXPECT_EQ(ReadSimpleShadowData(*shadow).FloorCount, 50);
    RunWith(shadow, {});
    // The run rebuilds the list from the floors it finds, so just the ground remains.
    EXPECT_EQ(Record().FloorCount, 1);

    // Every vertex has x = 0, so the width is 0 although the mesh still extends in y and z; a side
    // of 0 can't be divided by to map a floor.
    ball->SetCurrentMesh(Mesh("Flat", { NuVector(0, -0.5f, -0.5f), NuVector(0, 0.5f, 0), NuVector(0, 0, 0.5f) },
                              { 0, 1, 2 }),
                         1);
    RunWith(shadow, {});
    EXPECT_EQ(Record().FloorCount, 0);
    EXPECT_LT(Channel(ground), 0);
}

// A context without the floor manager: no floor is found, nothing fails.
class SimpleShadowWithoutFloorsTest : public VisualsTest
{
};

// Repeats the setup by hand because this fixture doesn't load the collisions plugin. The block
// still asks for the next frame, just with an empty list.
TEST_F(SimpleShadowWithoutFloorsTest, FindsNoFloor)
{
    OX3dEntity* ball = Object("Ball", NuVector(0, 3, 0), Box("Ball", NuVector(0.5f, 0.5f, 0.5f)));
    OXBehavior* shadow = BlockOn(SimpleShadowGuid, ball);
    FeedDefaults(shadow);
    shadow->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Run(shadow).Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(ReadSimpleShadowData(*shadow).FloorCount, 0);
}

} // namespace
