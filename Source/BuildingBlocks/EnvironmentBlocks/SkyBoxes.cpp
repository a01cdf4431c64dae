// "Sky Around" and "Clouds Around": a cube of half-size 10 around the
// camera, one textured side per input texture, drawn first and opaque
// behind the scene (the sky) or last and blended over it (the clouds), with
// a projection wider than the camera's while the cube is drawn.
#include <cmath>
#include <cstdio>

#include "BlockAccess.h"
#include "BoxSupport.h"
#include "CompanionObjects.h"
#include "EnvironmentBlocks.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"

using namespace BuildingBlocksShared;
using namespace environmentbox;

namespace {

// Both box kinds build on this message or on OXCB_LOAD; see BoxCallback.
constexpr uint32_t CreateMessage = 7;
constexpr uint32_t DeleteMessage = 2;
// Inputs and outputs are numbered separately, so 0 is both "On" and "Exit On". The values must
// follow the order of the calls in DeclareBoxPins.
enum Pins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// Positions of the input parameters in the order they are declared: textures 0 to 5, distortion 6,
// the two colours 7 and 8, then 9 to 11 for the blend factors and the orientation object, which
// only the clouds declare. Inserting a declaration shifts the later ones.
enum Parameters {
    FirstTextureParameter = 0,
    DistortionParameter = 6,
    FilteringColorParameter,
    AdditionalColorParameter,
    SourceBlendParameter,
    DestBlendParameter,
    OrientationParameter,
};
constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);
constexpr int Sides = 6;
// Fallbacks for the clouds' blend inputs, the counterparts of the defaults their prototype
// declares.
constexpr int BlendSourceAlpha = 5;
constexpr int BlendInverseSourceAlpha = 6;
constexpr int AddressClamp = 3;
constexpr uint32_t NoDepthWrite = OX_3DENTITY_STATE_NODEPTHWRITE;
constexpr uint32_t DepthAlways = OX_3DENTITY_STATE_DEPTHTESTALWAYS;
// Compared with a squared length, so it stands for an axis about 0.00035 long. Shorter axes are
// not normalized, which avoids dividing by zero or nearly zero.
constexpr float ShortRowSquaredLength = 1.1920929e-7f;

// Side i owns vertices 4i to 4i + 3 and faces 2i and 2i + 1 and shows the
// texture of input parameter i: back, right, front, left, up, down.
constexpr float CubeCorners[Sides][4][3] = {
    { { -10, -10, -10 }, { -10, 10, -10 }, { 10, 10, -10 }, { 10, -10, -10 } },
    { { 10, -10, -10 }, { 10, 10, -10 }, { 10, 10, 10 }, { 10, -10, 10 } },
    { { 10, -10, 10 }, { 10, 10, 10 }, { -10, 10, 10 }, { -10, -10, 10 } },
    { { -10, -10, 10 }, { -10, 10, 10 }, { -10, 10, -10 }, { -10, -10, -10 } },
    { { 10, 10, 10 }, { 10, 10, -10 }, { -10, 10, -10 }, { -10, 10, 10 } },
    { { 10, -10, -10 }, { 10, -10, 10 }, { -10, -10, 10 }, { -10, -10, -10 } },
};
// Shared by the six sides, corner by corner. On the back side the corner (-10, -10, -10) gets (1,
// 1) and the opposite corner (10, 10, -10) gets (0, 0).
constexpr float SideCoordinates[4][2] = { { 1, 1 }, { 1, 0 }, { 0, 0 }, { 0, 1 } };
// The corners of a side's two faces, from its first vertex.
constexpr int SideFaces[2][3] = { { 2, 1, 0 }, { 2, 0, 3 } };

constexpr uint32_t PrelitColor = 0xFFFFFFFF;
constexpr uint32_t PrelitSpecular = 0xFF000000;

