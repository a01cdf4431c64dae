// "Noise", "Sine Deform", "Texture Displace" and "Vertex Translate": each
// moves every vertex of the target's current mesh by an amount of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "LODNumbers.h"
#include "MeshAccess.h"
#include "MeshDeformTypes.h"
#include "MeshPrototype.h"
#include "MeshReset.h"
#include "Nu2DVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPatchMesh.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "OXUtilities.h"
#include "PerlinNoise3.h"

namespace {

constexpr float TwoPi = 6.28318530717959f;

// The stride counts bytes, so the base is stepped as unsigned char before the cast. No bounds are
// checked here: the caller keeps the index below the mesh's vertex count.
template <class T>
T& At(void* base, uint32_t stride, int index)
{
    return *reinterpret_cast<T*>(static_cast<unsigned char*>(base) + static_cast<size_t>(index) * stride);
}

// Looks in the scene of the running behavior first, then in the context's current scene. Null
// means there is nothing to restore from, and callers then skip the restore.
OXStateChunk* InitialValue(const BlockAccess& block, OXMesh& mesh)
{
    OXScene* scene = block.BehaviorContext().CurrentScene;
    if (!scene && block.Context())
        scene = block.Context()->GetCurrentScene();
    return scene ? scene->GetObjectInitialValue(&mesh) : nullptr;
}

// Each coordinate is offset by noise sampled at the other two, with the seed choosing the slice
// through the third dimension. An axis component of 0 leaves its coordinate alone. With the reset
// off, offsets pile up from run to run.
int Noise(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = TargetCurrentMesh(block);
    if (!mesh)
        return BlockAccess::Done;
    float seed = 0.1f;
    // The input may carry an integer type, so its GUID decides how the value is read; an int's
    // bits taken as a float would give an unrelated number.
    OXParameterIn* seedInput = block.Behavior().GetInputParameter(0);
    if (seedInput && seedInput->GetGUID() == OXTYPE_INT)
        seed = static_cast<float>(block.Input<int>(0, 0));
    else
        seed = block.Input(0, seed);
    const float depth = seed * 0.01f;
    const float scale = block.Input(1, 0.0f);
    const NuVector axis = block.Input(2, NuVector(0, 0, 0));
    if (block.Input<int>(3, 1))
        RestoreMeshFromInitialValue(block, *mesh, 0);
    uint32_t stride = 0;
    void* vertices = mesh->GetEditableVertices(&stride);
    const int count = vertices ? mesh->GetEditableVertexCount() : 0;
    const PerlinNoise3& noise = PerlinNoise3::Shared();
    for (int index = 0; index < count; ++index) {
        NuVector& position = At<NuVector>(vertices, stride, index);
        // The samples are computed before any coordinate is written, because position refers into
        // the mesh and the y and z offsets would otherwise depend on the x just moved.
        const float x = position.x * scale + 0.5f;
        const float y = position.y * scale + 0.5f;
        const float z = position.z * scale + 0.5f;
        position.x += axis.x * noise.Noise(y, z, depth);
        position.y += axis.y * noise.Noise(x, z, depth);
        position.z += axis.z * noise.Noise(x, y, depth);
    }
    mesh->EditableVerticesMoved(1, 1);
    block.Switch();
    return BlockAccess::Done;
}

// Sets the clock in local 0 back to zero, so the wave starts again at phase 0. Attaching does this
// only when the target has a current mesh.
int SineDeformCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const float zero = 0.0f;
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
        if (TargetCurrentMesh(block))
            block.SetLocal(0, zero);
        break;
    case OXCB_RESET:
    case OXCB_LOAD:
        block.SetLocal(0, zero);
        break;
    default:
        break;
    }
    return 0;
}

