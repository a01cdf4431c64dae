/*
 * Draws the flares of the light a behaviour targets: textured quads strung along the line from the
 * middle of the picture through the light, just behind the near plane. Each active frame the run
 * function registers a post-render callback and, when asked to, copies the data array into the
 * behaviour's flare table. The callback looks the behaviour up again, finds where the light lies
 * and whether something covers it, moves the fade state of the flares accordingly and sends the
 * visible ones in batches. The table is the state the two share: it has to exist before either can
 * use it, and its fade clocks advance only while drawing.
 */
#include "LensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "LightmapBlocks.h"
#include "NuRect.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXLight.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "OXTimeManager.h"
#include "RenderStateGuard.h"

namespace {

// These four lists number the pins, parameters and locals in the order CreateLensFlarePrototype
// declares them, so both have to change together. The setting shares its numbering with the locals
// and comes after the pointer.
enum Inputs { OnInput, OffInput };
enum Outputs { ExitOn, ExitOff };
enum Parameters { ArrayParameter, TextureParameter, SizeParameter };
enum Locals { TableLocal, ReadEachFrameSetting };

// Positions of the columns in the data array. ReadRow tests each one for presence and type, so an
// array may stop early or hold something else in a column, and that field then keeps its value.
enum Columns {
    RectangleColumn,
    PositionColumn,
    ColourColumn,
    ScaleColumn,
    RotationColumn,
    FadeInColumn,
    FadeOutColumn,
    AngleColumn,
};

// An angle of exactly 0 is read as this half-angle.
constexpr float ZeroAngleStandIn = 1.57f;
// Keeps the quads a little beyond the near clip plane, so that they are not clipped away by it.
constexpr float NearPlaneMargin = 0.01f;
// The near clip distance at which version-2 flares keep the size of the old ones.
constexpr float SizeReferenceDepth = 1.01f;

// The vertices go through transformation and clipping and carry a colour and one set of texture
// coordinates, but no normals.
constexpr uint32_t FlareVertexFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR | OX_DP_TEXTURE0;
// A batch's indices stay within 16 bits.
constexpr int FlaresPerBatch = 1000;

// Render-state values in the rasterizer's numbering.
constexpr uint32_t CullNone = 1;
// Together these two make the blend additive: source times its alpha is added to the picture, so a
// flare can only brighten what lies behind it.
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t FilterLinear = 2;
constexpr uint32_t FilterLinearMipLinear = 6;
constexpr uint32_t ModulateAlpha = 4;

// The tables live in the context's keeper of them, which frees them with
// their behaviours or the context, since the engine does not tell a block
// that its behaviour goes; the local holds the address, as saved layouts
// have it, and is never read back.
using FlareTables = BlockRecords<FlareTable>;
constexpr OXGUID FlareTablesGuid(0x4C464C52, 0x5441424C);

// With create false the result may be null, which the callers that only look something up or
// remove it test for.
FlareTables* TablesOf(OXContext* context, bool create)
{
    return FlareTables::Of(context, FlareTablesGuid, "Lens Flare Tables", create);
}

FlareTable* HeldTable(const BlockAccess& block)
{
    FlareTables* tables = TablesOf(block.Behavior().GetOXContext(), false);
    return tables ? tables->Find(block.Behavior()) : nullptr;
}

// Gives the behaviour a table with one default entry, so there is a flare to work with until
// ReadFlareArray fits the table to the rows of an array.
void NewTable(BlockAccess& block)
{
    FlareTables* tables = TablesOf(block.Behavior().GetOXContext(), true);
    FlareTable* table = tables ? &tables->Store(block.Behavior()) : nullptr;
    if (table)
        table->Entries.resize(1);
    block.SetLocal<FlareTable*>(TableLocal, table);
}

void ForgetTable(BlockAccess& block)
{
    // Asks for the keeper without creating it, as there is nothing to remove when no table was
    // ever stored.
    if (FlareTables* tables = TablesOf(block.Behavior().GetOXContext(), false))
        tables->Forget(block.Behavior());
    block.SetLocal<FlareTable*>(TableLocal, nullptr);
}

// A parameter cell whose value has exactly the size of T.
template <class T>
bool ParameterCell(OXDataArray& array, int row, int column, T& value)
{
    const uint64_t* cell = array.GetElement(row, column);
    OXParameterOut* parameter = cell ? OXDataCells::CellParameter(*cell) : nullptr;
    // The size test has to come before the copy: a parameter of another size would be read past
    // its end or only in part. On any failure the value stays untouched, which ReadRow relies on
    // for the colour.
    if (!parameter || parameter->GetDataSize() != static_cast<int>(sizeof(T)))
        return false;
    const void* data = parameter->GetReadDataPtr(1);
    if (!data)
        return false;
    std::memcpy(&value, data, sizeof(T));
    return true;
}

// Guards the readers of raw cells, which interpret the bits without checking the type. The
// parameter type counts only for parameter columns; for the others it is ignored.
bool IsColumn(OXDataArray& array, int column, OX_ARRAYTYPE type, OXGUID parameterType = OXGUID())
{
    if (column >= array.GetColumnCount() || array.GetColumnType(column) != type)
        return false;
    return type != OX_ARRAYTYPE_PARAMETER || array.GetColumnParameterGuid(column) == parameterType;
}

float FloatCell(OXDataArray& array, int row, int column)
{
    const uint64_t* cell = array.GetElement(row, column);
    return cell ? OXDataCells::FloatOf(*cell) : 0.0f;
}

// Keeps the low 16 bits as a signed number. Times up to 32767 pass unchanged, while 40000 becomes
// -25536, which AdvanceFlareFade treats like 0, an instant fade.
int16_t LowHalfOfCell(OXDataArray& array, int row, int column)
{
    const uint64_t* cell = array.GetElement(row, column);
    return cell ? static_cast<int16_t>(static_cast<uint16_t>(*cell & 0xFFFF)) : 0;
}

// Overwrites only the fields whose column fits. State and FadeClock are never touched, so reading
// the array each frame does not restart fades that are under way.
void ReadRow(OXDataArray& array, int row, FlareEntry& entry)
{
    if (IsColumn(array, RectangleColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_RECT)) {
        NuRect rectangle;
        if (ParameterCell(array, row, RectangleColumn, rectangle)) {
            entry.TextureRect[0] = rectangle.left;
            entry.TextureRect[1] = rectangle.top;
            entry.TextureRect[2] = rectangle.right;
            entry.TextureRect[3] = rectangle.bottom;
        }
    }
    if (IsColumn(array, PositionColumn, OX_ARRAYTYPE_FLOAT))
        entry.Position = FloatCell(array, row, PositionColumn);
    if (IsColumn(array, ColourColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_COLOR))
        ParameterCell(array, row, ColourColumn, entry.Colour);
    if (IsColumn(array, ScaleColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_2DVECTOR)) {
        float scale[2];
        if (ParameterCell(array, row, ScaleColumn, scale)) {
            entry.WidthScale = scale[0];
            entry.HeightScale = scale[1];
        }
    }
    if (IsColumn(array, RotationColumn, OX_ARRAYTYPE_FLOAT))
        entry.Rotation = FloatCell(array, row, RotationColumn);
    if (IsColumn(array, FadeInColumn, OX_ARRAYTYPE_INT))
        entry.FadeIn = LowHalfOfCell(array, row, FadeInColumn);
    if (IsColumn(array, FadeOutColumn, OX_ARRAYTYPE_INT))
        entry.FadeOut = LowHalfOfCell(array, row, FadeOutColumn);
    if (IsColumn(array, AngleColumn, OX_ARRAYTYPE_PARAMETER, OXTYPE_ANGLE)) {
        float angle = 0.0f;
        // The cosine is stored so that FadeFlaresByCone can compare it directly with the cosine of
        // the light. An angle of 0 gives cos(1.57), about 0.0008, so such a flare shows for nearly
        // the whole half-space in front of the camera.
        if (ParameterCell(array, row, AngleColumn, angle))
            entry.ConeCosine = std::cos(angle == 0.0f ? ZeroAngleStandIn : angle);
    }
}

// The clock of a fade-out at the brightness a fade-in has reached, and back.
// An instant fade-in is at full brightness, an instant fade-out at none.
float FadeOutClockOf(const FlareEntry& entry)
{
    // Carrying over the brightness rather than the clock avoids a jump when a fade turns round.
    // With FadeIn 200, FadeClock 50 and FadeOut 400 the brightness is 0.25 and the new clock 100,
    // which is again 100 / 400 = 0.25.
    const float brightness = entry.FadeIn > 0 ? entry.FadeClock / entry.FadeIn : 1.0f;
    return entry.FadeOut * brightness;
}

float FadeInClockOf(const FlareEntry& entry)
{
    // The test also keeps a FadeOut of 0 from being divided by.
    const float brightness = entry.FadeOut > 0 ? entry.FadeClock / entry.FadeOut : 0.0f;
    return entry.FadeIn * brightness;
}

// Clamps to 0 to 255, so that a channel cannot spill into its neighbour when WriteFlare packs the
// four bytes. Fractions are cut off: 0.5 gives 127.
uint32_t ByteOf(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

// The callback argument is the behaviour's id, not its address, so the object is looked up afresh
// at drawing time and DrawFlares can stop when the result is null.
OXBehavior* BehaviorOfArgument(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return OXBehavior::Cast(OXGetObject(context, id));
}

// Where the light lies, seen from the camera.
struct LightView
{
    NuVector InCamera;
    float ScreenX = 0.0f;
    float ScreenY = 0.0f;
    float Cosine = 0.0f;
};

LightView ViewOfLight(RenderStateGuard& guard, OXCamera& camera, const NuVector& light)
{
    OXRenderContext& context = guard.Context();
    LightView view;
    // Camera space puts the viewing direction on z, which the cosine below and the placing of the
    // flares both build on.
    camera.InverseTransform(&view.InCamera, &light);
    // Projecting sends the camera's matrix to the rasterizer as the world matrix.
    guard.SetWorldTransformationMatrix(context.GetWorldTransformationMatrix());
    float screen[4] = {};
    // The matrix has to be handed to the guard before this call, since the call replaces it on the
    // rasterizer.
    context.Transform(screen, &view.InCamera, &camera);
    NuRect window;
    context.GetWindowRect(&window, 0);
    // The window's corner is added because LightHidden picks with these coordinates.
    view.ScreenX = screen[0] + window.left;
    view.ScreenY = screen[1] + window.top;
    const float distance = view.InCamera.Magnitude();
    // The cosine of the angle between the viewing direction and the light: a light at (0, 3, 4) is
    // 5 away and gives 4 / 5 = 0.8. A light at the eye itself has no direction and gives 0 instead
    // of a division by zero.
    view.Cosine = distance > 0.0f ? view.InCamera.z / distance : 0.0f;
    return view;
}

// Picks through the light's point on the screen and compares distances. With the light 50 from the
// eye, a hit at 30 hides it and a hit at 80 lies behind it and does not; no hit means the light is
// in view.
bool LightHidden(OXRenderContext& context, OXCamera& camera, const NuVector& light, const LightView& view)
{
    OXPickResult hit;
    const OXPOINT point{ static_cast<int32_t>(view.ScreenX), static_cast<int32_t>(view.ScreenY) };
    if (!context.Pick(point, &hit, 0))
        return false;
    NuVector eye;
    camera.GetPosition(&eye);
    return (light - eye).Magnitude() > hit.Distance;
}

struct FlareTexture
{
    // The factors turn pixels into texture coordinates. They stay 1 without a texture or for a
    // size of 0, so nothing is divided by zero.
    float InverseWidth = 1.0f;
    float InverseHeight = 1.0f;
};

FlareTexture SetFlareStates(RenderStateGuard& guard, OXTexture* texture)
{
    FlareTexture scale;
    uint32_t filter = FilterLinear;
    guard.SetTexture(texture, 0, 0);
    if (texture) {
        if (texture->GetWidth() > 0)
            scale.InverseWidth = 1.0f / static_cast<float>(texture->GetWidth());
        if (texture->GetHeight() > 0)
            scale.InverseHeight = 1.0f / static_cast<float>(texture->GetHeight());
        if (texture->GetMipmapCount() != 0)
            filter = FilterLinearMipLinear;
    }
    // With the depth test off the flares lie over the whole scene, whatever stands nearer than the
    // light; covering is decided once per light by LightHidden. They write no depth either, so
    // they leave the depth buffer as it was.
    guard.SetState(NU_RS_ZENABLE, 0);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);
    guard.SetState(NU_RS_WRAP0, 0);
    // A negative width or height scale mirrors a quad and reverses its winding, so culling would
    // make it vanish.
    guard.SetState(NU_RS_CULLMODE, CullNone);
    guard.SetState(NU_RS_SRCBLEND, BlendSourceAlpha);
    guard.SetState(NU_RS_DESTBLEND, BlendOne);
    guard.SetState(NU_RS_ALPHABLENDENABLE, 1);
    // Drawing without normals switches lighting off on the rasterizer.
    guard.SetState(NU_RS_LIGHTING, 0);
    guard.SetTextureStageState(NU_TSS_MAGFILTER, filter, 0);
    guard.SetTextureStageState(NU_TSS_MINFILTER, filter, 0);
    // Multiplies texture and vertex colour, alpha included, which is how an entry's colour and its
    // fade reach the picture.
    guard.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, ModulateAlpha, 0);
    guard.SetTextureStageState(NU_TSS_TEXCOORDINDEX, 0, 0);
    guard.SetTextureStageState(NU_TSS_TEXTURETRANSFORMFLAGS, 0, 0);
    return scale;
}

