/*
 * Draws a chain of flares on the line through the screen centre and the projected position of a
 * light entity. The block's run function hangs a pre-render callback on the light and fills a list
 * of flare records from a data array; the callback finds the behaviour again, updates the fade
 * states and writes one textured quad for each flare that shows. The list is the state both sides
 * share. It is made at attach or load and dropped at detach or deletion, and without it both
 * reading and drawing do nothing.
 */
#include "LensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "CallbackBehavior.h"
#include "Nu2DVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "RenderEffectTypes.h"
#include "RenderStateGuard.h"

using BuildingBlocksShared::CallbackArgument;
using BuildingBlocksShared::CallbackBehavior;
using BuildingBlocksShared::CallbackContext;

namespace {

enum FlarePins { OnInput = 0, OffInput = 1 };
// Positions in the order in which CreateLensFlarePrototype declares the input parameters.
enum FlareInputs {
    FlaresArrayInput = 0,
    FlaresTextureInput = 1,
    SizeMultiplierInput = 2,
    SourceBlendInput = 3,
    DestBlendInput = 4
};
// Locals and settings are numbered together in declaration order: the pointer local comes first in
// the prototype, the setting second.
enum FlareLocals { ListLocal = 0, ReadEachFrameSetting = 1 };
// The layout expected of the flares array. Columns are found by number and checked by type, so
// their names do not matter.
enum FlareColumns {
    SourceRectColumn = 0,
    PositionColumn = 1,
    ColorColumn = 2,
    SizeColumn = 3,
    MaxIntensityColumn = 4,
    FadeInColumn = 5,
    FadeOutColumn = 6,
    RotationColumn = 7
};
constexpr uint32_t RenderLastFlag = 0x10000;
constexpr float EdgeMargin = 15.0f;
constexpr float ZeroAngle = 1.57f;
// Intensity below this counts as gone when fading out; repeated float subtraction need not land on
// exactly 0.
constexpr float FadedOut = 0.01f;
constexpr uint32_t FlareVertexFlags = 0x4 | OX_DP_COLOR | OX_DP_TEXTURE0;

// Render states in the engine's numbering.
constexpr int ZEnable = 7;
constexpr int ZWriteEnable = 14;
constexpr int SourceBlendState = 19;
constexpr int DestBlendState = 20;
constexpr int CullMode = 22;
constexpr int AlphaBlendEnable = 27;
constexpr int FogEnable = 28;
constexpr int Lighting = 137;
constexpr uint32_t CullNone = 1;
// Stage states.
constexpr int TextureBlend = 39;
constexpr int MinificationFilter = 17;
constexpr int MagnificationFilter = 16;
constexpr uint32_t BlendDecal = 1;
constexpr uint32_t FilterLinear = 2;

using FlareLists = BlockRecords<FlareList>;
constexpr OXGUID FlareListsGuid(0x241B32A6, 0x71FE3358);

// Creation is asked for only at attach and load; the other callers pass false and check for null.
FlareLists* ListsOf(OXContext* context, bool create)
{
    return FlareLists::Of(context, FlareListsGuid, "BF_LensFlare Lists", create);
}

// The cell's value when the column is of the kind and, for parameter
// columns, holds the parameter type; at most the field's size is read.
bool ReadCell(OXDataArray& array, int row, int column, OX_ARRAYTYPE kind, OXGUID parameterType, void* field, int size)
{
    // The early returns leave field untouched, so a missing column or one of another type keeps
    // the record's earlier value.
    if (column >= array.GetColumnCount() || array.GetColumnType(column) != kind)
        return false;
    const uint64_t* cell = array.GetElement(row, column);
    if (!cell)
        return false;
    if (kind != OX_ARRAYTYPE_PARAMETER) {
        // Plain cells carry their value in the low 32 bits, so at most four bytes are copied, even
        // into a larger field.
        const uint32_t word = static_cast<uint32_t>(*cell);
        std::memcpy(field, &word, static_cast<size_t>(std::min<int>(size, sizeof(word))));
        return true;
    }
    // A parameter cell refers to a parameter instead of holding the value, so the column's type is
    // compared before the value is read into the field.
    if (array.GetColumnParameterGuid(column) != parameterType)
        return false;
    return ReadParameterValue(OXDataCells::CellParameter(*cell), field, size);
}

// Sets the description of a flare but leaves State and Intensity alone, so reading the array again
// each frame does not restart a fade.
void FillFlare(FlareRecord& flare, OXDataArray& array, int row)
{
    ReadCell(array, row, SourceRectColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_RECT, flare.SourceRect,
             sizeof(flare.SourceRect));
    ReadCell(array, row, PositionColumn, OX_ARRAYTYPE_FLOAT, OXGUID(), &flare.Position, sizeof(flare.Position));
    ReadCell(array, row, ColorColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_COLOR, flare.Color, sizeof(flare.Color));
    ReadCell(array, row, SizeColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_2DVECTOR, flare.Size, sizeof(flare.Size));
    ReadCell(array, row, MaxIntensityColumn, OX_ARRAYTYPE_FLOAT, OXGUID(), &flare.MaxIntensity,
             sizeof(flare.MaxIntensity));
    int32_t frames = 0;
    // The value is narrowed to 16 bits: frame counts up to 65535 are kept, and 70000 would become
    // 4464.
    if (ReadCell(array, row, FadeInColumn, OX_ARRAYTYPE_INT, OXGUID(), &frames, sizeof(frames)))
        flare.FadeInFrames = static_cast<uint16_t>(frames);
    if (ReadCell(array, row, FadeOutColumn, OX_ARRAYTYPE_INT, OXGUID(), &frames, sizeof(frames)))
        flare.FadeOutFrames = static_cast<uint16_t>(frames);
    float angle = 0.0f;
    // Stored as a cosine, which WriteFlareQuad uses as a factor on the screen position. An angle
    // of 0 would give the factor 1, so it is replaced by ZeroAngle, whose cosine is about 0.0008:
    // nearly no turning.
    if (ReadCell(array, row, RotationColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_ANGLE, &angle, sizeof(angle)))
        flare.Rotation = std::cos(angle == 0.0f ? ZeroAngle : angle);
}

// Packs red, green, blue and alpha floats as alpha, red, green, blue from the highest byte down,
// each scaled by intensity. (1, 0.5, 0, 1) at intensity 1 gives 0xFFFF7F00.
uint32_t PackFlareColor(const float color[4], float intensity)
{
    auto channel = [intensity](float value) -> uint32_t {
        const float scaled = value * intensity;
        // Written as a negation so that a NaN also ends up as 0 and does not reach the integer
        // conversion.
        if (!(scaled > 0.0f))
            return 0;
        // Intensity may exceed 1, so the product is held at 255 here to stay inside its byte.
        if (scaled >= 1.0f)
            return 255;
        return static_cast<uint32_t>(scaled * 255.0f);
    };
    return channel(color[3]) << 24 | channel(color[0]) << 16 | channel(color[1]) << 8 | channel(color[2]);
}

// The stride is in bytes, hence the byte pointer: with stride 32, index 3 lies 96 bytes after the
// base.
template <class T>
T* Element(void* base, int32_t stride, int index)
{
    return reinterpret_cast<T*>(static_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(stride) * index);
}

// What the flares of one draw have in common, gathered once by DrawLensFlares: light and centre in
// screen coordinates, size multipliers, and the texel size used for rectangles given in texels.
struct FlareFrame
{
    float ScreenX = 0.0f;
    float ScreenY = 0.0f;
    float CentreX = 0.0f;
    float CentreY = 0.0f;
    float MultiplierX = 1.0f;
    float MultiplierY = 1.0f;
    bool Textured = false;
    float TexelWidth = 1.0f;
    float TexelHeight = 1.0f;
};

void WriteFlareQuad(OXDrawPrimitiveData& data, int first, const FlareRecord& flare, const FlareFrame& frame)
{
    // Position 1 puts the flare on the light, 0 on the centre, and negative values on the far
    // side. With the centre at 400 and the light at 600, position -0.5 gives 300.
    const float bx = (frame.ScreenX - frame.CentreX) * flare.Position + frame.CentreX;
    const float by = (frame.ScreenY - frame.CentreY) * flare.Position + frame.CentreY;
    // The angle follows the flare's place on the screen, so a flare turns as the light moves.
    const float angle = flare.Rotation != 0.0f ? (bx + by) * flare.Rotation : 0.0f;
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    const float hx = frame.MultiplierX * flare.Size[0];
    const float hy = frame.MultiplierY * flare.Size[1];
    float l = flare.SourceRect[0];
    float t = flare.SourceRect[1];
    float r = flare.SourceRect[2];
    float b = flare.SourceRect[3];
    // A rectangle empty in both directions, such as all zeros, stands for the whole texture.
    if (l >= r && t >= b) {
        l = 0.0f;
        t = 0.0f;
        r = 1.0f;
        b = 1.0f;
    } else if (frame.Textured && (l > 1.0f || t > 1.0f || r > 1.0f || b > 1.0f)) {
        // A coordinate above 1 marks the rectangle as given in texels: on a texture 256 wide, 64
        // to 128 becomes 0.25 to 0.5.
        l *= frame.TexelWidth;
        r *= frame.TexelWidth;
        t *= frame.TexelHeight;
        b *= frame.TexelHeight;
    }
    // The sizes are half extents: size 20 with multiplier 1 makes a quad 40 wide.
    const float corners[4][4] = { { -hx, -hy, l, t }, { hx, -hy, r, t }, { hx, hy, r, b }, { -hx, hy, l, b } };
    const uint32_t color = PackFlareColor(flare.Color, flare.Intensity);
    for (int corner = 0; corner < 4; ++corner) {
        const float x = corners[corner][0];
        const float y = corners[corner][1];
        // Each corner is turned about the flare's own centre and then shifted to it; the
        // coordinates are already in screen space.
        const float position[4] = { x * cosine - y * sine + bx, x * sine + y * cosine + by, 0.0f, 1.0f };
        // With a stride below 16 there is room for x, y and z only; a fourth float would run into
        // the next vertex.
        const size_t written = data.PositionStride >= 16 ? 16 : 12;
        std::memcpy(Element<float>(data.PositionPtr, data.PositionStride, first + corner), position, written);
        if (data.ColorPtr)
            *Element<uint32_t>(data.ColorPtr, data.ColorStride, first + corner) = color;
        if (data.TexCoordPtr) {
            const float uv[2] = { corners[corner][2], corners[corner][3] };
            std::memcpy(Element<float>(data.TexCoordPtr, data.TexCoordStride, first + corner), uv, sizeof(uv));
        }
    }
}

// The flares in groups that one draw call's indices reach; every flare's
// fade advances whether it is drawn or not.
void DrawFlares(OXRenderContext& renderContext, FlareList& list, const FlareFrame& frame)
{
    const int total = static_cast<int>(list.Records.size());
    constexpr int perBatch = FlareBatchVertices / 4;
    for (int first = 0; first < total; first += perBatch) {
        const int count = std::min(perBatch, total - first);
        // Room is asked for the whole group, as the number of visible flares is not known until
        // their fades have advanced.
        OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(FlareVertexFlags, count * 4);
        if (!data || !data->PositionPtr)
            return;
        uint16_t* indices = renderContext.GetDrawPrimitiveIndices(count * 6);
        if (!indices)
            return;
        int drawn = 0;
        for (int index = first; index < first + count; ++index) {
            FlareRecord& flare = list.Records[static_cast<size_t>(index)];
            if (!AdvanceFlareFade(flare))
                continue;
            // Counted by flares drawn, not by index, so hidden flares leave no gap in the vertices
            // or indices.
            const int vertex = drawn * 4;
            WriteFlareQuad(*data, vertex, flare, frame);
            // Indices start at 0 again in each group, which keeps them small enough for 16 bits.
            const uint16_t v = static_cast<uint16_t>(vertex);
            const uint16_t quad[6] = { v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                       v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3) };
            std::memcpy(indices + drawn * 6, quad, sizeof(quad));
            ++drawn;
        }
        if (drawn > 0)
            renderContext.DrawPrimitive(NU_TRIANGLELIST, indices, drawn * 6, data);
    }
}

