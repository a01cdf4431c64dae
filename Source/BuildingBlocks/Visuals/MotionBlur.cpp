/*
 * Draws a moving 3D object as a fading trail of its mesh. Each frame the block's run function
 * pushes the target's world matrix into a history stored in a local parameter, and a render
 * callback installed on the target reads that history back and draws one copy per matrix. The two
 * halves share nothing but that local, so both go through the same read function and its count
 * clamp. A second local tells whether the callback is installed; starting, stopping and the
 * behaviour callback must keep it in step with the target's state.
 */
#include "MotionBlur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXRenderContext.h"
#include "RenderHooks.h"
#include "VisualsClasses.h"

namespace {

// Pin indices follow the order of the DeclareInput and DeclareOutput calls in the prototype, so
// the two must change together.
enum BlurPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum BlurLocals { HistoryLocal = 0, BlurringLocal = 1 };
constexpr int TrailsInput = 0;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;

// The history keeps plain floats so that it can be stored as raw bytes; this and PutMatrix copy
// between that form and NuMatrix.
NuMatrix MatrixAt(const MotionBlurHistory& history, int index)
{
    NuMatrix matrix;
    std::memcpy(matrix.Data, history.Matrices[index], sizeof(matrix.Data));
    return matrix;
}

void PutMatrix(MotionBlurHistory& history, int index, const NuMatrix& matrix)
{
    std::memcpy(history.Matrices[index], matrix.Data, sizeof(matrix.Data));
}

// Bounds every count used as an array limit: 0 or a negative number becomes 1, and 50 becomes 30.
int ClampedCount(int count) { return std::clamp(count, 1, MotionBlurMatrixCount); }

void StoreHistory(OXBehavior& behavior, const MotionBlurHistory& history)
{
    behavior.SetLocalParameterValue(HistoryLocal, &history, static_cast<int>(sizeof(history)));
}

// Filling the history with the present matrix leaves no stale positions from an earlier run, and
// since the first and last matrices are then equal the object is drawn plainly until it moves.
void StartBlur(BlockAccess& block, OX3dEntity& target)
{
    StoreHistory(block.Behavior(), FreshMotionBlurHistory(target.GetWorldMatrix()));
    block.SetLocal(BlurringLocal, 1);
    target.ModifyStateFlags(OX_3DENTITY_STATE_RENDERLAST, 0);
    target.SetRenderCallback(DrawMotionBlur, BehaviorArgument(block.Behavior()));
}

// Clears the flag along with the callback, so the next run of the block goes through StartBlur
// again with a fresh history.
void StopBlur(BlockAccess& block, OX3dEntity& target, bool keepRenderLast = false)
{
    block.SetLocal(BlurringLocal, 0);
    target.RemoveRenderCallback();
    if (!keepRenderLast)
        target.ModifyStateFlags(0, OX_3DENTITY_STATE_RENDERLAST);
}

// The newest matrix goes in front; the others move one place towards the
// older end.
void RecordMatrix(MotionBlurHistory& history, int count, const NuMatrix& current)
{
    history.Count = count;
    // The regions overlap, hence memmove. With a count of 10, matrices 0 to 8 move to 1 to 9 and
    // the old matrix 9 is dropped; with 30 the last one written is 29, the end of the array; with
    // 1 nothing moves.
    std::memmove(history.Matrices[1], history.Matrices[0], sizeof(history.Matrices[0]) * (count - 1));
    PutMatrix(history, 0, current);
}

int RunMotionBlur(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    // The start depends on the flag and not on the On pin, so a block that was paused or reset
    // takes up its trail again the next time it runs.
    if (!block.BoolLocal(BlurringLocal, false))
        StartBlur(block, *target);
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    // Off ends the run before a matrix is recorded, and returning Done instead of
    // ActivateNextFrame stops the per-frame recording.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        StopBlur(block, *target);
        return BlockAccess::Done;
    }
    // The input is read each frame, so the trail's length can change while the blur runs.
    const int count = ClampedCount(block.Input(TrailsInput, MotionBlurDefaultTrails));
    MotionBlurHistory history = ReadMotionBlurHistory(block.Behavior(), target->GetWorldMatrix());
    RecordMatrix(history, count, target->GetWorldMatrix());
    StoreHistory(block.Behavior(), history);
    return BlockAccess::ActivateNextFrame;
}

