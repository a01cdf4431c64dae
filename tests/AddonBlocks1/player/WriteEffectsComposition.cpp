// Writes the composition that the player plays to show the render effects
// (see EffectsComposition.h). With "stopped" after the folders, each block's
// "Exit On" turns it off two frames later, so that the last frames show what
// is left once the blocks stop.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CompositionBuilder.h"
#include "EffectsComposition.h"
#include "LensFlare.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "RenderEffectBlocks.h"
#include "ShadowStencil.h"

namespace {

using namespace effectscomposition;

// Builds one level out of a room with a shadow caster, a small sun with lens flares and a basin
// filled with fog. The builder functions add geometry, lights and one effect block each to a
// shared CompositionBuilder, which gathers faults and writes the file at the end. Started ties
// each block to the script of its owning light or entity. Stopping is shared state: main sets it
// before anything is built, because Started reads it while it makes the scripts. The plugin
// folders are parsed before the context is created, and the blocks are then made by their GUIDs.
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr int AddressClamp = 3;

using compose::CompositionBuilder;

// Ambient is the diffuse colour times 0.3, so a red of 0.85 gives 0.255. Emissive and specular are
// black, so the surface neither glows nor shows highlights, and what is seen comes from the lights
// and the ambient alone.
OXMaterial* Matte(CompositionBuilder& builder, const char* name, const NuColor& colour)
{
    auto* material = builder.Make<OXMaterial>(OXCID_MATERIAL, name);
    material->SetDiffuse(colour);
    material->SetAmbient(colour * 0.3f);
    material->SetEmissive(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    return material;
}

// Quads of four corners each, two faces a quad.
OXMesh* Quads(CompositionBuilder& builder, const char* name, const std::vector<NuVector>& corners,
              OXMaterial* material)
{
    // Each quad is split along the diagonal from its first to its third corner: quad 1 gives the
    // faces 4, 5, 6 and 4, 6, 7. Both faces keep the winding of the corners, so the caller's
    // corner order decides which side faces out.
    std::vector<int> faces;
    // The division drops an incomplete last quad, so its corners reach the mesh but no face uses
    // them.
    for (int quad = 0; quad < static_cast<int>(corners.size() / 4); ++quad)
        faces.insert(faces.end(), { quad * 4, quad * 4 + 1, quad * 4 + 2, quad * 4, quad * 4 + 2, quad * 4 + 3 });
    return builder.Mesh(name, corners, faces, material);
}

OXLight* Light(CompositionBuilder& builder, const char* name, const NuVector& position)
{
    OXLight* light = builder.Lamp(name, position);
    light->SetRange(60.0f);
    light->SetColor(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    // With constant 1 and the other two terms 0, the divisor of the attenuation is 1 at every
    // distance: the light does not weaken with distance inside its range of 60.
    light->SetConstantAttenuation(1.0f);
    light->SetLinearAttenuation(0.0f);
    light->SetQuadraticAttenuation(0.0f);
    return light;
}

constexpr int ExitOnOutput = 0;
constexpr int OffInput = 1;
// The delay of the link in frames, which leaves the block on long enough to be drawn before it is
// turned off.
constexpr int16_t FramesBeforeStopping = 2;
// Set once by main before the scene is built; a later change would not reach scripts already made.
bool Stopping = false;

// A script of the owner whose start turns the block on.
OXBehavior* Started(CompositionBuilder& builder, OXBeObject* owner, OXGUID guid)
{
    OXBehavior* block = builder.Block(guid);
    builder.Script(owner, { block });
    // The block is linked to itself, from "Exit On" to its off input. The same two indices serve
    // for the shadow, flare and fog blocks, so a block passed here must have its outputs and
    // inputs in that order.
    if (Stopping)
        builder.Link(block, ExitOnOutput, block, OffInput, FramesBeforeStopping);
    return block;
}

uint32_t Argb(float alpha, float red, float green, float blue)
{
    // Values are clamped to 0..1 and then truncated, not rounded: 0.5 gives 127, and anything
    // above 1 gives 255. Without the clamp a large value would spill into the bits of the
    // neighbouring channel.
    const auto byte = [](float value) { return static_cast<uint32_t>(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f); };
    return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

std::vector<NuVector> Box(float half)
{
    // Gives 24 corners, four for each of the six sides, in the layout Quads expects, which makes
    // 12 faces of them. The sides share no corners, so each can be shaded flat with sharp edges
    // between them.
    std::vector<NuVector> corners;
    const float h = half;
    // Each side seen from outside, corners counter-clockwise.
    const NuVector sides[6][4] = {
        { { -h, h, -h }, { -h, h, h }, { h, h, h }, { h, h, -h } },
        { { -h, -h, -h }, { h, -h, -h }, { h, -h, h }, { -h, -h, h } },
        { { -h, -h, -h }, { -h, h, -h }, { h, h, -h }, { h, -h, -h } },
        { { h, -h, h }, { h, h, h }, { -h, h, h }, { -h, -h, h } },
        { { -h, -h, h }, { -h, h, h }, { -h, h, -h }, { -h, -h, -h } },
        { { h, -h, -h }, { h, h, -h }, { h, h, h }, { h, -h, h } },
    };
    for (const auto& side : sides)
        corners.insert(corners.end(), side, side + 4);
    return corners;
}

void BuildRoom(CompositionBuilder& builder, OXAttributeManager& attributes)
{
    OXMaterial* stone = Matte(builder, "Stone", NuColor(0.85f, 0.85f, 0.8f, 1.0f));
    builder.Object("Room Floor", NuVector(),
                   Quads(builder, "Room Floor",
                                 { { RoomLeft, 0, RoomFront }, { RoomLeft, 0, RoomBack }, { RoomRight, 0, RoomBack },
                                   { RoomRight, 0, RoomFront } },
                                 stone));
    builder.Object("Back Wall", NuVector(),
                   Quads(builder, "Back Wall",
                                 { { RoomLeft, 0, RoomBack }, { RoomLeft, WallHeight, RoomBack },
                                   { RoomRight, WallHeight, RoomBack }, { RoomRight, 0, RoomBack } },
                                 stone));
    OX3dEntity* caster =
        builder.Object("Caster", CasterAt, Quads(builder, "Caster", Box(CasterHalf), Matte(builder, "Red", NuColor(0.9f, 0.15f, 0.1f, 1.0f))));
    // The box is tied to the shadow by this attribute alone; no input set on the block below names
    // it.
    caster->SetAttribute(attributes.GetAttributeTypeByName("Shadow Stencil Caster"));

    OXLight* lamp = Light(builder, "Lamp", LampAt);
    auto* shadow = builder.Make<OXMaterial>(OXCID_MATERIAL, "Shadow");
    // With these blend factors the alpha of 0.6 keeps 0.4 of what is already drawn. A white pixel
    // becomes 0.4 in red and green and 0.46 in blue (0.1 * 0.6 + 0.4), so the shadow darkens with
    // a slight blue tint.
    shadow->SetDiffuse(NuColor(0.0f, 0.0f, 0.1f, 0.6f));
    shadow->EnableAlphaBlend(1);
    shadow->SetSourceBlend(BlendSourceAlpha);
    shadow->SetDestBlend(BlendInverseSourceAlpha);
    // The lamp owns the script, so the block finds its light as its owner and needs no input for
    // it.
    OXBehavior* shadows = Started(builder, lamp, ShadowStencilBlockGuid);
    builder.Value(shadows, 0, 20.0f);
    // Objects are handed to a block's input by their ID, here and for the flare and the fog.
    builder.Value(shadows, 1, shadow->GetID());
}

void BuildFlare(CompositionBuilder& builder)
{
    OXLight* sun = Light(builder, "Sun", SunAt);
    // Replaces the white set by Light, so that the second lamp brightens the room only a little.
    sun->SetColor(NuColor(0.3f, 0.3f, 0.25f, 1.0f));
    auto* flares = builder.Make<OXDataArray>(OXCID_DATAARRAY, "Flares");
    // An index of -1 appends, so the order of these calls fixes the column numbers 0 to 6 that the
    // rows below are filled by.
    flares->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Rectangle", OXTYPE_RECT);
    flares->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Position");
    flares->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Colour", OXTYPE_COLOR);
    flares->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Size", OXTYPE_2DVECTOR);
    flares->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Rotation");
    flares->InsertColumn(-1, OX_ARRAYTYPE_INT, "Fade In");
    flares->InsertColumn(-1, OX_ARRAYTYPE_INT, "Fade Out");
    // The parts in which the flares differ; the rectangle, the rotation and the fades are the same
    // in each row.
    struct Flare
    {
        float Position;
        NuColor Colour;
        float Size;
    };
    const Flare rows[] = {
        { 1.0f, NuColor(1.0f, 0.95f, 0.7f, 1.0f), 1.0f },
        { 0.55f, NuColor(0.3f, 0.6f, 1.0f, 0.8f), 0.35f },
        { 0.2f, NuColor(0.4f, 1.0f, 0.4f, 0.7f), 0.25f },
        { -0.5f, NuColor(1.0f, 0.4f, 0.8f, 0.8f), 0.5f },
    };
    for (const Flare& flare : rows) {
        // The count taken before AddRow is the index of the row about to be added: 0 for the first
        // flare, 3 for the last.
        const int row = flares->GetRowCount();
        flares->AddRow();
        const NuRect whole;
        // The size column holds a 2D vector, so the single size is written twice to keep the flare
        // square.
        const float size[2] = { flare.Size, flare.Size };
        const int instant = 0;
        flares->SetElementValue(row, 0, &whole, sizeof(whole));
        flares->SetElementValue(row, 1, &flare.Position, sizeof(float));
        flares->SetElementValue(row, 2, &flare.Colour, sizeof(NuColor));
        flares->SetElementValue(row, 3, size, sizeof(size));
        const float rotation = 0.0f;
        flares->SetElementValue(row, 4, &rotation, sizeof(rotation));
        flares->SetElementValue(row, 5, &instant, sizeof(instant));
        flares->SetElementValue(row, 6, &instant, sizeof(instant));
    }
    OXTexture* glow = builder.Picture("Flare Glow", 32, 32, [](int x, int y) {
        // 15.5 is the middle of 32 pixels, which makes the glow symmetric: dx runs from about
        // -0.97 to 0.97. The fall is squared for a soft edge: pixel (15, 15) gets an alpha of 232,
        // while a corner, more than 1 from the middle, is held at 0.
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
        const float fall = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        return Argb(fall * fall, 1.0f, 1.0f, 1.0f);
    });
    // The glow lives in its alpha, which the default texture format cuts to
    // one bit (a blocky disc): it asks for eight.
    glow->SetDesiredVideoFormat(_32_ARGB8888);
    OXBehavior* lensFlare = Started(builder, sun, LensFlareBlockGuid);
    builder.Value(lensFlare, 0, flares->GetID());
    builder.Value(lensFlare, 1, glow->GetID());
    const float scale[2] = { 1.2f, 1.2f };
    builder.Value(lensFlare, 2, scale);
}

void BuildBasin(CompositionBuilder& builder)
{
    OXMaterial* earth = Matte(builder, "Earth", NuColor(0.55f, 0.45f, 0.3f, 1.0f));
    // The depth is negated, so the floor of the pit lies below y = 0 and its rim at y = 0.
    const float l = BasinLeft, r = BasinRight, f = BasinFront, b = BasinBack, d = -BasinDepth;
    OX3dEntity* basin = builder.Object(
        "Basin", NuVector(),
        Quads(builder, "Basin",
                      { // the pit's floor, then its four walls seen from inside
                        { l, d, f }, { l, d, b }, { r, d, b }, { r, d, f },
                        { l, d, b }, { l, 0, b }, { r, 0, b }, { r, d, b },
                        { l, d, f }, { l, 0, f }, { l, 0, b }, { l, d, b },
                        { r, d, b }, { r, 0, b }, { r, 0, f }, { r, d, f },
                        { r, d, f }, { r, 0, f }, { l, 0, f }, { l, d, f } },
                      earth));
    // The fog block takes a group, so the basin is wrapped in one although it is the only member.
    auto* group = builder.Make<OXGroup>(OXCID_GROUP, "Fogged");
    group->AddObject(basin);
    auto* fog = builder.Make<OXMaterial>(OXCID_MATERIAL, "Fog");
    fog->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    fog->SetEmissive(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Clamping keeps texture coordinates past the ramp's end on its last row; wrapping would bring
    // them back to the black first row.
    fog->SetTextureAddressMode(AddressClamp);
    fog->SetTexture0(builder.Picture("Fog Ramp", 4, 32, [](int, int y) {
        // The ramp runs from opaque black at row 0 to 0xFF8CA5CC at row 31. All four columns are
        // alike, as x is not used.
        const float thickness = static_cast<float>(y) / 31.0f;
        return Argb(1.0f, 0.55f * thickness, 0.65f * thickness, 0.8f * thickness);
    }));
    auto* level = builder.Make<OX3dEntity>(OXCID_3DENTITY, "Fog Level");
    // The middle of the basin at the height of the fog. The entity has no mesh and serves as the
    // place and owner of the fog script.
    const NuVector at(0.5f * (l + r), FogLevel, 0.5f * (f + b));
    level->SetPosition(&at);
    OXBehavior* volumetric = Started(builder, level, VolumetricFogBlockGuid);
    builder.Value(volumetric, 0, fog->GetID());
    builder.Value(volumetric, 1, FogDensity);
    builder.Value(volumetric, 2, group->GetID());
}

OXERROR WriteComposition(OXContext* context, const char* path)
{
    CompositionBuilder builder(context, "Effects Level");
    OXCamera* eye = builder.Camera("Eye", EyeAt, LookedAt, 1.1f);
    eye->SetAspectRatio(ShotWidth, ShotHeight);
    eye->SetNearClip(1.0f);
    eye->SetFarClip(200.0f);
    BuildRoom(builder, *context->GetAttributeManager());
    BuildFlare(builder);
    BuildBasin(builder);
    // Faults are only printed; the result of the program follows Save alone, so read the output as
    // well as the exit code.
    for (const std::string& fault : builder.Faults())
        std::printf("%s\n", fault.c_str());
    return builder.Save(path);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    // Exit codes: 2 for missing arguments, 1 when the context or the save fails, 0 when the file
    // is written.
    if (argumentCount < 4) {
        std::printf("usage: WriteEffectsComposition <composition> <render engines> <building blocks> [stopped]\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    // Must come before WriteComposition, whose scripts depend on it. Any other fourth argument is
    // ignored.
    Stopping = argumentCount > 4 && std::string(arguments[4]) == "stopped";
    const OXERROR written = WriteComposition(context, arguments[1]);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
