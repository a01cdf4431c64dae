/*
 * Turns an entity so that a chosen local direction faces the current viewpoint, and can then
 * adjust its distance or size so that its texture keeps a steady size on screen. A local frame is
 * picked from a mesh face or from the input pins, and combined with the viewer's axes into a world
 * matrix. That matrix is applied to the entity or put on the output pin. The texture step comes
 * last because it projects points through the entity's current placement to measure the texture in
 * pixels.
 */
#include "BillboardBlock.h"

#include <cmath>

#include "Nu2DVector.h"
#include "NuMatrix.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// The values are pin indices and must follow the order of the DeclareInParameter calls in
// CreateBillboardPrototype.
enum BillboardInput {
    FaceIndexInput = 0,
    LocalDirInput = 1,
    LocalUpInput = 2,
    TextureFactorInput = 3,
    ApplyTransformationInput = 4,
    ScaleInsteadOfMoveInput = 5,
};

NuVector Unit(NuVector vector)
{
    vector.Normalize();
    return vector;
}

bool IsNearZero(float value) { return std::fabs(value) <= NuEpsilon; }

// A point of the textured face and its v coordinate, in the entity's frame.
struct TexturedPoint
{
    NuVector Position;
    float V = 0.0f;
};

// The local frame that is to face the viewer, and the texture whose
// texels are to keep their size on screen (none: no texture ratio).
struct BillboardFrame
{
    // These defaults stand when the face index is beyond the mesh's last face: Z faces the viewer,
    // Y is up, and no texture means no ratio step.
    NuVector Direction = NuVector(0.0f, 0.0f, 1.0f);
    NuVector Up = NuVector(0.0f, 1.0f, 0.0f);
    OXTexture* Texture = nullptr;
    TexturedPoint Points[3];
};

struct Viewer
{
    // Billboard stops when this is null, so the helpers that receive a Viewer use it unchecked.
    OX3dEntity* Entity = nullptr;
    NuVector Direction;
    NuVector Up;
    NuVector Right;
};

// The texture's upward direction on a face: against the direction in
// which v grows. False when the texture coordinates give no direction.
bool TextureUp(const TexturedPoint (&points)[3], const float (&u)[3], NuVector& up)
{
    // Both edges are sums of a step along u and a step along v. Weighting them with du2 and du1
    // cancels the u part, and dividing by the denominator leaves the movement per unit of v. With
    // (u,v) of (0,1), (0,0), (1,0) at (0,0), (0,1), (1,1), the denominator is -1, the movement
    // (0,-1) and up (0,1).
    const NuVector first = points[1].Position - points[0].Position;
    const NuVector second = points[2].Position - points[0].Position;
    const float du1 = u[1] - u[0], dv1 = points[1].V - points[0].V;
    const float du2 = u[2] - u[0], dv2 = points[2].V - points[0].V;
    const float denominator = dv1 * du2 - dv2 * du1;
    // Zero when the three coordinates lie on one line in texture space; up is then left untouched
    // for the caller to fill.
    if (IsNearZero(denominator))
        return false;
    up = -Unit((first * du2 - second * du1) * (1.0f / denominator));
    return true;
}

void FaceFrame(OXMesh& mesh, int face, BillboardFrame& frame)
{
    // A face without a normal keeps the default Z direction.
    if (const NuVector* normal = mesh.GetFaceNormal(face))
        frame.Direction = *normal;
    int corners[3] = { 0, 0, 0 };
    mesh.GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
    float u[3] = {};
    for (int corner = 0; corner < 3; ++corner) {
        mesh.GetVertexPosition(corners[corner], &frame.Points[corner].Position);
        mesh.GetVertexTextureCoordinates(corners[corner], &u[corner], &frame.Points[corner].V, -1);
    }
    OXMaterial* material = mesh.GetFaceMaterial(face);
    OXTexture* texture = material ? material->GetTexture(0) : nullptr;
    // The texture is stored when its up direction could be found, and not otherwise, so a non-null
    // Texture also tells Billboard that the points are usable for the ratio.
    if (texture && TextureUp(frame.Points, u, frame.Up)) {
        frame.Texture = texture;
        return;
    }
    // Without a texture (or with coordinates that name no direction) the
    // edge from the face's second vertex to its first is up.
    frame.Up = Unit(*mesh.GetFaceVertex(face, 0) - *mesh.GetFaceVertex(face, 1));
}

