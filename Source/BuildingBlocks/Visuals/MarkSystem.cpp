/*
 * Keeps surface marks, single squares and trails of linked points, in a pool of fixed size and
 * draws them grouped by material. Every record is either on the free list or in one group's list,
 * which runs from newest to oldest through Older. AddSquare and AddTrailPoint take records and
 * compute their corners, Update ages, fades and releases them, and Draw writes them in batches
 * through GroupBatches. Draw can also end a mark by making its life negative, which the next
 * Update acts on. A map at the end owns one system per context and behaviour.
 */
#include "MarkSystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "DrawRecords.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "RenderStateGuard.h"
#include "VisualsClasses.h"

namespace {

// The float epsilon, used both for a life that counts as zero and for a normal that counts as
// vertical.
constexpr float Tiny = 1.1920929e-7f;
// A trail point this close (squared) to the previous one is left out.
constexpr float CloseSquaredDistance = 0.01f;
// Moves the marks' depth slightly towards the viewer, in front of the
// surface they lie on.
constexpr float MarkDepthBias = 1.001f;
constexpr uint32_t MarkDrawFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr uint32_t CullNone = 1;
constexpr uint32_t StageOff = 0;
constexpr int SquareVertices = 4;
constexpr int TrailVertices = 2;
constexpr int MarkIndices = 6;
constexpr float WholeTextureCoordinates[4][2] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f } };

// Unit length by division; a vector of no length stays as it is.
NuVector Unit(const NuVector& vector)
{
    const float length = vector.Magnitude();
    return length > 0.0f ? vector / length : vector;
}

// A scale of 0 on an axis gives 0, so that the mark collapses there instead of getting infinite
// corners.
float Reciprocal(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

// The fade rate is alpha per millisecond and negative: an alpha of 0.8 with a fading time of 400
// gives -0.002, which uses up the alpha just as the last 400 milliseconds run out.
void SetColor(MarkRecord& record, const MarkPlacement& placement)
{
    record.Life = placement.Lifespan;
    record.FadingTime = placement.FadingTime;
    record.Color = placement.Color;
    record.PackedColor = placement.Color.ToARGB();
    // A fading time of 0 or less is no fading at all.
    record.FadeRate = placement.FadingTime > 0.0f ? -placement.Color.a / placement.FadingTime : 0.0f;
}

// Replaces the kind bits and keeps the others, such as WholeTexture.
void SetKind(MarkRecord& record, uint32_t kind) { record.Kind = (record.Kind & ~MarkKindMask) | kind; }

} // namespace

MarkSystem::MarkSystem(int capacity) : m_Groups(8) { Resize(capacity); }

// Chains the whole pool into the free list through Older. The groups must be emptied with it,
// since they point at the same records.
void MarkSystem::Reset()
{
    for (size_t index = 0; index < m_Pool.size(); ++index) {
        m_Pool[index].Older = index + 1 < m_Pool.size() ? &m_Pool[index + 1] : nullptr;
        m_Pool[index].Newer = nullptr;
    }
    m_Free = m_Pool.empty() ? nullptr : &m_Pool[0];
    m_Live = 0;
    m_Groups.Clear();
}

// The pool has at least one record, so a capacity of 0 becomes 1. Resizing the vector can move the
// records and leave every link dangling, so the reset must follow; all marks are lost by it.
void MarkSystem::Resize(int capacity)
{
    m_Pool.resize(static_cast<size_t>(std::max(capacity, 1)));
    Reset();
}

// Takes the record out of its group without touching the free list or the live count; that is left
// to the callers, as TakeRecord uses the record again at once. The kind is handed on first, while
// Newer still leads to the next point.
void MarkSystem::Unlink(MarkGroup& group, MarkRecord& record)
{
    // A trail losing its first point starts at the next one.
    if (record.BaseKind() == TrailStart && record.Newer && record.Newer->IsTrail())
        SetKind(*record.Newer, TrailStart);
    if (record.Newer)
        record.Newer->Older = record.Older;
    else
        group.Newest = record.Older;
    if (record.Older)
        record.Older->Newer = record.Newer;
    else
        group.Oldest = record.Newer;
    record.Older = nullptr;
    record.Newer = nullptr;
}

// Expects a record that is in no list; the first one in a group becomes its oldest as well.
void MarkSystem::PushNewest(MarkGroup& group, MarkRecord& record)
{
    record.Newer = nullptr;
    record.Older = group.Newest;
    if (group.Newest)
        group.Newest->Newer = &record;
    group.Newest = &record;
    if (!group.Oldest)
        group.Oldest = &record;
}

