/*
 * Builds a ring of textured faces with optional caps and keeps it centred on the camera while the
 * block runs. The behavior callback keeps one record per block and rebuilds the material pins from
 * the settings. An On run releases the old sky, builds mesh and entity, and registers the render
 * callbacks with the record as their argument; later runs turn, place and show the sky until Off
 * hides it. The scene objects are held by ID and looked up again on each use. The record must
 * outlive the callbacks, so a sky is released before its record is replaced or forgotten.
 */
#include "SkyAround.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "CompanionObjects.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "RenderEffectTypes.h"

using BuildingBlocksShared::CompanionCreationOptions;
using BuildingBlocksShared::MakeCompanion;
using BuildingBlocksShared::SetSkyProjection;
using BuildingBlocksShared::SkyPostRender;

namespace {

// Inputs and outputs are numbered separately, each from 0 in the order the prototype declares
// them.
enum SkyAroundPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// These indices follow the order of the DeclareInParameter calls in the prototype. FixedInputCount
// is also the index of the first material pin, so a new fixed input must go before it in both
// places.
enum SkyAroundInputs {
    DistortionInput = 0,
    FilteringColorInput = 1,
    AdditionalColorInput = 2,
    SourceBlendInput = 3,
    DestBlendInput = 4,
    OrientationInput = 5,
    RadiusInput = 6,
    QuadraticInput = 7,
    SideHeightInput = 8,
    SkyHeightInput = 9,
    FixedInputCount = 10,
};
// The "Skyaround" buffer is declared first and the three settings after it, which gives them the
// local indices 1 to 3.
enum SkyAroundLocals { SkyLocal = 0, SideMaterialsSetting = 1, TopMaterialSetting = 2, BottomMaterialSetting = 3 };
constexpr int MinimumSides = 4;
constexpr int AddressClamp = 3;
constexpr uint32_t SkyStateFlag = 0x100000;
constexpr uint32_t SkyDrawFlags = 0x280000;

using SkyAroundRecords = BlockRecords<SkyAroundData>;
constexpr OXGUID SkyAroundRecordsGuid(0x2C7D5827, 0x688778F5);

// Callers that pass false must test the result for null. RenewRecord passes true and uses the
// result at once.
SkyAroundRecords* RecordsOf(OXContext* context, bool create)
{
    return SkyAroundRecords::Of(context, SkyAroundRecordsGuid, "BF SkyAround Records", create);
}

struct SkyLayout
{
    int Sides = MinimumSides;
    bool Top = true;
    bool Bottom = true;
};

// Both the pin rebuild and the mesh build take their layout from here, so the number of faces and
// the number of material pins agree. The side count is held to 4 through 4096: a setting of 2
// gives 4, and 5000 gives 4096.
SkyLayout ReadLayout(const BlockAccess& block)
{
    SkyLayout layout;
    layout.Sides = std::clamp(block.Local(SideMaterialsSetting, MinimumSides), MinimumSides, MaximumSkySides);
    layout.Top = block.BoolLocal(TopMaterialSetting, true);
    layout.Bottom = block.BoolLocal(BottomMaterialSetting, true);
    return layout;
}

// Runs before the sky is drawn in a render context and places it for that context's own camera, so
// the sky does not depend only on the position RunSkyAround gave it.
void SkyPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* record = static_cast<SkyAroundData*>(argument);
    if (!renderContext || !record)
        return;
    // The projection is set from the record's head even when no camera is found; only the
    // placement below needs one.
    SetSkyProjection(*renderContext, record->Head);
    OX3dEntity* camera = renderContext->GetAttachedCamera();
    if (!camera)
        camera = renderContext->GetViewpoint();
    OX3dEntity* sky = OX3dEntity::Cast(object);
    if (camera && sky)
        sky->SetPosition(&NuVector::axis0(), camera);
}

// The sky's callbacks go before its entity and mesh, so that nothing is
// left pointing at the record.
void ReleaseSky(OXContext& context, SkyAroundData& record)
{
    if (auto* sky = OX3dEntity::Cast(context.GetObjectA(record.SkyEntity))) {
        // Both removals pass the same function and record address that RunSkyAround registered, so
        // the record must not have moved in between.
        sky->RemovePreRenderCallback(SkyPreRender, &record);
        sky->RemovePostRenderCallback(SkyPostRender, &record);
        context.DestroyObject(sky);
    }
    if (OXMesh* mesh = OXMesh::Cast(context.GetObjectA(record.SkyMesh)))
        context.DestroyObject(mesh);
    // With the IDs at 0 a second release finds nothing to destroy. The orientation ID is cleared
    // too, so RunSkyAround must release before it stores a new one.
    record.SkyEntity = 0;
    record.SkyMesh = 0;
    record.OrientationObject = 0;
}

