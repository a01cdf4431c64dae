// "Bend", "Twist", "Taper" and "Stretch": each deforms the target's current
// mesh once along one local axis, in a frame where that axis is w.
#include <cmath>

#include "MeshAccess.h"
#include "MeshPrototype.h"
#include "MeshReset.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXPatchMesh.h"

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float HalfPi = Pi * 0.5f;

// The frame rotations per block family and axis: u, v, w are x, y, z of the
// rotated position.
enum class FrameFamily { Bend, Twist, TaperStretch };

// Axis 2 matches neither branch and keeps the default-constructed frame. For axis 1 Bend turns
// about z, which leaves z in place, while the other families turn about x and so bring y onto the
// z line, Twist in the opposite sense to Taper and Stretch.
NuMatrix AxisFrame(FrameFamily family, int axis)
{
    NuMatrix frame;
    if (axis == 0) {
        MatrixFromAxisAngle(frame, NuVector(0, 1, 0), -HalfPi);
    } else if (axis == 1) {
        if (family == FrameFamily::Bend)
            MatrixFromAxisAngle(frame, NuVector(0, 0, 1), -HalfPi);
        else
            MatrixFromAxisAngle(frame, NuVector(1, 0, 0), family == FrameFamily::Twist ? HalfPi : -HalfPi);
    }
    // Quarter turns are exact: cos(pi/2) in floats is not 0, and a stray
    // 4e-8 in w turns points on the axis under the steepest biases.
    for (auto& row : frame.Data)
        for (float& element : row)
            element = std::round(element);
    return frame;
}

// A frame and its inverse applied to points. The quarter-turn frames pick
// and negate coordinates, so they are applied by picks instead of matrix
// products; a turned frame goes through its matrices.
struct FrameMap
{
    // Looks in each column for the one row that feeds it. If Data[2][0] = -1 is the only entry in
    // column 0, then Source[0] = 2 and Sign[0] = -1, so the framed x is -z. A column with several
    // entries, or one that is not exactly 1 or -1, turns Picks off; the rounding in AxisFrame is
    // what lets the exact comparison succeed.
    FrameMap(const NuMatrix& frame, const NuMatrix& inverse) : Frame(frame), Inverse(inverse)
    {
        for (int column = 0; column < 3; ++column) {
            int nonZero = 0;
            for (int row = 0; row < 3; ++row)
                if (frame.Data[row][column] != 0.0f) {
                    ++nonZero;
                    Source[column] = row;
                    Sign[column] = frame.Data[row][column];
                }
            Picks = Picks && nonZero == 1 && (Sign[column] == 1.0f || Sign[column] == -1.0f);
        }
    }

    NuVector In(const NuVector& point) const
    {
        if (!Picks)
            return NuMultiplyVector(Frame, point);
        // Relies on x, y and z lying one after the other in NuVector, as Out and Apply do too.
        const float* p = &point.x;
        return NuVector(p[Source[0]] * Sign[0], p[Source[1]] * Sign[1], p[Source[2]] * Sign[2]);
    }
    NuVector InDirection(const NuVector& direction) const
    {
        // Picks carry no translation, so points and directions go the same way; with matrices the
        // direction needs the rotation alone.
        return Picks ? In(direction) : NuRotateVector(Frame, direction);
    }
    NuVector Out(const NuVector& framed) const
    {
        if (!Picks)
            return NuMultiplyVector(Inverse, framed);
        // Puts each framed value back where In took it from. The sign undoes itself: z = 5 picked
        // with -1 gives -5, and -5 * -1 is 5 again. A rotation uses three different sources, so
        // all three coordinates get written.
        NuVector point;
        float* p = &point.x;
        p[Source[0]] = framed.x * Sign[0];
        p[Source[1]] = framed.y * Sign[1];
        p[Source[2]] = framed.z * Sign[2];
        return point;
    }
    NuVector OutDirection(const NuVector& framed) const
    {
        return Picks ? Out(framed) : NuRotateVector(Inverse, framed);
    }