void SpriteFrame(BlockAccess& block, OX3dEntity& target, BillboardFrame& frame)
{
    frame.Direction = block.Input(LocalDirInput, NuVector(0.0f, 0.0f, 1.0f));
    frame.Up = block.Input(LocalUpInput, NuVector(0.0f, 1.0f, 0.0f));
    OXSprite3D* sprite = OXSprite3D::Cast(&target);
    OXMaterial* material = sprite ? sprite->GetMaterial() : nullptr;
    frame.Texture = material ? material->GetTexture(0) : nullptr;
    // The points stay unset here, which is fine because they are read only when a texture is
    // present.
    if (!frame.Texture)
        return;
    Nu2DVector size;
    sprite->GetSize(&size);
    // Three corners of the quad centred on the entity's origin: v is 1 along the bottom edge and 0
    // along the top.
    frame.Points[0] = { NuVector(-size.x / 2, -size.y / 2, 0.0f), 1.0f };
    frame.Points[1] = { NuVector(-size.x / 2, size.y / 2, 0.0f), 0.0f };
    frame.Points[2] = { NuVector(size.x / 2, size.y / 2, 0.0f), 0.0f };
}

BillboardFrame ChooseFrame(BlockAccess& block, OX3dEntity& target, OXMesh* mesh, int face)
{
    BillboardFrame frame;
    // A mesh with a negative face index also takes its frame from the Local Dir and Local Up pins.
    if (!mesh || face < 0)
        SpriteFrame(block, target, frame);
    else if (face < mesh->GetFaceCount())
        FaceFrame(*mesh, face, frame);
    return frame;
}

// Carries the local direction onto the viewer's back axis, the local up
// onto the viewer's up and their cross product onto the viewer's left.
NuMatrix FacingMatrix(const BillboardFrame& frame, const Viewer& viewer, OX3dEntity& target)
{
    const NuVector right = NuVector::Cross(frame.Up, frame.Direction);
    // Row i is the image of the entity's own axis i. For the default frame the rows are minus the
    // viewer's right, the viewer's up and minus the viewer's direction: a half turn about up, so
    // that the front looks back at the viewer without being mirrored.
    auto row = [&](float direction, float up, float side) {
        return -viewer.Direction * direction + viewer.Up * up - viewer.Right * side;
    };
    NuMatrix matrix;
    matrix.SetRow(0, row(frame.Direction.x, frame.Up.x, right.x), 0.0f);
    matrix.SetRow(1, row(frame.Direction.y, frame.Up.y, right.y), 0.0f);
    matrix.SetRow(2, row(frame.Direction.z, frame.Up.z, right.z), 0.0f);
    // The world position is carried over, so facing the viewer doesn't move the entity.
    NuVector position;
    target.GetPosition(&position, nullptr);
    matrix.SetPosition(position);
    return matrix;
}

// A meshed entity keeps the lengths of its world axes.
void KeepWorldScale(OX3dEntity& target, NuMatrix& matrix)
{
    NuVector scale;
    target.GetScale(&scale, 0);
    for (int column = 0; column < 3; ++column) {
        const float length = std::sqrt(matrix.Data[0][column] * matrix.Data[0][column] +
                                       matrix.Data[1][column] * matrix.Data[1][column] +
                                       matrix.Data[2][column] * matrix.Data[2][column]);
        // A length near zero can't be divided by, so those entries are left alone.
        if (IsNearZero(length))
            continue;
        for (int row = 0; row < 3; ++row)
            matrix.Data[row][column] *= scale[column] / length;
    }
}

// Screen pixels per unit of v across the three points; false when the
// points share their screen height or their v.
bool PixelsPerV(OXRenderContext& renderContext, OX3dEntity& target, const TexturedPoint (&points)[3], float& ratio)
{
    float screen[4] = {};
    NuVector position = points[0].Position;
    renderContext.Transform(screen, &position, &target);
    // The first point seeds both extremes, so lowest is at most highest from the start and a later
    // point can replace just one of them.
    float highest = screen[1], lowest = screen[1];
    float highestV = points[0].V, lowestV = points[0].V;
    for (int index = 1; index < 3; ++index) {
        position = points[index].Position;
        renderContext.Transform(screen, &position, &target);
        if (screen[1] < lowest) {
            lowest = screen[1];
            lowestV = points[index].V;
        } else if (screen[1] > highest) {
            highest = screen[1];
            highestV = points[index].V;
        }
    }
    const float span = highest - lowest;
    const float spread = highestV - lowestV;
    // Either value near zero would make the ratio meaningless or divide by zero. Otherwise, screen
    // heights 100 and 300 with v of 0 and 1 give 200 pixels per unit of v.
    if (IsNearZero(span) || IsNearZero(spread))
        return false;
    ratio = span / spread;
    return true;
}