// Takes a free record, or else the oldest of the same group, but not one from another group. With
// a pool of 3, two marks in one group and one in another, a new mark for the first replaces its
// oldest and the live count stays 3, while a mark for a third material gets null. The record
// returned is blank and already linked as the newest.
MarkRecord* MarkSystem::TakeRecord(MarkGroup& group)
{
    MarkRecord* record = m_Free;
    if (record) {
        m_Free = record->Older;
        ++m_Live;
    } else if (group.Oldest) {
        record = group.Oldest;
        Unlink(group, *record);
    } else {
        return nullptr;
    }
    // The copy wipes the links too, so it must come before PushNewest.
    const MarkRecord fresh;
    *record = fresh;
    PushNewest(group, *record);
    return record;
}

void MarkSystem::Release(MarkGroup& group, MarkRecord& record)
{
    // Unlinking comes first, because the free list uses the same Older link.
    Unlink(group, record);
    record.Older = m_Free;
    m_Free = &record;
    --m_Live;
}

// The corners of a mark with a referential are kept in that entity's space and follow it at every
// draw; without one they are world positions. Returns false when no record could be had.
bool MarkSystem::AddSquare(OX_ID material, const MarkPlacement& placement)
{
    const int key = static_cast<int>(material);
    if (!m_Groups.IsHere(key))
        m_Groups.Insert(key, MarkGroup());
    MarkGroup& group = *m_Groups.FindPtr(key);
    MarkRecord* record = TakeRecord(group);
    if (!record) {
        // Takes back a group inserted above that got no mark, so that no empty group stays in the
        // table.
        if (!group.Newest)
            m_Groups.Remove(key);
        return false;
    }

    // The world matrix applied at drawing scales the corners again, so the scale is divided out
    // here. With a scale of 2 and a size of 1, the half side of 0.5 is stored as 0.25 and is drawn
    // as 0.5.
    NuVector inverseScale(1.0f, 1.0f, 1.0f);
    float offset = placement.Offset;
    if (OX3dEntity* referential = placement.Referential) {
        record->Referential = referential->GetID();
        record->ReferentialObject = referential;
        NuVector scale;
        referential->GetScale(&scale, 0);
        inverseScale = NuVector(Reciprocal(scale.x), Reciprocal(scale.y), Reciprocal(scale.z));
        offset *= Reciprocal(scale.Magnitude());
    }
    const NuVector centre = placement.Position + placement.Normal * offset;
    // A normal of no length lays the mark flat, as trails do.
    const NuVector normal = placement.Normal == NuVector() ? NuVector(0.0f, 1.0f, 0.0f) : placement.Normal;
    // For a vertical normal the cross product with the up axis would have no length, so the z axis
    // serves instead. A normal of (0, 1, 0) gives the tangent (0, 0, 1) and the bitangent (1, 0,
    // 0).
    const NuVector tangent = std::fabs(normal.x) < Tiny && std::fabs(normal.z) < Tiny
                                 ? NuVector(0.0f, 0.0f, 1.0f)
                                 : Unit(NuVector::Cross(NuVector(0.0f, 1.0f, 0.0f), normal));
    const NuVector bitangent = Unit(NuVector::Cross(normal, tangent));
    const float half = placement.Size / 2.0f;
    const NuVector t = tangent * half * inverseScale;
    const NuVector b = bitangent * half * inverseScale;
    // Two rows of two corners: WriteSquare's texture coordinates and indices count on this order.
    record->Points[0] = centre + t + b;
    record->Points[1] = centre - t + b;
    record->Points[2] = centre + t - b;
    record->Points[3] = centre - t - b;
    SetColor(*record, placement);
    record->Kind = SquareMark;
    const NuRect& uv = placement.Coordinates;
    // A rectangle without width or height stands for the whole texture, marked by a flag in place
    // of stored coordinates.
    if (uv.left == uv.right || uv.top == uv.bottom) {
        record->Kind |= WholeTexture;
    } else {
        record->Texture[0] = uv.left;
        record->Texture[1] = uv.top;
        record->Texture[2] = uv.right;
        record->Texture[3] = uv.bottom;
    }
    return true;
}

