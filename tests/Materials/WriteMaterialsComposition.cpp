// Writes the composition in which the player shows the material blocks at
// work: a cube whose material the setters recolour and blend over the
// floor; a panel whose texture "Movie Player" steps through four slots; a
// floor whose checker texture "Texture Scroller" moves every frame; a panel
// whose texture "Write In Texture" paints a red mark into; a sphere that
// "Environment Mapping" maps every frame from the view; and the test
// library's report of all of it, under a camera and a light.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "MaterialsScriptBlocks.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "ScriptBuilder.h"
#include "TestCompositionFile.h"

namespace {

// Blocks are asked for by GUID, so both halves of a pair have to match the ones the block
// registered; the name on the left is only for the reader.
constexpr OXGUID SetDiffuseGuid(0xE1E1E1E1, 0x1E1E1E1E);
constexpr OXGUID SetEmissiveGuid(0xD1D1D1D1, 0x30303030);
constexpr OXGUID SetBothSidedGuid(0x76319845, 0x48593399);
constexpr OXGUID SetMaterialZBufferGuid(0x1144022F, 0x68FD055C);
constexpr OXGUID MoviePlayerGuid(0x778D16D4, 0x1DD60060);
constexpr OXGUID WriteInTextureGuid(0x1D57024D, 0x7C064238);
constexpr OXGUID TextureScrollerGuid(0xF11D010A, 0xFB1D010A);
constexpr OXGUID EnvironmentMappingGuid(0x10D1C997, 0x99DABEF4);
constexpr uint32_t FirstDiffuseVersion = 0x00010000;
constexpr int DirectionalLight = 3;
constexpr float Pi = 3.14159265f;

// Carries what the helpers share: the context that creates objects, the level they join and the
// list that is later saved. Level has to be set before the first Make, which uses it unchecked.
struct Scene
{
    OXContext* Context = nullptr;
    OXLevel* Level = nullptr;
    OXObjectArray Saved;

    // Creates an object and registers it twice, in the level and in Saved; an object made some
    // other way has to be put into both by hand. The dynamic_cast gives null both when creation
    // fails and when the class id does not produce a T, and in that case nothing is registered.
    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        T* object = dynamic_cast<T*>(Context->CreateObject(classId, name));
        if (object) {
            Level->AddObject(object);
            Saved.InsertRear(object);
        }
        return object;
    }
};

// Builds a square 32-bit texture by calling pixel for each slot, column and row. The slot count is
// set before Create, which addresses a slot by index. pixel is a plain function pointer, so the
// lambdas passed in cannot capture anything. A null result means that a step failed, though the
// texture object may already be in the level and in Saved.
OXTexture* PaintedTexture(Scene& scene, const char* name, int size, int slots, uint32_t (*pixel)(int slot, int x, int y))
{
    auto* texture = scene.Make<OXTexture>(OXCID_TEXTURE, name);
    if (!texture || !texture->SetSlotCount(slots))
        return nullptr;
    for (int slot = 0; slot < slots; ++slot) {
        if (!texture->Create(size, size, 32, slot))
            return nullptr;
        auto* pixels = reinterpret_cast<uint32_t*>(texture->LockSurfacePtr(slot));
        // Rows are written as packed, size pixels each, with no padding between them: in a texture
        // of size 32, pixel (3, 2) is element 2 * 32 + 3 = 67. The writes have to stay between the
        // lock and the release of the same slot.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixels[y * size + x] = pixel(slot, x, y);
        texture->ReleaseSurfacePtr(slot);
    }
    texture->SetCurrentSlot(0);
    return texture;
}

// White diffuse leaves the texture's own colours untinted. A null texture is a valid argument: the
// cube's material is made that way and takes its colour from the setter blocks.
OXMaterial* TexturedMaterial(Scene& scene, const char* name, OXTexture* texture)
{
    auto* material = scene.Make<OXMaterial>(OXCID_MATERIAL, name);
    if (material) {
        material->SetDiffuse(NuColor(1, 1, 1, 1));
        material->SetAmbient(NuColor(0.6f, 0.6f, 0.6f, 1));
        material->SetTexture0(texture);
    }
    return material;
}