// What tells the two boxes apart.
struct BoxKind
{
    // Used both to make the entity and to find it again in BoxEntity, so the two uses must see the
    // same text.
    const char* EntityName;
    const char* MeshName;
    // A printf format that receives one int, the side number from 0 to 5.
    const char* MaterialFormat;
    uint32_t DrawOrderFlag;
    // Chooses between the sky's and the clouds' treatment wherever the shared code differs: vertex
    // colours, alpha blending, and how the box is shown and hidden.
    bool Sky;
    OXRenderCallback PreRender;
    OXRenderCallback PostRender;
};

// The two hide functions share one signature so that either can be passed to MoveToCurrentScene;
// that is why the clouds' version takes a context it does not use.
void HideSky(OXContext* context, OX3dEntity& entity) { ShowClearingBox(context, entity, false); }
void HideClouds(OXContext*, OX3dEntity& entity) { entity.Show(OX_HIDE); }

// The record's entity when this behaviour made it.
OX3dEntity* BoxEntity(OXBehavior& behavior, int32_t id, const BoxKind& kind)
{
    return OX3dEntity::Cast(OwnCompanion(behavior, id, OXCID_3DENTITY, kind.EntityName));
}

// Common guard of the four render callbacks. It fills in the behaviour and its record, and returns
// null unless the record names the very object being drawn, so a callback does nothing for an
// entity its behaviour no longer records.
template <class Record>
OX3dEntity* DrawnBox(OXRenderContext* renderContext, OXRenderObject* object, void* argument, Record& record,
                     OXBehavior*& behavior)
{
    behavior = BehaviorOfArgument(renderContext, argument);
    if (!behavior || !object || !ReadRecord(*behavior, record) || record.Entity != static_cast<int32_t>(object->GetID()))
        return nullptr;
    return OX3dEntity::Cast(object);
}

void SkyPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    SkyRecord record;
    OXBehavior* behavior = nullptr;
    OX3dEntity* entity = DrawnBox(renderContext, object, argument, record, behavior);
    if (!entity)
        return;
    // The projection in force before the box is drawn goes into the record, because the
    // post-render callback can get it back only from there.
    WidenProjection(*renderContext, record.Distortion, record.SavedProjection);
    // Without this write the post-render callback, which reads its own copy of the record, would
    // restore an older projection.
    WriteRecord(*behavior, record);
    // SkyAround has already placed the box this frame, but the camera may have moved since.
    // Placing it again at draw time keeps the camera at the cube's centre.
    if (OX3dEntity* camera = FollowedCamera(renderContext)) {
        const NuVector origin;
        entity->SetPosition(&origin, camera, 0);
    }
}

void SkyPostRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    SkyRecord record;
    OXBehavior* behavior = nullptr;
    if (DrawnBox(renderContext, object, argument, record, behavior))
        renderContext->SetProjectionTransformationMatrix(record.SavedProjection);
}

// The orientation object's axes without their scale, at the camera's place.
NuMatrix CloudsWorldMatrix(OXContext* context, int32_t orientation, const NuVector& cameraPosition)
{
    // Without an orientation object the axes stay as the default constructor leaves them, and only
    // the position row is set.
    NuMatrix matrix;
    if (OX3dEntity* oriented = OX3dEntity::Cast(OXGetObject(context, orientation))) {
        matrix = oriented->GetWorldMatrix();
        for (int row = 0; row < 3; ++row) {
            const NuVector axis = matrix.GetRow(row);
            const float squared = axis.SquareMagnitude();
            // Dividing by the length leaves the direction and removes the scale: an axis (0, 0, 4)
            // has squared length 16 and becomes (0, 0, 1). The row's fourth element is passed
            // through unchanged.
            if (squared > ShortRowSquaredLength)
                matrix.SetRow(row, axis / std::sqrt(squared), matrix[row][3]);
        }
    }
    // Row 3 holds the translation, so the orientation object's own place is replaced by the
    // camera's and only its rotation affects the clouds.
    matrix.SetRow(3, cameraPosition, matrix[3][3]);
    return matrix;
}

void CloudsPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    CloudsRecord record;
    OXBehavior* behavior = nullptr;
    if (!DrawnBox(renderContext, object, argument, record, behavior))
        return;
    OX3dEntity* camera = FollowedCamera(renderContext);
    if (!camera)
        return;
    NuVector position;
    camera->GetPosition(&position);
    // This changes the matrix used for drawing, not the entity's own. The entity keeps the matrix
    // CloudsAround gave it, which may still carry the orientation object's scale.
    renderContext->SetWorldTransformationMatrix(
        CloudsWorldMatrix(renderContext->GetOXContext(), record.Orientation, position));
    WidenProjection(*renderContext, record.Distortion, record.SavedProjection);
    WriteRecord(*behavior, record);
    // With depth writing and testing off, the cube blends over the finished picture even where
    // objects stand nearer than its sides. CloudsPostRender switches both on again.
    renderContext->SetState(NU_RS_ZWRITEENABLE, 0);
    renderContext->SetState(NU_RS_ZENABLE, 0);
}

void CloudsPostRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    CloudsRecord record;
    OXBehavior* behavior = nullptr;
    if (!DrawnBox(renderContext, object, argument, record, behavior))
        return;
    // Both states are set to 1 outright; their values before the clouds were drawn are not saved.
    renderContext->SetState(NU_RS_ZWRITEENABLE, 1);
    renderContext->SetState(NU_RS_ZENABLE, 1);
    renderContext->SetProjectionTransformationMatrix(record.SavedProjection);
}

const BoxKind SkyKind{ "SkyAround", "SkyAround-cube", "Sky-Cube Material %d", OX_3DENTITY_STATE_RENDERFIRST, true,
                       SkyPreRender, SkyPostRender };
const BoxKind CloudsKind{ "CloudsAround", "CloudsAround-cube", "Fog-Cube Material %d", OX_3DENTITY_STATE_RENDERLAST,
                          false, CloudsPreRender, CloudsPostRender };

void HideBox(const BoxKind& kind, OXContext* context, OX3dEntity& entity)
{
    (kind.Sky ? HideSky : HideClouds)(context, entity);
}

// The cast gives null when the input is empty or holds an object of another class, and the callers
// hand that null on to SetTexture0.
OXTexture* SideTexture(const BlockAccess& block, int side)
{
    return dynamic_cast<OXTexture*>(block.ObjectInput(FirstTextureParameter + side));
}

// 2 to 6: the 24 corners, prelit colours for the sky, the sides' texture
// coordinates and the twelve faces.
void ShapeCube(OXMesh& mesh, const BoxKind& kind)
{
    // A cube has 8 corners, but each belongs to three sides that need their own texture
    // coordinates, hence 4 vertices per side and 24 in all.
    mesh.SetVertexCount(Sides * 4);
    for (int side = 0; side < Sides; ++side)
        for (int corner = 0; corner < 4; ++corner) {
            const float* point = CubeCorners[side][corner];
            const NuVector position(point[0], point[1], point[2]);
            mesh.SetVertexPosition(side * 4 + corner, &position);
        }
    if (kind.Sky) {
        mesh.SetLitMode(0);
        for (int vertex = 0; vertex < Sides * 4; ++vertex) {
            mesh.SetVertexColor(vertex, PrelitColor);
            mesh.SetVertexSpecularColor(vertex, PrelitSpecular);
        }
    }
    for (int side = 0; side < Sides; ++side)
        for (int corner = 0; corner < 4; ++corner)
            mesh.SetVertexTextureCoordinates(side * 4 + corner, SideCoordinates[corner][0], SideCoordinates[corner][1],
                                             -1);
    mesh.SetFaceCount(Sides * 2);
    // Side 2, for example, owns faces 4 and 5 with vertices (10, 9, 8) and (10, 8, 11). This index
    // order makes the cross product of a face's successive edges point into the cube, towards the
    // camera; reversing it would turn the faces outward.
    for (int side = 0; side < Sides; ++side)
        for (int face = 0; face < 2; ++face)
            mesh.SetFaceVertexIndex(side * 2 + face, side * 4 + SideFaces[face][0], side * 4 + SideFaces[face][1],
                                    side * 4 + SideFaces[face][2]);
    // Normals are derived from the faces and positions, so both must be in place first.
    mesh.BuildFaceNormals();
    if (!kind.Sky)
        mesh.SetLitMode(0);
}

