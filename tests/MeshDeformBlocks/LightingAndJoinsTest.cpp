// "Precompute Lighting" against vertices lit by hand for each light type and
// for the ambient light alone, and "Skin Join": its correspondence and the
// joint following the joined objects before each draw.
#include <cmath>

#include "MeshDeformFixture.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXParameterIn.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "SkinJoin.h"

namespace {

using namespace meshtest;

// Runs two building blocks on tiny meshes whose results can be worked out by hand. The lighting
// fixture builds a small ground, its material and a player render context; its tests run the block
// and compare whole vertex colours with values packed here from floats, cut off to bytes rather
// than rounded. The join fixture places a joint mesh beside two arms and fires the edited
// callback, which fills the records that the draws then use. Inputs have to be fed before the
// callback or the run, and objects moved before the draw that should see them.
uint32_t Byte(float value) { return value <= 0.0f ? 0u : value >= 1.0f ? 255u : static_cast<uint32_t>(value * 255.0f); }

// Alpha takes the top byte, then red, green and blue. Each channel is clamped and then truncated:
// 0.75 * 255 = 191.25 gives 191 (0xBF), and 0.1 * 255 = 25.5 gives 25. The tests compare packed
// colours exactly, so a block that rounded to the nearest byte would fail them.
uint32_t Packed(float red, float green, float blue, float alpha)
{
    return (Byte(alpha) << 24) | (Byte(red) << 16) | (Byte(green) << 8) | Byte(blue);
}

class LightingTest : public MeshDeformTest
{
protected:
    void SetUp() override
    {
        MeshDeformTest::SetUp();
        OXRECT rect = { 0, 0, 320, 240 };
        renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        // The block needs a player render context to light anything; the specular test clears it
        // at its end to show the run then leaves the colours alone.
        context->SetPlayerRenderContext(renderContext);
        // White ambient light leaves the material's ambient colour as it is, so it adds exactly
        // 0.2, 0.1 and 0 to each lit vertex.
        context->GetCurrentScene()->SetAmbientLight(0xFFFFFFFF);
        material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Material"));
        material->SetAmbient(NuColor(0.2f, 0.1f, 0.0f, 1.0f));
        material->SetEmissive(NuColor(0.1f, 0.0f, 0.05f, 0.0f));
        material->SetDiffuse(NuColor(0.5f, 0.25f, 0.125f, 0.75f));
        // Highlights are blue only, so a specular sum shows in the lowest byte and leaves red and
        // green to the diffuse and ambient terms.
        material->SetSpecular(NuColor(0.0f, 0.0f, 1.0f, 1.0f));
        material->SetPower(1.0f);
        // Two vertices on the ground facing up: (0, 0, 0) and (1, 0, 0).
        mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Ground"));
        mesh->SetVertexCount(4);
        const NuVector points[] = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 0, 1), NuVector(9, 9, 9) };
        const NuVector up(0, 1, 0);
        for (int index = 0; index < 4; ++index) {
            mesh->SetVertexPosition(index, &points[index]);
            mesh->SetVertexNormal(index, &up);
        }
        mesh->SetFaceCount(1);
        // The order 0, 2, 1 makes the face agree with the normals: (0, 0, 1) x (1, 0, 0) = (0, 1,
        // 0). Vertex 3 belongs to no face.
        mesh->SetFaceVertexIndex(0, 0, 2, 1);
        mesh->SetFaceMaterial(0, material);
        // A marker no lighting result here equals, so any write to the unused vertex would show.
        mesh->SetVertexColor(3, 0x12345678);
        GiveOwner(mesh);
    }

    // Makes a white light that is active in the current scene. With constant attenuation 1 and the
    // other two 0, distance does not dim it inside its range of 10, so the expected diffuse sums
    // are plain cosines. The caller destroys it, or it goes on lighting later runs.
    OXLight* Light(OX_CLASSID classId, int type, const NuVector& position)
    {
        OXLight* light = OXLight::Cast(context->CreateObject(classId, "Light"));
        light->SetType(type);
        light->SetPosition(&position);
        light->SetColor(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetRange(10.0f);
        light->SetConstantAttenuation(1.0f);
        light->SetLinearAttenuation(0.0f);
        light->SetQuadraticAttenuation(0.0f);
        // Pointing down.
        const NuVector down(0, -1, 0);
        // The second orientation vector must not be parallel to the first, hence z beside a
        // downward y.
        const NuVector front(0, 0, 1);
        light->SetOrientation(&down, &front);
        context->GetCurrentScene()->AddObjectToScene(light, 0);
        context->GetCurrentScene()->Activate(light, 0);
        return light;
    }

    // The colour of a vertex lit with diffuse sums d and specular sums s.
    uint32_t Expected(float diffuse, float specular = 0.0f)
    {
        // Each channel adds diffuse times the sum, ambient, emissive and, for blue, specular;
        // alpha comes from the diffuse colour alone. With no light the channels are 0.3, 0.1, 0.05
        // and 0.75, which pack to 0xBF4C190C.
        return Packed(0.5f * diffuse + 0.2f + 0.1f, 0.25f * diffuse + 0.1f, 0.125f * diffuse + 0.05f + specular, 0.75f);
    }

    OXRenderContext* renderContext = nullptr;
    OXMaterial* material = nullptr;
    OXMesh* mesh = nullptr;
};

