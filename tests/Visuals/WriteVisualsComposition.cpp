// Writes the compositions that the player plays to show the visual blocks
// at work: the shadows, mirror and score (see VisualsComposition.h), or,
// with "effects", the screen-wide and moving effects: a cube moving along
// x under a "Global Blur" with a "Motion Blur" smear and a "Solid Trail", a
// ball laying a "Mark System" trail as it moves, a curve drawn as a tube, a
// sprite playing its slots, a cloud of "Vertex Render" lights and a
// "Texture Render" filling the cube map a reflective ball shows.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "CompositionBuilder.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXSprite.h"
#include "OXStructHelper.h"
#include "OXTexture.h"
#include "VisualsComposition.h"
#include "VisualsWatchBlocks.h"

namespace {

using namespace visualscomposition;

// Blocks are made from these identifiers, and main parses the plugin folders before it calls
// either writer.
constexpr OXGUID PlanarShadowGuid(0x731072FA, 0x56CF087F);
constexpr OXGUID ShadowCasterGuid(0x0718360B, 0x71E5002F);
constexpr OXGUID SimpleShadowGuid(0x79B95ED0, 0x3E4A01F5);
constexpr OXGUID ReflectionGuid(0x44FE1B3C, 0x29BA3445);
constexpr OXGUID ScoreGuid(0x0FC45543, 0x55B012C3);
constexpr OXGUID DeclareFloorsGuid(0x8E43CD12, 0x98DC215D);
constexpr OXGUID GlobalBlurGuid(0x37F1163D, 0x35AD3E6B);
constexpr OXGUID MotionBlurGuid(0x06D0B04B, 0x1D4EA106);
constexpr OXGUID SolidTrailGuid(0xD00D010A, 0xE00D010A);
constexpr OXGUID MarkSystemGuid(0x09A06075, 0x760A4720);
constexpr OXGUID RenderCurveGuid(0x215C7794, 0x7AC40F5D);
constexpr OXGUID MoviePlayerGuid(0x4C1D16AC, 0x1877604A);
constexpr OXGUID VertexRenderGuid(0xCC030377, 0x897AAAAA);
constexpr OXGUID TextureRenderGuid(0x67FC7084, 0x141154F7);

using Builder = compose::CompositionBuilder;

// Prints each fault the builder gathered, then saves only if the builder calls itself complete.
// Otherwise no save is attempted and the caller gets OXERR_INVALIDPARAMETER. Both writers end
// here, so an incomplete scene shows as exit code 1 of main.
OXERROR SaveWhole(Builder& builder, const char* path)
{
    for (const std::string& fault : builder.Faults())
        std::printf("not made: %s\n", fault.c_str());
    return builder.IsComplete() ? builder.Save(path) : OXERR_INVALIDPARAMETER;
}

// White at its edge, dark in the middle: what the simple shadow multiplies
// the grounds by.
OXTexture* Blob(Builder& builder)
{
    auto* blob = builder.Make<OXTexture>(OXCID_TEXTURE, "Blob");
    constexpr int Size = 32;
    blob->Create(Size, Size, 32, 0);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Half a pixel is added to sample each pixel at its centre, which keeps the blob
            // symmetric: x = 0 gives -0.484 and x = 31 gives +0.484.
            const float dx = (x + 0.5f) / Size - 0.5f;
            const float dy = (y + 0.5f) / Size - 0.5f;
            // Doubled, the distance is 1 at the middle of each edge, so the dark disc just fits
            // the texture. The corners reach about 1.37 and fall to the white branch below.
            const float distance = std::sqrt(dx * dx + dy * dy) * 2.0f;
            // Light rises with the square of the distance, from 0.15 at the centre to 1 at the
            // rim, so no step shows where the disc meets the white. Half way out it is 0.15 + 0.85
            // * 0.25 = 0.3625, which becomes level 92.
            const float light = distance >= 1.0f ? 1.0f : 0.15f + 0.85f * distance * distance;
            // Light never exceeds 1, so the level stays within 255 and the shifts below cannot run
            // into one another.
            const auto level = static_cast<uint32_t>(light * 255.0f);
            blob->SetPixel(x, y, 0xFF000000u | level << 16 | level << 8 | level, 0);
        }
    return blob;
}