// What all flares of one draw have in common, worked out once in DrawFlares. Lengths are in camera
// space at NearDepth.
struct FlareGeometry
{
    float NearDepth = 0.0f;
    NuVector Near;
    NuVector ToLight;
    float Scale = 0.0f;
    float HalfWidth = 0.5f;
    float HalfHeight = 0.5f;
    FlareTexture Texture;
};

// One flare's four corners at the near depth: colour, texture coordinates
// and the two triangles.
void WriteFlare(const FlareGeometry& geometry, const FlareEntry& entry, float fade, OXDrawPrimitiveData& data,
                uint16_t* indices, int slot)
{
    // Position 0 is the centre of the picture, 1 the image of the light, and negative values lie
    // on the opposite side. For a light at (4, 2, 10) and a near depth of 1, Scale is 0.1, so
    // Position 1 gives the centre (0.4, 0.2), 0.5 gives (0.2, 0.1) and -1 gives (-0.4, -0.2).
    const NuVector point = geometry.Near + geometry.ToLight * entry.Position;
    const float cx = geometry.Scale * point.x;
    const float cy = geometry.Scale * point.y;
    const float hx = geometry.HalfWidth * entry.WidthScale;
    const float hy = geometry.HalfHeight * entry.HeightScale;
    // The angle follows the flare's place, so a flare with a Rotation other than 0 turns as the
    // light moves across the picture.
    const float angle = (cx + cy) * entry.Rotation;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The quad turned about its own centre. At angle 0 the order is upper left, upper right, lower
    // right, lower left, and the texture coordinates below have to keep that order.
    const float corners[4][2] = {
        { -hx * c + hy * s, hx * s + hy * c },
        { hx * c + hy * s, -hx * s + hy * c },
        { hx * c - hy * s, -hx * s - hy * c },
        { -hx * c - hy * s, hx * s - hy * c },
    };
    // Packed as alpha, red, green, blue from the top byte down. The fade scales only alpha, which
    // the additive blend turns into brightness.
    const uint32_t colour = ByteOf(entry.Colour.a * fade) << 24 | ByteOf(entry.Colour.r) << 16 |
                            ByteOf(entry.Colour.g) << 8 | ByteOf(entry.Colour.b);
    // Four zeros stand for the whole texture. Any other rectangle is in pixels: an edge at 64 in a
    // texture 256 wide becomes 0.25.
    const bool wholeTexture = entry.TextureRect[0] == 0.0f && entry.TextureRect[1] == 0.0f &&
                              entry.TextureRect[2] == 0.0f && entry.TextureRect[3] == 0.0f;
    const float left = wholeTexture ? 0.0f : entry.TextureRect[0] * geometry.Texture.InverseWidth;
    const float top = wholeTexture ? 0.0f : entry.TextureRect[1] * geometry.Texture.InverseHeight;
    const float right = wholeTexture ? 1.0f : entry.TextureRect[2] * geometry.Texture.InverseWidth;
    const float bottom = wholeTexture ? 1.0f : entry.TextureRect[3] * geometry.Texture.InverseHeight;
    const float coordinates[4][2] = { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
    const int first = slot * 4;
    for (int corner = 0; corner < 4; ++corner) {
        const NuVector position(cx + corners[corner][0], cy + corners[corner][1], geometry.NearDepth);
        const size_t vertex = static_cast<size_t>(first + corner);
        // The addresses are computed from the strides, as the structure decides how the vertex
        // parts are laid out. The position pointer was tested by DrawFlareQuads; colour and
        // texture coordinates may be absent and are tested here.
        std::memcpy(static_cast<uint8_t*>(data.PositionPtr) + vertex * data.PositionStride, &position,
                    sizeof(position));
        if (data.ColorPtr)
            std::memcpy(static_cast<uint8_t*>(data.ColorPtr) + vertex * data.ColorStride, &colour, sizeof(colour));
        if (data.TexCoordPtr)
            std::memcpy(static_cast<uint8_t*>(data.TexCoordPtr) + vertex * data.TexCoordStride, coordinates[corner],
                        sizeof(coordinates[corner]));
    }
    const uint16_t base = static_cast<uint16_t>(first);
    // Two triangles sharing the diagonal from corner 0 to corner 2. Slot 2 starts at vertex 8 and
    // gives 8, 9, 10 and 8, 10, 11; the last slot of a full batch ends at vertex 3999.
    const uint16_t quad[6] = { base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                               base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3) };
    std::memcpy(indices + slot * 6, quad, sizeof(quad));
}

