/*
 * Holds a mesh's vertices, faces, lines, texture channels, material groups and vertex weights, and
 * answers edits and queries on them. Edits to vertices and faces write the arrays, then set dirty
 * bits or clear validity bits in m_Flags, so bounds, material groups and transparency are worked
 * out again by the next query that needs them. Code that writes through the pointers handed out
 * here must report it with the matching change notification, since no setter sees those writes.
 * Faces refer to materials by position in m_MaterialGroups, whose entry 0 exists from construction
 * and is left out of the material count.
 */
#include "ROXMesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXMaterial.h"
#include "OXMaterialGroup.h"
#include "OXSceneCast.h"
#include "ROXDependencyNames.h"
#include "ROXMaterial.h"
#include "ROXMeshFaceTree.h"
#include "ROXProgressiveMesh.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

namespace {

// An index must be released under the same type it was created with, so the constructor and
// destructor share these constants.
constexpr uint32_t VertexBufferObjectType = 4;
constexpr uint32_t IndexBufferObjectType = 8;
constexpr uint32_t AllDirtyBits =
    OX_MESH_UVS_DIRTY | OX_MESH_NORMALS_DIRTY | OX_MESH_COLORS_DIRTY | OX_MESH_POSITIONS_DIRTY;

// Both the name lookup and the count read this table, so a new entry changes the two together.
constexpr const char* DependencyNames[] = { "Material" };

// GetFaceNormal hands out this object's address for a bad face index, so it must outlive the call.
const NuVector ZeroVector(0.0f, 0.0f, 0.0f);

} // namespace

// Construction and destruction

ROXMesh::ROXMesh(OXContext* context, const char* name) : OXMesh(context, name)
{
    // A plain assignment, so flags set by the base constructor do not survive it.
    m_ObjectFlags = OX_OBJECT_VISIBLE;
    m_BaryCenter = NuVector(0.0f, 0.0f, 0.0f);
    m_LocalBox.Max = NuVector(0.0f, 0.0f, 0.0f);
    m_LocalBox.Min = NuVector(0.0f, 0.0f, 0.0f);
    m_MaterialGroups.Reserve(2);
    // Entry 0 has to exist before the first query: GetMaterialCount subtracts it, and GetMaterial
    // and IsTransparent start after it.
    m_MaterialGroups.PushBack(new OXMaterialGroup());
    // Without a context there is no manager and no index is requested; the destructor then skips
    // an index that is zero.
    if (ROXRenderManager* renderManager = GetRenderManager()) {
        m_VertexBufferIndex = static_cast<uint32_t>(renderManager->CreateObjectIndex(VertexBufferObjectType));
        m_IndexBufferIndex = static_cast<uint32_t>(renderManager->CreateObjectIndex(IndexBufferObjectType));
    }
}

ROXMesh::~ROXMesh()
{
    // The channels hold raw pointers to their coordinates and face lists, so these are freed here
    // by hand.
    RemoveAllChannels();
    DestroyMaterialGroups();
    RemoveAllCallbacks();
    delete m_VertexWeights;
    m_VertexWeights = nullptr;
    FreeProgressiveData();
    // The manager is fetched through m_Context again rather than remembered, so the context must
    // still be alive when the mesh is destroyed.
    if (ROXRenderManager* renderManager = GetRenderManager()) {
        if (m_VertexBufferIndex)
            renderManager->ReleaseObjectIndex(static_cast<int>(m_VertexBufferIndex), VertexBufferObjectType);
        if (m_IndexBufferIndex)
            renderManager->ReleaseObjectIndex(static_cast<int>(m_IndexBufferIndex), IndexBufferObjectType);
    }
}

// Gives null for a mesh without a context, so callers test the result before using it.
ROXRenderManager* ROXMesh::GetRenderManager() const
{
    return m_Context ? static_cast<ROXRenderManager*>(m_Context->GetRenderManager()) : nullptr;
}

// Registration

OXObject* ROXMesh::CreateInstance(OXContext* context) { return new (std::nothrow) ROXMesh(context); }

void ROXMesh::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 30);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x24535345, 0x65D15229));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

const char* ROXMesh::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXMesh::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

// The class test comes before the cast, so an object of an unrelated class gives null instead of a
// wrongly typed pointer.
ROXMesh* ROXMesh::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXMesh>(object) : nullptr;
}

// Flags

void ROXMesh::Show(OX_OBJECT_SHOWOPTION show)
{
    OXMesh::Show(show);
    if (show & OX_SHOW)
        m_Flags |= OX_MESH_SHOWN;
    else
        m_Flags &= ~OX_MESH_SHOWN;
}

