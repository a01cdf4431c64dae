/*
 * Surrounds the camera with a ring of textured side faces and optional caps. The On pin builds a
 * mesh and an entity and registers render callbacks that receive the address of the block's
 * record; each run then renews materials and colour, shows the sky, moves it to the camera and
 * asks for the next frame until Off hides it. The engine callback makes the record on attach, load
 * and settings edits, and a run without one fails. Because the render callbacks hold the record's
 * address, they have to be removed before the record is emptied or forgotten.
 */
#include "Sky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "CompanionObjects.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "ObjectClasses.h"

using BuildingBlocksShared::MakeCompanion;
using BuildingBlocksShared::PackSkyColor;
using BuildingBlocksShared::SetSkyProjection;
using BuildingBlocksShared::SkyPostRender;

namespace {

enum SkyPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum SkyInputs {
    DistortionInput = 0,
    VertexColorInput = 1,
    OrientationInput = 2,
    RadiusInput = 3,
    QuadraticInput = 4,
    SideHeightInput = 5,
    SkyHeightInput = 6,
    FirstMaterialInput = 7,
};
enum SkyLocals { SideMaterialsSetting = 0, TopMaterialSetting = 1, BottomMaterialSetting = 2, SkyLocal = 3 };
constexpr int MinimumSides = 4;
// The widest ring the 16-bit face indices of a mesh can draw.
constexpr int MaximumSides = 4096;
constexpr uint32_t CallbackDelete = 2;
constexpr uint32_t SkyStateFlag = 0x100000;
constexpr uint32_t SkyDrawFlags = 0x280000;
// This is 225 degrees in radians. With four sides the corners then fall on the diagonals, at 225,
// 315, 45 and 135 degrees, and the faces line up with the axes.
constexpr double FirstSideAngle = 3.926991;

using SkyRecords = BlockRecords<SkyBlockData>;
constexpr OXGUID SkyRecordsGuid(0x36691921, 0x3B261631);

// With create false the result can be null, which the callers that pass false test for.
SkyRecords* RecordsOf(OXContext* context, bool create)
{
    return SkyRecords::Of(context, SkyRecordsGuid, "BF Sky Records", create);
}

// The one description of the ring's shape, shared by the mesh builder, the material assignment and
// the pins, so that their numbering agrees.
struct SkyLayout
{
    int Sides = MinimumSides;
    bool Top = true;
    bool Bottom = true;
    // Sides share no vertices, since neighbours need different texture coordinates at the same
    // corner. Four sides with both caps take 4 * 10 = 40 vertices and 4 * 4 = 16 faces.
    int VerticesPerSide() const { return 4 + (Top ? 3 : 0) + (Bottom ? 3 : 0); }
    int FacesPerSide() const { return 2 + (Top ? 1 : 0) + (Bottom ? 1 : 0); }
    int TopPin() const { return FirstMaterialInput + Sides; }
    // The bottom pin moves down when there is no top: with four sides the side pins are 7 to 10,
    // and the bottom is 12 with a top and 11 without.
    int BottomPin() const { return FirstMaterialInput + Sides + (Top ? 1 : 0); }
};

// The saved setting as it stands; the mesh is never built wider than its
// indices reach.
SkyLayout ReadLayout(const BlockAccess& block)
{
    SkyLayout layout;
    layout.Sides = std::min(block.Local(SideMaterialsSetting, MinimumSides), MaximumSides);
    layout.Top = block.BoolLocal(TopMaterialSetting, true);
    layout.Bottom = block.BoolLocal(BottomMaterialSetting, true);
    return layout;
}

// Runs just before the sky is drawn. It centres the sky again on the camera of this render
// context, so a camera that moved after the block's own run does not leave the sky behind.
void SkyBlockPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* record = static_cast<SkyBlockData*>(argument);
    if (!renderContext || !record)
        return;
    SetSkyProjection(*renderContext, record->Head);
    // Without an attached camera the viewpoint entity stands in, the same choice as in RunSky.
    OX3dEntity* camera = renderContext->GetAttachedCamera();
    if (!camera)
        camera = renderContext->GetViewpoint();
    OX3dEntity* sky = OX3dEntity::Cast(object);
    // The zero vector in the camera's frame is the camera's own position; the sky's rotation is
    // left as it was.
    if (camera && sky)
        sky->SetPosition(&NuVector::axis0(), camera);
}

// The record keeps ids instead of pointers, and each use looks the entity up afresh. Id 0 means
// that no sky has been built.
OX3dEntity* SkyEntityOf(OXContext& context, const SkyBlockData& record)
{
    return record.SkyEntity ? OX3dEntity::Cast(context.GetObjectA(record.SkyEntity)) : nullptr;
}