// All flares of a light in one draw, or in draws of FlaresPerBatch when
// there are more.
void DrawFlareQuads(OXRenderContext& context, const FlareGeometry& geometry, FlareTable& table, float dt)
{
    const int count = static_cast<int>(table.Entries.size());
    OXDrawPrimitiveData* data = nullptr;
    uint16_t* indices = nullptr;
    int inBatch = 0;
    const auto draw = [&] {
        if (inBatch > 0) {
            // The structure was requested for the most flares that could follow, so the count is
            // cut to those actually written, hidden ones having been skipped.
            data->VertexCount = inBatch * 4;
            context.DrawPrimitive(NU_TRIANGLELIST, indices, inBatch * 6, data);
        }
        // Clearing the pointer makes the next visible flare request a new structure; the old one
        // must not be written to after it has been drawn.
        data = nullptr;
        inBatch = 0;
    };
    for (int index = 0; index < count; ++index) {
        FlareEntry& entry = table.Entries[index];
        // Advances the clock of each entry reached, drawn or not, so this has to run once per
        // rendered frame for the fades to keep their length.
        const float fade = AdvanceFlareFade(entry, dt);
        if (fade < 0.0f)
            continue;
        // Requested only when a visible flare turns up, so a table of hidden flares draws nothing.
        // With 2500 visible flares the batches have room for 1000, 1000 and 500.
        if (!data) {
            const int room = std::min(FlaresPerBatch, count - index);
            data = context.GetDrawPrimitiveStructure(FlareVertexFlags, room * 4);
            indices = context.GetDrawPrimitiveIndices(room * 6);
            if (!data || !data->PositionPtr || !indices)
                return;
        }
        WriteFlare(geometry, entry, fade, *data, indices, inBatch);
        if (++inBatch == FlaresPerBatch)
            draw();
    }
    // Sends the last, partly filled batch; it does nothing when the batch is empty.
    draw();
}

} // namespace

