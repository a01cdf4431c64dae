/*
 * Draws a mesh through the rasterizer, keeps the callbacks that surround or replace the draw, and
 * tests its lines against a screen point. Render widens the 2D extents where needed and runs the
 * callbacks around Draw, which describes the vertices, places channels in texture stages, draws
 * opaque groups before transparent ones, then the leftover channels as extra passes, and last the
 * lines. Draw, DrawMaterialGroup, DrawChannels and FillVertexBuffer share m_DrawFlags and
 * m_DrawStages, which Draw sets up anew, so the other three depend on Draw having prepared them.
 * After enough unchanged draws the vertices come from a vertex buffer instead of memory, and a
 * null data pointer tells DrawMaterialGroup so.
 */
#include "ROXMesh.h"

#include <cstring>

#include "Nu2DVector.h"
#include "NuTimeProfiler.h"
#include "OX3dEntity.h"
#include "OXMaterial.h"
#include "OXMaterialGroup.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "OXVertexFormat.h"
#include "ROXMaterial.h"
#include "ROXProgressiveMesh.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

namespace {

// Draw clears these together once the groups have taken over the changes; UpdateGroupVertices
// reads them to know what to refresh.
constexpr uint32_t AllDirtyBits = OX_MESH_UVS_DIRTY | OX_MESH_NORMALS_DIRTY | OX_MESH_COLORS_DIRTY |
                                  OX_MESH_POSITIONS_DIRTY;

// Render states and texture-stage states.
constexpr int StateFill = 8;
constexpr int StateShade = 9;
constexpr int StateZWrite = 14;
constexpr int StateAlphaTest = 15;
constexpr int StateSourceBlend = 19;
constexpr int StateDestBlend = 20;
constexpr int StateCull = 22;
constexpr int StateZFunc = 23;
constexpr int StateAlphaBlend = 27;
constexpr int StateFog = 28;
constexpr int StateSpecular = 29;
constexpr int StateWrap = 128;
constexpr int StateLighting = 137;
constexpr int StageColorOperation = 1;
constexpr int StageColorArgument = 2;
constexpr int StageAlphaOperation = 4;
constexpr int StageAlphaArgument = 5;
constexpr int StageTextureCoordinates = 11;
// Takes source * 16 + destination, so a channel with blends 1 and 3 asks for 19; 0 switches the
// stage's blend off.
constexpr int StageBlend = 40;

// Entity state flags read by the draw.
constexpr uint32_t EntityRenderChannels = 0x8;
// This flag and EntityDepthAlways are applied after a group's material, so the entity has the last
// word on the depth states.
constexpr uint32_t EntityNoDepthWrite = 0x80000;
constexpr uint32_t EntityDepthAlways = 0x200000;
constexpr uint32_t EntityDepthOnly = 0x2000000;
constexpr uint32_t EntityNeutralFill = 0x4000000;

// Draw-primitive flags.
constexpr uint32_t DrawTransform = 0x1;
constexpr uint32_t DrawLighting = 0x2;
constexpr uint32_t DrawColors = 0x30;
// Shifted left by the number of extra coordinate sets: none gives 0x200, two give 0x800. The
// vertex format is derived from these flags, so it changes with the number of channels in stages.
constexpr uint32_t DrawExtraTextureSet = 0x200;

// Rasterizer capabilities.
constexpr uint32_t VertexBufferCaps = 0x44;
constexpr uint32_t IndexBufferCaps = 0x10000;

constexpr uint32_t VertexBufferObjectType = 4;
constexpr uint32_t IndexBufferObjectType = 8;
constexpr uint32_t BufferDescFlags = 0x15;
// The counter is raised before it is compared, so the fourth counted draw is the first to try the
// vertex buffer.
constexpr int UnchangedDrawsBeforeBuffer = 3;
// Channels placed in a stage after the seventh hand over no coordinate pointer, and the flags
// count no more than seven sets.
constexpr int MaxExtraTextureSets = 7;

// The pair a new channel starts with, source 1 and destination 3, is one of the two accepted here.
bool IsModulation(uint32_t source, uint32_t destination)
{
    return (source == 1 && destination == 3) || (source == 9 && destination == 1);
}

// Without an entity no state flag is set, so the mesh is drawn in the ordinary way.
uint32_t EntityStateFlags(OX3dEntity* entity) { return entity ? entity->GetStateFlags() : 0; }

// Calls each entry with the given arguments followed by the entry's own argument. The functions
// are stored as untyped pointers, so Callback must be the exact type they were registered with;
// nothing checks it.
template <class Callback, class... Arguments>
void RunCallbacks(ROXRenderContext* context, const XArray<OXRenderCallbackEntry>& entries, Arguments... arguments)
{
    if (!entries.Size())
        return;
    // A vertex shader left active would also apply to what the callbacks draw, so it is switched
    // off first.
    OXRasterizerContext* rasterizer = context->GetRasterizerContext();
    if (rasterizer)
        rasterizer->SetVertexShader(0);
    // Measures the copying of the list as well as the calls themselves.
    NuTimeProfiler stopwatch;
    // A callback may remove itself: walk a copy.
    XArray<OXRenderCallbackEntry> copy = entries;
    for (const OXRenderCallbackEntry& entry : copy)
        reinterpret_cast<Callback>(entry.Function)(arguments..., entry.Argument);
    context->GetStats().ObjectsCallbacksTime += stopwatch.Current();
}

// Both arrays must hold at least VertexCount entries, otherwise the group draws from the mesh's
// arrays. FillVertexBuffer and DrawMaterialGroup both decide by this test, which keeps the buffer
// layout and the draw in agreement.
bool UsesOwnVertices(const OXMaterialGroup& group)
{
    return group.PrivateVertices && group.PrivateVertices->Vertices.Size() >= group.VertexCount &&
           group.PrivateVertices->Colors.Size() >= group.VertexCount;
}

} // namespace

// Callback records

OXRenderCallbackList* ROXMesh::RenderCallbacksCreated()
{
    // Created on first use: a mesh that never had a callback keeps a null pointer, and Render then
    // goes straight to Draw.
    if (!m_RenderCallbacks)
        m_RenderCallbacks = new OXRenderCallbackList();
    return m_RenderCallbacks;
}

OXRenderCallbackList* ROXMesh::MaterialGroupCallbacksCreated()
{
    if (!m_MaterialGroupCallbacks)
        m_MaterialGroupCallbacks = new OXRenderCallbackList();
    return m_MaterialGroupCallbacks;
}

int ROXMesh::AddPreRenderCallback(OXMeshRenderCallback function, void* argument, int temporary)
{
    // The render manager is passed along with the temporary flag; RemoveAllCallbacks later asks
    // the same manager to drop the list's temporary callbacks.
    return RenderCallbacksCreated()->AddPreCallback(reinterpret_cast<void*>(function), argument, temporary,
                                                    GetRenderManager());
}