// Adds cos(phase + p) * p * axis * magnitude to each coordinate p, so points at 0 stay put and
// distant ones swing further. At phase 0 with axis and magnitude 1, x = 0.5 becomes 0.5 + 0.8776 *
// 0.5, about 0.939.
int SineDeform(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = TargetCurrentMesh(block);
    if (!mesh)
        return BlockAccess::TargetError;
    float time = block.Local(0, 0.0f);
    const NuVector axis = block.Input(0, NuVector(0, 0, 0));
    const float magnitude = block.Input(1, 0.0f);
    const float waveLength = block.Input(2, 0.0f);
    // Without the reset each run deforms vertices that are already deformed, so the wave builds up
    // instead of swinging around the initial shape.
    if (block.Input<int>(3, 1)) {
        if (block.Version() >= MeshBlockVersion2) {
            if (OXStateChunk* initial = InitialValue(block, *mesh))
                OXReadObjectState(mesh, initial);
        } else {
            RestoreMeshFromInitialValue(block, *mesh, 1);
        }
    }
    uint32_t stride = 0;
    void* vertices = mesh->GetEditableVertices(&stride);
    const int count = vertices ? mesh->GetEditableVertexCount() : 0;
    const float phase = waveLength * time;
    for (int index = 0; index < count; ++index) {
        NuVector& p = At<NuVector>(vertices, stride, index);
        p = NuVector(p.x + std::cos(phase + p.x) * p.x * axis.x * magnitude,
                     p.y + std::cos(phase + p.y) * p.y * axis.y * magnitude,
                     p.z + std::cos(phase + p.z) * p.z * axis.z * magnitude);
    }
    time += context.DeltaTime * 0.001f;
    // Taking one period off keeps time small without a visible jump, as cosine repeats every
    // TwoPi. With a wave length of 2, time 3.2 means phase 6.4; it drops to about 0.0584, phase
    // 0.1168. A wave length of 0 fails the test, so the division is never by zero.
    if (time * waveLength > TwoPi)
        time -= TwoPi / waveLength;
    block.SetLocal(0, time);
    mesh->EditableVerticesMoved(1, 1);
    block.Switch();
    return BlockAccess::Done;
}

// A corner brought into [0, size] as repeated steps of the size would;
// values that are not finite count as 0.
float WrapCorner(float value, float size)
{
    if (!std::isfinite(value))
        return 0.0f;
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by one size:
    // with size 256, -1 becomes 255 and -300 becomes 212.
    if (value < 0.0f) {
        value = std::fmod(value, size);
        if (value < 0.0f)
            value += size;
    } else if (value > size) {
        // A value equal to the size is kept, so higher multiples land there too: with size 256,
        // 512 becomes 256 and 300 becomes 44.
        value = std::fmod(value, size);
        if (value == 0.0f)
            value = size;
    }
    return value;
}

float Fraction(float coordinate)
{
    if (!std::isfinite(coordinate))
        return 0.0f;
    float fraction = coordinate - std::trunc(coordinate);
    // A tiny negative fraction can round up to exactly 1 here, so the caller still has to clamp
    // the texel index.
    if (fraction < 0.0f)
        fraction += 1.0f;
    return fraction;
}

// One shape for all block versions. The initial values stand for whatever an older layout lacks:
// before version 3 there is no reset, normals are recomputed and only y is written.
struct DisplaceSettings
{
    float Scales[4] = {}; // red, green, blue, alpha
    Nu2DVector Minimum = Nu2DVector(0.0f, 0.0f);
    Nu2DVector Maximum = Nu2DVector(-1.0f, -1.0f);
    int Reset = 0;
    int NormalRecalculation = 1;
    int ThreeD = 0;
};

// The version decides what an input index means: input 2 is a component number before version 2
// and the green scale from then on. A change of layout needs a version check of its own, or older
// blocks would read the wrong inputs.
DisplaceSettings ReadDisplaceSettings(const BlockAccess& block)
{
    DisplaceSettings settings;
    if (block.Version() < MeshBlockVersion2) {
        const float scale = block.Input(1, 0.0f);
        const int component = block.Input<int>(2, 0);
        // Component 0, 1 or 2 picks red, green or blue. Any other number leaves all scales, and so
        // the displacement, at 0.
        if (component >= 0 && component < 3)
            settings.Scales[component] = scale;
        settings.Minimum = block.Input(3, settings.Minimum);
        settings.Maximum = block.Input(4, settings.Maximum);
        return settings;
    }
    for (int channel = 0; channel < 4; ++channel)
        settings.Scales[channel] = block.Input(1 + channel, 0.0f);
    settings.Minimum = block.Input(5, settings.Minimum);
    settings.Maximum = block.Input(6, settings.Maximum);
    if (block.Version() >= MeshBlockVersion3) {
        settings.Reset = block.Input<int>(7, 0);
        settings.NormalRecalculation = block.Input<int>(8, 1);
        settings.ThreeD = block.Local<int>(0, 0);
    }
    return settings;
}

