// "Sky Around(CubeMap)": an eight-corner cube around the camera drawn with
// one cube-map material, whose texture coordinates the render engine
// generates from the view while the box is drawn. Between the box's two
// render callbacks the material carries effect 1, "TexGen", with the
// generator "CubeMap SkyMap"; the post-render callback gives it back the
// effect it had and the value of that effect's parameter, which SetEffect
// would otherwise have overwritten in the composition the material is
// saved with.
#include <cstdint>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "BoxSupport.h"
#include "CompanionObjects.h"
#include "EnvironmentBlocks.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameter.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

using namespace BuildingBlocksShared;
using namespace environmentbox;

namespace {

constexpr uint32_t CreateMessage = 7;
constexpr uint32_t DeleteMessage = 2;
enum Pins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// Input indexes in the order the prototype declares them.
enum Parameters {
    CubeMapMaterialParameter = 0,
    DistanceParameter,
    DistortionParameter,
    FilteringColorParameter,
    AdditionalColorParameter,
};
constexpr const char* EntityName = "SkyAroundCubeMap";
constexpr const char* MeshName = "SkyAroundCubeMap-cube";
constexpr uint32_t PrelitColor = 0xFFFFFFFF;
constexpr uint32_t PrelitSpecular = 0xFF000000;

// The render manager's effect 1 and its "Tex Coords Generator" parameter.
constexpr int TexGenEffect = 1;
constexpr OXGUID TexGenType(0x7DBC28F5, 0x3F161E80);
constexpr int32_t CubeMapSkyMap = 32;

// Half a side is 10 units, so at scale 1 the sides lie 10 units from the camera and the corners
// about 17.3, both between the near plane at 1 and the far plane at 200 that WidenProjection sets.
constexpr float CubeCorners[8][3] = {
    { -10, -10, -10 }, { -10, 10, -10 }, { 10, 10, -10 }, { 10, -10, -10 },
    { -10, 10, 10 },   { -10, -10, 10 }, { 10, 10, 10 },  { 10, -10, 10 },
};
// Two triangles per side. The corners are ordered so that the cross product of a triangle's first
// two edges points into the cube, where the camera is; reversing an order would turn that face
// away from the viewer.
constexpr int CubeFaces[12][3] = {
    { 2, 1, 0 }, { 2, 0, 3 }, { 6, 2, 3 }, { 6, 3, 7 }, { 4, 6, 7 }, { 4, 7, 5 },
    { 1, 4, 5 }, { 1, 5, 0 }, { 1, 2, 6 }, { 1, 6, 4 }, { 5, 7, 3 }, { 5, 3, 0 },
};

// How the saved effect parameter is kept: its bytes when it is of the
// generator's own type (SetEffect then only overwrites its value), its text
// for any other type (SetEffect retypes it, and a structure's bytes would
// name members that are gone).
enum SavedValueForm : int32_t { NothingSaved = 0, SavedBytes = 1, SavedText = 2 };

// The Buffer of local 0: this fixed part, then the saved parameter's value.
struct CubeMapRecord
{
    int32_t SavedEffect = 0;
    // Refreshed by the behaviour each time it runs and read by the pre-render callback, which has
    // no other access to the clamped value.
    float Distortion = 0.0f;
    // Valid between the two render callbacks of one draw: the first fills it, the second puts it
    // back.
    NuMatrix SavedProjection;
    int32_t Entity = 0;
    // Set by the On input and cleared by Off; while it is set the behaviour shows the box again
    // each time it runs.
    int32_t On = 0;
    int32_t Behavior = 0;
    // Set by the pre-render callback when it switched the effect.
    int32_t EffectSwitched = 0;
    OXGUID SavedParameterType;
    int32_t SavedForm = NothingSaved;
    // Count of bytes that follow this fixed part. WriteState derives it from the value, so setting
    // it by hand has no effect on what is stored.
    int32_t SavedSize = 0;
};
// 4 + 4 + 64 for the effect, distortion and matrix, 16 for the next four integers, 8 for the type
// and 8 for form and size make 104. Moving or resizing a field would misread records already
// saved.
static_assert(sizeof(CubeMapRecord) == 104, "the cube-map box record is saved in compositions");

struct CubeMapState
{
    // The in-memory form of the local: ReadState splits the buffer into these two members and
    // WriteState joins them again.
    CubeMapRecord Record;
    std::vector<uint8_t> SavedValue;
};

// The record and the value after it, which must fit in what the local holds.
bool ReadState(const OXBehavior& behavior, CubeMapState& state)
{
    OXParameterLocal* local = behavior.GetLocalParameter(RecordLocal);
    const auto* data = static_cast<const uint8_t*>(local ? local->GetReadDataPtr(0) : nullptr);
    const int size = data ? local->GetDataSize() : 0;
    if (size < static_cast<int>(sizeof(CubeMapRecord)))
        return false;
    std::memcpy(static_cast<void*>(&state.Record), data, sizeof(CubeMapRecord));
    const int32_t saved = state.Record.SavedSize;
    // With a local of 120 bytes, a size of 16 just fits behind the 104 of the record. A size of 17
    // or a negative one is dropped to 0 while the record itself is still accepted; the value then
    // stays empty because callers pass a fresh state.
    if (saved > 0 && saved <= size - static_cast<int>(sizeof(CubeMapRecord)))
        state.SavedValue.assign(data + sizeof(CubeMapRecord), data + sizeof(CubeMapRecord) + saved);
    else
        state.Record.SavedSize = 0;
    return true;
}

void WriteState(OXBehavior& behavior, CubeMapState& state)
{
    // The vector decides the size, so clearing it is enough to shrink the local back to the bare
    // record.
    state.Record.SavedSize = static_cast<int32_t>(state.SavedValue.size());
    std::vector<uint8_t> bytes(sizeof(CubeMapRecord) + state.SavedValue.size());
    std::memcpy(bytes.data(), &state.Record, sizeof(CubeMapRecord));
    if (!state.SavedValue.empty())
        std::memcpy(bytes.data() + sizeof(CubeMapRecord), state.SavedValue.data(), state.SavedValue.size());
    // What the local holds already is not written again: the callbacks store
    // theirs on every draw.
    OXParameterLocal* local = behavior.GetLocalParameter(RecordLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    // The sizes must agree before the bytes are compared, since the value's length varies from
    // draw to draw.
    if (data && local->GetDataSize() == static_cast<int>(bytes.size()) &&
        std::memcmp(data, bytes.data(), bytes.size()) == 0)
        return;
    behavior.SetLocalParameterValue(RecordLocal, bytes.data(), static_cast<int>(bytes.size()));
}

OX3dEntity* BoxEntity(OXBehavior& behavior, int32_t id)
{
    return OX3dEntity::Cast(OwnCompanion(behavior, id, OXCID_3DENTITY, EntityName));
}

OXMaterial* CubeMapMaterial(OXBehavior& behavior)
{
    return dynamic_cast<OXMaterial*>(behavior.GetInputParameterObject(CubeMapMaterialParameter));
}

// The material's effect and the value of its parameter, before TexGen.
void SaveEffect(OXMaterial& material, CubeMapState& state)
{
    CubeMapRecord& record = state.Record;
    record.SavedEffect = material.GetEffect();
    // The state was read from the local and may still carry an earlier value, so form, type and
    // bytes are reset before the early returns below.
    record.SavedForm = NothingSaved;
    record.SavedParameterType = OXGUID();
    state.SavedValue.clear();
    OXParameter* parameter = material.GetEffectParameter();
    if (!parameter)
        return;
    record.SavedParameterType = parameter->GetGUID();
    // The type decides the form. A material already using the generator type keeps its raw bytes,
    // which can be written straight back after SetEffect.
    if (record.SavedParameterType == TexGenType) {
        const auto* value = static_cast<const uint8_t*>(parameter->GetReadDataPtr(0));
        if (value && parameter->GetDataSize() > 0) {
            state.SavedValue.assign(value, value + parameter->GetDataSize());
            record.SavedForm = SavedBytes;
        }
        return;
    }
    // The call with a null buffer asks for the length. A result of 15 makes a 16-byte buffer,
    // filled by the second call.
    const int length = parameter->GetStringValue(nullptr, 0);
    if (length <= 0)
        return;
    state.SavedValue.assign(static_cast<size_t>(length) + 1, 0);
    parameter->GetStringValue(reinterpret_cast<char*>(state.SavedValue.data()), 0);
    // RestoreEffect accepts text only when its last byte is zero, so the terminator is forced
    // whatever the call wrote.
    state.SavedValue.back() = 0;
    record.SavedForm = SavedText;
}

void RestoreEffect(OXMaterial& material, const CubeMapState& state)
{
    const CubeMapRecord& record = state.Record;
    // Must come first: the effect determines which parameter the material has, and the saved value
    // belongs to that parameter.
    material.SetEffect(record.SavedEffect);
    OXParameter* parameter = material.GetEffectParameter();
    // A parameter of another type than the one saved is left alone, because the bytes or text
    // would not mean the same there. With nothing saved, restoring the effect alone is enough.
    if (!parameter || state.SavedValue.empty() || parameter->GetGUID() != record.SavedParameterType)
        return;
    if (record.SavedForm == SavedBytes)
        parameter->SetValue(state.SavedValue.data(), static_cast<int>(state.SavedValue.size()));
    else if (record.SavedForm == SavedText && state.SavedValue.back() == 0)
        parameter->SetStringValue(reinterpret_cast<const char*>(state.SavedValue.data()));
}

// The gate both callbacks pass through. It finds the behaviour from its id, reads the state and
// returns the entity only when the object being drawn is the one in the record; on null the
// callback must leave everything untouched.
OX3dEntity* DrawnBox(OXRenderContext* renderContext, OXRenderObject* object, void* argument, CubeMapState& state,
                     OXBehavior*& behavior)
{
    behavior = BehaviorOfArgument(renderContext, argument);
    if (!behavior || !object || !ReadState(*behavior, state) ||
        state.Record.Entity != static_cast<int32_t>(object->GetID()))
        return nullptr;
    return OX3dEntity::Cast(object);
}

// Runs just before the box is drawn: it widens the projection, centres the box on the camera and
// switches the material to generated coordinates. What it replaced goes into the state, which
// CubeMapPostRender reads back from the local.
void CubeMapPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    CubeMapState state;
    OXBehavior* behavior = nullptr;
    OX3dEntity* entity = DrawnBox(renderContext, object, argument, state, behavior);
    if (!entity)
        return;
    WidenProjection(*renderContext, state.Record.Distortion, state.Record.SavedProjection);
    if (OX3dEntity* camera = FollowedCamera(renderContext)) {
        const NuVector origin;
        // A zero offset in the camera's own frame. It is done again here, besides in
        // SkyAroundCubeMap, so that a camera moved after the behaviour ran still sits at the box's
        // centre.
        entity->SetPosition(&origin, camera, 0);
    }
    // Cleared first so that a draw without a material does not make the post-render callback
    // restore an effect left over from an earlier draw.
    state.Record.EffectSwitched = 0;
    if (OXMaterial* material = CubeMapMaterial(*behavior)) {
        // Has to precede SetEffect, which would overwrite the value being saved.
        SaveEffect(*material, state);
        material->SetEffect(TexGenEffect);
        if (OXParameter* generator = material->GetEffectParameter())
            generator->SetValue(&CubeMapSkyMap, static_cast<int>(sizeof(CubeMapSkyMap)));
        state.Record.EffectSwitched = 1;
    }
    // Comes last, since the saved projection, effect and flag are all set above; without it the
    // post-render callback would read the previous draw's values.
    WriteState(*behavior, state);
}

void CubeMapPostRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    CubeMapState state;
    OXBehavior* behavior = nullptr;
    if (!DrawnBox(renderContext, object, argument, state, behavior))
        return;
    // Done before the material is looked at, so the projection returns to normal even when the
    // material input is empty.
    renderContext->SetProjectionTransformationMatrix(state.Record.SavedProjection);
    OXMaterial* material = CubeMapMaterial(*behavior);
    if (material && state.Record.EffectSwitched) {
        RestoreEffect(*material, state);
        // Clearing the flag and the value makes the restore happen once per switch and keeps the
        // borrowed effect data out of the local between draws.
        state.Record.EffectSwitched = 0;
        state.SavedValue.clear();
        WriteState(*behavior, state);
    }
}