// The function and argument pairs have to match those given at registration, so this must get the
// very record the callbacks were added with, not a copy.
void RemoveCallbacks(OX3dEntity& sky, SkyBlockData& record)
{
    sky.RemovePreRenderCallback(SkyBlockPreRender, &record);
    sky.RemovePostRenderCallback(SkyPostRender, &record);
}

// The callbacks go before the entity, so that nothing is left pointing at
// the record; the sky's own mesh goes with it, since destroying an entity
// leaves its meshes; the record is emptied.
void ReleaseSky(OXContext& context, SkyBlockData& record)
{
    if (OX3dEntity* sky = SkyEntityOf(context, record)) {
        RemoveCallbacks(*sky, record);
        // The mesh has to be fetched while the entity still exists.
        OXMesh* mesh = sky->GetCurrentMesh();
        context.DestroyObject(sky);
        // Only the mesh this block made is destroyed; if another one has since become current, it
        // is left alone.
        if (mesh && OXMesh::Cast(context.GetObjectA(record.SkyMesh)) == mesh)
            context.DestroyObject(mesh);
    }
    // Clearing the ids makes a second release harmless, since no entity is found any more.
    record = SkyBlockData();
}

// Looks the record up without making one, so it gives null when the store or the block's entry is
// missing.
SkyBlockData* RecordOf(OXBehavior& behavior, OXContext* context)
{
    SkyRecords* records = RecordsOf(context, false);
    return records ? records->Find(behavior) : nullptr;
}

// Releases the sky the block had and gives it a fresh record.
void RenewRecord(OXBehavior& behavior, OXContext& context)
{
    SkyRecords* records = RecordsOf(&context, true);
    // The earlier sky goes first, while its record still holds the ids and is the address its
    // callbacks were registered with.
    if (SkyBlockData* earlier = records->Find(behavior))
        ReleaseSky(context, *earlier);
    SkyBlockData* record = &records->Store(behavior);
    // The local receives the record's address, not its contents, hence the size of a pointer.
    behavior.SetLocalParameterValue(SkyLocal, &record, static_cast<int>(sizeof(record)));
}

// The sky is released while its record still exists, then the entry is dropped and the local is
// set to null so that it no longer points at it. A second call finds no record and returns.
void ForgetRecord(OXBehavior& behavior, OXContext& context)
{
    SkyRecords* records = RecordsOf(&context, false);
    SkyBlockData* record = records ? records->Find(behavior) : nullptr;
    if (!record)
        return;
    ReleaseSky(context, *record);
    records->Forget(behavior);
    SkyBlockData* none = nullptr;
    behavior.SetLocalParameterValue(SkyLocal, &none, static_cast<int>(sizeof(none)));
}

// Makes the material pins fit the settings. Old pins are all removed, so the new ones start again
// at index 7.
void RemakeMaterialPins(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const int asked = block.Local(SideMaterialsSetting, MinimumSides);
    const int sides = std::clamp(asked, MinimumSides, MaximumSides);
    // The corrected count is written back before the layout is read, so setting, pins and mesh
    // agree: a setting of 2 becomes 4.
    if (sides != asked)
        block.SetLocal(SideMaterialsSetting, sides);
    const SkyLayout layout = ReadLayout(block);
    // Pins are removed from the end, which keeps the seven fixed inputs in place.
    while (behavior.GetInputParameterCount() > FirstMaterialInput)
        block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    char name[32];
    // The order of creation fixes the indices: sides first, then top, then bottom, as TopPin and
    // BottomPin compute them.
    for (int side = 0; side < layout.Sides; ++side) {
        std::snprintf(name, sizeof(name), "%d.Side-Mat", side);
        behavior.CreateInputParameter(name, OXTYPE_MATERIAL);
    }
    if (layout.Top)
        behavior.CreateInputParameter("Top Mat", OXTYPE_MATERIAL);
    if (layout.Bottom)
        behavior.CreateInputParameter("Bottom Mat", OXTYPE_MATERIAL);
}

