/*
 * Wraps the engine's object creation so that a tool can assemble a scene step by step and write it
 * to one file. Creation goes through MakeObject(), which remembers the object for Save() and puts
 * scene objects into the level; the material, mesh, camera and array helpers only configure what
 * it returns. Failures do not throw: they are added as text to m_Faults, and most helpers then
 * hand back null. Script work is passed to short-lived GraphBuilder objects whose faults are
 * copied back here, except for the builder that Script(owner, name) returns. A block from Block()
 * must be put into a script before Text(), Value() or Link() can edit it, because those look up
 * the graph through the block's parent.
 */
#include "CompositionBuilder.h"

#include <cmath>

#include "Nu2DVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXCamera.h"
#include "OXFile.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterOut.h"
#include "OXSpriteText.h"
#include "OXStructHelper.h"
#include "OXTexture.h"

namespace compose {

namespace {

constexpr float Pi = 3.14159265f;

} // namespace

CompositionBuilder::CompositionBuilder(OXContext* context, const char* levelName) : m_Context(context)
{
    // A null context and a failed creation both end in a null m_Level and one fault. The builder
    // can still be called afterwards: objects are then made and remembered without joining a
    // level.
    m_Level = context ? OXLevel::Cast(context->CreateObject(OXCID_LEVEL, levelName)) : nullptr;
    if (!m_Level) {
        m_Faults.push_back("no level");
        return;
    }
    context->SetCurrentLevel(m_Level);
}

// The one place where objects are created for the composition. The order of calls here is the
// order in m_Saved, and so the order in which Save() lists them.
OXObject* CompositionBuilder::MakeObject(OX_CLASSID classId, const char* name)
{
    OXObject* object = m_Context ? m_Context->CreateObject(classId, name) : nullptr;
    if (!object) {
        m_Faults.push_back(std::string("no object of class ") + std::to_string(classId) + " for " + (name ? name : ""));
        return nullptr;
    }
    m_Saved.push_back(object);
    // Meshes, materials and textures belong to the objects that use them.
    if (auto* scene = OXBeObject::Cast(object);
        scene && m_Level && classId != OXCID_MESH && classId != OXCID_MATERIAL && classId != OXCID_TEXTURE)
        m_Level->AddObject(scene);
    return object;
}

// Only remembers the object: it is not added to the level, and null is ignored without a fault.
// Nothing filters duplicates, so an object already made through Make() would be listed twice.
void CompositionBuilder::Keep(OXObject* object)
{
    if (object)
        m_Saved.push_back(object);
}

OXMaterial* CompositionBuilder::Flat(const char* name, const NuColor& color, float alpha, bool twoSided)
{
    auto* material = Make<OXMaterial>(OXCID_MATERIAL, name);
    if (!material)
        return nullptr;
    // The alpha argument replaces whatever alpha the colour carried; the emissive colour below
    // keeps the caller's value.
    NuColor diffuse = color;
    diffuse.a = alpha;
    material->SetDiffuse(diffuse);
    material->SetEmissive(color);
    material->SetAmbient(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    if (twoSided)
        material->SetTwoSided(1);
    // An alpha of exactly 1 leaves the blend and depth settings as the engine made them. Below 1,
    // depth writing is turned off so that the see-through surface does not hide things drawn after
    // it.
    if (alpha < 1.0f) {
        material->EnableAlphaBlend(1);
        material->SetSourceBlend(5);
        material->SetDestBlend(6);
        material->EnableZWrite(0);
    }
    return material;
}

OXMaterial* CompositionBuilder::Textured(const char* name, OXTexture* texture, const NuColor& diffuse)
{
    auto* material = Make<OXMaterial>(OXCID_MATERIAL, name);
    if (!material)
        return nullptr;
    material->SetTexture0(texture);
    material->SetDiffuse(diffuse);
    return material;
}

// Returns null only when the object itself cannot be made. If its image cannot be created, the
// texture comes back without pixels and a fault tells the two cases apart.
OXTexture* CompositionBuilder::Picture(const char* name, int width, int height,
                                       const std::function<uint32_t(int x, int y)>& pixel)
{
    auto* texture = Make<OXTexture>(OXCID_TEXTURE, name);
    if (!texture)
        return nullptr;
    if (!texture->Create(width, height, 32, 0)) {
        m_Faults.push_back(std::string("picture ") + (name ? name : "") + " not made");
        return texture;
    }
    // The function is called once per pixel, row by row from y = 0 and left to right, so one that
    // keeps state can rely on that order.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture->SetPixel(x, y, pixel(x, y), 0);
    texture->SetSaveOptions(OX_TEXTURE_SAVE_PIXELS);
    return texture;
}

// Faces are a flat list of vertex indices, three to a triangle, and are not checked against the
// number of vertices. Indices left over at the end are dropped: 7 indices give 7 / 3 = 2 faces,
// and the loop stops before the seventh.
OXMesh* CompositionBuilder::Mesh(const char* name, const std::vector<NuVector>& vertices, const std::vector<int>& faces,
                                 OXMaterial* material)
{
    auto* mesh = Make<OXMesh>(OXCID_MESH, name);
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(static_cast<int>(vertices.size()));
    for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
        mesh->SetVertexPosition(static_cast<int>(vertex), &vertices[vertex]);
    mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
    for (size_t face = 0; face + 2 < faces.size(); face += 3)
        mesh->SetFaceVertexIndex(static_cast<int>(face / 3), faces[face], faces[face + 1], faces[face + 2]);
    mesh->SetAllFacesMaterial(material);
    // Normals are derived from the geometry, so positions and faces must be complete by now.
    mesh->BuildFaceNormals();
    mesh->BuildNormals();
    return mesh;
}

// Needs at least one cell, since the step and the texture coordinates divide by it. With half 5
// and 10 cells the step is 1 and there are 11 x 11 = 121 vertices, stored row by row along z.
OXMesh* CompositionBuilder::Grid(const char* name, float half, int cells, OXMaterial* material)
{
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column)
            vertices.emplace_back(-half + step * column, 0.0f, -half + step * row);
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
            // Index of the quad's corner with the lowest x and z; a row holds cells + 1 vertices.
            // With 2 cells, row 1 and column 0 give corner 3 and the triangles 3, 6, 7 and 3, 7,
            // 4. This winding makes the cross product of the first two edges point to +y;
            // reversing it would turn the square over.
            const int corner = row * (cells + 1) + column;
            faces.insert(faces.end(),
                         { corner, corner + cells + 1, corner + cells + 2, corner, corner + cells + 2, corner + 1 });
        }
    OXMesh* mesh = Mesh(name, vertices, faces, material);
    // Uses the same index formula as the vertices above. The second coordinate is flipped, so the
    // row at z = -half gets 1 and the last row gets 0. A null mesh skips the loop.
    for (int row = 0; mesh && row <= cells; ++row)
        for (int column = 0; column <= cells; ++column)
            mesh->SetVertexTextureCoordinates(row * (cells + 1) + column, static_cast<float>(column) / cells,
                                              1.0f - static_cast<float>(row) / cells);
    return mesh;
}

