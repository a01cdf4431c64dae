// The level-of-detail manager: the detail chosen from the screen ratio, the
// option text, and entities drawn through a render context with the meshes,
// fades and restorations the manager makes around each draw.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "LODManager.h"
#include "LODNumbers.h"
#include "LODOptions.h"
#include "MeshDeformFixture.h"
#include "NuColor.h"
#include "OXAttributeManager.h"
#include "OXCamera.h"
#include "OXMaterial.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace {

using namespace meshtest;

// Detail is linear in the squared screen ratio. Both results are clamped at the ends, and the
// alpha stays 1 unless LOD_ALPHA is set.
TEST(LODDetailTest, FaceRatioAndAlphaFollowTheSquaredScreenRatio)
{
    LODOptions alpha;
    alpha.Flags = LOD_ALPHA;
    LODOptions step;
    // Equal limits leave no interval to divide by, so the result must jump from the least to the
    // greatest face ratio. The limit squared is 0.01, and the two step cases lie just below and
    // just above it.
    step.ScreenMag = step.ScreenMin = 0.1f;
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* Case;
        LODOptions Options;
        // This is already a squared ratio and is compared with the squares of the options: 0.4 and
        // 0.01 become 0.16 and 0.0001, and the alpha limits 0.1 and 0.05 become 0.01 and 0.0025. A
        // ratio of 0.005 then fades to 0.0025 / 0.0075 = 1/3.
        float Ratio;
        float Faces;
        float Alpha;
    } cases[] = {
        // A diagonal 20 % of the view width: m = 0.04 between 0.0001 and 0.16.
        { "20 % of the view", {}, 0.04f, (0.04f - 0.0001f) / (0.16f - 0.0001f) * 0.98f + 0.02f, 1.0f },
        { "larger than Screen Mag", {}, 0.5f, 1.0f, 1.0f },
        { "smaller than Screen Min", {}, 0.00001f, 0.02f, 1.0f },
        { "Mag equal to Min, below", step, 0.0099f, 0.02f, 1.0f },
        { "Mag equal to Min, above", step, 0.0101f, 1.0f, 1.0f },
        { "below Screen Alpha Min", alpha, 0.002f, (0.002f - 0.0001f) / 0.1599f * 0.98f + 0.02f, 0.0f },
        { "between the alpha ratios", alpha, 0.005f, (0.005f - 0.0001f) / 0.1599f * 0.98f + 0.02f, 1.0f / 3.0f },
        { "above Screen Alpha Mag", alpha, 0.02f, (0.02f - 0.0001f) / 0.1599f * 0.98f + 0.02f, 1.0f },
        { "in the camera's plane", alpha, infinity, 1.0f, 1.0f },
        { "an empty box", alpha, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        // Both start at an impossible -1, so a result left unwritten fails the check.
        float faces = -1.0f;
        float fade = -1.0f;
        LODManager::ComputeDetail(entry.Ratio, entry.Options, faces, fade);
        EXPECT_NEAR(faces, entry.Faces, 1e-5f);
        EXPECT_NEAR(fade, entry.Alpha, 1e-5f);
    }
    float faces = 0.0f;
    float fade = 0.0f;
    LODManager::ComputeDetail(0.04f, LODOptions(), faces, fade);
    // A number worked out by hand backs up the formula in the table: 0.0399 / 0.1599 = 0.2495, and
    // 0.2495 * 0.98 + 0.02 = 0.2645.
    EXPECT_NEAR(faces, 0.2645f, 5e-5f);
}