int ROXMesh::RemovePreRenderCallback(OXMeshRenderCallback function, void* argument)
{
    // Removing from a mesh without a list returns 0 and does not create one.
    return m_RenderCallbacks ? m_RenderCallbacks->RemovePreCallback(reinterpret_cast<void*>(function), argument) : 0;
}

int ROXMesh::AddPostRenderCallback(OXMeshRenderCallback function, void* argument, int temporary)
{
    return RenderCallbacksCreated()->AddPostCallback(reinterpret_cast<void*>(function), argument, temporary,
                                                     GetRenderManager());
}

int ROXMesh::RemovePostRenderCallback(OXMeshRenderCallback function, void* argument)
{
    return m_RenderCallbacks ? m_RenderCallbacks->RemovePostCallback(reinterpret_cast<void*>(function), argument)
                             : 0;
}

void ROXMesh::SetRenderCallback(OXMeshRenderCallback function, void* argument)
{
    // A null function is ignored and leaves the present callback in place; RemoveRenderCallback is
    // the way to clear it. The callback set here runs in place of Draw, not in addition to it.
    if (function)
        RenderCallbacksCreated()->SetCallback(reinterpret_cast<void*>(function), argument);
}

void ROXMesh::RemoveRenderCallback()
{
    // Only the replacing callback goes; the list and its pre and post entries remain.
    if (m_RenderCallbacks && m_RenderCallbacks->m_Callback)
        m_RenderCallbacks->RemoveCallback();
}

int ROXMesh::RemoveAllCallbacks()
{
    // Both lists are handled alike, the one for the whole mesh and the one for material groups.
    ROXRenderManager* renderManager = GetRenderManager();
    for (OXRenderCallbackList** list : {&m_RenderCallbacks, &m_MaterialGroupCallbacks}) {
        if (!*list)
            continue;
        // Must come before the delete, or the manager could be left holding a pointer to a freed
        // list.
        if (renderManager)
            renderManager->RemoveTemporaryCallbacks(*list);
        (*list)->Clear();
        // The pointer is cleared too, because Render tests it again after running callbacks, and
        // one of those may have called this method.
        delete *list;
        *list = nullptr;
    }
    // Returns 0 whether or not there was something to remove.
    return 0;
}

int ROXMesh::AddMaterialGroupPreRenderCallback(OXMeshGroupRenderCallback function, void* argument, int temporary)
{
    return MaterialGroupCallbacksCreated()->AddPreCallback(reinterpret_cast<void*>(function), argument, temporary,
                                                           GetRenderManager());
}

int ROXMesh::RemoveMaterialGroupPreRenderCallback(OXMeshGroupRenderCallback function, void* argument)
{
    return m_MaterialGroupCallbacks
               ? m_MaterialGroupCallbacks->RemovePreCallback(reinterpret_cast<void*>(function), argument)
               : 0;
}

int ROXMesh::AddMaterialGroupPostRenderCallback(OXMeshGroupRenderCallback function, void* argument, int temporary)
{
    return MaterialGroupCallbacksCreated()->AddPostCallback(reinterpret_cast<void*>(function), argument, temporary,
                                                            GetRenderManager());
}

int ROXMesh::RemoveMaterialGroupPostRenderCallback(OXMeshGroupRenderCallback function, void* argument)
{
    return m_MaterialGroupCallbacks
               ? m_MaterialGroupCallbacks->RemovePostCallback(reinterpret_cast<void*>(function), argument)
               : 0;
}

// Render

int ROXMesh::Render(OXRenderContext* renderContext, OX3dEntity* entity)
{
    // A missing context or rasterizer is the one failure reported; past this point the result is
    // OX_OK whatever Draw returns.
    if (!renderContext || !renderContext->GetRasterizerContext())
        return OXERR_NORASTERIZERCONTEXT;
    auto* context = static_cast<ROXRenderContext*>(renderContext);
    if (!entity || static_cast<OX3dEntity*>(context->m_CurrentEntity) != entity) {
        // Drawn outside the entity's own Render: the mesh widens the object extents itself.
        NuRect extents;
        // The box is in the mesh's own coordinates, and extents are added only when the visibility
        // test succeeds.
        if (context->GetRasterizerContext()->ComputeBoxVisibility(*GetLocalBox(), 0, &extents))
            context->AddExtents2D(&extents, nullptr);
    }
    // The usual case, with no list and so no copying or timing.
    if (!m_RenderCallbacks) {
        Draw(renderContext, entity);
        return OX_OK;
    }
    RunCallbacks<OXMeshRenderCallback>(context, m_RenderCallbacks->m_PreCallbacks, renderContext, entity,
                                       static_cast<OXMesh*>(this));
    // A pre callback may have removed every callback.
    if (m_RenderCallbacks && m_RenderCallbacks->m_Callback && m_RenderCallbacks->m_Callback->Function) {
        // Copied before the call, since the callback may remove itself or the whole list while it
        // runs.
        OXRenderCallbackEntry main = *m_RenderCallbacks->m_Callback;
        reinterpret_cast<OXMeshRenderCallback>(main.Function)(renderContext, entity, this, main.Argument);
    } else {
        // Also reached when pre callbacks exist but no replacing callback does.
        Draw(renderContext, entity);
    }
    // Tested once more, because the replacing callback or one run during Draw may have deleted the
    // list.
    if (m_RenderCallbacks)
        RunCallbacks<OXMeshRenderCallback>(context, m_RenderCallbacks->m_PostCallbacks, renderContext, entity,
                                           static_cast<OXMesh*>(this));
    return OX_OK;
}

// Draw

