// The blocks that act on meshes, 3D entities and 3D sprites: their results
// and pins as a table of targets, then what each does to its target, and
// the channel blocks on a mesh or an entity's current mesh.
#include "MaterialsFixture.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite3D.h"

namespace {

using namespace materialstest;

// TargetOf turns each value into an object and NameOf into the text of a failure trace. A value
// added here needs a case in both; without one it would act as NoTarget, giving a null target and
// the text "no target".
enum class Situation { EntityWithMesh, EntityWithoutMesh, SpriteWithMaterial, SpriteWithoutMaterial, NoTarget };

const char* NameOf(Situation situation)
{
    switch (situation) {
    case Situation::EntityWithMesh:
        return "entity with a mesh";
    case Situation::EntityWithoutMesh:
        return "entity without mesh";
    case Situation::SpriteWithMaterial:
        return "3D sprite with a material";
    case Situation::SpriteWithoutMaterial:
        return "3D sprite without material";
    case Situation::NoTarget:
        break;
    }
    return "no target";
}

// Makes one object for each situation. The quad is given to the entity as its mesh, so tests aim a
// block at the entity and read the outcome from the quad.
class MeshMaterialTest : public MaterialsTest
{
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the lines below would go on to create objects after a failed setup.
        if (HasFatalFailure())
            return;
        quad = Quad("Quad");
        entity = Object("Holder", quad);
        bare = Object("Bare", nullptr);
        sprite = OXSprite3D::Cast(Entity("Sprite", NuVector(), OXCID_SPRITE3D));
        // The fatal form leaves SetUp before the null pointer is used two lines down, and
        // GoogleTest then skips the test body.
        ASSERT_NE(sprite, nullptr);
        spriteMaterial = Material("Sprite Material");
        sprite->SetMaterial(spriteMaterial);
        // This sprite is given no material here, which is what SpriteWithoutMaterial stands for.
        plainSprite = OXSprite3D::Cast(Entity("Plain Sprite", NuVector(), OXCID_SPRITE3D));
        red = Material("Red");
        blue = Material("Blue");
    }

    OXBeObject* TargetOf(Situation situation)
    {
        switch (situation) {
        case Situation::EntityWithMesh:
            return entity;
        case Situation::EntityWithoutMesh:
            return bare;
        case Situation::SpriteWithMaterial:
            return sprite;
        case Situation::SpriteWithoutMaterial:
            return plainSprite;
        case Situation::NoTarget:
            break;
        }
        return nullptr;
    }

    // Blocks go into scripts of objects of their compatible class.
    OXBeObject* OwnerFor(OXGUID guid)
    {
        // The owner decides only whose script holds the block. AimedAt sets the target separately,
        // so this block may sit on the plain sprite and still act on the other one.
        if (guid == SetMaterial3DSpriteGuid)
            return plainSprite;
        if (guid == SetTransparentGuid)
            return quad;
        return owner;
    }

    // A block aimed at the situation's target; the mesh-class blocks take
    // the mesh of the entity.
    OXBehavior* AimedAt(OXGUID guid, Situation situation)
    {
        // The defaults go in before the block is returned, so a test feeds just the inputs it
        // cares about and replaces their default by doing so.
        OXBehavior* block = Block(guid, Script(OwnerFor(guid)));
        FeedDefaults(block);
        OXBeObject* target = TargetOf(situation);
        // Only the entity is exchanged for its mesh. A null target stays null, so the NoTarget row
        // still reaches this block without a target.
        if (guid == SetTransparentGuid && target == entity)
            target = quad;
        Aim(block, target);
        return block;
    }

    OXMesh* quad = nullptr;
    OX3dEntity* entity = nullptr;
    OX3dEntity* bare = nullptr;
    OXSprite3D* sprite = nullptr;
    OXSprite3D* plainSprite = nullptr;
    // The material the sprite starts with. The table test puts it back before each row, because
    // one of its blocks takes it away.
    OXMaterial* spriteMaterial = nullptr;
    OXMaterial* red = nullptr;
    OXMaterial* blue = nullptr;
};