void ReadFlareArray(OXDataArray& array, FlareTable& table)
{
    const int rows = std::max(array.GetRowCount(), 0);
    // Only a changed number of rows rebuilds the table, and then every entry returns to its
    // defaults, fade state and clock included. With the same number the rows are read over the old
    // entries and fades go on.
    if (static_cast<size_t>(rows) != table.Entries.size())
        table.Entries.assign(static_cast<size_t>(rows), FlareEntry());
    for (int row = 0; row < rows; ++row)
        ReadRow(array, row, table.Entries[row]);
}

// Here c is the cosine between the viewing direction and the light. Cosines fall as angles grow,
// so a greater value means inside the cone: with ConeCosine 0.5, a half-angle of 60 degrees, a
// light at 0.8 is inside. The edge itself counts as outside. Flares already heading for the right
// state are left alone.
void FadeFlaresByCone(FlareEntry* entries, int count, float c)
{
    for (int index = 0; index < count; ++index) {
        FlareEntry& entry = entries[index];
        if (c > entry.ConeCosine) {
            if (entry.State == FlareHidden) {
                entry.FadeClock = 0.0f;
                entry.State = FlareFadingIn;
            } else if (entry.State == FlareFadingOut) {
                entry.FadeClock = FadeInClockOf(entry);
                entry.State = FlareFadingIn;
            }
        } else if (entry.State == FlareFadingIn || entry.State == FlareShown) {
            // A fade-out clock runs down from FadeOut, so a fully shown flare starts with it full.
            entry.FadeClock = entry.State == FlareFadingIn ? FadeOutClockOf(entry) : entry.FadeOut;
            entry.State = FlareFadingOut;
        }
    }
}