    // References, not copies: both matrices must outlive the map. Source and Sign are read once in
    // the constructor, so the frame must be final before a map is built on it.
    const NuMatrix& Frame;
    const NuMatrix& Inverse;
    int Source[3] = {};
    float Sign[3] = {};
    bool Picks = true;
};

// The mesh a deformer works on, its editable vertices taken again after a
// reset.
struct DeformedMesh
{
    OXMesh* Mesh = nullptr;
    unsigned char* Vertices = nullptr;
    uint32_t Stride = 0;
    int Count = 0;

    // Fetches pointer, stride and count together, and gives false when there is nothing to deform.
    // The pointer belongs to the mesh.
    bool Take()
    {
        Vertices = static_cast<unsigned char*>(Mesh->GetEditableVertices(&Stride));
        Count = Mesh->GetEditableVertexCount();
        return Vertices && Count > 0;
    }
    NuVector& Position(int index)
    {
        // The stride is in bytes, hence the arithmetic on a byte pointer.
        return *reinterpret_cast<NuVector*>(Vertices + static_cast<size_t>(index) * Stride);
    }
};

// The steps every axis deformer shares up to the deformation: target, mesh
// and vertices, the reset, the initial box, the axis and its frame. Returns
// false with the result to give when the block cannot go on.
struct AxisDeformation
{
    BlockAccess Block;
    DeformedMesh Target;
    NuBbox Box;
    int Axis = 2;
    // Minimum minus maximum, so not positive for an ordered box: from -1 to 3 it is -4. Bend and
    // Twist divide with this sign, Taper turns it round to get a length.
    float Extent = 0.0f;
    NuMatrix Frame;
    NuMatrix Inverse;
    int Result = BlockAccess::Done;

    AxisDeformation(const OXBehaviorContext& context) : Block(context) {}

    // The order matters: the reset comes before the box is read, and the box before the extent.
    // The input indices are passed in because the blocks declare their parameters in different
    // places, and missingTarget because Bend reports an error there while the others return Done.
    bool Prepare(int missingTarget, int resetInput, int axisInput, FrameFamily family, bool boxAfterReset)
    {
        OX3dEntity* entity = Block.Target();
        if (!entity) {
            Result = missingTarget;
            return false;
        }
        Target.Mesh = entity->GetCurrentMesh();
        if (!Target.Mesh || !Target.Take()) {
            Result = BlockAccess::TargetError;
            return false;
        }
        // With the reset on, every run starts from the stored shape; with it off, each run deforms
        // the result of the one before.
        if (Block.Input<int>(resetInput, 1)) {
            RestoreMeshFromInitialValue(Block, *Target.Mesh, 0);
            // Pointer, stride and count from before the restore may no longer hold.
            if (!Target.Take()) {
                Result = BlockAccess::TargetError;
                return false;
            }
            if (boxAfterReset)
                if (const NuBbox* box = Target.Mesh->GetLocalBox())
                    Block.SetLocal(1, *box);
        }
        Box = InitialBox(Block);
        Axis = AxisIndex(Block.Input(axisInput, NuVector(0, 0, 0)));
        Extent = AxisComponent(Box.Min, Axis) - AxisComponent(Box.Max, Axis);
        Frame = AxisFrame(family, Axis);
        // Whoever changes Frame after this, as Bend does for its direction, has to compute the
        // inverse again.
        Nu3DInverseMatrix(Inverse, Frame);
        return true;
    }

    // Takes each vertex into the frame, through the given function and back, in place. The
    // function receives and returns frame points and need not know which local axis is w.
    template <class Deform>
    void Apply(Deform&& deform)
    {
        const FrameMap map(Frame, Inverse);
        if (!map.Picks) {
            for (int index = 0; index < Target.Count; ++index) {
                NuVector& position = Target.Position(index);
                position = NuMultiplyVector(Inverse, deform(NuMultiplyVector(Frame, position)));
            }
            return;
        }
        const int* source = map.Source;
        const float* sign = map.Sign;
        for (int index = 0; index < Target.Count; ++index) {
            float* p = &Target.Position(index).x;
            // The whole result is computed before the first write, since p is both the source and
            // the destination.
            const NuVector moved =
                deform(NuVector(p[source[0]] * sign[0], p[source[1]] * sign[1], p[source[2]] * sign[2]));
            p[source[0]] = moved.x * sign[0];
            p[source[1]] = moved.y * sign[1];
            p[source[2]] = moved.z * sign[2];
        }
    }

