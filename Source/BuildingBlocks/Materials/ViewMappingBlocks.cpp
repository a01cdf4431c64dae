// The mappings that follow the viewer. "Environment Mapping" hooks a
// callback that runs just before the next drawing of its object and maps
// the vertex normals (or the view rays they reflect) seen from a reference,
// the viewpoint unless one is given. "Screen Mapping" fixes the texture to a
// rectangle of the view: it maps from clip space now, or, to draw without
// perspective correction, replaces the object's next drawing with screen
// vertices of reciprocal w 1. The callbacks are temporary and hold the
// behaviour's id, so a behaviour gone before the frame is drawn is never
// reached; the blocks are meant to run every frame.
#include <cmath>
#include <cstdint>
#include <vector>

#include "BlockAccess.h"
#include "MappingFormulas.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "MaterialsPlugin.h"
#include "NuRect.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "ViewMapping.h"

namespace {

// The values are the input positions that CreateEnvironmentMappingPrototype declares, in the same
// order: channel, options, reference. Reordering one means reordering the other.
enum EnvironmentParameters { EnvironmentChannelParameter = 0, OptionsParameter, ReferenceParameter };
// These follow the declaration order in CreateScreenMappingPrototype in the same way.
enum ScreenParameters { ScreenChannelParameter = 0, ScreenRectangleParameter, RotationParameter };
// Position among the settings, counted apart from the inputs above; ScreenMapping reads it as a
// local.
constexpr int DisablePerspectiveSetting = 0;

// The mapping-options flags.
enum MappingOptions : uint32_t { FlipU = 1, FlipV = 2, UseRefOrientation = 4, ReflectiveMapping = 8 };
// Blocks below this version take the reference's own axes whatever their options say, so raising
// it changes how existing blocks map.
constexpr uint32_t ComputedAxesVersion = 0x00010005;
constexpr float EnvironmentRadius = 0.45f;

// Angles up to this size count as no rotation, which spares the rotated form of the formulas for
// them.
constexpr float SmallestRotation = 1.1920929e-7f;
// The components requested for the replacement drawing's vertices: a colour and one set of texture
// coordinates beside the position.
constexpr uint32_t ScreenDrawFlags = OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFF;
constexpr int Orthographic = 2;

// The reverse of BehaviorIdArgument: the pointer-sized argument is a number, not an address, and
// must not be dereferenced. Callers test the result for null, as the behaviour may be gone by the
// time the frame is drawn.
OXBehavior* BehaviorOf(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return OXBehavior::Cast(OXGetObject(context, id));
}

// A behaviour context for reading the inputs of a behaviour from a render
// callback.
OXBehaviorContext ReadingContext(OXBehavior& behavior, OXRenderContext* renderContext)
{
    // Just these three fields are set here, so code run on this context from a render callback
    // should not count on the rest of an ordinary behaviour context.
    OXBehaviorContext context;
    context.Behavior = &behavior;
    context.Context = behavior.GetOXContext();
    context.CurrentRenderContext = renderContext;
    return context;
}

// Both mapping blocks have one input and one output and work on a target; they differ in
// parameters and function.
void DeclareMapping(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.SetBehaviorFlags(TargetableBlock);
    prototype.SetFunction(function);
}

// The axes u and v follow, in world space: the reference's own, or the up
// direction made square to the line from the reference to the entity.
struct EnvironmentAxes
{
    NuVector U;
    NuVector V;
};

EnvironmentAxes WorldAxes(const BlockAccess& block, uint32_t options, OX3dEntity& reference, const NuVector& up,
                          OX3dEntity& entity)
{
    EnvironmentAxes axes;
    // The flag and the old version lead to the same branch; otherwise the axes depend on where the
    // entity stands relative to the reference.
    if ((options & UseRefOrientation) || block.Version() < ComputedAxesVersion) {
        reference.GetOrientation(nullptr, &axes.V, &axes.U, nullptr);
        axes.U.Normalize();
        axes.V.Normalize();
    } else {
        NuVector from;
        NuVector to;
        reference.GetPosition(&from);
        entity.GetPosition(&to);
        NuVector direction = to - from;
        direction.Normalize();
        // Removes from up its share along the direction. With up (0, 1, 0) and direction (0, 0.6,
        // 0.8) the dot is 0.6, which leaves (0, 0.64, -0.48), or (0, 0.8, -0.6) at unit length,
        // square to the direction.
        axes.V = up - up.Dot(direction) * direction;
        axes.V.Normalize();
        // V and direction are unit vectors at right angles, so the cross product already has
        // length 1.
        axes.U = NuVector::Cross(axes.V, direction);
    }
    if (options & FlipU)
        axes.U = -axes.U;
    // The test is the other way round from FlipU: V is negated by default. A normal along the
    // unflipped V then gets v = 0.5 - 0.45 = 0.05, and with FlipV set 0.95.
    if (!(options & FlipV))
        axes.V = -axes.V;
    return axes;
}

// The world axes in the entity's frame, scaled to the radius that keeps
// coordinates of unit normals within [0.05, 0.95].
NuVector EntityAxis(OX3dEntity& entity, const NuVector& world)
{
    NuVector local;
    // Bringing the two axes into the entity's frame once lets the vertex loops use the mesh's
    // local normals as they are.
    entity.InverseTransformVector(&local, &world);
    // A scaled entity changes the length of the transformed vector; without this the scale would
    // leak into the coordinates and push them out of their range.
    local.Normalize();
    return local * EnvironmentRadius;
}

} // namespace