int ROXMesh::Draw(OXRenderContext* renderContext, OX3dEntity* entity)
{
    // The group index lists are read below. A rebuild later in this method does not leave their
    // order owed, so settling once is enough.
    SettleGroupOrder();
    const int vertexCount = m_Vertices.Size();
    const int faceCount = m_Faces.Size();
    // A mesh with only lines still draws, but one without vertices must stop here, as the first
    // vertex and colour are addressed below.
    if (!renderContext || vertexCount == 0 || (faceCount == 0 && GetLineCount() == 0))
        return 0;
    auto* context = static_cast<ROXRenderContext*>(renderContext);
    OXRasterizerContext* rasterizer = context->GetRasterizerContext();
    if (!rasterizer)
        return 0;
    const uint32_t entityFlags = EntityStateFlags(entity);
    // A null entity counts as wanting channels; an entity has to carry the flag.
    bool channelsWanted = m_Channels.Size() > 0 && (m_Flags & OX_MESH_DRAW_CHANNELS) &&
                          (!entity || (entityFlags & EntityRenderChannels));
    bool passesWanted = false;
    // The base for the flags of each draw call made here and in DrawChannels, so it has to be set
    // before either builds its flags.
    m_DrawFlags = 4;

    // Vertices to process: the full count unless a progressive mesh has been reduced, which the
    // block below works out.
    int processed = vertexCount;
    if (m_Progressive) {
        int rendered = m_Progressive->RenderedVertexCount;
        // Clamped to at least a triangle and at most the mesh.
        rendered = rendered < 3 ? 3 : rendered;
        rendered = rendered > vertexCount ? vertexCount : rendered;
        const int step = m_Progressive->MorphStep;
        if (step > 0) {
            // Goes down from the full count in whole steps, rounded up. With 100 vertices, 40
            // rendered and a step of 16, (60 + 15) / 16 gives 4 steps and 100 - 64 = 36 vertices,
            // which the selection bound below may raise again.
            processed = vertexCount - step * ((vertexCount - rendered + step - 1) / step);
            processed = processed < 3 ? 3 : processed;
        } else {
            // Without a step the count is halved while the half still covers the rendered
            // vertices: 100 with 40 rendered becomes 50 and stops, as 25 would be too few.
            processed = vertexCount;
            while (processed > 5 && processed / 2 >= rendered)
                processed /= 2;
        }
        // The face selection may name vertices up to its bound; processing
        // fewer would let the indices reach past the processed vertices.
        if (processed < m_Progressive->SelectionBound)
            processed = m_Progressive->SelectionBound;
        // Needed because the floor of 3 and the selection bound can both exceed a very small mesh.
        if (processed > vertexCount)
            processed = vertexCount;
    }

    // Points straight into the mesh's arrays without copying. Colours live in a separate array
    // that must run parallel to the vertices, since one VertexCount serves both.
    OXDrawPrimitiveData data;
    data.VertexCount = processed;
    data.PositionPtr = &m_Vertices[0].Position;
    data.PositionStride = sizeof(OXMeshVertex);
    data.NormalPtr = &m_Vertices[0].Normal;
    data.NormalStride = sizeof(OXMeshVertex);
    data.TexCoordPtr = &m_Vertices[0].U;
    data.TexCoordStride = sizeof(OXMeshVertex);
    data.ColorPtr = &m_VertexColors[0].Color;
    data.ColorStride = sizeof(OXMeshVertexColor);
    data.SpecularColorPtr = &m_VertexColors[0].Specular;
    data.SpecularColorStride = sizeof(OXMeshVertexColor);
    // Entry n is the index of the channel placed in stage n + 1. Emptied for each draw, so entries
    // never carry over from the previous one.
    m_DrawStages.Resize(0);
    OXRenderStats& stats = context->GetStats();
    ++stats.NbObjectDrawn;
    stats.NbVerticesProcessed += processed;

    bool transparentFound = false;
    if (faceCount > 0) {
        // Bits 8 and 9 of the mesh flags hold the wrap mode, so 0x300 gives 3. The state is set
        // back to 0 at the end for whatever is drawn next.
        rasterizer->SetRenderState(StateWrap, (m_Flags >> 8) & 3);
        // Derived data is rebuilt here if a change made it stale: first the groups, then the face
        // lists of the channels named in the dirty mask.
        if (!(m_Flags & OX_MESH_GROUPS_VALID))
            BuildMaterialGroups();
        if (m_ChannelDirtyMask)
            BuildChannelFaceLists();
        // Ends up as the first transparent material, or as the last material found when no group
        // is transparent.
        OXMaterial* remembered = nullptr;
        for (OXMaterialGroup* group : m_MaterialGroups) {
            if (!group->Material)
                continue;
            remembered = group->Material;
            if (group->Material->IsAlphaTransparent()) {
                transparentFound = true;
                break;
            }
        }
        // Depth-only wins when an entity has both flags.
        const bool depthOnly = (entityFlags & EntityDepthOnly) != 0;
        const bool neutralFill = !depthOnly && (entityFlags & EntityNeutralFill) != 0;
        // Both modes ignore materials and channels and draw every face in one call from the mesh's
        // arrays. Dirty bits and the unchanged-draw counter are left alone, so a later ordinary
        // draw still picks up pending changes.
        if (depthOnly || neutralFill) {
            data.Flags = m_DrawFlags | DrawTransform;
            rasterizer->SetVertexShader(0);
            rasterizer->SetTexture(0, 0);
            rasterizer->SetRenderState(StateLighting, 0);
            rasterizer->SetRenderState(StateSpecular, 0);
            if (depthOnly)
                rasterizer->SetRenderState(StateAlphaTest, 0);
            rasterizer->SetRenderState(StateCull, 1);
            rasterizer->SetRenderState(StateFill, 3);
            rasterizer->SetRenderState(StateShade, 1);
            rasterizer->SetRenderState(StateZWrite, depthOnly ? 1 : 0);
            rasterizer->SetRenderState(StateAlphaBlend, 1);
            rasterizer->SetRenderState(StateSourceBlend, 1);
            rasterizer->SetRenderState(StateDestBlend, 2);
            rasterizer->DrawPrimitive(NU_TRIANGLELIST, m_FaceIndices.Begin(), m_FaceIndices.Size(), &data);
            stats.NbTrianglesDrawn += faceCount;
        } else {
            // The first channel that could not be placed in a stage, or -1 when each active one
            // fitted.
            int stageLimitChannel = -1;
            // These two flags describe a single draw. A stale in-stage flag would make
            // DrawChannels skip a channel that no stage is drawing.
            for (OXMeshChannel& channel : m_Channels)
                channel.Flags &= ~(OX_CHANNEL_IN_STAGE | OX_CHANNEL_STAGE_LIMIT);
            OXRasterizerDriver* driver = rasterizer->m_Driver;
            if (channelsWanted && driver) {
                // Stage 0 belongs to the group's own material, so a driver with 8 stages leaves 7
                // for channels. One reporting 0 stages would give -1, hence the clamp.
                int freeStages = static_cast<int>(driver->m_3DCaps.MaxNumberTextureStage) - 1;
                freeStages = freeStages < 0 ? 0 : freeStages;
                const int lit = (m_Flags & OX_MESH_UNLIT) ? 0 : 1;
                if (remembered)
                    remembered->SetAsCurrent(renderContext, lit, 0);
                bool stagesClosed = false;
                int stage = 0;
                for (int index = 0; index < m_Channels.Size(); ++index) {
                    OXMeshChannel& channel = m_Channels[index];
                    if (!channel.Material || !(channel.Flags & OX_CHANNEL_ACTIVE))
                        continue;
                    // Once one channel is refused, those after it are refused too. Stages are
                    // drawn together with the base and passes come later, so admitting a later
                    // channel would put it underneath an earlier one.
                    if (stagesClosed || stage >= freeStages) {
                        passesWanted = true;
                        if (stageLimitChannel < 0)
                            stageLimitChannel = index;
                        stagesClosed = true;
                        continue;
                    }
                    // With no transparent group, a channel shares the base draw only if it covers
                    // every face, has a texture, modulates, and both it and the mesh are lit and
                    // the mesh is not transparent. One transparent group waives these tests for
                    // the whole mesh.
                    if (!transparentFound &&
                        (channel.FaceList || IsTransparent() || !channel.Material->GetTexture(0) ||
                         !IsModulation(channel.SourceBlend, channel.DestBlend) ||
                         (channel.Flags & OX_CHANNEL_UNLIT) || (m_Flags & OX_MESH_UNLIT))) {
                        passesWanted = true;
                        stagesClosed = true;
                        stageLimitChannel = index;
                        continue;
                    }
                    const int next = stage + 1;
                    // The rasterizer may refuse the blend for this stage; the channel and its
                    // successors then become separate passes.
                    if (!rasterizer->SetTextureStageState(next, StageBlend,
                                                          channel.SourceBlend * 16 + channel.DestBlend)) {
                        passesWanted = true;
                        stagesClosed = true;
                        stageLimitChannel = index;
                        continue;
                    }
                    // Advanced only after the rasterizer has accepted the blend, so stages in use
                    // stay consecutive from 1.
                    stage = next;
                    channel.Flags |= OX_CHANNEL_IN_STAGE;
                    // Set 0 is the mesh's main coordinates, so the first channel placed uses set
                    // 1, the second set 2, and so on. The size must be read before the channel is
                    // appended below.
                    rasterizer->SetTextureStageState(stage, StageTextureCoordinates,
                                                     static_cast<uint32_t>(m_DrawStages.Size() + 1));
                    channel.Material->SetAsCurrent(renderContext, 0, stage);
                    if (m_DrawStages.Size() < MaxExtraTextureSets) {
                        uint32_t stride = 0;
                        // The slot number equals the channel's position in m_DrawStages, which is
                        // how DrawMaterialGroup and FillVertexBuffer find it again when they
                        // substitute a group's own coordinates.
                        data.TexCoordPtrs[m_DrawStages.Size()] = GetTextureCoordinatesPtr(&stride, index);
                        data.TexCoordStrides[m_DrawStages.Size()] = static_cast<int32_t>(stride);
                    }
                    m_DrawStages.PushBack(static_cast<uint32_t>(index));
                }
                // At most one channel carries this mark, the one where stage placement stopped.
                if (stageLimitChannel >= 0)
                    m_Channels[stageLimitChannel].Flags |= OX_CHANNEL_STAGE_LIMIT;
            } else if (channelsWanted) {
                // Without a driver record there is no stage count to rely on, so each wanted
                // channel gets its own pass.
                passesWanted = true;
            }

            // With no channel in a stage, stage 1 is emptied so that a texture or blend left there
            // cannot show on the groups.
            if (!transparentFound && m_DrawStages.Size() == 0) {
                rasterizer->SetTexture(0, 1);
                rasterizer->SetTextureStageState(1, StageBlend, 0);
            }
            const int extraSets = m_DrawStages.Size() < MaxExtraTextureSets ? m_DrawStages.Size() : MaxExtraTextureSets;
            // Must be complete before FillVertexBuffer is called, which derives the vertex format
            // from it.
            data.Flags = m_DrawFlags | DrawTransform | (DrawExtraTextureSet << extraSets);
            rasterizer->SetTextureStageState(0, StageTextureCoordinates, 0);
            // An unlit mesh shows its stored vertex colours; a lit one gets its shading from the
            // lights and normals.
            if (m_Flags & OX_MESH_UNLIT) {
                data.Flags |= DrawColors;
                rasterizer->SetRenderState(StateLighting, 0);
                rasterizer->SetRenderState(StateSpecular, 1);
            } else {
                data.Flags |= DrawLighting;
                rasterizer->SetRenderState(StateLighting, 1);
            }

            ++m_UnchangedDrawCount;
            bool fromBuffer = false;
            if (m_UnchangedDrawCount > UnchangedDrawsBeforeBuffer && driver &&
                (driver->m_RasterizerCaps & VertexBufferCaps) == VertexBufferCaps) {
                // Failure is harmless to the draw: the groups are then drawn from memory as
                // before.
                fromBuffer = FillVertexBuffer(rasterizer, &data) != 0;
                m_VertexBufferValid = fromBuffer ? 1 : 0;
            } else {
                // Drawing from memory marks the buffer's contents as outdated, so the next use of
                // the buffer copies the vertices again.
                m_VertexBufferValid = 0;
            }
            // Opaque groups first, so that transparent ones blend over them. Private vertices are
            // refreshed before the transparency test, which means the second loop finds its groups
            // up to date already.
            for (OXMaterialGroup* group : m_MaterialGroups) {
                if (!fromBuffer && group->PrivateVertices)
                    UpdateGroupVertices(*group->PrivateVertices, this, 0);
                if (group->Material && group->Material->IsAlphaTransparent())
                    continue;
                // A fresh copy for each group, because DrawMaterialGroup redirects the pointers to
                // the group's own vertices and the next group must start from the mesh's.
                OXDrawPrimitiveData groupData = data;
                DrawMaterialGroup(renderContext, group, entity, fromBuffer ? nullptr : &groupData);
            }
            // Starts at 1 because index 0 is the default group.
            for (int index = 1; index < m_MaterialGroups.Size(); ++index) {
                OXMaterialGroup* group = m_MaterialGroups[index];
                if (!group->Material || !group->Material->IsAlphaTransparent())
                    continue;
                OXDrawPrimitiveData groupData = data;
                DrawMaterialGroup(renderContext, group, entity, fromBuffer ? nullptr : &groupData);
            }
            // Only after the last group: clearing earlier would leave later groups with old
            // private vertices.
            m_Flags &= ~AllDirtyBits;

            int shading = 0, texture = 0, wireframe = 0;
            renderContext->GetGlobalRenderMode(&shading, &texture, &wireframe);
            // Draws the edges over the finished faces. Scaling this projection term by 1.003
            // shifts the depth slightly, so the lines do not fight with the faces they lie on; the
            // saved matrix is put back afterwards.
            if (wireframe) {
                const NuMatrix saved = renderContext->GetProjectionTransformationMatrix();
                NuMatrix biased = saved;
                biased.Data[3][2] *= 1.003f;
                renderContext->SetProjectionTransformationMatrix(biased);
                rasterizer->SetTexture(0, 0);
                rasterizer->SetVertexShader(0);
                rasterizer->SetRenderState(StateLighting, 0);
                rasterizer->SetRenderState(StateFill, 2);
                OXDrawPrimitiveData wire = data;
                wire.Flags = m_DrawFlags | DrawTransform;
                rasterizer->DrawPrimitive(NU_TRIANGLELIST, m_FaceIndices.Begin(), m_FaceIndices.Size(), &wire);
                renderContext->SetProjectionTransformationMatrix(saved);
            }
        }
        // The depth-only and neutral branch has already counted its triangles.
        if (!depthOnly && !neutralFill)
            stats.NbTrianglesDrawn += faceCount;
        if (passesWanted) {
            // DrawChannels sets fog for each channel, so the present value is passed in and
            // restored after it.
            uint32_t fog = 0;
            rasterizer->GetRenderState(StateFog, &fog);
            DrawChannels(renderContext, entity, &data, static_cast<int>(fog));
            rasterizer->SetRenderState(StateFog, fog);
        }
    }

    // Stays -1 without lines.
    int highestLineVertex = -1;
    for (uint16_t index : m_LineIndices)
        highestLineVertex = index > highestLineVertex ? index : highestLineVertex;
    // Lines are not renumbered by vertex edits; one naming a vertex that is gone is not drawn at all.
    if (GetLineCount() > 0 && highestLineVertex < vertexCount) {
        OXDrawPrimitiveData lines;
        // Lines may use vertices beyond the reduced count of a progressive mesh: with 36 processed
        // and a highest index of 50, 51 vertices are handed over.
        lines.VertexCount = highestLineVertex < processed ? processed : highestLineVertex + 1;
        lines.PositionPtr = &m_Vertices[0].Position;
        lines.PositionStride = sizeof(OXMeshVertex);
        lines.ColorPtr = &m_VertexColors[0].Color;
        lines.ColorStride = sizeof(OXMeshVertexColor);
        lines.SpecularColorPtr = &m_VertexColors[0].Specular;
        lines.SpecularColorStride = sizeof(OXMeshVertexColor);
        // The transform bit plus the lower of the two bits in DrawColors; lines are drawn unlit in
        // their vertex colours.
        lines.Flags = m_DrawFlags | 0x11;
        // The states are set explicitly, since the materials drawn before may have left quite
        // different ones.
        rasterizer->SetRenderState(StateLighting, 0);
        rasterizer->SetRenderState(StateZWrite, 1);
        rasterizer->SetRenderState(StateZFunc, 4);
        rasterizer->SetRenderState(StateShade, 2);
        rasterizer->SetRenderState(StateAlphaBlend, 0);
        rasterizer->SetTexture(0, 0);
        rasterizer->DrawPrimitive(NU_LINELIST, m_LineIndices.Begin(), m_LineIndices.Size(), &lines);
        stats.NbLinesDrawn += GetLineCount();
    }

    rasterizer->SetRenderState(StateWrap, 0);
    // Stages 1 up to the number of channels placed are switched off, or the next object drawn
    // would inherit their blends.
    if (transparentFound || m_DrawStages.Size())
        for (int stage = 1; stage <= m_DrawStages.Size(); ++stage)
            rasterizer->SetTextureStageState(stage, StageBlend, 0);
    return 1;
}

