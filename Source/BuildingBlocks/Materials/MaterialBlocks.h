/*
 * Gives the code that registers blocks two ways to reach their prototypes. The setters go through
 * SetterPrototype, which looks up a create function by enumerator, while each remaining block has
 * a create function of its own. Both kinds share one shape: the prototype comes back through the
 * pointer argument and the outcome as an OXERROR.
 */
#pragma once
// The prototypes of the material library's blocks: the material setters
// (one table-driven scheme), the mesh, entity and channel blocks, the
// texture blocks, the mappings and the texture animations.
#include "OXBehaviorPrototype.h"

// The sixteen setters that write one group of settings into a material.
enum class MaterialSetter {
    // The enumerators count from 0 and serve as indices into the table of setter rows, so a new or
    // moved one needs the same change there.
    AlphaTest,
    Ambient,
    BlendModes,
    DestBlend,
    Diffuse,
    Emissive,
    FillMode,
    SpecularPower,
    ShadeMode,
    Specular,
    SrcBlend,
    Texture,
    TextureMag,
    TextureMin,
    BothSided,
    // Must stay last: the table's size is checked against this value plus one.
    ZBuffer,
};
// Returns the create function without calling it; the prototype is built only when the caller
// invokes the result.
OXPrototypeCreateFunction SetterPrototype(MaterialSetter setter);

OXERROR CreateSetLightingModePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetMaterialPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetMaterial3DSpritePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetPrelitColorPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetTransparentPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetWrapModePrototype(OXBehaviorPrototype** prototype);

// The channel blocks share one set of pins and differ in their parameters and in the mesh call.
OXERROR CreateActivateChannelPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateAddChannelPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRemoveChannelPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetChannelDestBlendPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetChannelMaterialPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetChannelSrcBlendPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateChangeTextureSizePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateChangeTextureVideoFormatPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetMipMapTexturePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetMipMapLevelPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetCurrentSlotPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetColorKeyPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateWriteInTexturePrototype(OXBehaviorPrototype** prototype);

OXERROR CreatePlanarMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCylindricalMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSphericalMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCopyMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateEnvironmentMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateScreenMappingPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateMoviePlayerPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateTextureScrollerPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateTextureSinePrototype(OXBehaviorPrototype** prototype);
