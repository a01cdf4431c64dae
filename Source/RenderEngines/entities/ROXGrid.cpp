/*
 * Models a grid whose cells are one unit wide in its own frame, so that the entity's scale alone
 * sets cell size and height. Layers are separate objects held by id, at most one added per type,
 * and looked up through the context whenever needed. While the grid is visible it owns a display
 * made of a mesh, two materials and a texture into which the layers are painted; hiding destroys
 * them, and loading or copying builds them anew. Since the display is never shared, Copy and the
 * dependency steps take care to part it from the entity's ordinary meshes. Most failures show as
 * null or an error code, as the managers may be absent.
 */
#include "ROXGrid.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "NuBbox.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuVector.h"
#include "OXAttributeManager.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDefines.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXGridManager.h"
#include "OXLayer.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "OXTexture.h"
#include "ROXLayer.h"

namespace {

// Bit in the grid's class dependencies that decides whether a copied grid gets copies of the
// layers too. Register turns it on by default for copying.
constexpr uint32_t CopyLayersDependency = 1;
constexpr const char* GridAttributeName = "Grid";
constexpr uint32_t ActiveInScene = 0x8;
// Mesh, materials and texture of the display are the grid's own business.
constexpr uint32_t DisplayObjectFlags = OX_OBJECT_DYNAMIC | OX_OBJECT_NOTTOBESAVED | 0x2000;

// Display geometry: the top rectangle at height 1, and slivers this wide
// that, drawn as wireframe, outline the base and the four corner edges.
constexpr float SliverWidth = 0.0001f;
// Vertices 0 to 3 are the top rectangle, 4 to 11 lie on the base, two near each corner.
constexpr int DisplayVertexCount = 12;
constexpr int DisplayFaceCount = 10;
// Faces 0 and 1 fill the top, 2 to 5 run up the four corner edges and 6 to 9 follow the four sides
// of the base. BuildDisplayObjects relies on this order when it hands out materials.
constexpr int DisplayFaces[DisplayFaceCount][3] = { { 0, 1, 2 }, { 0, 2, 3 }, { 5, 9, 1 },  { 6, 10, 2 }, { 7, 11, 3 },
                                                    { 4, 8, 0 }, { 4, 5, 9 }, { 5, 6, 10 }, { 6, 7, 11 }, { 7, 4, 8 } };
constexpr int TexelsPerCell = 2;
constexpr int LargestTextureSide = 256;

int TextureSide(int cells)
{
    // Picks the smallest power of two from 16 up that holds two texels per cell: 8 cells give 16,
    // 9 give 32, and anything above 64 gives 256, of which 128 cells can be shown.
    for (int side = 16; side < LargestTextureSide; side *= 2)
        if (cells <= side / TexelsPerCell)
            return side;
    return LargestTextureSide;
}

// Truncation towards zero that stays defined for any float.
int TruncateToInt(float value)
{
    // The negated comparison is also true for NaN, which then gives 0; the other values caught
    // here give the lowest int.
    if (!(value > -2147483520.0f))
        return value != value ? 0 : -2147483647 - 1;
    // 2147483520 is the largest float below 2^31; from the next float on, the cast would be
    // undefined.
    if (value >= 2147483520.0f)
        return 2147483647;
    return static_cast<int>(value);
}

// Needed because several layers add up in one channel: two that give 200 each reach 400 and are
// cut to 255.
uint32_t ClampChannel(int channel) { return static_cast<uint32_t>(channel < 0 ? 0 : (channel > 255 ? 255 : channel)); }

// A grid without a name yields the suffix alone. The string is returned by value, so a CStr
// pointer taken from it holds only until the end of the calling expression.
XString DisplayName(const char* gridName, const char* suffix)
{
    XString name(gridName ? gridName : "");
    name << suffix;
    return name;
}

} // namespace

ROXGrid::ROXGrid(OXContext* context, const char* name) : OXRenderObject(context, name), ROX3dEntity(context, name)
{
    // A new grid has cells of 1 by 1 and a height of 10, all expressed through the local scale.
    SetScale(1.0f, 10.0f, 1.0f, 0, 1);
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    const int gridAttribute = attributes ? attributes->GetAttributeTypeByName(GridAttributeName) : -1;
    if (gridAttribute >= 0)
        SetAttribute(gridAttribute);
}