// Trail points are brought into world space once, here, and do not follow the referential
// afterwards. The point joins the newest mark of the material's group if that is an open trail,
// and otherwise starts a trail. False means that no point was added.
bool MarkSystem::AddTrailPoint(OX_ID material, const MarkPlacement& placement, bool end)
{
    NuVector position = placement.Position;
    NuVector normal = placement.Normal;
    if (OX3dEntity* referential = placement.Referential) {
        referential->Transform(&position, &placement.Position, nullptr);
        referential->TransformVector(&normal, &placement.Normal, nullptr);
    }
    if (normal == NuVector())
        normal = NuVector(0.0f, 1.0f, 0.0f);
    // Normalized before use, so that the offset is a plain distance whatever the length of the
    // normal given.
    normal.Normalize();
    position += normal * placement.Offset;

    const int key = static_cast<int>(material);
    const MarkGroup* existing = m_Groups.FindPtr(key);
    MarkRecord* previous = existing ? existing->Newest : nullptr;
    // Only a trail left open goes on.
    if (previous && (!previous->IsTrail() || previous->BaseKind() == TrailEnd))
        previous = nullptr;
    if (previous) {
        // The limit of 0.01 is squared, so a point 0.1 units or less from the previous centre is
        // refused.
        if ((previous->Points[2] - position).SquareMagnitude() <= CloseSquaredDistance)
            return false;
    } else if (end) {
        // An end point needs an open trail to close; alone it would draw nothing.
        return false;
    }
    // What the new point needs of the previous one, which the new point may
    // take the place of when the pool is used up.
    const NuVector previousCentre = previous ? previous->Points[2] : NuVector();
    const float previousMean = previous ? (previous->Texture[0] + previous->Texture[2]) / 2.0f : 0.0f;

    if (!existing)
        m_Groups.Insert(key, MarkGroup());
    // Looked up again, since a group just inserted was not there for the first search.
    MarkGroup& group = *m_Groups.FindPtr(key);
    MarkRecord* record = TakeRecord(group);
    if (!record) {
        if (!group.Newest)
            m_Groups.Remove(key);
        return false;
    }
    // This happens when the pool is used up and the previous point was the group's only mark: its
    // record now holds the new point. There is nothing left to join, so the point starts a new
    // trail, or is given back if it was meant as an end.
    if (record == previous) {
        previous = nullptr;
        if (end) {
            Release(group, *record);
            if (!group.Newest)
                m_Groups.Remove(key);
            return false;
        }
    }

    // A first point has no segment to take its direction from and uses the up axis for now. With
    // an upward normal its two sides then fall together on the centre, until the second point sets
    // them apart.
    const NuVector direction = previous ? Unit(position - previousCentre) : NuVector(0.0f, 1.0f, 0.0f);
    const NuVector side = Unit(NuVector::Cross(direction, normal)) * (placement.Size / 2.0f);
    record->Points[0] = position + side;
    record->Points[1] = position - side;
    record->Points[2] = position;
    // With points at (0, 0, 0) and (1, 0, 0), a size of 2 and an upward normal, the side is (0, 0,
    // 1), so both points get edges at z = 1 and z = -1.
    if (previous && previous->BaseKind() == TrailStart) {
        // The first point takes its sides from the first segment.
        previous->Points[0] = previousCentre + side;
        previous->Points[1] = previousCentre - side;
    }
    if (previous) {
        // The texture runs on with the length of the trail: each edge adds its distance along the
        // segment to the previous point's mean. A point 2 units past one with a mean of 1 gets 3.
        const NuVector along = Unit(position - previousCentre);
        record->Texture[0] = previousMean + (record->Points[1] - previousCentre).Dot(along);
        record->Texture[2] = previousMean + (record->Points[0] - previousCentre).Dot(along);
    }
    SetColor(*record, placement);
    record->Kind = !previous ? TrailStart : end ? TrailEnd : TrailPoint;
    return true;
}

// A negative life is released, a life of 0 stays for good and does not fade, and a positive one
// counts down. A mark whose life runs out here is therefore still in the list until the next
// update.
void MarkSystem::UpdateGroup(MarkGroup& group, float milliseconds)
{
    for (MarkRecord* record = group.Newest; record;) {
        // Read before the release, which points Older into the free list.
        MarkRecord* older = record->Older;
        if (record->Life < 0.0f) {
            Release(group, *record);
        } else if (std::fabs(record->Life) > Tiny) {
            record->Life -= milliseconds;
            // A life that ends exactly is released at the next update all the same.
            if (std::fabs(record->Life) < Tiny)
                record->Life -= 1.0f;
            // With a fading time of 400 and an alpha of 0.8, the colour holds until less than 400
            // milliseconds remain; a step of 16 then takes 0.032 off the alpha.
            if (record->Life < record->FadingTime) {
                record->Color.a += milliseconds * record->FadeRate;
                record->PackedColor = record->Color.ToARGB();
            }
        }
        record = older;
    }
}