// Declared ahead because LensFlareRender passes it to CallbackBehavior, while its definition needs
// LensFlareRender.
int RunLensFlare(const OXBehaviorContext& behaviorContext);

FlareFrame ReadTexture(BlockAccess& block, FlareFrame frame, OXTexture*& texture)
{
    texture = nullptr;
    OXParameterIn* input = block.Behavior().GetInputParameter(FlaresTextureInput);
    // The texture is read only when the input has a direct source and no shared one; otherwise the
    // flares are drawn untextured.
    if (input && !input->GetSharedSource() && input->GetDirectSource())
        texture = AsTexture(block.ObjectInput(FlaresTextureInput));
    // A texture without width or height counts as none, which also keeps the divisions below from
    // dividing by 0.
    frame.Textured = texture && texture->GetWidth() > 0 && texture->GetHeight() > 0;
    if (!frame.Textured)
        texture = nullptr;
    frame.TexelWidth = frame.Textured ? 1.0f / static_cast<float>(texture->GetWidth()) : 1.0f;
    frame.TexelHeight = frame.Textured ? 1.0f / static_cast<float>(texture->GetHeight()) : 1.0f;
    return frame;
}

// Uses the argument that was registered with CallbackArgument to get back to the behaviour; when
// that yields null, nothing is drawn.
void LensFlareRender(OXRenderContext* renderContext, OXRenderObject*, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    if (OXBehavior* behavior = CallbackBehavior(context, argument, RunLensFlare))
        DrawLensFlares(*renderContext, *behavior);
}

} // namespace