// Builds the ring side by side. Side i owns the vertices from i * VerticesPerSide() and the faces
// from i * FacesPerSide(), with its cap triangles stored next to its wall.
void BuildSkyMesh(const BlockAccess& block, OXMesh& mesh, const SkyLayout& layout)
{
    const float radius = block.Input(RadiusInput, 70.0f);
    float height = 0.0f;
    if (block.BoolInput(QuadraticInput, true)) {
        const double step = 2.0 * std::numbers::pi / layout.Sides;
        // The height is set to the straight distance between two neighbouring corners, which makes
        // each side square. With radius 70 and four sides the step is 90 degrees and the height is
        // hypot(70, 70), about 98.99.
        height = static_cast<float>(std::hypot(radius - radius * std::cos(step), radius * std::sin(step)));
    } else {
        height = block.Input(SideHeightInput, 10.0f);
    }
    const float middle = block.Input(SkyHeightInput, 0.0f);
    // The ring is centred on the given height: 98.99 around 0 reaches from about -49.5 to 49.5.
    const float top = middle + height * 0.5f;
    const float bottom = middle - height * 0.5f;
    const int perSide = layout.VerticesPerSide();
    const int facesPerSide = layout.FacesPerSide();
    mesh.SetVertexCount(layout.Sides * perSide);
    // The caps map the rim to a circle of radius 0.7071 around the texture's middle. With four
    // sides the corner at 225 degrees gets u = 0.5 - 0.5 = 0 and v = 0.5 + 0.5 = 1, a texture
    // corner. With more sides some rim points pass the edge: 270 degrees gives v of about 1.207.
    const float rimScale = std::sin(static_cast<float>(std::numbers::pi / 4.0));

    auto put = [&mesh](int vertex, float x, float y, float z, float u, float v) {
        const NuVector position(x, y, z);
        mesh.SetVertexPosition(vertex, &position);
        mesh.SetVertexTextureCoordinates(vertex, u, v, -1);
    };
    mesh.SetFaceCount(layout.Sides * facesPerSide);
    for (int side = 0; side < layout.Sides; ++side) {
        const double step = 2.0 * std::numbers::pi / layout.Sides;
        const double a0 = side * step + FirstSideAngle;
        const double a1 = (side + 1) * step + FirstSideAngle;
        const auto x0 = static_cast<float>(radius * std::cos(a0));
        const auto z0 = static_cast<float>(radius * std::sin(a0));
        const auto x1 = static_cast<float>(radius * std::cos(a1));
        const auto z1 = static_cast<float>(radius * std::sin(a1));
        // With a radius of 0 the distance is 0 too, and the tests below use the texture's middle
        // instead of dividing by it.
        const float rho0 = std::sqrt(x0 * x0 + z0 * z0);
        const float rho1 = std::sqrt(x1 * x1 + z1 * z1);
        const float u0 = rho0 > 0.0f ? 0.5f + rimScale * x0 / rho0 : 0.5f;
        const float v0 = rho0 > 0.0f ? 0.5f - rimScale * z0 / rho0 : 0.5f;
        const float u1 = rho1 > 0.0f ? 0.5f + rimScale * x1 / rho1 : 0.5f;
        const float v1 = rho1 > 0.0f ? 0.5f - rimScale * z1 / rho1 : 0.5f;
        const int b = side * perSide;
        // Each wall spans the full texture from 0 to 1, so each side shows its whole material.
        put(b + 0, x0, bottom, z0, 1.0f, 1.0f);
        put(b + 1, x1, bottom, z1, 0.0f, 1.0f);
        put(b + 2, x1, top, z1, 0.0f, 0.0f);
        put(b + 3, x0, top, z0, 1.0f, 0.0f);
        int face = side * facesPerSide;
        // ApplyMaterials relies on this face order: two wall triangles, then top, then bottom.
        // With a positive radius and height, all triangles are wound so that their right-hand
        // normals point into the ring, where the camera is.
        mesh.SetFaceVertexIndex(face++, b + 2, b + 0, b + 1);
        mesh.SetFaceVertexIndex(face++, b + 2, b + 3, b + 0);
        if (layout.Top) {
            put(b + 4, x0, top, z0, u0, v0);
            put(b + 5, x1, top, z1, u1, v1);
            put(b + 6, 0.0f, top, 0.0f, 0.5f, 0.5f);
            mesh.SetFaceVertexIndex(face++, b + 4, b + 5, b + 6);
        }
        if (layout.Bottom) {
            // The bottom cap's vertices follow the top cap's three if there is one, otherwise the
            // four wall vertices.
            const int k = b + (layout.Top ? 7 : 4);
            put(k, x0, bottom, z0, u0, v0);
            // The centre comes second here but last in the top cap; the opposite winding turns
            // this cap's normal upwards, again to the inside.
            put(k + 1, 0.0f, bottom, 0.0f, 0.5f, 0.5f);
            put(k + 2, x1, bottom, z1, u1, v1);
            mesh.SetFaceVertexIndex(face++, k, k + 1, k + 2);
        }
    }
}

