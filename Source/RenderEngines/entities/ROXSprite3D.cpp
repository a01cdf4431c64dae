/*
 * Draws a flat textured rectangle in the 3D scene, turned towards the viewpoint if its mode asks
 * for it. The local bounding box is the rectangle itself: size, picking and saved data are derived
 * from it, with m_Offset saying where the origin lies in it. Render tests the frustum, which also
 * orients the sprite, then passes it to the context's batch between the pre and post callbacks.
 * QueueInMaterialBatch and AddQuadToBatch add its four world-space corners to the batch of its
 * material, so sprites sharing a material share one vertex list.
 */
#include "ROXSprite3D.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuTimeProfiler.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerContext.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXDependencyNames.h"
#include "ROXMaterial.h"
#include "ROXMeshGeometry.h"
#include "ROXRenderContext.h"
#include "ROXSceneGraph.h"
#include "XString.h"

namespace {

// Lowest of the six bits in SpriteSaveFlags. Whichever of those bits is asked for, Save writes the
// whole section under this one identifier.
constexpr uint32_t SpriteIdentifier = 0x400000;
// Save flags of the sprite's own section when saving without a file.
constexpr uint32_t SpriteSaveFlags = 0x0FC00000;
constexpr uint32_t DependencyMaterial = 0x1;
// Tells the sprite that its world matrix is already set on the context. The low byte of the same
// flags, when not zero, asks for screen extents.
constexpr uint32_t FlagsWorldMatrixSent = 0x100;
constexpr float EmptyExtent = 100000000.0f;
// The sprites a batch makes room for at once: one draw of 16-bit indices.
constexpr int MaxSpritesReserved = 16384;

constexpr const char* DependencyNames[] = { "Material" };

// A vector too short to be given a direction is left as it is.
NuVector NormalizedOrUnchanged(const NuVector& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Compares the squared length, which saves a root and avoids dividing by a length near zero.
    if (squared > NuEpsilon)
        return v / std::sqrt(squared);
    return v;
}

} // namespace

ROXSprite3D::ROXSprite3D(OXContext* context, const char* name)
    : OXRenderObject(context, name), ROX3dEntity(context, name)
{
    // A square of 2 by 2 around the origin, flat in z.
    m_LocalBoundingBox = NuBbox(NuVector(-1.0f, -1.0f, 0.0f), NuVector(1.0f, 1.0f, 0.0f));
}

// Rectangle

void ROXSprite3D::SetRectangle(float width, float height)
{
    // The offset moves the rectangle in half sizes. With a width of 4, an offset of 0 spans -2 to
    // 2, an offset of 1 spans 0 to 4 and an offset of -1 spans -4 to 0.
    m_LocalBoundingBox.Min = NuVector((m_Offset.x - 1.0f) * width * 0.5f, (m_Offset.y - 1.0f) * height * 0.5f, 0.0f);
    m_LocalBoundingBox.Max = NuVector((m_Offset.x + 1.0f) * width * 0.5f, (m_Offset.y + 1.0f) * height * 0.5f, 0.0f);
    // The world box follows the rectangle at the next UpdateBox.
    m_StateFlags &= ~OX_3DENTITY_STATE_BOXESUPTODATE;
    InvalidateNodeBox();
}

void ROXSprite3D::SetSize(const Nu2DVector& size) { SetRectangle(size.x, size.y); }

void ROXSprite3D::GetSize(Nu2DVector* size)
{
    if (size)
        size->Set(m_LocalBoundingBox.Max.x - m_LocalBoundingBox.Min.x,
                  m_LocalBoundingBox.Max.y - m_LocalBoundingBox.Min.y);
}

void ROXSprite3D::SetOffset(const Nu2DVector& offset)
{
    // The size has no field of its own. It is recovered as the box's extent, which does not depend
    // on the offset, and the box is then rebuilt around the new one.
    Nu2DVector size;
    GetSize(&size);
    m_Offset = offset;
    SetRectangle(size.x, size.y);
}