OXMesh* CompositionBuilder::Box(const char* name, float half, OXMaterial* material)
{
    std::vector<NuVector> corners;
    // The bits of the corner number choose the signs: 4 for x, 2 for y, 1 for z. Corner 5 (binary
    // 101) is therefore (half, -half, half). The index list below depends on this numbering.
    for (int corner = 0; corner < 8; ++corner)
        corners.emplace_back((corner & 4) ? half : -half, (corner & 2) ? half : -half, (corner & 1) ? half : -half);
    // Two triangles for each side, in the order -x, +x, -y, +y, -z, +z, all wound to face
    // outwards. The eight corners are shared between sides, and no texture coordinates are set.
    return Mesh(name, corners,
                { 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3 },
                material);
}

// Rings run from the pole at +y to the pole at -y, and both counts must be at least 1. The
// defaults of 10 rings and 16 sides give 11 x 17 = 187 vertices and 320 triangles.
OXMesh* CompositionBuilder::Ball(const char* name, float radius, OXMaterial* material, int rings, int sides)
{
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    for (int ring = 0; ring <= rings; ++ring) {
        const float polar = Pi * static_cast<float>(ring) / static_cast<float>(rings);
        // Runs to sides inclusive, so the last vertex of a ring lies where the first does. The
        // doubled vertex lets the texture end at 1 on one side of the seam and start at 0 on the
        // other.
        for (int side = 0; side <= sides; ++side) {
            const float around = 2.0f * Pi * static_cast<float>(side) / static_cast<float>(sides);
            vertices.emplace_back(radius * std::sin(polar) * std::cos(around), radius * std::cos(polar),
                                  radius * std::sin(polar) * std::sin(around));
        }
    }
    for (int ring = 0; ring < rings; ++ring)
        for (int side = 0; side < sides; ++side) {
            // A ring holds sides + 1 vertices. With 16 sides, ring 1 and side 0 give corner 17 and
            // the triangles 17, 18, 35 and 17, 35, 34, wound to face outwards. At each pole one
            // triangle of every quad collapses, because a whole ring of vertices meets there.
            const int corner = ring * (sides + 1) + side;
            faces.insert(faces.end(),
                         { corner, corner + 1, corner + sides + 2, corner, corner + sides + 2, corner + sides + 1 });
        }
    OXMesh* mesh = Mesh(name, vertices, faces, material);
    for (int ring = 0; mesh && ring <= rings; ++ring)
        for (int side = 0; side <= sides; ++side)
            mesh->SetVertexTextureCoordinates(ring * (sides + 1) + side,
                                              static_cast<float>(side) / static_cast<float>(sides),
                                              static_cast<float>(ring) / static_cast<float>(rings));
    return mesh;
}

