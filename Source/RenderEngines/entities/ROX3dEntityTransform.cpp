// The 3D entity's matrices: the three update routines every move goes
// through, and the position, orientation, scale and transformation
// operations built on them.
#include "ROX3dEntity.h"

#include <cmath>

#include "OXContext.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"
#include "ROXTransformHelpers.h"

namespace {

// Zero scale or axis components would make the matrix singular.
constexpr float DegenerateReplacement = 0.000001f;

// Only exact zeros are replaced: (2, 0, 1) becomes (2, 0.000001, 1), while a tiny but nonzero
// component passes unchanged.
NuVector WithoutZeros(const NuVector& v)
{
    return NuVector(v.x == 0.0f ? DegenerateReplacement : v.x, v.y == 0.0f ? DegenerateReplacement : v.y,
                    v.z == 0.0f ? DegenerateReplacement : v.z);
}

// Unit length, leaving near-zero rows as they are.
NuVector NormalizedRow(const NuVector& row)
{
    const float squared = row.SquareMagnitude();
    if (squared <= NuEpsilon)
        return row;
    return row * (1.0f / std::sqrt(squared));
}

// Rows 0 to 2 hold the scaled axes, so their lengths are the scale factors: an X row of (0, 3, 0)
// gives 3. Lengths have no sign, so a mirrored axis reads as positive.
NuVector RowLengths(const NuMatrix& m)
{
    return NuVector(m.GetRow(0).Magnitude(), m.GetRow(1).Magnitude(), m.GetRow(2).Magnitude());
}

// Sets the scale instead of compounding it, as the old length is divided out first: a row (0, 0,
// 4) with factor 3 becomes (0, 0, 3). Row 3, the position, is not touched.
void ScaleAxes(NuMatrix& m, const NuVector& scale)
{
    for (int row = 0; row < 3; ++row)
        m.SetRow(row, NormalizedRow(m.GetRow(row)) * scale[row], 0.0f);
}

} // namespace

// Update routines.

void ROX3dEntity::UpdateMatrices(int keepInverse, int invalidateAncestors)
{
    if (m_SceneGraphNode)
        m_SceneGraphNode->InvalidateBox(invalidateAncestors);
    m_StateFlags &= ~(OX_3DENTITY_STATE_BOXESUPTODATE | OX_3DENTITY_STATE_NEVERMOVED);
    // With keepInverse the inverse stays flagged as valid although the world matrix has changed,
    // so the caller must correct it, as UpdateLocalMatrixAfterMove does.
    if (!keepInverse)
        m_StateFlags &= ~OX_3DENTITY_STATE_INVERSEWORLDVALID;
    MarkMoved();
}

// The world matrix is final: the scene graph takes the box it culls by now,
// where that is a box of the entity's own (one resting on a mesh may change
// unheard, and is left for the walk to read).
void ROX3dEntity::PushSlotBox()
{
    constexpr uint32_t userBox = OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX;
    if (m_SceneGraphNode && (m_StateFlags & userBox) == userBox)
        m_SceneGraphNode->PushSlotBox(m_WorldMatrix, m_LocalBoundingBox);
}

// An entity is handed to the render manager on the move that raises the MOVED flag; further moves
// while it is up just clear MOVEDMARK.
void ROX3dEntity::MarkMoved()
{
    if (m_StateFlags & OX_3DENTITY_STATE_MOVED) {
        m_StateFlags &= ~OX_3DENTITY_STATE_MOVEDMARK;
        return;
    }
    m_StateFlags |= OX_3DENTITY_STATE_MOVED;
    if (ROXRenderManager* renderManager = GetRenderEngineManager())
        renderManager->AddMovedEntity(this);
}

// With keepChildren the children stay where they are in the world and get new local matrices;
// without it they keep their local matrices and move along, and UpdateWorldMatrix carries this on
// down the tree. This entity's world matrix must be final before the call.
void ROX3dEntity::PatchChildren(int keepChildren)
{
    if (m_Children.Size() == 0)
        return;
    const NuMatrix* inverse = keepChildren ? &GetInverseWorldMatrix() : nullptr;
    for (ROX3dEntity* child : m_Children) {
        if (!child || (child->m_StateFlags & OX_3DENTITY_STATE_INDEPENDENTOFPARENT))
            continue;
        // Solves child world = parent world * child local for the local matrix: a parent at x = 10
        // and a child at x = 12, both unrotated at unit scale, give a local x of 2.
        if (inverse)
            Nu3DMultiplyMatrix(child->m_LocalMatrix, *inverse, child->m_WorldMatrix);
        else
            child->UpdateWorldMatrix(0, 0);
    }
}