// 7: one material per side, clamped, blended for the clouds; a material
// that cannot be made leaves its faces without one.
void DressCube(OXBehavior& behavior, const BlockAccess& block, OXMesh& mesh, const BoxKind& kind)
{
    char name[64];
    for (int side = 0; side < Sides; ++side) {
        // The side number makes the six names differ, so that each side gets its own material.
        std::snprintf(name, sizeof(name), kind.MaterialFormat, side);
        auto* material = dynamic_cast<OXMaterial*>(MakeCompanion(behavior, OXCID_MATERIAL, name));
        if (!material)
            continue;
        // Both faces of a side share one material, which is why later code asks only for the
        // material of face 2i.
        mesh.SetFaceMaterial(side * 2, material);
        mesh.SetFaceMaterial(side * 2 + 1, material);
        material->SetTexture0(SideTexture(block, side));
        material->SetTextureAddressMode(AddressClamp);
        // This only switches blending on; CloudsAround sets the two blend factors.
        if (!kind.Sky)
            material->EnableAlphaBlend(1);
    }
}

// 12 and 13: the record of the entity alone, and the entity's callbacks
// (added once) with the behaviour as their argument.
template <class Record>
void AttachBox(OXBehavior& behavior, OX3dEntity& entity, const BoxKind& kind)
{
    // A fresh record does not carry over the On flag or distortion of an earlier one, so a box
    // taken back on load waits for "On" like a new one.
    Record record;
    record.Entity = static_cast<int32_t>(entity.GetID());
    WriteRecord(behavior, record);
    entity.AddPreRenderCallback(kind.PreRender, BehaviorArgument(behavior), 0);
    entity.AddPostRenderCallback(kind.PostRender, BehaviorArgument(behavior), 0);
    entity.SetPickable(0);
    // The cube is only 10 units from centre to side. Writing its depth would hide the scene beyond
    // that distance, and testing it would let nearer objects cut into the clouds.
    entity.ModifyStateFlags(NoDepthWrite | DepthAlways, 0);
}

// Create and Load. The box this behaviour made is taken back while its ids
// still name it; otherwise a new one is built.
template <class Record>
int BuildBox(const OXBehaviorContext& context, const BoxKind& kind)
{
    OXBehavior& behavior = *context.Behavior;
    const BlockAccess block(context);
    Record previous;
    if (ReadRecord(behavior, previous)) {
        // An entity that has lost its mesh does not count as usable, and the code goes on to build
        // a new box.
        if (OX3dEntity* entity = BoxEntity(behavior, previous.Entity, kind); entity && entity->GetCurrentMesh()) {
            HideBox(kind, context.Context, *entity);
            AttachBox<Record>(behavior, *entity, kind);
            return 0;
        }
    }
    auto* mesh = OXMesh::Cast(MakeCompanion(behavior, OXCID_MESH, kind.MeshName));
    // Nothing has been recorded or attached at this point, so a failure leaves the behaviour's
    // earlier record as it was.
    if (!mesh)
        return BlockAccess::ParameterError;
    ShapeCube(*mesh, kind);
    DressCube(behavior, block, *mesh, kind);
    auto* entity = OX3dEntity::Cast(MakeCompanion(behavior, OXCID_3DENTITY, kind.EntityName));
    if (!entity)
        return BlockAccess::ParameterError;
    entity->ModifyStateFlags(kind.DrawOrderFlag, 0);
    // Without a context or a current level the entity is still built, just not added to a level.
    if (OXLevel* level = context.Context ? context.Context->GetCurrentLevel() : nullptr)
        level->AddObject(entity);
    // The box stays hidden until the script is activated or the block is switched on.
    HideBox(kind, context.Context, *entity);
    entity->AddMesh(mesh);
    entity->SetCurrentMesh(mesh, 1);
    AttachBox<Record>(behavior, *entity, kind);
    return 0;
}