// Keeps the target from holding a callback while the block is not running. A target that is
// missing or not being blurred is left alone.
int MotionBlurCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    const bool blurring = block.BoolLocal(BlurringLocal, false);
    switch (context.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        if (target && blurring)
            StopBlur(block, *target);
        break;
    case CallbackCreate:
    case OXCB_LOAD:
        // A stored flag may say the blur is on although no callback has been installed since the
        // load; clearing it makes the first run call StartBlur.
        block.SetLocal(BlurringLocal, 0);
        break;
    case OXCB_NEWSCENE:
        // The blur survives a scene change if the parent script is active in the new scene.
        // Otherwise the callback goes but the render-last flag stays on the target.
        if (target && blurring && !context.Behavior->IsParentScriptActiveInScene(context.CurrentScene))
            StopBlur(block, *target, true);
        break;
    default:
        break;
    }
    return 0;
}

// What the trail changes on a material, to be put back after it.
struct MaterialState
{
    OXMaterial* Material = nullptr;
    int SourceBlend = 0;
    int DestinationBlend = 0;
    int AlphaBlend = 0;
    int DepthWrite = 0;
    NuColor Diffuse;
};

// Saves each material's state before switching it to alpha blending. Empty material slots are
// skipped, so the result can be shorter than the mesh's material count.
std::vector<MaterialState> BlendMaterials(OXMesh& mesh)
{
    std::vector<MaterialState> saved;
    const int count = mesh.GetMaterialCount();
    saved.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int index = 0; index < count; ++index) {
        OXMaterial* material = mesh.GetMaterial(index);
        if (!material)
            continue;
        saved.push_back({ material, material->GetSourceBlend(), material->GetDestBlend(),
                          material->AlphaBlendEnabled(), material->ZWriteEnabled(), material->GetDiffuse() });
        material->SetSourceBlend(BlendSourceAlpha);
        material->SetDestBlend(BlendInverseSourceAlpha);
        material->EnableAlphaBlend(1);
    }
    return saved;
}

void SetAlphaFactor(const std::vector<MaterialState>& saved, float factor)
{
    for (const MaterialState& state : saved) {
        // Works from the saved colour, not the current one, so factors do not pile up from copy to
        // copy: a saved alpha of 0.8 gives 0.4 at factor 0.5, whatever the copy before used.
        NuColor diffuse = state.Diffuse;
        diffuse.a = state.Diffuse.a * factor;
        state.Material->SetDiffuse(diffuse);
    }
}

void RestoreMaterials(const std::vector<MaterialState>& saved)
{
    for (const MaterialState& state : saved) {
        state.Material->SetSourceBlend(state.SourceBlend);
        state.Material->SetDestBlend(state.DestinationBlend);
        state.Material->EnableAlphaBlend(state.AlphaBlend);
        state.Material->EnableZWrite(state.DepthWrite);
        state.Material->SetDiffuse(state.Diffuse);
    }
}

} // namespace

MotionBlurHistory FreshMotionBlurHistory(const NuMatrix& matrix)
{
    MotionBlurHistory history;
    history.Count = MotionBlurDefaultTrails;
    // All 30 places are filled, not just the 10 in use, so a larger count set later finds valid
    // matrices.
    for (int index = 0; index < MotionBlurMatrixCount; ++index)
        PutMatrix(history, index, matrix);
    return history;
}