// Reads the behaviour's inputs at drawing time, derives the two axes, then writes one coordinate
// pair per vertex into the mesh. If the behaviour, entity, viewpoint, mesh or a needed vertex
// array is missing it returns with the coordinates as they were.
void MapEnvironmentBeforeDrawing(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OXBehavior* behavior = BehaviorOf(renderContext, argument);
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (!behavior || !entity)
        return;
    const OXBehaviorContext reading = ReadingContext(*behavior, renderContext);
    const BlockAccess block(reading);
    const int channel = block.Input(EnvironmentChannelParameter, -1);
    const auto options = static_cast<uint32_t>(block.Input(OptionsParameter, 0));
    // A given reference is used with the world's y axis as up. The viewpoint brings its own up
    // axis instead, so the mapping follows a rolling camera.
    NuVector up = NuVector::axisY();
    OX3dEntity* reference = block.EntityInput(ReferenceParameter);
    if (!reference) {
        reference = renderContext->GetViewpoint();
        if (!reference)
            return;
        up = reference->GetWorldMatrix().GetRow(1);
    }
    const EnvironmentAxes world = WorldAxes(block, options, *reference, up, *entity);
    const NuVector u = EntityAxis(*entity, world.U);
    const NuVector v = EntityAxis(*entity, world.V);

    OXMesh* mesh = entity->GetCurrentMesh();
    if (!mesh)
        return;
    const int count = mesh->GetVertexCount();
    const StridedVectors normals = NormalsOf(*mesh);
    const StridedCoordinates coordinates = CoordinatesOf(*mesh, channel);
    if (count <= 0 || !normals || !coordinates)
        return;
    if (!(options & ReflectiveMapping)) {
        // The dot product lies within 0.45 of zero for a unit normal. One pointing along u gives
        // (0.95, 0.5), one pointing the opposite way (0.05, 0.5).
        for (int index = 0; index < count; ++index)
            coordinates[index] = { u.Dot(normals[index]) + 0.5f, v.Dot(normals[index]) + 0.5f };
    } else {
        NuVector eye;
        // Asked for in the entity's frame, because the mesh positions it is combined with below
        // are local too.
        reference->GetPosition(&eye, entity);
        const StridedVectors positions = PositionsOf(*mesh);
        if (!positions)
            return;
        for (int index = 0; index < count; ++index) {
            NuVector ray = Reflect(eye - positions[index], normals[index]);
            // The ray is as long as the distance from vertex to eye. At unit length it falls in
            // the same coordinate range as a normal does.
            ray.Normalize();
            coordinates[index] = { u.Dot(ray) + 0.5f, v.Dot(ray) + 0.5f };
        }
    }
    // Both branches write straight into the mesh's array, so the mesh has to be told afterwards.
    mesh->UVsChanged();
}

