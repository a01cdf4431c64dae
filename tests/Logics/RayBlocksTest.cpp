// The ray blocks on small scenes of the render engine's objects: boxes of a
// group's members within the box block's fixed reach, and the geometry of
// 3D objects, characters by body part and 3D sprites with the hit's face,
// vertex, point, normal and distance.
#include <cmath>

#include "LogicsBlockGuids.h"
#include "LogicsSceneFixture.h"
#include "Nu2DVector.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXGroup.h"
#include "OXSprite3D.h"

namespace {

using namespace logicstest;

enum RayInputs { Origin = 0, Direction = 1, Referential = 2, Depth = 3, Set = 4 };

void ExpectNear(const NuVector& actual, const NuVector& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class RayBlocksTest : public LogicsSceneTest
{
protected:
    OXGroup* Group(std::initializer_list<OXBeObject*> members)
    {
        OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Group"));
        for (OXBeObject* member : members)
            group->AddObject(member);
        return group;
    }

    // A ray block cast from the origin along the direction.
    OXBehavior* Ray(OXGUID guid, const NuVector& origin, const NuVector& direction, float depth = 100.0f)
    {
        OXBehavior* block = Block(guid);
        Feed(block, Origin, origin);
        Feed(block, Direction, direction);
        Feed(block, Depth, depth);
        return block;
    }

    // The block's target becomes the object, in place of the owner.
    void Target(OXBehavior* block, OXObject* target)
    {
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_BEOBJECT, 0);
        const OX_ID id = target->GetID();
        source->SetValue(&id, sizeof(id));
        block->GetTargetParameter()->SetDirectSource(source);
    }
};

TEST_F(RayBlocksTest, RayBoxIntersectionReportsTheNearestMemberBox)
{
    OX3dEntity* far = Shape("Far", NuVector(0, 0, 20), Cube());
    OX3dEntity* near = Shape("Near", NuVector(0, 0, 10), Cube());
    OX3dEntity* aside = Shape("Aside", NuVector(5, 0, 5), Cube());
    OXBehavior* ray = Ray(RayBoxIntersectionGuid, NuVector(0, 0, 0), NuVector(0, 0, 2));
    FeedObject(ray, Set, Group({ far, near, aside }));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), near->GetID());
    ExpectNear(Output<NuVector>(ray, 1), NuVector(0, 0, 9), "point");
    ExpectNear(Output<NuVector>(ray, 2), NuVector(0, 0, -1), "normal");
    EXPECT_NEAR(Output<float>(ray, 3), 9.0f, 1e-4f);

    // The ray in a referential's frame; a member out of the scene is skipped.
    OX3dEntity* frame = Shape("Frame", NuVector(5, 0, 0), nullptr);
    FeedObject(ray, Referential, frame);
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), aside->GetID());
    level->RemoveObject(aside);
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "False" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), aside->GetID());
}

TEST_F(RayBlocksTest, RayBoxIntersectionEdgeCases)
{
    OX3dEntity* hit = Shape("Hit", NuVector(0, 0, 10), Cube());
    OX3dEntity* around = Shape("Around", NuVector(0, 0, 0), Cube(3.0f));
    OXBehavior* ray = Ray(RayBoxIntersectionGuid, NuVector(0, 0, 0), NuVector(0, 0, 1), 1000.0f);
    // The origin inside a member's box, even after another member was hit.
    FeedObject(ray, Set, Group({ hit, around }));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "Origin Inside" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), around->GetID());

    // Beyond the fixed reach of about 316 units, whatever the depth.
    OX3dEntity* distant = Shape("Distant", NuVector(0, 0, 400), Cube());
    FeedObject(ray, Set, Group({ distant }));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "False" });
    OX3dEntity* reached = Shape("Reached", NuVector(0, 0, 300), Cube());
    FeedObject(ray, Set, Group({ reached }));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    // Within the reach but beyond the depth.
    Feed(ray, Depth, 250.0f);
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "False" });

    // An empty group, a group of other objects, no group: no output.
    for (OXGroup* group : { Group({}), Group({ owner }), static_cast<OXGroup*>(nullptr) }) {
        FeedObject(ray, Set, group);
        const BlockRun run = Step(ray, { "In" });
        EXPECT_TRUE(run.Fired.empty());
        EXPECT_EQ(run.Result, OXBR_OK);
    }

    // The target is never its own hit.
    Target(ray, hit);
    Feed(ray, Depth, 1000.0f);
    FeedObject(ray, Set, Group({ hit, reached }));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), reached->GetID());
    context->DestroyObject(hit);
    const BlockRun targetless = Step(ray, { "In" });
    EXPECT_EQ(targetless.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(ray->IsInputActive(0));
}