// Releases the sky the block had and gives it a fresh record.
SkyAroundData* RenewRecord(OXBehavior& behavior, OXContext& context)
{
    SkyAroundRecords* records = RecordsOf(&context, true);
    // The earlier sky must go before Store, because its callbacks still carry the address of the
    // earlier record.
    if (SkyAroundData* earlier = records->Find(behavior))
        ReleaseSky(context, *earlier);
    SkyAroundData* record = &records->Store(behavior);
    // The pointer's own address is passed with the pointer's size, so the local's value is the
    // record's address and not its contents.
    behavior.SetLocalParameterValue(SkyLocal, &record, static_cast<int>(sizeof(record)));
    return record;
}

// Undoes RenewRecord: the sky goes first, then the record, and the local is set to null so that it
// does not keep a dead address. A block without a record is left as it is.
void ForgetRecord(OXBehavior& behavior, OXContext& context)
{
    SkyAroundRecords* records = RecordsOf(&context, false);
    SkyAroundData* record = records ? records->Find(behavior) : nullptr;
    if (!record)
        return;
    ReleaseSky(context, *record);
    records->Forget(behavior);
    SkyAroundData* none = nullptr;
    behavior.SetLocalParameterValue(SkyLocal, &none, static_cast<int>(sizeof(none)));
}

// Maps a rim point to a circle of radius 0.5 around the texture's centre, whatever the sky's
// radius. For example (70, 0) gives (1, 0.5) and (0, 70) gives (0.5, 1).
TextureCoordinates CapCoordinates(float x, float z)
{
    const float length = std::sqrt(x * x + z * z);
    // A radius of 0 puts the rim points on the axis; returning the centre avoids a division by
    // zero.
    if (length == 0.0f)
        return { 0.5f, 0.5f };
    return { x / length * 0.5f + 0.5f, z / length * 0.5f + 0.5f };
}

// A face takes its material pin's material, made blended and clamped.
void SetFaceMaterial(const BlockAccess& block, OXMesh& mesh, int face, int pin, uint32_t source, uint32_t dest)
{
    OXMaterial* material = AsMaterial(block.ObjectInput(pin));
    // The blend and address settings are written to the material object itself, so other users of
    // the same material get them too. With an empty pin the face is still set, with a null
    // material.
    if (material) {
        material->SetSourceBlend(static_cast<int>(source));
        material->SetDestBlend(static_cast<int>(dest));
        material->EnableAlphaBlend(1);
        material->SetTextureAddressMode(AddressClamp);
    }
    mesh.SetFaceMaterial(face, material);
}

// Bottom and Top are heights on the y axis, equally far from the "Y-Position of Sky" input.
struct SkyShape
{
    float Radius = 70.0f;
    float Bottom = 0.0f;
    float Top = 0.0f;
};

SkyShape ReadShape(const BlockAccess& block, int sides)
{
    SkyShape shape;
    shape.Radius = block.Input(RadiusInput, 70.0f);
    float height = block.Input(SideHeightInput, 10.0f);
    // In quadratic mode the height input is replaced by the width of one side, the chord between
    // two neighbouring rim points, which makes the faces square. With radius 70 and 4 sides the
    // step is a quarter turn, so the height is hypot(70, 70), about 99, and the ring reaches from
    // about -49.5 to 49.5 around its middle.
    if (block.BoolInput(QuadraticInput, true)) {
        const double step = 2.0 * std::numbers::pi / sides;
        const double radius = shape.Radius;
        height = static_cast<float>(std::hypot(radius - radius * std::cos(step), radius * std::sin(step)));
    }
    const float middle = block.Input(SkyHeightInput, 0.0f);
    shape.Bottom = middle - height * 0.5f;
    shape.Top = middle + height * 0.5f;
    return shape;
}

