// A composition of an automatic character with its active and next
// animations, a skinned and morphed mesh made progressive at a lowered
// rendered count, and a patch mesh, saved and loaded back through the
// composition reader into a fresh context, then played frame by frame with
// the render engine over the null rasterizer: the hand-over, the root motion
// and the draw statistics match the composition as it played before saving.
#include <gtest/gtest.h>

#include <unistd.h>

#include "CharacterRig.h"
#include "OXAnimController.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMaterialGroup.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXSkin.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXClassRegistration.h"
#include "ROXPatchMesh.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 30;
constexpr int kClothSide = 10;
constexpr int kRenderedVertices = 60;
constexpr int kPatchLevel = 3;

int RecordConsoleLine(OXUICallbackStruct& parameters, void* lines)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
        static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}

// What one frame showed.
struct Frame {
    std::string Active;
    NuVector Position;
    int Triangles = 0;
    int Vertices = 0;
};

class AnimationCompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("AnimationCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(m_Folder / "NoRasterizers");
        ASSERT_EQ(OXStartUp(), OX_OK);
        RegisterRenderEngineClasses();
        GetRasterizerDiscovery().DiscoverRasterizers(((m_Folder / "NoRasterizers").string() + "/").c_str());
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
    }
    void TearDown() override
    {
        OXShutdown();
        fs::remove_all(m_Folder);
    }

    // A context with the render engine and a render context over the null
    // rasterizer, seen by a camera in front of the scene.
    struct Stage {
        OXContext* Context = nullptr;
        ROXRenderContext* Render = nullptr;
        std::vector<std::string> Console;
    };

    static Stage OpenStage()
    {
        Stage stage;
        EXPECT_EQ(OXCreateContext(&stage.Context, nullptr, 0, 0), OX_OK);
        auto* manager = new ROXRenderManager(stage.Context);
        OXRECT rect = {0, 0, 320, 240};
        stage.Render = static_cast<ROXRenderContext*>(manager->CreateRenderContext(nullptr, 0, &rect));
        auto* camera = dynamic_cast<ROXCamera*>(stage.Context->CreateObject(ROXCamera::m_ClassID, "view"));
        camera->SetPosition(0.0f, 0.0f, -60.0f);
        camera->SetFarClip(500.0f);
        stage.Render->AttachViewpointToCamera(camera);
        return stage;
    }

    template <class Type>
    static Type* Named(OXContext* context, const char* name, OX_CLASSID classId)
    {
        return dynamic_cast<Type*>(context->GetObjectByNameAndClass(name, classId));
    }

    // The character, the cloth and the patches, as a composition holds them.
    static void BuildComposition(OXContext* context, OXObjectArray& objects)
    {
        CharacterRig rig = CharacterRig::Make(context);
        rig.Character->SetAutomaticProcess(true);
        rig.Character->SetNextActiveAnimation(rig.Walk, OX_TRANSITION_IMMEDIATE);
        rig.Character->ProcessAnimation(CharacterRig::FrameMilliseconds);
        rig.Character->ProcessAnimation(CharacterRig::FrameMilliseconds);
        rig.Character->SetNextActiveAnimation(rig.Idle, OX_TRANSITION_ATEND);

        auto* cloth = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Cloth"));
        cloth->SetVertexCount(kClothSide * kClothSide);
        for (int v = 0; v < kClothSide * kClothSide; ++v) {
            const NuVector position(float(v % kClothSide), float(v / kClothSide), 0.2f * float((v * 7) % 5));
            cloth->SetVertexPosition(v, &position);
        }
        cloth->SetFaceCount(2 * (kClothSide - 1) * (kClothSide - 1));
        int face = 0;
        for (int y = 0; y + 1 < kClothSide; ++y)
            for (int x = 0; x + 1 < kClothSide; ++x) {
                const int v = y * kClothSide + x;
                cloth->SetFaceVertexIndex(face++, v, v + 1, v + kClothSide + 1);
                cloth->SetFaceVertexIndex(face++, v, v + kClothSide + 1, v + kClothSide);
            }
        cloth->BuildNormals();

        auto* skinned = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "ClothSkinned"));
        skinned->SetCurrentMesh(cloth);
        OXSkin* skin = skinned->CreateSkin();
        skin->SetBoneCount(1);
        skin->GetBoneData(0)->SetBone(rig.Limb);
        NuMatrix inverse;
        Nu3DInverseMatrix(inverse, rig.Limb->GetWorldMatrix());
        skin->GetBoneData(0)->SetInitialInverseMatrix(inverse);
        skin->SetVertexCount(kClothSide * kClothSide);
        for (int v = 0; v < kClothSide * kClothSide; ++v) {
            NuVector position;
            cloth->GetVertexPosition(v, &position);
            skin->GetVertexData(v)->SetInitialPosition(&position);
            skin->GetVertexData(v)->SetBoneCount(1);
            skin->GetVertexData(v)->SetWeight(0, 1.0f);
        }
        auto* morphed = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "ClothMorphed"));
        morphed->SetCurrentMesh(cloth);
        morphed->SetPosition(2.0f, -12.0f, 0.0f);
        auto* morph = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION, "ClothMorph"));
        morph->SetLength(10.0f);
        auto* keys = static_cast<OXMorphController*>(morph->CreateController(OX_MORPH_CONTROLLER));
        keys->SetMorphVertexCount(kClothSide * kClothSide);
        for (float time : {0.0f, 10.0f}) {
            auto* key = static_cast<OXMorphKey*>(keys->GetKey(keys->AddKey(time, 0)));
            for (int v = 0; v < kClothSide * kClothSide; ++v) {
                cloth->GetVertexPosition(v, &key->Positions[v]);
                key->Positions[v].z += 0.1f * time;
            }
        }
        morph->SetEntity(morphed);
        // Made progressive last: the skin and the morph keys follow its order.
        cloth->BuildProgressiveMesh();
        cloth->SetRenderedVertexCount(kRenderedVertices);

        auto* patches = ROXPatchMesh::Cast(context->CreateObject(ROXPatchMesh::m_ClassID, "Patches"));
        BuildPatches(patches);
        patches->SetTessellationLevel(kPatchLevel);
        auto* patchEntity = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "PatchEntity"));
        patchEntity->SetCurrentMesh(patches);
        patchEntity->SetPosition(-6.0f, 0.0f, 0.0f);
        // Tessellated now: culling finds no triangles in a patch mesh that
        // never was, so its render would never come to tessellate it.
        patches->Tessellate();

        for (OXObject* object : {static_cast<OXObject*>(rig.Character), static_cast<OXObject*>(skinned),
                                 static_cast<OXObject*>(morphed), static_cast<OXObject*>(patchEntity)})
            objects.InsertRear(object);
    }

    // Two quads side by side, smooth along the side they share.
    static void BuildPatches(ROXPatchMesh* mesh)
    {
        const NuVector vertices[6] = {{0, 0, 0}, {2, 0, 0.5f}, {4, 0, 0}, {0, 2, 0}, {2, 2, 0.5f}, {4, 2, 0}};
        mesh->SetVertexVectorCounts(6, 2 * 7 + 8);
        for (int v = 0; v < 6; ++v)
            mesh->SetPatchVertex(v, &vertices[v]);
        const int edges[7][2] = {{0, 1}, {1, 4}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 4}};
        mesh->SetEdgeCount(7);
        for (int e = 0; e < 7; ++e) {
            const NuVector a = vertices[edges[e][0]], b = vertices[edges[e][1]];
            const NuVector third = a + (b - a) * (1.0f / 3.0f), twoThirds = a + (b - a) * (2.0f / 3.0f);
            mesh->SetTangentVector(2 * e, &third);
            mesh->SetTangentVector(2 * e + 1, &twoThirds);
            OXPatchEdge edge;
            edge.start = static_cast<int16_t>(edges[e][0]);
            edge.end = static_cast<int16_t>(edges[e][1]);
            edge.startTangent = static_cast<int16_t>(2 * e);
            edge.endTangent = static_cast<int16_t>(2 * e + 1);
            edge.firstPatch = static_cast<int16_t>(e < 4 ? 0 : 1);
            edge.secondPatch = static_cast<int16_t>(e == 1 ? 1 : -1);
            mesh->SetEdge(e, &edge);
        }
        mesh->SetPatchCount(2);
        const int corners[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
        const int sides[2][4] = {{0, 1, 2, 3}, {4, 5, 6, 1}};
        const bool forward[2][4] = {{true, true, true, true}, {true, true, true, false}};
        for (int p = 0; p < 2; ++p) {
            OXPatch patch;
            patch.type = OX_PATCH_QUAD;
            for (int s = 0; s < 4; ++s) {
                patch.corners[s] = static_cast<int16_t>(corners[p][s]);
                patch.edges[s] = static_cast<int16_t>(sides[p][s]);
                patch.tangents[2 * s] = static_cast<int16_t>(2 * sides[p][s] + (forward[p][s] ? 0 : 1));
                patch.tangents[2 * s + 1] = static_cast<int16_t>(2 * sides[p][s] + (forward[p][s] ? 1 : 0));
                patch.interiors[s] = static_cast<int16_t>(14 + 4 * p + s);
            }
            mesh->SetPatch(p, &patch);
        }
    }

    // The frames as the player runs them: behaviours (the automatic
    // character first), a building block posing the morph, then the draw.
    static std::vector<Frame> Play(Stage& stage)
    {
        OXContext* context = stage.Context;
        auto* character = Named<ROXCharacter>(context, "hero", OXCID_CHARACTER);
        auto* morph = Named<OXObjectAnimation>(context, "ClothMorph", OXCID_OBJECTANIMATION);
        EXPECT_TRUE(character && morph);
        if (!character || !morph)
            return {};
        context->GetBehaviorManager()->AddObject(character);
        for (const char* name : {"ClothSkinned", "ClothMorphed", "PatchEntity"}) {
            auto* entity = Named<ROX3dEntity>(context, name, OXCID_3DENTITY);
            stage.Render->AddObject(entity);
            // Boxes known before the first frame: an entity whose box was
            // never computed is culled by the scene graph in that frame.
            entity->GetBoundingBox(0);
        }
        context->SetInterfaceMode(1, RecordConsoleLine, &stage.Console);
        std::vector<Frame> frames;
        for (int index = 0; index < kFrames; ++index) {
            context->GetBehaviorManager()->Execute(CharacterRig::FrameMilliseconds);
            morph->SetStep(static_cast<float>(index % 10) / 10.0f);
            stage.Render->DrawScene();
            Frame frame;
            OXAnimation* active = character->GetActiveAnimation();
            frame.Active = active && static_cast<OXObject*>(active)->GetName() ? static_cast<OXObject*>(active)->GetName() : "-";
            frame.Position = character->GetWorldMatrix().GetPosition();
            frame.Triangles = stage.Render->GetStats().NbTrianglesDrawn;
            frame.Vertices = stage.Render->GetStats().NbVerticesProcessed;
            context->OutputToConsoleEx("frame %d: %s, hero at (%.3f, %.3f, %.3f), %d triangles, %d vertices", index,
                                       frame.Active.c_str(), frame.Position.x, frame.Position.y, frame.Position.z,
                                       frame.Triangles, frame.Vertices);
            frames.push_back(frame);
        }
        context->SetInterfaceMode(0, nullptr, nullptr);
        return frames;
    }

    fs::path m_Folder;
};

} // namespace