// Each row runs a fresh block with default inputs, but the rows share the fixture's objects, so
// what one row does to the quad or the entity is still there for the next.
TEST_F(MeshMaterialTest, ResultsAndPinsByTarget)
{
    constexpr int Done = OXBR_OK, TargetError = OXBR_TARGETERROR, ParameterError = OXBR_PARAMETERERROR;
    const struct
    {
        const char* Block;
        OXGUID Guid;
        Situation Target;
        int Result;
        // The two pin columns are read after the run. An input still active was not consumed. The
        // error rows leave the input active and the output silent, except "Set Material" without a
        // target, which reports the error yet consumes its input and fires its output.
        bool InActive;
        bool OutActive;
    } cases[] = {
        { "Set Lighting Mode", SetLightingModeGuid, Situation::EntityWithMesh, Done, false, true },
        { "Set Lighting Mode", SetLightingModeGuid, Situation::EntityWithoutMesh, ParameterError, true, false },
        { "Set Lighting Mode", SetLightingModeGuid, Situation::NoTarget, TargetError, true, false },
        { "Set Material", SetMaterialGuid, Situation::EntityWithMesh, Done, false, true },
        { "Set Material", SetMaterialGuid, Situation::EntityWithoutMesh, Done, false, true },
        { "Set Material", SetMaterialGuid, Situation::NoTarget, TargetError, false, true },
        { "Set Material 3DSprite", SetMaterial3DSpriteGuid, Situation::SpriteWithMaterial, Done, false, true },
        { "Set Material 3DSprite", SetMaterial3DSpriteGuid, Situation::NoTarget, TargetError, true, false },
        { "Set Prelit Color", SetPrelitColorGuid, Situation::EntityWithMesh, Done, false, true },
        { "Set Prelit Color", SetPrelitColorGuid, Situation::EntityWithoutMesh, TargetError, true, false },
        { "Set Prelit Color", SetPrelitColorGuid, Situation::SpriteWithMaterial, Done, false, true },
        { "Set Prelit Color", SetPrelitColorGuid, Situation::SpriteWithoutMaterial, ParameterError, true, false },
        { "Set Prelit Color", SetPrelitColorGuid, Situation::NoTarget, TargetError, true, false },
        { "Set Wrap Mode", SetWrapModeGuid, Situation::EntityWithMesh, Done, false, true },
        { "Set Wrap Mode", SetWrapModeGuid, Situation::EntityWithoutMesh, ParameterError, true, false },
        { "Set Wrap Mode", SetWrapModeGuid, Situation::NoTarget, TargetError, true, false },
        { "Set Transparent", SetTransparentGuid, Situation::EntityWithMesh, Done, false, true },
        { "Set Transparent", SetTransparentGuid, Situation::NoTarget, TargetError, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Block) + " on " + NameOf(c.Target));
        // "Set Material 3DSprite" with its defaults clears the sprite's material. Without this
        // line the later "Set Prelit Color" row for a sprite with a material would find none, and
        // would meet the ParameterError case instead of Done.
        sprite->SetMaterial(spriteMaterial);
        OXBehavior* block = AimedAt(c.Guid, c.Target);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, c.Result);
        EXPECT_EQ(run.InActive, c.InActive);
        EXPECT_EQ(run.OutActive, c.OutActive);
    }
}

TEST_F(MeshMaterialTest, LightingAndWrapModesReachTheCurrentMesh)
{
    OXBehavior* lighting = AimedAt(SetLightingModeGuid, Situation::EntityWithMesh);
    Run(lighting);
    EXPECT_EQ(quad->GetLitMode(), 0) << "the default is prelit";
    // The value differs from the default seen in the first run, so a block that ignored its input
    // would leave 0 and fail below.
    Feed(lighting, 0, 1);
    Run(lighting);
    EXPECT_EQ(quad->GetLitMode(), 1);

    OXBehavior* wrap = AimedAt(SetWrapModeGuid, Situation::EntityWithMesh);
    Feed(wrap, 0, 3);
    Run(wrap);
    EXPECT_EQ(quad->GetWrapMode(), 3);
}

// All faces, or only those of the replaced material; a 3D sprite of exactly
// its class takes the material itself.
TEST_F(MeshMaterialTest, SetMaterialGivesFacesOrASpriteTheMaterial)
{
    // Input 1, the material to replace, keeps its default, so both faces take red. The next two
    // steps build on this state and must stay in this order.
    OXBehavior* all = AimedAt(SetMaterialGuid, Situation::EntityWithMesh);
    FeedObject(all, 0, red);
    Run(all);
    EXPECT_EQ(quad->GetFaceMaterial(0), red);
    EXPECT_EQ(quad->GetFaceMaterial(1), red);

    // No face uses blue, the material to replace. Input 0 carries a third material, so a face
    // changed by mistake would no longer be red.
    OXBehavior* unused = AimedAt(SetMaterialGuid, Situation::EntityWithMesh);
    FeedObject(unused, 0, spriteMaterial);
    FeedObject(unused, 1, blue);
    Run(unused);
    EXPECT_EQ(quad->GetFaceMaterial(0), red) << "a replaced material the mesh does not use changes nothing";

    // Both faces still hold red, so naming red as the replaced material reaches both of them.
    OXBehavior* replace = AimedAt(SetMaterialGuid, Situation::EntityWithMesh);
    FeedObject(replace, 0, blue);
    FeedObject(replace, 1, red);
    Run(replace);
    EXPECT_EQ(quad->GetFaceMaterial(0), blue);
    EXPECT_EQ(quad->GetFaceMaterial(1), blue);

    OXBehavior* onSprite = AimedAt(SetMaterialGuid, Situation::SpriteWithMaterial);
    FeedObject(onSprite, 0, red);
    EXPECT_EQ(Run(onSprite).Result, OXBR_OK);
    EXPECT_EQ(sprite->GetMaterial(), red);

    // The sprite holds red from the step before. The defaults feed no material, so the null read
    // afterwards comes from this run.
    OXBehavior* cleared = AimedAt(SetMaterial3DSpriteGuid, Situation::SpriteWithMaterial);
    Run(cleared);
    EXPECT_EQ(sprite->GetMaterial(), nullptr) << "no material clears the sprite's";
}