// Fills the mesh side by side, each side writing its wall and then its share of the caps. The
// counts are set up front from the layout, so they must match what the loop writes.
void BuildSkyMesh(const BlockAccess& block, OXMesh& mesh, const SkyLayout& layout)
{
    const int sides = layout.Sides;
    const SkyShape shape = ReadShape(block, sides);
    const uint32_t filter =
        BuildingBlocksShared::PackSkyColor(block.Input(FilteringColorInput, NuColor(1.0f, 1.0f, 1.0f, 0.5f)));
    const uint32_t additional =
        BuildingBlocksShared::PackSkyColor(block.Input(AdditionalColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f)));
    // A side has 4 wall vertices and 2 wall triangles, and each cap adds 3 vertices and 1
    // triangle. Four sides with both caps give 40 vertices and 16 faces. At 4096 sides there are
    // 40960 vertices, still within a 16-bit index.
    const int verticesPerSide = 4 + (layout.Top ? 3 : 0) + (layout.Bottom ? 3 : 0);
    const int facesPerSide = 2 + (layout.Top ? 1 : 0) + (layout.Bottom ? 1 : 0);
    mesh.SetVertexCount(sides * verticesPerSide);
    mesh.SetLitMode(0);
    mesh.SetFaceCount(sides * facesPerSide);
    const uint32_t source = block.Input<uint32_t>(SourceBlendInput, BlendOne);
    const uint32_t dest = block.Input<uint32_t>(DestBlendInput, BlendZero);
    // The cap pins follow the side pins. With 4 sides the top is pin 14 and the bottom pin 15;
    // without a top the bottom moves to pin 14. The settings callback creates them in the same
    // order.
    const int topPin = FixedInputCount + sides;
    const int bottomPin = topPin + (layout.Top ? 1 : 0);

    int vertex = 0;
    int face = 0;
    // Appends one vertex and advances the shared counter, so the loop must note the counter before
    // the first put of each group to know its base index.
    auto put = [&](float x, float y, float z, float u, float v) {
        const NuVector position(x, y, z);
        mesh.SetVertexPosition(vertex, &position);
        mesh.SetVertexTextureCoordinates(vertex, u, v, -1);
        ++vertex;
    };
    for (int side = 0; side < sides; ++side) {
        // The end angle of one side is the start angle of the next, and the last side ends at a
        // full turn, which closes the ring. With 4 sides and radius 70, side 0 runs from (70, 0)
        // to (0, 70).
        const double a0 = 2.0 * std::numbers::pi * side / sides;
        const double a1 = 2.0 * std::numbers::pi * (side + 1) / sides;
        const auto x0 = static_cast<float>(shape.Radius * std::cos(a0));
        const auto z0 = static_cast<float>(shape.Radius * std::sin(a0));
        const auto x1 = static_cast<float>(shape.Radius * std::cos(a1));
        const auto z1 = static_cast<float>(shape.Radius * std::sin(a1));
        const int v = vertex;
        // Neighbouring sides do not share vertices: at their common edge one needs u = 0 and the
        // other u = 1, since each side shows its whole texture.
        put(x0, shape.Bottom, z0, 1.0f, 1.0f);
        put(x1, shape.Bottom, z1, 0.0f, 1.0f);
        put(x1, shape.Top, z1, 0.0f, 0.0f);
        put(x0, shape.Top, z0, 1.0f, 0.0f);
        // The two triangles share the diagonal from v to v + 2 and have the same winding. The face
        // counter advances only in the SetFaceMaterial call, after both calls have used it.
        mesh.SetFaceVertexIndex(face, v + 2, v, v + 1);
        SetFaceMaterial(block, mesh, face++, FixedInputCount + side, source, dest);
        mesh.SetFaceVertexIndex(face, v + 2, v + 3, v);
        SetFaceMaterial(block, mesh, face++, FixedInputCount + side, source, dest);
        const TextureCoordinates rim0 = CapCoordinates(x0, z0);
        const TextureCoordinates rim1 = CapCoordinates(x1, z1);
        if (layout.Top) {
            const int t = vertex;
            put(x0, shape.Top, z0, rim0.U, rim0.V);
            put(x1, shape.Top, z1, rim1.U, rim1.V);
            put(0.0f, shape.Top, 0.0f, 0.5f, 0.5f);
            mesh.SetFaceVertexIndex(face, t, t + 1, t + 2);
            SetFaceMaterial(block, mesh, face++, topPin, source, dest);
        }
        if (layout.Bottom) {
            // The centre comes second here but last in the top cap. Seen from above the two caps
            // therefore wind in opposite directions, and both turn the same side towards the
            // inside of the ring as the walls do.
            const int b = vertex;
            put(x0, shape.Bottom, z0, rim0.U, rim0.V);
            put(0.0f, shape.Bottom, 0.0f, 0.5f, 0.5f);
            put(x1, shape.Bottom, z1, rim1.U, rim1.V);
            mesh.SetFaceVertexIndex(face, b, b + 1, b + 2);
            SetFaceMaterial(block, mesh, face++, bottomPin, source, dest);
        }
    }
    // The two colours are the same for the whole sky, so they are written in one pass after all
    // vertices exist.
    for (int index = 0; index < vertex; ++index) {
        mesh.SetVertexColor(index, filter);
        mesh.SetVertexSpecularColor(index, additional);
    }
    mesh.ColorsChanged();
    mesh.BuildFaceNormals();
}