ROXGrid::~ROXGrid() = default;

// Null without a context or when no such manager is registered; callers then treat layer types as
// unknown.
OXGridManager* ROXGrid::GetGridManager()
{
    return m_Context ? dynamic_cast<OXGridManager*>(m_Context->GetManagerByGuid(GRID_MANAGER_GUID)) : nullptr;
}

// Geometry of the cells

int ROXGrid::IsActive()
{
    OXScene* scene = m_Context ? m_Context->GetCurrentScene() : nullptr;
    return scene && (scene->GetObjectFlags(this) & ActiveInScene) ? 1 : 0;
}

// The local box is 1 high, so the y scale is the height itself. Reading the scale first keeps the
// cell sizes in x and z.
void ROXGrid::SetHeight(float height)
{
    NuVector scale;
    GetScale(&scale, 1);
    scale.y = height;
    SetScale(&scale, 0, 1);
}

float ROXGrid::GetHeight()
{
    NuVector scale;
    GetScale(&scale, 1);
    return scale.y;
}

void ROXGrid::SetDimensions(int width, int length, float sizeX, float sizeZ)
{
    // Kept because the layers are told the former counts, while the grid already holds the new
    // ones when ResizeSquares runs. Only layers that name this grid as owner are resized, so one
    // listed here but owned by another grid stays untouched.
    const int oldWidth = m_Width;
    const int oldLength = m_Length;
    m_Width = width;
    m_Length = length;
    if (width != oldWidth || length != oldLength)
        for (int index = 0; index < m_Layers.Size(); ++index)
            if (ROXLayer* layer = ROXLayer::Cast(m_Context ? m_Context->GetObjectA(m_Layers[index]) : nullptr);
                layer && layer->GetOwner() == GetID())
                layer->ResizeSquares(oldWidth, oldLength);
    NuVector scale;
    GetScale(&scale, 1);
    // The sizes are for the whole grid: a sizeX of 50 over 10 cells gives an x scale of 5. A count
    // of 0 or less keeps the former scale and avoids the division.
    if (width > 0)
        scale.x = sizeX / static_cast<float>(width);
    if (length > 0)
        scale.z = sizeZ / static_cast<float>(length);
    SetScale(&scale, 0, 1);
}

// Returns the height in the grid's own frame, where 1 is the top, or 0 when a pointer is null. The
// coordinates are not limited to existing cells, and truncation maps a local x of -0.5 to 0 just
// like 0.5.
float ROXGrid::Get2dCoordsFromPos(NuVector* position, int* x, int* z)
{
    if (!position || !x || !z)
        return 0.0f;
    NuVector local;
    InverseTransform(&local, position, nullptr);
    *x = TruncateToInt(local.x);
    *z = TruncateToInt(local.z);
    return local.y;
}

void ROXGrid::Get3dPosFromCoords(NuVector* position, int x, int z)
{
    if (!position)
        return;
    // The half unit leads to the middle of the cell on the base plane: cell (2, 3) becomes (2.5,
    // 0, 3.5) before the grid's transform is applied.
    const NuVector local(static_cast<float>(x) + 0.5f, 0.0f, static_cast<float>(z) + 0.5f);
    Transform(position, &local, nullptr);
}

void ROXGrid::UpdateBox(int world)
{
    // Built from the cell counts, not from the display mesh, so the box is the same whether the
    // grid is shown or hidden.
    m_LocalBoundingBox =
        NuBbox(NuVector(0.0f, 0.0f, 0.0f), NuVector(static_cast<float>(m_Width), 1.0f, static_cast<float>(m_Length)));
    if (world)
        TransformBoxAABB(m_WorldBoundingBox, m_LocalBoundingBox, m_WorldMatrix);
    m_StateFlags |= OX_3DENTITY_STATE_BOXESUPTODATE;
}

// Classifications

int ROXGrid::ClassificationOf(const char* name)
{
    // A null name, a missing attribute manager and an unknown name all end as a negative type,
    // which the callers by name turn into an invalid parameter error.
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    return name && attributes ? attributes->GetAttributeTypeByName(name) : -1;
}