// Turns every visible flare towards hidden and tells whether any is left to draw, counting those
// still fading.
bool FadeOutFlares(FlareEntry* entries, int count)
{
    bool any = false;
    for (int index = 0; index < count; ++index) {
        FlareEntry& entry = entries[index];
        if (entry.State == FlareHidden)
            continue;
        any = true;
        // A fade-out under way keeps its clock; refilling it each frame would hold the flare at
        // full brightness.
        if (entry.State == FlareFadingOut)
            continue;
        entry.FadeClock = entry.State == FlareFadingIn ? FadeOutClockOf(entry) : entry.FadeOut;
        entry.State = FlareFadingOut;
    }
    return any;
}

// Returns the brightness from 0 to 1, or -1 for a flare not to be drawn. The clock counts up to
// FadeIn and down from FadeOut, in the unit of dt. With FadeIn 200, a clock of 190 and dt 16 it
// passes the end at 206, so the flare becomes shown. Testing for times of 0 or less first makes
// those fades instant and keeps them out of the division.
float AdvanceFlareFade(FlareEntry& entry, float dt)
{
    switch (entry.State) {
    case FlareFadingIn:
        entry.FadeClock += dt;
        if (entry.FadeIn <= 0 || entry.FadeClock > entry.FadeIn) {
            entry.State = FlareShown;
            return 1.0f;
        }
        return entry.FadeClock / entry.FadeIn;
    case FlareFadingOut:
        entry.FadeClock -= dt;
        if (entry.FadeOut <= 0 || entry.FadeClock < 0.0f) {
            entry.State = FlareHidden;
            return -1.0f;
        }
        return entry.FadeClock / entry.FadeOut;
    case FlareShown: return 1.0f;
    default: return -1.0f;
    }
}