    // The mesh is told of the moved vertices before the output is switched, so whatever runs next
    // finds it up to date. The first argument says whether the normals are to be recomputed.
    int Finish(int vertexNormals, int output = 0)
    {
        Target.Mesh->EditableVerticesMoved(vertexNormals, 1);
        Block.Switch(0, output);
        return BlockAccess::Done;
    }
};

// The bend of one frame point about the radius R.
NuVector BendPoint(const NuVector& point, float radius)
{
    // At y = 0 theta is pi and the point stays where it is; the line x = 0 becomes a circle of
    // radius R about (R, 0). With R = 2 and y = pi, theta is pi / 2 and (0, pi) goes to (2, 2). A
    // point at x = R has no arm and lands on the centre.
    const float theta = Pi - point.y / radius;
    const float arm = radius - point.x;
    return NuVector(radius + arm * std::cos(theta), arm * std::sin(theta), point.z);
}

// Does not use Apply, because normals have to be bent together with the positions, from the same
// frame point.
int Bend(const OXBehaviorContext& context)
{
    AxisDeformation run(context);
    if (!run.Prepare(BlockAccess::TargetError, 3, 2, FrameFamily::Bend, true))
        return run.Result;
    const float half = run.Block.Input(0, 0.0f) * 0.5f;
    const float direction = run.Block.Input(1, 0.0f);
    // So small an angle would need an enormous radius; the block finishes without bending.
    if (std::fabs(half) < 0.0001f) {
        run.Block.Switch();
        return BlockAccess::Done;
    }
    // A stretch of y as long as the box turns by half the angle. Length 2 and an angle of pi / 2
    // give a radius of -2 / (pi / 4), about -2.55, and 2 / 2.55 is about pi / 4 again.
    const float radius = run.Extent / half;
    // A box flat along the axis gives radius 0, which BendPoint would divide by.
    if (radius == 0.0f || !std::isfinite(radius))
        return BlockAccess::Done;
    // An angle in radians about z that turns the plane of the bend. At exactly 0 the quarter-turn
    // frame is kept and the map can work by picks; a turned frame generally goes through the
    // matrices.
    if (direction != 0.0f) {
        NuMatrix turn;
        MatrixFromAxisAngle(turn, NuVector(0, 0, 1), direction);
        Nu3DMultiplyMatrix(run.Frame, turn, run.Frame);
        Nu3DInverseMatrix(run.Inverse, run.Frame);
    }
    OXMesh& mesh = *run.Target.Mesh;
    uint32_t normalStride = 0;
    auto* normals = static_cast<unsigned char*>(mesh.GetNormalsPtr(&normalStride));
    // The loop uses one index for vertices and normals alike. Patch meshes are ruled out, both by
    // exact class and by cast, and keep their normals.
    const bool bendNormals =
        run.Block.Input<int>(4, 1) && normals && mesh.GetClassID() != OXPatchMesh::ClassID && !OXPatchMesh::Cast(&mesh);
    const FrameMap map(run.Frame, run.Inverse);
    for (int index = 0; index < run.Target.Count; ++index) {
        NuVector& position = run.Target.Position(index);
        const NuVector framed = map.In(position);
        const NuVector bent = BendPoint(framed, radius);
        if (bendNormals) {
            NuVector& normal = *reinterpret_cast<NuVector*>(normals + static_cast<size_t>(index) * normalStride);
            // A normal is bent as the difference of two bent points, its tip and its foot. With R
            // = 2, foot (0, pi, 0) and normal (1, 0, 0), the tip goes to (2, 1) and the foot to
            // (2, 2), so the normal becomes (0, -1, 0).
            const NuVector tip = BendPoint(framed + map.InDirection(normal), radius);
            normal = map.OutDirection(tip - bent);
        }
        position = map.Out(bent);
    }
    // Passes 0 where Finish would pass on a request for new normals, as those have been handled in
    // the loop.
    mesh.EditableVerticesMoved(0, 1);
    run.Block.Switch();
    return BlockAccess::Done;
}