// Converting a float outside the range of int, or a NaN, is undefined in C++. These helpers must
// therefore settle such values before the cast.
TEST(LODDetailTest, ConversionsToIntAreDefinedForEveryRatio)
{
    EXPECT_EQ(PatchLevel(1.0f), 5);
    // The values fit five times the square root of the ratio: 0.25 gives 2.5, which is cut to 2.
    EXPECT_EQ(PatchLevel(0.25f), 2);
    EXPECT_EQ(PatchLevel(0.0f), 0);
    EXPECT_EQ(PatchLevel(-3.0f), 0);
    EXPECT_EQ(PatchLevel(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(PatchLevel(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max());
    EXPECT_EQ(ClampToInt(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(ClampToInt(-1e30), std::numeric_limits<int>::min());
    // In range the fraction is dropped toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(ClampToInt(-2.9), -2);
}

TEST(LODOptionsTextTest, WritesAndReadsTheFlagWordsAndPercentages)
{
    char text[128] = {};
    const LODOptions defaults;
    // A null buffer returns just the size needed, terminator included, so a caller can measure
    // first and then write.
    const int length = WriteLODOptionsText(defaults, nullptr);
    EXPECT_EQ(WriteLODOptionsText(defaults, text), length);
    // Four flag words come first, in the order multiple meshes, character animation, patch mesh,
    // alpha. The six ratios follow as percentages, so 0.4 is written as 40.
    EXPECT_STREQ(text, "FALSE:FALSE:FALSE:FALSE:40:1:100:2:10:5");
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)) + 1);

    LODOptions multiple;
    multiple.Flags = LOD_MULTIPLEMESHES;
    multiple.FacesMin = 0.125f;
    WriteLODOptionsText(multiple, text);
    EXPECT_STREQ(text, "TRUE:FALSE:FALSE:FALSE:40:1:100:12.5:10:5");
    LODOptions read;
    // A flag that the text does not have is set beforehand, to show that a FALSE word clears it
    // and the flags are not just added.
    read.Flags = LOD_ALPHA;
    ASSERT_TRUE(ReadLODOptionsText(text, read));
    EXPECT_EQ(read.Flags, static_cast<uint32_t>(LOD_MULTIPLEMESHES));
    EXPECT_FLOAT_EQ(read.FacesMin, 0.125f);

    ASSERT_TRUE(ReadLODOptionsText("FALSE:TRUE:TRUE:TRUE:50:2:90:5:20:10", read));
    EXPECT_EQ(read.Flags, static_cast<uint32_t>(LOD_CHARACTERANIMATION | LOD_PATCHMESH | LOD_ALPHA));
    // The percentages are divided by 100 and stored in text order, so 2 becomes 0.02.
    const float expected[] = { 0.5f, 0.02f, 0.9f, 0.05f, 0.2f, 0.1f };
    for (int index = 0; index < 6; ++index)
        EXPECT_FLOAT_EQ((&read.ScreenMag)[index], expected[index]) << index;
}

// The four flag words are all or nothing, while the ratios after them are taken one at a time for
// as long as they can be read.
TEST(LODOptionsTextTest, MalformedTextsKeepWhatTheyDoNotGive)
{
    LODOptions current;
    current.Flags = LOD_PATCHMESH;
    current.ScreenMag = 0.3f;
    // The texts are empty, in lower case, short of a word, wrongly separated, or with an unknown
    // fourth word. Several begin with a valid TRUE, so the flags may not be changed before all
    // four words are accepted.
    for (const char* text : { "", "true:FALSE:FALSE:FALSE:1:1:1:1:1:1", "TRUE:FALSE:FALSE", "TRUE FALSE FALSE FALSE",
                              "TRUE:FALSE:FALSE:MAYBE:1:1:1:1:1:1" }) {
        LODOptions kept = current;
        EXPECT_FALSE(ReadLODOptionsText(text, kept)) << text;
        EXPECT_EQ(kept.Flags, current.Flags) << text;
        EXPECT_EQ(kept.ScreenMag, current.ScreenMag) << text;
    }
    // Fewer than six ratios: the missing ones keep the current value.
    LODOptions partial = current;
    // Reading stops at the x. The 20 before it is stored as 0.2, and the 50 after it is ignored
    // although it is a valid number.
    ASSERT_TRUE(ReadLODOptionsText("TRUE:FALSE:FALSE:FALSE:20:x:50", partial));
    EXPECT_EQ(partial.Flags, static_cast<uint32_t>(LOD_MULTIPLEMESHES));
    EXPECT_FLOAT_EQ(partial.ScreenMag, 0.2f);
    EXPECT_FLOAT_EQ(partial.ScreenMin, current.ScreenMin);
    EXPECT_FLOAT_EQ(partial.FacesMag, current.FacesMag);
    EXPECT_FLOAT_EQ(partial.ScreenAlphaMin, current.ScreenAlphaMin);
}

// What one mesh draw saw.
struct DrawnState
{
    OXMesh* Mesh = nullptr;
    float DiffuseAlpha = 0.0f;
    int SourceBlend = 0;
    int DestBlend = 0;
    int AlphaBlend = 0;
    int VertexAlpha = 0;
};

// Sets up a playing scene with one entity that has three meshes in front of a camera. Frame moves
// the entity and renders, the callback records the state during the draw, and ExpectRestored
// checks that nothing of it remains afterwards.
class LODRenderTest : public MeshDeformTest
{
protected:
    void SetUp() override
    {
        MeshDeformTest::SetUp();
        OXRECT rect = { 0, 0, 320, 240 };
        renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        ASSERT_NE(renderContext, nullptr);
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Camera"));
        ASSERT_NE(camera, nullptr);
        // 2 tan(fov / 2) = 1: the view is as wide as it is deep.
        camera->SetFov(2.0f * std::atan(0.5f));
        // The clip planes are set far apart so that the distances from 5 to 100 are not cut off,
        // and an absent draw comes from the manager.
        camera->SetNearClip(0.1f);
        camera->SetFarClip(100000.0f);
        renderContext->AttachViewpointToCamera(camera);
        context->SetPlayerRenderContext(renderContext);
        material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Material"));
        // These blend values, and the disabled blending, differ from the 5, 6 and 1 expected
        // during a fade, so both the change and its restoration can be seen.
        material->SetSourceBlend(2);
        material->SetDestBlend(1);
        material->EnableAlphaBlend(0);
        material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 0.8f));
        // Three meshes of 8, 16 and 32 faces in the same box (diagonal² 24).
        for (int segments : { 8, 16, 4 }) {
            // Two rings of n segments have 2n faces. The meshes are not added in order of size, so
            // a choice by list position instead of face count would fail.
            OXMesh* mesh = Cylinder("LOD mesh", 2, segments, 1.0f, 4.0f);
            for (int face = 0; face < mesh->GetFaceCount(); ++face)
                mesh->SetFaceMaterial(face, material);
            mesh->SetLitMode(0);
            // Vertex colours start fully opaque, because a fade has to appear in their alpha as
            // well as in the material.
            for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex)
                mesh->SetVertexColor(vertex, 0xFF808080u);
            // The callback keeps the address of drawn, so this vector has to be emptied between
            // frames and must outlive the rendering.
            mesh->AddPreRenderCallback(RecordDraw, &drawn);
            meshes.push_back(mesh);
        }
        lod = Object("LOD object", meshes[0], NuVector(0, 0, 20));
        for (OXMesh* mesh : meshes)
            lod->AddMesh(mesh);
        renderContext->AddObject(lod);
        attributes = context->GetAttributeManager();
        attribute = attributes->GetAttributeTypeByName("LOD Object");
        ASSERT_GE(attribute, 0);
        lod->SetAttribute(attribute, 0);
        LODOptions* options = Options();
        ASSERT_NE(options, nullptr);
        // Set while not playing: the entity's meshes ask for the mesh choice.
        EXPECT_EQ(options->Flags, static_cast<uint32_t>(LOD_MULTIPLEMESHES));
        // Added to the existing flags, so that the choice of meshes stays on beside the fade.
        options->Flags |= LOD_ALPHA;
        // The options are complete before the reset and the start, so the session begins with
        // them.
        context->Reset();
        ASSERT_EQ(context->Play(), OX_OK);
    }

    // Copies values while the mesh is being drawn. Keeping the material pointer would not do, as
    // the manager puts the old values back after the draw. A mesh without a material leaves the
    // fields at zero.
    static void RecordDraw(OXRenderContext*, OX3dEntity*, OXMesh* mesh, void* argument)
    {
        auto* log = static_cast<std::vector<DrawnState>*>(argument);
        DrawnState state;
        state.Mesh = mesh;
        if (OXMaterial* used = mesh->GetMaterial(0)) {
            state.DiffuseAlpha = used->GetDiffuse().a;
            state.SourceBlend = used->GetSourceBlend();
            state.DestBlend = used->GetDestBlend();
            state.AlphaBlend = used->AlphaBlendEnabled();
        }
        // The top byte of the colour is its alpha, and vertex 0 stands for the whole mesh.
        state.VertexAlpha = static_cast<int>(mesh->GetVertexColor(0) >> 24);
        log->push_back(state);
    }

    LODOptions* Options()
    {
        OXParameterOut* parameter = lod->GetAttributeParameter(attribute);
        return parameter ? static_cast<LODOptions*>(parameter->GetWriteDataPtr()) : nullptr;
    }

    // One frame with the object at the distance; what was drawn.
    std::vector<DrawnState> Frame(float distance)
    {
        const NuVector position(0, 0, distance);
        lod->SetPosition(&position);
        // Emptied before the render, so the returned list holds the draws of this frame alone.
        drawn.clear();
        EXPECT_EQ(renderContext->Render(), OX_OK);
        return drawn;
    }

    // Compares with the values from SetUp. All meshes are checked, including those not drawn, and
    // they share one material, so a fade left in it would spread to the others.
    void ExpectRestored()
    {
        EXPECT_EQ(material->GetSourceBlend(), 2);
        EXPECT_EQ(material->GetDestBlend(), 1);
        EXPECT_EQ(material->AlphaBlendEnabled(), 0);
        EXPECT_FLOAT_EQ(material->GetDiffuse().a, 0.8f);
        for (OXMesh* mesh : meshes)
            EXPECT_EQ(mesh->GetVertexColor(0) >> 24, 0xFFu);
    }

    OXRenderContext* renderContext = nullptr;
    OXCamera* camera = nullptr;
    OXMaterial* material = nullptr;
    std::vector<OXMesh*> meshes; // 16, 32 and 8 faces
    OX3dEntity* lod = nullptr;
    OXAttributeManager* attributes = nullptr;
    int attribute = -1;
    std::vector<DrawnState> drawn;
};

