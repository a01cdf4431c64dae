// Writes the composition the player runs to show the toolbox's mesh effects:
// a cel-shaded box with its outline and an anisotropically mapped box turn
// under a light that circles them, an ocean grid rolls and a pond grid
// ripples under drops. Frames last 20 ms; probes write chosen vertices'
// positions and coordinates on chosen frames to the console, and a saver
// writes the composition as it stands on frame 150. With --check, loads
// such a saved composition instead and tells whether every mesh came back
// whole, deformed as it was.
//   WriteMeshEffectsComposition OUTPUT RENDER_ENGINES TOOLBOX PROBE LOADER SAVED
//   WriteMeshEffectsComposition --check SAVED RENDER_ENGINES TOOLBOX PROBE LOADER
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CompositionBuilder.h"
#include "GraphBuilder.h"
#include "MeshEffectsProbeBlocks.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"

namespace {

// Runs in one of two modes on the same engine setup: main registers the plugins, creates a context
// and hands it to WriteComposition or CheckSaved. Writing builds meshes with Box and Grid, puts
// each on an entity with its own script, and lets Probe add the console output. Checking loads a
// saved file and holds it against the Meshes table. The modes meet only through entity names and
// mesh sizes, so a change to a name, to Box or to Grid has to be matched in that table.
constexpr OXGUID CelShadingGuid(0x2D2D2A64, 0x5A0501C7);
constexpr OXGUID AnisoMappingGuid(0x73B30B5E, 0x4FED4C65);
constexpr OXGUID PMSMeshdeformGuid(0x38B87D43, 0x149B755B);
constexpr OXGUID RippleWaveGuid(0x2F6A47B3, 0x35F4755C);
constexpr OX_CLASSID Class3dObject = 41;
constexpr int GridSide = 16;
// All of these come before frame 150, when the saver runs, so the probes have reported by the time
// the saved file is written.
constexpr const char* ProbedFrames = "1,60,120";

struct Expected
{
    const char* Entity;
    int Vertices;
    int Faces;
    // Heights moved away from the flat grid.
    bool Deformed;
};
// With GridSide 16 a grid has 256 vertices and 2 * 15 * 15 = 450 faces. A box has 8 shared corners
// and 36 indices, which make 12 faces. The names are the lookup keys in CheckSaved and must equal
// those given in WriteComposition.
const Expected Meshes[] = {
    { "Cel Box", 8, 12, false },
    { "Aniso Box", 8, 12, false },
    { "Ocean", GridSide* GridSide, 2 * (GridSide - 1) * (GridSide - 1), true },
    { "Pond", GridSide* GridSide, 2 * (GridSide - 1) * (GridSide - 1), true },
};

// side x side vertices one apart, row by row, with coordinates across the grid.
OXMesh* Grid(compose::CompositionBuilder& scene, const char* name)
{
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    for (int row = 0; row < GridSide; ++row)
        for (int column = 0; column < GridSide; ++column)
            vertices.emplace_back(static_cast<float>(column), 0.0f, static_cast<float>(row));
    // Both loops stop one short of the side, since each cell reaches to the next row and column;
    // going further would index vertices that do not exist.
    for (int row = 0; row + 1 < GridSide; ++row)
        for (int column = 0; column + 1 < GridSide; ++column) {
            const int at = row * GridSide + column;
            // Two triangles share the cell's diagonal. For the first cell they are 0, 16, 1 and 1,
            // 16, 17; the cross product of their edges, taken in that order, points up along +y.
            faces.insert(faces.end(), { at, at + GridSide, at + 1, at + 1, at + GridSide, at + GridSide + 1 });
        }
    OXMesh* mesh = scene.Mesh(name, vertices, faces, nullptr);
    // A null mesh skips the loop and is returned as it is. The divisor 15 is GridSide - 1 and must
    // change with it, so that coordinates end at exactly 1. Vertex 37 is column 5, row 2, and gets
    // 5/15 and 2/15.
    for (int vertex = 0; mesh && vertex < GridSide * GridSide; ++vertex)
        mesh->SetVertexTextureCoordinates(vertex, (vertex % GridSide) / 15.0f, (vertex / GridSide) / 15.0f);
    return mesh;
}

// A box of half size 1, corner c at (x, y, z) = (c & 1, c & 2, c & 4 ? 1 : -1),
// faces looking outwards.
OXMesh* Box(compose::CompositionBuilder& scene, const char* name)
{
    std::vector<NuVector> corners;
    // The bits of the number choose the signs: corner 5 is binary 101, which gives (1, -1, 1). The
    // index list below relies on this numbering.
    for (int corner = 0; corner < 8; ++corner)
        corners.emplace_back((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
    return scene.Mesh(name, corners, { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 },
                      nullptr);
}

// Adds a probe to the given script and starts it. The vertices are a comma-separated list of
// indices, which have to exist in the mesh of the script's entity: below 8 for a box, below 256
// for a grid.
void Probe(compose::GraphBuilder& script, const char* vertices, int channel)
{
    OXBehavior* probe = script.Block(MeshProbeGuid);
    script.Text(probe, 0, vertices);
    script.Text(probe, 1, ProbedFrames);
    script.Value(probe, 2, channel);
    script.Start(probe);
}

// Builds the whole scene, then saves it to path. The savedPath is not written in this run; it is
// only stored as an input of the saver block, which uses it when the composition is played.
// Returns 0 only when nothing was reported as incomplete and the save succeeded.
int WriteComposition(OXContext* context, const char* path, const char* savedPath)
{
    compose::CompositionBuilder scene(context, "Mesh Effects Level");
    OXCamera* camera = scene.Camera("View Camera", NuVector(0, 10, -16), NuVector(0, 0, 4));
    OXLight* light = scene.Lamp("Moving Light", NuVector(8, 4, 0));
    compose::GraphBuilder lightScript = scene.Script(light, "Light Script");
    OXBehavior* orbit = lightScript.Block(OrbiterGuid);
    // The lamp starts at (8, 4, 0), which is 8 units from this centre at the same height and so
    // agrees with the radius of 8 set next.
    lightScript.Value(orbit, 0, NuVector(0, 4, 0));
    lightScript.Value(orbit, 1, 8.0f);
    lightScript.Value(orbit, 2, 0.05f);
    lightScript.Start(orbit);

    OX3dEntity* cel = scene.Object("Cel Box", NuVector(-3, 1, 0), Box(scene, "Cel Box Mesh"));
    compose::GraphBuilder celScript = scene.Script(cel, "Cel Script");
    OXBehavior* shading = celScript.Block(CelShadingGuid);
    celScript.Object(shading, 0, light);
    celScript.Text(shading, 1, "255,160,40,255");
    celScript.Value(shading, 2, 1);
    celScript.Start(shading);
    OXBehavior* celTurn = celScript.Block(TurnerGuid);
    celScript.Value(celTurn, 0, 0.03f);
    celScript.Start(celTurn);
    Probe(celScript, "0,3,7", 0);

    OX3dEntity* aniso = scene.Object("Aniso Box", NuVector(3, 1, 0), Box(scene, "Aniso Box Mesh"));
    compose::GraphBuilder anisoScript = scene.Script(aniso, "Aniso Script");
    OXBehavior* mapping = anisoScript.Block(AnisoMappingGuid);
    // Defaults comes before the single inputs here and in the two grid scripts, so that it cannot
    // overwrite a value chosen on purpose.
    anisoScript.Defaults(mapping);
    anisoScript.Object(mapping, 0, light);
    anisoScript.Object(mapping, 1, camera);
    anisoScript.Value(mapping, 2, 64);
    anisoScript.Start(mapping);
    OXBehavior* anisoTurn = anisoScript.Block(TurnerGuid);
    anisoScript.Value(anisoTurn, 0, -0.02f);
    anisoScript.Start(anisoTurn);
    Probe(anisoScript, "1,4,6", 0);

    OX3dEntity* ocean = scene.Object("Ocean", NuVector(-16, -2, 4), Grid(scene, "Ocean Mesh"));
    compose::GraphBuilder oceanScript = scene.Script(ocean, "Ocean Script");
    OXBehavior* waves = oceanScript.Block(PMSMeshdeformGuid);
    // Only input 3 differs from the defaults for the ocean; the pond's ripple block keeps all of
    // its defaults.
    oceanScript.Defaults(waves);
    oceanScript.Value(waves, 3, 40.0f);
    oceanScript.Start(waves);
    // Indexes count row by row, 16 to a row: 37 is row 2, column 5, and 200 is row 12, column 8,
    // so the samples lie well apart on the grid.
    Probe(oceanScript, "0,37,200", -1);

    OX3dEntity* pond = scene.Object("Pond", NuVector(1, -2, 4), Grid(scene, "Pond Mesh"));
    compose::GraphBuilder pondScript = scene.Script(pond, "Pond Script");
    OXBehavior* ripple = pondScript.Block(RippleWaveGuid);
    pondScript.Defaults(ripple);
    pondScript.Start(ripple);
    OXBehavior* dropper = pondScript.Block(DropperGuid);
    pondScript.Value(dropper, 0, 15);
    pondScript.Start(dropper);
    // Joins the dropper's output 0 to the ripple's input 1, a different input from the one that
    // starts it. Without this link the dropper would have no effect on the pond.
    pondScript.Link(dropper, 0, ripple, 1);
    Probe(pondScript, "68,119,187", -1);
    // One saver is enough, as it writes the whole composition and not just the pond.
    OXBehavior* saver = pondScript.Block(CompositionSaverGuid);
    pondScript.Text(saver, 0, savedPath);
    pondScript.Value(saver, 1, 150);
    pondScript.Start(saver);

    // The scene and each script keep separate lists of faults, so both are asked. A new script has
    // to be added to the loop, or its faults would go unnoticed.
    bool complete = scene.IsComplete();
    for (const compose::GraphBuilder* script : { &lightScript, &celScript, &anisoScript, &oceanScript, &pondScript })
        for (const std::string& fault : script->Faults()) {
            std::printf("%s\n", fault.c_str());
            complete = false;
        }
    OXTimeManager* time = context->GetTimeManager();
    // Equal lower and upper bounds leave 20 ms as the only possible step, so a frame number stands
    // for the same moment on a slow and a fast machine.
    time->SetMinimumDeltaTime(20.0f);
    time->SetMaximumDeltaTime(20.0f);
    // Saves even after faults, so the file's existence does not prove a complete scene; the exit
    // code does.
    const OXERROR written = scene.Save(path);
    std::printf("saved to %s: %d\n", path, written);
    return complete && written == OX_OK ? 0 : 1;
}

// Goes through every row of the table even after a failure, so that one run reports on all four
// meshes. Returns 0 only if no row had a fault.
int CheckSaved(OXContext* context, const char* path)
{
    OXObjectArray loaded;
    const OXERROR read = context->Load(path, &loaded);
    if (read != OX_OK) {
        std::printf("cannot load %s: %d\n", path, read);
        return 1;
    }
    int faults = 0;
    for (const Expected& expected : Meshes) {
        auto* entity = OX3dEntity::Cast(context->GetObjectByNameAndClass(expected.Entity, Class3dObject));
        // A missing entity and an entity without a mesh end in the same null and are counted as
        // one fault.
        OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
        if (!mesh) {
            std::printf("%s: no mesh\n", expected.Entity);
            ++faults;
            continue;
        }
        bool finite = true;
        float highest = 0.0f;
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
            NuVector position;
            mesh->GetVertexPosition(vertex, &position);
            finite = finite && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
            // The fmax function passes over a NaN and keeps the other value, so highest alone
            // would hide a broken vertex; the finite flag is what catches it.
            highest = std::fmax(highest, std::fabs(position.y));
        }
        // Counts must match exactly, the mesh must not be flagged as a file reference, and each
        // coordinate must be finite. Only the ocean and the pond must also have a height beyond
        // 0.0001; they were built at y = 0, so a grid saved flat fails.
        const bool whole = mesh->GetVertexCount() == expected.Vertices && mesh->GetFaceCount() == expected.Faces &&
                           !(mesh->GetObjectFlags() & OX_OBJECT_FILEREFERENCE) && finite &&
                           (!expected.Deformed || highest > 1e-4f);
        std::printf("%s: %d vertices, %d faces, flags 0x%x, highest %.5f: %s\n", expected.Entity,
                    mesh->GetVertexCount(), mesh->GetFaceCount(), mesh->GetObjectFlags(), highest,
                    whole ? "whole" : "NOT WHOLE");
        faults += whole ? 0 : 1;
    }
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    // The count is tested first so that arguments[1] is not read when there is none. Both modes
    // then need the same total of 7, the program's name included.
    const bool check = argumentCount > 1 && std::strcmp(arguments[1], "--check") == 0;
    if (argumentCount != 7) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT RENDER_ENGINES TOOLBOX PROBE LOADER SAVED\n"
                     "       %s --check SAVED RENDER_ENGINES TOOLBOX PROBE LOADER\n",
                     arguments[0], arguments[0]);
        return 2;
    }
    // Index of the render engines' folder. Writing has it at 2, with the libraries at 3 to 5 and
    // SAVED at 6; checking has SAVED at 2, so the folder moves to 3 and the libraries to 4 to 6.
    const int first = check ? 3 : 2;
    if (OXStartUp() != OX_OK)
        return 1;
    OXPluginManager* plugins = OXGetPluginManager();
    // Stays 1 unless a mode actually runs, so a failed plugin or context ends as a failure without
    // a branch of its own.
    int result = 1;
    bool loaded = plugins->ParsePlugins(arguments[first]) >= 1;
    // Stops at the first library that fails to register. All are registered before the context is
    // made, so the blocks named by GUID are known when a composition is built or loaded.
    for (int library = first + 1; loaded && library < first + 4; ++library)
        loaded = plugins->RegisterPlugin(arguments[library]) == OX_OK;
    if (loaded) {
        OXContext* context = nullptr;
        if (OXCreateContext(&context, nullptr, 0, 0) == OX_OK) {
            result = check ? CheckSaved(context, arguments[2]) : WriteComposition(context, arguments[1], arguments[6]);
            // The context is closed before the engine is shut down; the shutdown itself is also
            // reached when loading failed.
            OXCloseContext(context);
        }
    }
    OXShutdown();
    return result;
}