void ROXSprite3D::GetOffset(Nu2DVector* offset)
{
    if (offset)
        *offset = m_Offset;
}

void ROXSprite3D::GetUVMapping(NuRect* mapping)
{
    if (mapping)
        *mapping = m_UVMapping;
}

// Drawing

int ROXSprite3D::IsToBeRendered() { return (m_StateFlags & OX_3DENTITY_STATE_VISIBLE) && m_Material ? 1 : 0; }

int ROXSprite3D::IsToBeRenderedLast()
{
    // The render-first flag wins over a transparent material, and a sprite without a material has
    // no reason to wait.
    if ((m_StateFlags & OX_3DENTITY_STATE_RENDERFIRST) || !m_Material)
        return 0;
    return m_Material->IsAlphaTransparent();
}

void ROXSprite3D::UpdateBox(int world)
{
    // Does nothing when world is 0. Otherwise the flag spares the transform until a change of
    // rectangle clears it.
    if ((m_StateFlags & OX_3DENTITY_STATE_BOXESUPTODATE) || !world)
        return;
    TransformBoxAABB(m_WorldBoundingBox, m_LocalBoundingBox, m_WorldMatrix);
    m_StateFlags |= OX_3DENTITY_STATE_BOXESUPTODATE | OX_3DENTITY_STATE_HASBOX;
}

void ROXSprite3D::Orient(OX3dEntity* viewpoint)
{
    // In other modes, or without a viewpoint, the sprite keeps its own orientation. The range test
    // relies on the three turning modes being numbered in a row.
    if (!viewpoint || m_Mode < OX_SPRITE3D_BILLBOARD || m_Mode > OX_SPRITE3D_YROTATE)
        return;
    const NuMatrix& view = viewpoint->GetWorldMatrix();
    NuVector x;
    NuVector y;
    NuVector z;
    if (m_Mode == OX_SPRITE3D_BILLBOARD) {
        // The sprite takes over the viewpoint's axes, so it lies parallel to the view plane.
        x = view.GetRow(0);
        y = view.GetRow(1);
        z = view.GetRow(2);
    } else if (m_Mode == OX_SPRITE3D_XROTATE) {
        const NuVector up = view.GetRow(1);
        // Turns about the world x axis alone. The viewpoint's up vector, flattened into the yz
        // plane, gives z at a right angle to it, and y follows from z: an up of (0, 1, 0) gives z
        // (0, 0, 1) and y (0, 1, 0).
        x = NuVector(1.0f, 0.0f, 0.0f);
        z = NormalizedOrUnchanged(NuVector(0.0f, -up.z, up.y));
        y = NormalizedOrUnchanged(NuVector(0.0f, z.z, -z.y));
    } else {
        const NuVector forward = view.GetRow(2);
        // Turns about the world y axis alone, so the sprite stays upright. The viewpoint's forward
        // vector loses its height: a forward of (1, 0, 0) gives x (0, 0, -1) and z (1, 0, 0).
        y = NuVector(0.0f, 1.0f, 0.0f);
        x = NormalizedOrUnchanged(NuVector(forward.z, 0.0f, -forward.x));
        z = NormalizedOrUnchanged(NuVector(-x.z, 0.0f, x.x));
    }
    // Three rows are replaced and the fourth, the position, is kept. A scale the sprite had in
    // these rows is lost.
    m_WorldMatrix.SetRow(0, x, 0.0f);
    m_WorldMatrix.SetRow(1, y, 0.0f);
    m_WorldMatrix.SetRow(2, z, 0.0f);
    // The world matrix was written directly, so the local one has to be brought into line with it.
    UpdateLocalMatrix(1, 1);
}

