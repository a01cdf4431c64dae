/*
 * Builds a flat grid as a new mesh on a new entity, and lifts an existing mesh by the alpha values
 * of its own texture. The grid block does all its work in one run: it checks the size, creates
 * both objects, fills vertices and faces, and then places the entity in the current scene. The
 * height block depends on its callback, which saves the mesh's positions on attach and restores
 * them on detach. Each run takes x and z from those saved positions and replaces y, so without a
 * saved copy no vertex is moved.
 */
#include "PlaneBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BlockAccess.h"
#include "MeshVertices.h"
#include "NuImageDescEx.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXTexture.h"

namespace {

using toolbox::Strided;
using toolbox::UV;

// Faces index their vertices with 16 bits and every cell has four of its own.
constexpr int64_t MostPlaneCells = 16383;

enum PlaneInputs { PositionInput = 0, ScaleInput, SizeXInput, SizeYInput };

int RunGeneratePlane(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The output fires whatever the outcome; a refused size is reported on the console only.
    block.Fire(0);
    const NuVector position = block.Input(PositionInput, NuVector(0, 0, 0));
    const NuVector scale = block.Input(ScaleInput, NuVector(1, 1, 1));
    const int columns = block.Input(SizeXInput, 1);
    const int rows = block.Input(SizeYInput, 1);
    // The product is taken in 64 bits because two large ints could wrap to a small number and pass
    // the limit: 65536 * 65536 is 0 in 32 bits.
    const int64_t cells = static_cast<int64_t>(columns) * rows;
    // The signs are tested on their own, since two negative sizes have a positive product: -2 * -3
    // is 6. A size of 0 passes and gives an empty mesh.
    if (columns < 0 || rows < 0 || cells > MostPlaneCells) {
        block.Context()->OutputToConsoleExBeep("BF_GeneratePlane: %d x %d cells, at most %d can be made", columns, rows,
                                               static_cast<int>(MostPlaneCells));
        return BlockAccess::Done;
    }
    OXContext* engine = block.Context();
    OXMesh* mesh = OXMesh::Cast(engine->CreateObject(OXCID_MESH, "GeneratedMesh", OX_CREATE_NOCHECK));
    OX3dEntity* entity = OX3dEntity::Cast(engine->CreateObject(OXCID_3DENTITY, "GeneratedEntity", OX_CREATE_NOCHECK));
    // If only one of the two objects could be created, it is destroyed, so a failed run leaves no
    // stray object in the context.
    if (!mesh || !entity) {
        if (mesh)
            engine->DestroyObject(mesh);
        if (entity)
            engine->DestroyObject(entity);
        return BlockAccess::Done;
    }
    // At the limit of 16383 cells this makes 65532 vertices, the highest index being 65531.
    mesh->SetVertexCount(static_cast<int>(cells * 4));
    mesh->SetFaceCount(static_cast<int>(cells * 2));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // With 3 columns, row 1 and column 2 give cell 5, which owns vertices 20 to 23 and
            // faces 10 and 11.
            const int cell = row * columns + column;
            const float x = static_cast<float>(column);
            const float z = -static_cast<float>(row);
            // Cells are one unit wide, columns running along +x and rows along -z. The entity's
            // scale gives the grid its final size.
            const NuVector corners[4] = { NuVector(x, 0, z), NuVector(x, 0, z - 1), NuVector(x + 1, 0, z - 1),
                                          NuVector(x + 1, 0, z) };
            for (int corner = 0; corner < 4; ++corner)
                mesh->SetVertexPosition(cell * 4 + corner, &corners[corner]);
            // The two triangles share the diagonal from corner 0 to corner 2 and run round the
            // cell in the same direction, so that their normals agree. Keep that order when
            // changing the corners.
            mesh->SetFaceVertexIndex(cell * 2, cell * 4, cell * 4 + 1, cell * 4 + 2);
            mesh->SetFaceVertexIndex(cell * 2 + 1, cell * 4 + 3, cell * 4, cell * 4 + 2);
        }
    }
    mesh->BuildFaceNormals();
    entity->SetCurrentMesh(mesh, 1);
    entity->SetPosition(&position, nullptr, 0);
    entity->SetScale(&scale, 0, 1);
    if (OXScene* scene = engine->GetCurrentScene())
        scene->AddObjectToScene(entity, 1);
    return BlockAccess::Done;
}

enum HeightInputs { ChannelInput = 0, HeightInput };
constexpr int SavedLocal = 0;