// The start and extent of one side of the source rectangle.
void Span(float minimum, float maximum, float size, float& start, float& extent)
{
    // Wrapping comes first, so negative corners count from the far edge: 0 and -1 on a side of 256
    // become 0 and 255, which gives start 0 and extent 255.
    minimum = WrapCorner(minimum, size);
    maximum = WrapCorner(maximum, size);
    if (maximum < minimum) {
        start = 0.0f;
        extent = minimum - maximum;
    } else {
        start = minimum;
        extent = maximum - minimum;
    }
}

// Finds one texel per vertex through its UV and turns the weighted channel sum into a
// displacement. Once the surface lock has given a pointer, each way out has to release it,
// including the early returns.
int TextureDisplace(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = TargetCurrentMesh(block);
    if (!mesh)
        return BlockAccess::TargetError;
    auto* texture = dynamic_cast<OXTexture*>(block.ObjectInput(0));
    if (!texture)
        return BlockAccess::ParameterError;
    const int slot = texture->GetCurrentSlot();
    const auto* pixels = reinterpret_cast<const uint32_t*>(texture->LockSurfacePtr(slot));
    if (!pixels)
        return BlockAccess::Done;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    uint32_t uvStride = 0;
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    void* uvs = mesh->GetTextureCoordinatesPtr(&uvStride, -1);
    void* positions = mesh->GetPositionsPtr(&positionStride);
    if (width <= 0 || height <= 0 || !uvs || !positions) {
        texture->ReleaseSurfacePtr(slot);
        return BlockAccess::Done;
    }
    const DisplaceSettings settings = ReadDisplaceSettings(block);
    // UV and position pointers are fetched again after the reload, so the loop does not depend on
    // arrays from before it. In 3D mode normals are rebuilt first, because the displacement
    // follows them.
    if (settings.Reset && !OXPatchMesh::Cast(mesh)) {
        if (OXStateChunk* initial = InitialValue(block, *mesh))
            mesh->LoadVertices(initial);
        if (settings.ThreeD)
            mesh->BuildNormals();
        uvs = mesh->GetTextureCoordinatesPtr(&uvStride, -1);
        positions = mesh->GetPositionsPtr(&positionStride);
    }
    void* normals = mesh->GetNormalsPtr(&normalStride);
    if (!uvs || !positions || (settings.ThreeD && !normals)) {
        texture->ReleaseSurfacePtr(slot);
        return BlockAccess::Done;
    }
    float x0 = 0.0f;
    float w = 0.0f;
    float y0 = 0.0f;
    float h = 0.0f;
    Span(settings.Minimum.x, settings.Maximum.x, static_cast<float>(width), x0, w);
    Span(settings.Minimum.y, settings.Maximum.y, static_cast<float>(height), y0, h);
    const int count = mesh->GetVertexCount();
    for (int index = 0; index < count; ++index) {
        const float* uv = &At<float>(uvs, uvStride, index);
        // A u of 1.25 with start 0 and extent 255 gives 63.75 before the conversion to int. The
        // clamp covers a fraction rounded up to 1 and a corner equal to the size, which would pass
        // the last column.
        const int column = std::clamp(ClampToInt(static_cast<double>(Fraction(uv[0]) * w + x0)), 0, width - 1);
        const int row = std::clamp(ClampToInt(static_cast<double>(Fraction(uv[1]) * h + y0)), 0, height - 1);
        const uint32_t pixel =
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
        // Channels weigh in as 0 to 255, not 0 to 1. Pixel 0xFF804000 with all scales at 0.1 gives
        // 12.8 + 6.4 + 0 + 25.5 = 44.7.
        const float displacement = static_cast<float>((pixel >> 16) & 0xFF) * settings.Scales[0] +
                                   static_cast<float>((pixel >> 8) & 0xFF) * settings.Scales[1] +
                                   static_cast<float>(pixel & 0xFF) * settings.Scales[2] +
                                   static_cast<float>(pixel >> 24) * settings.Scales[3];
        NuVector& position = At<NuVector>(positions, positionStride, index);
        // 3D mode adds to the position, so runs without a reset accumulate. Flat mode overwrites
        // y, making the texture a height map over x and z.
        if (settings.ThreeD)
            position = position + At<NuVector>(normals, normalStride, index) * displacement;
        else
            position.y = displacement;
    }
    // Normals depend on the final positions, and rebuilding them inside the loop would also alter
    // the directions still in use.
    if (settings.NormalRecalculation)
        mesh->BuildNormals();
    mesh->PositionsChanged();
    texture->ReleaseSurfacePtr(slot);
    block.Switch();
    return BlockAccess::Done;
}