TEST_F(LightingTest, AmbientAloneThenEachLightType)
{
    OXBehavior* lighting = Block(PrecomputeLightingGuid);
    FeedDefaults(lighting);
    // Starts from the other lit mode, so the 0 checked after the run must have been set by the
    // block.
    mesh->SetLitMode(1);
    const blockharness::BlockRun run = Run(lighting);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(mesh->GetLitMode(), 0);
    EXPECT_EQ(mesh->GetVertexColor(0), Expected(0.0f));
    EXPECT_EQ(mesh->GetVertexSpecularColor(0), 0u);
    // A vertex no face uses keeps its colour.
    EXPECT_EQ(mesh->GetVertexColor(3), 0x12345678u);

    const float root5 = std::sqrt(5.0f);
    const float cosHot = std::cos(0.35f);
    const float cosFall = std::cos(0.5f);
    // Hot spot and falloff are full cone angles, so their halves, 0.35 and 0.5 radians, bound the
    // fading zone. Vertex 1 is seen from the light at atan(1/2), about 0.46, inside that zone. Its
    // fade is linear in the cosine: (0.894 - 0.878) / (0.939 - 0.878), about 0.27, and times the
    // surface cosine 0.894 the diffuse sum is about 0.24.
    const float spotEdge = (2.0f / root5 - cosFall) / (cosHot - cosFall);
    // Near and Far are the diffuse sums at vertices 0 and 1. The point light at height 2 stands
    // straight over vertex 0, cosine 1, and makes 2 / sqrt(5) at vertex 1. From below the cosine
    // is negative and counts as 0. The directional light ignores its position, and an object of
    // the plain light class adds nothing.
    const struct
    {
        const char* Case;
        OX_CLASSID Class;
        int Type;
        NuVector Position;
        float Near;
        float Far;
    } lights[] = {
        { "point", OXCID_TARGETLIGHT, 1, NuVector(0, 2, 0), 1.0f, 2.0f / root5 },
        { "point below", OXCID_TARGETLIGHT, 1, NuVector(0, -2, 0), 0.0f, 0.0f },
        { "spot", OXCID_TARGETLIGHT, 2, NuVector(0, 2, 0), 1.0f, 2.0f / root5 * spotEdge },
        { "directional", OXCID_TARGETLIGHT, 3, NuVector(5, 5, 5), 1.0f, 1.0f },
        { "plain light", OXCID_LIGHT, 1, NuVector(0, 2, 0), 0.0f, 0.0f },
    };
    for (const auto& entry : lights) {
        SCOPED_TRACE(entry.Case);
        OXLight* light = Light(entry.Class, entry.Type, entry.Position);
        // Set for every entry, though only the spot's expected values depend on the cone.
        light->SetHotSpot(0.7f);
        light->SetFallOff(1.0f);
        light->SetFallOffShape(1.0f);
        EXPECT_EQ(Run(lighting).Result, OXBR_OK);
        EXPECT_EQ(mesh->GetVertexColor(0), Expected(entry.Near));
        EXPECT_EQ(mesh->GetVertexColor(1), Expected(entry.Far));
        // Without this the next entry would be lit by this light as well and its sums would be too
        // high.
        context->DestroyObject(light);
    }
}