OXERROR ROXGrid::AddClassificationByName(const char* name)
{
    const int classification = ClassificationOf(name);
    return classification < 0 ? OXERR_INVALIDPARAMETER : AddClassification(classification);
}

OXERROR ROXGrid::AddClassification(int classification)
{
    return SetAttribute(classification) ? OX_OK : OXERR_INVALIDPARAMETER;
}

OXERROR ROXGrid::RemoveClassificationByName(const char* name)
{
    const int classification = ClassificationOf(name);
    return classification < 0 ? OXERR_INVALIDPARAMETER : RemoveClassification(classification);
}

OXERROR ROXGrid::RemoveClassification(int classification)
{
    return RemoveAttribute(classification) ? OX_OK : OXERR_INVALIDPARAMETER;
}

int ROXGrid::HasCompatibleClass(OXBeObject* object)
{
    OXGridManager* manager = GetGridManager();
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (!object || !manager || !attributes)
        return 0;
    const int category = manager->GetGridClassificationCategory();
    // One shared attribute is enough, but it must belong to the grid classification category;
    // other attributes the two have in common do not count.
    for (int index = object->GetAttributeCount() - 1; index >= 0; --index) {
        const int attribute = object->GetAttributeType(index);
        if (attributes->GetAttributeCategoryIndex(attribute) == category && HasAttribute(attribute))
            return 1;
    }
    return 0;
}

// Layers

OXLayer* ROXGrid::AddLayerByName(const char* name, int format)
{
    OXGridManager* manager = GetGridManager();
    // Type 0 stands for an unknown name here and in the other calls by name.
    const int type = manager ? manager->GetTypeFromName(name) : 0;
    if (type == 0)
        return nullptr;
    OXLayer* layer = AddLayer(type, format);
    // AddLayer has already named the layer after its type; the name passed in replaces that.
    if (layer)
        layer->SetName(name);
    return layer;
}

OXLayer* ROXGrid::AddLayer(int type, int format)
{
    OXGridManager* manager = GetGridManager();
    const char* typeName = manager ? manager->GetTypeName(type) : nullptr;
    // A type that already has a layer is refused with null, not answered with the existing layer,
    // and 0 is the only format taken.
    if (!typeName || GetLayer(type) || format != 0)
        return nullptr;
    OXLayer* layer = OXLayer::Cast(m_Context->CreateObject(OXCID_LAYER, typeName));
    if (!layer)
        return nullptr;
    layer->InitOwner(GetID());
    layer->SetType(type);
    layer->SetFormat(0);
    layer->SetName(typeName);
    // The id is listed last, once the layer has its owner, type and format, so a lookup by type
    // cannot meet a half-prepared layer.
    m_Layers.PushBack(layer->GetID());
    return layer;
}

OXLayer* ROXGrid::GetLayerByName(const char* name)
{
    OXGridManager* manager = GetGridManager();
    const int type = manager && name ? manager->GetTypeFromName(name) : 0;
    return type ? GetLayer(type) : nullptr;
}

OXLayer* ROXGrid::GetLayer(int type)
{
    // Entries that no longer lead to a layer are skipped, so the list may hold stale ids without
    // harm to the search.
    for (int index = 0; index < m_Layers.Size(); ++index) {
        OXLayer* layer = GetLayerByIndex(index);
        if (layer && layer->GetType() == type)
            return layer;
    }
    return nullptr;
}

OXLayer* ROXGrid::GetLayerByIndex(int index)
{
    if (index < 0 || index >= m_Layers.Size() || !m_Context)
        return nullptr;
    return OXLayer::Cast(m_Context->GetObjectA(m_Layers[index]));
}

OXERROR ROXGrid::RemoveLayerByName(const char* name)
{
    OXGridManager* manager = GetGridManager();
    const int type = manager && name ? manager->GetTypeFromName(name) : 0;
    return type ? RemoveLayer(type) : OXERR_INVALIDPARAMETER;
}

OXERROR ROXGrid::RemoveLayer(int type)
{
    OXGridManager* manager = GetGridManager();
    if (!manager || !manager->GetTypeName(type))
        return OXERR_INVALIDPARAMETER;
    OXLayer* layer = GetLayer(type);
    if (!layer)
        return OXERR_INVALIDPARAMETER;
    // Taken off the list before it is destroyed, so code that runs during the destruction no
    // longer finds it here.
    m_Layers.RemoveObject(layer);
    m_Context->DestroyObject(layer);
    return OX_OK;
}