namespace {

// Maps nothing itself: it registers the callback for the next drawing, by which time the viewpoint
// and the entity may have moved on. The switch comes before the target test, so it also happens
// when TargetError is returned.
int EnvironmentMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    target->AddPreRenderCallback(MapEnvironmentBeforeDrawing, BehaviorIdArgument(block.Behavior()), 1);
    return BlockAccess::Done;
}

// The rectangle input, in fractions of the view, with its rotation. Sine and cosine are worked out
// once here, as both users apply them per vertex.
struct ScreenRectangle
{
    NuRect Rect;
    float Rotation = 0.0f;
    bool Rotated = false;
    float Cos = 1.0f;
    float Sin = 0.0f;
};

ScreenRectangle ScreenRectangleOf(const BlockAccess& block)
{
    ScreenRectangle screen;
    // Without a readable input the rectangle is the whole view.
    screen.Rect = block.Input(ScreenRectangleParameter, NuRect(0.0f, 0.0f, 1.0f, 1.0f));
    screen.Rotation = block.Input(RotationParameter, 0.0f);
    screen.Rotated = std::fabs(screen.Rotation) > SmallestRotation;
    screen.Cos = std::cos(screen.Rotation);
    screen.Sin = std::sin(screen.Rotation);
    return screen;
}

// Homogeneous copies of the positions, as the transform reads four floats.
std::vector<float> HomogeneousPositions(OXMesh& mesh, int count)
{
    const StridedVectors positions = PositionsOf(mesh);
    // Filling with 1 sets each w; the loop then overwrites x, y and z. Four floats per vertex make
    // the 16-byte stride given to the transform.
    std::vector<float> homogeneous(static_cast<size_t>(count) * 4, 1.0f);
    for (int index = 0; positions && index < count; ++index) {
        const NuVector& position = positions[index];
        homogeneous[static_cast<size_t>(index) * 4] = position.x;
        homogeneous[static_cast<size_t>(index) * 4 + 1] = position.y;
        homogeneous[static_cast<size_t>(index) * 4 + 2] = position.z;
    }
    return homogeneous;
}

// Coordinates from clip space: a vertex whose clip z leaves no finite
// perspective scale keeps its coordinates.
int MapFromClipSpace(BlockAccess& block, OX3dEntity& target, OXMesh& mesh)
{
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::ContextError;
    // A negative count would turn into a huge size once cast for the buffers below.
    const int count = std::max(mesh.GetVertexCount(), 0);
    std::vector<float> homogeneous = HomogeneousPositions(mesh, count);
    std::vector<float> clip(static_cast<size_t>(count) * 4, 0.0f);
    std::vector<float> screen(static_cast<size_t>(count) * 4, 0.0f);
    OXTransformVertexData transform;
    transform.InVertices = homogeneous.data();
    transform.InStride = 16;
    transform.OutVertices = clip.data();
    transform.OutStride = 16;
    transform.ScreenVertices = screen.data();
    transform.ScreenStride = 16;
    if (count > 0)
        renderContext->TransformVertices(count, &transform, &target);

    const ScreenRectangle rectangle = ScreenRectangleOf(block);
    // Projected coordinates run from -1 to 1, a span of 2, so half the width spreads them over the
    // whole rectangle.
    const float halfWidth = (rectangle.Rect.right - rectangle.Rect.left) * 0.5f;
    const float halfHeight = (rectangle.Rect.bottom - rectangle.Rect.top) * 0.5f;
    OXCamera* camera = renderContext->GetAttachedCamera();
    // The projection type comes from the attached camera; without one the coordinates stay as they
    // are and the block still reports success.
    if (!camera)
        return BlockAccess::Done;
    const bool orthographic = camera->GetProjectionType() == Orthographic;
    const StridedCoordinates coordinates = CoordinatesOf(mesh, block.Input(ScreenChannelParameter, -1));
    if (!coordinates)
        return BlockAccess::Done;
    for (int index = 0; index < count; ++index) {
        const float* vertex = &clip[static_cast<size_t>(index) * 4];
        // The divisor is clip z, taken without its sign. An orthographic view has no perspective
        // to divide out.
        const float scale = orthographic ? 1.0f : std::fabs(1.0f / vertex[2]);
        if (!std::isfinite(scale))
            continue;
        // With the full rectangle, a vertex at clip x 2 and z 4 has scale 0.25, so p = 0.5 * 0.25
        // * 2 = 0.25 and u = -0.25. The view's edges at -1 and 1 give u = -1 and 0, one texture
        // width across.
        const float p = halfWidth * scale * vertex[0] + rectangle.Rect.left;
        const float q = rectangle.Rect.top - halfHeight * scale * vertex[1];
        if (rectangle.Rotated)
            coordinates[index] = { rectangle.Cos * p + rectangle.Sin * q - 0.5f,
                                   -rectangle.Sin * p + rectangle.Cos * q - 0.5f };
        else
            coordinates[index] = { p - 0.5f, q - 0.5f };
    }
    mesh.UVsChanged();
    return BlockAccess::Done;
}

} // namespace