// The forced flag answers at once. Otherwise the cached answer is used until FacesChanged clears
// the known bit or ROXMaterial::TransparencyChanged reports a change; then the materials are asked
// again, and one alpha-transparent material is enough to make the whole mesh transparent.
int ROXMesh::IsTransparent()
{
    if (m_Flags & OX_MESH_FORCE_TRANSPARENT)
        return 1;
    if (!(m_Flags & OX_MESH_TRANSPARENCY_KNOWN) || ROXMaterial::TransparencyChanged()) {
        m_Flags |= OX_MESH_TRANSPARENCY_KNOWN;
        // The scan below reads materials from the groups, not from the faces, so the groups must
        // match the faces first.
        if (!(m_Flags & OX_MESH_GROUPS_VALID))
            BuildMaterialGroups();
        // Cleared before the scan so that an earlier positive result does not outlast the material
        // that caused it.
        m_Flags &= ~OX_MESH_TRANSPARENT_FACES;
        for (int index = 1; index < m_MaterialGroups.Size(); ++index) {
            OXMaterial* material = m_MaterialGroups[index]->Material;
            if (material && material->IsAlphaTransparent()) {
                m_Flags |= OX_MESH_TRANSPARENT_FACES;
                return 1;
            }
        }
    }
    return (m_Flags & OX_MESH_TRANSPARENT_FACES) ? 1 : 0;
}

// Controls only the override: passing 0 does not make the mesh opaque, it hands the decision back
// to the materials.
void ROXMesh::SetTransparent(int transparent)
{
    if (transparent)
        m_Flags |= OX_MESH_FORCE_TRANSPARENT;
    else
        m_Flags &= ~OX_MESH_FORCE_TRANSPARENT;
}

// Bit 0 of the mode is U and bit 1 is V, so 2 wraps V alone and 3 wraps both; higher bits are
// ignored.
void ROXMesh::SetWrapMode(int mode)
{
    m_Flags &= ~(OX_MESH_WRAP_U | OX_MESH_WRAP_V);
    if (mode & 1)
        m_Flags |= OX_MESH_WRAP_U;
    if (mode & 2)
        m_Flags |= OX_MESH_WRAP_V;
}

// Reads the wrap flags by position, not by name. They must stay at bits 8 and 9, U the lower, for
// the result to match what SetWrapMode was given.
int ROXMesh::GetWrapMode() { return static_cast<int>((m_Flags >> 8) & 3); }

// The flag is stored inverted: a mesh with the bit clear is lit.
void ROXMesh::SetLitMode(int lit)
{
    if (lit)
        m_Flags &= ~OX_MESH_UNLIT;
    else
        m_Flags |= OX_MESH_UNLIT;
}

int ROXMesh::GetLitMode() { return (m_Flags & OX_MESH_UNLIT) ? 0 : 1; }

void ROXMesh::SetFlags(uint32_t flags)
{
    // Replaces the whole word, including the dirty and validity bits kept in it, so a caller
    // changing one flag should start from the current value.
    m_Flags = flags;
    // The object's own visible flag must follow the shown bit, as the two are stored separately.
    if (flags & OX_MESH_SHOWN)
        ModifyObjectFlags(OX_OBJECT_VISIBLE, 0);
    else
        ModifyObjectFlags(0, OX_OBJECT_VISIBLE);
}

// Editable vertices

void* ROXMesh::GetEditableVertices(uint32_t* stride) { return GetPositionsPtr(stride); }

// With progressive data only the vertices now being rendered count as editable, which can differ
// from the number stored.
int ROXMesh::GetEditableVertexCount() { return m_Progressive ? m_Progressive->RenderedVertexCount : GetVertexCount(); }

// To be called after writing through GetEditableVertices. It refreshes the normals asked for, then
// reports the move even when no normals were rebuilt, so bounds and render data do not stay at the
// old positions.
void ROXMesh::EditableVerticesMoved(int rebuildNormals, int rebuildFaceNormals)
{
    if (!(m_Flags & OX_MESH_UNLIT)) {
        if (rebuildNormals)
            BuildNormals();
        else if (rebuildFaceNormals)
            BuildFaceNormals();
    } else if (rebuildNormals || rebuildFaceNormals) {
        // An unlit mesh has its vertex normals left alone: a request for either kind rebuilds face
        // normals only.
        BuildFaceNormals();
    }
    PositionsChanged();
}

void* ROXMesh::GetEditableUVs(uint32_t* stride, int channel) { return GetTextureCoordinatesPtr(stride, channel); }

int ROXMesh::GetEditableUVCount() { return GetEditableVertexCount(); }

void ROXMesh::EditableUVsMoved() { UVsChanged(); }