// Side i's faces take input 7 + i, the caps the inputs after the sides,
// as the settings stand now.
void ApplyMaterials(const BlockAccess& block, OXMesh& mesh, const SkyLayout& layout)
{
    // The loop is bounded by the mesh's own face count and not by the layout's sides, so no index
    // leaves the mesh if the settings differ from those it was built with.
    const int faces = mesh.GetFaceCount();
    const int perSide = layout.FacesPerSide();
    for (int side = 0; side * perSide < faces; ++side) {
        int face = side * perSide;
        OXMaterial* material = AsMaterial(block.ObjectInput(FirstMaterialInput + side));
        mesh.SetFaceMaterial(face++, material);
        if (face < faces)
            mesh.SetFaceMaterial(face++, material);
        if (layout.Top && face < faces)
            mesh.SetFaceMaterial(face++, AsMaterial(block.ObjectInput(layout.TopPin())));
        if (layout.Bottom && face < faces)
            mesh.SetFaceMaterial(face, AsMaterial(block.ObjectInput(layout.BottomPin())));
    }
}

// Gives all vertices one packed colour. The stride comes from the mesh, as colours may lie between
// other vertex data, and with no colour pointer nothing is written.
void ApplyColor(OXMesh& mesh, uint32_t color)
{
    uint32_t stride = 0;
    auto* colors = static_cast<unsigned char*>(mesh.GetColorsPtr(&stride));
    const int count = mesh.GetVertexCount();
    for (int vertex = 0; colors && vertex < count; ++vertex, colors += stride)
        std::memcpy(colors, &color, sizeof(color));
    mesh.ColorsChanged();
    mesh.SetLitMode(0);
}

// A new hidden sky in the current level; false, nothing left behind, when
// an object cannot be made.
bool BuildSky(BlockAccess& block, SkyBlockData& record, const SkyLayout& layout)
{
    OXContext& context = *block.Context();
    OXBehavior& behavior = block.Behavior();
    const float distortion = std::min(block.Input(DistortionInput, 0.3f), 1.0f);
    OXObject* orientation = block.ObjectInput(OrientationInput);
    OXMesh* mesh = OXMesh::Cast(MakeCompanion(behavior, OXCID_MESH, "BF_Sky_Mesh"));
    OX3dEntity* sky = OX3dEntity::Cast(MakeCompanion(behavior, OXCID_3DENTITY, "BF_Sky_Entity"));
    // If only one of the two objects was made it is destroyed again, and the record stays
    // untouched.
    if (!mesh || !sky) {
        if (mesh)
            context.DestroyObject(mesh);
        if (sky)
            context.DestroyObject(sky);
        return false;
    }
    BuildSkyMesh(block, *mesh, layout);
    ApplyMaterials(block, *mesh, layout);
    // The normals are computed from the faces and positions, so this has to follow BuildSkyMesh.
    mesh->BuildFaceNormals();
    sky->SetStateFlags(sky->GetStateFlags() | SkyStateFlag);
    if (OXLevel* level = context.GetCurrentLevel())
        level->AddObject(sky);
    // The new sky stays hidden until RunSky has given it its colour.
    sky->Show(OX_HIDE);
    sky->AddMesh(mesh);
    sky->SetCurrentMesh(mesh, 1);
    sky->SetPickable(0);
    // The record is filled completely before the callbacks are added, since they read it through
    // the address they are given.
    record = SkyBlockData();
    record.Head.Distortion = distortion;
    record.Head.SavedProjection.Clear();
    record.SkyEntity = sky->GetID();
    record.SkyMesh = mesh->GetID();
    // The orientation object is fixed here; a change of that input takes effect at the next On.
    record.OrientationObject = orientation ? orientation->GetID() : 0;
    record.PreRenderFlag = 1;
    sky->ModifyStateFlags(SkyDrawFlags, 0);
    sky->AddPreRenderCallback(SkyBlockPreRender, &record, 0);
    sky->AddPostRenderCallback(SkyPostRender, &record, 0);
    return true;
}