TEST_F(LODRenderTest, TheDrawnMeshFollowsTheDistanceAndTheFadeLastsOneDraw)
{
    // The view is as wide as it is deep, so m is 24 divided by the squared distance: 24 / 400 =
    // 0.06 at 20 and 24 / 4900 = 0.0049 at 70. The last row repeats the second to show that fading
    // and hiding leave no trace in later frames.
    const struct
    {
        float Distance;
        int Mesh; // -1: not drawn
        // The expected factor at distance 70 is (0.0049 - 0.0025) / 0.0075, about 0.32.
        float Alpha;
    } frames[] = {
        { 5.0f, 1, 1.0f },      // m = 0.96: every face
        { 20.0f, 0, 1.0f },     // m = 0.06: t = 0.387, 12 faces wanted
        { 70.0f, 2, 0.3197f },  // m = 0.0049: fading
        { 100.0f, -1, 0.0f },   // m = 0.0024: below Screen Alpha Min
        { 20.0f, 0, 1.0f },
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.Distance);
        const std::vector<DrawnState> states = Frame(frame.Distance);
        if (frame.Mesh < 0) {
            // A fully faded entity is skipped altogether and not drawn with an alpha of zero.
            EXPECT_TRUE(states.empty());
            // The mesh is back once the frame is drawn.
            EXPECT_EQ(lod->GetCurrentMesh(), meshes[2]);
        } else {
            ASSERT_EQ(states.size(), 1u);
            // The face ratio is applied to the largest mesh: 0.387 * 32 is about 12 faces, which
            // selects the mesh with 16 and not the one with 8.
            EXPECT_EQ(states[0].Mesh, meshes[static_cast<size_t>(frame.Mesh)]);
            if (frame.Alpha < 1.0f) {
                // The fade multiplies the material's own alpha and does not replace it, so 0.8 *
                // 0.3197 gives about 0.256.
                EXPECT_NEAR(states[0].DiffuseAlpha, 0.8f * frame.Alpha, 1e-3f);
                EXPECT_EQ(states[0].SourceBlend, 5);
                EXPECT_EQ(states[0].DestBlend, 6);
                EXPECT_EQ(states[0].AlphaBlend, 1);
                // 255 * 0.3197 = 81.5 is cut to 81.
                EXPECT_EQ(states[0].VertexAlpha, static_cast<int>(255 * frame.Alpha));
            } else {
                EXPECT_FLOAT_EQ(states[0].DiffuseAlpha, 0.8f);
                EXPECT_EQ(states[0].VertexAlpha, 255);
            }
        }
        ExpectRestored();
    }
}

