#pragma once
// The block harness over the mesh-modification library, with the meshes
// the tests deform: a cylinder along an axis and small grids.
#include <cmath>
#include <vector>

#include "BlockHarness.h"
#include "MeshShapes.h"
#include "NuMatrix.h"
#include "OX3dObject.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXUtilities.h"

namespace meshtest {

// Declaration GUIDs of the blocks under test.
constexpr OXGUID SetVertexPropertiesGuid(0x696353B2, 0x40667087);
constexpr OXGUID SetFacePropertiesGuid(0x1D8E2716, 0x64F47239);
constexpr OXGUID SetVertexCountGuid(0x4BF4352E, 0x6C786DB2);
constexpr OXGUID SetFaceCountGuid(0x15A14196, 0x69530840);
constexpr OXGUID PrecomputeLightingGuid(0x053A5BE9, 0x78CC3E15);
constexpr OXGUID BendGuid(0x7C9A7008, 0x6B0F1D1F);
constexpr OXGUID ExplodeGuid(0x002D010A, 0x003D010A);
constexpr OXGUID MeshMorpherGuid(0xFF0D010A, 0x001D010A);
constexpr OXGUID NoiseGuid(0x3918083F, 0x77D70F5C);
constexpr OXGUID SineDeformGuid(0x45123704, 0x72F25769);
constexpr OXGUID MultiMeshMorpherGuid(0x53DA65C4, 0x6F0F194A);
constexpr OXGUID SetPatchMeshStepsGuid(0x50C12830, 0x18033A52);
constexpr OXGUID SkinJoinGuid(0x38677C72, 0x4F4715CB);
constexpr OXGUID StretchGuid(0x22D774F6, 0x4AC542C3);
constexpr OXGUID TaperGuid(0x0E971A6B, 0x210F703A);
constexpr OXGUID TwistGuid(0x75B066AF, 0x70371B90);
constexpr OXGUID TextureDisplaceGuid(0x32145678, 0x32145678);
constexpr OXGUID ChangeReferentialGuid(0x5F6428F2, 0x04E55C7A);
constexpr OXGUID VertexTranslateGuid(0x08032EBC, 0x791960C9);
constexpr OXGUID InvertWindingGuid(0x31CE61CD, 0x69A44BEB);
constexpr OXGUID AddMeshGuid(0x7A1D593E, 0x12C5648D);
constexpr OXGUID RemoveMeshGuid(0x0002145E, 0x6E1B2592);
constexpr OXGUID SelectMeshGuid(0x43890176, 0x58B2244E);
constexpr OXGUID LevelOfDetailGuid(0x21465F42, 0x194C71A1);
constexpr OXGUID LODManagerOptionsGuid(0x2B557187, 0x02027BAF);
constexpr OXGUID SetLODAttributeGuid(0x0D360136, 0x63D0633B);
constexpr OXGUID GetLODAttributeGuid(0x62BF39FA, 0x53E264C6);
constexpr OXGUID SetProgressiveMeshOptionsGuid(0x10357830, 0x18099A52);

constexpr float Pi = 3.14159265358979f;

class MeshDeformTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { MESH_DEFORM_BLOCKS_PATH }; }

    // The owner is a 3D object; blocks of meshes run in a script of a mesh
    // of their own and act on their "Target".
    void SetUp() override
    {
        BlockHarness::SetUp();
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        owner = Entity("Object Owner", NuVector(), OXCID_3DOBJECT);
        script = Script(owner);
    }

    OXBehavior* Script(OXBeObject* scriptOwner)
    {
        OXBehavior* made = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        made->UseGraph();
        made->SetType(1);
        EXPECT_EQ(scriptOwner->AddScript(made), OX_OK);
        return made;
    }

    // A block made in a script of the owner, or of a mesh of its own for the
    // blocks of meshes.
    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        OXBehavior* parent = script;
        if (block->GetCompatibleClassID() == OXCID_MESH || block->GetCompatibleClassID() == 53) {
            OXMesh* holder = OXMesh::Cast(context->CreateObject(block->GetCompatibleClassID(), "Script Holder"));
            parent = Script(holder);
        }
        EXPECT_EQ(parent->AddSubBehavior(block), OX_OK);
        return block;
    }

    // The block acts on the object given to its "Target" input.
    void Target(OXBehavior* block, OXObject* target)
    {
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        OXParameterIn* parameter = block->GetTargetParameter();
        ASSERT_NE(parameter, nullptr);
        OXParameterLocal* source = context->CreateOXParameterLocal("target", parameter->GetType());
        const OX_ID id = target ? target->GetID() : 0;
        source->SetValue(&id, sizeof(id));
        parameter->SetDirectSource(source);
    }

    OXMesh* Cylinder(const char* name, int rings = 5, int segments = 8, float radius = 1.0f, float length = 4.0f)
    {
        OXMesh* mesh = meshshapes::Cylinder(context, name, rings, segments, radius, length);
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }

    // A 3D object showing the mesh, owner of nothing.
    OX3dEntity* Object(const char* name, OXMesh* mesh, const NuVector& position = NuVector())
    {
        OX3dEntity* object = Entity(name, position, OXCID_3DOBJECT);
        if (object && mesh)
            object->SetCurrentMesh(mesh, 1);
        return object;
    }

    // The owner becomes a 3D object showing the mesh; blocks act on it.
    void GiveOwner(OXMesh* mesh) { owner->SetCurrentMesh(mesh, 1); }

    OXLevel* level = nullptr;

    static std::vector<NuVector> Positions(OXMesh* mesh)
    {
        std::vector<NuVector> positions(static_cast<size_t>(mesh->GetVertexCount()));
        for (int index = 0; index < mesh->GetVertexCount(); ++index)
            mesh->GetVertexPosition(index, &positions[static_cast<size_t>(index)]);
        return positions;
    }
    static std::vector<NuVector> Normals(OXMesh* mesh)
    {
        std::vector<NuVector> normals(static_cast<size_t>(mesh->GetVertexCount()));
        for (int index = 0; index < mesh->GetVertexCount(); ++index)
            mesh->GetVertexNormal(index, &normals[static_cast<size_t>(index)]);
        return normals;
    }

    // The mesh's present state becomes its initial value in a current scene.
    void KeepInitialValue(OXMesh* mesh)
    {
        OXScene* scene = context->GetCurrentScene();
        ASSERT_NE(scene, nullptr);
        scene->AddObjectToScene(mesh, 0);
        scene->SetObjectInitialValue(mesh, OXSaveObjectState(mesh, 0xFFFFFFFF));
    }

    // The block's behaviour pretends to come from an older composition.
    static void SetVersion(OXBehavior* block, uint32_t version) { block->SetVersion(version); }

    // One run with the pin active; other pins as the block left them.
    blockharness::BlockRun RunPin(OXBehavior* block, int input, int output = 0)
    {
        for (int pin = 0; pin < block->GetInputCount(); ++pin)
            block->ActivateInput(pin, pin == input ? 1 : 0);
        for (int pin = 0; pin < block->GetOutputCount(); ++pin)
            block->ActivateOutput(pin, 0);
        blockharness::BlockRun run;
        run.Result = block->ExecuteFunction();
        run.InActive = block->IsInputActive(input) != 0;
        run.OutActive = block->IsOutputActive(output) != 0;
        return run;
    }
};

inline void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace meshtest