// Vertices

void ROXMesh::ResizeVertexArrays(int count)
{
    // Taken before the resize, because the loop below initialises only the entries from the old
    // size on.
    const int oldCount = m_Vertices.Size();
    // Rounds the capacity up to a multiple of four: 5 gives (5 + 3) & ~3 = 8, while 8 stays 8. The
    // size itself is still the exact count.
    const int rounded = (count + 3) & ~3;
    m_Vertices.Reserve(rounded);
    m_VertexColors.Reserve(rounded);
    m_Vertices.Resize(count);
    m_VertexColors.Resize(count);
    for (int index = oldCount; index < count; ++index) {
        m_Vertices[index] = OXMeshVertex();
        m_Vertices[index].Position = NuVector(0.0f, 0.0f, 0.0f);
        m_Vertices[index].Normal = NuVector(0.0f, 0.0f, 0.0f);
        m_VertexColors[index].Color = 0xFFFFFFFFu;
        m_VertexColors[index].Specular = 0;
    }
}

// Vertices that remain keep their data, but a real size change resets the coordinates of channels
// that have their own to zero, so callers must fill those in again. A negative count is taken as
// zero.
int ROXMesh::SetVertexCount(int count)
{
    if (count < 0)
        count = 0;
    // Leaving early here also spares the channel coordinates, which the code below would reset.
    if (count == m_Vertices.Size())
        return 1;
    // The render data counts the vertices; fewer of them may also leave faces
    // naming vertices that are gone, which the rebuild mends.
    if (count < m_Vertices.Size())
        FacesChanged();
    ResizeVertexArrays(count);
    for (OXMeshChannel& channel : m_Channels) {
        delete channel.UVs;
        channel.UVs = nullptr;
        // A channel with shared coordinates keeps a null array; the readers and writers of UVs
        // test for that.
        if (!(channel.Flags & OX_CHANNEL_SHARED_UVS)) {
            channel.UVs = new XArray<OXMeshTextureCoordinate>();
            channel.UVs->Resize(count);
            for (OXMeshTextureCoordinate& pair : *channel.UVs)
                pair = { 0.0f, 0.0f };
        }
    }
    // Weights stay one per vertex through the resize: old ones are kept and added ones start at 0.
    if (m_VertexWeights) {
        const int oldCount = m_VertexWeights->Size();
        m_VertexWeights->Resize(count);
        for (int index = oldCount; index < count; ++index)
            (*m_VertexWeights)[index] = 0.0f;
    }
    // The bounds were computed from the old set of vertices.
    m_Flags &= ~OX_MESH_BOUNDS_VALID;
    ++m_GeometryRevision;
    return 1;
}

void ROXMesh::SetVertexColor(int index, uint32_t color)
{
    if (index < 0 || index >= m_VertexColors.Size())
        return;
    m_VertexColors[index].Color = color;
    ColorsChanged();
}

void ROXMesh::SetVertexSpecularColor(int index, uint32_t color)
{
    if (index < 0 || index >= m_VertexColors.Size())
        return;
    m_VertexColors[index].Specular = color;
    ColorsChanged();
}

void ROXMesh::SetVertexNormal(int index, const NuVector* normal)
{
    if (!normal || index < 0 || index >= m_Vertices.Size())
        return;
    m_Vertices[index].Normal = *normal;
    NormalsChanged();
}

void ROXMesh::SetVertexPosition(int index, const NuVector* position)
{
    if (!position || index < 0 || index >= m_Vertices.Size())
        return;
    m_Vertices[index].Position = *position;
    PositionsChanged();
}

void ROXMesh::SetVertexTextureCoordinates(int index, float u, float v, int channel)
{
    if (index < 0 || index >= m_Vertices.Size())
        return;
    // A negative channel means the coordinates stored in the vertices themselves; 0 and up select
    // an added channel.
    if (channel < 0) {
        m_Vertices[index].U = u;
        m_Vertices[index].V = v;
    } else if (channel < m_Channels.Size()) {
        XArray<OXMeshTextureCoordinate>* uvs = m_Channels[channel].UVs;
        // A channel with shared coordinates has no array, so a write to it is dropped.
        if (uvs && index < uvs->Size())
            (*uvs)[index] = { u, v };
    }
    UVsChanged();
}

void* ROXMesh::GetColorsPtr(uint32_t* stride)
{
    // The stride is the whole colour entry, since diffuse and specular colours are interleaved;
    // stepping by four bytes would land on the specular colour.
    if (stride)
        *stride = sizeof(OXMeshVertexColor);
    return m_VertexColors.Size() ? &m_VertexColors[0].Color : nullptr;
}