// The sky entity, hidden, in the current level, with its mesh; null when
// an object cannot be made (what was made is destroyed again).
OX3dEntity* BuildSkyAround(BlockAccess& block, SkyAroundData& record)
{
    OXContext& context = *block.Context();
    OXBehavior& behavior = block.Behavior();
    OXMesh* mesh = OXMesh::Cast(MakeCompanion(behavior, OXCID_MESH, "BF_SkyAround_Mesh"));
    if (!mesh)
        return nullptr;
    BuildSkyMesh(block, *mesh, ReadLayout(block));
    OX3dEntity* sky = OX3dEntity::Cast(MakeCompanion(behavior, OXCID_3DENTITY, "BF_SkyAround_Entity"));
    if (!sky) {
        // The mesh is not yet in the record, so ReleaseSky could not find it later; it has to be
        // destroyed here.
        context.DestroyObject(mesh);
        return nullptr;
    }
    sky->ModifyStateFlags(SkyStateFlag, 0);
    if (OXLevel* level = context.GetCurrentLevel())
        level->AddObject(sky);
    // The entity stays hidden until RunSkyAround shows it.
    if (sky->IsVisible())
        sky->Show(OX_HIDE);
    if (OXRenderContext* player = context.GetPlayerRenderContext())
        player->SetClearBackground(1);
    sky->AddMesh(mesh);
    sky->SetCurrentMesh(mesh, 1);
    sky->SetPickable(0);
    sky->ModifyStateFlags(SkyDrawFlags, 0);
    // The IDs are stored only when both objects exist. After a failed build they keep the 0 that
    // ReleaseSky gave them.
    record.SkyEntity = sky->GetID();
    record.SkyMesh = mesh->GetID();
    return sky;
}

void SetPlayerClearing(OXContext& context, int clear)
{
    if (OXRenderContext* player = context.GetPlayerRenderContext())
        player->SetClearBackground(clear);
}

// An On run builds the sky and falls through to the frame step, so the sky is shown and placed in
// the same run. Each successful frame asks for the next one, until Off ends the loop.
int RunSkyAround(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OXContext* context = block.Context();
    SkyAroundRecords* records = RecordsOf(context, false);
    SkyAroundData* record = records ? records->Find(block.Behavior()) : nullptr;
    if (!record)
        return BlockAccess::ParameterError;
    if (block.IsActive(OnInput)) {
        // Repeated On inputs replace the sky instead of adding another. This also clears the
        // orientation ID, so it has to come before that ID is set below.
        ReleaseSky(*context, *record);
        // Values above 1 are stored as 1. The default 0.3 is the prototype's 30 percent.
        record->Head.Distortion = std::min(block.Input(DistortionInput, 0.3f), 1.0f);
        OXObject* orientation = block.ObjectInput(OrientationInput);
        record->OrientationObject = orientation ? orientation->GetID() : 0;
        OX3dEntity* sky = BuildSkyAround(block, *record);
        if (!sky)
            return BlockAccess::ParameterError;
        sky->AddPreRenderCallback(SkyPreRender, record, 0);
        sky->AddPostRenderCallback(SkyPostRender, record, 0);
        block.Switch(OnInput, ExitOnOutput);
    }
    OX3dEntity* sky = OX3dEntity::Cast(context->GetObjectA(record->SkyEntity));
    if (!sky)
        return BlockAccess::ParameterError;
    // Off hides the sky but keeps the entity, its mesh and its callbacks; the next On, a reset or
    // the loss of the record releases them. On and Off in the same run build the sky and leave it
    // hidden.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        if (sky->IsVisible())
            sky->Show(OX_HIDE);
        SetPlayerClearing(*context, 1);
        return BlockAccess::Done;
    }
    if (!sky->IsVisible())
        sky->Show(OX_SHOW);
    // While the sky runs, the player's background clearing is turned off again on each frame; Off
    // turns it back on.
    SetPlayerClearing(*context, 0);
    OXRenderContext* renderContext = block.RenderContext();
    OX3dEntity* camera = renderContext ? renderContext->GetAttachedCamera() : nullptr;
    if (!camera && renderContext)
        camera = renderContext->GetViewpoint();
    if (!camera)
        return BlockAccess::ParameterError;
    OX3dEntity* orientation = OX3dEntity::Cast(context->GetObjectA(record->OrientationObject));
    // The world matrix carries a position as well as a rotation, so the camera position must be
    // set after it. Without an orientation object the sky keeps the world's axes.
    sky->SetWorldMatrix(orientation ? orientation->GetWorldMatrix() : NuMatrix::Identity());
    sky->SetPosition(&NuVector::axis0(), camera);
    return BlockAccess::ActivateNextFrame;
}