// The fallback filtering colour's alpha 0.5 packs to 127: meshes get
// 0x7FFFFFFF in every vertex, sprites a diffuse alpha of 127/255. The
// default text's alpha of 128 stays 128.
TEST_F(MeshMaterialTest, PrelitColorMakesMeshesPrelitAndQuantisesSpriteColours)
{
    // Starting from 1 makes the 0 expected after the run a change made by the block and not a
    // leftover.
    quad->SetLitMode(1);
    // Made with Block alone, without FeedDefaults, so the inputs have no value and the block uses
    // its fallback colours. The run through AimedAt further down gets the default texts instead.
    OXBehavior* unfed = Block(SetPrelitColorGuid);
    Aim(unfed, entity);
    Run(unfed);
    EXPECT_EQ(quad->GetLitMode(), 0);
    for (int vertex = 0; vertex < quad->GetVertexCount(); ++vertex) {
        EXPECT_EQ(quad->GetVertexColor(vertex), 0x7FFFFFFFu) << vertex;
        EXPECT_EQ(quad->GetVertexSpecularColor(vertex), 0u) << vertex;
    }
    Run(AimedAt(SetPrelitColorGuid, Situation::EntityWithMesh));
    EXPECT_EQ(quad->GetVertexColor(3), 0x80FFFFFFu);

    OXBehavior* onSprite = AimedAt(SetPrelitColorGuid, Situation::SpriteWithMaterial);
    Feed(onSprite, 0, NuColor(1.0f, 1.0f, 1.0f, 0.5f));
    // Covers truncation and both clamps: 0.5 x 255 = 127.5 becomes 127, 0.25 x 255 = 63.75 becomes
    // 63, 1.5 is held at 1 and -1 at 0.
    Feed(onSprite, 1, NuColor(0.5f, 0.25f, 1.5f, -1.0f));
    Run(onSprite);
    ExpectColor(spriteMaterial->GetDiffuse(), NuColor(1.0f, 1.0f, 1.0f, 127.0f / 255.0f));
    ExpectColor(spriteMaterial->GetSpecular(), NuColor(127.0f / 255.0f, 63.0f / 255.0f, 1.0f, 0.0f));
}

// Both inputs active: "Set" wins and only it is consumed.
TEST_F(MeshMaterialTest, TransparentSetWinsOverUnSet)
{
    OXBehavior* block = AimedAt(SetTransparentGuid, Situation::EntityWithMesh);
    // Activates inputs 0 and 1 together. Afterwards input 0 is off and input 1 is still on, which
    // shows that one run handles one of them.
    const blockharness::BlockRun both = RunWith(block, { 0, 1 });
    EXPECT_TRUE(quad->IsTransparent());
    EXPECT_EQ(both.Inputs, (std::vector<bool>{ false, true }));
    EXPECT_TRUE(both.OutActive);
    RunWith(block, { 1 });
    // Un-setting is checked on the mesh flag itself, while setting was checked through
    // IsTransparent.
    EXPECT_EQ(quad->GetFlags() & OX_MESH_FORCE_TRANSPARENT, 0u);
}

// GoogleTest builds a new fixture for each test, so each starts with a new quad, and the first
// material added to it gets channel 0.
class ChannelTest : public MeshMaterialTest
{
protected:
    // A channel block on the quad, or on an entity when its target is
    // retyped to 3D entities as authors may do.
    OXBehavior* ChannelBlock(OXGUID guid, OXBeObject* target = nullptr)
    {
        OXBehavior* block = Block(guid, Script(quad));
        FeedDefaults(block);
        if (target) {
            // The target parameter is switched on first and then retyped, so that the entity fed
            // by Aim below matches the parameter's type.
            EXPECT_EQ(block->UseTarget(1), OX_OK);
            block->GetTargetParameter()->SetGUID(OXTYPE_3DENTITY);
        }
        // A null argument means the quad, not a block without a target. A test that wants no
        // target has to call Aim with nullptr afterwards, as the last test does.
        Aim(block, target ? target : quad);
        return block;
    }
};