// Goes by slot, not by key, so that a group left empty can be removed on the way.
void MarkSystem::Update(float milliseconds)
{
    for (int slot = 0; slot < m_Groups.SlotCount(); ++slot) {
        if (!m_Groups.IsUsed(slot))
            continue;
        MarkGroup& group = m_Groups.GetValue(slot);
        UpdateGroup(group, milliseconds);
        if (!group.Newest)
            m_Groups.RemoveSlot(slot);
    }
}

namespace {

// The vertices and indices of one group, drawn whenever the record is full
// and at the group's end. A trail point's triangles reach the vertices of
// the point after it, so a point whose triangles would be cut from them by
// a full record is written again at the start of the next batch.
class GroupBatches
{
public:
    // Made anew for each group; the draw record and the index buffer are borrowed and shared by
    // all of them.
    GroupBatches(OXRenderContext& renderContext, OXContext& context, OXDrawPrimitiveData& data, uint16_t* indices,
                 int vertexCapacity, float textureScale)
        : m_RenderContext(renderContext), m_Context(context), m_Data(data), m_IndexBase(indices),
          m_VertexCapacity(vertexCapacity), m_TextureScale(textureScale)
    {
    }

    // Records must come from newest to oldest, since a trail point's triangles count on its Older
    // being added next. A square's corners are found before room is made, so a mark that is not
    // drawn causes no flush.
    void Add(MarkRecord& record)
    {
        if (record.IsTrail()) {
            MakeRoom(TrailVertices);
            WriteTrail(record);
        } else {
            NuVector corners[SquareVertices];
            if (!SquareCorners(record, corners))
                return;
            MakeRoom(SquareVertices);
            WriteSquare(record, corners);
        }
    }

    void Finish()
    {
        Flush();
        m_Carried = nullptr;
    }

private:
    // With room for 8 vertices, a fourth trail point sits at 6 and 7 and its triangles need 8 and
    // 9. Its six indices are dropped, the batch is drawn, and the point is written again as
    // vertices 0 and 1, where its triangles need 2 and 3. The capacity must therefore be at least
    // 4, to hold the carried point and the next.
    void MakeRoom(int vertices)
    {
        if (m_Vertices + vertices <= m_VertexCapacity)
            return;
        MarkRecord* carried = m_Carried;
        if (carried)
            m_IndexCount -= MarkIndices;
        Flush();
        m_Carried = nullptr;
        if (carried)
            WriteTrail(*carried);
    }

    // Starts the next batch at vertex 0 even when there was nothing to draw.
    void Flush()
    {
        if (m_Vertices > 2 && m_IndexCount > 0) {
            m_Data.VertexCount = m_Vertices;
            m_RenderContext.DrawPrimitive(NU_TRIANGLELIST, m_IndexBase, m_IndexCount, &m_Data);
        }
        m_Vertices = 0;
        m_IndexCount = 0;
    }

    // The casts lose nothing, as the capacity is at most BatchVertexLimit, below 65536.
    void Triangle(int a, int b, int c)
    {
        m_IndexBase[m_IndexCount++] = static_cast<uint16_t>(a);
        m_IndexBase[m_IndexCount++] = static_cast<uint16_t>(b);
        m_IndexBase[m_IndexCount++] = static_cast<uint16_t>(c);
    }

    // Writes the point's two edges and, unless the trail starts here, the two triangles to the
    // older point. Their vertices v + 2 and v + 3 are not written yet, so the point is remembered
    // as carried until the next one arrives.
    void WriteTrail(MarkRecord& record)
    {
        const int v = m_Vertices;
        WritePosition(m_Data, v, record.Points[0]);
        WritePosition(m_Data, v + 1, record.Points[1]);
        WriteColor(m_Data, v, record.PackedColor);
        WriteColor(m_Data, v + 1, record.PackedColor);
        WriteTextureCoordinates(m_Data, v, 0.0f, m_TextureScale * record.Texture[0]);
        WriteTextureCoordinates(m_Data, v + 1, 1.0f, m_TextureScale * record.Texture[2]);
        m_Vertices += TrailVertices;
        m_Carried = nullptr;
        if (record.BaseKind() != TrailStart && record.Older && record.Older->IsTrail()) {
            Triangle(v, v + 2, v + 1);
            Triangle(v + 2, v + 3, v + 1);
            m_Carried = &record;
        }
    }