// A null mesh is accepted and gives an entity without one, so a failed mesh does not also lose the
// object.
OX3dEntity* CompositionBuilder::Object(const char* name, const NuVector& position, OXMesh* mesh)
{
    auto* entity = Make<OX3dEntity>(OXCID_3DOBJECT, name);
    if (!entity)
        return nullptr;
    entity->SetPosition(&position);
    if (mesh)
        entity->SetCurrentMesh(mesh, 1);
    return entity;
}

OXCamera* CompositionBuilder::Camera(const char* name, const NuVector& position, const NuVector& looksAt, float fov)
{
    auto* camera = Make<OXCamera>(OXCID_CAMERA, name);
    if (!camera)
        return nullptr;
    camera->SetPosition(&position);
    // Comes after the position, because the direction to look in depends on where the camera
    // stands.
    camera->LookAt(&looksAt);
    camera->SetFov(fov);
    return camera;
}

OXLight* CompositionBuilder::Lamp(const char* name, const NuVector& position)
{
    auto* lamp = Make<OXLight>(OXCID_LIGHT, name);
    if (!lamp)
        return nullptr;
    lamp->SetType(1);
    lamp->SetPosition(&position);
    return lamp;
}

void CompositionBuilder::Mark(OXBeObject* object, const char* attribute, uint32_t groups)
{
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    // A missing manager gives -1, so one test below covers it together with an unknown name. A
    // null object is reported with the same fault text.
    const int type = attributes ? attributes->GetAttributeTypeByName(attribute) : -1;
    if (!object || type < 0) {
        m_Faults.push_back(std::string("no attribute ") + attribute);
        return;
    }
    // The attribute has to be on the object before its parameter can be asked for. An attribute
    // without a parameter, or without a first member, stays set and the mask is not stored.
    object->SetAttribute(type);
    if (OXParameterOut* value = object->GetAttributeParameter(type)) {
        OXStructHelper members(value);
        if (OXParameter* group = members.GetMember(0))
            group->SetValue(&groups, static_cast<int>(sizeof(groups)));
    }
}

OXDataArray* CompositionBuilder::Array(const char* name,
                                       std::initializer_list<std::pair<const char*, OX_ARRAYTYPE>> columns)
{
    auto* array = Make<OXDataArray>(OXCID_DATAARRAY, name);
    if (!array)
        return nullptr;
    // Appended: an array inserts only before a column it already has.
    for (const auto& [column, type] : columns)
        array->InsertColumn(-1, type, column);
    return array;
}

OXSpriteText* CompositionBuilder::SpriteText(const char* name, const char* text, float x, float y, int width,
                                             int height, uint32_t color)
{
    auto* sprite = Make<OXSpriteText>(OXSpriteText::ClassID, name);
    if (!sprite)
        return nullptr;
    // The text is drawn into the sprite's own image, which must exist first.
    sprite->CreateImage(width, height, 32);
    sprite->SetText(text);
    sprite->SetTextColor(color);
    sprite->SetPosition(Nu2DVector(x, y));
    // The same size as the image, so the text is not scaled on screen.
    sprite->SetSize(Nu2DVector(static_cast<float>(width), static_cast<float>(height)));
    return sprite;
}