TEST_F(LightingTest, SpecularLightAndLightsOutOfRange)
{
    OXBehavior* lighting = Block(PrecomputeLightingGuid);
    FeedDefaults(lighting);
    Feed(lighting, 0, 1);
    // Viewpoint straight above: the halfway vector of a light above is up.
    OX3dEntity* viewpoint = renderContext->GetViewpoint();
    viewpoint->SetPosition(0.0f, 50.0f, 0.0f);
    OXLight* light = Light(OXCID_TARGETLIGHT, 1, NuVector(0, 2, 0));
    light->SetSpecularFlag(1);
    // The ground's vertex (1, 0, 0) lies out of range; the light still reaches the object.
    light->SetRange(2.1f);
    EXPECT_EQ(Run(lighting).Result, OXBR_OK);
    // Expected at both vertices, even where range cuts off the diffuse part: vertex 1 is sqrt(5),
    // about 2.24, from the light, past 2.1, while vertex 0 is 2 away. Blue clamps at 255, so at
    // vertex 1 any specular sum from 0.95 up gives the same colour.
    const float halfway = 1.0f;
    EXPECT_EQ(mesh->GetVertexColor(0), Expected(1.0f, halfway));
    EXPECT_EQ(mesh->GetVertexColor(1), Expected(0.0f, halfway));
    // Without its specular flag, or with "Specular" FALSE, no highlight.
    light->SetSpecularFlag(0);
    Run(lighting);
    // Vertex 1 gets no diffuse light, so the highlight is all that can move it from the ambient
    // colour.
    EXPECT_EQ(mesh->GetVertexColor(1), Expected(0.0f));
    // A viewpoint at the origin gives no highlight rather than NaN colours.
    light->SetSpecularFlag(1);
    viewpoint->SetPosition(0.0f, 0.0f, 0.0f);
    Run(lighting);
    EXPECT_EQ(mesh->GetVertexColor(1), Expected(0.0f));
    // Without a render context: pins switched, nothing else.
    context->SetPlayerRenderContext(nullptr);
    mesh->SetVertexColor(0, 1);
    const blockharness::BlockRun run = Run(lighting);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(mesh->GetVertexColor(0), 1u);
    // The player render context is still null here, so the error also shows that a target without
    // a mesh is reported ahead of the missing context.
    OXBehavior* lost = Block(PrecomputeLightingGuid);
    Target(lost, Object("Bare", nullptr));
    EXPECT_EQ(Run(lost).Result, OXBR_TARGETERROR);
}

class SkinJoinTest : public MeshDeformTest
{
protected:
    OXMesh* Points(const char* name, const std::vector<NuVector>& points)
    {
        return meshshapes::Points(context, name, points);
    }

    void SetUp() override
    {
        MeshDeformTest::SetUp();
        first = Object("Upper arm", Points("Upper", { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) }),
                       NuVector(10, 0, 0));
        second = Object("Forearm", Points("Fore", { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(0, 2, 0) }),
                        NuVector(10, 0, 0.5f));
        // Joint vertices, owner at the first's place: by first 1; as far from
        // first 0 as from second 0 (a tie); by second 1; far from everything;
        // nearer first 2 than first 0.
        joint = Points("Joint", { NuVector(1.05f, 0, 0), NuVector(0, 0, 0.25f), NuVector(0, 0.05f, 1.45f),
                                  NuVector(0, 5, 0), NuVector(0, 0.75f, 0) });
        owner->SetPosition(10.0f, 0.0f, 0.0f);
        GiveOwner(joint);
        join = Block(SkinJoinGuid);
        FeedDefaults(join);
        // Inputs 1 and 2 hold the joined objects, which the records count from 0: object 0 is
        // first and object 1 is second.
        FeedObject(join, 1, first);
        FeedObject(join, 2, second);
        Feed(join, 0, 0.3f);
        // Builds the correspondence from the inputs and positions as they stand now, so the
        // feeding and placing above must come first.
        join->CallCallbackFunction(OXCB_EDITED);
    }

    std::vector<SkinCorrespondence> Records()
    {
        OXParameterLocal* local = join->GetLocalParameter(Correspondance);
        const auto* records = static_cast<const SkinCorrespondence*>(local->GetReadDataPtr(0));
        // A record takes 8 bytes, an object index and a vertex index. The records are copied out,
        // so a later edit of the block does not change a list already returned.
        return std::vector<SkinCorrespondence>(records, records + local->GetDataSize() / 8);
    }

    OX3dEntity* first = nullptr;
    OX3dEntity* second = nullptr;
    OXMesh* joint = nullptr;
    OXBehavior* join = nullptr;
};

TEST_F(SkinJoinTest, TheCorrespondenceTakesTheNearestWithinTheThreshold)
{
    const std::vector<SkinCorrespondence> records = Records();
    ASSERT_EQ(records.size(), 5u);
    // Pairs of object and vertex, with -1 for both when nothing lies within 0.3. Joint vertex 1 is
    // 0.25 from either arm, and the tie goes to the object listed first. Joint vertex 4 is 0.25
    // from first's vertex 2 but 0.75 from its vertex 0.
    const int expected[5][2] = { { 0, 1 }, { 0, 0 }, { 1, 1 }, { -1, -1 }, { 0, 2 } };
    for (size_t index = 0; index < records.size(); ++index) {
        EXPECT_EQ(records[index].Object, expected[index][0]) << index;
        EXPECT_EQ(records[index].Vertex, expected[index][1]) << index;
    }
    // A tighter threshold keeps the vertex 0.05 away and loses the one 0.07 away.
    Feed(join, 0, 0.06f);
    join->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(Records()[0].Object, 0);
    EXPECT_EQ(Records()[2].Object, -1);
    EXPECT_EQ(Records()[2].Vertex, -1);
    // An input of another type becomes a 3D object named after its index.
    join->CreateInputParameter("Extra", OXTYPE_FLOAT);
    join->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(join->GetInputParameter(3)->GetGUID(), OXTYPE_3DOBJECT);
    EXPECT_STREQ(join->GetInputParameter(3)->GetName(), "Object 3");
}

