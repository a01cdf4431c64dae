// Writes the composition in which the player shows the camera, light and
// environment blocks at work: a camera on the -Z side of the centre that a
// "Keyboard Camera Orbit" moves under the arrow keys the test library
// pushes, with "Set Zoom" setting its lens and "Set As Active Camera"
// making it the view; a "Sky Around" of six textures drawn here around
// it; "Set Fog" and "Set Ambient Light Color"; a light whose "Light Color
// Progression" loops to its end colour; and the test library's report of
// all of it every frame.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "NuColor.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXObjectArray.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "ScriptBuilder.h"
#include "SkyScriptBlocks.h"
#include "TestCompositionFile.h"

namespace {

enum OrbitParameters { MoveSpeedParameter = 2, MaxHorizontalParameter = 5, MinVerticalParameter = 6 };
constexpr int OrbitReturnsSetting = 4;

NuColor ColorOf(uint32_t argb) { return NuColor::FromARGB(argb); }

// A side of the sky in its colour, with a grid of lighter lines every 16
// pixels so that a person sees which way it lies.
OXTexture* SideTexture(OXContext* context, int side)
{
    char name[32];
    std::snprintf(name, sizeof(name), "Sky Side %d", side);
    auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
    if (!texture || !texture->Create(SideTextureSize, SideTextureSize, 32, 0))
        return nullptr;
    const uint32_t color = SideColors[side];
    const uint32_t light = 0xFF000000 | (((color & 0xFEFEFE) >> 1) + 0x7F7F7F);
    if (uint8_t* pixels = texture->LockSurfacePtr(-1)) {
        for (int y = 0; y < SideTextureSize; ++y)
            for (int x = 0; x < SideTextureSize; ++x) {
                const uint32_t value = (x % 16 == 0 || y % 16 == 0) ? light : color;
                std::memcpy(pixels + (y * SideTextureSize + x) * 4, &value, 4);
            }
        texture->ReleaseSurfacePtr(-1);
    }
    return texture;
}

bool BuildCameraScript(OXContext* context, OXCamera* camera, OXLight* light, OXTexture* const (&sides)[6])
{
    ScriptBuilder builder(context, camera, "Camera Script");
    OXBehavior* zoom = builder.Block(SetZoomGuid);
    OXBehavior* active = builder.Block(SetAsActiveCameraGuid);
    OXBehavior* orbit = builder.Block(KeyboardCameraOrbitGuid);
    OXBehavior* keys = builder.Block(OrbitKeysGuid);
    OXBehavior* sky = builder.Block(SkyAroundGuid);
    OXBehavior* fog = builder.Block(SetFogGuid);
    OXBehavior* ambient = builder.Block(SetAmbientLightColorGuid);
    OXBehavior* report = builder.Block(SceneReportGuid);
    if (!builder.IsAttached())
        return false;
    builder.Value(zoom, 0, FocalLength);
    builder.Value(orbit, MoveSpeedParameter, OrbitMoveSpeed);
    builder.Value(orbit, MaxHorizontalParameter, OrbitMaxHorizontal);
    builder.Value(orbit, MinVerticalParameter, OrbitMinVertical);
    const int noReturns = 0;
    orbit->SetLocalParameterValue(OrbitReturnsSetting, &noReturns, static_cast<int>(sizeof(noReturns)));
    builder.Text(keys, 0, OrbitKeyScript);
    for (int side = 0; side < 6; ++side)
        builder.Object(sky, side, sides[side]);
    builder.Value(fog, 0, FogMode);
    builder.Value(fog, 1, FogStart);
    builder.Value(fog, 2, FogEnd);
    builder.Value(fog, 4, ColorOf(FogColor));
    builder.Value(ambient, 0, ColorOf(AmbientColor));
    builder.Object(report, 0, camera);
    builder.Object(report, 1, light);
    for (OXBehavior* block : { zoom, active, orbit, keys, sky, fog, ambient, report })
        builder.Start(block);
    return true;
}

bool BuildLightScript(OXContext* context, OXLight* light)
{
    ScriptBuilder builder(context, light, "Light Script");
    OXBehavior* progression = builder.Block(LightColorProgressionGuid);
    if (!builder.IsAttached())
        return false;
    builder.Value(progression, 0, ProgressionMilliseconds);
    builder.Value(progression, 2, NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    builder.Value(progression, 3, NuColor(EndColor[0], EndColor[1], EndColor[2], EndColor[3]));
    builder.Start(progression);
    builder.Link(progression->GetOutput(1), progression->GetInput(1), 1);
    return true;
}

int WriteComposition(OXContext* context, const char* path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Sky Level"));
    OXCamera* camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Orbit Camera"));
    OXLight* light = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Sun"));
    if (!level || !camera || !light)
        return 1;
    context->SetCurrentLevel(level);
    // On the -Z side, looking at the centre, upright.
    camera->SetPosition(0.0f, 0.0f, OrbitStartZ);
    OXTexture* sides[6] = {};
    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{ level, camera, light })
        saved.InsertRear(object);
    for (int side = 0; side < 6; ++side) {
        sides[side] = SideTexture(context, side);
        if (!sides[side])
            return 1;
        level->AddObject(sides[side]);
        saved.InsertRear(sides[side]);
    }
    if (!BuildCameraScript(context, camera, light, sides) || !BuildLightScript(context, light))
        return 1;
    level->AddObject(camera);
    level->AddObject(light);
    const OXERROR written = SaveTestComposition(context, path, saved);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::printf("usage: WriteSkyComposition <composition> <render engines folder> <building blocks folder> "
                    "<managers folder>\n");
        return 2;
    }
    OXStartUp();
    OXPluginManager* plugins = OXGetPluginManager();
    for (int folder = 2; folder <= 4; ++folder)
        plugins->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}