void CompositionBuilder::Row(OXDataArray* array, std::initializer_list<const char*> cells)
{
    // Checked before AddRow(), so a row of the wrong length leaves the array unchanged.
    if (!array || static_cast<int>(cells.size()) != array->GetColumnCount()) {
        m_Faults.push_back("a row that does not fit its array");
        return;
    }
    array->AddRow();
    const int row = array->GetRowCount() - 1;
    int column = 0;
    for (const char* cell : cells) {
        // A refused cell is recorded but the row stays, and the remaining cells are still filled.
        if (!array->SetElementStringValue(row, column, cell))
            m_Faults.push_back(std::string("cell ") + (cell ? cell : "") + " not taken by its column");
        ++column;
    }
}

// Faults found while using the returned builder stay in it; IsComplete() here does not reflect
// them, so the caller has to ask both.
GraphBuilder CompositionBuilder::Script(OXBeObject* owner, const char* name)
{
    return GraphBuilder(m_Context, owner, name);
}

OXBehavior* CompositionBuilder::Script(OXBeObject* owner, std::initializer_list<OXBehavior*> blocks)
{
    GraphBuilder script(m_Context, owner, "Script");
    OXBehavior* graph = script.Graph();
    for (OXBehavior* block : blocks) {
        // The block joins the graph before Start() links to it. A bad block costs one fault and
        // the others are still added.
        if (!block || !graph || graph->AddSubBehavior(block) != OX_OK) {
            m_Faults.push_back("a block not added to its script");
            continue;
        }
        script.Start(block);
    }
    // The local builder takes its fault list with it when it goes out of scope, so the entries are
    // copied first.
    for (const std::string& fault : script.Faults())
        m_Faults.push_back(fault);
    return graph;
}

// If the declaration cannot be applied, the created object is still returned along with a fault,
// so a non-null result alone does not prove success.
OXBehavior* CompositionBuilder::Block(OXGUID guid)
{
    auto* block = m_Context ? OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR)) : nullptr;
    if (!block || block->InitFromGuid(guid) != OX_OK) {
        m_Faults.push_back("no block of declaration " + std::to_string(guid.d1) + ", " + std::to_string(guid.d2));
        return block;
    }
    return block;
}

void CompositionBuilder::InGraphOf(OXBehavior* block, const std::function<void(GraphBuilder&)>& edit)
{
    // A null block, or one not yet in a script, gives a builder without a graph. The edit still
    // runs and reports its own failure, so Text() on such a block records two faults.
    GraphBuilder graph(m_Context, block ? block->GetParent() : nullptr);
    edit(graph);
    for (const std::string& fault : graph.Faults())
        m_Faults.push_back(fault);
}

void CompositionBuilder::Text(OXBehavior* block, int input, const char* text)
{
    InGraphOf(block, [&](GraphBuilder& graph) { graph.Text(block, input, text); });
}

void CompositionBuilder::Link(OXBehavior* from, int output, OXBehavior* to, int input, int16_t delay)
{
    // The link is added to the graph that holds the source block.
    InGraphOf(from, [&](GraphBuilder& graph) { graph.Link(from, output, to, input, delay); });
}

// Recorded faults do not stop the save; callers who care should check IsComplete() first.
OXERROR CompositionBuilder::Save(const char* path)
{
    if (!m_Context)
        return OXERR_INVALIDPARAMETER;
    OXObjectArray saved;
    if (m_Level)
        saved.InsertRear(m_Level);
    for (OXObject* object : m_Saved)
        saved.InsertRear(object);
    OXFile* file = m_Context->CreateOXFile();
    // EndSave() runs only after a successful StartSave(), and its result is what the caller gets.
    // The file object is deleted on every path.
    OXERROR written = file ? file->StartSave(path, 0xFFFFFFFF) : OXERR_OUTOFMEMORY;
    if (written == OX_OK) {
        file->SaveObjects(&saved, 0xFFFFFFFF);
        written = file->EndSave();
    }
    delete file;
    return written;
}

} // namespace compose