int Twist(const OXBehaviorContext& context)
{
    AxisDeformation run(context);
    if (!run.Prepare(BlockAccess::Done, 3, 2, FrameFamily::Twist, false))
        return run.Result;
    const float bias = run.Block.Input(1, 0.0f);
    float exponent = 1.0f;
    if (bias != 0.0f) {
        // Maps a bias of -100 to 100 onto a share of 1 to 0, the part of the angle reached at t =
        // 0.5. Bias 50 gives 1 - 150 / 200 = 0.25 and exponent 2, and 0.5 squared is 0.25. The
        // clamp keeps the logarithm finite and the exponent above 0.
        const float share = std::fmin(std::fmax(1.0f - (bias + 100.0f) / 200.0f, 0.00001f), 0.99999f);
        exponent = std::log(share) / std::log(0.5f);
    }
    const float extent = run.Extent;
    // A flat box has no length to spread the twist over, so the vertices keep their places, but
    // the block still finishes normally.
    const float angle = extent == 0.0f ? 0.0f : run.Block.Input(0, 0.0f);
    run.Apply([&](const NuVector& point) {
        float turn = 0.0f;
        if (extent != 0.0f) {
            const float t = point.z / extent;
            // A fractional power of a negative number is not a number, so the power is taken of
            // the size and the sign put back. The extent is negative: in a box from 0 to 2, z = 2
            // gives t = -1 and a full turn of -angle.
            turn = bias != 0.0f ? (t < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(t), exponent) * angle : t * angle;
        }
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        // Rotates about w: a turn of pi / 2 takes (1, 0) to (0, -1), with z kept.
        return NuVector(point.x * c + point.y * s, point.y * c - point.x * s, point.z);
    });
    return run.Finish(run.Block.Input<int>(4, 1));
}

int Taper(const OXBehaviorContext& context)
{
    AxisDeformation run(context);
    if (!run.Prepare(BlockAccess::Done, 6, 2, FrameFamily::TaperStretch, false))
        return run.Result;
    // Ends before t would be divided by a length of zero.
    if (run.Extent == 0.0f)
        return BlockAccess::Done;
    const float amount = run.Block.Input(0, 0.0f);
    const float curve = run.Block.Input(1, 0.0f);
    const bool symmetric = run.Block.Input<int>(3, 0) != 0;
    const bool first = run.Block.Input<int>(4, 1) != 0;
    const bool second = run.Block.Input<int>(5, 1) != 0;
    const float length = -run.Extent;
    run.Apply([&](const NuVector& point) {
        // Measured from the frame's origin, not from the end of the box, so t can be negative.
        // Symmetry folds that side onto the positive one.
        float t = point.z / length;
        if (symmetric)
            t = std::fabs(t);
        // The amount grows evenly with t, while the curve's part vanishes at t = 0 and 1 and peaks
        // halfway with a quarter of its value. Amount 0.1 and curve 0.4 give 0.1 + 0.05 + 1 = 1.15
        // at t = 0.5.
        const float scale = curve * t * (1.0f - t) + amount * t + 1.0f;
        return NuVector(first ? point.x * scale : point.x, second ? point.y * scale : point.y, point.z);
    });
    return run.Finish(run.Block.Input<int>(7, 1));
}