// Derives the world matrix from the local one. The parent's world matrix must already be current,
// which the recursion ensures by finishing an entity before its children.
void ROX3dEntity::UpdateWorldMatrix(int keepChildren, int invalidateAncestors)
{
    UpdateMatrices(0, invalidateAncestors);
    if (m_Parent)
        Nu3DMultiplyMatrix(m_WorldMatrix, m_Parent->m_WorldMatrix, m_LocalMatrix);
    else
        m_WorldMatrix = m_LocalMatrix;
    PushSlotBox();
    PatchChildren(keepChildren);
}

// The opposite direction: m_WorldMatrix has just been written and the local matrix is derived from
// it. The cached inverse is dropped, since the change may have touched rotation or scale.
void ROX3dEntity::UpdateLocalMatrix(int keepChildren, int invalidateAncestors)
{
    UpdateMatrices(0, invalidateAncestors);
    // Without parent or children the local matrix is the world matrix,
    // copied when read, and there are no children to patch.
    if (m_LocalFollowsWorld || (!m_Parent && m_Children.Size() == 0)) {
        m_LocalFollowsWorld = true;
        PushSlotBox();
        return;
    }
    if (m_Parent)
        Nu3DMultiplyMatrix(m_LocalMatrix, m_Parent->GetInverseWorldMatrix(), m_WorldMatrix);
    else
        m_LocalMatrix = m_WorldMatrix;
    PushSlotBox();
    PatchChildren(keepChildren);
}

// For changes to the position row alone. Rotation and scale being the same, a valid inverse keeps
// its upper three rows and needs just a new position; calling this after a turn or a rescale would
// leave a wrong inverse flagged as valid.
void ROX3dEntity::UpdateLocalMatrixAfterMove(int keepChildren, int invalidateAncestors)
{
    UpdateMatrices(1, invalidateAncestors);
    // The usual move, of an entity without a parent, a kept inverse, a box
    // to push or children, leaves the local matrix to follow the world
    // matrix; the other cases lie apart, so that the moves inline here save
    // no registers for them.
    constexpr uint32_t userBox = OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX;
    if (!(m_StateFlags & OX_3DENTITY_STATE_INVERSEWORLDVALID) &&
        !(m_SceneGraphNode && (m_StateFlags & userBox) == userBox) &&
        (m_LocalFollowsWorld || (!m_Parent && m_Children.Size() == 0))) [[likely]] {
        m_LocalFollowsWorld = true;
        return;
    }
    [this](int keep) __attribute__((noinline)) {
        m_LocalFollowsWorld = false;
        if (m_Parent)
            Nu3DMultiplyMatrix(m_LocalMatrix, m_Parent->GetInverseWorldMatrix(), m_WorldMatrix);
        else
            m_LocalMatrix = m_WorldMatrix;
        if (m_StateFlags & OX_3DENTITY_STATE_INVERSEWORLDVALID) {
            // The inverse's position is minus p taken through its upper rows: with scale 2 and p =
            // (4, 0, 0) those rows hold 0.5 on the diagonal, giving x = -2, and the world point x
            // = 4 goes back to 4 * 0.5 - 2 = 0.
            const NuVector p = m_WorldMatrix.GetPosition();
            NuMatrix& inverse = m_InverseWorldMatrix;
            for (int column = 0; column < 3; ++column)
                inverse.Data[3][column] =
                    -(p.x * inverse.Data[0][column] + p.y * inverse.Data[1][column] + p.z * inverse.Data[2][column]);
        }
        PushSlotBox();
        // Comes after the inverse is corrected, because keeping children in place reads that
        // inverse.
        PatchChildren(keep);
    }(keepChildren);
}

