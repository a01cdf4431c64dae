// "BF MagnetMeshForm" pulls the saved vertices towards a magnet entity, with
// an optional ripple; "BF_ReflectionMapping" and "BF_RefractionMapping"
// compute one channel's coordinates from a camera as a reflected or a
// refracted look. All three work in the target's own frame.
#include <algorithm>
#include <cmath>

#include "BlockAccess.h"
#include "MeshVertices.h"
#include "MeshWaveBlocks.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXSceneParameterTypes.h"

namespace {

using toolbox::Strided;
using toolbox::UV;

constexpr float Pi = 3.14159265f;
constexpr uint32_t MappingBehaviorFlags = 0x4040000;

// Inputs and outputs are numbered separately, each in the order DeclarePins adds them.
enum Pins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };

// --- "BF MagnetMeshForm"

enum MagnetInputs { MagnetInput = 0, MaxDistanceInput, MinDistanceInput, StrengthInput };
// The setting is read through BoolLocal and takes the next number after the two locals, so
// declaring another local ahead of it would shift RippleSetting.
enum MagnetLocals { SavedLocal = 0, TimeLocal, RippleSetting };

// The pull at distance e from the magnet's sphere of radius a: rising from
// 0 at its centre to the strength at the near distance, falling back to 0
// at the far one.
float Pull(float e, float radius, float nearDistance, float farDistance, float strength)
{
    // With radius 1, near 0.5, far 5 and strength 1, e = -1 (the centre) gives 0 / 1.5 = 0 and e =
    // 0.5 gives 1.5 / 1.5 = 1.
    if (e <= nearDistance) {
        const float span = radius + nearDistance;
        return span != 0.0f ? (e + radius) / span * strength : 0.0f;
    }
    // Continuing those numbers, the slope is 1 / (0.5 - 5), about -0.222, so e = 2.75 gives 0.5
    // and e = 5 gives 0. Equal distances would divide by zero and get a flat 0 instead.
    const float slope = nearDistance != farDistance ? strength / (nearDistance - farDistance) : 0.0f;
    return (e - farDistance) * slope;
}

// Turns the distance between z and the time into whole degrees, 50 to a unit, and returns a factor
// between 0.7 and 1.3. For z = 9 and time 0 that is 450 degrees, wrapped to 90, hence 1.3. The
// pattern is mirrored around z = time and so travels along z as the time grows. A value that is
// not finite counts as 0 degrees and leaves the pull unchanged.
float RippleFactor(float z, float time)
{
    const double steps = std::fabs(std::trunc(static_cast<double>(std::fabs(z - time)) * 50.0));
    const double degrees = std::isfinite(steps) ? std::fmod(steps, 360.0) : 0.0;
    return 1.0f + 0.3f * std::sin(static_cast<float>(degrees) * Pi / 180.0f);
}

int RunMagnetMeshForm(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OX3dEntity* magnet = block.EntityInput(MagnetInput);
    const float farDistance = block.Input(MaxDistanceInput, 0.0f);
    const float nearDistance = block.Input(MinDistanceInput, 0.0f);
    const float strength = block.Input(StrengthInput, 0.0f);
    const bool ripple = block.BoolLocal(RippleSetting, false);
    float time = block.Local(TimeLocal, 0.0f);
    // The clock advances only with the ripple setting on, and does so before the checks below.
    if (ripple) {
        time += block.DeltaTime() * 0.01f;
        block.SetLocal(TimeLocal, time);
    }
    OXMesh* mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh || !magnet)
        return BlockAccess::Done;
    NuVector centre;
    magnet->GetPosition(&centre, target);
    const float radius = magnet->GetRadius();
    // Off is looked at before On and returns ahead of the vertex loop, so the mesh keeps its last
    // deformed shape; the saved one comes back through the callback.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    // On restarts the ripple and then falls through, so the first deformation happens in the same
    // run.
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        time = 0.0f;
        block.SetLocal(TimeLocal, time);
    }
    // Every run starts from the saved positions, not from the mesh's current ones; otherwise the
    // pull would add up from frame to frame.
    const std::vector<NuVector> saved = toolbox::SavedPositions(block.Behavior(), SavedLocal);
    // The mesh may hold a different number of vertices than were saved; the smaller count keeps
    // both indices in range.
    const int count = std::min(mesh->GetVertexCount(), static_cast<int>(saved.size()));
    for (int vertex = 0; vertex < count; ++vertex) {
        const NuVector& origin = saved[static_cast<size_t>(vertex)];
        const NuVector towards = centre - origin;
        const float distance = towards.Magnitude();
        const float e = distance - radius;
        // A vertex out of reach is written back at its saved place, which lets the surface relax
        // once the magnet moves away.
        NuVector moved = origin;
        if (e < farDistance) {
            float pull = Pull(e, radius, nearDistance, farDistance, strength);
            if (ripple)
                pull *= RippleFactor(origin.z, time);
            // Dividing by the distance makes the vertex travel exactly the pull: at distance 3
            // with the numbers used in Pull, e is 2 and the vertex moves about 0.667 towards the
            // centre. Very close to the centre the division is left out, as it could blow up.
            moved = distance > 0.0001f ? origin + towards * (pull / distance) : origin + towards * pull;
        }
        mesh->SetVertexPosition(vertex, &moved);
    }
    mesh->EditableVerticesMoved(1, 1);
    return BlockAccess::ActivateNextFrame;
}