// Draws one group with its material. With data the vertices come from memory, and data may be
// rewritten to point at the group's own, so callers pass a copy; null means the buffers
// FillVertexBuffer filled. The result is 1 even when nothing could be drawn.
int ROXMesh::DrawMaterialGroup(OXRenderContext* renderContext, OXMaterialGroup* group, OX3dEntity* entity,
                               OXDrawPrimitiveData* data)
{
    SettleGroupOrder();
    if (!renderContext || !group)
        return 1;
    auto* context = static_cast<ROXRenderContext*>(renderContext);
    OXRasterizerContext* rasterizer = context->GetRasterizerContext();
    if (!rasterizer)
        return 1;
    OXMaterial* material = group->Material;
    ROXRenderManager* renderManager = GetRenderManager();
    const int lit = (m_Flags & OX_MESH_UNLIT) ? 0 : 1;
    // Pre callbacks take the place of setting the material, so they have to prepare the render
    // states themselves. The default material fetched afterwards only serves the two-sided test
    // further down.
    if (m_MaterialGroupCallbacks && m_MaterialGroupCallbacks->m_PreCallbacks.Size()) {
        RunCallbacks<OXMeshGroupRenderCallback>(context, m_MaterialGroupCallbacks->m_PreCallbacks, renderContext,
                                                entity, static_cast<OXMesh*>(this), material);
        if (!material && renderManager)
            material = renderManager->GetDefaultMaterial();
    } else if (material) {
        material->SetAsCurrent(renderContext, lit, 0);
        // A base without a texture would leave stage 0 with nothing of its own to hand to the
        // channel stages, so its operations are set explicitly.
        if (!material->GetTexture(0) && m_DrawStages.Size()) {
            rasterizer->SetTextureStageState(0, StageColorOperation, 2);
            rasterizer->SetTextureStageState(0, StageColorArgument, 0);
            rasterizer->SetTextureStageState(0, StageAlphaOperation, 2);
            rasterizer->SetTextureStageState(0, StageAlphaArgument, 0);
        }
    } else {
        material = renderManager ? renderManager->GetDefaultMaterial() : nullptr;
        if (material) {
            material->SetAsCurrent(renderContext, lit, 0);
            // Applies only to groups without a material: the default material knows nothing of the
            // mesh's transparency flag, so blending is switched on here.
            if ((m_Flags & OX_MESH_UNLIT) && (m_Flags & OX_MESH_FORCE_TRANSPARENT)) {
                rasterizer->SetRenderState(StateSourceBlend, 5);
                rasterizer->SetRenderState(StateDestBlend, 6);
                rasterizer->SetRenderState(StateAlphaBlend, 1);
            }
        }
    }
    const uint32_t entityFlags = EntityStateFlags(entity);
    // After the material, which may set the same states.
    if (entityFlags & EntityDepthAlways)
        rasterizer->SetRenderState(StateZFunc, 8);
    if (entityFlags & EntityNoDepthWrite)
        rasterizer->SetRenderState(StateZWrite, 0);

    // The group's indices then count within its own vertices, so all pointers and the vertex count
    // must change together.
    if (data && UsesOwnVertices(*group)) {
        OXVertexArray& vertices = *group->PrivateVertices;
        data->VertexCount = group->VertexCount;
        data->PositionPtr = &vertices.Vertices[0].Position;
        data->NormalPtr = &vertices.Vertices[0].Normal;
        data->TexCoordPtr = &vertices.Vertices[0].U;
        data->PositionStride = data->NormalStride = data->TexCoordStride = sizeof(OXMeshVertex);
        data->ColorPtr = &vertices.Colors[0].Color;
        data->SpecularColorPtr = &vertices.Colors[0].Specular;
        data->ColorStride = data->SpecularColorStride = sizeof(OXMeshVertexColor);
        for (int stage = 0; stage < m_DrawStages.Size() && stage < MaxExtraTextureSets; ++stage) {
            const int channel = static_cast<int>(m_DrawStages[stage]);
            const bool kept = channel < vertices.ChannelCoordinates.Size() &&
                              vertices.ChannelCoordinates[channel].Size() == group->VertexCount;
            // A group that keeps no matching coordinates for a channel gets a null pointer;
            // falling back to the mesh's would pair them with the wrong vertices.
            data->TexCoordPtrs[stage] = kept ? vertices.ChannelCoordinates[channel].Begin() : nullptr;
            data->TexCoordStrides[stage] = sizeof(OXMeshTextureCoordinate);
        }
    }

    // Three routes: everything from memory, both buffers, or the vertex buffer with indices from
    // memory when the primitive has no place in an index buffer (a start of -1). BaseVertex moves
    // the group's indices to where its vertices begin in the buffer.
    auto drawAll = [&]() {
        for (OXMeshPrimitive& primitive : group->Primitives) {
            if (!primitive.Indices.Size())
                continue;
            if (data)
                rasterizer->DrawPrimitive(primitive.Type, primitive.Indices.Begin(), primitive.Indices.Size(), data);
            else if (primitive.IndexBufferStart >= 0)
                rasterizer->DrawPrimitiveVBIB(primitive.Type, static_cast<int>(m_VertexBufferIndex),
                                              static_cast<int>(m_IndexBufferIndex), group->BaseVertex,
                                              group->VertexCount, primitive.IndexBufferStart,
                                              primitive.Indices.Size());
            else
                rasterizer->DrawPrimitiveVB(primitive.Type, static_cast<int>(m_VertexBufferIndex), group->BaseVertex,
                                            group->VertexCount, primitive.Indices.Begin(), primitive.Indices.Size());
        }
    };
    // A two-sided transparent material in fill mode 3 is drawn twice with different cull settings,
    // so the faces of one side are all blended before those of the other. Otherwise they would mix
    // in index order.
    if (material && material->GetFillMode() == 3 && material->IsTwoSided() && material->IsAlphaTransparent()) {
        rasterizer->SetRenderState(StateCull, 2);
        for (OXMeshPrimitive& primitive : group->Primitives) {
            if (!primitive.Indices.Size())
                continue;
            if (data) {
                rasterizer->DrawPrimitive(primitive.Type, primitive.Indices.Begin(), primitive.Indices.Size(), data);
            } else {
                // This first pass takes its indices from memory even when an index buffer exists.
                rasterizer->DrawPrimitiveVB(primitive.Type, static_cast<int>(m_VertexBufferIndex), group->BaseVertex,
                                            group->VertexCount, primitive.Indices.Begin(), primitive.Indices.Size());
                rasterizer->LockVertexBuffer(static_cast<int>(m_VertexBufferIndex), 0, 0, 0);
                rasterizer->UnlockVertexBuffer(static_cast<int>(m_VertexBufferIndex));
            }
        }
        rasterizer->SetRenderState(StateCull, 3);
    }
    drawAll();
    // Post callbacks receive the group's own material, which is null for a group without one, and
    // not the default that was drawn in its place.
    if (m_MaterialGroupCallbacks && m_MaterialGroupCallbacks->m_PostCallbacks.Size())
        RunCallbacks<OXMeshGroupRenderCallback>(context, m_MaterialGroupCallbacks->m_PostCallbacks, renderContext,
                                                entity, static_cast<OXMesh*>(this), group->Material);
    return 1;
}