void* ROXMesh::GetSpecularColorsPtr(uint32_t* stride)
{
    if (stride)
        *stride = sizeof(OXMeshVertexColor);
    return m_VertexColors.Size() ? &m_VertexColors[0].Specular : nullptr;
}

void* ROXMesh::GetNormalsPtr(uint32_t* stride)
{
    if (stride)
        *stride = sizeof(OXMeshVertex);
    return m_Vertices.Size() ? &m_Vertices[0].Normal : nullptr;
}

void* ROXMesh::GetPositionsPtr(uint32_t* stride)
{
    if (stride)
        *stride = sizeof(OXMeshVertex);
    return m_Vertices.Begin();
}

// The stride depends on which array is returned, so callers must step by the value given here. A
// negative channel, or one without its own coordinates, yields the vertices' U and V; a channel
// past the end yields null.
void* ROXMesh::GetTextureCoordinatesPtr(uint32_t* stride, int channel)
{
    if (!stride || channel >= m_Channels.Size())
        return nullptr;
    if (channel >= 0 && m_Channels[channel].UVs && !(m_Channels[channel].Flags & OX_CHANNEL_SHARED_UVS)) {
        *stride = sizeof(OXMeshTextureCoordinate);
        return m_Channels[channel].UVs->Begin();
    }
    *stride = sizeof(OXMeshVertex);
    return m_Vertices.Size() ? &m_Vertices[0].U : nullptr;
}

uint32_t ROXMesh::GetVertexColor(int index)
{
    return index >= 0 && index < m_VertexColors.Size() ? m_VertexColors[index].Color : 0;
}

uint32_t ROXMesh::GetVertexSpecularColor(int index)
{
    return index >= 0 && index < m_VertexColors.Size() ? m_VertexColors[index].Specular : 0;
}

void ROXMesh::GetVertexNormal(int index, NuVector* normal)
{
    // A bad index leaves the caller's vector untouched, so it should be set beforehand if that can
    // happen.
    if (normal && index >= 0 && index < m_Vertices.Size())
        *normal = m_Vertices[index].Normal;
}

void ROXMesh::GetVertexPosition(int index, NuVector* position)
{
    if (position && index >= 0 && index < m_Vertices.Size())
        *position = m_Vertices[index].Position;
}

void ROXMesh::GetVertexTextureCoordinates(int index, float* u, float* v, int channel)
{
    if (index < 0 || index >= m_Vertices.Size() || !u || !v)
        return;
    if (channel < 0) {
        *u = m_Vertices[index].U;
        *v = m_Vertices[index].V;
    } else if (channel < m_Channels.Size()) {
        XArray<OXMeshTextureCoordinate>* uvs = m_Channels[channel].UVs;
        // Unlike GetTextureCoordinatesPtr, this does not fall back to the vertices' coordinates:
        // for a channel without its own, u and v keep their old values.
        if (uvs && index < uvs->Size()) {
            *u = (*uvs)[index].U;
            *v = (*uvs)[index].V;
        }
    }
}

// Change notifications

void ROXMesh::PositionsChanged()
{
    // Moved positions make the cached box, centre and radius stale, so the validity bit is cleared
    // in the same step that marks the positions dirty.
    m_Flags = (m_Flags & ~OX_MESH_BOUNDS_VALID) | OX_MESH_POSITIONS_DIRTY;
    m_UnchangedDrawCount = 0;
    // Lets holders of data derived from the geometry notice that it is out of date; changes to
    // UVs, normals and colours do not raise it.
    ++m_GeometryRevision;
}

void ROXMesh::UVsChanged()
{
    m_Flags |= OX_MESH_UVS_DIRTY;
    m_UnchangedDrawCount = 0;
}

void ROXMesh::NormalsChanged()
{
    m_Flags |= OX_MESH_NORMALS_DIRTY;
    m_UnchangedDrawCount = 0;
}

void ROXMesh::ColorsChanged()
{
    m_Flags |= OX_MESH_COLORS_DIRTY;
    m_UnchangedDrawCount = 0;
}

// Groups are built from the faces and transparency from the groups, so both validity bits must
// fall together; clearing only the first would leave IsTransparent giving its old answer.
void ROXMesh::FacesChanged()
{
    m_Flags &= ~(OX_MESH_GROUPS_VALID | OX_MESH_TRANSPARENCY_KNOWN);
    ++m_GeometryRevision;
}

// Faces