void ROX3dEntity::SaveLastFrameMatrix()
{
    // Allocated on first use and then reused. If the allocation fails nothing is saved, and
    // GetLastFrameMatrix falls back to the current world matrix.
    if (!m_LastFrameMatrix)
        m_LastFrameMatrix = new (std::nothrow) NuMatrix;
    if (m_LastFrameMatrix)
        *m_LastFrameMatrix = m_WorldMatrix;
}

// Matrices.

const NuMatrix& ROX3dEntity::GetLastFrameMatrix() const
{
    return m_LastFrameMatrix ? *m_LastFrameMatrix : m_WorldMatrix;
}

void ROX3dEntity::SetLocalMatrix(const NuMatrix& matrix, int keepChildren)
{
    m_LocalMatrix = matrix;
    UpdateWorldMatrix(keepChildren, 1);
}

void ROX3dEntity::SetWorldMatrix(const NuMatrix& matrix, int keepChildren)
{
    m_WorldMatrix = matrix;
    UpdateLocalMatrix(keepChildren, 1);
}

// Computed on demand and cached until UpdateMatrices clears the flag.
const NuMatrix& ROX3dEntity::GetInverseWorldMatrix()
{
    if (!(m_StateFlags & OX_3DENTITY_STATE_INVERSEWORLDVALID)) {
        Nu3DInverseMatrix(m_InverseWorldMatrix, m_WorldMatrix);
        m_StateFlags |= OX_3DENTITY_STATE_INVERSEWORLDVALID;
    }
    return m_InverseWorldMatrix;
}

// Maps this entity's space into the referential's, or into world space when it is null. An entity
// at x = 5 and a referential at x = 2, both unrotated at unit scale, give a translation of 3;
// MatrixFromReferential gives -3 for the same pair.
NuMatrix ROX3dEntity::MatrixToReferential(OX3dEntity* referential)
{
    if (!referential)
        return m_WorldMatrix;
    NuMatrix result;
    Nu3DMultiplyMatrix(result, referential->GetInverseWorldMatrix(), m_WorldMatrix);
    return result;
}

NuMatrix ROX3dEntity::MatrixFromReferential(OX3dEntity* referential)
{
    if (!referential)
        return GetInverseWorldMatrix();
    NuMatrix result;
    Nu3DMultiplyMatrix(result, GetInverseWorldMatrix(), referential->GetWorldMatrix());
    return result;
}

void ROX3dEntity::Transform(NuVector* out, const NuVector* in, OX3dEntity* referential)
{
    if (out && in)
        *out = NuMultiplyVector(MatrixToReferential(referential), *in);
}

void ROX3dEntity::InverseTransform(NuVector* out, const NuVector* in, OX3dEntity* referential)
{
    if (out && in)
        *out = NuMultiplyVector(MatrixFromReferential(referential), *in);
}

void ROX3dEntity::TransformVector(NuVector* out, const NuVector* in, OX3dEntity* referential)
{
    if (out && in)
        *out = NuRotateVector(MatrixToReferential(referential), *in);
}

void ROX3dEntity::InverseTransformVector(NuVector* out, const NuVector* in, OX3dEntity* referential)
{
    if (out && in)
        *out = NuRotateVector(MatrixFromReferential(referential), *in);
}

void ROX3dEntity::TransformMany(NuVector* out, const NuVector* in, int count, OX3dEntity* referential)
{
    TransformVectorArray(out, MatrixToReferential(referential), in, count, static_cast<int>(sizeof(NuVector)));
}

void ROX3dEntity::InverseTransformMany(NuVector* out, const NuVector* in, int count, OX3dEntity* referential)
{
    TransformVectorArray(out, MatrixFromReferential(referential), in, count, static_cast<int>(sizeof(NuVector)));
}

// Positions.

void ROX3dEntity::SetPosition(float x, float y, float z, OX3dEntity* referential, int keepChildren)
{
    const NuVector position(x, y, z);
    SetPosition(&position, referential, keepChildren);
}