void ShowBox(OXContext* context, OX3dEntity& entity) { ShowClearingBox(context, entity, true); }
// Also has the signature that MoveToCurrentScene takes for its hide step.
void HideBox(OXContext* context, OX3dEntity& entity) { ShowClearingBox(context, entity, false); }

// Starts from a fresh state, so a reused box loses its earlier distortion and On flag. The
// entity's id must be in the record, because DrawnBox refuses an object that is not the recorded
// one.
void AttachBox(OXBehavior& behavior, OX3dEntity& entity)
{
    CubeMapState state;
    state.Record.Entity = static_cast<int32_t>(entity.GetID());
    state.Record.Behavior = static_cast<int32_t>(behavior.GetID());
    WriteState(behavior, state);
    entity.AddPreRenderCallback(CubeMapPreRender, BehaviorArgument(behavior), 0);
    entity.AddPostRenderCallback(CubeMapPostRender, BehaviorArgument(behavior), 0);
    entity.SetPickable(0);
    // The box neither writes depth nor is rejected by it. Together with being rendered first, this
    // lets the rest of the scene draw over it however small the cube is.
    entity.ModifyStateFlags(OX_3DENTITY_STATE_NODEPTHWRITE | OX_3DENTITY_STATE_DEPTHTESTALWAYS, 0);
}