// Draws one digit into slot 0 of a sprite of its own, asking DigitInk about each pixel. The
// screenshot test tells ink from ground by brightness: the ink sums to 255 + 255 + 64 = 574, above
// its limit of 500, and the ground to 3 * 32 = 96, below its limit of 200. New colours must keep
// to both limits.
OXSprite* Digit(Builder& builder, int digit)
{
    const std::string name = "Score" + std::to_string(digit);
    auto* sprite = builder.Make<OXSprite>(OXCID_SPRITE, name.c_str());
    sprite->CreateImage(DigitWidth, DigitHeight, 32, 0);
    for (int y = 0; y < DigitHeight; ++y)
        for (int x = 0; x < DigitWidth; ++x)
            sprite->SetPixel(x, y, DigitInk(digit, x, y) ? 0xFFFFFF40u : 0xFF202020u, 0);
    sprite->RestoreInitialSize();
    return sprite;
}

// Builds the scene that the screenshot test measures. Each effect has its own group of objects, at
// places taken from VisualsComposition.h. A block is first put in its owner's script and only then
// given its input values.
OXERROR WriteComposition(OXContext* context, const char* path)
{
    Builder builder(context, "Visuals Level");
    auto* eye = builder.Make<OXCamera>(OXCID_CAMERA, "Eye");
    eye->SetPosition(&EyeAt);
    eye->LookAt(&EyeLooksAt);
    eye->SetFov(0.9f);

    // The planar shadow.
    OXLight* planeLamp = builder.Lamp("Plane Lamp", PlaneLamp);
    OX3dEntity* floor = builder.Object("Floor", FloorAt, builder.Grid("Floor", 2.0f, 4, builder.Flat("Floor", NuColor(1, 1, 1))));
    OX3dEntity* cube = builder.Object("Cube", CubeAt, builder.Box("Cube", 0.5f, builder.Flat("Cube", NuColor(0.9f, 0.15f, 0.1f))));
    // Nothing else here ties the cube to the floor's block: the only input set on that block is
    // the lamp.
    builder.Mark(cube, "Planar Shadow Object");
    OXBehavior* planar = builder.Block(PlanarShadowGuid);
    builder.Script(floor, { planar });
    // Object inputs are given the object's ID, not a pointer to it.
    builder.Value(planar, 1, planeLamp->GetID());

    // The shadow caster.
    OXLight* casterLamp = builder.Lamp("Caster Lamp", CasterLamp);
    OX3dEntity* receiver =
        builder.Object("Receiver", ReceiverAt, builder.Grid("Receiver", 2.0f, 16, builder.Flat("Receiver", NuColor(0.85f, 0.85f, 0.8f))));
    // The roles are the reverse of the planar shadow's: here the block sits on the object that
    // casts and the mark on the one that receives.
    builder.Mark(receiver, "Shadow Caster Receiver");
    OX3dEntity* caster =
        builder.Object("Caster", CasterAt, builder.Box("Caster", 0.5f, builder.Flat("Caster", NuColor(1.0f, 0.55f, 0.1f))));
    OXBehavior* shadowCaster = builder.Block(ShadowCasterGuid);
    builder.Script(caster, { shadowCaster });
    builder.Value(shadowCaster, 0, casterLamp->GetID());

    // The simple shadow over two grounds.
    OXMaterial* groundSkin = builder.Flat("Ground", NuColor(0.75f, 0.9f, 0.75f));
    // The grounds lie one unit to either side of the ball in x, so its single shadow has to darken
    // both; the test probes it on each. Both names begin with "Ground", the text given to the
    // floor declaring block below.
    builder.Object("Ground A", NuVector(BallAt.x - 1.0f, 0.0f, BallAt.z), builder.Grid("Ground A", 1.0f, 4, groundSkin));
    builder.Object("Ground B", NuVector(BallAt.x + 1.0f, 0.0f, BallAt.z), builder.Grid("Ground B", 1.0f, 4, groundSkin));
    OX3dEntity* ball = builder.Object("Ball", BallAt, builder.Ball("Ball", 0.5f, builder.Flat("Ball", NuColor(1.0f, 0.9f, 0.1f))));
    OXBehavior* simple = builder.Block(SimpleShadowGuid);
    builder.Script(ball, { simple });
    builder.Value(simple, 0, Blob(builder)->GetID());

    // The mirror.
    OX3dEntity* mirror =
        builder.Object("Mirror", MirrorAt, builder.Grid("Mirror", 2.0f, 2, builder.Flat("Mirror", NuColor(0.55f, 0.6f, 0.8f), 0.5f)));
    OX3dEntity* mirrored =
        builder.Object("Mirrored", MirroredAt, builder.Box("Mirrored", 0.4f, builder.Flat("Mirrored", NuColor(0.1f, 0.9f, 0.2f))));
    builder.Mark(mirrored, "Reflected Object");
    builder.Script(mirror, { builder.Block(ReflectionGuid) });

    // The director: floors, score and the watch.
    auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
    OXBehavior* declare = builder.Block(DeclareFloorsGuid);
    OXBehavior* score = builder.Block(ScoreGuid);
    OXBehavior* watch = builder.Block(VisualsWatchGuid);
    builder.Script(director, { declare, score, watch });
    builder.Text(declare, 0, "Ground");
    // The test reads single pixels at offsets from ScoreX and ScoreY and expects a 4 followed by a
    // 2, so a change of ScoreShown needs new points there.
    builder.Value(score, 0, ScoreX);
    builder.Value(score, 1, ScoreY);
    builder.Value(score, 2, ScoreShown);
    OXSprite* digits[10];
    for (int digit = 0; digit < 10; ++digit)
        digits[digit] = Digit(builder, digit);
    // Only the sprite of 0 is handed over; the others carry the same name with their own digit at
    // the end. All ten are made before the callback runs, and a failure is printed without
    // stopping the save.
    score->SetLocalParameterObject(0, digits[0]);
    if (score->CallCallbackFunction(OXCB_SETTINGSEDITED) != 0)
        std::printf("the digits were not found\n");

    // A probe is an entity with a position and no mesh, so it adds nothing to the picture. The
    // test looks probes up by name in the log and compares their number with Probes(): two of the
    // same name would count as one, and a name that does not begin with "Probe " would be missed.
    for (const Probe& probe : Probes()) {
        auto* entity = builder.Make<OX3dEntity>(OXCID_3DENTITY, probe.Name);
        entity->SetPosition(&probe.Position);
    }
    return SaveWhole(builder, path);
}


