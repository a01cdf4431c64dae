/*
 * Ties each block's authoring data to the function that builds it. A row of the table gives the
 * name, description, category and GUID a block is declared with, then the class it applies to, its
 * version and its prototype maker, and one call hands all the rows to the shared registration
 * helper. The makers are stored as function pointers and are not called here, so registering
 * builds no prototype in this code. The trailing fields of a row are optional: an author GUID, and
 * the GUID of a manager, which just "Unlimited Controller" gives.
 */
#include "CharactersDeclarations.h"

#include "BlockDeclaration.h"
#include "CharactersPrototypes.h"
#include "OXFloorManager.h"
#include "PluginInfoRecord.h"

namespace {

// Categories are paths with a slash between levels. The names below are shared by the rows, while
// "IK Position" spells its own path, "Characters/IK", in place.
constexpr const char* AnimationCategory = "Characters/Animation";
constexpr const char* BasicCategory = "Characters/Basic";
constexpr const char* MovementCategory = "Characters/Movement";
// The one category outside "Characters": it files "LOD Character Animation" under optimizations,
// although the block is built and registered with the rest of this library.
constexpr const char* DetailCategory = "Optimizations/Level Of Detail";
// Seventeen of the twenty rows apply to this class. These ids are plain numbers that must agree
// with the engine's own class ids; a wrong one would still compile and declare the block for
// another class.
constexpr OX_CLASSID CharacterClass = 40;
// Used by "Exclude From Animation", whose subject is a single 3D entity and not a whole character.
constexpr OX_CLASSID EntityClass = 33;
constexpr OX_CLASSID BodyPartClass = 42;
// EntityClass, BodyPartClass and this one serve a single row each; this one belongs to "Set
// Blended Animation Factor".
constexpr OX_CLASSID BehavioralClass = 19;
// Rows that name NoAuthor set the author field to zero explicitly. Rows that stop after the
// prototype maker leave it to the default of BlockDeclarationFields, so the two forms are the same
// just as long as that default is zero too.
constexpr OXGUID NoAuthor(0, 0);
// The upper 16 bits hold 2. "Unlimited Controller" is the one row that uses it; the others take
// BlockDefaultVersion.
constexpr uint32_t SecondVersion = 0x00020000;

// Descriptions keep the authoring texts word for word, misspellings included.
const BlockDeclarationFields Declarations[] = {
    { "Animation Synchronizer", "Provides a way to send messages at a specific moment during a character animation.",
      AnimationCategory, OXGUID(0x2C1835EB, 0x68083D54), CharacterClass, BlockDefaultVersion,
      CreateAnimationSynchronizerPrototype, NoAuthor },
    { "Create Blended Animation", "Creates a new animation by merging two exsiting animations.", AnimationCategory,
      OXGUID(0x248A56ED, 0x2C232967), CharacterClass, BlockDefaultVersion, CreateCreateBlendedAnimationPrototype },
    { "Create Blended Animation 2", "Creates a new animation by merging two exsiting animations.", AnimationCategory,
      OXGUID(0x56864D6D, 0x159B5D1E), CharacterClass, BlockDefaultVersion, CreateCreateBlendedAnimation2Prototype },
    { "Exclude From Animation", "Excludes the selected 3D Entity from all taking part in any animation that uses it.",
      AnimationCategory, OXGUID(0x4D3F515B, 0x450C20C6), EntityClass, BlockDefaultVersion,
      CreateExcludeFromAnimationPrototype },
    { "Set Animation Frame", "Places the character in a specified frame of an animation cycle.", AnimationCategory,
      OXGUID(0x0E579636, 0xA3B6E7F0), CharacterClass, BlockDefaultVersion, CreateSetAnimationFramePrototype },
    { "Set Animation Step", "Places the character in a specified frame of an animation cycle.", AnimationCategory,
      OXGUID(0x120127AA, 0x960ADDED), CharacterClass, BlockDefaultVersion, CreateSetAnimationStepPrototype },
    { "Set Bodypart Animation Frame", "Places a character's body part in a specified frame of an animation cycle.",
      AnimationCategory, OXGUID(0x55F045C7, 0x6CB3417B), BodyPartClass, BlockDefaultVersion,
      CreateSetBodypartAnimationFramePrototype },
    { "Set Blended Animation Factor", "Sets the coefficient of interpolation of a blended animation", AnimationCategory,
      OXGUID(0x7AFC20A3, 0x6D367A99), BehavioralClass, BlockDefaultVersion, CreateSetBlendedAnimationFactorPrototype },
    { "Share Character Animation Keys", "Share animations keys of with all characters in a group.", AnimationCategory,
      OXGUID(0x1C0D5E24, 0xDE47B706), CharacterClass, BlockDefaultVersion,
      CreateShareCharacterAnimationKeysPrototype },
    { "Add Animation", "Add an animation to a character.", AnimationCategory, OXGUID(0x6A794228, 0x77197F5E),
      CharacterClass, BlockDefaultVersion, CreateAddAnimationPrototype },
    { "LOD Character Animation", "Sets the level of detail for character animations.", DetailCategory,
      OXGUID(0x200D6501, 0x4CF61E52), CharacterClass, BlockDefaultVersion, CreateLODCharacterAnimationPrototype },
    { "Get Nearest Object", "Finds out which object in a group is closest to a character.", BasicCategory,
      OXGUID(0x4321ABCD, 0x0EEAABDD), CharacterClass, BlockDefaultVersion, CreateGetNearestObjectPrototype,
      NoAuthor },
    { "Set Floor Reference Object", "Sets the bodypart used to represent floor reference for the Character",
      BasicCategory, OXGUID(0x0AD75CCB, 0x0CD1369A), CharacterClass, BlockDefaultVersion,
      CreateSetFloorReferenceObjectPrototype, NoAuthor },
    { "IK Position", "Sets a body part's position using Inverse Kinematics.", "Characters/IK",
      OXGUID(0xBEFC4A32, 0x893ECAD4), CharacterClass, BlockDefaultVersion, CreateIKPositionPrototype, NoAuthor },
    { "Character Controller", "Simple control of a character with 4 animations by joystick or keyboard.",
      MovementCategory, OXGUID(0x12874356, 0x12874356), CharacterClass, BlockDefaultVersion,
      CreateCharacterControllerPrototype, NoAuthor },
    { "Character Go To", "Make the character walk to a given object.", MovementCategory,
      OXGUID(0x11223344, 0xAABBCCDD), CharacterClass, BlockDefaultVersion, CreateCharacterGoToPrototype, NoAuthor },
    { "Character Curve Follow", "Makes a character follow a 3D Curved.", MovementCategory,
      OXGUID(0x4212CABD, 0xEAFBCDA6), CharacterClass, BlockDefaultVersion, CreateCharacterCurveFollowPrototype,
      NoAuthor },
    { "Enhanced Character Curve Follow",
      "Makes a charcter follow all or a specified part of a curve performing a specified animation.",
      MovementCategory, OXGUID(0x785E7760, 0x46EA50B5), CharacterClass, BlockDefaultVersion,
      CreateEnhancedCharacterCurveFollowPrototype, NoAuthor },
    { "Enhanced Character Controller", "Controls a character by using 7 animations reacting to a joystick or keyboard.",
      MovementCategory, OXGUID(0x44433224, 0x12874356), CharacterClass, BlockDefaultVersion,
      CreateEnhancedCharacterControllerPrototype, NoAuthor },
    { "Unlimited Controller", "Controls a character by using animations played in response to messages.",
      MovementCategory, OXGUID(0x59537E89, 0x79D02F25), CharacterClass, SecondVersion,
      CreateUnlimitedControllerPrototype, NoAuthor, FLOOR_MANAGER_GUID },
};

} // namespace

// The array belongs to the caller and is passed straight on, without a null check here.
void RegisterCharactersDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The table is passed as a whole with no separate count, so a new row is picked up without a
    // change here. Its GUID must differ from the others as a pair: "Character Controller" and
    // "Enhanced Character Controller" share their second half and differ in the first.
    RegisterDeclarationRows(declarations, Declarations);
}