int ROXSprite3D::IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags)
{
    if (!renderContext)
        return 0;
    // Has to come first, since the matrix sent and the box test below both depend on the turned
    // axes.
    Orient(renderContext->GetViewpoint());
    // Render looks at this flag and does not repeat the test.
    ModifyStateFlags(OX_3DENTITY_STATE_FRUSTUMTESTED, 0);
    // The box is tested in local coordinates, so the context needs this sprite's matrix, unless
    // the caller has already sent it.
    if (!(flags & FlagsWorldMatrixSent))
        renderContext->SetWorldTransformationMatrix(m_WorldMatrix);
    NuRect* extents = nullptr;
    if (flags & 0xFF) {
        // Inverted on purpose, with left greater than right, so that it covers nothing until the
        // visibility test writes to it.
        m_RenderExtents = NuRect(EmptyExtent, EmptyExtent, -EmptyExtent, -EmptyExtent);
        extents = &m_RenderExtents;
    }
    OXRasterizerContext* rasterizerContext = renderContext->GetRasterizerContext();
    // Without a device nothing can be tested, and the sprite counts as visible.
    if (!rasterizerContext)
        return 1;
    const int visibility = rasterizerContext->ComputeBoxVisibility(m_LocalBoundingBox, 0, extents);
    // A result of 0 means outside and 2 wholly inside; anything else is treated as partly visible
    // and leaves the node's state alone. AddQuadToBatch later reads that state to decide on
    // clipping.
    if (visibility == 0) {
        if (m_SceneGraphNode)
            m_SceneGraphNode->SetAllOutsideFrustum();
        return 0;
    }
    if (visibility == 2 && m_SceneGraphNode)
        m_SceneGraphNode->SetAllInsideFrustum();
    return 1;
}

int ROXSprite3D::Render(OXRenderContext* renderContext, uint32_t flags)
{
    NuTimeProfiler stopwatch;
    ROXRenderContext* context = dynamic_cast<ROXRenderContext*>(renderContext);
    if (!context)
        return 1;
    if (m_StateFlags & OX_3DENTITY_STATE_FRUSTUMTESTED) {
        // The test may have run earlier, with other objects' matrices sent since, so callbacks
        // need this one sent again. The batch does not, as its vertices are already in world
        // space.
        if (m_Callbacks && !(flags & FlagsWorldMatrixSent))
            context->SetWorldTransformationMatrix(m_WorldMatrix);
    } else if (!IsInViewFrustum(context, flags)) {
        AppendDebugLine(context, 0, stopwatch.Current());
        return 1;
    }
    RunCallbacks(context, 0);
    if (m_Material)
        context->AddSprite3DBatch(this);
    RunCallbacks(context, 1);
    // IsInViewFrustum filled these extents under the same condition.
    if (flags & 0xFF)
        context->AddExtents2D(&m_RenderExtents, this);
    AppendDebugLine(context, 1, stopwatch.Current());
    return 1;
}

// A callback may add or remove callbacks, even free the whole record, so the
// list is looked up again before each call.
void ROXSprite3D::RunCallbacks(ROXRenderContext* renderContext, int post)
{
    const auto list = [this, post]() -> const XArray<OXRenderCallbackEntry>* {
        if (!m_Callbacks)
            return nullptr;
        return post ? &m_Callbacks->m_PostCallbacks : &m_Callbacks->m_PreCallbacks;
    };
    // With no callbacks the vertex shader is left untouched and no time is recorded.
    if (!list() || list()->Size() == 0)
        return;
    if (OXRasterizerContext* rasterizerContext = renderContext->GetRasterizerContext())
        rasterizerContext->SetVertexShader(0);
    NuTimeProfiler stopwatch;
    for (int index = 0; list() && index < list()->Size(); ++index) {
        // Taken by value, so the entry does not depend on the list outliving the call.
        const OXRenderCallbackEntry entry = (*list())[index];
        if (entry.Function)
            reinterpret_cast<OXRenderCallback>(entry.Function)(renderContext, this, entry.Argument);
    }
    renderContext->m_Stats.ObjectsCallbacksTime += stopwatch.Current();
}

