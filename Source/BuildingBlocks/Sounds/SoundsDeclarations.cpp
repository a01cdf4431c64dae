/*
 * Describes the sound library to its host and holds the lookups its blocks share. One plug-in
 * record carries the init and exit callbacks, and a table pairs each block's name, category and
 * GUID with the function that creates its prototype. RegisterSoundsDeclarations hands that table
 * over row by row in its written order. SoundsInit adds the enumeration that the sound type block
 * uses for its parameter, and SoundsExit takes it out again. The small functions at the end find
 * the wave sound or the sound manager for a running block and tell the two block forms apart.
 */
#include "SoundsDeclarations.h"

#include "BlockDeclaration.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXSoundManager.h"
#include "OXWaveSound.h"
#include "PluginInfoRecord.h"
#include "SoundsBlocks.h"

namespace {

constexpr const char* BasicCategory = "Sounds/Basic";
// In the table, the rows of this category are compatible with OXCID_BEOBJECT, while the rows of
// the other categories take OXCID_WAVESOUND.
constexpr const char* GlobalCategory = "Sounds/Global";
constexpr const char* PlacementCategory = "Sounds/3D Properties";
constexpr const char* PropertiesCategory = "Sounds/Properties";
constexpr const char* ControlCategory = "Sounds/Control";

// The single record behind SoundsPluginInfo. SoundsInit and SoundsExit are reached through it, so
// they must keep the callback signature.
const PluginInfoFields Info[] = {
    { SOUNDS_PLUGIN_GUID, "Sound building blocks", LumivoreAuthorName, "Sounds", OX_PLUGIN_BUILDINGBLOCKS,
      SoundsInit, SoundsExit },
};

// Fills in what the rows have in common, namely the version, the author and the sound manager's
// GUID, so a row states only what differs.
BlockDeclarationFields SoundBlock(const char* name, const char* description, const char* category, OXGUID guid,
                                  OX_CLASSID compatibleClass, OXPrototypeCreateFunction create)
{
    // The fields are set by position, so this order has to follow the members of
    // BlockDeclarationFields.
    return { name,       description,        category,          guid, compatibleClass, BlockDefaultVersion, create,
             LumivoreAuthorGuid, SOUND_MANAGER_GUID };
}

// The library's blocks in registration order.
const BlockDeclarationFields Declarations[] = {
    SoundBlock("Wave Player",
               "Plays a Wave Sound File, with possible fade in and/or fade out; the fades values are done in seconds;",
               BasicCategory, OXGUID(0x5BDE0E45, 0x2E2107D5), OXCID_WAVESOUND, CreateWavePlayerPrototype),
    SoundBlock("Play Sound Instance", "Plays the totality of a sound once, optionally attaching it to an object.",
               BasicCategory, OXGUID(0x00283A35, 0x38EF6B48), OXCID_WAVESOUND, CreatePlaySoundInstancePrototype),
    SoundBlock("Sound Manager Setup", "Controls the listener properties.", GlobalCategory,
               OXGUID(0x04C05C6A, 0x6454792B), OXCID_BEOBJECT, CreateSoundManagerSetupPrototype),
    SoundBlock("Position Sound", "Attaches a sound to an object.", PlacementCategory, OXGUID(0x4BA42A5B, 0x3CA030DD),
               OXCID_WAVESOUND, CreatePositionSoundPrototype),
    SoundBlock("Set Priority", "Controls the Priority of a sound, either it is playing or not.", PropertiesCategory,
               OXGUID(0x159630E5, 0x5A5A26C6), OXCID_WAVESOUND, CreateSetPriorityPrototype),
    SoundBlock("Set Sound Range", "Control the range of the 3D sound.", PlacementCategory,
               OXGUID(0x27F50A7C, 0x0EE91D0E), OXCID_WAVESOUND, CreateSetSoundRangePrototype),
    SoundBlock("Set Sound Cone Values", "Control the cone shape of the 3D sound.", PlacementCategory,
               OXGUID(0xABF60A8C, 0x0FF91D0D), OXCID_WAVESOUND, CreateSetSoundConeValuesPrototype),
    SoundBlock("Set Sound Type", "Tells if a sound is to be render in background or in 3d space.", PropertiesCategory,
               OXGUID(0x7734470D, 0x23B221F8), OXCID_WAVESOUND, CreateSetSoundTypePrototype),
    SoundBlock("Panning Control", "Sets the panning for a sound, regardless of whether it is playing or not.",
               ControlCategory, OXGUID(0x6A5F17AF, 0x63480864), OXCID_WAVESOUND, CreatePanningControlPrototype),
    SoundBlock("Volume Control", "Controls the volume of a sound, either it is playing or not.", ControlCategory,
               OXGUID(0x33613F21, 0x776B185B), OXCID_WAVESOUND, CreateVolumeControlPrototype),
    SoundBlock("Pitch Control", "Sets the pitch frequency for a sound, regardless of whether it is playing or not.",
               ControlCategory, OXGUID(0x7B7C731E, 0x175B27A3), OXCID_WAVESOUND, CreatePitchControlPrototype),
    SoundBlock("Fade In", "Fades in sound(s).", GlobalCategory, OXGUID(0x742215EA, 0x08A06C46), OXCID_BEOBJECT,
               CreateFadeInPrototype),
    SoundBlock("Fade Out", "Fades out sound(s).", GlobalCategory, OXGUID(0x1B82338F, 0x5A656975), OXCID_BEOBJECT,
               CreateFadeOutPrototype),
    SoundBlock("Set Listener", "Sets the listener of the sound.", GlobalCategory, OXGUID(0x28CD6341, 0x0CAD5793),
               OXCID_BEOBJECT, CreateSetListenerPrototype),
};
// Stops the build when a row is added or dropped without changing the count. The division gives
// the number of rows, as both sizes are in bytes.
static_assert(sizeof(Declarations) / sizeof(Declarations[0]) == 14, "the library declares fourteen blocks");

} // namespace

OXPluginInfo* SoundsPluginInfo(int index) { return PluginInfoOf<Info>(index, InfoIndexRule::SameForAll); }

void RegisterSoundsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}

OXERROR SoundsInit(OXContext* context)
{
    // Without a context or a parameter manager the registration is skipped and OX_OK is still
    // returned, so this case does not count as a failed start.
    if (OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr)
        parameters->RegisterNewEnum(SOUND_TYPE_GUID, "Sound Type", "Background=1,Point=2");
    return OX_OK;
}

OXERROR SoundsExit(OXContext* context)
{
    // Removes the type by the same GUID it was registered with, under the same null checks as in
    // SoundsInit.
    if (OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr)
        parameters->UnRegisterParameterType(SOUND_TYPE_GUID);
    return OX_OK;
}

// A target of another class gives null as well, so callers test the result before using it.
OXWaveSound* TargetSound(const BlockAccess& block) { return OXWaveSound::Cast(block.TargetObject()); }

OXWaveSound* SoundInput(const BlockAccess& block, int index) { return OXWaveSound::Cast(block.ObjectInput(index)); }

// The type of input 0 is enough to decide: in the current forms that have an older one, the first
// input is a fade time, a frequency, a percentage or a volume, not a sound.
bool IsOlderForm(const BlockAccess& block) { return block.InputType(0) == OXTYPE_WAVESOUND; }

// Looks the manager up by the same GUID that SoundBlock writes into each row.
OXSoundManager* SoundManager(const BlockAccess& block) { return block.Find<OXSoundManager>(SOUND_MANAGER_GUID); }