TEST_F(LODRenderTest, TheGlobalFactorPauseAndAFreshPlay)
{
    OXBehavior* options = Block(LODManagerOptionsGuid);
    FeedDefaults(options);
    // Input 1 is the global factor, which scales both the face ratio and the alpha of every entity
    // the manager handles.
    Feed(options, 1, 0.5f);
    EXPECT_EQ(Run(options).Result, OXBR_OK);
    EXPECT_EQ(Output<float>(options, 1), 0.5f);
    EXPECT_EQ(Output<int>(options, 0), 1);
    // Half the face ratio: 16 faces wanted; half the alpha: a fade.
    std::vector<DrawnState> states = Frame(5.0f);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].Mesh, meshes[0]);
    // At this distance the entity's own alpha is 1, so the result is 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(states[0].DiffuseAlpha, 0.4f, 1e-5f);
    ExpectRestored();

    // Pausing gives full detail without a fade; drawing then changes nothing.
    Frame(100.0f);
    // The frame before used the distance at which the entity is not drawn, so the pause has both a
    // small mesh and a hidden state to undo.
    ASSERT_EQ(context->Pause(), OX_OK);
    EXPECT_EQ(lod->GetCurrentMesh(), meshes[1]);
    // The same distance that hides the entity during play must draw it once while paused, with its
    // largest mesh.
    states = Frame(100.0f);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].Mesh, meshes[1]);
    ExpectRestored();

    // A fresh start replaces the factor set before.
    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    states = Frame(5.0f);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].Mesh, meshes[1]);
    // The factor is back at 1, so the mesh with 32 faces and the material's own alpha of 0.8
    // return.
    EXPECT_FLOAT_EQ(states[0].DiffuseAlpha, 0.8f);
}