int ROXMesh::SetFaceCount(int count)
{
    if (count < 0)
        count = 0;
    const int oldCount = m_Faces.Size();
    m_Faces.Resize(count);
    // Three corners per face, stored flat: face 2 owns entries 6, 7 and 8.
    m_FaceIndices.Resize(3 * count);
    if (count > oldCount) {
        for (int face = oldCount; face < count; ++face) {
            m_Faces[face] = OXMeshFace();
            m_Faces[face].Normal = NuVector(0.0f, 0.0f, 0.0f);
            // A new face names vertex 0 three times, so it has no area until SetFaceVertexIndex
            // fills it in.
            m_FaceIndices[3 * face] = m_FaceIndices[3 * face + 1] = m_FaceIndices[3 * face + 2] = 0;
        }
        m_ChannelDirtyMask = 0xFFFF;
    }
    FacesChanged();
    return 1;
}

void ROXMesh::GetFaceVertexIndex(int face, int* a, int* b, int* c)
{
    if (face < 0 || face >= m_Faces.Size())
        return;
    // Each output is optional, and a bad face index leaves them untouched.
    if (a)
        *a = m_FaceIndices[3 * face];
    if (b)
        *b = m_FaceIndices[3 * face + 1];
    if (c)
        *c = m_FaceIndices[3 * face + 2];
}

OXMaterial* ROXMesh::GetFaceMaterial(int face)
{
    if (face < 0 || face >= m_Faces.Size())
        return nullptr;
    const int group = m_Faces[face].MaterialIndex;
    // The group index is checked too, as a face may hold one past the end of the list.
    return group < m_MaterialGroups.Size() ? m_MaterialGroups[group]->Material : nullptr;
}

// The result points into the face array, so it must not be kept across SetFaceCount; a bad index
// gives a zero vector rather than null.
const NuVector* ROXMesh::GetFaceNormal(int face)
{
    return face >= 0 && face < m_Faces.Size() ? &m_Faces[face].Normal : &ZeroVector;
}

NuVector* ROXMesh::GetFaceVertex(int face, int corner)
{
    if (face < 0 || face >= m_Faces.Size() || corner < 0 || corner > 2)
        return nullptr;
    const int vertex = m_FaceIndices[3 * face + corner];
    // Corners can name vertices removed by a smaller SetVertexCount, hence the test before the
    // address is taken.
    return vertex < m_Vertices.Size() ? &m_Vertices[vertex].Position : nullptr;
}

void* ROXMesh::GetFaceNormalsPtr(uint32_t* stride)
{
    if (stride)
        *stride = sizeof(OXMeshFace);
    // Returns the faces themselves as normals, which relies on Normal being the first member of
    // OXMeshFace.
    return m_Faces.Size() ? m_Faces.Begin() : nullptr;
}

void ROXMesh::SetFaceVertexIndex(int face, int a, int b, int c)
{
    if (face < 0 || face >= m_Faces.Size())
        return;
    // Corners are kept in 16 bits, so only vertices 0 to 65535 can be named.
    m_FaceIndices[3 * face] = static_cast<uint16_t>(a);
    m_FaceIndices[3 * face + 1] = static_cast<uint16_t>(b);
    m_FaceIndices[3 * face + 2] = static_cast<uint16_t>(c);
    FacesChanged();
}

OXMaterial* ROXMesh::GetMaterialGroupMaterial(int index) const
{
    return index >= 0 && index < m_MaterialGroups.Size() ? m_MaterialGroups[index]->Material : nullptr;
}

// Groups are matched by material pointer. A new one goes at the end, so the indexes already held
// by faces keep their meaning.
int ROXMesh::FindOrAddMaterialGroup(OXMaterial* material)
{
    for (int index = 0; index < m_MaterialGroups.Size(); ++index)
        if (m_MaterialGroups[index]->Material == material)
            return index;
    m_MaterialGroups.PushBack(new OXMaterialGroup(material));
    return m_MaterialGroups.Size() - 1;
}

void ROXMesh::SetFacesMaterial(const int* faces, int count, OXMaterial* material)
{
    // Looked up once for the whole batch; a new material gets its group even if no face in the
    // list turns out to be valid.
    const uint16_t group = static_cast<uint16_t>(FindOrAddMaterialGroup(material));
    // A null list and face numbers out of range are skipped without an error.
    for (int index = 0; faces && index < count; ++index)
        if (faces[index] >= 0 && faces[index] < m_Faces.Size())
            m_Faces[faces[index]].MaterialIndex = group;
    FacesChanged();
}

void ROXMesh::SetFaceMaterial(int face, OXMaterial* material)
{
    if (face < 0 || face >= m_Faces.Size())
        return;
    const uint16_t group = static_cast<uint16_t>(FindOrAddMaterialGroup(material));
    // Setting the material a face already has must not invalidate the groups, which would cost a
    // rebuild for nothing.
    if (m_Faces[face].MaterialIndex != group) {
        m_Faces[face].MaterialIndex = group;
        FacesChanged();
    }
}