TEST_F(RayBlocksTest, RayIntersectionReportsTheFaceVertexPointNormalAndDistance)
{
    OX3dEntity* near = Shape("Near", NuVector(0, 0, 10), Cube());
    Shape("Far", NuVector(0, 0, 20), Cube());
    // Not normalised: the block normalises the direction.
    OXBehavior* ray = Ray(RayIntersectionGuid, NuVector(0.5f, 0.9f, 0), NuVector(0, 0, 5));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), near->GetID());
    ExpectNear(Output<NuVector>(ray, 3), NuVector(0.5f, 0.9f, 9), "point");
    ExpectNear(Output<NuVector>(ray, 4), NuVector(0, 0, -1), "normal");
    EXPECT_NEAR(Output<float>(ray, 5), 9.0f, 1e-4f);
    // The second triangle of the face at z = -1, and its corner (1, 1, -1).
    EXPECT_EQ(Output<int>(ray, 1), 9);
    EXPECT_EQ(Output<int>(ray, 2), 19);
    EXPECT_EQ(Output<OX_ID>(ray, 6), 0u);

    // Nothing within the depth: "False", the outputs as they were.
    Feed(ray, Depth, 5.0f);
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "False" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), near->GetID());

    // Without "Output Param Update" only the object is written.
    Feed(ray, Depth, 100.0f);
    Feed(ray, Origin, NuVector(0, 0, 15));
    SetLocal(ray, 0, 0);
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_STREQ(context->GetObjectA(Output<OX_ID>(ray, 0))->GetName(), "Far");
    EXPECT_NEAR(Output<float>(ray, 5), 9.0f, 1e-4f);
}

TEST_F(RayBlocksTest, RayIntersectionSkipsItsTargetTheHiddenAndWhatTheFilterLeavesOut)
{
    OX3dEntity* self = Shape("Self", NuVector(0, 0, 5), Cube());
    OX3dEntity* hidden = Shape("Hidden", NuVector(0, 0, 10), Cube());
    OX3dEntity* last = Shape("Last", NuVector(0, 0, 15), Cube());
    hidden->Show(OX_HIDE);
    OXBehavior* ray = Ray(RayIntersectionGuid, NuVector(0, 0, 0), NuVector(0, 0, 1));
    Target(ray, self);
    const struct
    {
        int SkipOwner;
        int SkipTransparent;
        OX3dEntity* Expected;
    } cases[] = { { 1, 0, hidden }, { 0, 0, self }, { 1, 1, last } };
    for (const auto& c : cases) {
        SetLocal(ray, 1, c.SkipOwner);
        SetLocal(ray, 2, c.SkipTransparent);
        EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
        EXPECT_EQ(Output<OX_ID>(ray, 0), c.Expected->GetID()) << c.Expected->GetName();
    }
    // A filter tests its members only.
    SetLocal(ray, 2, 0);
    FeedObject(ray, Set, Group({ last, owner }));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), last->GetID());
    FeedObject(ray, Set, Group({}));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "False" });
}

