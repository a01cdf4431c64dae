/*
 * Builds the small scenes that the block tests act on and reads back what they check. A test
 * derived from MaterialsTest creates materials, textures, meshes and objects by name in the
 * harness's context, puts a block on one of them through On, and compares coordinates or colours
 * once the block has run. Quad and Sphere only compute positions and corners; MeshOf turns these
 * into a mesh through Mesh, so both shapes get their normals built in the same way.
 */
#pragma once
// The block harness over the material library, loaded as the engine loads
// it, with the materials, textures, meshes and 3D objects of the render
// engine that the blocks act on. The library's static part is linked too,
// for its render callbacks and its pixel writes, which the tests call
// themselves.
#include <cmath>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "NuColor.h"
#include "OX3dObject.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXTexture.h"

namespace materialstest {

// On looks a block up by its GUID and not by its name, so a wrong digit here makes the lookup fail
// or fetch another block. The declaration table in the plugin test uses the same constants, which
// ties each one to its block's name and category.
constexpr OXGUID MoviePlayerGuid(0x778D16D4, 0x1DD60060);
constexpr OXGUID TextureScrollerGuid(0xF11D010A, 0xFB1D010A);
constexpr OXGUID TextureSineGuid(0x4FE0646E, 0x7E0635C9);
constexpr OXGUID SetCurrentSlotGuid(0xAAAA213A, 0xEAA8D52A);
constexpr OXGUID SetAmbientGuid(0xAAAAAAAA, 0xAEAE1287);
constexpr OXGUID SetColorKeyGuid(0x41BB5AF1, 0x01EB26E9);
constexpr OXGUID SetDestBlendGuid(0x036D1A87, 0xDF0A670C);
constexpr OXGUID SetBlendModesGuid(0x2F572A66, 0x6A9A0088);
constexpr OXGUID SetDiffuseGuid(0xE1E1E1E1, 0x1E1E1E1E);
constexpr OXGUID SetEmissiveGuid(0xD1D1D1D1, 0x30303030);
constexpr OXGUID SetFillModeGuid(0xC5C4C3C2, 0x8C8C8C8C);
constexpr OXGUID SetLightingModeGuid(0x45899665, 0x45211254);
constexpr OXGUID SetMaterialGuid(0x37865D50, 0x2E285FAB);
constexpr OXGUID SetMaterial3DSpriteGuid(0x3DDD6D33, 0xA54D5C48);
constexpr OXGUID SetSpecularPowerGuid(0x45454545, 0x15151515);
constexpr OXGUID SetPrelitColorGuid(0x60415D44, 0x0D0174EA);
constexpr OXGUID SetShadeModeGuid(0x95195195, 0x98795198);
constexpr OXGUID SetSpecularGuid(0x20202020, 0x30303030);
constexpr OXGUID SetSrcBlendGuid(0x40234DDC, 0x012DA700);
constexpr OXGUID SetTextureGuid(0xEB123EB5, 0x5BE321BE);
constexpr OXGUID SetTextureMagGuid(0xDA495631, 0xDE155488);
constexpr OXGUID SetTextureMinGuid(0x12589321, 0x32587123);
constexpr OXGUID SetTransparentGuid(0x2FC37564, 0x299A2C9D);
constexpr OXGUID SetBothSidedGuid(0x76319845, 0x48593399);
constexpr OXGUID SetWrapModeGuid(0x12A5498D, 0x65657512);
constexpr OXGUID SetMaterialZBufferGuid(0x1144022F, 0x68FD055C);
constexpr OXGUID SetAlphaTestGuid(0x1CB5661E, 0x5B5D3FDA);
constexpr OXGUID ActivateChannelGuid(0x55566666, 0x66666444);
constexpr OXGUID AddChannelGuid(0x89658965, 0x36654789);
constexpr OXGUID RemoveChannelGuid(0x4A462E58, 0x022E369B);
constexpr OXGUID SetChannelDestBlendGuid(0x2F5A0EB9, 0x27067E93);
constexpr OXGUID SetChannelMaterialGuid(0x2E0A6B92, 0x366A3F9B);
constexpr OXGUID SetChannelSrcBlendGuid(0x3B9B0E7F, 0xB1316800);
constexpr OXGUID WriteInTextureGuid(0x1D57024D, 0x7C064238);
constexpr OXGUID SetMipMapLevelGuid(0x3EBE40F2, 0x3FA41377);
constexpr OXGUID ChangeTextureSizeGuid(0x7A7C4D7B, 0x468D0F33);
constexpr OXGUID ChangeTextureVideoFormatGuid(0xF56D92EF, 0x41EB20C1);
constexpr OXGUID EnvironmentMappingGuid(0x10D1C997, 0x99DABEF4);
constexpr OXGUID PlanarMappingGuid(0x2A6A3FA3, 0x3280407D);
constexpr OXGUID CylindricalMappingGuid(0x770A5FC9, 0x7BBE2AED);
constexpr OXGUID SphericalMappingGuid(0x5E40778E, 0x44F36CF3);
constexpr OXGUID ScreenMappingGuid(0x58EF12CA, 0x26805940);
constexpr OXGUID CopyMappingGuid(0x086A487C, 0x3CD44ACB);
constexpr OXGUID SetMipMapTextureGuid(0x6E407FCF, 0x0EFF06A5);

constexpr float Pi = 3.14159265f;

struct UV
{
    float U;
    float V;
};

class MaterialsTest : public blockharness::BlockHarness
{
protected:
    // MATERIALS_PATH comes from the build and names the plugin binary that the harness is to load.
    std::vector<std::string> Libraries() const override { return { MATERIALS_PATH }; }

