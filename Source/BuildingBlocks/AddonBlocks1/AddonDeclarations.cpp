/*
 * Builds the table of block declarations the library offers and hands it to the host's list. Row
 * fills the fields that each block needs, and WithManager and WithVersion wrap a row to set one
 * more field on the copy they return. The finished rows lie in one constant array, which
 * RegisterAddonBlocksDeclarations passes on in array order. Each row's creation function comes
 * from the block's own source and builds the prototype.
 */
#include "AddonDeclarations.h"

#include "BlockDeclaration.h"
#include "CreateDecal.h"
#include "GaugeBlock.h"
#include "LensFlare.h"
#include "LightmapBlocks.h"
#include "OX3dObject.h"
#include "OXInputManager.h"
#include "OXLight.h"
#include "OXSoundManager.h"
#include "PluginInfoRecord.h"
#include "RecordingBlocks.h"
#include "RenderEffectBlocks.h"
#include "ShadowStencil.h"
#include "SystemBlocks.h"
#include "TextureAccessBlocks.h"
#include "TexturePixelBlocks.h"

namespace {

// Category paths are split by slashes; blocks that share a constant here are listed under the same
// path, so changing one text moves each block that uses it.
constexpr const char* LightsCategory = "Lights/FX";
constexpr const char* TextureCategory = "Materials-Textures/Texture";
constexpr const char* ProceduralCategory = "Materials-Textures/Procedural Textures";
// The same class number as Addon2dEntityClass in AddonTextures.h, which the gauge tests its target
// against; the two have to stay equal.
constexpr OX_CLASSID Class2dEntity = 27;
constexpr const char* VisualsCategory = "Visuals/FX";

// Collects the common fields of one block. Two of the texts are adjacent strings of the same type,
// so swapping name and description would compile without complaint; the order is name,
// description, category. A row that gives no version gets BlockDefaultVersion, while "Lens Flare"
// passes its own as the last argument.
BlockDeclarationFields Row(const char* name, const char* description, const char* category, OXGUID guid,
                           OX_CLASSID compatible, OXPrototypeCreateFunction create,
                           uint32_t version = BlockDefaultVersion)
{
    // Fields not assigned below, such as NeededManager, keep the defaults of
    // BlockDeclarationFields.
    BlockDeclarationFields fields;
    fields.Version = version;
    fields.Name = name;
    fields.Description = description;
    fields.Category = category;
    fields.Guid = guid;
    fields.CompatibleClass = compatible;
    fields.CreatePrototype = create;
    return fields;
}

// Takes the row by value and returns the changed copy, so it can wrap a Row call inside the table.
// Used for blocks that depend on a manager: "Synchro Recorder" names the input manager and "Set
// Listener Properties" the sound manager.
BlockDeclarationFields WithManager(BlockDeclarationFields fields, OXGUID manager)
{
    fields.NeededManager = manager;
    return fields;
}

constexpr const char* RecordingCategory = "Narratives/Streaming Recording";
constexpr const char* SystemCategory = "Optimizations/System";
constexpr const char* ConfigCategory = "Narratives/Config";

// Replaces the version Row has set, with the same effect as passing it to Row directly. For
// "Gauge" the number matters at run time: its function and callback compare the block's version
// with GaugeVersion and take the older path when it is lower.
BlockDeclarationFields WithVersion(BlockDeclarationFields fields, uint32_t version)
{
    fields.Version = version;
    return fields;
}

// Compositions find a block by its GUID; hosts list the blocks in this
// order, which the library's other blocks join at their places: the
// lightmap blocks follow "ShadowStencil", "Create Decal" follows "Set
// Listener Properties".
const BlockDeclarationFields Declarations[] = {
    Row("Animation Recorder", "Records the Position+Orientation+Scale as an animation.",
        "3D Transformations/Animation", AnimationRecorderGuid, OXCID_BEOBJECT, CreateAnimationRecorderPrototype),
    Row("Copy Buffer to Texture", "Copy a part of the frame buffer to a texture.", TextureCategory,
        CopyBufferToTextureGuid, OXCID_TEXTURE, CreateCopyBufferToTexturePrototype),
    WithManager(Row("Synchro Recorder",
                    "Records some input keys events by putting them in a data array which could used with 'Synchro "
                    "Player' building block.",
                    RecordingCategory, SynchroRecorderGuid, OXCID_BEOBJECT, CreateSynchroRecorderPrototype),
                INPUT_MANAGER_GUID),
    Row("Synchro Player", "Produce streaming events that match the one recorded with 'Synchro Recorder'.",
        RecordingCategory, SynchroPlayerGuid, OXCID_BEOBJECT, CreateSynchroPlayerPrototype),
    Row("Lens Flare", "Renders the Light with a specific 'Light Texture'.", LightsCategory, LensFlareBlockGuid,
        OXCID_LIGHT, CreateLensFlarePrototype, LensFlareVersion),
    Row("Replace Rendering", "Replace the rendering of a mesh's material just before it's rendering.", VisualsCategory,
        ReplaceRenderingBlockGuid, OXCID_3DOBJECT, CreateReplaceRenderingPrototype),
    Row("Combine Texture", "Combine two Textures into one", TextureCategory, CombineTextureGuid, OXCID_TEXTURE,
        CreateCombineTexturePrototype),
    Row("Filter Texture", "Apply a filter matrix to the texture.", TextureCategory, FilterTextureGuid, OXCID_TEXTURE,
        CreateFilterTexturePrototype),
    Row("Water Texture", "Apply a water matrix to the texture.", ProceduralCategory, WaterTextureGuid, OXCID_TEXTURE,
        CreateWaterTexturePrototype),
    Row("Blend Textures", "Blends 2 textures.", ProceduralCategory, BlendTexturesGuid, OXCID_TEXTURE,
        CreateBlendTexturesPrototype),
    Row("Hardware Level", "Activates output depending on the hardware acceleration level of the current driver",
        SystemCategory, HardwareLevelGuid, OXCID_BEOBJECT, CreateHardwareLevelPrototype),
    Row("Volumetric Fog", "Volumetric Fog.", VisualsCategory, VolumetricFogBlockGuid, OXCID_3DENTITY,
        CreateVolumetricFogPrototype),
    Row("ShadowStencil",
        "Use the stencil buffer to create a shadow volume that cast on objects using the ShadowStencil attribute.",
        "Visuals/Shadows", ShadowStencilBlockGuid, OXCID_LIGHT, CreateShadowStencilPrototype),
    Row("Lightmap", "Calculates lightmaps (textures containing lighting and shadows) for a set of objects with a set of "
                    "lights.",
        LightsCategory, LightmapBlockGuid, OXCID_BEOBJECT, CreateLightmapPrototype),
    Row("Static Lightmap", "Generates objects with lightmaps (textures containing lighting and shadows).",
        LightsCategory, StaticLightmapBlockGuid, OXCID_BEOBJECT, CreateStaticLightmapPrototype),
    WithVersion(Row("Gauge", "Displays a progression bar.", "Visuals/2D", GaugeGuid, Class2dEntity,
                    CreateGaugePrototype),
                GaugeVersion),
    Row("Time Settings", "Set All Time Settings", SystemCategory, TimeSettingsGuid, OXCID_BEOBJECT,
        CreateTimeSettingsPrototype),
    Row("Movie Load", "Loads a movie file into a texture or a Sprite.", "Narratives/Object Management", MovieLoadGuid,
        OXCID_TEXTURE, CreateMovieLoadPrototype),
    Row("Pixel Value", "Return the color of a given texture's pixel.", TextureCategory, PixelValueGuid, OXCID_TEXTURE,
        CreatePixelValuePrototype),
    Row("Output To Console", "Displays a string in the Dev console.", "Logics/Strings", OutputToConsoleGuid,
        OXCID_BEOBJECT, CreateOutputToConsolePrototype),
    WithManager(Row("Set Listener Properties", "Controls the listener properties.", "Sounds/Global",
                    SetListenerPropertiesGuid, OXCID_BEOBJECT, CreateSetListenerPropertiesPrototype),
                SOUND_MANAGER_GUID),
    Row("Create Decal", "Create a decal (object+mesh) on the targeted object.", "Mesh Modifications/Creation",
        CreateDecalBlockGuid, OXCID_3DOBJECT, CreateCreateDecalPrototype),
    Row("Set Material Effect", "Enables a special effect on a material.", "Materials-Textures/Basic",
        SetMaterialEffectBlockGuid, OXCID_MATERIAL, CreateSetMaterialEffectPrototype),
    Row("Read Config", "Read Data in a user specific storage place.", ConfigCategory, ReadConfigGuid, OXCID_BEOBJECT,
        CreateReadConfigPrototype),
    Row("Write Config", "Write Data in a user specific storage place.", ConfigCategory, WriteConfigGuid,
        OXCID_BEOBJECT, CreateWriteConfigPrototype),
};

} // namespace

// Row is an ordinary function, so the table may be filled only during the library's static
// initialisation; call this after that, not from another file's static initialiser.
void RegisterAddonBlocksDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // Passes the whole array, so the row count follows from the table itself and a new block needs
    // one more row there and nothing here.
    RegisterDeclarationRows(declarations, Declarations);
}
