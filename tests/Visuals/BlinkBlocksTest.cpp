// "Blink" counting its hidden and shown frames, and "Make Transparent"
// giving the materials of an entity and its hierarchy their blending and
// the prelit vertices their alpha.
#include <gtest/gtest.h>

#include "BlinkBlocks.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXSprite.h"
#include "OXSprite3D.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID BlinkGuid(0xF00D010A, 0xFA0D010A);
constexpr OXGUID TransparentGuid(0x16CC600C, 0x702836D1);

bool Shown(OXObject* object) { return (object->GetObjectFlags() & OX_OBJECT_VISIBLE) != 0; }

// Adds to the shared block fixture a material and a prelit square with known colours, so the tests
// can tell changed alpha from untouched colour.
class BlinkBlocksTest : public VisualsTest
{
protected:
    OXMaterial* Material(const char* name)
    {
        auto* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        // The channels differ from one another and alpha starts at 1, so a block that overwrites
        // more than alpha is noticed.
        material->SetDiffuse(NuColor(0.2f, 0.4f, 0.6f, 1.0f));
        return material;
    }

    // A prelit square whose faces take the material.
    OX3dEntity* Painted(const char* name, OXMaterial* material)
    {
        OXMesh* mesh = Square(name, 1.0f);
        mesh->SetAllFacesMaterial(material);
        mesh->SetLitMode(0);
        // Alpha starts at 0x10, a value no case expects, so a vertex the block failed to reach
        // cannot pass.
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex)
            mesh->SetVertexColor(vertex, 0x10203040);
        return Object(name, NuVector(), mesh);
    }
};

TEST_F(BlinkBlocksTest, BlinkShowsAfterTheHiddenFramesAndWrapsTheCycle)
{
    OX3dEntity* target = Entity("Blinker");
    OXBehavior* blink = Block(BlinkGuid);
    Aim(blink, target);
    // Input 0 is the hidden count and input 1 the shown count, so the cycle is 2 + 3 = 5 frames.
    // Local 0 is the counter.
    Feed(blink, 0, 2);
    Feed(blink, 1, 3);
    SetLocal(blink, 0, 0);
    std::string seen;
    for (int frame = 0; frame < 7; ++frame) {
        const auto run = Run(blink);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        seen += Shown(target) ? 'S' : 'H';
    }
    // Counters 0 and 1 hide, 2 to 4 show, then the counter wraps to 0 and two more frames hide. It
    // stands at 2 after the seventh run.
    EXPECT_EQ(seen, "HHSSSHH");
    // A counter at or past a new hidden count shows, then wraps into the new cycle.
    Feed(blink, 0, 1);
    Feed(blink, 1, 1);
    Run(blink);
    EXPECT_TRUE(Shown(target));
    // Starts at a value the block would not store, so a read that fails cannot pass for a result.
    int counter = -1;
    blink->GetLocalParameterValue(0, &counter);
    EXPECT_EQ(counter, 1) << "(2 + 1) modulo 2";
    // Nothing to count: the target and the counter stay.
    Feed(blink, 0, 0);
    Feed(blink, 1, -4);
    // Hidden by hand first, because the target was shown by the last run and a block that wrongly
    // shows it would otherwise go unnoticed.
    target->Show(OX_HIDE);
    Run(blink);
    EXPECT_FALSE(Shown(target));
    blink->GetLocalParameterValue(0, &counter);
    EXPECT_EQ(counter, 1);
    Aim(blink, nullptr);
    const auto alone = Run(blink);
    EXPECT_EQ(alone.Result, BlockAccess::TargetError);
    // Without a target Blink leaves its output inactive, whereas Make Transparent below still
    // activates its own.
    EXPECT_FALSE(alone.OutActive);
}