// The entity in place of its own drawing: screen vertices with reciprocal
// w 1, so that the texture is interpolated without perspective, mapped on
// the rectangle's pixels. A rectangle of no width or height maps, and so
// draws, nothing.
void DrawMappedOnScreen(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OXBehavior* behavior = BehaviorOf(renderContext, argument);
    OX3dEntity* entity = OX3dEntity::Cast(object);
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    if (!behavior || !mesh)
        return;
    const int count = mesh->GetVertexCount();
    const int faceCount = mesh->GetFaceCount();
    uint16_t* faces = mesh->GetFaceIndices();
    // The record and its arrays come from the render context and are filled in place; nothing here
    // frees them. The colour array is optional, hence its separate test in the loop.
    OXDrawPrimitiveData* record = renderContext->GetDrawPrimitiveStructure(ScreenDrawFlags, count);
    if (count <= 0 || !record || !record->PositionPtr || !record->TexCoordPtr)
        return;
    std::vector<float> homogeneous = HomogeneousPositions(*mesh, count);
    std::vector<float> clip(static_cast<size_t>(count) * 4, 0.0f);
    OXTransformVertexData transform;
    transform.InVertices = homogeneous.data();
    transform.InStride = 16;
    transform.OutVertices = clip.data();
    transform.OutStride = 16;
    // Screen positions go directly into the record at its own stride, while the clip positions
    // land in a local buffer.
    transform.ScreenVertices = record->PositionPtr;
    transform.ScreenStride = record->PositionStride;
    renderContext->TransformVertices(count, &transform, entity);

    const OXBehaviorContext reading = ReadingContext(*behavior, renderContext);
    const ScreenRectangle rectangle = ScreenRectangleOf(BlockAccess(reading));
    NuRect view;
    renderContext->GetViewRect(&view);
    const float width = view.right - view.left;
    const float height = view.bottom - view.top;
    // From fractions of the view to pixels, the unit of the transformed positions. In a view 800
    // wide from 0, a rectangle from 0.25 to 0.75 starts at 200 and is 400 wide, so a vertex at x
    // 300 gets u = (300 - 200) / 400 = 0.25.
    const float left = view.left + rectangle.Rect.left * width;
    const float top = view.top + rectangle.Rect.top * height;
    const float pixelsWide = (rectangle.Rect.right - rectangle.Rect.left) * width;
    const float pixelsHigh = (rectangle.Rect.bottom - rectangle.Rect.top) * height;
    if (pixelsWide == 0.0f || pixelsHigh == 0.0f)
        return;
    const float perPixelX = 1.0f / pixelsWide;
    const float perPixelY = 1.0f / pixelsHigh;

    Strided<float, unsigned char> positions{ static_cast<unsigned char*>(record->PositionPtr),
                                             static_cast<uint32_t>(record->PositionStride) };
    // The coordinates are written to the record, so this way of mapping leaves the mesh's own
    // coordinates unchanged.
    Strided<TextureCoordinate, unsigned char> coordinates{ static_cast<unsigned char*>(record->TexCoordPtr),
                                                           static_cast<uint32_t>(record->TexCoordStride) };
    Strided<uint32_t, unsigned char> colors{ static_cast<unsigned char*>(record->ColorPtr),
                                             static_cast<uint32_t>(record->ColorStride) };
    for (int index = 0; index < count; ++index) {
        float* position = &positions[index];
        const float across = (position[0] - left) * perPixelX;
        const float down = (position[1] - top) * perPixelY;
        if (rectangle.Rotated) {
            // Moving the middle of the rectangle to the origin and back makes it the centre of the
            // rotation.
            const float u = across - 0.5f;
            const float v = down - 0.5f;
            coordinates[index] = { rectangle.Cos * u + rectangle.Sin * v + 0.5f,
                                   -rectangle.Sin * u + rectangle.Cos * v + 0.5f };
        } else {
            coordinates[index] = { across, down };
        }
        position[3] = 1.0f;
        // White leaves the texture's colours as they are where the two are multiplied.
        if (colors)
            colors[index] = OpaqueWhite;
    }
    // One material serves the whole drawing, which is why ScreenMapping insists on exactly one.
    if (OXMaterial* material = mesh->GetMaterial(0))
        material->SetAsCurrent(renderContext, 0, 0);
    if (faces && faceCount > 0)
        renderContext->DrawPrimitive(NU_TRIANGLELIST, faces, faceCount * 3, record);
}