// Blocks move entities by it on every frame: the update routines it runs
// are taken inline, the same steps without their calls.
[[gnu::flatten]] void ROX3dEntity::SetPosition(const NuVector* position, OX3dEntity* referential, int keepChildren)
{
    if (!position)
        return;
    if (referential) [[unlikely]] {
        // The position is given in the referential's space; Transform with a null referential
        // takes it to world space, where it is stored.
        NuVector world = *position;
        referential->Transform(&world, position, nullptr);
        m_WorldMatrix.SetPosition(world);
    } else {
        m_WorldMatrix.SetPosition(*position);
    }
    UpdateLocalMatrixAfterMove(keepChildren, 1);
}

void ROX3dEntity::Translate(float x, float y, float z, OX3dEntity* referential, int keepChildren)
{
    const NuVector vector(x, y, z);
    Translate(&vector, referential, keepChildren);
}

void ROX3dEntity::Translate(const NuVector* vector, OX3dEntity* referential, int keepChildren)
{
    if (!vector)
        return;
    // The offset is turned into world space as a direction; taken as a point it would also pick up
    // the referential's position.
    NuVector world = *vector;
    if (referential)
        referential->TransformVector(&world, vector, nullptr);
    m_WorldMatrix.SetPosition(m_WorldMatrix.GetPosition() + world);
    UpdateLocalMatrixAfterMove(keepChildren, 1);
}

// Blocks read positions in world space on every frame: that read is a copy,
// and the referential's cases lie apart so that it saves no registers.
void ROX3dEntity::GetPosition(NuVector* position, OX3dEntity* referential)
{
    if (!position)
        return;
    if (!referential) [[likely]] {
        *position = m_WorldMatrix.GetPosition();
        return;
    }
    [this](NuVector* out, OX3dEntity* space) __attribute__((noinline)) {
        const NuVector world = m_WorldMatrix.GetPosition();
        // The local matrix is already relative to the parent, so this case reads the answer from
        // it and spares the inverse transformation.
        if (space == GetParent())
            *out = FreshLocalMatrix().GetPosition();
        else
            space->InverseTransform(out, &world, nullptr);
    }(position, referential);
}

// Rotation and orientation.

void ROX3dEntity::Rotate(float x, float y, float z, float angle, OX3dEntity* referential, int keepChildren)
{
    if (angle == 0.0f)
        return;
    const NuVector axis(x, y, z);
    Rotate(&axis, angle, referential, keepChildren);
}

void ROX3dEntity::Rotate(const NuVector* axis, float angle, OX3dEntity* referential, int keepChildren)
{
    if (!axis || std::fabs(angle) < NuEpsilon)
        return;
    const NuVector worldAxis = referential ? NuRotateVector(referential->GetWorldMatrix(), *axis) : *axis;
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, worldAxis, angle);
    NuMatrix world;
    Nu3DMultiplyMatrix(world, rotation, m_WorldMatrix);
    // The product also swings the position about the world origin: an entity at (5, 0, 0) turned a
    // quarter about Y would land on the Z axis. Putting the old position back turns it on the
    // spot.
    world.SetPosition(m_WorldMatrix.GetPosition());
    SetWorldMatrix(world, keepChildren);
}

void ROX3dEntity::LookAt(const NuVector* point, OX3dEntity* referential, int keepChildren)
{
    if (!point)
        return;
    NuVector target = *point;
    if (referential)
        referential->Transform(&target, point, nullptr);
    const NuVector delta = target - m_WorldMatrix.GetPosition();
    const float length = delta.Magnitude();
    if (length < NuEpsilon)
        return;
    // Already looking at the target; a target behind, on the same line, still turns it round.
    const NuVector forward = m_WorldMatrix.GetRow(2);
    if (NuVector::Cross(delta, forward) == NuVector(0.0f, 0.0f, 0.0f) && delta.Dot(forward) > 0.0f)
        return;
    const NuVector direction = delta / length;
    // Right is world Y crossed with the direction, and up follows from both: direction (0, 0.6,
    // 0.8) gives right (0.8, 0, 0) and up (0, 0.64, -0.48). Their lengths need not be 1, as
    // SetOrientation normalises them.
    NuVector right = NuVector::Cross(NuVector(0.0f, 1.0f, 0.0f), direction);
    NuVector up = NuVector::Cross(direction, right);
    // up.y is 1 minus the square of direction.y, so it is 0 for a target straight above or below,
    // where no side can be derived; the entity then keeps its orientation.
    if (up.y == 0.0f)
        return;
    // An entity that is upside down stays so; flipping both axes is a half turn about the
    // direction and does not mirror it.
    if (up.Dot(m_WorldMatrix.GetRow(1)) < 0.0f) {
        right = -right;
        up = -up;
    }
    SetOrientation(&direction, &up, &right, nullptr, keepChildren);
}

