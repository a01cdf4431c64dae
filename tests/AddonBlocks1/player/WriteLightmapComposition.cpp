// Writes the composition that the player plays to show the lightmap (see
// LightmapComposition.h). With "baked" after the folders, the lightmap is
// baked here and saved with the composition, whose script then only turns
// the block on: the player draws the loaded lightmap without baking.
#include <cstdio>
#include <string>
#include <vector>

#include "CompositionBuilder.h"
#include "LightmapBlocks.h"
#include "LightmapComposition.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "StubRenderContext.h"

namespace {

using namespace lightmapcomposition;

// Builds a floor, a box and a lamp seen from above, with one script for the lightmap block and one
// for a decal block sprayed onto the floor. The local Builder adds shorthands for meshes, groups
// and started blocks, and the enums give the positions of the block inputs. When baking here, the
// order matters: the inputs are set, the block runs over a stand-alone render context, the file is
// saved, and only then is the block told that it is deleted.
constexpr int OnInput = 0;
constexpr int GenerateInput = 2;
constexpr OXGUID CreateDecalGuid(0x27B71ADA, 0x22191538);
// The order must match the inputs of the decal block, since the values serve as input indices.
// Offset and backface are not set here.
enum DecalParameters { FrustumParameter, MaterialParameter, OffsetParameter, BackfaceParameter, PrelitParameter };
// Input indices of the lightmap block. Occluders keep their place in the count but are not set
// here.
enum Parameters { ReceiversParameter, OccludersParameter, LightsParameter, ResolutionParameter };

class Builder : public compose::CompositionBuilder
{
public:
    explicit Builder(OXContext* context) : compose::CompositionBuilder(context, "Lightmap Level") {}

    OXMaterial* Flat(const char* name, const NuColor& color)
    {
        // The qualifier is needed: this Flat hides the base's, so a plain call with four arguments
        // would not compile.
        return compose::CompositionBuilder::Flat(name, color, 1.0f, false);
    }

    // A square centred on the origin at y = 0, with sides of twice half, split into two faces.
    OXMesh* Floor(const char* name, float half, OXMaterial* material)
    {
        return Mesh(name,
                    { NuVector(-half, 0, -half), NuVector(-half, 0, half), NuVector(half, 0, half),
                      NuVector(half, 0, -half) },
                    { 0, 1, 2, 0, 2, 3 }, material);
    }

    // The lightmap block's receivers and lights are given as groups, so even a single floor or
    // lamp goes into one.
    OXGroup* Group(const char* name, OXBeObject* member)
    {
        auto* group = Make<OXGroup>(OXCID_GROUP, name);
        if (group)
            group->AddObject(member);
        return group;
    }