// Quads of four corners each, centre c, half sides u and v, facing u x v;
// texture coordinates from (0, 0) at c - u - v to (tile, tile) at c + u + v.
struct MeshMaker
{
    // Positions and Coordinates run in parallel, one entry of each per vertex. Corners holds
    // vertex indices, three per face, so its size stays a multiple of three.
    std::vector<NuVector> Positions;
    std::vector<Nu2DVector> Coordinates;
    std::vector<int> Corners;

    void Quad(const NuVector& c, const NuVector& u, const NuVector& v, float tile = 1.0f)
    {
        // Indices are relative to the vertices already present, so quads can be added one after
        // another: the second quad starts at 4 and adds the faces 4, 5, 6 and 4, 6, 7. Quads share
        // no vertices, which lets neighbouring faces keep their own texture coordinates.
        const int first = static_cast<int>(Positions.size());
        Positions.insert(Positions.end(), { c - u - v, c + u - v, c + u + v, c - u + v });
        Coordinates.insert(Coordinates.end(),
                           { Nu2DVector(0, 0), Nu2DVector(tile, 0), Nu2DVector(tile, tile), Nu2DVector(0, tile) });
        Corners.insert(Corners.end(), { first, first + 1, first + 2, first, first + 2, first + 3 });
    }

    // Copies the collected arrays into a new mesh and leaves the maker unchanged, so one maker can
    // be built several times with different materials, as the panel is.
    OXMesh* Build(Scene& scene, const char* name, OXMaterial* material) const
    {
        auto* mesh = scene.Make<OXMesh>(OXCID_MESH, name);
        if (!mesh)
            return nullptr;
        // The counts are set before the elements they make room for. The material and the normals
        // come last because both work on faces that must already have their corners.
        mesh->SetVertexCount(static_cast<int>(Positions.size()));
        for (size_t index = 0; index < Positions.size(); ++index) {
            mesh->SetVertexPosition(static_cast<int>(index), &Positions[index]);
            mesh->SetVertexTextureCoordinates(static_cast<int>(index), Coordinates[index].x, Coordinates[index].y);
        }
        mesh->SetFaceCount(static_cast<int>(Corners.size() / 3));
        for (size_t face = 0; face < Corners.size() / 3; ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), Corners[face * 3], Corners[face * 3 + 1],
                                     Corners[face * 3 + 2]);
        mesh->SetAllFacesMaterial(material);
        mesh->BuildNormals();
        return mesh;
    }
};

// A unit sphere of rings and sectors, its faces turned outwards.
MeshMaker SphereMaker(float radius)
{
    MeshMaker maker;
    // The ring loop includes its upper bound, giving SphereRings + 1 rows of SphereSectors
    // vertices. Row 0 is the pole at +y and the last row the pole at -y; each pole is a whole row
    // of vertices at practically one point.
    for (int ring = 0; ring <= SphereRings; ++ring) {
        const float polar = Pi * static_cast<float>(ring) / SphereRings;
        for (int sector = 0; sector < SphereSectors; ++sector) {
            const float around = 2.0f * Pi * static_cast<float>(sector) / SphereSectors;
            maker.Positions.emplace_back(radius * std::sin(polar) * std::sin(around), radius * std::cos(polar),
                                         radius * std::sin(polar) * std::cos(around));
            maker.Coordinates.emplace_back(static_cast<float>(sector) / SphereSectors,
                                           static_cast<float>(ring) / SphereRings);
        }
    }
    for (int ring = 0; ring < SphereRings; ++ring)
        for (int sector = 0; sector < SphereSectors; ++sector) {
            // a and b are neighbours on one ring, and adding SphereSectors gives the vertex
            // straight below on the next. The modulo closes the ring: after the last sector, b is
            // sector 0 again.
            const int a = ring * SphereSectors + sector;
            const int b = ring * SphereSectors + (sector + 1) % SphereSectors;
            for (std::initializer_list<int> face : { std::initializer_list<int>{ a, b, b + SphereSectors },
                                                     std::initializer_list<int>{ a, b + SphereSectors,
                                                                                 a + SphereSectors } }) {
                // The corners are copied because an initializer_list is read-only and the swap
                // below has to change their order. The reference p0 stays valid because this loop
                // adds to Corners and not to Positions.
                std::vector<int> corners(face);
                const NuVector& p0 = maker.Positions[static_cast<size_t>(corners[0])];
                const NuVector normal = NuVector::Cross(maker.Positions[static_cast<size_t>(corners[1])] - p0,
                                                        maker.Positions[static_cast<size_t>(corners[2])] - p0);
                // This is the sum of the three corners, three times their real centre, which is
                // enough because only the sign of the dot product counts. The sphere is centred on
                // the origin, so the direction to the centre of a face is also its outward
                // direction.
                const NuVector centre = p0 + maker.Positions[static_cast<size_t>(corners[1])] +
                                        maker.Positions[static_cast<size_t>(corners[2])];
                // Swapping two corners reverses the winding. On the equator, with a on +z, b
                // towards +x and the next ring towards -y, the normal comes out along -z against a
                // centre on +z, so the corners swap. A face with two corners at the same pole
                // point has no area; a product of zero leaves it as it is.
                if (normal.Dot(centre) < 0.0f)
                    std::swap(corners[1], corners[2]);
                maker.Corners.insert(maker.Corners.end(), corners.begin(), corners.end());
            }
        }
    return maker;
}