// Draws the active channels that found no texture stage, each as a further pass over the mesh's
// own vertices. The pointers changed in data are put back at the end, but its Flags are not.
int ROXMesh::DrawChannels(OXRenderContext* renderContext, OX3dEntity*, OXDrawPrimitiveData* data, int fog)
{
    SettleGroupOrder();
    auto* context = static_cast<ROXRenderContext*>(renderContext);
    OXRasterizerContext* rasterizer = context ? context->GetRasterizerContext() : nullptr;
    if (!rasterizer || !data)
        return 1;
    void* colors = data->ColorPtr;
    void* speculars = data->SpecularColorPtr;
    // The transform bit together with DrawExtraTextureSet shifted by zero: a pass uses one
    // coordinate set, whatever the base draw needed.
    data->Flags = m_DrawFlags | 0x201;
    const NuMatrix saved = renderContext->GetProjectionTransformationMatrix();
    NuMatrix biased = saved;
    // The passes cover the same triangles as the base, so a small depth shift keeps the two from
    // fighting; it is undone after the loop.
    biased.Data[3][2] *= 1.001f;
    renderContext->SetProjectionTransformationMatrix(biased);
    for (int index = 0; index < m_Channels.Size(); ++index) {
        OXMeshChannel& channel = m_Channels[index];
        if (!channel.Material || !(channel.Flags & OX_CHANNEL_ACTIVE) || (channel.Flags & OX_CHANNEL_IN_STAGE))
            continue;
        // An empty list means no face has the channel, while a null list means every face has it.
        if (channel.FaceList && channel.FaceList->Size() == 0)
            continue;
        auto* material = static_cast<ROXMaterial*>(channel.Material);
        int savedSource = 0, savedDest = 0;
        uint32_t savedFlags = 0;
        // The material may be used elsewhere with its own blend, so the channel's is only lent to
        // it and RestoreBlend returns the saved values after the draw.
        material->SetTemporaryBlend(static_cast<int>(channel.SourceBlend), static_cast<int>(channel.DestBlend),
                                    &savedSource, &savedDest, &savedFlags);
        // Fog stays as it was only for the 5 and 6 blend pair; for the others it is switched off.
        rasterizer->SetRenderState(StateFog, channel.SourceBlend == 5 && channel.DestBlend == 6
                                                 ? static_cast<uint32_t>(fog)
                                                 : 0u);
        rasterizer->SetTextureStageState(0, StageTextureCoordinates, 0);
        // A modulating channel multiplies a base that is already lit, and lighting it again would
        // apply the light twice. The flag is stored in the channel and outlasts this call.
        if (IsModulation(channel.SourceBlend, channel.DestBlend))
            channel.Flags |= OX_CHANNEL_UNLIT;
        const int lit = !(m_Flags & OX_MESH_UNLIT) && !(channel.Flags & OX_CHANNEL_UNLIT);
        material->SetAsCurrent(renderContext, lit, 0);
        rasterizer->SetRenderState(StateLighting, static_cast<uint32_t>(lit));
        if (channel.Flags & OX_CHANNEL_UNLIT) {
            data->Flags &= ~DrawLighting;
            // Without lighting or colours the pass shows the material's texture alone.
            data->ColorPtr = nullptr;
            data->SpecularColorPtr = nullptr;
        } else if (m_Flags & OX_MESH_UNLIT) {
            // An unlit channel earlier in the loop may have cleared the pointers, so they are set
            // again rather than assumed.
            data->Flags = (data->Flags & ~DrawLighting) | DrawColors;
            data->ColorPtr = colors;
            data->SpecularColorPtr = speculars;
        } else {
            data->Flags |= DrawLighting;
        }
        if ((channel.Flags & OX_CHANNEL_SHARED_UVS) || !channel.UVs) {
            data->TexCoordPtr = &m_Vertices[0].U;
            data->TexCoordStride = sizeof(OXMeshVertex);
        } else {
            data->TexCoordPtr = channel.UVs->Begin();
            data->TexCoordStride = sizeof(OXMeshTextureCoordinate);
        }
        // Channel passes index the mesh's vertices, never a group's private ones.
        XArray<uint16_t>& indices = channel.FaceList ? *channel.FaceList : m_FaceIndices;
        rasterizer->DrawPrimitive(NU_TRIANGLELIST, indices.Begin(), indices.Size(), data);
        material->RestoreBlend(savedSource, savedDest, savedFlags);
    }
    data->SpecularColorPtr = speculars;
    data->TexCoordPtr = &m_Vertices[0].U;
    data->TexCoordStride = sizeof(OXMeshVertex);
    data->ColorPtr = colors;
    renderContext->SetProjectionTransformationMatrix(saved);
    return 1;
}