TEST_F(RayBlocksTest, ACharacterIsReportedWithTheBodyPartHit)
{
    OXCharacter* hero = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, "Hero"));
    ASSERT_NE(hero, nullptr);
    level->AddObject(hero);
    OXBodyPart* legs = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "Legs"));
    OXBodyPart* chest = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "Chest"));
    for (OXBodyPart* part : { legs, chest }) {
        part->SetCurrentMesh(Cube(0.5f));
        hero->AddBodyPart(part);
        level->AddObject(part);
    }
    hero->SetPosition(0.0f, 0.0f, 10.0f);
    chest->SetPosition(0.0f, 2.0f, 10.0f);
    legs->SetPosition(0.0f, 0.0f, 10.0f);

    OXBehavior* ray = Ray(RayIntersectionGuid, NuVector(0, 2, 0), NuVector(0, 0, 1));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), hero->GetID());
    EXPECT_EQ(Output<OX_ID>(ray, 6), chest->GetID());
    ExpectNear(Output<NuVector>(ray, 3), NuVector(0, 2, 9.5f), "point on the chest");
    ExpectNear(Output<NuVector>(ray, 4), NuVector(0, 0, -1), "normal");
    EXPECT_NEAR(Output<float>(ray, 5), 9.5f, 1e-4f);

    // Saved before "Body Part" existed: the character's own frame, nothing more.
    context->DestroyObject(ray->RemoveOutputParameter(6));
    Feed(ray, Origin, NuVector(0, 0, 0));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), hero->GetID());
}

TEST_F(RayBlocksTest, RayIntersectionHitsThreeDimensionalSprites)
{
    OXSprite3D* sprite = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Sprite"));
    ASSERT_NE(sprite, nullptr);
    sprite->SetSize(Nu2DVector(2, 2));
    sprite->SetPosition(0.0f, 0.0f, 8.0f);
    level->AddObject(sprite);
    Shape("Behind", NuVector(0, 0, 12), Cube());
    OXBehavior* ray = Ray(RayIntersectionGuid, NuVector(0.2f, 0.2f, 0), NuVector(0, 0, 1));
    EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<OX_ID>(ray, 0), sprite->GetID());
    EXPECT_NEAR(Output<float>(ray, 5), 8.0f, 1e-4f);
}

// A filter of mixed classes: each member is tested as what it is (a
// character by its body parts, a sprite by its own quad), whatever came before.
TEST_F(RayBlocksTest, AFilterOfMixedClassesTestsEachMemberAsWhatItIs)
{
    OXCharacter* hero = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, "Hero"));
    ASSERT_NE(hero, nullptr);
    level->AddObject(hero);
    OXBodyPart* legs = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "Legs"));
    legs->SetCurrentMesh(Cube(0.5f));
    hero->AddBodyPart(legs);
    level->AddObject(legs);
    OXSprite3D* sprite = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Sprite"));
    ASSERT_NE(sprite, nullptr);
    sprite->SetSize(Nu2DVector(2, 2));
    level->AddObject(sprite);
    OX3dEntity* cube = Shape("Cube", NuVector(0, 0, 0), Cube());
    OXBehavior* ray = Ray(RayIntersectionGuid, NuVector(0.2f, 0.2f, 0), NuVector(0, 0, 1));
    FeedObject(ray, Set, Group({ owner, cube, hero, sprite, owner, hero, cube }));
    const struct
    {
        float Hero, Sprite, Cube;
        OXObject* Expected;
        float Distance;
    } cases[] = { { 10, 12, 14, hero, 9.5f }, { 10, 8, 14, sprite, 8 }, { 10, 12, 6, cube, 5 } };
    for (const auto& c : cases) {
        hero->SetPosition(0.0f, 0.0f, c.Hero);
        legs->SetPosition(0.0f, 0.0f, c.Hero);
        sprite->SetPosition(0.0f, 0.0f, c.Sprite);
        cube->SetPosition(0.0f, 0.0f, c.Cube);
        EXPECT_EQ(Fired(ray, { "In" }), Names{ "True" });
        EXPECT_EQ(Output<OX_ID>(ray, 0), c.Expected->GetID()) << c.Expected->GetName();
        EXPECT_NEAR(Output<float>(ray, 5), c.Distance, 1e-4f) << c.Expected->GetName();
    }
}

} // namespace