    // False for a mark not drawn this frame; a mark whose referential is
    // gone is released at the next update.
    bool SquareCorners(MarkRecord& record, NuVector (&corners)[SquareVertices])
    {
        // Without a referential the corners are already in world space.
        if (!record.Referential) {
            std::copy(record.Points, record.Points + SquareVertices, corners);
            return true;
        }
        // The id is looked up at each draw and compared with the pointer kept when the mark was
        // made; the pointer itself is not followed, as its object may be gone. A different object
        // under the id ends the mark too.
        OXObject* object = m_Context.GetObjectA(record.Referential);
        if (object != record.ReferentialObject) {
            record.Life = -1.0f;
            return false;
        }
        OX3dEntity* entity = OX3dEntity::Cast(object);
        if (!entity) {
            record.Life = -1.0f;
            return false;
        }
        // Skips the mark for this frame but leaves its life alone, so it is drawn again once the
        // entity is back in view.
        if (entity->IsAllOutsideFrustum())
            return false;
        const NuMatrix& world = entity->GetWorldMatrix();
        for (int corner = 0; corner < SquareVertices; ++corner)
            corners[corner] = NuMultiplyVector(world, record.Points[corner]);
        return true;
    }

    // Straight through the record's strides: the many marks of a group make
    // this the draw's inner loop.
    void WriteSquare(const MarkRecord& record, const NuVector (&corners)[SquareVertices])
    {
        const int v = m_Vertices;
        const bool whole = (record.Kind & WholeTexture) != 0;
        // Texture holds left, top, right and bottom; the pairs follow the corner order set in
        // AddSquare, top row first.
        const float coordinates[SquareVertices][2] = { { record.Texture[0], record.Texture[1] },
                                                       { record.Texture[2], record.Texture[1] },
                                                       { record.Texture[0], record.Texture[3] },
                                                       { record.Texture[2], record.Texture[3] } };
        const float(*uv)[2] = whole ? WholeTextureCoordinates : coordinates;
        float* position = StridedElement<float>(m_Data.PositionPtr, m_Data.PositionStride, v);
        for (int corner = 0; corner < SquareVertices; ++corner) {
            position[0] = corners[corner].x;
            position[1] = corners[corner].y;
            position[2] = corners[corner].z;
            position = StridedElement<float>(position, m_Data.PositionStride, 1);
        }
        if (m_Data.ColorPtr) {
            uint32_t* color = StridedElement<uint32_t>(m_Data.ColorPtr, m_Data.ColorStride, v);
            for (int corner = 0; corner < SquareVertices; ++corner) {
                *color = record.PackedColor;
                color = StridedElement<uint32_t>(color, m_Data.ColorStride, 1);
            }
        }
        if (m_Data.TexCoordPtr) {
            float* texture = StridedElement<float>(m_Data.TexCoordPtr, m_Data.TexCoordStride, v);
            for (int corner = 0; corner < SquareVertices; ++corner) {
                texture[0] = uv[corner][0];
                texture[1] = uv[corner][1];
                texture = StridedElement<float>(texture, m_Data.TexCoordStride, 1);
            }
        }
        m_Vertices += SquareVertices;
        // A square waits for no later vertices, so nothing is carried past it.
        m_Carried = nullptr;
        // Two triangles share the diagonal between the second and third corners: a square starting
        // at vertex 4 gives 4, 5, 6 and 5, 7, 6.
        uint16_t* index = m_IndexBase + m_IndexCount;
        const auto first = static_cast<uint16_t>(v);
        index[0] = first;
        index[1] = static_cast<uint16_t>(first + 1);
        index[2] = static_cast<uint16_t>(first + 2);
        index[3] = static_cast<uint16_t>(first + 1);
        index[4] = static_cast<uint16_t>(first + 3);
        index[5] = static_cast<uint16_t>(first + 2);
        m_IndexCount += 6;
    }