TEST_F(SkinJoinTest, TheJointFollowsTheJoinedObjectsBeforeEachDraw)
{
    OXRECT rect = { 0, 0, 320, 240 };
    OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    renderContext->AddObject(owner);
    renderContext->GetViewpoint()->SetPosition(10.0f, 0.0f, -20.0f);
    // The block is run just this once. The loop below only moves the arms and renders, so the
    // joint can follow only through work done during the draw.
    EXPECT_EQ(RunPin(join, 0).Result, OXBR_ACTIVATENEXTFRAME);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        first->SetPosition(10.0f, 0.1f * static_cast<float>(frame), 0.0f);
        second->SetPosition(10.0f, 0.0f, 0.5f + 0.2f * static_cast<float>(frame));
        renderContext->Render();
        NuVector world;
        NuVector partner;
        NuVector local;
        // Joint vertex, joined object, vertex of that object. Both ends are compared in world
        // space: in frame 1 second stands at z 0.7, so its vertex 1 and joint vertex 2 should meet
        // at (10, 0, 1.7).
        const int pairs[4][3] = { { 0, 0, 1 }, { 1, 0, 0 }, { 2, 1, 1 }, { 4, 0, 2 } };
        for (const auto& pair : pairs) {
            joint->GetVertexPosition(pair[0], &local);
            owner->Transform(&world, &local);
            OX3dEntity* joined = pair[1] == 0 ? first : second;
            joined->GetCurrentMesh()->GetVertexPosition(pair[2], &local);
            joined->Transform(&partner, &local);
            ExpectNear(world, partner, 1e-5f);
        }
        joint->GetVertexPosition(3, &local);
        EXPECT_EQ(local, NuVector(0, 5, 0));
    }
    // After "Off" the joint keeps its last shape.
    RunPin(join, 1);
    const std::vector<NuVector> kept = Positions(joint);
    // A large move, which would drag joint vertices 0, 1 and 4 along if the block were still
    // following.
    first->SetPosition(0.0f, 0.0f, 0.0f);
    renderContext->Render();
    EXPECT_EQ(Positions(joint), kept);
}

TEST_F(SkinJoinTest, RecordsPastTheListOrTheMeshesAreSkipped)
{
    const SkinCorrespondence bad[] = { { 7, 0 }, { 0, 99 }, { 1, -3 }, { 1, 2 }, { 0, 0 }, { 0, 0 } };
    // Replaces the computed records directly, with no edited callback afterwards, as that would
    // build them anew. In turn they name an object past the two joined, a vertex past the mesh and
    // a negative vertex.
    join->SetLocalParameterValue(Correspondance, bad, sizeof(bad));
    OXRECT rect = { 0, 0, 320, 240 };
    OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    renderContext->AddObject(owner);
    renderContext->GetViewpoint()->SetPosition(10.0f, 0.0f, -20.0f);
    const std::vector<NuVector> before = Positions(joint);
    RunPin(join, 0);
    renderContext->Render();
    const std::vector<NuVector> after = Positions(joint);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // The fourth and fifth records are usable: second's vertex 2 and first's
    // vertex 0 in the owner's frame; the sixth is past the joint's vertices.
    ExpectNear(after[3], NuVector(0, 2, 0.5f));
    ExpectNear(after[4], NuVector(0, 0, 0));
}

TEST_F(SkinJoinTest, AnOffScreenJointBorrowsTheBoxOfAJoinedObjectInView)
{
    OXRECT rect = { 0, 0, 320, 240 };
    OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    for (OX3dEntity* entity : { static_cast<OX3dEntity*>(owner), first, second })
        renderContext->AddObject(entity);
    renderContext->GetViewpoint()->SetPosition(10.0f, 0.0f, -20.0f);
    // Behind the viewpoint, the joint is wholly outside the view; the arms are in it.
    owner->SetPosition(10.0f, 0.0f, -100.0f);
    // This draw settles which objects are in view; the two asserts after it make sure the case is
    // really set up before the block runs.
    renderContext->Render();
    ASSERT_TRUE(owner->IsAllOutsideFrustum());
    ASSERT_FALSE(first->IsAllOutsideFrustum());
    EXPECT_EQ(RunPin(join, 0).Result, OXBR_ACTIVATENEXTFRAME);
    // Read straight after the run, with no draw between, so it is the run itself that gives the
    // owner the first arm's box.
    const NuBbox borrowed = owner->GetBoundingBox(0);
    const NuBbox& arm = first->GetBoundingBox(0);
    ExpectNear(borrowed.Min, arm.Min);
    ExpectNear(borrowed.Max, arm.Max);
}

} // namespace