// Moves the entity along the viewer's axis, or resizes a 3D sprite, so
// that texels keep the size the texture factor asks for.
void KeepTextureRatio(BlockAccess& block, OX3dEntity& target, OXMesh* mesh, const BillboardFrame& frame,
                      const Viewer& viewer, float factor, bool apply, NuMatrix& matrix)
{
    NuVector position;
    // In the viewer's frame z is the distance along the viewing axis, so changing z alone keeps
    // the entity on its x and y offsets.
    target.GetPosition(&position, viewer.Entity);
    float pixelsPerV = 0.0f;
    if (!PixelsPerV(*block.RenderContext(), target, frame.Points, pixelsPerV))
        return;
    // The pixels that one full unit of v should cover: a texture 256 high with factor 0.5 asks for
    // 128.
    const float texels = static_cast<float>(frame.Texture->GetHeight()) * factor;
    if (IsNearZero(texels))
        return;
    if (!block.Input(ScaleInsteadOfMoveInput, 0)) {
        // Under perspective the size on screen falls with distance. If v covers 128 pixels and 256
        // are wanted, z goes from 10 to 5 and the image doubles.
        position.z = position.z * pixelsPerV / texels;
        if (apply)
            target.SetPosition(&position, viewer.Entity, 0);
        NuVector world;
        // The matrix gets the new position in world coordinates, so that it's right for the output
        // pin when the entity itself isn't moved.
        viewer.Entity->Transform(&world, &position, nullptr);
        matrix.SetPosition(world);
        return;
    }
    OXSprite3D* sprite = OXSprite3D::Cast(&target);
    // Resizing is meant for sprites without a mesh; other entities keep their size.
    if (mesh || !sprite)
        return;
    Nu2DVector size;
    sprite->GetSize(&size);
    // Both sides take the same factor, which preserves the aspect ratio: 256 wanted over 128
    // measured doubles the quad.
    sprite->SetSize(Nu2DVector(size.x * texels / pixelsPerV, size.y * texels / pixelsPerV));
}

int Billboard(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Switch comes before the checks here, so it also happens when the target or the viewer is
    // missing.
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    // Nothing to face without a viewer.
    OXRenderContext* renderContext = block.RenderContext();
    Viewer viewer;
    viewer.Entity = renderContext ? renderContext->GetViewpoint() : nullptr;
    if (!viewer.Entity)
        return BlockAccess::Done;
    viewer.Entity->GetOrientation(&viewer.Direction, &viewer.Up, &viewer.Right, nullptr);

    const int face = block.Input(FaceIndexInput, -1);
    const float factor = block.Input(TextureFactorInput, 1.0f);
    const bool apply = block.Input(ApplyTransformationInput, 1) != 0;
    OXMesh* mesh = target->GetCurrentMesh();
    const BillboardFrame frame = ChooseFrame(block, *target, mesh, face);
    NuMatrix matrix = FacingMatrix(frame, viewer, *target);
    // The facing matrix carries no scale of its own from the entity, so a meshed entity would lose
    // its scale without this step.
    if (mesh)
        KeepWorldScale(*target, matrix);
    // Must precede KeepTextureRatio, whose projection goes through the entity as it then stands.
    if (apply)
        target->SetWorldMatrix(matrix, 0);
    // A factor of zero or less turns the texture ratio off.
    if (frame.Texture && factor > 0.0f)
        KeepTextureRatio(block, *target, mesh, frame, viewer, factor, apply, matrix);
    // Written after the ratio step, so the output includes a changed position; when the matrix is
    // applied to the entity, the pin isn't updated.
    if (!apply)
        block.SetOutput(0, matrix);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateBillboardPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Billboard", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The default of -1 selects the pin-defined frame, so mesh faces come into play when an
        // index of 0 or more is given.
        prototype.DeclareInParameter("Face Index", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Local Dir", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Local Up", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Texture Factor", OXTYPE_FLOAT, "1.0f");
        prototype.DeclareInParameter("Apply Transformation", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Scale Instead Of Move", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("World Matrix", OXTYPE_MATRIX);
        SetTransformFunction(prototype, Billboard);
    });
}