// Order matters here: the light is projected under the identity world matrix, the states are
// updated from its screen position, and the quads are written last, with the render states already
// set.
void DrawLensFlares(OXRenderContext& renderContextRef, OXBehavior& behaviorRef)
{
    OXRenderContext* renderContext = &renderContextRef;
    OXBehavior* behavior = &behaviorRef;
    FlareList* list = FindFlareList(*behavior);
    if (!list)
        return;
    const OXBehaviorContext callbackContext = CallbackContext(*behavior, renderContext);
    BlockAccess block(callbackContext);
    OX3dEntity* target = block.Target();
    OXCamera* camera = renderContext->GetAttachedCamera();
    if (!target || !camera)
        return;
    const uint32_t source = block.Input<uint32_t>(SourceBlendInput, BlendOne);
    const uint32_t dest = block.Input<uint32_t>(DestBlendInput, BlendZero);
    const float nearClip = camera->GetNearClip();
    RenderStateGuard guard(*renderContext);
    // The callback runs as the target is drawn, under its world matrix:
    // the world position is projected from the world itself.
    guard.SetWorldTransformationMatrix(NuMatrix::Identity());
    NuVector light;
    target->GetPosition(&light, nullptr);
    float screen[4] = {};
    renderContext->Transform(screen, &light, nullptr);
    NuVector eye;
    camera->GetPosition(&eye, nullptr);
    const NuVector towards = light - eye;
    const float distance = towards.Magnitude();
    // The z part of the unit vector from camera to light, in world axes; at distance 0 the
    // division is skipped.
    const float dz = distance > 0.0f ? towards.z / distance : towards.z;
    // UpdateFlareStates compares this with each flare's MaxIntensity. With a near clip of 0.99 the
    // divisor is 1, so a dz of 0.5 stays 0.5.
    const float viewMeasure = dz / std::fabs(nearClip + 0.01f);

    FlareFrame frame;
    frame.ScreenX = screen[0];
    frame.ScreenY = screen[1];
    const int width = renderContext->GetWidth();
    frame.CentreX = static_cast<float>(width) * 0.5f;
    frame.CentreY = static_cast<float>(renderContext->GetHeight()) * 0.5f;
    OX3dEntity* seen = renderContext->Pick(std::trunc(screen[0]), std::trunc(screen[1]));
    // Something in front of the light keeps every flare as it is.
    if (!seen || seen == target)
        UpdateFlareStates(*list, screen[0], screen[1], width, viewMeasure);
    OXTexture* texture = nullptr;
    frame = ReadTexture(block, frame, texture);
    const Nu2DVector multiplier = block.Input(SizeMultiplierInput, Nu2DVector(1.0f, 1.0f));
    frame.MultiplierX = multiplier.x;
    frame.MultiplierY = multiplier.y;

    guard.SetTexture(texture, 0, 0);
    // Depth testing and writing are off, so the flares cover what is already drawn and leave the
    // depth buffer alone. Lighting and fog are off so that neither alters the packed vertex
    // colours.
    guard.SetState(ZEnable, 0);
    guard.SetState(ZWriteEnable, 0);
    guard.SetState(AlphaBlendEnable, 1);
    guard.SetState(SourceBlendState, source);
    guard.SetState(DestBlendState, dest);
    guard.SetState(CullMode, CullNone);
    guard.SetState(Lighting, 0);
    guard.SetState(FogEnable, 0);
    guard.SetTextureStageState(TextureBlend, BlendDecal, 0);
    guard.SetTextureStageState(MinificationFilter, FilterLinear, 0);
    guard.SetTextureStageState(MagnificationFilter, FilterLinear, 0);
    DrawFlares(*renderContext, *list, frame);
}