// Supplies the positions RunMagnetMeshForm starts from: attaching, loading and editing save them,
// detaching and resetting put them back. Without a target mesh there is nothing to save or
// restore.
int MagnetMeshFormCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OXMesh* mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh)
        return 0;
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
    case OXCB_EDITED:
        toolbox::SavePositions(block.Behavior(), SavedLocal, *mesh);
        break;
    case OXCB_DETACH:
    case OXCB_RESET:
        // The mesh is told of moved vertices only if some were actually restored.
        if (toolbox::RestorePositions(block.Behavior(), SavedLocal, *mesh) > 0)
            mesh->EditableVerticesMoved(1, 1);
        break;
    default:
        break;
    }
    return 0;
}

// --- "BF_ReflectionMapping" and "BF_RefractionMapping"

enum MappingInputs { ChannelInput = 0, CameraInput, DepthInput, FactorInput };

// The argument is taken by value, so normalizing leaves the caller's vector as it was.
NuVector Unit(NuVector vector) { return vector.Normalize(); }

// Filled by PrepareMapping and valid for one run; the mappers write new coordinates through
// Coordinates and then call UVsChanged on Mesh.
struct MappedMesh
{
    OX3dEntity* Target = nullptr;
    OXMesh* Mesh = nullptr;
    NuVector Camera;
    Strided<NuVector> Positions;
    Strided<NuVector> Normals;
    Strided<UV> Coordinates;
    int Count = 0;
};

// The steps both mappers share up to the vertices; false with the result
// to give when there is nothing to map.
bool PrepareMapping(BlockAccess& block, MappedMesh& mapped, int& result)
{
    // The result follows how far the preparation gets: Done after Off or without a mesh,
    // TargetError without a target.
    result = BlockAccess::Done;
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return false;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    mapped.Target = block.Target();
    if (!mapped.Target) {
        result = BlockAccess::TargetError;
        return false;
    }
    const int channel = block.Input(ChannelInput, -1);
    OX3dEntity* camera = block.EntityInput(CameraInput);
    mapped.Mesh = mapped.Target->GetCurrentMesh();
    if (!mapped.Mesh)
        return false;
    // From here on a missing camera or an empty vertex range skips only this frame; the block
    // stays active and tries again on the next one.
    result = BlockAccess::ActivateNextFrame;
    if (!camera)
        return false;
    camera->GetPosition(&mapped.Camera, mapped.Target);
    mapped.Positions = toolbox::PositionsOf(*mapped.Mesh);
    mapped.Normals = toolbox::NormalsOf(*mapped.Mesh);
    mapped.Coordinates = toolbox::CoordinatesOf(*mapped.Mesh, channel);
    // Three separate ranges are walked with one index, so the shortest sets the limit.
    mapped.Count = std::min({ mapped.Positions.Count, mapped.Normals.Count, mapped.Coordinates.Count });
    return mapped.Count > 0;
}

int RunReflectionMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    MappedMesh mapped;
    int result = BlockAccess::Done;
    if (!PrepareMapping(block, mapped, result))
        return result;
    for (int vertex = 0; vertex < mapped.Count; ++vertex) {
        const NuVector& normal = mapped.Normals[vertex];
        const NuVector view = Unit(mapped.Camera - mapped.Positions[vertex]);
        // Mirrors the view direction about the normal. With normal (0, 1, 0) and view (0.6, 0.8,
        // 0) the dot product is 0.8 and the result (-0.6, 0.8, 0).
        const NuVector reflected = Unit(normal * (2.0f * normal.Dot(view)) - view);
        // Moves x and z from -1..1 into 0..1; the example above becomes u = 0.2 and v = 0.5.
        mapped.Coordinates[vertex] = UV{ (reflected.x + 1.0f) * 0.5f, (reflected.z + 1.0f) * 0.5f };
    }
    mapped.Mesh->UVsChanged();
    return BlockAccess::ActivateNextFrame;
}

int RunRefractionMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    MappedMesh mapped;
    int result = BlockAccess::Done;
    const float depth = block.Input(DepthInput, 10.0f);
    const float factor = block.Input(FactorInput, 0.95f);
    if (!PrepareMapping(block, mapped, result))
        return result;
    const NuBbox& box = mapped.Target->GetBoundingBox(1);
    const float width = box.Max.x - box.Min.x;
    const float length = box.Max.z - box.Min.z;
    for (int vertex = 0; vertex < mapped.Count; ++vertex) {
        const NuVector& position = mapped.Positions[vertex];
        const NuVector view = Unit(mapped.Camera - position);
        // The look direction, away from the camera, is bent against the normal by the factor; a
        // factor of 0 would leave it straight.
        const NuVector through = Unit(-(view + mapped.Normals[vertex] * factor));
        // A ray parallel to the floor never meets it.
        if (through.y == 0.0f)
            continue;
        // For a vertex at height 0, depth 10 and a ray straight down (y = -1), the reach is 10.
        const float reach = (position.y - depth) / through.y;
        // Measured from the box's maximum side: a hit at Max.x gives 0 and one at Min.x gives 1,
        // while hits beyond the box fall outside that range. A box without width gives 0 instead
        // of dividing by zero.
        const float u = width != 0.0f ? (box.Max.x - (position.x + reach * through.x)) / width : 0.0f;
        const float v = length != 0.0f ? (box.Max.z - (position.z + reach * through.z)) / length : 0.0f;
        mapped.Coordinates[vertex] = UV{ u, v };
    }
    mapped.Mesh->UVsChanged();
    return BlockAccess::ActivateNextFrame;
}

void DeclarePins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
}

} // namespace

OXERROR CreateMagnetMeshFormPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF MagnetMeshForm", [](OXBehaviorPrototype& prototype) {
        DeclarePins(prototype);
        prototype.DeclareInParameter("Magnet-Entity", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Max Distance", OXTYPE_FLOAT, "5.0");
        prototype.DeclareInParameter("Min Distance", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Strength", OXTYPE_FLOAT, "1");
        // Slot SavedLocal, which the callback fills and RunMagnetMeshForm reads.
        prototype.DeclareLocalParameter("VArray", OXTYPE_POINTER, "NULL");
        prototype.DeclareLocalParameter("Time", OXTYPE_FLOAT);
        prototype.DeclareSetting("Sinus-Deform?", OXTYPE_BOOL, "false");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunMagnetMeshForm);
        // The callback is registered for all messages and picks out the five it handles itself.
        prototype.SetBehaviorCallbackFct(MagnetMeshFormCallback, AllCallbackMessages);
    });
}

OXERROR CreateReflectionMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ReflectionMapping", [](OXBehaviorPrototype& prototype) {
        DeclarePins(prototype);
        // Channel and camera come first in both mappers, since PrepareMapping reads them by the
        // same numbers for either block.
        prototype.DeclareInParameter("MatChannel", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Camera", OXTYPE_3DENTITY);
        prototype.SetBehaviorFlags(MappingBehaviorFlags);
        prototype.SetFunction(RunReflectionMapping);
    });
}

OXERROR CreateRefractionMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_RefractionMapping", [](OXBehaviorPrototype& prototype) {
        DeclarePins(prototype);
        prototype.DeclareInParameter("MatChannel", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Camera", OXTYPE_3DENTITY);
        // Depth and factor follow the two shared inputs, and their defaults match the fallbacks in
        // RunRefractionMapping.
        prototype.DeclareInParameter("Depth", OXTYPE_FLOAT, "10.0");
        prototype.DeclareInParameter("Refractionfactor", OXTYPE_FLOAT, "0.95");
        prototype.SetBehaviorFlags(MappingBehaviorFlags);
        prototype.SetFunction(RunRefractionMapping);
    });
}