void ROX3dEntity::SetOrientation(const NuVector* direction, const NuVector* up, const NuVector* right,
                                 OX3dEntity* referential, int keepChildren)
{
    if (!direction || !up)
        return;
    // Read before the rows are overwritten, since the rows are where the scale is stored.
    NuVector scale;
    GetScale(&scale, 0);
    scale = WithoutZeros(scale);
    NuVector axes[3] = {right ? *right : NuVector(), *up, *direction};
    if (referential) {
        const NuMatrix& frame = referential->GetWorldMatrix();
        for (NuVector& axis : axes)
            axis = NuRotateVector(frame, axis);
    }
    // Up crossed with direction, as Y and Z give X. It is worked out after the turn to world
    // space, so that all three axes are in the same space.
    if (!right)
        axes[0] = NuVector::Cross(axes[1], axes[2]);
    for (int row = 0; row < 3; ++row) {
        // A zero axis becomes a tiny nonzero one, so that its length can be divided by.
        const NuVector axis = WithoutZeros(axes[row]);
        const float length = axis.Magnitude();
        const double reciprocal = 1.0 / static_cast<double>(length);
        m_WorldMatrix.SetRow(row, axis * static_cast<float>(reciprocal * scale[row]), 0.0f);
    }
    UpdateLocalMatrix(keepChildren, 1);
}

void ROX3dEntity::GetOrientation(NuVector* direction, NuVector* up, NuVector* right, OX3dEntity* referential)
{
    const NuMatrix m = MatrixToReferential(referential);
    if (right)
        *right = NormalizedRow(m.GetRow(0));
    if (up)
        *up = NormalizedRow(m.GetRow(1));
    if (direction)
        *direction = NormalizedRow(m.GetRow(2));
}

void ROX3dEntity::SetQuaternion(const NuQuaternion* quaternion, OX3dEntity* referential, int keepChildren,
                                int keepScale)
{
    if (!quaternion)
        return;
    NuVector scale;
    // The local scale has to be read now, since the rotation overwrites the world matrix that the
    // local one may be following.
    if (keepScale)
        GetScale(&scale, 1);
    const NuVector position = m_WorldMatrix.GetPosition();
    NuMatrix rotation;
    QuaternionToMatrix(*quaternion, rotation);
    if (referential)
        Nu3DMultiplyMatrix(m_WorldMatrix, referential->GetWorldMatrix(), rotation);
    else
        m_WorldMatrix = rotation;
    m_WorldMatrix.SetPosition(position);
    UpdateLocalMatrix(keepChildren, 1);
    // Comes after UpdateLocalMatrix, as SetScale works on the local axes, which must hold the new
    // rotation by then.
    if (keepScale)
        SetScale(&scale, keepChildren, 1);
}

void ROX3dEntity::GetQuaternion(NuQuaternion* quaternion, OX3dEntity* referential)
{
    if (quaternion)
        QuaternionFromMatrix(*quaternion, MatrixToReferential(referential), 0);
}

// Scale.

void ROX3dEntity::GetScale(NuVector* scale, int local)
{
    if (scale)
        *scale = RowLengths(local ? FreshLocalMatrix() : m_WorldMatrix);
}

void ROX3dEntity::SetScale(float x, float y, float z, int keepChildren, int local)
{
    const NuVector scale(x, y, z);
    SetScale(&scale, keepChildren, local);
}

void ROX3dEntity::SetScale(const NuVector* scale, int keepChildren, int local)
{
    if (!scale)
        return;
    const NuVector factors = WithoutZeros(*scale);
    if (local) {
        ScaleAxes(FreshLocalMatrix(), factors);
        UpdateWorldMatrix(keepChildren, 1);
    } else {
        ScaleAxes(m_WorldMatrix, factors);
        UpdateLocalMatrix(keepChildren, 1);
    }
}