// Eight prelit corners and twelve faces without material.
void ShapeCube(OXMesh& mesh)
{
    mesh.SetVertexCount(8);
    for (int vertex = 0; vertex < 8; ++vertex) {
        const NuVector position(CubeCorners[vertex][0], CubeCorners[vertex][1], CubeCorners[vertex][2]);
        mesh.SetVertexPosition(vertex, &position);
    }
    // Prelit, so the vertex colours below, and later those from PaintVertices, decide the look
    // instead of the scene's lights.
    mesh.SetLitMode(0);
    for (int vertex = 0; vertex < 8; ++vertex) {
        mesh.SetVertexColor(vertex, PrelitColor);
        mesh.SetVertexSpecularColor(vertex, PrelitSpecular);
    }
    mesh.SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        mesh.SetFaceVertexIndex(face, CubeFaces[face][0], CubeFaces[face][1], CubeFaces[face][2]);
    mesh.BuildFaceNormals();
    // The null material is what SkyAroundCubeMap later searches for when it puts the cube map on
    // the faces.
    for (int face = 0; face < 12; ++face)
        mesh.SetFaceMaterial(face, nullptr);
}

// Create and Load; the box this behaviour made is taken back while its ids
// still name it.
int BuildBox(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    CubeMapState previous;
    if (ReadState(behavior, previous)) {
        // An entity that has lost its mesh is not reused; a new mesh and entity are made instead.
        if (OX3dEntity* entity = BoxEntity(behavior, previous.Record.Entity); entity && entity->GetCurrentMesh()) {
            HideBox(context.Context, *entity);
            AttachBox(behavior, *entity);
            return 0;
        }
    }
    auto* mesh = OXMesh::Cast(MakeCompanion(behavior, OXCID_MESH, MeshName));
    if (!mesh)
        return BlockAccess::ParameterError;
    ShapeCube(*mesh);
    auto* entity = OX3dEntity::Cast(MakeCompanion(behavior, OXCID_3DENTITY, EntityName));
    if (!entity)
        return BlockAccess::ParameterError;
    // Puts the box ahead of other objects in the draw order, which its disabled depth writing
    // depends on.
    entity->ModifyStateFlags(OX_3DENTITY_STATE_RENDERFIRST, 0);
    if (OXLevel* level = context.Context ? context.Context->GetCurrentLevel() : nullptr)
        level->AddObject(entity);
    // Besides hiding the entity, this turns background clearing back on for the player's render
    // context, so the block starts with a normal back buffer.
    HideBox(context.Context, *entity);
    entity->AddMesh(mesh);
    entity->SetCurrentMesh(mesh, 1);
    AttachBox(behavior, *entity);
    return 0;
}

int CubeMapCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    const uint32_t message = context.CallbackMessage;
    if (message == CreateMessage || message == OXCB_LOAD)
        return BuildBox(context);
    // Messages outside this list return 0 before the entity is looked up, so a missing box is
    // reported as an error only where one is needed.
    const bool needsEntity = message == DeleteMessage || message == OXCB_PAUSE || message == OXCB_RESET ||
                             message == OXCB_NEWSCENE || message == OXCB_ACTIVATESCRIPT ||
                             message == OXCB_DEACTIVATESCRIPT;
    if (!needsEntity)
        return 0;
    CubeMapState state;
    OX3dEntity* entity = ReadState(behavior, state) ? BoxEntity(behavior, state.Record.Entity) : nullptr;
    if (!entity)
        return BlockAccess::ParameterError;
    switch (message) {
    case DeleteMessage:
        OXDestroyObject(entity);
        break;
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        HideBox(context.Context, *entity);
        break;
    case OXCB_ACTIVATESCRIPT:
        ShowBox(context.Context, *entity);
        break;
    case OXCB_NEWSCENE:
        // HideBox is passed in so that a box entering a scene where the script is inactive also
        // gives the background clearing back.
        MoveToCurrentScene(context, *entity, HideBox);
        break;
    default:
        break;
    }
    return 0;
}