void DrawFlares(OXRenderContext* renderContext, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfArgument(renderContext, behaviorId);
    OXLight* light = behavior ? dynamic_cast<OXLight*>(behavior->GetTarget()) : nullptr;
    OXCamera* camera = light ? renderContext->GetAttachedCamera() : nullptr;
    if (!camera)
        return;
    // Outside a run there is no behaviour context at hand, so one is filled with just the
    // behaviour and the context for BlockAccess to read the inputs through.
    OXBehaviorContext record;
    record.Behavior = behavior;
    record.Context = renderContext->GetOXContext();
    BlockAccess block(record);
    FlareTable* table = HeldTable(block);
    if (!table)
        return;
    // Has to exist before ViewOfLight and SetFlareStates, which both make their changes through
    // it.
    RenderStateGuard guard(*renderContext);
    NuVector lightPosition;
    light->GetPosition(&lightPosition);
    const LightView view = ViewOfLight(guard, *camera, lightPosition);
    FlareEntry* entries = table->Entries.data();
    const int count = static_cast<int>(table->Entries.size());
    // A covered light lets its flares fade instead of cutting them off. Once all are hidden the
    // rest of the work is skipped.
    if (LightHidden(*renderContext, *camera, lightPosition, view)) {
        if (!FadeOutFlares(entries, count))
            return;
    } else {
        FadeFlaresByCone(entries, count, view.Cosine);
    }

    FlareGeometry geometry;
    geometry.NearDepth = camera->GetNearClip() + NearPlaneMargin;
    float size[2] = { 1.0f, 1.0f };
    block.ReadInput(SizeParameter, size, sizeof(size));
    geometry.HalfWidth = size[0] * 0.5f;
    geometry.HalfHeight = size[1] * 0.5f;
    // A quad farther from the eye looks smaller, so its size grows with its depth to look the same
    // at any near clip. Near clip 1 gives the factor 1.01 / 1.01 = 1, and 0.1 gives 0.11 / 1.01,
    // about 0.109. Other versions keep the unscaled size.
    if (block.Version() == LensFlareVersion) {
        geometry.HalfWidth *= geometry.NearDepth / SizeReferenceDepth;
        geometry.HalfHeight *= geometry.NearDepth / SizeReferenceDepth;
    }
    geometry.Texture = SetFlareStates(guard, dynamic_cast<OXTexture*>(block.ObjectInput(TextureParameter)));
    OXTimeManager* time = record.Context ? record.Context->GetTimeManager() : nullptr;
    const float dt = time ? time->GetLastDeltaTime() : 0.0f;
    // WriteFlare produces camera-space positions, which the camera's own matrix carries into the
    // world. This has to follow ViewOfLight, which sets a different matrix.
    guard.SetWorldTransformationMatrix(camera->GetWorldMatrix());
    geometry.Near = NuVector(0.0f, 0.0f, geometry.NearDepth);
    geometry.ToLight = view.InCamera - geometry.Near;
    // A light in the camera's plane has no image: its flares gather at the centre.
    geometry.Scale = view.InCamera.z != 0.0f ? geometry.NearDepth / view.InCamera.z : 0.0f;
    DrawFlareQuads(*renderContext, geometry, *table, dt);
}