OXERROR ROXGrid::RemoveAllLayers()
{
    XObjectArray layers;
    // The swap empties the grid's list first; whatever the destructions below set off sees a grid
    // without layers, and the loop walks a list that nobody else changes.
    layers.Swap(m_Layers);
    if (m_Context)
        for (int index = 0; index < layers.Size(); ++index)
            if (OXObject* layer = m_Context->GetObjectA(layers[index]))
                m_Context->DestroyObject(layer);
    return OX_OK;
}

// Display mesh

OXMesh* ROXGrid::GetDisplayMesh()
{
    // The id may remain set after others destroyed the mesh, so a non-zero id alone does not mean
    // that there is a display.
    return m_DisplayMesh && m_Context ? OXMesh::Cast(m_Context->GetObjectA(m_DisplayMesh)) : nullptr;
}

// Drops the ids only. Whoever calls it must have destroyed the objects, passed them on or saved
// the ids beforehand.
void ROXGrid::ForgetDisplayObjects()
{
    m_DisplayMesh = 0;
    m_DisplayTopMaterial = 0;
    m_DisplayEdgeMaterial = 0;
    m_DisplayTexture = 0;
}

void ROXGrid::ConstructMeshTexture()
{
    // A display that already exists is made current again and is not repainted.
    if (OXMesh* mesh = GetDisplayMesh()) {
        SetCurrentMesh(mesh, 1);
        return;
    }
    if (!m_Context)
        return;
    // Leftovers of a display whose mesh was destroyed by others go first.
    if (m_DisplayTopMaterial || m_DisplayEdgeMaterial || m_DisplayTexture)
        DestroyMeshTexture();
    // During a clear-all DestroyMeshTexture returns before it drops the ids, so they are dropped
    // here in any case.
    ForgetDisplayObjects();
    OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, DisplayName(GetName(), " mesh").CStr()));
    if (!mesh)
        return;
    // Must be stored before the next call, which finds the mesh through this id.
    m_DisplayMesh = mesh->GetID();
    BuildDisplayObjects(GetName());
}

