// The floor manager's nearest floors under the four probe points of 100
// walking characters (what the enhanced keep-on-floor block asks every
// frame) over terrain floors of 64k and 256k triangles and 20 box floors,
// beside Bullet's vertical raycasts up and down through a
// btBvhTriangleMeshShape of the same triangles. After the run one line per
// size prints the time ratio (ours / Bullet) with its target.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "TestMeshes.h"
#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"
#include "OXFloorManager.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "ROX3dEntity.h"

namespace {

// Quads per side: 2 × 181² ≈ 64k and 2 × 362² ≈ 256k triangles, in tiles
// of 181 × 181 quads, whose vertices 16-bit face indices can still name.
constexpr int Sides[] = { 181, 362 };
// A tile has 182 × 182 = 33,124 vertices, within the 65,536 that 16-bit indices can name; a single
// mesh of 362 quads a side would need 131,769. Each entry of Sides must be a multiple of this
// number, or the last tiles would reach past the terrain's extent.
constexpr int TileSide = 181;
constexpr int Characters = 100;
constexpr int Probes = 4;
constexpr int BoxFloors = 20;
// The same for both sizes, so the larger terrain is denser, not wider: quads are about 1.10 units
// wide at 181 a side and 0.55 at 362.
constexpr float Extent = 200.0f;
// Both descend a tree over the terrain's faces; ours also walks the floor
// list and the box floors.
constexpr double TargetRatio = 10.0;

float Height(float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f); }

void RegisterCollisions()
{
    OXGetPluginManager()->RegisterStaticPlugin("Collisions", GetCollisionsInfoCount, GetCollisionsInfo, nullptr,
                                               RegisterCollisionDeclarations);
}

// One mesh of the terrain: its vertices and faces.
struct Tile
{
    std::vector<NuVector> Vertices;
    std::vector<int> Faces;
};

// Holds everything the two benchmarks must have in common: the terrain tiles, the centres of the
// box floors and the probe points.
struct Terrain
{
    explicit Terrain(int side)
    {
        const float step = Extent / static_cast<float>(side);
        // Steps through the terrain tile by tile: one tile for a side of 181, four for 362.
        // Neighbouring tiles each store the vertices of their common border, computed from the
        // same grid numbers, so the surface has no gap there.
        for (int tileZ = 0; tileZ < side; tileZ += TileSide)
            for (int tileX = 0; tileX < side; tileX += TileSide) {
                Tile tile;
                for (int z = 0; z <= TileSide; ++z)
                    for (int x = 0; x <= TileSide; ++x) {
                        const float px = static_cast<float>(tileX + x) * step;
                        const float pz = static_cast<float>(tileZ + z) * step;
                        tile.Vertices.emplace_back(px, Height(px, pz), pz);
                    }
                for (int z = 0; z < TileSide; ++z)
                    for (int x = 0; x < TileSide; ++x) {
                        // Indices count within the tile, not the whole terrain. A row has 182
                        // vertices, so x = 0, z = 1 gives a = 182 and b = 364, and the triangles
                        // 182, 364, 365 and 182, 365, 183.
                        const int a = z * (TileSide + 1) + x;
                        const int b = a + TileSide + 1;
                        tile.Faces.insert(tile.Faces.end(), { a, b, b + 1, a, b + 1, a + 1 });
                    }
                Tiles.push_back(std::move(tile));
            }
        // The generator starts from the same seed for each terrain and does not depend on the
        // side, so both sizes get the same boxes and characters. Boxes are drawn first; changing
        // their number would move all the characters.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> place(10.0f, Extent - 10.0f);
        // With the half height of 1 used below, the boxes span y from 2 to 4, over a terrain that
        // reaches 2 at most.
        for (int box = 0; box < BoxFloors; ++box)
            Boxes.emplace_back(place(random), 3.0f, place(random));
        for (int character = 0; character < Characters; ++character) {
            const NuVector centre(place(random), 0.0f, place(random));
            for (int probe = 0; probe < Probes; ++probe) {
                // The two bits of the probe number choose the signs, giving the four corners of a
                // 0.2-unit square: probe 2 lies at -0.1 in x and +0.1 in z.
                const NuVector corner(centre.x + ((probe & 1) ? 0.1f : -0.1f), 0.0f,
                                      centre.z + ((probe & 2) ? 0.1f : -0.1f));
                // Each corner takes the surface height at its own place, not that of the
                // character's centre, and starts half a unit above it.
                Points.emplace_back(corner.x, Height(corner.x, corner.z) + 0.5f, corner.z);
            }
        }
    }

    std::vector<Tile> Tiles;
    std::vector<NuVector> Boxes;
    std::vector<NuVector> Points;
};

// Builds each terrain on first use and keeps it, so both benchmarks of a size read the same
// object. Any side other than the first entry of Sides goes to the second slot, so pass just the
// values listed there.
const Terrain& TerrainOf(int side)
{
    static std::unique_ptr<Terrain> terrains[2];
    const int slot = side == Sides[0] ? 0 : 1;
    if (!terrains[slot])
        terrains[slot] = std::make_unique<Terrain>(side);
    return *terrains[slot];
}