namespace {

// Runs just before the object is drawn and hands the same id on to the drawing callback. If the
// behaviour is gone, nothing is installed and the object draws itself as usual.
void ReplaceDrawing(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    if (object && BehaviorOf(renderContext, argument))
        object->SetRenderCallback(DrawMappedOnScreen, argument);
}

// Takes the replacement off after the drawing, so that it lasts one frame. It needs no behaviour,
// and so also cleans up when that has disappeared in between.
void RestoreDrawing(OXRenderContext*, OXRenderObject* object, void*)
{
    if (object)
        object->RemoveRenderCallback();
}

// Chooses between mapping the mesh at once from clip space and registering callbacks that replace
// the next drawing.
int ScreenMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::Done;
    if (!block.BoolLocal(DisablePerspectiveSetting, false))
        return MapFromClipSpace(block, *target, *mesh);
    // DrawMappedOnScreen sets material 0 and draws all faces in one call, so further materials
    // would be lost.
    if (mesh->GetMaterialCount() != 1) {
        block.Context()->OutputToConsole("There must be only one material for disabling perspective correction", 1);
        return BlockAccess::NoFunction;
    }
    // The two belong together: without the second, the object would keep the replacement drawing
    // after this frame.
    target->AddPreRenderCallback(ReplaceDrawing, BehaviorIdArgument(block.Behavior()), 1);
    target->AddPostRenderCallback(RestoreDrawing, nullptr, 1);
    return BlockAccess::Done;
}

} // namespace

// The id is widened to pointer size before the cast; BehaviorOf undoes both steps.
void* BehaviorIdArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

// The declaration order fixes the indices in EnvironmentParameters. The channel's default of -1
// equals the fallback used when the callback reads it.
OXERROR CreateEnvironmentMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Environment Mapping", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Options", MATERIALS_TYPE_MAPPINGOPTIONS, "Use Ref Orientation");
        prototype.DeclareInParameter("Projection Ref", OXTYPE_3DENTITY);
        DeclareMapping(prototype, EnvironmentMapping);
    });
}

// Inputs follow ScreenParameters; the setting has an index of its own, DisablePerspectiveSetting.
OXERROR CreateScreenMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Screen Mapping", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Screen UVs", OXTYPE_RECT, "(0.0,0.0),(1.0,1.0)");
        prototype.DeclareInParameter("Rotation", OXTYPE_ANGLE);
        prototype.DeclareSetting("Disable Perspective Correction", OXTYPE_BOOL, "FALSE");
        DeclareMapping(prototype, ScreenMapping);
    });
}