// Geometry, materials and texture of the display mesh; they are attached
// only when the layers could be painted into the texture.
void ROXGrid::BuildDisplayObjects(const char* gridName)
{
    OXMesh* mesh = GetDisplayMesh();
    const float w = static_cast<float>(m_Width);
    const float l = static_cast<float>(m_Length);
    // Offsets the paired base vertices from their corners, so that each sliver has three distinct
    // points; with 0 the triangles would collapse into lines.
    const float e = SliverWidth;
    const NuVector positions[DisplayVertexCount] = { { 0.0f, 1.0f, 0.0f },  { 0.0f, 1.0f, l },     { w, 1.0f, l },
                                                     { w, 1.0f, 0.0f },     { 0.0f, 0.0f, e },     { e, 0.0f, l },
                                                     { w, 0.0f, l - e },    { w - e, 0.0f, 0.0f }, { e, 0.0f, 0.0f },
                                                     { 0.0f, 0.0f, l - e }, { w - e, 0.0f, l },    { w, 0.0f, e } };
    const uint32_t topColor = PackColorARGB(1.0f, 1.0f, 1.0f, 1.0f);
    const uint32_t edgeColor = PackColorARGB(1.0f, 0.5f, 0.1f, 1.0f);
    mesh->SetVertexCount(DisplayVertexCount);
    for (int vertex = 0; vertex < DisplayVertexCount; ++vertex) {
        mesh->SetVertexPosition(vertex, &positions[vertex]);
        // The top stays white so that the texture shows its own colours; the base vertices take
        // the outline colour.
        mesh->SetVertexColor(vertex, vertex < 4 ? topColor : edgeColor);
        mesh->SetVertexSpecularColor(vertex, 0xFF000000u);
    }
    mesh->SetFaceCount(DisplayFaceCount);
    for (int face = 0; face < DisplayFaceCount; ++face)
        mesh->SetFaceVertexIndex(face, DisplayFaces[face][0], DisplayFaces[face][1], DisplayFaces[face][2]);
    mesh->SetLitMode(0);
    mesh->BuildFaceNormals();

    const NuColor white(1.0f, 1.0f, 1.0f, 1.0f);
    OXMaterial* top =
        dynamic_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, DisplayName(gridName, " material").CStr()));
    if (top) {
        m_DisplayTopMaterial = top->GetID();
        // The top is blended over the scene, so it leaves the depth buffer alone and does not hide
        // what is drawn behind it later.
        top->EnableAlphaBlend(1);
        top->EnableZWrite(0);
        top->SetSourceBlend(5);
        top->SetDestBlend(6);
        top->SetTwoSided(1);
        top->SetDiffuse(white);
        top->SetTextureMagMode(1);
        top->SetTextureMinMode(1);
        top->SetTextureBlendMode(4);
        mesh->SetFaceMaterial(0, top);
        mesh->SetFaceMaterial(1, top);
    }
    OXMaterial* edges =
        dynamic_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, DisplayName(gridName, " material2").CStr()));
    if (edges) {
        m_DisplayEdgeMaterial = edges->GetID();
        edges->SetFillMode(2);
        edges->SetTwoSided(1);
        edges->SetDiffuse(white);
        // Starts after the two top faces, which have the blended material.
        for (int face = 2; face < DisplayFaceCount; ++face)
            mesh->SetFaceMaterial(face, edges);
    }

    OXTexture* texture =
        dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, DisplayName(gridName, " texture").CStr()));
    if (!texture)
        return;
    // The ids are stored as the objects are made, so DestroyMeshTexture can also remove a display
    // that was only partly built.
    m_DisplayTexture = texture->GetID();
    const int textureWidth = TextureSide(m_Width);
    const int textureHeight = TextureSide(m_Length);
    texture->Create(textureWidth, textureHeight, 32, 0);
    texture->SetDesiredVideoFormat(_16_BGR565);
    // Only part of the texture may be covered by cells: 10 cells need a 32 texel side, and 2 * 10
    // / 32 puts the far edge at 0.625.
    const float u = TexelsPerCell * w / static_cast<float>(textureWidth);
    const float v = TexelsPerCell * l / static_cast<float>(textureHeight);
    mesh->SetVertexTextureCoordinates(0, 0.0f, 0.0f);
    mesh->SetVertexTextureCoordinates(1, 0.0f, v);
    mesh->SetVertexTextureCoordinates(2, u, v);
    mesh->SetVertexTextureCoordinates(3, u, 0.0f);

    OXGridManager* manager = GetGridManager();
    uint8_t* surface = texture->LockSurfacePtr(0);
    if (!manager || !surface)
        return;
    // Uses the size the texture reports, not the one asked for, since PaintLayers takes the width
    // as its row length.
    PaintLayers(reinterpret_cast<uint32_t*>(surface), texture->GetWidth(), texture->GetHeight(), manager);
    texture->ReleaseSurfacePtr(0);
    AttachDisplayObjects(mesh, top, texture);
}

// A cell's colour sums, over the visible layers, the layer type's colour
// weighted by the cell's value (0 to 255). Cells beyond the texture (grids
// wider than it holds at two texels per cell) are not shown.
void ROXGrid::PaintLayers(uint32_t* pixels, int textureWidth, int textureHeight, OXGridManager* manager)
{
    if (textureWidth <= 0 || textureHeight <= 0)
        return;
    // The lesser of the cell count and what fits at two texels per cell, which keeps every write
    // below inside the surface.
    const int columns = m_Width < textureWidth / TexelsPerCell ? m_Width : textureWidth / TexelsPerCell;
    const int rows = m_Length < textureHeight / TexelsPerCell ? m_Length : textureHeight / TexelsPerCell;
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            int red = 0;
            int green = 0;
            int blue = 0;
            for (int index = 0; index < m_Layers.Size(); ++index) {
                OXLayer* layer = GetLayerByIndex(index);
                int value = 0;
                // Hidden layers, stale ids and cells for which the layer gives no value add
                // nothing.
                if (!layer || !layer->IsVisible() || !layer->GetValueChecked(x, z, &value))
                    continue;
                const float weight = static_cast<float>(value < 0 ? 0 : (value > 255 ? 255 : value));
                NuColor color;
                // A result other than 0 means no colour for this type, and the layer is left out
                // of the sum.
                if (manager->GetAssociatedColor(layer->GetType(), &color) != 0)
                    continue;
                // Colour channels are fractions, so 0.5 at a cell value of 200 adds 100. The sums
                // are clamped only once all layers are in.
                red += TruncateToInt(color.r * weight);
                green += TruncateToInt(color.g * weight);
                blue += TruncateToInt(color.b * weight);
            }
            // Opaque, with red in the high colour byte: sums of 300, 100 and 0 give 0xFFFF6400.
            const uint32_t pixel =
                0xFF000000u | ClampChannel(red) << 16 | ClampChannel(green) << 8 | ClampChannel(blue);
            // Fills the cell's block of two by two texels. In a texture 32 wide, cell (3, 1)
            // covers the indices 70, 71, 102 and 103.
            for (int row = 0; row < TexelsPerCell; ++row)
                for (int column = 0; column < TexelsPerCell; ++column)
                    pixels[(z * TexelsPerCell + row) * textureWidth + x * TexelsPerCell + column] = pixel;
        }
}