// Follows the block's life: a record is made on attach and load and dropped on detach and delete.
// A run without a record returns ParameterError.
int SkyAroundCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    switch (behaviorContext.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
        RenewRecord(*behavior, *context);
        break;
    case OXCB_DETACH:
    case CallbackDelete:
        ForgetRecord(*behavior, *context);
        break;
    // A reset destroys the scene objects but keeps the record, so a later On can build again
    // without a new attach.
    case OXCB_RESET:
        if (SkyAroundRecords* records = RecordsOf(context, false))
            if (SkyAroundData* record = records->Find(*behavior))
                ReleaseSky(*context, *record);
        break;
    // The old sky is released because its faces were built for the earlier layout. Then the
    // clamped side count is written back and the material pins are made anew.
    case OXCB_SETTINGSEDITED: {
        RenewRecord(*behavior, *context);
        BlockAccess block(behaviorContext);
        const int asked = block.Local(SideMaterialsSetting, MinimumSides);
        const SkyLayout layout = ReadLayout(block);
        if (asked != layout.Sides)
            block.SetLocal(SideMaterialsSetting, layout.Sides);
        // Pins are removed from the end, so the fixed inputs keep their indices and are not
        // touched.
        while (behavior->GetInputParameterCount() > FixedInputCount)
            block.DestroyInputParameter(behavior->GetInputParameterCount() - 1);
        char name[32];
        // Names count from 1 while the mesh counts sides from 0: "1.Side-Mat" is pin 10 and
        // belongs to side 0.
        for (int side = 1; side <= layout.Sides; ++side) {
            std::snprintf(name, sizeof(name), "%d.Side-Mat", side);
            behavior->CreateInputParameter(name, OXTYPE_MATERIAL);
        }
        if (layout.Top)
            behavior->CreateInputParameter("Top Mat", OXTYPE_MATERIAL);
        if (layout.Bottom)
            behavior->CreateInputParameter("Bottom Mat", OXTYPE_MATERIAL);
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace

// Looks up without creating the store, so it also gives null after the record was dropped by a
// detach or delete.
SkyAroundData* FindSkyAround(OXBehavior& behavior)
{
    SkyAroundRecords* records = RecordsOf(behavior.GetOXContext(), false);
    return records ? records->Find(behavior) : nullptr;
}

// The order of the declarations fixes the indices in the enums above. Only the ten fixed inputs
// are declared here; the material pins come from the settings callback.
OXERROR CreateSkyAroundPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF SkyAround", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Distortion", OXTYPE_PERCENTAGE, "30");
        prototype.DeclareInParameter("Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128");
        prototype.DeclareInParameter("Additional Color", OXTYPE_COLOR, "0, 0, 0, 0");
        prototype.DeclareInParameter("Source Blend", OXTYPE_BLENDFACTOR, "One");
        prototype.DeclareInParameter("Dest Blend", OXTYPE_BLENDFACTOR, "Zero");
        prototype.DeclareInParameter("Orientation Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Radius", OXTYPE_FLOAT, "70.0f");
        prototype.DeclareInParameter("Quadratic SideFaces?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("SideFace-Heigth", OXTYPE_FLOAT, "10");
        prototype.DeclareInParameter("Y-Position of Sky", OXTYPE_FLOAT, "0");
        prototype.DeclareLocalParameter("Skyaround", OXTYPE_BUFFER);
        prototype.DeclareSetting("Side Materials", OXTYPE_INT, "4");
        prototype.DeclareSetting("Top Material", OXTYPE_BOOL, "True");
        prototype.DeclareSetting("Bottom Material", OXTYPE_BOOL, "True");
        prototype.SetBehaviorCallbackFct(SkyAroundCallback, AllCallbackMessages);
        prototype.SetFunction(RunSkyAround);
    });
}