void BM_GetNearestFloors(benchmark::State& state)
{
    const Terrain& terrain = TerrainOf(static_cast<int>(state.range(0)));
    BenchRenderEngine engine(RegisterCollisions);
    OXContext* context = engine.Context();
    auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
    // Every tile becomes its own mesh, entity and floor, so the larger terrain also makes the
    // floor list three entries longer.
    for (const Tile& tile : terrain.Tiles) {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "terrain"));
        mesh->SetVertexCount(static_cast<int>(tile.Vertices.size()));
        for (size_t vertex = 0; vertex < tile.Vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &tile.Vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(tile.Faces.size() / 3));
        for (size_t face = 0; face * 3 < tile.Faces.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), tile.Faces[face * 3], tile.Faces[face * 3 + 1],
                                     tile.Faces[face * 3 + 2]);
        mesh->BuildFaceNormals();
        OX3dEntity* ground = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "terrain"));
        ground->SetCurrentMesh(mesh, 1);
        floors->AddFloorObject(ground, OX_FLOOR_FACES, 0, 0, 0, 0);
    }
    for (const NuVector& centre : terrain.Boxes) {
        OX3dEntity* box = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "box"));
        // The vector gives half sizes: the box is 4 units wide and deep and 2 high. The Bullet
        // benchmark repeats these numbers by hand, so change both together.
        box->SetCurrentMesh(testmeshes::Box(context, NuVector(2, 1, 2)), 1);
        box->SetPosition(&centre);
        floors->AddFloorObject(box, OX_FLOOR_BOUNDINGBOX, 0, 0, 0, 0);
    }
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const NuVector& point : terrain.Points) {
            // A new record for every point, so no result carries over from the previous probe.
            NearestFloors record;
            found += floors->GetNearestFloors(&point, &record, nullptr) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// Keeps the nearest hit along a ray. The returned fraction becomes Bullet's new limit, so
// triangles farther away are no longer reported. Nearest starts at 2, outside the ray's range of 0
// to 1, so a value below 1 means that something was hit.
struct NearestHit : btTriangleRaycastCallback
{
    using btTriangleRaycastCallback::btTriangleRaycastCallback;
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override
    {
        Nearest = std::min(Nearest, fraction);
        return fraction;
    }
    btScalar Nearest = 2;
};

// Casts straight at the shape, without a collision world, so no broadphase or object handling is
// added to Bullet's time.
void BM_BulletVerticalRaycasts(benchmark::State& state)
{
    const Terrain& terrain = TerrainOf(static_cast<int>(state.range(0)));
    btTriangleMesh triangles;
    auto point = [](const NuVector& v) { return btVector3(v.x, v.y, v.z); };
    for (const Tile& tile : terrain.Tiles)
        for (size_t face = 0; face * 3 < tile.Faces.size(); ++face)
            triangles.addTriangle(point(tile.Vertices[tile.Faces[face * 3]]),
                                  point(tile.Vertices[tile.Faces[face * 3 + 1]]),
                                  point(tile.Vertices[tile.Faces[face * 3 + 2]]));
    // The box floors' tops and bottoms as triangles of the same tree.
    for (const NuVector& centre : terrain.Boxes)
        for (float y : { centre.y - 1.0f, centre.y + 1.0f }) {
            const NuVector a(centre.x - 2, y, centre.z - 2), b(centre.x - 2, y, centre.z + 2);
            const NuVector c(centre.x + 2, y, centre.z + 2), d(centre.x + 2, y, centre.z - 2);
            triangles.addTriangle(point(a), point(b), point(c));
            triangles.addTriangle(point(a), point(c), point(d));
        }
    // The tree is built here, before the timing. The shape refers to the triangle mesh and does
    // not copy it, so the mesh must outlive it.
    btBvhTriangleMeshShape shape(&triangles, true);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const NuVector& probe : terrain.Points) {
            // One ray down and one up for each of the 400 points. A floor half a unit below gives
            // the fraction 0.5 / 1000 = 0.0005. Hits are counted per ray, up to 800, while
            // BM_GetNearestFloors counts at most one per point.
            for (float reach : { -1000.0f, 1000.0f }) {
                const btVector3 from = point(probe);
                const btVector3 to = point(NuVector(probe.x, probe.y + reach, probe.z));
                NearestHit hit(from, to);
                shape.performRaycast(&hit, from, to);
                found += hit.Nearest < 1 ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// The argument is the number of quads a side, taken from Sides here and in main, so the names
// looked up there, such as "BM_GetNearestFloors/181", follow when Sides changes.
BENCHMARK(BM_GetNearestFloors)->Arg(Sides[0])->Arg(Sides[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletVerticalRaycasts)->Arg(Sides[0])->Arg(Sides[1])->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after the benchmarks, when the reporter has collected their times, and prints one ratio
    // for each terrain size.
    for (int side : Sides) {
        const std::string ours = "BM_GetNearestFloors/" + std::to_string(side);
        const std::string peer = "BM_BulletVerticalRaycasts/" + std::to_string(side);
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), "Bullet's btBvhTriangleMeshShape vertical raycasts",
                               TargetRatio);
    }
    benchmark::Shutdown();
    return 0;
}