// Reset brings the initial vertices back and In shifts the chosen range. Reset wins when both pins
// are active.
int VertexTranslate(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OXMesh* mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh)
        return BlockAccess::TargetError;
    if (block.IsActive(1)) {
        if (block.Version() >= MeshBlockVersion2) {
            if (OXStateChunk* initial = InitialValue(block, *mesh))
                mesh->LoadVertices(initial);
        } else {
            OXParameterLocal* buffer = block.Behavior().GetLocalParameter(0);
            if (!buffer || !buffer->GetReadDataPtr(0))
                return BlockAccess::Done;
            RestoreMeshFromInitialValue(block, *mesh, 0);
        }
        block.Behavior().ActivateInput(1, 0);
    } else {
        NuVector translation = block.Input(2, NuVector(0, 0, 0));
        const int start = block.Input<int>(0, 0);
        const int count = block.Input<int>(1, 0);
        OX3dEntity* referential = OX3dEntity::Cast(block.ObjectInput(3));
        // The vector is given in the referential's frame but the vertices lie in the target's, so
        // it is converted unless both are the same entity.
        if (referential != target)
            target->InverseTransformVector(&translation, &translation, referential);
        const int total = mesh->GetEditableVertexCount();
        // The sum is formed in 64 bits because 10 + 2147483647, for example, does not fit an int.
        // Once the test passes, the int sum in the loop cannot overflow. A start equal to the
        // total is accepted with a count of 0 and moves nothing.
        if (start < 0 || count < 0 || start > total ||
            static_cast<int64_t>(start) + static_cast<int64_t>(count) > static_cast<int64_t>(total)) {
            if (block.Context())
                block.Context()->OutputToConsole("Bad vertices number...", 1);
            return BlockAccess::ParameterError;
        }
        uint32_t stride = 0;
        void* vertices = mesh->GetEditableVertices(&stride);
        for (int index = start; vertices && index < start + count; ++index)
            At<NuVector>(vertices, stride, index) = At<NuVector>(vertices, stride, index) + translation;
        block.Behavior().ActivateInput(0, 0);
    }
    mesh->EditableVerticesMoved(1, 0);
    block.Behavior().ActivateOutput(0, 1);
    return BlockAccess::Done;
}

} // namespace

// Declaration order sets the indexes Noise reads: 0 seed, 1 scale, 2 axis, 3 reset.
OXERROR CreateNoisePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Noise", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Seed", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Scale", OXTYPE_FLOAT, "50.0");
        prototype.DeclareInParameter("Axis", OXTYPE_VECTOR, "0.1,0,0");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "TRUE");
        prototype.DeclareLocalParameter("data", OXTYPE_BUFFER);
        FinishMeshPrototype(prototype, Noise, TargetableBlock, DeformerCallback);
    });
}

// Time has to stay the first local, since SineDeform and its callback both address it as local 0.
OXERROR CreateSineDeformPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Sine Deform", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Deform Axis", OXTYPE_VECTOR, "1,1,1");
        prototype.DeclareInParameter("Magnitude", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Wave Length", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "TRUE");
        prototype.DeclareLocalParameter("Time", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("Vertex Array", OXTYPE_BUFFER);
        FinishMeshPrototype(prototype, SineDeform, TargetableBlock, SineDeformCallback);
    });
}

// Declares only the newest layout, the one ReadDisplaceSettings expects from version 3 on.
OXERROR CreateTextureDisplacePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Texture Displace", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Red Scale", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Green Scale", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Blue Scale", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Alpha Scale", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Min Texture Source Rectangle", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("Max Texture Source Rectangle", OXTYPE_2DVECTOR, "-1,-1");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Normal Recalculation", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("3D Displacement", OXTYPE_BOOL, "TRUE");
        FinishMeshPrototype(prototype, TextureDisplace);
    });
}

// VertexTranslate tests Reset as pin 1, and its older reset path expects the buffer at local 0.
OXERROR CreateVertexTranslatePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Vertex Translate", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Vertex Start Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Vertex Count", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Translation Vector", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Translation Referential", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("Vertex Array", OXTYPE_BUFFER);
        FinishMeshPrototype(prototype, VertexTranslate, TargetableBlock, DeformerCallback);
    });
}