// Runs each frame from On until Off. It refreshes the record for the render callbacks, then
// applies colours, size and position, so changed inputs take effect while the box is showing.
int SkyAroundCubeMap(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    CubeMapState state;
    if (!ReadState(behavior, state))
        return BlockAccess::ParameterError;
    CubeMapRecord& record = state.Record;
    record.Distortion = ReadDistortion(context, DistortionParameter, 0.2f);
    OX3dEntity* entity = BoxEntity(behavior, record.Entity);
    if (!entity) {
        // The distortion is stored even though the box is gone, and the error return ends the
        // frame-by-frame running.
        WriteState(behavior, state);
        return BlockAccess::ParameterError;
    }
    // Off is tested first and returns, so it wins when both inputs are active. Done, unlike
    // ActivateNextFrame below, asks for no further run.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        HideBox(block.Context(), *entity);
        record.On = 0;
        WriteState(behavior, state);
        return BlockAccess::Done;
    }
    OXMesh* mesh = entity->GetCurrentMesh();
    if (block.Take(OnInput)) {
        // Only faces without a material take this one.
        if (mesh)
            mesh->ReplaceMaterial(nullptr, CubeMapMaterial(behavior));
        block.Fire(ExitOnOutput);
        record.On = 1;
    }
    record.Behavior = static_cast<int32_t>(behavior.GetID());
    // Written before the box is shown, so the callbacks find the new distortion and On state at
    // the next draw.
    WriteState(behavior, state);
    if (record.On)
        ShowBox(block.Context(), *entity);
    PaintVertices(context, *entity, FilteringColorParameter, AdditionalColorParameter);
    const float distance = block.Input(DistanceParameter, 1.0f);
    // The same factor on three axes keeps the cube regular: a distance of 3 puts the sides 30
    // units from the camera.
    entity->SetScale(distance, distance, distance, 1, 1);
    OX3dEntity* camera = FollowedCamera(block.RenderContext());
    // Without a camera to follow the block stops with an error and is not run again by itself on
    // the next frame.
    if (!camera)
        return BlockAccess::ParameterError;
    const NuVector origin;
    entity->SetPosition(&origin, camera, 0);
    return BlockAccess::ActivateNextFrame;
}

} // namespace

OXERROR CreateSkyAroundCubeMapPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Sky Around(CubeMap)", [](OXBehaviorPrototype& prototype) {
        // The inputs and outputs must be declared in the order of the Pins values, On before Off.
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Cube Map Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Distance", OXTYPE_FLOAT, "1.0f");
        // Declared as a percentage, where 20 corresponds to the 0.2 that SkyAroundCubeMap uses as
        // its fallback.
        prototype.DeclareInParameter("Distortion", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128");
        prototype.DeclareInParameter("Additional Color", OXTYPE_COLOR, "0, 0, 0, 0");
        // Must remain the first local, because RecordLocal is 0 and both ReadState and WriteState
        // use that index.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetFunction(SkyAroundCubeMap);
        prototype.SetBehaviorCallbackFct(CubeMapCallback, AllCallbackMessages);
    });
}