int Stretch(const OXBehaviorContext& context)
{
    AxisDeformation run(context);
    if (!run.Prepare(BlockAccess::Done, 3, 2, FrameFamily::TaperStretch, false))
        return run.Result;
    const float minimum = AxisComponent(run.Box.Min, run.Axis);
    const float maximum = AxisComponent(run.Box.Max, run.Axis);
    // The two differences below would both be divided by zero here.
    if (minimum == maximum)
        return BlockAccess::Done;
    const float amplify = run.Block.Input(1, 0.0f);
    // Positive and equal to 1 at amplify 0 from both sides: 1 gives 2, -1 gives 1 / 2. The second
    // form's divisor stays above 1.
    const float gain = amplify >= 0.0f ? amplify + 1.0f : 1.0f / (1.0f - amplify);
    const float stretch = run.Block.Input(0, 0.0f);
    // Chosen so that the middle is scaled by 1 / (1 + gain * stretch) when stretching and by 1 -
    // gain * stretch when squashing. At gain 1, stretch 1 thins it to 0.5 and stretch -0.5 widens
    // it to 1.5.
    const float bulge = stretch < 0.0f ? gain * stretch : gain * stretch / (gain * stretch + 1.0f);
    run.Apply([&](const NuVector& point) {
        const float t = (point.z - maximum) / (minimum - maximum);
        // t * (1 - t) is 0 at both ends of the box and 0.25 in the middle, so the factor 4 applies
        // the full bulge there and leaves the ends their width.
        const float scale = 1.0f - 4.0f * bulge * t * (1.0f - t);
        return NuVector(point.x * scale, point.y * scale,
                        stretch >= 0.0f ? point.z * (1.0f + stretch) : point.z / (1.0f - stretch));
    });
    // This block has no input for the normals and asks for them to be recomputed on each run.
    return run.Finish(1);
}

// The buffer becomes local 0 and the box local 1, the index Prepare stores to, so the order must
// stay.
void DeclareAxisLocals(OXBehaviorPrototype& prototype, const char* bufferName, const char* boxName)
{
    prototype.DeclareLocalParameter(bufferName, OXTYPE_BUFFER);
    prototype.DeclareLocalParameter(boxName, OXTYPE_BOX);
}

} // namespace

// Bend reads these by position: angle 0, direction 1, axis 2, reset 3, normals 4. An input
// inserted in between shifts the indices used in Bend and in its call of Prepare.
OXERROR CreateBendPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Bend", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Exit");
        prototype.DeclareInParameter("Angle", OXTYPE_ANGLE, "0:90");
        prototype.DeclareInParameter("Direction", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Axis", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Normal Recalculation", OXTYPE_BOOL, "TRUE");
        DeclareAxisLocals(prototype, "", "");
        FinishMeshPrototype(prototype, Bend, TargetableBlock, DeformerCallback);
    });
}

// Same positions as Bend, with the bias in place of the direction.
OXERROR CreateTwistPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Twist", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Angle", OXTYPE_ANGLE, "0:90");
        prototype.DeclareInParameter("Bias", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Axis", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Normal Recalculation", OXTYPE_BOOL, "TRUE");
        DeclareAxisLocals(prototype, "data", "initialBox");
        FinishMeshPrototype(prototype, Twist, TargetableBlock, DeformerCallback);
    });
}

// The switches for symmetry and for the two cross axes take positions 3 to 5, which moves the
// reset to 6 and the normals to 7.
OXERROR CreateTaperPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Taper", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Amount", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Curve", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Axis", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Symmetry", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Modify First Axis", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Modify Second Axis", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Normal Recalculation", OXTYPE_BOOL, "TRUE");
        DeclareAxisLocals(prototype, "data", "initialBox");
        FinishMeshPrototype(prototype, Taper, TargetableBlock, DeformerCallback);
    });
}

// Ends with the reset at position 3.
OXERROR CreateStretchPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Stretch", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Stretch", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Amplify", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Axis", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Reset Mesh", OXTYPE_BOOL, "TRUE");
        DeclareAxisLocals(prototype, "data", "initialBox");
        FinishMeshPrototype(prototype, Stretch, TargetableBlock, DeformerCallback);
    });
}