void ROXGrid::AttachDisplayObjects(OXMesh* mesh, OXMaterial* top, OXTexture* texture)
{
    // The edge material comes by id because the caller passes only the top one; either may be null
    // and is then skipped.
    OXObject* objects[] = { mesh, top, m_DisplayEdgeMaterial ? m_Context->GetObjectA(m_DisplayEdgeMaterial) : nullptr,
                            texture };
    OXLevel* level = m_Context->GetCurrentLevel();
    for (OXObject* object : objects) {
        if (!object)
            continue;
        // Marks the objects as dynamic and not to be saved, which is why PostLoad has to rebuild
        // the display.
        object->ModifyObjectFlags(DisplayObjectFlags, 0);
        if (level)
            level->AddObject(object);
    }
    if (top)
        top->SetTexture0(texture);
    mesh->SetTransparent(1);
    AddMesh(mesh);
    SetCurrentMesh(mesh, 1);
}

OXERROR ROXGrid::DestroyMeshTexture()
{
    if (!m_Context)
        return OX_OK;
    // While the context clears everything, the objects are left to it. The non-zero state itself
    // is returned as the result, and the ids stay set.
    if (const int clearing = m_Context->IsInClearAll())
        return clearing;
    OXERROR result = OX_OK;
    // Copied out first, so the members are already 0 when the destructions start and nothing
    // called from them can reach a display that is going away. The result reports the mesh's
    // destruction alone.
    const OX_ID ids[] = { m_DisplayTexture, m_DisplayTopMaterial, m_DisplayEdgeMaterial };
    const OX_ID meshId = m_DisplayMesh;
    ForgetDisplayObjects();
    for (OX_ID id : ids)
        if (OXObject* object = id ? m_Context->GetObjectA(id) : nullptr)
            m_Context->DestroyObject(object);
    if (OXObject* mesh = meshId ? m_Context->GetObjectA(meshId) : nullptr)
        result = m_Context->DestroyObject(mesh);
    return result;
}

void ROXGrid::Show(OX_OBJECT_SHOWOPTION show)
{
    // Read before the base changes it, so the display is built or destroyed only on a real change.
    // Every option other than OX_SHOW counts as hiding.
    const int visible = IsVisible();
    if (show == OX_SHOW && !visible)
        ConstructMeshTexture();
    else if (show != OX_SHOW && visible)
        DestroyMeshTexture();
    ROX3dEntity::Show(show);
}

// Persistence

void ROXGrid::PreSave(OXFile* file, uint32_t flags)
{
    OXMesh* current = GetCurrentMesh();
    // Leaves the current mesh as the only one to be saved. Going from the last index down keeps
    // the remaining indices valid while meshes are removed.
    for (int index = GetMeshCount() - 1; index >= 0; --index) {
        OXMesh* mesh = GetMesh(index);
        if (mesh && mesh != current)
            RemoveMesh(mesh);
    }
    ROX3dEntity::PreSave(file, flags);
    // Layers are objects of their own; the grid's chunk for a file holds just their ids, so they
    // must be handed to the file here.
    if (file && m_Context)
        for (int index = 0; index < m_Layers.Size(); ++index)
            file->SaveObject(m_Context->GetObjectA(m_Layers[index]), flags);
}

