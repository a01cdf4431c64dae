// A lightmap bake of a box room (its six inward walls, two boxes standing
// in it, a point and a spot light; resolution 4, supersampling 2, one blur
// pass) by the lightmap generator, beside a baker that computes the same
// texels of the same face groups with Embree's occlusion queries in place
// of the generator's per-occluder box test and ray against mesh. Printed
// when the program ends: the milliseconds a bake of each and the ratio
// (above 1, ours is slower) with its target.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AddonBlocksPlugin.h"
#include "AddonDeclarations.h"
#include "BenchRatio.h"
#include "LightmapFaceGrouping.h"
#include "LightmapGenerator.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "ROXClassRegistration.h"
#include "StubRenderContext.h"

namespace {

// A bounding-volume hierarchy over every triangle against a box test per
// object and a ray against each of its twelve triangles: within a few times.
constexpr double TargetRatio = 3.0;
// BakeGroup multiplies this by twice a group's size, so it asks for eight texels per unit of
// length before the side is made a power of two.
constexpr float Resolution = 4.0f;
// Samples along each side of a texel, so 2 means four sample points.
constexpr int Supersampling = 2;
constexpr int BlurPasses = 1;
constexpr float Pi = 3.14159265f;
// About 0.985. Both bakes must group faces by the same threshold, or they would not compute the
// same texels.
const float ThresholdCosine = std::cos(10.0f * Pi / 180.0f);

// Makes a box around the origin from its half sizes. The bits of a corner's number choose its
// signs, 4 for x, 2 for y and 1 for z: corner 5 lies at +x, -y, +z.
OXMesh* BoxMesh(OXContext* context, const char* name, const NuVector& half, bool inwards)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        const NuVector position((corner & 4) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                (corner & 1) ? half.z : -half.z);
        mesh->SetVertexPosition(corner, &position);
    }
    // Two triangles a side, in the order -x, +x, -y, +y, -z, +z, wound so that their normals point
    // out of the box.
    const int faces[36] = { 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                            2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3 };
    mesh->SetFaceCount(12);
    for (int face = 0; face < 12; ++face) {
        // Swapping the last two corners turns the normal round: the first face goes from 0, 1, 3
        // to 0, 3, 1 and looks along +x, into the room.
        if (inwards)
            mesh->SetFaceVertexIndex(face, faces[face * 3], faces[face * 3 + 2], faces[face * 3 + 1]);
        else
            mesh->SetFaceVertexIndex(face, faces[face * 3], faces[face * 3 + 1], faces[face * 3 + 2]);
    }
    mesh->BuildFaceNormals();
    mesh->BuildNormals();
    return mesh;
}

// Owns the one scene both bakes work on. The generator reads it through the context, the reference
// through m_Entities, m_Lights and an Embree copy of the triangles, so anything added has to reach
// both sides.
class Room
{
public:
    Room()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        OXGetPluginManager()->RegisterStaticPlugin("AddonBlocks1", GetAddonBlocksInfoCount, GetAddonBlocksInfo,
                                                   nullptr, RegisterAddonBlocksDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        // The bake reads only the ambient colour of the player's render context.
        m_Render = std::make_unique<StubRenderContext>(m_Context, "Bake");
        m_Context->GetBehaviorContext().CurrentRenderContext = m_Render.get();
        // The room spans -5 to 5 on each axis. The crate (centre -4, half height 1) and the pillar
        // (centre -3, half height 2) both stand on the floor at y = -5.
        Add("Room", NuVector(), BoxMesh(m_Context, "Room", NuVector(5, 5, 5), true));
        Add("Crate", NuVector(-2, -4, 1), BoxMesh(m_Context, "Crate", NuVector(1, 1, 1), false));
        Add("Pillar", NuVector(2, -3, -1.5f), BoxMesh(m_Context, "Pillar", NuVector(0.6f, 2, 0.6f), false));
        Light(1, NuVector(0, 3, 0));
        OXLight* spot = Light(2, NuVector(3, 4, 3));
        const NuVector down(-0.3f, -1, -0.3f), up(0, 0, 1);
        spot->SetOrientation(&down, &up);
        // Both angles are those of the full cone; LightAt halves them to 20 and 40 degrees from
        // the axis.
        spot->SetHotSpot(40.0f * Pi / 180.0f);
        spot->SetFallOff(80.0f * Pi / 180.0f);
        m_Generator = new LightmapGenerator(m_Context);
        // Comes after the entities are placed, since their world positions are copied into
        // Embree's scene just once; a later move would not reach the reference bake.
        BuildReference();
    }