MotionBlurHistory ReadMotionBlurHistory(OXBehavior& behavior, const NuMatrix& fallback)
{
    OXParameterLocal* local = behavior.GetLocalParameter(HistoryLocal);
    const void* bytes = local ? local->GetReadDataPtr(0) : nullptr;
    // The size must match exactly (4 bytes of count and 30 matrices of 64 bytes, 1924) before the
    // bytes are taken as a history.
    if (!bytes || local->GetDataSize() != static_cast<int>(sizeof(MotionBlurHistory)))
        return FreshMotionBlurHistory(fallback);
    MotionBlurHistory history;
    std::memcpy(&history, bytes, sizeof(history));
    // The count comes from stored data and is used as an index by the drawing code, so it is
    // bounded here.
    history.Count = ClampedCount(history.Count);
    return history;
}

int MotionBlurCopies(int count, MotionBlurCopy (&copies)[MotionBlurMatrixCount])
{
    count = ClampedCount(count);
    // The newer third is rounded down. A count of 10 gives 3 newer and 7 older copies; counts of 1
    // and 2 give no newer ones.
    const int newer = static_cast<int>(static_cast<float>(count) / 3.0f);
    const int older = count - newer;
    int made = 0;
    // For 10 matrices this draws matrix 3 at factor 1, matrix 4 at 6/7 and so on to matrix 9 at
    // 1/7.
    for (int j = older, matrix = newer; j >= 1; --j, ++matrix)
        copies[made++] = { matrix, static_cast<float>(j) / static_cast<float>(older) };
    // Continues with matrix 2 at 3/4, matrix 1 at 1/2 and matrix 0 at 1/4. Dividing by one more
    // than the number of newer copies keeps them below the full alpha of the first copy.
    for (int j = newer, matrix = newer - 1; j >= 1; --j, --matrix)
        copies[made++] = { matrix, static_cast<float>(j) / static_cast<float>(newer + 1) };
    return made;
}

void DrawMotionBlur(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (!renderContext || !entity)
        return;
    OXMesh* mesh = entity->GetCurrentMesh();
    OXBehavior* behavior = BehaviorOfArgument(*entity, argument);
    if (!behavior) {
        // The block is gone and left its callback: the object is drawn as
        // it is.
        if (mesh)
            mesh->Render(renderContext, entity);
        return;
    }
    MotionBlurHistory history = ReadMotionBlurHistory(*behavior, entity->GetWorldMatrix());
    const int count = history.Count;
    // Equal oldest and newest matrices mean no trail to show, so the object gets a single opaque
    // draw with its materials untouched.
    if (std::memcmp(history.Matrices[0], history.Matrices[count - 1], sizeof(history.Matrices[0])) == 0) {
        if (mesh)
            mesh->Render(renderContext, entity);
        return;
    }
    if (!mesh)
        return;
    const std::vector<MaterialState> saved = BlendMaterials(*mesh);
    const NuMatrix world = renderContext->GetWorldTransformationMatrix();
    MotionBlurCopy copies[MotionBlurMatrixCount];
    const int copyCount = MotionBlurCopies(count, copies);
    for (int index = 0; index < copyCount; ++index) {
        SetAlphaFactor(saved, copies[index].AlphaFactor);
        renderContext->SetWorldTransformationMatrix(MatrixAt(history, copies[index].Matrix));
        mesh->Render(renderContext, entity);
    }
    // The context and the materials outlive this call, so both are put back before anything else
    // is drawn with them.
    renderContext->SetWorldTransformationMatrix(world);
    RestoreMaterials(saved);
}

OXERROR CreateMotionBlurPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Motion Blur", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        // The default text matches MotionBlurDefaultTrails, the value used when the input cannot
        // be read. The two locals below must stay in the order of BlurLocals.
        prototype.DeclareInParameter("Number of Trails", OXTYPE_INT, "10");
        prototype.DeclareLocalParameter("Int and Array of Matrix", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Is Bluring", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunMotionBlur);
        prototype.SetBehaviorCallbackFct(MotionBlurCallback, AllCallbackMessages);
    });
}