TEST_F(BlinkBlocksTest, TransparencyOfMaterialsAndPrelitVertices)
{
    // Source and Destination are blend mode numbers. Blended is the expected state of the
    // material, and VertexAlpha the expected top byte of a vertex colour, which follows Alpha even
    // where the material stays opaque.
    struct Case
    {
        const char* Name;
        int Source;
        int Destination;
        float Alpha;
        bool Blended;
        uint32_t VertexAlpha;
    };
    const Case cases[] = {
        { "defaults at alpha 1 stay opaque", 5, 6, 1.0f, false, 255 },
        { "destination One blends", 5, 2, 1.0f, true, 255 },
        { "destination Zero is opaque", 5, 1, 0.5f, false, 127 },
        { "half", 5, 6, 0.5f, true, 127 },
        { "1.5 keeps the low byte of 382", 5, 6, 1.5f, true, 126 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // A new material and entity for each case, so no blending state carries over from the one
        // before.
        OXMaterial* material = Material(test.Name);
        OX3dEntity* target = Painted(test.Name, material);
        OXBehavior* transparent = Block(TransparentGuid);
        Aim(transparent, target);
        Feed(transparent, 0, test.Source);
        Feed(transparent, 1, test.Destination);
        Feed(transparent, 2, test.Alpha);
        Feed(transparent, 3, 0);
        const auto run = Run(transparent);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(material->GetSourceBlend(), test.Source);
        EXPECT_EQ(material->GetDestBlend(), test.Destination);
        EXPECT_EQ(material->AlphaBlendEnabled() != 0, test.Blended);
        // Depth writing is the opposite of blending: off for a blended material, on for an opaque
        // one.
        EXPECT_EQ(material->ZWriteEnabled() != 0, !test.Blended);
        // The material keeps the alpha unclamped, 1.5 included; only the vertex byte loses the
        // upper bits.
        EXPECT_FLOAT_EQ(material->GetDiffuse().a, test.Alpha);
        EXPECT_FLOAT_EQ(material->GetDiffuse().g, 0.4f);
        OXMesh* mesh = target->GetCurrentMesh();
        EXPECT_TRUE(mesh->IsTransparent());
        // Only the top byte changes: alpha 0.5 gives 0.5 x 255 = 127.5, cut to 127, so 0x10203040
        // becomes 0x7F203040.
        EXPECT_EQ(mesh->GetVertexColor(2), (test.VertexAlpha << 24) | 0x203040u);
    }
    // -0.5 x 255 = -127.5 is cut to -127, whose low byte is 0x81. A value far beyond the integer
    // range gives 0.
    EXPECT_EQ(VertexAlphaByte(-0.5f), 0x81u);
    EXPECT_EQ(VertexAlphaByte(1e30f), 0u);
}

// Children, body parts, 3D sprites and 2D entities each reach the
// materials they are drawn with; without "Hierarchy" only the target.
TEST_F(BlinkBlocksTest, TransparencyReachesWhatEachKindOfObjectIsDrawnWith)
{
    OXMaterial* parentSkin = Material("Parent Skin");
    OXMaterial* childSkin = Material("Child Skin");
    OX3dEntity* parent = Painted("Parent", parentSkin);
    OX3dEntity* child = Painted("Child", childSkin);
    child->SetParent(parent);
    OXBehavior* transparent = Block(TransparentGuid);
    FeedDefaults(transparent);
    Aim(transparent, parent);
    // Input 3 is "Hierarchy". It is off for this run, so the child must stay opaque, and on from
    // the next run to the end of the test.
    Feed(transparent, 3, 0);
    Run(transparent);
    EXPECT_TRUE(parentSkin->AlphaBlendEnabled());
    EXPECT_FALSE(childSkin->AlphaBlendEnabled());
    Feed(transparent, 3, 1);
    Run(transparent);
    EXPECT_TRUE(childSkin->AlphaBlendEnabled());

    OXMaterial* partSkin = Material("Part Skin");
    OXCharacter* character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, "Walker"));
    OXBodyPart* part = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "Walker Part"));
    OXMesh* partMesh = Square("Part", 0.5f);
    partMesh->SetAllFacesMaterial(partSkin);
    part->SetCurrentMesh(partMesh, 1);
    // The part is attached as a body part and not with SetParent, so the block has to look through
    // the character's parts to find this mesh's material.
    character->AddBodyPart(part);
    Aim(transparent, character);
    Run(transparent);
    EXPECT_TRUE(partSkin->AlphaBlendEnabled());
    // The alpha was never fed here, so 0.5 is the block's default value.
    EXPECT_FLOAT_EQ(partSkin->GetDiffuse().a, 0.5f);

    OXMaterial* spriteSkin = Material("Sprite Skin");
    OXSprite3D* billboard = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Billboard"));
    // A 3D sprite holds its material directly, with no mesh to collect it from.
    billboard->SetMaterial(spriteSkin);
    Aim(transparent, billboard);
    Run(transparent);
    EXPECT_TRUE(spriteSkin->AlphaBlendEnabled());

    OXMaterial* panelSkin = Material("Panel Skin");
    OXSprite* panel = OXSprite::Cast(context->CreateObject(OXCID_SPRITE, "Panel"));
    panel->SetMaterial(panelSkin);
    Aim(transparent, panel);
    Run(transparent);
    EXPECT_TRUE(panelSkin->AlphaBlendEnabled());
    // A 2D entity without a material is skipped.
    Aim(transparent, OXSprite::Cast(context->CreateObject(OXCID_SPRITE, "Bare")));
    EXPECT_EQ(Run(transparent).Result, 0);
    Aim(transparent, nullptr);
    const auto alone = Run(transparent);
    EXPECT_EQ(alone.Result, BlockAccess::TargetError);
    // The missing target is reported in the result, yet the output is still activated.
    EXPECT_TRUE(alone.OutActive);
}

} // namespace