void ROXMesh::SetAllFacesMaterial(OXMaterial* material)
{
    const uint16_t group = static_cast<uint16_t>(FindOrAddMaterialGroup(material));
    for (OXMeshFace& face : m_Faces)
        face.MaterialIndex = group;
    FacesChanged();
}

void ROXMesh::SetFaceChannelMask(int face, uint16_t mask)
{
    if (face < 0 || face >= m_Faces.Size())
        return;
    // The exclusive or picks out the channels the face joins or leaves: from 0101 to 0110 marks
    // 0011. Marks add up over calls, so a channel changed earlier stays marked.
    m_ChannelDirtyMask |= static_cast<uint16_t>(m_Faces[face].ChannelMask ^ mask);
    m_Faces[face].ChannelMask = mask;
}

// Removal wins where both masks name a channel: mask 0001 with add 0110 and remove 0010 gives
// 0101. A bad face index returns 0, which is also a valid empty mask.
uint16_t ROXMesh::ChangeFaceChannelMask(int face, uint16_t add, uint16_t remove)
{
    if (face < 0 || face >= m_Faces.Size())
        return 0;
    const uint16_t mask = static_cast<uint16_t>((m_Faces[face].ChannelMask | add) & ~remove);
    SetFaceChannelMask(face, mask);
    return mask;
}

// Lines

int ROXMesh::SetLineCount(int count)
{
    if (count < 0)
        count = 0;
    // Counts indices, not lines: there are two per line, which is why the loop below runs to 2 *
    // count.
    const int oldCount = m_LineIndices.Size();
    m_LineIndices.Resize(2 * count);
    // Fresh entries name vertex 0 so that a line never reads stale memory.
    for (int index = oldCount; index < 2 * count; ++index)
        m_LineIndices[index] = 0;
    return 1;
}

void ROXMesh::SetLine(int line, int a, int b)
{
    if (line < 0 || line >= GetLineCount())
        return;
    m_LineIndices[2 * line] = static_cast<uint16_t>(a);
    m_LineIndices[2 * line + 1] = static_cast<uint16_t>(b);
}

void ROXMesh::GetLine(int line, int* a, int* b)
{
    if (line < 0 || line >= GetLineCount())
        return;
    if (a)
        *a = m_LineIndices[2 * line];
    if (b)
        *b = m_LineIndices[2 * line + 1];
}

// Joins consecutive vertices, so count lines use count + 1 vertices: 3 lines from vertex 10 are
// 10-11, 11-12 and 12-13. The line array must already be large enough, since SetLine ignores lines
// past its end.
void ROXMesh::MakeLineStrip(int firstLine, int count, int firstVertex)
{
    for (int index = 0; index < count; ++index)
        SetLine(firstLine + index, firstVertex + index, firstVertex + index + 1);
}

// Bounding volumes

void ROXMesh::UpdateBoundingVolumes()
{
    const int count = m_Vertices.Size();
    // Handled apart because the code below reads vertex 0 and divides by the count.
    if (count == 0) {
        m_BaryCenter = NuVector(0.0f, 0.0f, 0.0f);
        m_Radius = 0.0f;
        m_LocalBox.Max = NuVector(0.0f, 0.0f, 0.0f);
        m_LocalBox.Min = NuVector(0.0f, 0.0f, 0.0f);
    } else {
        // Starting from a real vertex keeps the origin out of the box when the mesh lies away from
        // it.
        NuVector minimum = m_Vertices[0].Position;
        NuVector maximum = minimum;
        NuVector sum(0.0f, 0.0f, 0.0f);
        for (const OXMeshVertex& vertex : m_Vertices) {
            const NuVector& p = vertex.Position;
            minimum = NuVector(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z));
            maximum = NuVector(std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z));
            sum += p;
        }
        m_LocalBox.Min = minimum;
        m_LocalBox.Max = maximum;
        // The centre is the mean of the vertices, not the middle of the box. With vertices at x =
        // 0, 0 and 3 the box spans 0 to 3, the centre is 1 and the radius 2.
        m_BaryCenter = sum * (1.0f / static_cast<float>(count));
        // A second pass is needed because distances can be measured only once the centre is known.
        // Squared lengths are compared so that a single square root at the end is enough.
        float largest = 0.0f;
        for (const OXMeshVertex& vertex : m_Vertices) {
            const NuVector d = vertex.Position - m_BaryCenter;
            largest = std::fmax(largest, d.x * d.x + d.y * d.y + d.z * d.z);
        }
        m_Radius = std::sqrt(largest);
    }
    m_Flags |= OX_MESH_BOUNDS_VALID;
}