// Handles the engine's messages for both kinds. Building comes first because it is the one case
// that may start without a box; the other handled messages look the box up through the record.
template <class Record>
int BoxCallback(const OXBehaviorContext& context, const BoxKind& kind)
{
    OXBehavior& behavior = *context.Behavior;
    const uint32_t message = context.CallbackMessage;
    if (message == CreateMessage || message == OXCB_LOAD)
        return BuildBox<Record>(context, kind);
    // Messages outside this list succeed even when there is no box. Those in it report a parameter
    // error if the box cannot be found.
    const bool needsEntity = message == DeleteMessage || message == OXCB_PAUSE || message == OXCB_RESET ||
                             message == OXCB_NEWSCENE || message == OXCB_ACTIVATESCRIPT ||
                             message == OXCB_DEACTIVATESCRIPT;
    if (!needsEntity)
        return 0;
    Record record;
    OX3dEntity* entity = ReadRecord(behavior, record) ? BoxEntity(behavior, record.Entity, kind) : nullptr;
    if (!entity)
        return BlockAccess::ParameterError;
    switch (message) {
    case DeleteMessage:
        OXDestroyObject(entity);
        break;
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // The record's On flag is left alone, so if the block runs again while switched on, it
        // shows the box once more.
        HideBox(kind, context.Context, *entity);
        break;
    case OXCB_ACTIVATESCRIPT:
        // Activation shows the box without consulting the On flag.
        if (kind.Sky)
            ShowClearingBox(context.Context, *entity, true);
        else
            entity->Show(OX_SHOW);
        break;
    case OXCB_NEWSCENE:
        MoveToCurrentScene(context, *entity, kind.Sky ? HideSky : HideClouds);
        break;
    default:
        break;
    }
    return 0;
}

int SkyCallback(const OXBehaviorContext& context) { return BoxCallback<SkyRecord>(context, SkyKind); }
int CloudsCallback(const OXBehaviorContext& context) { return BoxCallback<CloudsRecord>(context, CloudsKind); }

// Runs once per frame while the block is active. It refreshes the record first, then handles "Off"
// before "On", and finally repaints the vertices and centres the box on the camera. The render
// callbacks later pick up the distortion from the record.
int SkyAround(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    SkyRecord record;
    if (!ReadRecord(behavior, record))
        return BlockAccess::ParameterError;
    // The fallback 0.2 corresponds to the declared default of 20 percent.
    record.Distortion = ReadDistortion(context, DistortionParameter, 0.2f);
    WriteRecord(behavior, record);
    OX3dEntity* entity = BoxEntity(behavior, record.Entity, SkyKind);
    if (!entity)
        return BlockAccess::ParameterError;
    // Tested before "On": if both inputs are active, "Off" wins and "On" is not taken in this run.
    // Returning Done instead of ActivateNextFrame ends the per-frame work.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        HideSky(block.Context(), *entity);
        record.On = 0;
        WriteRecord(behavior, record);
        return BlockAccess::Done;
    }
    OXMesh* mesh = entity->GetCurrentMesh();
    if (block.Take(OnInput)) {
        // The textures change only here; the materials keep them until the next "On".
        for (int side = 0; mesh && side < Sides; ++side)
            if (OXMaterial* material = mesh->GetFaceMaterial(side * 2))
                material->SetTexture0(SideTexture(block, side));
        block.Fire(ExitOnOutput);
        record.On = 1;
        WriteRecord(behavior, record);
    }
    // Repeated every frame, so a box hidden by a pause or reset comes back when the block resumes.
    if (record.On)
        ShowClearingBox(block.Context(), *entity, true);
    PaintVertices(context, *entity, FilteringColorParameter, AdditionalColorParameter);
    OX3dEntity* camera = FollowedCamera(block.RenderContext());
    if (!camera)
        return BlockAccess::ParameterError;
    const NuVector origin;
    entity->SetPosition(&origin, camera, 0);
    // Asking to be run again next frame is what lets the block follow the camera without a loop in
    // the script.
    return BlockAccess::ActivateNextFrame;
}