// Vertex and index buffers

int ROXMesh::FillVertexBuffer(OXRasterizerContext* rasterizer, OXDrawPrimitiveData* data)
{
    SettleGroupOrder();
    // A buffer index of 0 means the mesh has none to use.
    if (!rasterizer || !data || !m_VertexBufferIndex)
        return 0;
    uint32_t vertexSize = 0;
    const NU_VERTEX_FORMAT format = GetVertexFormatFromFlags(data->Flags, vertexSize);
    int capacity = 0;
    bool meshVerticesUsed = false;
    // Groups without their own vertices share one copy of the mesh's. With 100 mesh vertices, two
    // sharing groups and one with 30 of its own, the capacity is 130.
    for (OXMaterialGroup* group : m_MaterialGroups) {
        if (!group->HasPrimitives)
            continue;
        if (UsesOwnVertices(*group))
            capacity += group->VertexCount;
        else
            meshVerticesUsed = true;
    }
    if (meshVerticesUsed)
        capacity += data->VertexCount;
    if (capacity <= 0)
        return 0;
    const int vertexBuffer = static_cast<int>(m_VertexBufferIndex);
    OXVertexBufferDesc* existing = rasterizer->GetVertexBufferData(vertexBuffer);
    // A buffer with room to spare is kept; too small a size or another format forces a new one.
    if (!existing || static_cast<int>(existing->MaxVertexCount) < capacity || existing->VertexFormat != format) {
        rasterizer->DeleteObject(vertexBuffer, VertexBufferObjectType);
        // The index buffer goes with it, and the starts are reset so that no primitive refers to
        // it.
        if (m_IndexBufferIndex) {
            rasterizer->DeleteObject(static_cast<int>(m_IndexBufferIndex), IndexBufferObjectType);
            ForgetIndexBufferStarts();
        }
        OXVertexBufferDesc description;
        description.Flags = BufferDescFlags;
        description.VertexFormat = format;
        description.MaxVertexCount = static_cast<uint32_t>(capacity);
        description.VertexSize = vertexSize;
        // Cleared before creation, so a failure cannot leave the new state looking filled.
        m_VertexBufferValid = 0;
        if (!rasterizer->CreateObject(vertexBuffer, VertexBufferObjectType, &description))
            return 0;
    }
    // An unchanged mesh skips the copy entirely. Draw clears the flag whenever it draws from
    // memory, so resetting the unchanged-draw counter is enough to have the contents written
    // again.
    if (!m_VertexBufferValid) {
        auto* memory = static_cast<uint8_t*>(rasterizer->LockVertexBuffer(vertexBuffer, 0, capacity, 0));
        if (!memory)
            return 0;
        // The cursor advances in bytes while written counts vertices, because BaseVertex is a
        // vertex number.
        uint8_t* cursor = memory;
        int written = 0;
        // The shared vertices go first, so sharing groups start at 0. With 100 of them, a group of
        // 30 own vertices starts at 100 and the next such group at 130.
        if (meshVerticesUsed) {
            cursor = CopyDrawPrimitiveToVertexBuffer(cursor, format, vertexSize, *data);
            written = data->VertexCount;
        }
        for (OXMaterialGroup* group : m_MaterialGroups) {
            if (!group->HasPrimitives)
                continue;
            if (!UsesOwnVertices(*group)) {
                group->BaseVertex = 0;
                continue;
            }
            // Draw refreshes private vertices only when it draws from memory, so it has to happen
            // here before the copy.
            UpdateGroupVertices(*group->PrivateVertices, this, 0);
            group->BaseVertex = written;
            OXVertexArray& vertices = *group->PrivateVertices;
            // The strides need no change: private vertices and colours use the same record types
            // as the mesh's.
            OXDrawPrimitiveData groupData = *data;
            groupData.VertexCount = group->VertexCount;
            groupData.PositionPtr = &vertices.Vertices[0].Position;
            groupData.NormalPtr = &vertices.Vertices[0].Normal;
            groupData.TexCoordPtr = &vertices.Vertices[0].U;
            groupData.ColorPtr = &vertices.Colors[0].Color;
            groupData.SpecularColorPtr = &vertices.Colors[0].Specular;
            for (int stage = 0; stage < m_DrawStages.Size() && stage < MaxExtraTextureSets; ++stage) {
                const int channel = static_cast<int>(m_DrawStages[stage]);
                const bool kept = channel < vertices.ChannelCoordinates.Size() &&
                                  vertices.ChannelCoordinates[channel].Size() == group->VertexCount;
                groupData.TexCoordPtrs[stage] = kept ? vertices.ChannelCoordinates[channel].Begin() : nullptr;
                groupData.TexCoordStrides[stage] = sizeof(OXMeshTextureCoordinate);
            }
            cursor = CopyDrawPrimitiveToVertexBuffer(cursor, format, vertexSize, groupData);
            written += group->VertexCount;
        }
        rasterizer->UnlockVertexBuffer(vertexBuffer);
    }
    ROXRenderManager* renderManager = GetRenderManager();
    // Optional, and its result is ignored: primitives without a start draw with indices from
    // memory.
    if (renderManager && renderManager->GetRenderOption(ROX_OPTION_USEINDEXBUFFERS))
        BuildIndexBuffer(rasterizer);
    return 1;
}

