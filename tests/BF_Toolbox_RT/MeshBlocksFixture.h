#pragma once
// The toolbox harness with a 3D object as the script's owner, for the mesh
// and mapping blocks: meshes given to the owner before its blocks are made
// (they save the positions when attached), square grids, and the GUIDs.
#include <vector>

#include "BlockAccess.h"
#include "OX3dObject.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "TestMeshes.h"
#include "ToolboxFixture.h"

namespace toolboxtest {

constexpr OXGUID AnisoMappingGuid(0x73B30B5E, 0x4FED4C65);
constexpr OXGUID BumpMapGuid(0x630D05F7, 0x1DDA541F);
constexpr OXGUID CelShadingGuid(0x2D2D2A64, 0x5A0501C7);
constexpr OXGUID GeneratePlaneGuid(0x5AE72F89, 0x57EB5413);
constexpr OXGUID HighMapMeshformGuid(0x2E3C2D7E, 0x7BE7234E);
constexpr OXGUID PMSMeshdeformGuid(0x38B87D43, 0x149B755B);
constexpr OXGUID RippleWaveGuid(0x2F6A47B3, 0x35F4755C);
constexpr OXGUID MagnetMeshFormGuid(0x08E53929, 0x4C9C5205);
constexpr OXGUID ReflectionMappingGuid(0x7E212B2F, 0x24DB67C6);
constexpr OXGUID RefractionMappingGuid(0x53024810, 0x22ED280F);
constexpr OXGUID SinusMeshdeformGuid(0x4F907F12, 0x16AF15D6);
constexpr OXGUID SetMappingGuid(0x2E36319F, 0x6EC6031F);

class MeshBlocksTest : public ToolboxTest
{
protected:
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH, LUMIVORE_LOADER_PATH }; }
    OXBeObject* MakeScriptOwner() override { return Entity("Owner", NuVector(), OXCID_3DOBJECT); }

    // The mesh becomes the owner's current one.
    OXMesh* Give(OXMesh* mesh)
    {
        EXPECT_NE(mesh, nullptr);
        if (mesh)
            owner->SetCurrentMesh(mesh, 1);
        return mesh;
    }

    // side x side vertices one apart in the xz plane, row by row, faces looking up.
    OXMesh* Grid(int side, const char* name = "grid")
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
        mesh->SetVertexCount(side * side);
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const NuVector position(static_cast<float>(column), 0, static_cast<float>(row));
                mesh->SetVertexPosition(row * side + column, &position);
            }
        const int cells = side > 1 ? (side - 1) * (side - 1) : 0;
        mesh->SetFaceCount(cells * 2);
        int face = 0;
        for (int row = 0; row + 1 < side; ++row)
            for (int column = 0; column + 1 < side; ++column) {
                const int at = row * side + column;
                mesh->SetFaceVertexIndex(face++, at, at + side, at + 1);
                mesh->SetFaceVertexIndex(face++, at + 1, at + side, at + side + 1);
            }
        mesh->BuildFaceNormals();
        mesh->BuildNormals();
        return mesh;
    }

    // A new context, for what a saved composition brings back.
    void Restart()
    {
        OXCloseContext(context);
        owner = nullptr;
        script = nullptr;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
    }

    void Place(OX3dEntity* entity, const NuVector& position) { entity->SetPosition(&position); }

    std::vector<NuVector> Positions(OXMesh* mesh)
    {
        std::vector<NuVector> positions(static_cast<size_t>(mesh->GetVertexCount()));
        for (size_t index = 0; index < positions.size(); ++index)
            mesh->GetVertexPosition(static_cast<int>(index), &positions[index]);
        return positions;
    }

    std::pair<float, float> UVOf(OXMesh* mesh, int vertex, int channel)
    {
        float u = 0, v = 0;
        mesh->GetVertexTextureCoordinates(vertex, &u, &v, channel);
        return { u, v };
    }

    // Runs with the named inputs active and the delta time.
    blockharness::NamedRun Step(OXBehavior* block, const blockharness::Names& inputs = {}, float deltaTime = 20.0f)
    {
        SetDeltaTime(deltaTime);
        return RunNamed(block, inputs);
    }
};

} // namespace toolboxtest