OXStateChunk* ROXGrid::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    if (!file && !(flags & SaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(MainIdentifier);
    chunk->WriteInt(m_Width);
    chunk->WriteInt(m_Length);
    // A fixed 0 holds this place in the layout; Load reads an int here and drops it.
    chunk->WriteInt(0);
    chunk->WriteInt(m_GridPriority);
    chunk->WriteDword(static_cast<uint32_t>(m_UserValue));
    SaveLayers(chunk, file, flags);
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// Without a file each layer's state follows as a sub-chunk, one per id; a
// layer that no longer exists leaves an empty entry so the rest stays in step.
void ROXGrid::SaveLayers(OXStateChunk* chunk, OXFile* file, uint32_t flags)
{
    // The leading 1 exists only in the file form, and LoadLayers must skip it only there.
    if (file) {
        chunk->WriteInt(1);
        m_Layers.Save(chunk, m_Context);
        return;
    }
    m_Layers.Save(chunk, m_Context);
    for (int index = 0; index < m_Layers.Size(); ++index) {
        OXObject* layer = m_Context ? m_Context->GetObjectA(m_Layers[index]) : nullptr;
        OXStateChunk* layerChunk = layer ? layer->Save(nullptr, flags) : nullptr;
        // Called for a null chunk too, since LoadLayers matches sub-chunks to ids by position.
        chunk->WriteSubChunk(layerChunk);
        if (layerChunk)
            DeleteOXStateChunk(layerChunk);
    }
}

OXERROR ROXGrid::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // Without the grid's own section the entity part still counts as loaded, and the grid keeps
    // its dimensions and layers.
    if (!chunk->SeekIdentifier(MainIdentifier))
        return OX_OK;
    m_Width = chunk->ReadInt();
    m_Length = chunk->ReadInt();
    chunk->ReadInt();
    m_GridPriority = chunk->ReadInt();
    m_UserValue = static_cast<int32_t>(chunk->ReadDword());
    LoadLayers(chunk, file);
    // Comes after LoadLayers, which pairs sub-chunks with ids by index; a list changed earlier
    // could give a layer another one's state.
    m_Layers.Check(m_Context);
    return OX_OK;
}

void ROXGrid::LoadLayers(OXStateChunk* chunk, OXFile* file)
{
    if (file) {
        chunk->ReadInt();
        m_Layers.Load(chunk);
        return;
    }
    m_Layers.Load(chunk);
    for (int index = 0; index < m_Layers.Size(); ++index) {
        // Read before the layer is looked up, so an entry whose layer is gone still uses up its
        // sub-chunk and the next one matches.
        OXStateChunk* layerChunk = chunk->ReadSubChunk();
        if (!layerChunk)
            continue;
        if (OXLayer* layer = m_Context ? OXLayer::Cast(m_Context->GetObjectA(m_Layers[index])) : nullptr)
            layer->Load(layerChunk, nullptr);
        DeleteOXStateChunk(layerChunk);
    }
}

void ROXGrid::PostLoad()
{
    // The display is not saved, so a visible grid builds it here, when its dimensions and layer
    // list have been read.
    if (IsVisible())
        ConstructMeshTexture();
    ROX3dEntity::PostLoad();
}

void ROXGrid::CheckPostDeletion()
{
    ROX3dEntity::CheckPostDeletion();
    // Brings the layer list up to date after deletions; Register asks for notice about layers for
    // this purpose.
    m_Layers.Check(m_Context);
}

int ROXGrid::GetMemoryOccupation()
{
    constexpr int OwnFields = static_cast<int>(4 * sizeof(int32_t) + 4 * sizeof(OX_ID) + sizeof(XObjectArray));
    // Counted in 64 bits, as cells times layers can exceed an int; the total is capped at
    // INT32_MAX on return.
    const int64_t squares = static_cast<int64_t>(m_Layers.Size()) * ROXGridCellCount(m_Width, m_Length);
    const int64_t total = ROX3dEntity::GetMemoryOccupation() + OwnFields +
                          static_cast<int64_t>(m_Layers.Capacity()) * static_cast<int64_t>(sizeof(OX_ID)) +
                          squares * static_cast<int64_t>(sizeof(int32_t));
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

int ROXGrid::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // The entity knows nothing of the layers, so the grid answers for them from its own list.
    if (classId == OXCID_LAYER)
        return m_Layers.FindObject(object);
    return ROX3dEntity::IsObjectUsed(object, classId);
}

// Dependencies

OXERROR ROXGrid::PrepareDependencies(OXDependenciesContext& context)
{
    const bool copying = context.IsInMode(OX_DEPENDENCIES_COPY) != 0;
    OXMesh* display = GetDisplayMesh();
    // The display mesh belongs to this grid alone; Copy gives it back.
    if (copying && display) {
        // Cleared before the mesh is removed, so the grid does not keep a current mesh that is no
        // longer among its meshes.
        if (GetCurrentMesh() == display)
            SetCurrentMesh(nullptr, 0);
        RemoveMesh(display);
    }
    const OXERROR error = ROX3dEntity::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    // When copying, the layers follow only if the class option asks for it; in the other modes
    // they always go along with the grid.
    if (!copying || (context.GetClassDependencies(m_ClassID) & CopyLayersDependency))
        for (int index = 0; index < m_Layers.Size(); ++index)
            if (OXObject* layer = m_Context->GetObjectA(m_Layers[index]))
                context.PrepareObject(layer);
    // On deletion the display objects join the grid's dependencies. The ids are then dropped, so
    // the grid does not destroy them a second time itself.
    if (context.IsInMode(OX_DEPENDENCIES_DELETE)) {
        const OX_ID ids[] = { m_DisplayMesh, m_DisplayTopMaterial, m_DisplayTexture, m_DisplayEdgeMaterial };
        for (OX_ID id : ids)
            if (OXObject* object = id ? m_Context->GetObjectA(id) : nullptr)
                context.PrepareObject(object);
        ForgetDisplayObjects();
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXGrid::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // Copy took over the source's layer ids; here they are exchanged for those the context maps
    // them to.
    if (context.GetClassDependencies(m_ClassID) & CopyLayersDependency)
        m_Layers.Remap(context);
    // Copy left the new grid without display ids, so a visible copy gets a mesh and texture of its
    // own, painted from the remapped layers.
    if (IsVisible())
        ConstructMeshTexture();
    return OX_OK;
}

OXERROR ROXGrid::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXGrid* grid = Cast(&source);
    // A source that is no grid, or the grid itself, is not an error; only the entity's part has
    // been copied then.
    if (!grid || grid == this)
        return OX_OK;
    m_Width = grid->m_Width;
    m_Length = grid->m_Length;
    m_GridPriority = grid->m_GridPriority;
    m_UserValue = grid->m_UserValue;
    ForgetDisplayObjects();
    if (OXMesh* display = grid->GetDisplayMesh()) {
        // The entity's copy may have brought the source's display mesh along. It is removed here
        // so that the two grids never share one.
        RemoveMesh(display);
        if (GetCurrentMesh() == display)
            SetCurrentMesh(nullptr, 0);
        // Gives the source back the mesh that PrepareDependencies took off it before the copy.
        if (context.IsInMode(OX_DEPENDENCIES_COPY))
            grid->SetCurrentMesh(display, 1);
    }
    // Without the option the new grid keeps its own list, so it does not refer to layers that
    // belong to the source.
    if (context.GetClassDependencies(m_ClassID) & CopyLayersDependency)
        m_Layers = grid->m_Layers;
    return OX_OK;
}

// Registration

OXObject* ROXGrid::CreateInstance(OXContext* context) { return new (std::nothrow) ROXGrid(context); }

void ROXGrid::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_LAYER);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5B8A05D5, 0x31EA28D4));
    // Copies of a grid therefore include its layers unless the caller changes the class option.
    OXClassRegisterDefaultDependencies(m_ClassID, CopyLayersDependency, OX_DEPENDENCIES_COPY);
}

const char* ROXGrid::GetDependencies(int, int) { return nullptr; }

// No named dependencies are offered, though the layer option above exists as a bit.
int ROXGrid::GetDependenciesCount(int) { return 0; }

ROXGrid* ROXGrid::Cast(OXObject* object)
{
    // Tests the class id before casting, so an object of another class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXGrid>(object) : nullptr;
}