void ROX3dEntity::AddScale(float x, float y, float z, int keepChildren, int local)
{
    const NuVector scale(x, y, z);
    AddScale(&scale, keepChildren, local);
}

void ROX3dEntity::AddScale(const NuVector* scale, int keepChildren, int local)
{
    if (!scale)
        return;
    // The factors multiply the present scale: an axis of length 2 with factor 3 ends at 6, where
    // SetScale would make it 3.
    const NuVector factors = WithoutZeros(*scale);
    NuMatrix diagonal;
    for (int axis = 0; axis < 3; ++axis)
        diagonal.Data[axis][axis] = factors[axis];
    NuMatrix result;
    if (local) {
        // The diagonal matrix stands on the right and so acts first, along the entity's own axes,
        // leaving the position as it is.
        Nu3DMultiplyMatrix(result, FreshLocalMatrix(), diagonal);
        SetLocalMatrix(result, keepChildren);
    } else {
        Nu3DMultiplyMatrix(result, m_WorldMatrix, diagonal);
        SetWorldMatrix(result, keepChildren);
    }
}

// Constructing matrices. Missing parts are taken as neutral: the origin, unit
// scale, no rotation.

namespace {

// The scale multiplies the rotated rows, which means along the entity's own axes, and leaves row 3
// alone: with scale 2 a position of (5, 0, 0) stays so.
NuMatrix ScaledRotation(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion)
{
    NuMatrix m;
    if (quaternion)
        QuaternionToMatrix(*quaternion, m);
    if (scale)
        for (int row = 0; row < 3; ++row)
            m.SetRow(row, m.GetRow(row) * (*scale)[row], 0.0f);
    if (position)
        m.SetPosition(*position);
    return m;
}

// The rotation of quaternion applied after a scale along the axes of scaleAxes.
NuMatrix ScaledAlongAxes(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion,
                         const NuQuaternion* scaleAxes)
{
    NuMatrix axes;
    if (scaleAxes)
        QuaternionToMatrix(*scaleAxes, axes);
    const NuVector factors = scale ? *scale : NuVector(1.0f);
    NuMatrix stretch;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each entry sums products of the stretch axes, weighted by their factors. With the
            // first axis midway between X and Y and factors (3, 1, 1), the XY block is 2 on the
            // diagonal and 1 beside it; with identity axes it is the plain diagonal of factors.
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += axes.Data[k][i] * axes.Data[k][j] * factors[k];
            stretch.Data[i][j] = sum;
        }
    NuMatrix rotation;
    if (quaternion)
        QuaternionToMatrix(*quaternion, rotation);
    NuMatrix m;
    Nu3DMultiplyMatrix(m, rotation, stretch);
    if (position)
        m.SetPosition(*position);
    return m;
}

} // namespace

// Replaces the whole world matrix, so a null position moves the entity to the origin instead of
// leaving it in place. The children move along, and the result is 1 in every case.
int ROX3dEntity::ConstructWorldMatrix(const NuVector* position, const NuVector* scale,
                                      const NuQuaternion* quaternion)
{
    m_WorldMatrix = ScaledRotation(position, scale, quaternion);
    UpdateLocalMatrix(0, 1);
    return 1;
}

int ROX3dEntity::ConstructWorldMatrixEx(const NuVector* position, const NuVector* scale,
                                        const NuQuaternion* quaternion, const NuQuaternion* scaleAxes)
{
    m_WorldMatrix = ScaledAlongAxes(position, scale, quaternion, scaleAxes);
    UpdateLocalMatrix(0, 1);
    return 1;
}

int ROX3dEntity::ConstructLocalMatrix(const NuVector* position, const NuVector* scale,
                                      const NuQuaternion* quaternion)
{
    m_LocalMatrix = ScaledRotation(position, scale, quaternion);
    UpdateWorldMatrix(0, 1);
    return 1;
}

int ROX3dEntity::ConstructLocalMatrixEx(const NuVector* position, const NuVector* scale,
                                        const NuQuaternion* quaternion, const NuQuaternion* scaleAxes)
{
    m_LocalMatrix = ScaledAlongAxes(position, scale, quaternion, scaleAxes);
    UpdateWorldMatrix(0, 1);
    return 1;
}