// No primitive may draw from an index buffer that is gone.
void ROXMesh::ForgetIndexBufferStarts()
{
    for (OXMaterialGroup* group : m_MaterialGroups)
        for (OXMeshPrimitive& primitive : group->Primitives)
            primitive.IndexBufferStart = -1;
}

int ROXMesh::BuildIndexBuffer(OXRasterizerContext* rasterizer)
{
    SettleGroupOrder();
    if (!rasterizer || !rasterizer->m_Driver || !(rasterizer->m_Driver->m_RasterizerCaps & IndexBufferCaps) ||
        !m_IndexBufferIndex)
        return 0;
    int total = 0;
    for (OXMaterialGroup* group : m_MaterialGroups)
        if (group->HasPrimitives)
            for (const OXMeshPrimitive& primitive : group->Primitives)
                total += primitive.Indices.Size();
    const int indexBuffer = static_cast<int>(m_IndexBufferIndex);
    OXIndexBufferDesc* existing = rasterizer->GetIndexBufferData(indexBuffer);
    // A buffer large enough for the present total is kept with its contents and the starts already
    // recorded.
    if (existing && static_cast<int>(existing->MaxIndexCount) >= total)
        return 1;
    rasterizer->DeleteObject(indexBuffer, IndexBufferObjectType);
    OXIndexBufferDesc description;
    description.Flags = BufferDescFlags;
    description.MaxIndexCount = static_cast<uint32_t>(total);
    uint16_t* memory = nullptr;
    // With no indices nothing is created, which ends in the same path as a failed creation or
    // lock.
    if (total > 0 && rasterizer->CreateObject(indexBuffer, IndexBufferObjectType, &description))
        memory = static_cast<uint16_t*>(rasterizer->LockIndexBuffer(indexBuffer, 0, total, 2));
    if (!memory) {
        // The old buffer is already deleted, so each primitive has to fall back to its indices in
        // memory.
        ForgetIndexBufferStarts();
        return 0;
    }
    int written = 0;
    for (OXMaterialGroup* group : m_MaterialGroups) {
        if (!group->HasPrimitives)
            continue;
        for (OXMeshPrimitive& primitive : group->Primitives) {
            // Counted in indices, not bytes: lists of 30 and 12 start at 0 and 30. The values are
            // copied unchanged, as the draw call supplies BaseVertex.
            primitive.IndexBufferStart = written;
            if (primitive.Indices.Size())
                std::memcpy(memory + written, primitive.Indices.Begin(), sizeof(uint16_t) * primitive.Indices.Size());
            written += primitive.Indices.Size();
        }
    }
    rasterizer->UnlockIndexBuffer(indexBuffer);
    return 1;
}