void ROXSprite3D::AppendDebugLine(ROXRenderContext* renderContext, int drawn, float milliseconds)
{
    if (!(renderContext->m_DebugModeFlags & 1))
        return;
    XString& text = renderContext->m_DebugText;
    text << (m_Name ? m_Name : "");
    if (IsToBeRenderedLast())
        text << " (as transparent Object)";
    text << " : " << (drawn ? "Drawn" : "Not drawn") << milliseconds << " ms \n";
    // Counts lines down to the one that shows the picture so far: from 3, that is the third line.
    // A count that starts at 0 goes negative and triggers nothing.
    if (--renderContext->m_DebugStepCount == 0)
        renderContext->BackToFront(0);
}

void ROXSprite3D::AddQuadToBatch(ROXSprite3DBatch* batch)
{
    if (!batch)
        return;
    // One sprite not known to be wholly inside makes the entire batch clip. The flag is only ever
    // raised here.
    if (m_SceneGraphNode && !m_SceneGraphNode->IsAllInsideFrustum())
        batch->Clip = 1;
    const int first = batch->Vertices.Size();
    // Room for every 3D sprite of the context, the most a frame queues, up to
    // one draw's worth; past that, or when sprites are queued more than once,
    // doubling. A first frame so copies the list a few times at most rather
    // than once a sprite, and the capacity stays for the frames after.
    const int capacity = batch->Vertices.Capacity();
    if (capacity < first + 4) {
        const int sprites = GetOXContext() ? GetOXContext()->GetObjectsCountByClassID(OXCID_SPRITE3D) : 0;
        // The limit gives 4 * 16384 = 65536 vertices, as many as 16-bit indices can address.
        const int all = 4 * (sprites < MaxSpritesReserved ? sprites : MaxSpritesReserved);
        // Takes the largest of three needs. With 100 sprites an empty list reserves 400 vertices;
        // if those are full, the choice is between 404, 800 and 400, and it doubles to 800.
        batch->Vertices.Reserve(std::max({ first + 4, 2 * capacity, all }));
    }
    batch->Vertices.Resize(first + 4);

    // Both edges are built in world space, so sprites with different matrices can share one batch.
    const NuVector xAxis = (m_LocalBoundingBox.Max.x - m_LocalBoundingBox.Min.x) * m_WorldMatrix.GetRow(0);
    const NuVector yAxis = (m_LocalBoundingBox.Max.y - m_LocalBoundingBox.Min.y) * m_WorldMatrix.GetRow(1);
    // The same offset formula as in SetRectangle: with an offset of 0 the corner lies half of each
    // edge back from the position in row 3.
    const NuVector corner =
        m_WorldMatrix.GetRow(3) + ((m_Offset.x - 1.0f) * 0.5f) * xAxis + ((m_Offset.y - 1.0f) * 0.5f) * yAxis;
    // The order runs lower left, upper left, upper right, lower right. The texture arrays below
    // follow it, with the bottom coordinate at the two lower corners.
    const NuVector positions[4] = { corner, corner + yAxis, corner + yAxis + xAxis, corner + xAxis };
    const float us[4] = { m_UVMapping.left, m_UVMapping.left, m_UVMapping.right, m_UVMapping.right };
    const float vs[4] = { m_UVMapping.bottom, m_UVMapping.top, m_UVMapping.top, m_UVMapping.bottom };
    for (int index = 0; index < 4; ++index) {
        ROXSprite3DBatchVertex& vertex = batch->Vertices[first + index];
        vertex.Position[0] = positions[index].x;
        vertex.Position[1] = positions[index].y;
        vertex.Position[2] = positions[index].z;
        vertex.Position[3] = 1.0f;
        vertex.U = us[index];
        vertex.V = vs[index];
    }
    // Has to stay in step with the vertex list, at four vertices a sprite.
    ++batch->SpriteCount;
}

int ROXSprite3D::QueueInMaterialBatch()
{
    ROXMaterial* material = dynamic_cast<ROXMaterial*>(m_Material);
    // Also covers a sprite with no material, since a dynamic_cast of null gives null.
    if (!material)
        return 0;
    AddQuadToBatch(material->GetSprite3DBatch(1));
    // The quad is added in either case. The result is 1 just for the sprite that sets the flag, so
    // a caller can list the material once however many sprites share it.
    if (material->GetFlags() & ROXMaterial::FlagSprite3DQueued)
        return 0;
    material->ModifyFlags(ROXMaterial::FlagSprite3DQueued, 0);
    return 1;
}