// Builds the second scene, seen from a fixed eye. The picture test counts the pixels of the tube
// and of the chrome ball in fixed rectangles, so moving the eye, the curve or that ball means
// choosing new rectangles there.
OXERROR WriteEffectsComposition(OXContext* context, const char* path)
{
    Builder builder(context, "Visuals Level");
    auto* eye = builder.Make<OXCamera>(OXCID_CAMERA, "Eye");
    const NuVector eyeAt(0.0f, 9.0f, -13.0f);
    const NuVector looksAt(0.0f, 0.0f, 1.0f);
    eye->SetPosition(&eyeAt);
    eye->LookAt(&looksAt);
    eye->SetFov(0.9f);
    builder.Object("Ground", NuVector(0.0f, -0.05f, 1.0f), builder.Grid("Ground", 7.0f, 8, builder.Flat("Ground", NuColor(0.3f, 0.35f, 0.3f))));

    // A cube moving along x: blurred, smeared and trailed.
    OX3dEntity* cube = builder.Object("Mover", NuVector(-5.0f, 1.0f, -2.0f),
                                      builder.Box("Mover", 0.5f, builder.Flat("Mover", NuColor(0.95f, 0.2f, 0.1f))));
    // Each of the three moving objects gets a mover block of its own, made from the same
    // identifier.
    OXBehavior* moveCube = builder.Block(VisualsMoverGuid);
    OXBehavior* motion = builder.Block(MotionBlurGuid);
    builder.Script(cube, { moveCube, motion });
    builder.Value(motion, 0, 10);

    // A stick moving along x nearer the eye, leaving a glowing ribbon.
    OX3dEntity* stick = builder.Object("Stick", NuVector(-5.0f, 1.0f, -4.5f),
                                       builder.Box("Stick", 0.4f, builder.Flat("Stick", NuColor(0.2f, 0.6f, 1.0f))));
    OXBehavior* moveStick = builder.Block(VisualsMoverGuid);
    OXBehavior* trail = builder.Block(SolidTrailGuid);
    builder.Script(stick, { moveStick, trail });
    builder.Value(trail, 2, NuColor(0.2f, 0.6f, 1.0f, 1.0f));

    // A ball rolling along x that lays a trail of marks under it.
    OX3dEntity* roller = builder.Object("Roller", NuVector(-5.0f, 0.4f, 3.5f),
                                        builder.Ball("Roller", 0.4f, builder.Flat("Roller", NuColor(1.0f, 0.9f, 0.2f))));
    OXBehavior* moveBall = builder.Block(VisualsMoverGuid);
    OXBehavior* marks = builder.Block(MarkSystemGuid);
    builder.Script(roller, { moveBall, marks });
    // This is a setting of the block, not an input, so it is written as a local parameter and
    // announced by the callback. The link and inputs follow afterwards, to meet the block as the
    // setting leaves it.
    const int continuous = 1;
    marks->SetLocalParameterValue(2, &continuous, sizeof(continuous));
    marks->CallCallbackFunction(OXCB_SETTINGSEDITED);
    builder.Link(moveBall, 0, marks, 2);
    // This input follows the mover's output parameter, where the inputs below get fixed values.
    marks->GetInputParameter(0)->SetDirectSource(moveBall->GetOutputParameter(0));
    builder.Value(marks, 1, NuVector(0.0f, 1.0f, 0.0f));
    builder.Value(marks, 3, NuColor(0.1f, 0.1f, 0.1f, 1.0f));
    builder.Value(marks, 4, 0.8f);
    builder.Value(marks, 9, 0.02f);

    // A curve drawn as a tube.
    auto* curve = builder.Make<OXCurve>(OXCID_CURVE, "Path");
    for (const NuVector& at : { NuVector(-4.0f, 0.3f, 6.0f), NuVector(-1.5f, 1.5f, 5.0f), NuVector(1.5f, 0.3f, 6.5f),
                                NuVector(4.0f, 1.5f, 5.5f) }) {
        auto* point = builder.Make<OXCurvePoint>(OXCID_CURVEPOINT, "Path Point");
        point->SetPosition(&at);
        curve->AddControlPoint(point);
    }
    // Both calls wait until all four control points are in, and the line mesh is made from the
    // updated curve.
    curve->Update();
    curve->CreateLineMesh();
    OXBehavior* tube = builder.Block(RenderCurveGuid);
    builder.Script(curve, { tube });
    // At full brightness this purple is about 178, 76, 229. The test counts pixels with red above
    // 120, green below 110 and blue above 170, so another colour has to stay inside those limits.
    builder.Value(tube, 0, builder.Flat("Tube", NuColor(0.7f, 0.3f, 0.9f))->GetID());
    builder.Value(tube, 1, Nu2DVector(0.25f, 0.25f));
    builder.Value(tube, 6, 8);
    const int tubeMode = 2;
    tube->SetLocalParameterValue(0, &tubeMode, sizeof(tubeMode));

    // A sprite playing its four slots.
    auto* movie = builder.Make<OXSprite>(OXCID_SPRITE, "Movie");
    // The slots must exist before the loop makes an image in each by its number.
    movie->SetSlotCount(4);
    const uint32_t frames[4] = { 0xFFE04040u, 0xFF40E040u, 0xFF4040E0u, 0xFFE0E040u };
    for (int slot = 0; slot < 4; ++slot) {
        movie->CreateImage(24, 24, 32, slot);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                movie->SetPixel(x, y, (x / 6 + y / 6) % 2 ? frames[slot] : 0xFF202020u, slot);
    }
    movie->RestoreInitialSize();
    OXBehavior* player = builder.Block(MoviePlayerGuid);
    builder.Script(movie, { player });
    builder.Value(player, 0, 400.0f);

    // A cloud of lights in the shape of a ball.
    OX3dEntity* cloud = builder.Object("Cloud", NuVector(4.5f, 1.5f, 2.0f),
                                       builder.Ball("Cloud", 0.9f, builder.Flat("Cloud", NuColor(1.0f, 1.0f, 1.0f))));
    OXBehavior* lights = builder.Block(VertexRenderGuid);
    builder.Script(cloud, { lights });
    builder.Value(lights, 1, 0.12f);

    // A ball reflecting the cube map rendered from its centre every frame.
    auto* reflection = builder.Make<OXTexture>(OXCID_TEXTURE, "Reflection");
    // A cube map needs six square faces of one size, so every slot is filled before the texture is
    // declared to be one.
    reflection->SetSlotCount(6);
    for (int face = 0; face < 6; ++face)
        reflection->Create(64, 64, 32, face);
    reflection->SetCubeMap(1);
    OXMaterial* chrome = builder.Flat("Chrome", NuColor(1.0f, 1.0f, 1.0f));
    // The probe sits inside the ball: one-sided, the ball leaves the probe's
    // view to the scene around it.
    chrome->SetTwoSided(0);
    chrome->SetTexture0(reflection);
    chrome->SetEffect(1);
    const int32_t cubeReflect = 31;
    // The parameter is asked for after the effect is set, since it belongs to that effect. Without
    // one the value is skipped and the ball is still made.
    if (OXParameter* generator = chrome->GetEffectParameter())
        generator->SetValue(&cubeReflect, static_cast<int>(sizeof(cubeReflect)));
    // One constant places both the ball and its probe, so the map is rendered from the ball's
    // exact centre. Moving them apart would shift the reflection.
    const NuVector chromeAt(0.0f, 1.2f, 1.0f);
    builder.Object("Chrome", chromeAt, builder.Ball("Chrome", 1.0f, chrome));
    auto* probe = builder.Make<OXCamera>(OXCID_CAMERA, "Chrome Probe");
    probe->SetPosition(&chromeAt);
    // The texture bears a script itself, and it is the one object this function adds to the level
    // by hand.
    builder.Level()->AddObject(reflection);
    OXBehavior* render = builder.Block(TextureRenderGuid);
    builder.Script(reflection, { render });
    builder.Value(render, 0, probe->GetID());
    // The background is about 51, 102, 255, inside the test's limits for the reflection: red below
    // 110, green below 140 and blue above 180.
    builder.Value(render, 1, NuColor(0.2f, 0.4f, 1.0f, 1.0f));
    // The block's output leads back to its own input, which keeps the map rendered frame after
    // frame.
    builder.Link(render, 0, render, 0, 1);

    // The director: the blur over the whole screen and the watch.
    auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
    OXBehavior* blur = builder.Block(GlobalBlurGuid);
    OXBehavior* watch = builder.Block(VisualsWatchGuid);
    builder.Script(director, { blur, watch });
    builder.Value(blur, 0, builder.Flat("Blur", NuColor(0.05f, 0.05f, 0.12f))->GetID());
    return SaveWhole(builder, path);
}

} // namespace

// Takes the file to write, two plugin folders and an optional word. Only the exact word "effects"
// chooses the second scene; anything else gives the first. Returns 2 on wrong usage, 1 when there
// is no context or the save fails, and 0 once the file is saved.
int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteVisualsComposition <composition> <render engines> <building blocks>\n");
        return 2;
    }
    OXStartUp();
    // Arguments 2 and 3 are the plugin folders. They are parsed before the context is made.
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const bool effects = argumentCount > 4 && std::string(arguments[4]) == "effects";
    const OXERROR written =
        effects ? WriteEffectsComposition(context, arguments[1]) : WriteComposition(context, arguments[1]);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