float ROXMesh::GetRadius()
{
    if (!(m_Flags & OX_MESH_BOUNDS_VALID))
        UpdateBoundingVolumes();
    return m_Radius;
}

const NuBbox* ROXMesh::GetLocalBox()
{
    if (!(m_Flags & OX_MESH_BOUNDS_VALID))
        UpdateBoundingVolumes();
    // Points at the member itself, so the contents change at the next rebuild; copy the box to
    // keep an old one.
    return &m_LocalBox;
}

void ROXMesh::GetBaryCenter(NuVector* center)
{
    if (!(m_Flags & OX_MESH_BOUNDS_VALID))
        UpdateBoundingVolumes();
    if (center)
        *center = m_BaryCenter;
}

// Channels

void ROXMesh::FreeChannel(OXMeshChannel& channel)
{
    // A channel owns its coordinates and face list but not its material. The pointers are nulled
    // so that freeing the same channel again does nothing.
    delete channel.UVs;
    channel.UVs = nullptr;
    delete channel.FaceList;
    channel.FaceList = nullptr;
}

void ROXMesh::RemoveAllChannels()
{
    // The buffers go first, while the entries still hold the pointers to them.
    for (OXMeshChannel& channel : m_Channels)
        FreeChannel(channel);
    m_Channels.Clear();
}

// A material has at most one channel through this call: asking again returns the existing index,
// and copyUVs is then ignored. A null material gives -1.
int ROXMesh::AddChannel(OXMaterial* material, int copyUVs)
{
    if (!material)
        return -1;
    const int existing = FindChannel(material);
    if (existing >= 0)
        return existing;
    OXMeshChannel channel;
    channel.Material = material;
    channel.UVs = new XArray<OXMeshTextureCoordinate>();
    const int vertexCount = m_Vertices.Size();
    channel.UVs->Resize(vertexCount);
    for (int index = 0; index < vertexCount; ++index)
        (*channel.UVs)[index] = copyUVs ? OXMeshTextureCoordinate{ m_Vertices[index].U, m_Vertices[index].V }
                                        : OXMeshTextureCoordinate{ 0.0f, 0.0f };
    // From here the array's entry holds the coordinates, and FreeChannel releases them.
    m_Channels.PushBack(channel);
    const int index = m_Channels.Size() - 1;
    UVsChanged();
    m_ChannelDirtyMask = 0xFFFF;
    // Only the first 16 channels have a bit in the faces' 16-bit masks.
    const uint32_t bit = 1u << (index % 32);
    // Existing faces join the new channel by default: channel 3 sets bit 0x0008 in each mask.
    // SetFaceChannelMask can take single faces out afterwards.
    for (OXMeshFace& face : m_Faces)
        face.ChannelMask = static_cast<uint16_t>(face.ChannelMask | bit);
    return index;
}

int ROXMesh::FindChannel(OXMaterial* material)
{
    // Channels can have their material set to null, so a null search is refused instead of
    // matching one of those.
    if (!material)
        return -1;
    for (int index = 0; index < m_Channels.Size(); ++index)
        if (m_Channels[index].Material == material)
            return index;
    return -1;
}

// The index returned is where the channel used to be; -1 means the material had none.
int ROXMesh::RemoveChannelByMaterial(OXMaterial* material)
{
    const int index = FindChannel(material);
    if (index < 0)
        return index;
    RemoveChannel(index);
    return index;
}

void ROXMesh::RemoveChannel(int index)
{
    if (index < 0 || index >= m_Channels.Size())
        return;
    // Freed before the entry is removed, while its pointers can still be reached. Channel indexes
    // obtained earlier should be looked up again afterwards.
    FreeChannel(m_Channels[index]);
    m_Channels.RemoveAt(index);
    m_ChannelDirtyMask = 0xFFFF;
    UVsChanged();
}

void ROXMesh::SetChannelActive(int index, int active)
{
    if (index < 0 || index >= m_Channels.Size())
        return;
    if (active)
        m_Channels[index].Flags |= OX_CHANNEL_ACTIVE;
    else
        m_Channels[index].Flags &= ~OX_CHANNEL_ACTIVE;
}

int ROXMesh::IsChannelActive(int index)
{
    return index >= 0 && index < m_Channels.Size() && (m_Channels[index].Flags & OX_CHANNEL_ACTIVE) ? 1 : 0;
}

void ROXMesh::SetAllChannelsActive(int active)
{
    for (int index = 0; index < m_Channels.Size(); ++index)
        SetChannelActive(index, active);
}