    OXMaterial* Material(const char* name)
    {
        auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        // A non-void function cannot use ASSERT, so a failed creation is recorded here and the
        // null pointer still goes back to the caller.
        EXPECT_NE(material, nullptr) << name;
        return material;
    }

    // A texture of the size whose slots hold nothing but opaque black.
    OXTexture* Texture(const char* name, int width = 8, int height = 8, int slots = 1)
    {
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        EXPECT_NE(texture, nullptr) << name;
        if (!texture)
            return nullptr;
        // The slots must exist before the loop can create an image in each of them.
        texture->SetSlotCount(slots);
        // Each slot gets its own 32-bit image of the same size; a failure is recorded and the
        // remaining slots are still tried.
        for (int slot = 0; slot < slots; ++slot)
            EXPECT_TRUE(texture->Create(width, height, 32, slot)) << name;
        return texture;
    }

    OXMesh* Mesh(const char* name)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
        EXPECT_NE(mesh, nullptr) << name;
        return mesh;
    }

    // Vertices at the positions, faces by their corners, normals built.
    OXMesh* MeshOf(const char* name, const std::vector<NuVector>& positions, const std::vector<int>& corners = {})
    {
        OXMesh* mesh = Mesh(name);
        // The count comes first because the positions are written into vertices that must already
        // exist.
        mesh->SetVertexCount(static_cast<int>(positions.size()));
        for (size_t index = 0; index < positions.size(); ++index)
            mesh->SetVertexPosition(static_cast<int>(index), &positions[index]);
        // Three corners make a face, and the integer division drops an incomplete last group: 7
        // corners give 2 faces. Without corners the mesh is a bare set of points.
        mesh->SetFaceCount(static_cast<int>(corners.size() / 3));
        for (size_t face = 0; face < corners.size() / 3; ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), corners[face * 3], corners[face * 3 + 1],
                                     corners[face * 3 + 2]);
        // Normals depend on positions and faces, so they are built after both are complete.
        mesh->BuildNormals();
        return mesh;
    }

    // The square from (-1, -1) to (1, 1) in the XY plane, facing -Z.
    OXMesh* Quad(const char* name)
    {
        // The corner order 0, 2, 1 sets the facing: the edges (2, 2, 0) and (2, 0, 0) have the
        // cross product (0, 0, -4). Swapping two corners of a face would turn it to +Z.
        return MeshOf(name, { NuVector(-1, -1, 0), NuVector(1, -1, 0), NuVector(1, 1, 0), NuVector(-1, 1, 0) },
                      { 0, 2, 1, 0, 3, 2 });
    }

    // Rings of points on a unit sphere, poles included.
    OXMesh* Sphere(const char* name, int rings = 6, int sectors = 8)
    {
        std::vector<NuVector> positions;
        // Both ends are included, so there are rings + 1 rows of vertices: the defaults give 7
        // rows of 8, which is 56. Vertex ring * sectors + sector is the one at that ring and
        // sector.
        for (int ring = 0; ring <= rings; ++ring) {
            const float polar = Pi * static_cast<float>(ring) / static_cast<float>(rings);
            for (int sector = 0; sector < sectors; ++sector) {
                // Sector 0 lies towards +Z and the sectors turn towards +X, so with 8 of them
                // sector 2 is at +X.
                const float around = 2.0f * Pi * static_cast<float>(sector) / static_cast<float>(sectors);
                positions.emplace_back(std::sin(polar) * std::sin(around), std::cos(polar),
                                       std::sin(polar) * std::cos(around));
            }
        }
        std::vector<int> corners;
        for (int ring = 0; ring < rings; ++ring)
            for (int sector = 0; sector < sectors; ++sector) {
                const int a = ring * sectors + sector;
                // The modulo closes the ring on its own first vertex: with 8 sectors, sector 7
                // joins sector 0. No vertex is doubled at the seam, so texture coordinates that
                // wrap there meet on shared vertices.
                const int b = ring * sectors + (sector + 1) % sectors;
                // Two triangles fill the patch between this ring and the next. Where a ring lies
                // on a pole its points coincide, so one triangle of each patch there has
                // practically no area.
                corners.insert(corners.end(), { a, b, a + sectors, b, b + sectors, a + sectors });
            }
        return MeshOf(name, positions, corners);
    }

    OX3dEntity* Object(const char* name, OXMesh* mesh, const NuVector& position = NuVector())
    {
        OX3dEntity* object = Entity(name, position, OXCID_3DOBJECT);
        // Passing no mesh is allowed and leaves the object without one.
        if (object && mesh)
            object->SetCurrentMesh(mesh, 1);
        return object;
    }

    // A block of a script of the object, its inputs fed their defaults when asked.
    OXBehavior* On(OXBeObject* object, OXGUID guid, bool defaults = true)
    {
        OXBehavior* block = Block(guid, Script(object));
        // Passing false for defaults lets a test connect or leave out the inputs itself.
        if (block && defaults)
            FeedDefaults(block);
        return block;
    }

    static UV CoordinatesOf(OXMesh* mesh, int vertex, int channel = -1)
    {
        // The pair starts at zero, so a read that writes nothing gives (0, 0) and not stray
        // memory.
        UV uv{ 0.0f, 0.0f };
        mesh->GetVertexTextureCoordinates(vertex, &uv.U, &uv.V, channel);
        return uv;
    }

    static void SetCoordinates(OXMesh* mesh, const std::vector<UV>& uvs, int channel = -1)
    {
        // Vertices past the end of the list keep their coordinates; the list must not be longer
        // than the mesh has vertices.
        for (size_t vertex = 0; vertex < uvs.size(); ++vertex)
            mesh->SetVertexTextureCoordinates(static_cast<int>(vertex), uvs[vertex].U, uvs[vertex].V, channel);
    }

    static void ExpectColor(const NuColor& actual, const NuColor& expected, float tolerance = 1e-6f)
    {
        EXPECT_NEAR(actual.r, expected.r, tolerance);
        EXPECT_NEAR(actual.g, expected.g, tolerance);
        EXPECT_NEAR(actual.b, expected.b, tolerance);
        EXPECT_NEAR(actual.a, expected.a, tolerance);
    }
};

} // namespace materialstest