// Follows the same course as SkyAround, but also records the orientation object and rereads
// textures and blend factors on every run, not only on "On".
int CloudsAround(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    CloudsRecord record;
    if (!ReadRecord(behavior, record))
        return BlockAccess::ParameterError;
    record.Distortion = ReadDistortion(context, DistortionParameter, 0.3f);
    OX3dEntity* oriented = block.EntityInput(OrientationParameter);
    // An id is kept, not a pointer, because the pre-render callback looks the object up again when
    // it draws; 0 stands for no object.
    record.Orientation = oriented ? static_cast<int32_t>(oriented->GetID()) : 0;
    WriteRecord(behavior, record);
    OX3dEntity* entity = BoxEntity(behavior, record.Entity, CloudsKind);
    if (!entity)
        return BlockAccess::ParameterError;
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        entity->Show(OX_HIDE);
        record.On = 0;
        WriteRecord(behavior, record);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        record.On = 1;
        WriteRecord(behavior, record);
    }
    if (record.On)
        entity->Show(OX_SHOW);
    // The textures and blending follow the parameters every frame.
    const int sourceBlend = block.Input(SourceBlendParameter, BlendSourceAlpha);
    const int destBlend = block.Input(DestBlendParameter, BlendInverseSourceAlpha);
    OXMesh* mesh = entity->GetCurrentMesh();
    // A missing mesh skips the loop, and a side whose material could not be made is passed over.
    for (int side = 0; mesh && side < Sides; ++side)
        if (OXMaterial* material = mesh->GetFaceMaterial(side * 2)) {
            material->SetTexture0(SideTexture(block, side));
            material->SetSourceBlend(sourceBlend);
            material->SetDestBlend(destBlend);
        }
    PaintVertices(context, *entity, FilteringColorParameter, AdditionalColorParameter);
    OX3dEntity* camera = FollowedCamera(block.RenderContext());
    if (!camera)
        return BlockAccess::ParameterError;
    // This sets the whole matrix including its position, so the move to the camera has to come
    // after it.
    entity->SetWorldMatrix(oriented ? oriented->GetWorldMatrix() : NuMatrix::Identity(), 0);
    const NuVector origin;
    entity->SetPosition(&origin, camera, 0);
    return BlockAccess::ActivateNextFrame;
}

// The order of these calls fixes the numbers in Pins and the first six in Parameters. Each
// prototype adds its own parameters afterwards, starting at index 6.
void DeclareBoxPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
    for (const char* name :
         { "Back Texture", "Right Texture", "Front Texture", "Left Texture", "Up Texture", "Down Texture" })
        prototype.DeclareInParameter(name, OXTYPE_TEXTURE);
}

} // namespace

OXERROR CreateSkyAroundPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Sky Around", [](OXBehaviorPrototype& prototype) {
        DeclareBoxPins(prototype);
        // Indexes 6, 7 and 8, at the same places as in the clouds' prototype, so both blocks can
        // share the parameter constants.
        prototype.DeclareInParameter("Distortion", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128");
        prototype.DeclareInParameter("Additional Color", OXTYPE_COLOR, "0, 0, 0, 0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetFunction(SkyAround);
        prototype.SetBehaviorCallbackFct(SkyCallback, AllCallbackMessages);
    });
}

OXERROR CreateCloudsAroundPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Clouds Around", [](OXBehaviorPrototype& prototype) {
        DeclareBoxPins(prototype);
        prototype.DeclareInParameter("Distortion", OXTYPE_PERCENTAGE, "30");
        prototype.DeclareInParameter("Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128");
        prototype.DeclareInParameter("Additionnal Color", OXTYPE_COLOR, "0, 0, 0, 0");
        // The three parameters only the clouds have, at indexes 9 to 11.
        prototype.DeclareInParameter("Source Blend", BlendFactorType, "Source Alpha");
        prototype.DeclareInParameter("Dest Blend", BlendFactorType, "Inverse Source Alpha");
        prototype.DeclareInParameter("Orientation Object", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("Struct Effect ProjMat", OXTYPE_BUFFER);
        prototype.SetFunction(CloudsAround);
        prototype.SetBehaviorCallbackFct(CloudsCallback, AllCallbackMessages);
    });
}