// Picking

int ROXSprite3D::RayIntersection(const NuVector* start, const NuVector* end, OXRayIntersectionDesc* description,
                                 OX3dEntity* referential, int)
{
    if (!start || !end)
        return 0;
    NuVector origin = *start;
    NuVector target = *end;
    // Points given relative to the sprite itself are already local.
    if (referential != static_cast<OX3dEntity*>(this)) {
        InverseTransform(&origin, start, referential);
        InverseTransform(&target, end, referential);
    }
    const NuVector direction = target - origin;
    // A ray parallel to the sprite's plane cannot meet it, and the division below needs a non-zero
    // value.
    if (direction.z == 0.0f)
        return 0;
    // The fraction of the ray at which z reaches 0: from z -5 to z 5 the direction is 10 and t is
    // 0.5.
    const float t = -origin.z / direction.z;
    const float x = origin.x + t * direction.x;
    const float y = origin.y + t * direction.y;
    const NuBbox& box = m_LocalBoundingBox;
    // Written as a negated inside test so that a NaN coordinate counts as a miss.
    if (!(x >= box.Min.x && x <= box.Max.x && y >= box.Min.y && y <= box.Max.y))
        return 0;
    // A caller that passes no description gets the answer for the rectangle alone; the material's
    // alpha is not consulted.
    if (!description)
        return 1;
    const float width = box.Max.x - box.Min.x;
    const float height = box.Max.y - box.Min.y;
    // A rectangle of zero width or height would otherwise divide by zero.
    const float across = width != 0.0f ? (x - box.Min.x) / width : 0.0f;
    const float up = height != 0.0f ? (y - box.Min.y) / height : 0.0f;
    description->Point = NuVector(x, y, 0.0f);
    description->Normal = NuVector(0.0f, 0.0f, -1.0f);
    // The fraction t is the same in both spaces, so the caller's own points give a distance in the
    // caller's units, whatever the sprite's scale: points 10 apart with t at 0.5 give 5.
    description->Distance = t * Magnitude(*end - *start);
    description->Face = 0;
    description->U = m_UVMapping.left + (m_UVMapping.right - m_UVMapping.left) * across;
    // V runs against y: the lower edge gets the bottom coordinate and the upper edge the top one.
    description->V = m_UVMapping.bottom - up * (m_UVMapping.bottom - m_UVMapping.top);
    // The description is already filled in when this rejects the hit, so callers have to go by the
    // return value.
    if (m_Material && !AlphaTestTexel(m_Material, description->U, description->V))
        return 0;
    return 1;
}

// Persistence

void ROXSprite3D::PreSave(OXFile* file, uint32_t flags)
{
    ROX3dEntity::PreSave(file, flags);
    // The chunk written by Save holds a reference to the material, so the material itself has to
    // be saved to the file as well.
    if (file && m_Material)
        file->SaveObject(m_Material, flags);
}