namespace {

// The class check is what allows the static_cast. Without an array or a list, the records stay as
// they are.
void ReadFlares(BlockAccess& block)
{
    OXObject* object = block.ObjectInput(FlaresArrayInput);
    auto* array = object && OXIsChildClassOf(object, OXCID_DATAARRAY) ? static_cast<OXDataArray*>(object) : nullptr;
    FlareList* list = FindFlareList(block.Behavior());
    if (array && list)
        ReadFlareArray(*list, *array);
}

// Runs each frame until Off is taken. The draw callback is registered on every run, before the
// inputs are looked at, and the Off branch takes it away again.
int RunLensFlare(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::ParameterError;
    const bool eachFrame = block.BoolLocal(ReadEachFrameSetting, false);
    target->ModifyStateFlags(RenderLastFlag, 0);
    void* argument = CallbackArgument(block.Behavior());
    target->AddPreRenderCallback(LensFlareRender, argument, 1);
    // On comes first: with both inputs active, this run reads the array and returns without
    // looking at Off.
    if (block.Take(OnInput)) {
        ReadFlares(block);
        return BlockAccess::ActivateNextFrame;
    }
    if (block.Take(OffInput)) {
        target->RemovePreRenderCallback(LensFlareRender, argument);
        return BlockAccess::Done;
    }
    if (eachFrame)
        ReadFlares(block);
    return BlockAccess::ActivateNextFrame;
}

// Function and argument must be the same pair that was registered, so the argument is built again
// from the same behaviour.
void RemoveDrawCallback(BlockAccess& block)
{
    if (OX3dEntity* target = block.Target())
        target->RemovePreRenderCallback(LensFlareRender, CallbackArgument(block.Behavior()));
}

int LensFlareCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    BlockAccess block(behaviorContext);
    switch (behaviorContext.CallbackMessage) {
    case OXCB_DETACH:
    case CallbackDelete: {
        // Asks for the existing lists only, so that a detach does not create the store just to
        // forget an entry in it.
        if (FlareLists* lists = ListsOf(context, false))
            lists->Forget(*behavior);
        // The local still holds the address of the forgotten list and is cleared so that it does
        // not dangle.
        FlareList* none = nullptr;
        block.SetLocal(ListLocal, none);
        RemoveDrawCallback(block);
        break;
    }
    // The list is kept here, so the flares have their records and fade states when the callback is
    // added again.
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        RemoveDrawCallback(block);
        break;
    case OXCB_ATTACH:
    case OXCB_LOAD: {
        // The store owns the list; the local holds just its address, and FindFlareList goes
        // through the store.
        FlareList* list = &ListsOf(context, true)->Store(*behavior);
        block.SetLocal(ListLocal, list);
        break;
    }
    case OXCB_RESUME:
    case OXCB_NEWSCENE:
    case OXCB_ACTIVATESCRIPT:
        if (OX3dEntity* target = block.Target())
            if (behavior->IsActive() && behavior->IsParentScriptActiveInScene(context->GetCurrentScene()))
                target->AddPreRenderCallback(LensFlareRender, CallbackArgument(*behavior), 1);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

void ReadFlareArray(FlareList& list, OXDataArray& array)
{
    const int rows = array.GetRowCount();
    // With the same number of rows the records stay, along with their running fades; a different
    // number resets them all to defaults. A negative count turns into a huge size, so it differs
    // and leaves the list empty.
    if (static_cast<size_t>(rows) != list.Records.size())
        list.Records.assign(static_cast<size_t>(std::max(rows, 0)), FlareRecord());
    for (int row = 0; row < rows; ++row)
        FillFlare(list.Records[static_cast<size_t>(row)], array, row);
}

// Moves one flare's fade on by a frame and tells whether to draw it.
bool AdvanceFlareFade(FlareRecord& flare)
{
    switch (flare.State) {
    case FlareFadingIn:
        // No frames or no full intensity: the flare is there at once.
        if (flare.FadeInFrames == 0 || flare.MaxIntensity == 0.0f)
            flare.Intensity = flare.MaxIntensity + 1.0f;
        else
            flare.Intensity += flare.MaxIntensity / flare.FadeInFrames;
        // The immediate case above goes past the maximum by 1 on purpose, so that this check
        // clamps it and marks the flare shown in the same frame. Otherwise, with maximum 1 and 10
        // frames, each frame adds 0.1.
        if (flare.Intensity > flare.MaxIntensity) {
            flare.Intensity = flare.MaxIntensity;
            flare.State = FlareShown;
        }
        return true;
    case FlareFadingOut:
        if (flare.FadeOutFrames == 0 || flare.MaxIntensity == 0.0f)
            flare.Intensity = 0.0f;
        else
            flare.Intensity -= flare.MaxIntensity / flare.FadeOutFrames;
        // With maximum 0.8 and 4 frames, each frame takes off 0.2; once under the threshold the
        // flare is hidden and not drawn in this frame.
        if (flare.Intensity < FadedOut) {
            flare.Intensity = 0.0f;
            flare.State = FlareHidden;
            return false;
        }
        return true;
    case FlareShown:
        return true;
    default:
        return false;
    }
}

// Changes states only. Intensity is left alone, so a fade that is turned round goes on from the
// brightness it had reached.
void UpdateFlareStates(FlareList& list, float screenX, float screenY, int width, float viewMeasure)
{
    // With a width of 800, x at or below 15 or at or above 785 counts as the edge.
    const bool atEdge =
        screenX <= EdgeMargin || screenX >= static_cast<float>(width) - EdgeMargin || screenY <= EdgeMargin;
    for (FlareRecord& flare : list.Records) {
        // The edge outranks the comparison with viewMeasure. Away from it, a flare with maximum
        // 0.5 fades in above a measure of 0.5 and out below; at exactly 0.5 its state stays.
        if (atEdge) {
            if (flare.State != FlareHidden)
                flare.State = FlareFadingOut;
        } else if ((flare.State == FlareFadingIn || flare.State == FlareShown) && flare.MaxIntensity > viewMeasure) {
            flare.State = FlareFadingOut;
        } else if ((flare.State == FlareHidden || flare.State == FlareFadingOut) && viewMeasure > flare.MaxIntensity) {
            flare.State = FlareFadingIn;
        }
    }
}

// Gives null when no store exists yet; the callers check the result before using it.
FlareList* FindFlareList(OXBehavior& behavior)
{
    FlareLists* lists = ListsOf(behavior.GetOXContext(), false);
    return lists ? lists->Find(behavior) : nullptr;
}

OXERROR CreateLensFlarePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_LensFlare", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInParameter("Flares Array", OXTYPE_DATAARRAY);
        prototype.DeclareInParameter("Flares Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size Multiplier", OXTYPE_2DVECTOR, "1.0,1.0");
        prototype.DeclareInParameter("Source Blend", OXTYPE_BLENDFACTOR, "One");
        prototype.DeclareInParameter("Dest Blend", OXTYPE_BLENDFACTOR, "Zero");
        prototype.DeclareLocalParameter("", OXTYPE_POINTER);
        prototype.DeclareSetting("Read Array Each Frame", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetBehaviorCallbackFct(LensFlareCallback, AllCallbackMessages);
        prototype.SetFunction(RunLensFlare);
    });
}