// One frame of the block: build on On, refresh materials and colour, then either hide on Off or
// show, orient and centre the sky. If On and Off arrive together, the sky is built and then hidden
// in the same run.
int RunSky(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OXContext* context = block.Context();
    SkyBlockData* record = RecordOf(block.Behavior(), context);
    if (!record)
        return BlockAccess::ParameterError;
    const uint32_t color = PackSkyColor(block.Input(VertexColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f)));
    const SkyLayout layout = ReadLayout(block);
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        // A second sky would keep the first one's callbacks alive.
        ReleaseSky(*context, *record);
        if (!BuildSky(block, *record, layout))
            return BlockAccess::ParameterError;
    }
    OX3dEntity* sky = SkyEntityOf(*context, *record);
    OXMesh* mesh = sky ? sky->GetCurrentMesh() : nullptr;
    // Without a sky from an earlier On, or once its entity or mesh is gone, the run ends here.
    if (!mesh)
        return BlockAccess::ParameterError;
    ApplyMaterials(block, *mesh, layout);
    ApplyColor(*mesh, color);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        // Off only hides the sky. The entity, mesh and callbacks stay until the next On, a reset
        // or the removal of the block.
        sky->Show(OX_HIDE);
        return BlockAccess::Done;
    }
    sky->Show(OX_SHOW);
    OXRenderContext* renderContext = block.RenderContext();
    OX3dEntity* camera = renderContext ? renderContext->GetAttachedCamera() : nullptr;
    if (!camera && renderContext)
        camera = renderContext->GetViewpoint();
    if (!camera)
        return BlockAccess::ParameterError;
    OX3dEntity* orientation =
        record->OrientationObject ? OX3dEntity::Cast(context->GetObjectA(record->OrientationObject)) : nullptr;
    // The matrix carries a position as well as a rotation, so it has to be set before the
    // position; the other order would put the sky at the orientation object.
    sky->SetWorldMatrix(orientation ? orientation->GetWorldMatrix() : NuMatrix::Identity());
    NuVector eye;
    camera->GetPosition(&eye, nullptr);
    sky->SetPosition(&eye, nullptr);
    return BlockAccess::ActivateNextFrame;
}

// Ties the record and the sky to the life of the block. The record and sky looked up at the start
// are not used after the cases that renew or forget them.
int SkyCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    SkyBlockData* record = RecordOf(*behavior, context);
    OX3dEntity* sky = record ? SkyEntityOf(*context, *record) : nullptr;
    switch (behaviorContext.CallbackMessage) {
    case OXCB_DETACH:
    case CallbackDelete:
        ForgetRecord(*behavior, *context);
        break;
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // The sky goes but the emptied record stays, so a later On can build again.
        if (record)
            ReleaseSky(*context, *record);
        break;
    case OXCB_LOAD:
        // A load needs a fresh record, because an address saved in the local means nothing in a
        // new session. The material pins are not remade here.
        RenewRecord(*behavior, *context);
        break;
    case OXCB_ATTACH:
    case OXCB_SETTINGSEDITED: {
        RenewRecord(*behavior, *context);
        BlockAccess block(behaviorContext);
        RemakeMaterialPins(block);
        break;
    }
    // A pause takes only the callbacks away; the entity and its ids stay, so that resume can add
    // the callbacks again with the same record.
    case OXCB_PAUSE:
        if (sky)
            RemoveCallbacks(*sky, *record);
        break;
    case OXCB_RESUME:
        if (sky) {
            if (record->PreRenderFlag)
                sky->AddPreRenderCallback(SkyBlockPreRender, record, 0);
            sky->AddPostRenderCallback(SkyPostRender, record, 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

SkyBlockData* FindSkyBlock(OXBehavior& behavior) { return RecordOf(behavior, behavior.GetOXContext()); }

// The declaration order has to match the enums. Exactly seven inputs come before the material
// pins, which start at index 7, and the three settings come before the local that holds the
// record's address.
OXERROR CreateSkyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Sky", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Distortion", OXTYPE_PERCENTAGE, "30");
        // The colour text counts 0 to 255: a new sky is white and clear.
        prototype.DeclareInParameter("Vertex Color", OXTYPE_COLOR, "255, 255, 255, 0");
        prototype.DeclareInParameter("Orientation Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Radius", OXTYPE_FLOAT, "70.0f");
        prototype.DeclareInParameter("Quadratic SideFaces?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("or SideFace-Heigth", OXTYPE_FLOAT, "10");
        prototype.DeclareInParameter("Y-Position of Sky", OXTYPE_FLOAT, "0");
        prototype.DeclareSetting("Side Materials", OXTYPE_INT, "4");
        prototype.DeclareSetting("Top Material", OXTYPE_BOOL, "True");
        prototype.DeclareSetting("Bottom Material", OXTYPE_BOOL, "True");
        prototype.DeclareLocalParameter("Skyaround", OXTYPE_BUFFER);
        prototype.SetBehaviorCallbackFct(SkyCallback, AllCallbackMessages);
        prototype.SetFunction(RunSky);
    });
}