int RunLensFlare(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (!dynamic_cast<OXLight*>(block.TargetObject()))
        return BlockAccess::TargetError;
    bool read = block.BoolLocal(ReadEachFrameSetting, false);
    // Switching on reads the array once even when the setting is off, so the table holds the
    // current rows from the first frame. Off is looked at only when On was not taken.
    if (block.Take(OnInput)) {
        block.Fire(ExitOn);
        read = true;
    } else if (block.Take(OffInput)) {
        block.Fire(ExitOff);
        // Leaves before the callback is registered, so the flares stop at once without fading, and
        // their states stay in the table.
        return BlockAccess::Done;
    }
    if (OXRenderContext* renderContext = block.RenderContext())
        renderContext->AddPostRenderCallback(
            DrawFlares, reinterpret_cast<void*>(static_cast<uintptr_t>(block.Behavior().GetID())), 1, 0);
    if (!read)
        return BlockAccess::ActivateNextFrame;
    // Reading after the registration is early enough, as the callback runs only after rendering.
    // Without an array the table keeps what it has.
    auto* array = dynamic_cast<OXDataArray*>(block.ObjectInput(ArrayParameter));
    FlareTable* table = HeldTable(block);
    if (array && table)
        ReadFlareArray(*array, *table);
    return BlockAccess::ActivateNextFrame;
}

int LensFlareCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BehaviorCreatedMessage:
    // Loading needs a new table as well, because the address in a saved local means nothing in
    // this session.
    case OXCB_LOAD: NewTable(block); break;
    case BehaviorDeletedMessage: ForgetTable(block); break;
    default: break;
    }
    return 0;
}

OXERROR CreateLensFlarePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Lens Flare", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Flare Array", OXTYPE_DATAARRAY);
        prototype.DeclareInParameter("Flare Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size Scale", OXTYPE_2DVECTOR, "1.0,1.0");
        // The unnamed pointer has to stay the first local, or the setting after it would no longer
        // match ReadEachFrameSetting.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_POINTER);
        prototype.DeclareSetting("Read Array Each Frame", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunLensFlare);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetBehaviorCallbackFct(LensFlareCallback, AllCallbackMessages);
    });
}