OXStateChunk* ROXSprite3D::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    if (!file && !(flags & SpriteSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(SpriteIdentifier);
    chunk->WriteDword(static_cast<uint32_t>(m_Mode));
    // Half sizes are stored and Load doubles them: a width of 6 is written as 3. Load reads the
    // fields in this same order, so the two have to change together.
    chunk->WriteFloat((m_LocalBoundingBox.Max.x - m_LocalBoundingBox.Min.x) * 0.5f);
    chunk->WriteFloat((m_LocalBoundingBox.Max.y - m_LocalBoundingBox.Min.y) * 0.5f);
    chunk->WriteFloat(m_Offset.x);
    chunk->WriteFloat(m_Offset.y);
    chunk->WriteFloat(m_UVMapping.left);
    chunk->WriteFloat(m_UVMapping.top);
    chunk->WriteFloat(m_UVMapping.right);
    chunk->WriteFloat(m_UVMapping.bottom);
    chunk->WriteObject(m_Material);
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXSprite3D::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // A chunk without this section is valid, and the sprite keeps its present values.
    if (!chunk->SeekIdentifier(SpriteIdentifier))
        return OX_OK;
    m_Mode = static_cast<int32_t>(chunk->ReadDword());
    const float halfWidth = chunk->ReadFloat();
    const float halfHeight = chunk->ReadFloat();
    // Builds the box with the offset the sprite had before. SetOffset below recovers this size
    // from the box and rebuilds it with the stored offset, so the size has to be set first.
    SetSize(Nu2DVector(2.0f * halfWidth, 2.0f * halfHeight));
    Nu2DVector offset;
    offset.x = chunk->ReadFloat();
    offset.y = chunk->ReadFloat();
    SetOffset(offset);
    m_UVMapping.left = chunk->ReadFloat();
    m_UVMapping.top = chunk->ReadFloat();
    m_UVMapping.right = chunk->ReadFloat();
    m_UVMapping.bottom = chunk->ReadFloat();
    // If no material comes back the pointer is null, and IsToBeRendered then answers 0.
    m_Material = dynamic_cast<OXMaterial*>(chunk->ReadObjectOfClass(m_Context, OXCID_MATERIAL));
    ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    return OX_OK;
}

// Dependencies

void ROXSprite3D::CheckPreDeletion()
{
    ROX3dEntity::CheckPreDeletion();
    // Drops the pointer before the material goes away. The sprite hears of such deletions because
    // Register asks for notifications from the material class.
    if (m_Material && m_Material->IsToBeDeleted())
        m_Material = nullptr;
}

int ROXSprite3D::GetMemoryOccupation()
{
    // Adds just what this class has on top of ROX3dEntity, whose own size the base call counts.
    return ROX3dEntity::GetMemoryOccupation() + static_cast<int>(sizeof(ROXSprite3D) - sizeof(ROX3dEntity));
}

int ROXSprite3D::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // Both sides are compared as OXObject, since one object can have different addresses when seen
    // through different base classes.
    if (object && m_Material && object == static_cast<OXObject*>(m_Material))
        return 1;
    return ROX3dEntity::IsObjectUsed(object, classId);
}

OXERROR ROXSprite3D::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    // The material joins the operation only if the options for this class include it; otherwise it
    // is left out of the preparation.
    if (m_Material && (context.GetClassDependencies(m_ClassID) & DependencyMaterial))
        m_Material->PrepareDependencies(context);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXSprite3D::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // After Copy this still points at the source's material, so the context is asked what it maps
    // to.
    SetMaterial(dynamic_cast<OXMaterial*>(context.Remap(m_Material)));
    return OX_OK;
}

OXERROR ROXSprite3D::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXSprite3D* sprite = Cast(&source);
    if (!sprite)
        return OXERR_INVALIDPARAMETER;
    // Copies the pointer, not the material: both sprites share it until RemapDependencies sets
    // another.
    m_Material = sprite->m_Material;
    m_LocalBoundingBox = sprite->m_LocalBoundingBox;
    m_Offset = sprite->m_Offset;
    m_UVMapping = sprite->m_UVMapping;
    m_Mode = sprite->m_Mode;
    // The box copied above is the local one, so the world box has to be computed again.
    m_StateFlags &= ~OX_3DENTITY_STATE_BOXESUPTODATE;
    return OX_OK;
}

// Class

OXObject* ROXSprite3D::CreateInstance(OXContext* context) { return new (std::nothrow) ROXSprite3D(context); }

void ROXSprite3D::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_MATERIAL);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x23C8061B, 0x70033A27));
    OXClassRegisterDefaultDependencies(m_ClassID, DependencyMaterial, OX_DEPENDENCIES_COPY);
}

const char* ROXSprite3D::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXSprite3D::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROXSprite3D* ROXSprite3D::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXSprite3D>(object) : nullptr;
}