    OXRenderContext& m_RenderContext;
    OXContext& m_Context;
    OXDrawPrimitiveData& m_Data;
    uint16_t* m_IndexBase;
    int m_VertexCapacity;
    float m_TextureScale;
    // Both counts belong to the current batch and go back to 0 together in Flush.
    int m_Vertices = 0;
    int m_IndexCount = 0;
    // The last point written, while its triangles wait for the next one.
    MarkRecord* m_Carried = nullptr;
};

} // namespace

// Writes every group through one draw record and one index buffer, both sized for the live marks
// and reused from batch to batch. Returns without drawing when there are no marks or either buffer
// cannot be had.
void MarkSystem::Draw(OXRenderContext& renderContext, OXContext& context, float textureScale)
{
    if (m_Live <= 0)
        return;
    // Four vertices a mark is the upper bound, as trail points take two. Ten marks ask for 40
    // vertices and 60 indices; 20000 would need 80000 vertices and are held to 65532, which makes
    // GroupBatches draw more than once.
    const int vertexCapacity = std::min(SquareVertices * m_Live, BatchVertexLimit);
    // Trail points give three indices a vertex, squares one and a half.
    const int indexCapacity = std::min(MarkIndices * m_Live, 3 * vertexCapacity);
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(MarkDrawFlags, vertexCapacity);
    uint16_t* indices = renderContext.GetDrawPrimitiveIndices(indexCapacity);
    if (!data || !data->PositionPtr || !indices)
        return;

    RenderStateGuard guard(renderContext);
    // The vertices are written in world space, so the world matrix must be the identity.
    guard.SetWorldTransformationMatrix(NuMatrix());
    NuMatrix biased = renderContext.GetProjectionTransformationMatrix();
    biased.Data[3][2] *= MarkDepthBias;
    guard.SetProjectionTransformationMatrix(biased);
    // Recorded before any material changes them.
    guard.SetState(NU_RS_CULLMODE, CullNone);
    guard.SetTextureStageState(NU_TSS_COMBINEPRESET, StageOff, 1);
    for (int slot = 0; slot < m_Groups.SlotCount(); ++slot) {
        if (!m_Groups.IsUsed(slot))
            continue;
        const OX_ID key = static_cast<OX_ID>(m_Groups.GetKey(slot));
        if (OXMaterial* material = key ? AsMaterial(context.GetObjectA(key)) : nullptr)
            material->SetAsCurrent(&renderContext, 0, 0);
        // Set again for each group, because making a material current can change them.
        guard.SetState(NU_RS_CULLMODE, CullNone);
        guard.SetTextureStageState(NU_TSS_COMBINEPRESET, StageOff, 1);
        // Each group finishes its own batches, since the next one may draw with another material.
        GroupBatches batches(renderContext, context, *data, indices, vertexCapacity, textureScale);
        for (MarkRecord* record = m_Groups.GetValue(slot).Newest; record; record = record->Older)
            batches.Add(*record);
        batches.Finish();
    }
}

namespace {

using MarkSystemKey = std::pair<const OXContext*, OX_ID>;

// Created at the first call. The key pairs the context with the id, so equal ids in two contexts
// have separate systems.
std::map<MarkSystemKey, std::unique_ptr<MarkSystem>>& MarkSystems()
{
    static std::map<MarkSystemKey, std::unique_ptr<MarkSystem>> systems;
    return systems;
}

} // namespace

// Null when the behaviour has no system. The map keeps ownership, so the pointer holds until the
// system is replaced or forgotten.
MarkSystem* FindMarkSystem(OXContext* context, OX_ID behavior)
{
    const auto found = MarkSystems().find({ context, behavior });
    return found == MarkSystems().end() ? nullptr : found->second.get();
}

// A system already there is destroyed with all its marks, and pointers to it from FindMarkSystem
// become invalid.
MarkSystem& MakeMarkSystem(OXContext* context, OX_ID behavior, int capacity)
{
    std::unique_ptr<MarkSystem>& system = MarkSystems()[{ context, behavior }];
    system = std::make_unique<MarkSystem>(capacity);
    return *system;
}

void ForgetMarkSystem(OXContext* context, OX_ID behavior) { MarkSystems().erase({ context, behavior }); }

// Drops the systems of every behaviour in this context and leaves those of other contexts alone.
void ForgetMarkSystems(OXContext* context)
{
    std::erase_if(MarkSystems(), [context](const auto& entry) { return entry.first.first == context; });
}