// Stored inverted, like the mesh's own lit mode: a clear bit means lit.
void ROXMesh::SetChannelLit(int index, int lit)
{
    if (index < 0 || index >= m_Channels.Size())
        return;
    if (lit)
        m_Channels[index].Flags &= ~OX_CHANNEL_UNLIT;
    else
        m_Channels[index].Flags |= OX_CHANNEL_UNLIT;
}

int ROXMesh::IsChannelLit(int index)
{
    if (index < 0 || index >= m_Channels.Size())
        return 0;
    return (m_Channels[index].Flags & OX_CHANNEL_UNLIT) ? 0 : 1;
}

uint32_t ROXMesh::GetChannelFlags(int index)
{
    return index >= 0 && index < m_Channels.Size() ? m_Channels[index].Flags : 0;
}

// Keeps the coordinate array in step with the sharing bit: turning sharing on frees the array,
// turning it off creates one filled with zeros, not a copy of the vertices' coordinates. The other
// bits are replaced as a whole, so the caller must pass the active and unlit bits it wants to
// keep.
void ROXMesh::SetChannelFlags(int index, uint32_t flags)
{
    if (index < 0 || index >= m_Channels.Size())
        return;
    OXMeshChannel& channel = m_Channels[index];
    if (flags & OX_CHANNEL_SHARED_UVS) {
        delete channel.UVs;
        // Null tells the other methods to do without channel coordinates, and prevents a second
        // delete.
        channel.UVs = nullptr;
    } else if (!channel.UVs && m_Vertices.Size()) {
        channel.UVs = new XArray<OXMeshTextureCoordinate>();
        channel.UVs->Resize(m_Vertices.Size());
        for (OXMeshTextureCoordinate& pair : *channel.UVs)
            pair = { 0.0f, 0.0f };
    }
    channel.Flags = flags;
}

OXMaterial* ROXMesh::GetChannelMaterial(int index)
{
    return index >= 0 && index < m_Channels.Size() ? m_Channels[index].Material : nullptr;
}

uint32_t ROXMesh::GetChannelSourceBlend(int index)
{
    return index >= 0 && index < m_Channels.Size() ? m_Channels[index].SourceBlend : 1;
}

uint32_t ROXMesh::GetChannelDestBlend(int index)
{
    return index >= 0 && index < m_Channels.Size() ? m_Channels[index].DestBlend : 1;
}

void ROXMesh::SetChannelMaterial(int index, OXMaterial* material)
{
    if (index >= 0 && index < m_Channels.Size())
        m_Channels[index].Material = material;
}

void ROXMesh::SetChannelSourceBlend(int index, uint32_t blend)
{
    if (index >= 0 && index < m_Channels.Size())
        m_Channels[index].SourceBlend = blend;
}

void ROXMesh::SetChannelDestBlend(int index, uint32_t blend)
{
    if (index >= 0 && index < m_Channels.Size())
        m_Channels[index].DestBlend = blend;
}

// Materials

int ROXMesh::GetMaterialCount()
{
    // The count comes from the groups, so face edits since the last build must be taken in first.
    if (!(m_Flags & OX_MESH_GROUPS_VALID))
        BuildMaterialGroups();
    return m_MaterialGroups.Size() - 1;
}

OXMaterial* ROXMesh::GetMaterial(int index)
{
    if (!(m_Flags & OX_MESH_GROUPS_VALID))
        BuildMaterialGroups();
    // Indexes here skip group 0: material 0 is group 1, and with three groups the valid indexes
    // are 0 and 1.
    return index >= 0 && index + 1 < m_MaterialGroups.Size() ? m_MaterialGroups[index + 1]->Material : nullptr;
}

// Weights

void ROXMesh::SetVertexWeightsCount(int count)
{
    // No weights is represented by a null array, not an empty one.
    if (count <= 0) {
        delete m_VertexWeights;
        m_VertexWeights = nullptr;
        return;
    }
    if (!m_VertexWeights)
        m_VertexWeights = new XArray<float>();
    const int oldCount = m_VertexWeights->Size();
    m_VertexWeights->Resize(count);
    // Earlier weights are kept and only the added ones are set to 1; a smaller count runs this
    // loop zero times.
    for (int index = oldCount; index < count; ++index)
        (*m_VertexWeights)[index] = 1.0f;
}

void ROXMesh::SetVertexWeight(int index, float weight)
{
    // Weights must have been allocated with SetVertexWeightsCount first; otherwise the write is
    // ignored.
    if (m_VertexWeights && index >= 0 && index < m_VertexWeights->Size())
        (*m_VertexWeights)[index] = weight;
}