// |trunc(value)| mod (limit + 1), for any float.
int WrappedIndex(float value, int limit)
{
    // The work stays in double, so a huge value never reaches the cast to int before it is
    // reduced. With limit 4, -5.7 becomes 5 and then 5 mod 5 = 0. Infinities and NaN give 0.
    const double whole = std::fabs(std::trunc(static_cast<double>(value)));
    if (!std::isfinite(whole))
        return 0;
    return static_cast<int>(std::fmod(whole, static_cast<double>(limit) + 1.0));
}

int RunHighMapMeshform(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OXMesh* mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh)
        return BlockAccess::Done;
    block.Switch(0, 0);
    // Negative channels, the default -1 among them, select texture 0.
    const int textureIndex = std::max(block.Input(ChannelInput, -1), 0);
    OXMaterial* material = mesh->GetFaceMaterial(0);
    OXTexture* texture = material ? material->GetTexture(textureIndex) : nullptr;
    if (!texture)
        return BlockAccess::Done;
    const float height = block.Input(HeightInput, 10.0f);
    NuImageDescEx desc;
    texture->GetSystemTextureDesc(desc);
    const int width = desc.Width;
    const int rows = desc.Height;
    // Without a stated line length the rows are taken as tightly packed, four bytes per pixel.
    const int pitch = desc.BytesPerLine > 0 ? desc.BytesPerLine : width * 4;
    if (width <= 0 || rows <= 0 || desc.BitsPerPixel != 32)
        return BlockAccess::Done;
    // From here the surface is locked: a return added before ReleaseSurfacePtr would leave it so.
    const uint8_t* pixels = texture->LockSurfacePtr();
    if (!pixels)
        return BlockAccess::Done;
    const std::vector<NuVector> saved = toolbox::SavedPositions(*context.Behavior, SavedLocal);
    const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
    const Strided<UV> uvs = toolbox::CoordinatesOf(*mesh, -1);
    // The smallest of the three counts bounds the loop; vertices beyond the saved positions or the
    // coordinates keep their place.
    const int count = std::min({ positions.Count, uvs.Count, static_cast<int>(saved.size()) });
    for (int vertex = 0; vertex < count; ++vertex) {
        // Rows count from the image's bottom; both ends are kept inside it.
        const int column = std::min(WrappedIndex(uvs[vertex].U * static_cast<float>(width), width), width - 1);
        const int row = std::clamp(WrappedIndex(uvs[vertex].V * static_cast<float>(rows), rows), 1, rows);
        const uint8_t alpha =
            pixels[static_cast<size_t>(rows - row) * static_cast<size_t>(pitch) + static_cast<size_t>(column) * 4 + 3];
        const NuVector& origin = saved[static_cast<size_t>(vertex)];
        // The height replaces the old y instead of adding to it: alpha 255 with height 10 gives
        // 255 * 10 * 0.01 = 25.5.
        positions[vertex] = NuVector(origin.x, static_cast<float>(alpha) * height * 0.01f, origin.z);
    }
    mesh->PositionsChanged();
    texture->ReleaseSurfacePtr();
    return BlockAccess::Done;
}

int HighMapMeshformCallback(const OXBehaviorContext& context)
{
    OX3dEntity* target = BlockAccess(context).Target();
    OXMesh* mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh)
        return 0;
    if (context.CallbackMessage == OXCB_ATTACH) {
        toolbox::SavePositions(*context.Behavior, SavedLocal, *mesh);
    } else if (context.CallbackMessage == OXCB_DETACH) {
        // The mesh is told of moved vertices only if some were really put back.
        if (toolbox::RestorePositions(*context.Behavior, SavedLocal, *mesh) > 0)
            mesh->EditableVerticesMoved(1, 1);
    }
    return 0;
}

} // namespace

OXERROR CreateGeneratePlanePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GeneratePlane", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Scale", OXTYPE_VECTOR, "1,1,1");
        prototype.DeclareInParameter("Size X", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Size Y", OXTYPE_INT, "1");
        prototype.SetFunction(RunGeneratePlane);
    });
}

OXERROR CreateHighMapMeshformPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_HighMapMeshform", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("MatChannel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Height", OXTYPE_FLOAT, "10");
        prototype.DeclareLocalParameter("Vertex Array", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunHighMapMeshform);
        prototype.SetBehaviorCallbackFct(HighMapMeshformCallback, AllCallbackMessages);
    });
}