    ~Room()
    {
        // What was made with the context goes before the context is closed, and the context's
        // pointer to the render context is cleared before that object is freed.
        delete m_Generator;
        m_Context->GetBehaviorContext().CurrentRenderContext = nullptr;
        m_Render.reset();
        rtcReleaseScene(m_Scene);
        rtcReleaseDevice(m_Device);
        OXCloseContext(m_Context);
        OXShutdown();
    }

    void BakeOurs()
    {
        m_Generator->SetReceivers(nullptr, 0, -1);
        m_Generator->SetOccluders(nullptr);
        m_Generator->SetLights(nullptr);
        m_Generator->Generate(Resolution, ThresholdCosine, Supersampling, BlurPasses);
    }

    // The same groups, sizes, rectangles, sample points and light terms,
    // every shadow segment asked of Embree.
    void BakeReference()
    {
        // Keeps the memory, so later bakes need not grow the vector again, and leaves
        // ReferenceTexels counting a single bake.
        m_Texels.clear();
        for (OX3dEntity* entity : m_Entities) {
            OXMesh& mesh = *entity->GetCurrentMesh();
            // The faces are grouped again in every bake, so the cost of grouping is part of the
            // reference's time.
            LightmapFaceGrouping grouping(mesh);
            grouping.GroupFaces(ThresholdCosine);
            for (const LightmapFaceGroup& group : grouping.Groups())
                BakeGroup(*entity, mesh, group);
        }
    }