// Projects every vertex and measures in pixels against each line in turn. The first line close
// enough wins, in index order and not by depth.
int ROXMesh::PickLines(const Nu2DVector* point, OXRayIntersectionDesc* description, OXRenderContext* renderContext,
                       OX3dEntity* entity)
{
    const int vertexCount = m_Vertices.Size();
    const int lineCount = GetLineCount();
    if (!point || !renderContext || vertexCount == 0 || lineCount == 0)
        return 0;
    struct ScreenVertex {
        float X, Y, Z, Q;
    };
    XArray<ScreenVertex> screen;
    screen.Resize(vertexCount);
    // Zeroed so that entries the transform does not write hold defined values.
    std::memset(screen.Begin(), 0, sizeof(ScreenVertex) * vertexCount);
    // The transform reads homogeneous positions: handing it the vertex records
    // would take the normal's x for w. The transformed vertices go to memory
    // of ours too, as not every rasterizer has scratch memory.
    XArray<ScreenVertex> homogeneous;
    homogeneous.Resize(vertexCount);
    for (int index = 0; index < vertexCount; ++index) {
        const NuVector& p = m_Vertices[index].Position;
        homogeneous[index] = {p.x, p.y, p.z, 1.0f};
    }
    XArray<ScreenVertex> transformed;
    transformed.Resize(vertexCount);
    OXTransformVertexData transform;
    transform.InVertices = homogeneous.Begin();
    transform.InStride = sizeof(ScreenVertex);
    transform.OutVertices = transformed.Begin();
    transform.OutStride = sizeof(ScreenVertex);
    transform.ScreenVertices = screen.Begin();
    transform.ScreenStride = sizeof(ScreenVertex);
    renderContext->TransformVertices(vertexCount, &transform, entity);
    // Reset before the search, so a miss leaves a distance of -1 and no stale point.
    if (description) {
        description->Point = NuVector(0.0f, 0.0f, 0.0f);
        description->Normal = NuVector(0.0f, 0.0f, 0.0f);
        description->U = description->V = 0.0f;
        description->Distance = -1.0f;
        description->Face = 0;
    }
    for (int line = 0; line < lineCount; ++line) {
        const int a = m_LineIndices[2 * line];
        const int b = m_LineIndices[2 * line + 1];
        // Only the line naming a missing vertex is passed over here, whereas Draw leaves out the
        // lines altogether.
        if (a >= vertexCount || b >= vertexCount)
            continue;
        const ScreenVertex& start = screen[a];
        const ScreenVertex& end = screen[b];
        // Dot products place the point between the ends; the cross product gives its distance. For
        // a line from (0,0) to (100,0) and the point (50,8), along is 5000, beyond is -5000 and
        // cross is 800, so 640000 / 10000 = 64 is within 100 and hits. At a height of 11 the
        // result is 121, a miss.
        const float dx = end.X - start.X, dy = end.Y - start.Y;
        const float ex = point->x - start.X, ey = point->y - start.Y;
        const float along = dx * ex + dy * ey;
        const float squared = dx * dx + dy * dy;
        const float beyond = (point->x - end.X) * dx + (point->y - end.Y) * dy;
        const float cross = ey * dx - ex * dy;
        // Written so that a vertex that did not project (NaN) never hits.
        if (!(along >= 0.0f && beyond < 0.0f && squared > 0.0f && cross * cross / squared <= 100.0f))
            continue;
        if (description) {
            const float t = along / squared;
            // Halfway on the screen is not halfway along the line in perspective, so the fraction
            // is weighted by the inverse of Q. With t = 0.5 and Q of 1 and 0.5, ra is 1 and rb is
            // 2, giving 0.5 / 1.5, a third of the way. A zero Q counts as 1 to avoid dividing by
            // it.
            const float ra = start.Q != 0.0f ? 1.0f / start.Q : 1.0f;
            const float rb = end.Q != 0.0f ? 1.0f / end.Q : 1.0f;
            const float denominator = (ra - rb) * t + rb;
            const float corrected = denominator != 0.0f ? ra * t / denominator : t;
            const NuVector& from = m_Vertices[a].Position;
            // Interpolated between the stored positions, so the point is in the mesh's own
            // coordinates; the other fields keep their reset values.
            description->Point = from + (m_Vertices[b].Position - from) * corrected;
        }
        return 1;
    }
    return 0;
}