TEST_F(ChannelTest, AddingAMaterialTwiceGivesItsChannelAgain)
{
    OXBehavior* add = ChannelBlock(AddChannelGuid);
    FeedObject(add, 0, red);
    Run(add);
    EXPECT_EQ(Output<int>(add, 0), 0);
    const blockharness::BlockRun again = Run(add);
    EXPECT_EQ(again.Result, OXBR_OK);
    EXPECT_EQ(Output<int>(add, 0), 0);
    EXPECT_EQ(quad->GetChannelCount(), 1);

    // A null material adds nothing: the output goes to -1, and the channel made before stays the
    // only one.
    FeedObject(add, 0, nullptr);
    Run(add);
    EXPECT_EQ(Output<int>(add, 0), -1);
    EXPECT_EQ(quad->GetChannelCount(), 1);
}

// An index of 0 or more removes that channel whatever the material; -1
// removes the material's channel.
TEST_F(ChannelTest, RemovesByIndexOrByMaterial)
{
    quad->AddChannel(red);
    quad->AddChannel(blue);
    // Input 0 keeps its default, so the material decides: blue is channel 1 and goes, red stays as
    // channel 0.
    OXBehavior* byMaterial = ChannelBlock(RemoveChannelGuid);
    FeedObject(byMaterial, 1, blue);
    Run(byMaterial);
    ASSERT_EQ(quad->GetChannelCount(), 1);
    EXPECT_EQ(quad->GetChannelMaterial(0), red);

    quad->AddChannel(blue);
    OXBehavior* byIndex = ChannelBlock(RemoveChannelGuid);
    // The two inputs disagree on purpose: index 0 is red's channel, while the material names blue,
    // now channel 1. The index wins, red goes and blue moves down to 0. Had the material won, red
    // would be left.
    Feed(byIndex, 0, 0);
    FeedObject(byIndex, 1, blue);
    Run(byIndex);
    ASSERT_EQ(quad->GetChannelCount(), 1);
    EXPECT_EQ(quad->GetChannelMaterial(0), blue);
}

TEST_F(ChannelTest, SettersWriteTheChannelAndIgnoreNegativeIndices)
{
    quad->AddChannel(red);
    // A new channel starts active, so the inactive state expected after the next run must come
    // from the block.
    ASSERT_TRUE(quad->IsChannelActive(0));
    Run(ChannelBlock(ActivateChannelGuid));
    EXPECT_FALSE(quad->IsChannelActive(0)) << "the defaults deactivate channel 0";

    Run(ChannelBlock(SetChannelDestBlendGuid));
    Run(ChannelBlock(SetChannelSrcBlendGuid));
    EXPECT_EQ(quad->GetChannelDestBlend(0), 6u);
    EXPECT_EQ(quad->GetChannelSourceBlend(0), 5u);
    OXBehavior* material = ChannelBlock(SetChannelMaterialGuid);
    // Input 1 carries the value to write. Input 0, the channel index, keeps its default, which is
    // channel 0 for these setters.
    FeedObject(material, 1, blue);
    Run(material);
    EXPECT_EQ(quad->GetChannelMaterial(0), blue);

    for (OXGUID guid : { ActivateChannelGuid, SetChannelDestBlendGuid, SetChannelSrcBlendGuid, SetChannelMaterialGuid }) {
        OXBehavior* negative = ChannelBlock(guid);
        // A negative index is no error: the block reports OK, fires its output and writes nothing.
        Feed(negative, 0, -1);
        Feed(negative, 1, 1);
        const blockharness::BlockRun run = Run(negative);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
    }
    // Channel 0 must still be as the first half left it. The loop fed 1 as the value, so a write
    // that slipped through to channel 0 would show as an active channel or a destination blend of
    // 1.
    EXPECT_FALSE(quad->IsChannelActive(0));
    EXPECT_EQ(quad->GetChannelDestBlend(0), 6u);
    EXPECT_EQ(quad->GetChannelMaterial(0), blue);
}

// An entity's current mesh takes the channel; an entity without one, or an
// object of another class, is left alone without error.
TEST_F(ChannelTest, AnEntityTargetWorksOnItsCurrentMesh)
{
    // The block sits in the quad's script but is aimed at the entity. The channel appears on the
    // quad because that is the mesh the entity holds.
    OXBehavior* add = ChannelBlock(AddChannelGuid, entity);
    FeedObject(add, 0, red);
    Run(add);
    EXPECT_EQ(quad->GetChannelCount(), 1);

    OXBehavior* none = ChannelBlock(AddChannelGuid, bare);
    FeedObject(none, 0, red);
    const blockharness::BlockRun run = Run(none);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    OXBehavior* nothing = ChannelBlock(AddChannelGuid);
    Aim(nothing, nullptr);
    EXPECT_EQ(Run(nothing).Result, OXBR_OK);
}

} // namespace