    size_t OurObjects() const { return m_Generator->Results().size(); }
    size_t ReferenceTexels() const { return m_Texels.size(); }

private:
    void Add(const char* name, const NuVector& position, OXMesh* mesh)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, name));
        entity->SetPosition(&position);
        entity->SetCurrentMesh(mesh, 1);
        m_Entities.push_back(entity);
    }

    OXLight* Light(int type, const NuVector& position)
    {
        OXLight* light = OXLight::Cast(m_Context->CreateObject(OXCID_LIGHT, "Light"));
        light->SetType(type);
        light->SetPosition(&position);
        // Longer than the room's diagonal of about 17.3, so no point in the room is out of range.
        light->SetRange(30.0f);
        light->SetColor(NuColor(1, 1, 1, 1));
        // With the linear and quadratic terms at zero the light does not weaken with distance.
        // LightAt relies on this and reads the constant term only.
        light->SetConstantAttenuation(1.0f);
        light->SetLinearAttenuation(0.0f);
        light->SetQuadraticAttenuation(0.0f);
        m_Lights.push_back(light);
        return light;
    }

    void BuildReference()
    {
        // Keeps Embree to a single thread.
        m_Device = rtcNewDevice("threads=1");
        m_Scene = rtcNewScene(m_Device);
        for (OX3dEntity* entity : m_Entities) {
            OXMesh& mesh = *entity->GetCurrentMesh();
            RTCGeometry geometry = rtcNewGeometry(m_Device, RTC_GEOMETRY_TYPE_TRIANGLE);
            auto* positions = static_cast<float*>(rtcSetNewGeometryBuffer(
                geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.GetVertexCount()));
            for (int vertex = 0; vertex < mesh.GetVertexCount(); ++vertex) {
                NuVector local;
                NuVector world;
                mesh.GetVertexPosition(vertex, &local);
                // The scene has no instances, so its triangles must be in world space, where the
                // shadow rays are cast.
                entity->Transform(&world, &local);
                positions[vertex * 3] = world.x;
                positions[vertex * 3 + 1] = world.y;
                positions[vertex * 3 + 2] = world.z;
            }
            auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
                geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.GetFaceCount()));
            for (int corner = 0; corner < mesh.GetFaceCount() * 3; ++corner)
                indices[corner] = mesh.GetFaceIndices()[corner];
            rtcCommitGeometry(geometry);
            // The scene takes its own reference, so the local one is released below.
            rtcAttachGeometry(m_Scene, geometry);
            rtcReleaseGeometry(geometry);
        }
        rtcCommitScene(m_Scene);
    }

    // The direction is not normalised, so t runs from 0 at the light to 1 at the point and tfar =
    // 1 ends the ray there. On a hit rtcOccluded1 sets tfar to minus infinity; a value still at or
    // above 0 means the way is free.
    bool Reaches(const NuVector& from, const NuVector& to) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray{};
        ray.org_x = from.x;
        ray.org_y = from.y;
        ray.org_z = from.z;
        ray.dir_x = to.x - from.x;
        ray.dir_y = to.y - from.y;
        ray.dir_z = to.z - from.z;
        ray.tfar = 1.0f;
        ray.mask = 0xFFFFFFFF;
        rtcOccluded1(m_Scene, &context, &ray);
        return ray.tfar >= 0.0f;
    }

    // Adds up the lights that reach the point, each weighted by the cosine at the surface, its
    // attenuation and, for a spot, its cone. The sum can exceed 1; BakeGroup clamps it after
    // averaging.
    float LightAt(const NuVector& point, const NuVector& normal) const
    {
        float sum = 0.0f;
        for (OXLight* light : m_Lights) {
            const NuVector position = light->GetWorldMatrix().GetPosition();
            const NuVector toLight = position - point;
            const float distance = toLight.Magnitude();
            // The negated comparison also skips a distance that is not a number, and the second
            // test prevents a division by zero.
            if (!(distance < light->GetRange()) || distance <= 0.0f)
                continue;
            const NuVector towards = toLight * (1.0f / distance);
            float attenuation = light->GetConstantAttenuation();
            if (light->GetType() == 2) {
                // Row 2 serves as the spot's axis. The vector towards runs from the point to the
                // light, hence the minus sign: c is 1 for a point straight along the axis.
                const float c = -Normalize(light->GetWorldMatrix().GetRow(2)).Dot(towards);
                const float cosHot = std::cos(light->GetHotSpot() * 0.5f);
                const float cosFall = std::cos(light->GetFallOff() * 0.5f);
                if (!(c > cosFall))
                    continue;
                // Between the cones the light fades linearly in the cosine. With cosHot 0.940 and
                // cosFall 0.766, a c of 0.853 gives 0.5; inside the hot spot it stays full.
                if (c <= cosHot)
                    attenuation *= (c - cosFall) / (cosHot - cosFall);
            }
            const float factor = towards.Dot(normal) * attenuation;
            // A light behind the surface gives a negative factor and is dropped before a ray is
            // spent on it.
            if (factor > 0.0f && Reaches(position, point))
                sum += factor;
        }
        return sum;
    }

    // Lays a rectangle of texels over the group along two of the mesh's local axes, moves it into
    // the plane of the group's first face in world space, lights each inner texel from several
    // sample points, blurs the result and appends it to m_Texels.
    void BakeGroup(OX3dEntity& entity, OXMesh& mesh, const LightmapFaceGroup& group)
    {
        NuVector extent = (group.Max - group.Min) * 2.0f;
        int u = 0;
        int v = 1;
        // Drops the thinnest axis and gives u the longer of the other two. A wall across x with
        // extents 0, 20, 20 takes the else branch: planar is 1, u is 1 as 20 is not above 20, and
        // v is 2.
        if (extent.z < std::min(extent.x, extent.y)) {
            u = extent.y > extent.x ? 1 : 0;
            v = 1 - u;
        } else {
            const int planar = extent.x > extent.y ? 0 : 1;
            u = extent.z > extent[planar] ? 2 : planar;
            v = u == 2 ? planar : 2;
        }
        // The axis numbers add up to 3, so this is the one left over.
        const int w = 3 - u - v;
        // At least 4, so that two inner texels remain inside the border and the divisions by width
        // - 2 and height - 2 below hold.
        const int width = std::max(LightmapPowerOfTwo(static_cast<int>(Resolution * extent[u])), 4);
        const int height = std::max(LightmapPowerOfTwo(static_cast<int>(Resolution * extent[v])), 4);
        NuVector corners[3];
        for (int corner = 0; corner < 3; ++corner) {
            NuVector local = *mesh.GetFaceVertex(group.Faces[0], corner);
            entity.Transform(&corners[corner], &local);
        }
        // One normal, from the group's first face, stands for the whole group. It follows the
        // winding, so it points into the room on the walls.
        const NuVector normal = Normalize(NuVector::Cross(corners[1] - corners[0], corners[2] - corners[0]));
        const float distance = -normal.Dot(corners[0]);
        // Takes a point of the group's local box to world space, then drops it along the normal
        // onto the plane, since the box's Max on axis w need not lie on a tilted face.
        const auto onPlane = [&](float cu, float cv) {
            NuVector local;
            local[u] = cu;
            local[v] = cv;
            local[w] = group.Max[w];
            NuVector world;
            entity.Transform(&world, &local);
            return world - normal * (normal.Dot(world) + distance);
        };
        const NuVector a = onPlane(group.Min[u], group.Min[v]);
        const NuVector b = onPlane(group.Min[u], group.Max[v]);
        const NuVector d = onPlane(group.Max[u], group.Min[v]);
        // The inner texels alone span the group's rectangle; the ring of border texels lies
        // outside it.
        const NuVector columnStep = (d - a) * (1.0f / (width - 2));
        const NuVector rowStep = (b - a) * (1.0f / (height - 2));
        std::vector<uint32_t> texels(static_cast<size_t>(width) * height, 0);
        for (int row = 1; row <= height - 2; ++row)
            for (int column = 1; column <= width - 2; ++column) {
                float sum = 0.0f;
                for (int j = 0; j < Supersampling; ++j)
                    for (int i = 0; i < Supersampling; ++i) {
                        // In column 1 the samples lie 0.25 and 0.75 of a step from the edge. The
                        // lift of 0.01 along the normal keeps the shadow ray from ending on the
                        // surface it is meant to light.
                        const NuVector point = a + columnStep * (column - 1 + (i + 0.5f) / Supersampling) +
                                               rowStep * (row - 1 + (j + 0.5f) / Supersampling) + normal * 0.01f;
                        sum += LightAt(point, normal);
                    }
                const float value = std::clamp(sum / (Supersampling * Supersampling), 0.0f, 1.0f);
                const auto byte = static_cast<uint32_t>(value * 255.0f);
                // Both lights are white, so one value serves all three colour channels; the border
                // texels are still 0 here.
                texels[row * width + column] = 0xFF000000u | byte << 16 | byte << 8 | byte;
            }
        const int kernel[9] = { 2, 4, 2, 4, 0, 4, 2, 4, 2 };
        for (int pass = 0; pass < BlurPasses; ++pass) {
            // The border is filled before each filter pass, because a 3x3 filter reads the
            // neighbours of the texels beside it.
            ExtrapolateBorderTexels(texels.data(), width, height);
            FilterTexels3x3(texels.data(), width, height, kernel, 0);
        }
        m_Texels.insert(m_Texels.end(), texels.begin(), texels.end());
    }

    OXContext* m_Context = nullptr;
    std::unique_ptr<StubRenderContext> m_Render;
    LightmapGenerator* m_Generator = nullptr;
    std::vector<OX3dEntity*> m_Entities;
    std::vector<OXLight*> m_Lights;
    RTCDevice m_Device = nullptr;
    RTCScene m_Scene = nullptr;
    std::vector<uint32_t> m_Texels;
};

// Built at the first call, which both benchmarks make ahead of their timed loops, so setting up
// the scene is not measured.
Room& TheRoom()
{
    static Room room;
    return room;
}

void BM_LightmapBake(benchmark::State& state)
{
    Room& room = TheRoom();
    for (auto _ : state)
        room.BakeOurs();
    state.counters["objects"] = static_cast<double>(room.OurObjects());
}

void BM_EmbreeBake(benchmark::State& state)
{
    Room& room = TheRoom();
    for (auto _ : state)
        room.BakeReference();
    state.counters["texels"] = static_cast<double>(room.ReferenceTexels());
}

BENCHMARK(BM_LightmapBake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeBake)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double mine = 0.0;
    double theirs = 0.0;
    // Prints nothing unless both times are there, so a run limited to one of the two benchmarks
    // gives no ratio.
    if (BenchRatio::TimesOf("BM_LightmapBake", "BM_EmbreeBake", mine, theirs))
        std::printf("Lightmap bake of a box room: %.2f ms (Embree baker %.2f ms); ratio vs Embree: %.3f%s\n", mine,
                    theirs, mine / theirs, BenchRatio::TargetText(TargetRatio).c_str());
    benchmark::Shutdown();
    return 0;
}