TEST_F(AnimationCompositionTest, LoadedCompositionPlaysAsItDidBeforeSaving)
{
    const fs::path path = m_Folder / "animation.olc";
    Stage source = OpenStage();
    OXObjectArray composition;
    BuildComposition(source.Context, composition);
    ASSERT_EQ(source.Context->Save(path.c_str(), &composition, 0), OX_OK);
    const std::vector<Frame> expected = Play(source);
    OXCloseContext(source.Context);

    Stage loaded = OpenStage();
    OXObjectArray objects;
    ASSERT_EQ(loaded.Context->Load(path.c_str(), &objects), OX_OK);
    auto* character = Named<ROXCharacter>(loaded.Context, "hero", OXCID_CHARACTER);
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->IsAutomaticProcess());
    auto* cloth = Named<OXMesh>(loaded.Context, "Cloth", OXCID_MESH);
    ASSERT_NE(cloth, nullptr);
    EXPECT_TRUE(cloth->IsProgressive());
    EXPECT_EQ(cloth->GetRenderedVertexCount(), kRenderedVertices);
    auto* patches = Named<ROXPatchMesh>(loaded.Context, "Patches", ROXPatchMesh::m_ClassID);
    ASSERT_NE(patches, nullptr);
    EXPECT_EQ(patches->GetTessellationLevel(), kPatchLevel);
    const std::vector<Frame> played = Play(loaded);

    // Per frame: the two cloth entities draw every face of the progressive
    // mesh (the statistics count a mesh's faces) over the vertices the
    // rendered count asks for (100 halved while the half stays at or above
    // 60: 100), and the patch mesh its 2 n^2 faces a quad at level 3 over
    // 6 patch vertices, 2 duplicates where the shared side (a seam without
    // UVs) splits them, 8 blocks of 3 side points and 2 x 9 interior ones.
    const int n = kPatchLevel + 1;
    const int patchVertices = 6 + 2 + 8 * (n - 1) + 2 * (n - 1) * (n - 1);
    const int clothFaces = 2 * (kClothSide - 1) * (kClothSide - 1);
    ASSERT_EQ(played.size(), expected.size());
    ASSERT_EQ(loaded.Console.size(), static_cast<size_t>(kFrames));
    int handOver = -1;
    for (size_t index = 0; index < played.size(); ++index) {
        SCOPED_TRACE(loaded.Console[index]);
        EXPECT_EQ(played[index].Active, expected[index].Active);
        EXPECT_NEAR(played[index].Position.x, expected[index].Position.x, 1e-4f);
        EXPECT_NEAR(played[index].Position.y, expected[index].Position.y, 1e-4f);
        EXPECT_NEAR(played[index].Position.z, expected[index].Position.z, 1e-4f);
        EXPECT_EQ(played[index].Triangles, 2 * clothFaces + 2 * 2 * n * n);
        EXPECT_EQ(played[index].Vertices, 2 * kClothSide * kClothSide + patchVertices);
        EXPECT_EQ(played[index].Triangles, expected[index].Triangles);
        EXPECT_EQ(played[index].Vertices, expected[index].Vertices);
        if (handOver < 0 && played[index].Active == "idle")
            handOver = static_cast<int>(index);
    }
    // The walk (from its frame 1, one frame a call) hands over to the idle
    // after 19 frames; its root motion moves the character frame by frame,
    // up to the walk's end.
    ASSERT_EQ(handOver, 18);
    EXPECT_EQ(played[handOver - 1].Active, "walk");
    for (int index = 1; index < handOver; ++index)
        EXPECT_GT(played[index].Position.x, played[index - 1].Position.x + 0.1f) << index;
    EXPECT_GT(played[handOver].Position.x, played[handOver - 1].Position.x + 0.1f);
    EXPECT_NE(loaded.Console[handOver].find("idle"), std::string::npos);

    // The progressive mesh selects the faces that stay whole with 60 vertices.
    const XArray<uint16_t>* selected = nullptr;
    if (auto* mesh = dynamic_cast<ROXMesh*>(cloth))
        selected = &mesh->GetMaterialGroup(0)->Primitives[0].Indices;
    ASSERT_NE(selected, nullptr);
    EXPECT_GT(selected->Size(), 0);
    EXPECT_LT(selected->Size(), 3 * clothFaces);
    for (int index = 0; index < selected->Size(); ++index)
        EXPECT_LT((*selected)[index], kRenderedVertices);
    OXCloseContext(loaded.Context);
}