OX3dEntity* Place(Scene& scene, const char* name, OXMesh* mesh, const NuVector& position)
{
    auto* object = scene.Make<OX3dEntity>(OXCID_3DOBJECT, name);
    if (object) {
        object->SetCurrentMesh(mesh, 1);
        object->SetPosition(&position);
    }
    return object;
}

// Returns 0 once the composition is written and 1 on failure. The early returns come before the
// save, so they leave no new file behind.
int WriteComposition(OXContext* context, const char* path)
{
    Scene scene;
    scene.Context = context;
    scene.Level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Materials Level"));
    if (!scene.Level)
        return 1;
    context->SetCurrentLevel(scene.Level);
    // The level goes into the list by hand because Make would also try to add it to itself.
    scene.Saved.InsertRear(scene.Level);

    auto* camera = scene.Make<OXCamera>(OXCID_CAMERA, "Viewer");
    auto* light = scene.Make<OXLight>(OXCID_LIGHT, "Sun");
    if (!camera || !light)
        return 1;
    // The camera stands at negative z and looks towards +z, so whatever is meant to be seen from
    // the front has to face -z.
    camera->SetPosition(0.0f, 2.5f, -9.0f);
    const NuVector lookAt(0.0f, 0.8f, 1.0f);
    camera->LookAt(&lookAt);
    camera->SetFov(1.0f);
    light->SetType(DirectionalLight);
    light->SetColor(NuColor(1, 1, 1, 1));
    const NuVector sunward(0.4f, -1.0f, 0.6f);
    light->SetOrientation(&sunward, &NuVector::axisZ());

    // Each slot is one flat colour with a white stripe four pixels wide at its left edge.
    // SlotColors needs an entry for each of the four slots.
    OXTexture* movie = PaintedTexture(scene, "Movie", 32, 4, [](int slot, int x, int) {
        return x < 4 ? 0xFFFFFFFFu : SlotColors[slot];
    });
    // Squares of 16 pixels give four by four on the 64-pixel texture. Pixel (20, 5) falls in
    // square (1, 0), whose sum is odd, so it takes FloorColors[1].
    OXTexture* floor = PaintedTexture(scene, "Checker", 64, 1, [](int, int x, int y) {
        return FloorColors[((x / 16) + (y / 16)) % 2];
    });
    OXTexture* canvas = PaintedTexture(scene, "Canvas", CanvasSize, 1, [](int, int, int) { return CanvasColor; });
    OXTexture* environment = PaintedTexture(scene, "Environment", 64, 1, [](int, int x, int y) {
        // Above row 30 the colour brightens downwards: 0x10100 adds the same amount to the red and
        // the green byte. At y = 29 that is 87, turning 0x30 and 0x70 into 0x87 and 0xC7, so
        // neither byte overflows into its neighbour.
        const uint32_t band = y < 30 ? 0xFF3070D0u + static_cast<uint32_t>(y * 3) * 0x10100u : 0xFF705030u;
        return (x % 16 == 0 || y == 31) ? 0xFFFFFFFFu : band;
    });
    if (!movie || !floor || !canvas || !environment)
        return 1;

    OXMaterial* cubeMaterial = TexturedMaterial(scene, "Cube Material", nullptr);
    OXMaterial* floorMaterial = TexturedMaterial(scene, "Floor Material", floor);
    OXMaterial* movieMaterial = TexturedMaterial(scene, "Movie Material", movie);
    OXMaterial* canvasMaterial = TexturedMaterial(scene, "Canvas Material", canvas);
    OXMaterial* sphereMaterial = TexturedMaterial(scene, "Sphere Material", environment);
    // Some emissive light keeps these three textures readable where the light hardly reaches them.
    for (OXMaterial* material : { movieMaterial, canvasMaterial, sphereMaterial })
        material->SetEmissive(NuColor(0.5f, 0.5f, 0.5f, 1));

    MeshMaker cube;
    const NuVector x(0.9f, 0, 0), y(0, 0.9f, 0), z(0, 0, 0.9f);
    // In each call u x v equals the direction of the face centre, which turns the face outwards:
    // for the first, x cross -y is -z. Swapping u and v in a call would turn that face inwards.
    cube.Quad(-z, x, -y);
    cube.Quad(z, -x, -y);
    cube.Quad(x, z, -y);
    cube.Quad(-x, -z, -y);
    cube.Quad(y, z, x);
    cube.Quad(-y, x, z);
    MeshMaker ground;
    // The ground is 20 units wide and its coordinates run from 0 to 5, so one copy of the texture
    // spans 4 units. The half sides +x and -z make it face up.
    ground.Quad(NuVector(0, 0, 0), NuVector(10, 0, 0), NuVector(0, 0, -10), 5.0f);
    MeshMaker panel;
    // With v pointing down, texture row 0 lies at the top edge and the panel faces -z, towards the
    // camera.
    panel.Quad(NuVector(0, 0, 0), NuVector(0.8f, 0, 0), NuVector(0, -0.8f, 0));
    OXMesh* cubeMesh = cube.Build(scene, "Cube Mesh", cubeMaterial);
    OXMesh* floorMesh = ground.Build(scene, "Floor Mesh", floorMaterial);
    OXMesh* movieMesh = panel.Build(scene, "Movie Mesh", movieMaterial);
    OXMesh* canvasMesh = panel.Build(scene, "Canvas Mesh", canvasMaterial);
    OXMesh* sphereMesh = SphereMaker(1.1f).Build(scene, "Sphere Mesh", sphereMaterial);
    OX3dEntity* cubeObject = Place(scene, "Cube", cubeMesh, NuVector(-2.6f, 0.2f, 0.5f));
    OX3dEntity* floorObject = Place(scene, "Floor", floorMesh, NuVector(0, -1.0f, 4.0f));
    OX3dEntity* moviePanel = Place(scene, "Movie Panel", movieMesh, NuVector(-1.0f, 2.6f, 2.0f));
    OX3dEntity* canvasPanel = Place(scene, "Canvas Panel", canvasMesh, NuVector(1.0f, 2.6f, 2.0f));
    OX3dEntity* sphereObject = Place(scene, "Sphere", sphereMesh, NuVector(2.6f, 0.3f, 0.5f));
    if (!cubeObject || !floorObject || !moviePanel || !canvasPanel || !sphereObject)
        return 1;
    const NuVector turn(0, 1, 0);
    cubeObject->Rotate(&turn, 0.6f);

    // The setters recolour the cube and blend it over the floor.
    ScriptBuilder setters(context, cubeMaterial, "Cube Material Script");
    OXBehavior* diffuse = setters.Block(SetDiffuseGuid);
    OXBehavior* emissive = setters.Block(SetEmissiveGuid);
    OXBehavior* bothSided = setters.Block(SetBothSidedGuid);
    OXBehavior* zBuffer = setters.Block(SetMaterialZBufferGuid);
    ScriptBuilder player(context, movie, "Movie Script");
    OXBehavior* moviePlayer = player.Block(MoviePlayerGuid);
    ScriptBuilder painter(context, canvas, "Canvas Script");
    OXBehavior* writer = painter.Block(WriteInTextureGuid);
    ScriptBuilder scroller(context, floorMesh, "Floor Script");
    OXBehavior* scroll = scroller.Block(TextureScrollerGuid);
    ScriptBuilder mapper(context, sphereObject, "Sphere Script");
    OXBehavior* mapping = mapper.Block(EnvironmentMappingGuid);
    ScriptBuilder reporter(context, camera, "Camera Script");
    OXBehavior* report = reporter.Block(MaterialsReportGuid);
    for (const ScriptBuilder* builder : { &setters, &player, &painter, &scroller, &mapper, &reporter })
        if (!builder->IsAttached())
            return 1;

    // This block alone is given an explicit version here; the other blocks keep the one they were
    // created with.
    diffuse->SetVersion(FirstDiffuseVersion);
    setters.Value(diffuse, 0, NuColor(CubeDiffuse[0], CubeDiffuse[1], CubeDiffuse[2], CubeDiffuse[3]));
    setters.Value(diffuse, 1, 0);
    setters.Value(emissive, 0, NuColor(0.3f, 0.05f, 0.02f, 1.0f));
    setters.Value(bothSided, 0, 1);
    setters.Value(zBuffer, 0, 0);
    setters.Value(zBuffer, 1, 4);
    for (OXBehavior* block : { diffuse, emissive, bothSided, zBuffer })
        setters.Start(block);

    player.Value(moviePlayer, 0, MovieMilliseconds);
    player.Start(moviePlayer);

    painter.Value(writer, 0, Nu2DVector(0.5f, 0.5f));
    painter.Value(writer, 1, NuColor::FromARGB(MarkColor));
    painter.Value(writer, 2, MarkSize);
    // Input 3 is passed over on purpose of the numbering: the value here belongs to input 4, and
    // input 3 gets none from this code.
    painter.Value(writer, 4, 0);
    painter.Start(writer);

    scroller.Value(scroll, 0, Nu2DVector(ScrollStep, 0.0f));
    scroller.Start(scroll);
    // The link from the output back to the input has a delay of one frame, so the block runs again
    // on the next frame. The mapping block below is kept going the same way, while the movie
    // player gets no such link.
    scroller.Link(scroll->GetOutput(0), scroll->GetInput(0), 1);

    mapper.Start(mapping);
    mapper.Link(mapping->GetOutput(0), mapping->GetInput(0), 1);

    // The position in this array is the input number on the report block: camera is 0, canvas 3
    // and floorObject 10. Reordering or inserting entries changes what the report receives on each
    // input.
    const OXObject* reported[] = { camera, movie, floorMesh, canvas, sphereMesh, cubeMaterial,
                                   cubeObject, sphereObject, moviePanel, canvasPanel, floorObject };
    for (int input = 0; input < static_cast<int>(std::size(reported)); ++input)
        reporter.Object(report, input, const_cast<OXObject*>(reported[input]));
    reporter.Start(report);

    const OXERROR written = SaveTestComposition(context, path, scene.Saved);
    std::printf("saved %d objects to %s: %d\n", scene.Saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

// Exits with 0 on success, 1 on failure and 2 on missing arguments. The count of five includes the
// program's own name.
int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::printf("usage: WriteMaterialsComposition <composition> <render engines folder> <building blocks folder> "
                    "<managers folder>\n");
        return 2;
    }
    OXStartUp();
    OXPluginManager* plugins = OXGetPluginManager();
    // Arguments 2 to 4 are the plugin folders. They are parsed before the context is created, and
    // so before the composition asks for block GUIDs.
    for (int folder = 2; folder <= 4; ++folder)
        plugins->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const int result = WriteComposition(context, arguments[1]);
    // The context is closed before the library is shut down, and the result is held in a variable
    // so that both can happen first.
    OXCloseContext(context);
    OXShutdown();
    return result;
}