    // A script of the owner starts with the scene and fires the block's
    // input.
    OXBehavior* Started(OXBeObject* director, OXGUID guid, int input)
    {
        // Each call opens a script of its own on the director. The faults are printed before
        // returning because the script's builder ends with this function.
        compose::GraphBuilder script = Script(director);
        OXBehavior* block = script.Block(guid);
        script.Start(block, input);
        for (const std::string& fault : script.Faults())
            std::printf("not made: %s\n", fault.c_str());
        return block;
    }
};

// The render engine's ambient colour of a new render context, which the
// player's keeps.
class PlayerAmbientContext : public StubRenderContext
{
public:
    using StubRenderContext::StubRenderContext;
    // A dark grey, 15 of 255 in each channel. A bake with another ambient colour would differ from
    // one made in the player.
    uint32_t GetAmbientLight() override { return 0xFF0F0F0Fu; }
};

// Bakes as the player would at the start, over a render context with the
// player's ambient colour; the result texture joins the file.
void BakeHere(OXContext* context, Builder& builder, OXBehavior& lightmap)
{
    PlayerAmbientContext render(context, "Baking");
    // The context points at a local object from here on, so the pointer is cleared below before
    // render goes out of scope.
    context->GetBehaviorContext().CurrentRenderContext = &render;
    // Sent by hand because no player runs here. Its counterpart, the deleted message, follows in
    // WriteComposition after the save.
    lightmap.CallCallbackFunction(BehaviorCreatedMessage);
    // The script itself only fires "On" when baked, so the generating input is activated directly
    // and the block is run once.
    lightmap.ActivateInput(GenerateInput, 1);
    lightmap.ExecuteFunction();
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    // The baked texture is looked up by name, so renaming the floor would lose it. If it is
    // missing, a line is printed and the composition is still saved, without a lightmap.
    if (OXObject* texture = context->GetObjectByNameAndClass("Floor - face 0", OXCID_TEXTURE))
        builder.Keep(texture);
    else
        std::printf("nothing baked\n");
}

OXERROR WriteComposition(OXContext* context, const char* path, bool baked)
{
    Builder builder(context);
    auto* eye = builder.Make<OXCamera>(OXCID_CAMERA, "Eye");
    const NuVector eyeAt(0.0f, EyeHeight, 0.0f);
    const NuVector down(0.0f, -1.0f, 0.0f);
    // The camera looks straight down, so up cannot be the y axis, which would be parallel to the
    // view; z is used instead.
    const NuVector up(0.0f, 0.0f, 1.0f);
    eye->SetPosition(&eyeAt);
    eye->SetOrientation(&down, &up);
    eye->SetFov(EyeFov);
    eye->SetAspectRatio(ShotWidth, ShotHeight);

    auto* lamp = builder.Make<OXLight>(OXCID_LIGHT, "Lamp");
    lamp->SetType(1);
    lamp->SetPosition(&LampAt);
    lamp->SetRange(40.0f);
    lamp->SetColor(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    lamp->SetConstantAttenuation(1.0f);
    lamp->SetLinearAttenuation(0.0f);
    lamp->SetQuadraticAttenuation(0.0f);

    OX3dEntity* floor =
        builder.Object("Floor", NuVector(), builder.Floor("Floor", FloorHalf, builder.Flat("Floor", NuColor(1, 1, 1))));
    builder.Object("Box", BoxAt, builder.Box("Box", BoxHalf, builder.Flat("Box", NuColor(0.9f, 0.1f, 0.1f))));

    // A baked file only turns the block on; otherwise its script generates the lightmap when the
    // player starts.
    OXBehavior* lightmap =
        builder.Started(builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director"), LightmapBlockGuid,
                        baked ? OnInput : GenerateInput);
    builder.Value(lightmap, ReceiversParameter, builder.Group("Receivers", floor)->GetID());
    builder.Value(lightmap, LightsParameter, builder.Group("Lights", lamp)->GetID());
    builder.Value(lightmap, ResolutionParameter, 8.0f);

    auto* sprayer = builder.Make<OXCamera>(OXCID_CAMERA, "Sprayer");
    sprayer->SetPosition(&SprayerAt);
    sprayer->SetOrientation(&down, &up);
    sprayer->SetFov(SprayerFov);
    sprayer->SetAspectRatio(1, 1);
    sprayer->SetNearClip(0.5f);
    sprayer->SetFarClip(10.0f);
    // The floor owns the decal's script, while the sprayer camera is passed as the frustum.
    OXBehavior* decal = builder.Started(floor, CreateDecalGuid, 0);
    builder.Value(decal, FrustumParameter, sprayer->GetID());
    builder.Value(decal, MaterialParameter, builder.Flat("Paint", NuColor(0.1f, 0.9f, 0.2f))->GetID());
    builder.Value(decal, PrelitParameter, 0);
    // Baking waits until the inputs are set and comes before Save, so that the texture it keeps is
    // written to the file.
    if (baked)
        BakeHere(context, builder, *lightmap);
    const OXERROR written = builder.Save(path);
    // Sent after Save, so whatever the block lets go of on this message is still there while the
    // file is written.
    if (baked)
        lightmap->CallCallbackFunction(BehaviorDeletedMessage);
    return written;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteLightmapComposition <composition> <render engines> <building blocks> [baked]\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    // Read after the folder arguments; any other word leaves the baking to the player.
    const bool baked = argumentCount > 4 && std::string(arguments[4]) == "baked";
    const OXERROR written = WriteComposition(context, arguments[1], baked);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