// At depth zero the view has no width, so the screen ratio is infinite. It must lead to full
// detail and not to an undefined conversion or a fade.
TEST_F(LODRenderTest, EntitiesInTheCamerasPlaneGetFullDetail)
{
    const std::vector<DrawnState> states = Frame(0.0f);
    // Whether it is drawn is the frustum's business; its detail is full.
    EXPECT_EQ(lod->GetCurrentMesh(), meshes[1]);
    // The loop accepts an empty list, and a draw that does take place must show no fade.
    for (const DrawnState& state : states)
        EXPECT_FLOAT_EQ(state.DiffuseAlpha, 0.8f);
    ExpectRestored();
}

// Sends the option text through the attribute's parameter instead of calling the two text
// functions directly.
TEST_F(LODRenderTest, TheOptionsTextThroughTheAttributeParameter)
{
    OXParameterOut* parameter = lod->GetAttributeParameter(attribute);
    ASSERT_NE(parameter, nullptr);
    char text[128] = {};
    parameter->GetStringValue(text);
    // The first and fourth words are TRUE for the multiple meshes found in SetUp and the alpha
    // flag added there.
    EXPECT_STREQ(text, "TRUE:FALSE:FALSE:TRUE:40:1:100:2:10:5");
    parameter->SetStringValue("FALSE:FALSE:TRUE:FALSE:30:2:80:10:20:10");
    const LODOptions* options = Options();
    EXPECT_EQ(options->Flags, static_cast<uint32_t>(LOD_PATCHMESH));
    EXPECT_FLOAT_EQ(options->FacesMag, 0.8f);
    parameter->SetStringValue("nonsense");
    // The rejected text must leave the flags from the previous one, read here through the same
    // pointer into the attribute's data.
    EXPECT_EQ(options->Flags, static_cast<uint32_t>(LOD_PATCHMESH));
}

} // namespace
