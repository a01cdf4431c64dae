// The character library as the engine loads it: its one info for every
// index, its twenty declarations in the library's order with the
// prototypes they build, and the two hidden enumerations of each context.
#include "CharactersFixture.h"
#include "DeclarationTable.h"
#include "NuSharedLibrary.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXFloorManager.h"
#include "OXObjectDeclaration.h"
#include "OXParameterLocal.h"
#include "OXSceneParameterTypes.h"

namespace {

using namespace characterstest;

// Finds the library's entry in the plugin manager, and must equal the GUID in the info the library
// hands out.
constexpr OXGUID CharactersPluginGuid(0x32DE5087, 0x0CA56355);
// This and the next are the two enumerations the library registers itself; the last two tests
// follow them through registration and removal.
constexpr OXGUID TransitionType(0x70E63B54, 0x23C4347C);
constexpr OXGUID PlayModeType(0x0C763303, 0x2B8F4F38);
// The author GUID expected of the declarations.
constexpr OXGUID Lumivore(0x4C554D49, 0x564F5245);
// From here on, parameter types the expected table refers to, which the library uses but the tests
// here don't check for registration.
constexpr OXGUID AnimationType(0x5BFA474D, 0x19E60236);
constexpr OXGUID BodyPartType(0x4BA1010E, 0x7ABD6D02);
constexpr OXGUID ChainType(0x305B4E1C, 0x3DA07AE6);
constexpr OXGUID EntityType(0x5B8A05D5, 0x31EA28D4);
constexpr OXGUID CurveType(0x1072130B, 0x1F9572BA);

// Adds only the way to the library's plugin entry; context and loading come from the harness.
class CharactersPluginTest : public CharactersTest
{
protected:
    // Looks the entry up afresh on each call, within the building block category. A caller that
    // reads through the result has to allow for null, as the last test does.
    OXPluginEntry* Entry() { return OXGetPluginManager()->FindComponent(CharactersPluginGuid, OX_PLUGIN_BUILDINGBLOCKS); }
};

// Talks to the library through its exported functions instead of the plugin manager, to see what
// the engine sees when it asks for the infos.
TEST_F(CharactersPluginTest, OffersOneBlockLibraryInfoForEveryIndex)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(CHARACTERS_PATH));
    // The exports are found by their plain names, so renaming one in the library shows up here as
    // a null pointer. The casts must match the real signatures, as nothing checks them.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    // The info belongs to the library: it is neither copied nor freed here, and it mustn't be used
    // once the library is released.
    OXPluginInfo* first = info(0);
    // Spoils the text on purpose. Without this, an info filled just once would pass the comparison
    // in the loop too.
    first->Description = "changed";
    // Both indices lie past the count of 1, yet they are answered with the same info and not with
    // null.
    for (int index : { 1, 5 }) {
        EXPECT_EQ(info(index), first) << index;
        EXPECT_STREQ(first->Description.CStr(), "Character building blocks") << "refilled on each call";
    }
    EXPECT_EQ(first->Guid, CharactersPluginGuid);
    EXPECT_STREQ(first->Summary.CStr(), "Character");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    // Looks at the first character, so even an empty extension has to come with a readable string.
    EXPECT_EQ(first->Extension.CStr()[0], '\0');
    // Both callbacks must exist, because a later test calls them directly to register and remove
    // the enumerations.
    EXPECT_NE(first->InitFunction, nullptr);
    EXPECT_NE(first->ExitFunction, nullptr);
    // Comes last, after every read through first, whose memory lies with the library.
    library.ReleaseLibrary();
}

// Holds the whole public face of the library in one table. Saved scripts and other tests lean on
// these GUIDs, names and parameter positions, so a change in a row is a change for users of the
// block as well.
TEST_F(CharactersPluginTest, DeclaresTheTwentyBlocksInTheLibrarysOrder)
{
    using declarationtable::ExpectedBlock;
    using declarationtable::ExpectedParameter;
    // Shared by the rows of the two large categories; the blocks filed elsewhere spell theirs out.
    const char* animation = "Characters/Animation";
    const char* movement = "Characters/Movement";
    // An empty GUID for the blocks that name no manager. Only "Unlimited Controller" names one,
    // the floor manager.
    const OXGUID none;
    const uint32_t all = 0xFFFFFFFF;
    // Stands for an empty parameter list and keeps the lists in a row apart: input parameters come
    // first, then output parameters, then locals.
    const std::vector<ExpectedParameter> nothing;
    // The rows follow the order of declaration, so a new block goes where the library declares it,
    // not at the end by habit. Within a row, list positions count as well: CharacterGoToTest feeds
    // "Distance" as input parameter 1, and AnimationSynchronizerTest reaches its table as local 1.
    // Names and descriptions are written as the library declares them, spelling and letter case
    // included ("Exit On" beside "exit Off"), so correcting a text here alone would make the two
    // disagree.
    const std::vector<ExpectedBlock> expected = {
        { "Animation Synchronizer", SynchronizerGuid, animation, 0x10000, 40, none, 1, 0x90000, all, { "On", "Off" },
          {}, nothing, nothing, { { "", OXTYPE_COLLECTION }, { "", OXTYPE_BUFFER } },
          "Provides a way to send messages at a specific moment during a character animation.", true, true },
        { "Create Blended Animation", CreateBlendedGuid, animation, 0x10000, 40, none, 4, 0, all, {}, {},
          { { "Animation 0", AnimationType }, { "Animation 1", AnimationType } },
          { { "Blended Animation", AnimationType } }, nothing,
          "Creates a new animation by merging two exsiting animations.", false },
        { "Create Blended Animation 2", CreateBlended2Guid, animation, 0x10000, 40, none, 1, 0x40000, 0, { "Create" },
          { "Exit Created" }, { { "Animation 0", AnimationType }, { "Animation 1", AnimationType } },
          { { "Blended Animation", AnimationType } },
          { { "Dynamic", OXTYPE_BOOL, "TRUE", true }, { "Add to character", OXTYPE_BOOL, "TRUE", true } },
          "Creates a new animation by merging two exsiting animations." },
        { "Exclude From Animation", ExcludeGuid, animation, 0x10000, 33, none, 1, 0x40000, 0, { "In" }, { "Out" },
          { { "Exclude", OXTYPE_BOOL, "TRUE" }, { "Hierarchy", OXTYPE_BOOL, "TRUE" } }, nothing, nothing,
          "Excludes the selected 3D Entity from all taking part in any animation that uses it." },
        { "Set Animation Frame", SetFrameGuid, animation, 0x10000, 40, none, 1, 0x40000, 0, { "In" }, { "Out" },
          { { "Frame", OXTYPE_FLOAT }, { "Animation", AnimationType } }, nothing, nothing,
          "Places the character in a specified frame of an animation cycle." },
        { "Set Animation Step", SetStepGuid, animation, 0x10000, 40, none, 1, 0x40000, 0, { "In" }, { "Out" },
          { { "Step", OXTYPE_PERCENTAGE, "0" }, { "Animation", AnimationType } }, nothing, nothing,
          "Places the character in a specified frame of an animation cycle." },
        { "Set Bodypart Animation Frame", SetBodypartFrameGuid, animation, 0x10000, 42, none, 1, 0x40000, 0, { "In" },
          { "Out" }, { { "Frame", OXTYPE_FLOAT }, { "Animation", AnimationType } }, nothing, nothing,
          "Places a character's body part in a specified frame of an animation cycle." },
        { "Set Blended Animation Factor", BlendFactorGuid, animation, 0x10000, 19, none, 1, 0, 0, { "In" }, { "Out" },
          { { "Animation", AnimationType }, { "Factor", OXTYPE_PERCENTAGE, "50" } }, nothing, nothing,
          "Sets the coefficient of interpolation of a blended animation" },
        { "Share Character Animation Keys", ShareKeysGuid, animation, 0x10000, 40, none, 1, 0x40000, all, {}, {},
          { { "Characters Group", OXTYPE_GROUP } }, { { "Number Of Shared Animations", OXTYPE_INT } }, nothing,
          "Share animations keys of with all characters in a group.", false },
        { "Add Animation", AddAnimationGuid, animation, 0x10000, 40, none, 1, 0x40000, 0, { "In" }, { "Out" },
          { { "Animation", AnimationType } }, nothing, nothing, "Add an animation to a character." },
        { "LOD Character Animation", LODGuid, "Optimizations/Level Of Detail", 0x10000, 40, none, 1, 0x40000, 0,
          { "In" }, { "Out" },
          { { "Distance Min", OXTYPE_FLOAT, "100" },
            { "Distance Max", OXTYPE_FLOAT, "1000" },
            { "Minimum", OXTYPE_PERCENTAGE, "0" } },
          nothing, nothing, "Sets the level of detail for character animations." },
        { "Get Nearest Object", NearestGuid, "Characters/Basic", 0x10000, 40, none, 1, 0x40000, 0, { "In" }, { "Out" },
          { { "Group of Objects", OXTYPE_GROUP } }, { { "Nearest Object", EntityType } }, nothing,
          "Finds out which object in a group is closest to a character.", true, true },
        { "Set Floor Reference Object", FloorReferenceGuid, "Characters/Basic", 0x10000, 40, none, 1, 0x40000, 0,
          { "In" }, { "Out" }, { { "Floor Reference", EntityType } }, nothing, nothing,
          "Sets the bodypart used to represent floor reference for the Character", true, true },
        { "IK Position", IKPositionGuid, "Characters/IK", 0x10000, 40, none, 1, 0, all, { "In" }, { "Out" },
          { { "Starting Body Part", BodyPartType },
            { "Ending Body Part", BodyPartType },
            { "Entity To Follow", EntityType },
            { "Latency", OXTYPE_INT, "5" } },
          nothing, { { "", ChainType } }, "Sets a body part's position using Inverse Kinematics.", true, true },
        { "Character Controller", CharacterControllerGuid, movement, 0x10000, 40, none, 1, 0x20001, all,
          { "On", "Off" }, {},
          { { "Stand Animation", AnimationType },
            { "Walk Animation", AnimationType },
            { "Walk Backward Animation", AnimationType },
            { "Run Animation", AnimationType } },
          nothing, { { "", OXTYPE_BUFFER } },
          "Simple control of a character with 4 animations by joystick or keyboard.", true, true },
        { "Character Go To", GoToGuid, movement, 0x10000, 40, none, 1, 0x50000, all, { "In", "Loop In" },
          { "Arrived", "No Object", "Loop Out" },
          { { "Target Object", EntityType },
            { "Distance", OXTYPE_FLOAT, "12" },
            { "Character Direction", OXTYPE_DIRECTION, "X" },
            { "Limit Angle", OXTYPE_ANGLE, "0:70" },
            { "Reverse", OXTYPE_BOOL, "FALSE" } },
          nothing, { { "Messages", OXTYPE_BUFFER } }, "Make the character walk to a given object.", true, true },
        { "Character Curve Follow", CurveFollowGuid, movement, 0x10000, 40, none, 1, 0x50000, all, { "In", "Loop In" },
          { "Out", "Loop Out" },
          { { "Curve To Follow", CurveType },
            { "Start Percentage", OXTYPE_PERCENTAGE },
            { "Character Direction", OXTYPE_VECTOR, "1,0,0" } },
          { { "Current Percentage", OXTYPE_PERCENTAGE, "0" } },
          { { "", OXTYPE_BUFFER }, { "", OXTYPE_VECTOR }, { "", OXTYPE_FLOAT } },
          "Makes a character follow a 3D Curved.", true, true },
        { "Enhanced Character Curve Follow", EnhancedCurveFollowGuid, movement, 0x10000, 40, none, 1, 0x40000, 0,
          { "In", "Loop In" }, { "Out", "Loop Out" },
          { { "Curve To Follow", CurveType },
            { "Start Percentage", OXTYPE_PERCENTAGE, "0" },
            { "End Percentage", OXTYPE_PERCENTAGE, "100" },
            { "Character Direction", OXTYPE_DIRECTION, "X" },
            { "Animation", AnimationType, "NULL" },
            { "Loop", OXTYPE_BOOL, "FALSE" } },
          { { "Current Percentage", OXTYPE_PERCENTAGE, "0" } },
          { { "", OXTYPE_FLOAT }, { "", OXTYPE_VECTOR }, { "", OXTYPE_FLOAT }, { "", OXTYPE_FLOAT }, { "", OXTYPE_BOOL } },
          "Makes a charcter follow all or a specified part of a curve performing a specified animation.", true, true },
        { "Enhanced Character Controller", EnhancedControllerGuid, movement, 0x10000, 40, none, 4, 0x20001, all,
          { "On", "Off" }, {},
          { { "Stand Animation", AnimationType },
            { "Walk Animation (Up)", AnimationType },
            { "Walk Backward Animation (Down)", AnimationType },
            { "Run Animation (B1)", AnimationType },
            { "Creep Animation (B2)", AnimationType },
            { "Jump Animation (B3)", AnimationType },
            { "Dance Animation (B4)", AnimationType } },
          nothing, { { "", OXTYPE_BUFFER } },
          "Controls a character by using 7 animations reacting to a joystick or keyboard.", true, true },
        { "Unlimited Controller", UnlimitedGuid, movement, 0x20000, 40, FLOOR_MANAGER_GUID, 1, 0x040A0000, all,
          { "On", "Off" }, { "Exit On", "exit Off" }, nothing,
          { { "Current Anim", AnimationType },
            { "Current Msg", OXTYPE_MESSAGE },
            { "Current Step (0..1)", OXTYPE_FLOAT },
            { "Current Frame", OXTYPE_FLOAT } },
          { { "Anims", OXTYPE_COLLECTION },
            { "Data", OXTYPE_BUFFER },
            { "NbData", OXTYPE_INT, "0" },
            { "Floor", OXTYPE_BOOL, "TRUE" },
            { "Rotates", OXTYPE_FLOAT, "0.06" },
            { "MsgRot", OXTYPE_BUFFER },
            { "Data2", OXTYPE_BUFFER },
            { "NbData2", OXTYPE_INT, "0" },
            { "Detection Offset", OXTYPE_FLOAT, "0.05", true } },
          "Controls a character by using animations played in response to messages.", true, true },
    };
    // Entry() is looked up at this point, so the comparison covers what the plugin manager holds
    // for the loaded library, along with the expected author.
    declarationtable::ExpectDeclarations(Entry(), expected, Lumivore, "Lumivore");
}

// Hidden means only that the types are not to be shown; looking them up, creating parameters of
// them and setting those from text must still work.
TEST_F(CharactersPluginTest, RegistersItsEnumerationsHiddenYetUsableByNameAndGuid)
{
    OXParameterManager* manager = context->GetParameterManager();
    // Two texts for each type. The numbers are not positions in a list (258 and 18, 64 and 0), so
    // each row checks that a text leads to its own value.
    const struct {
        OXGUID Guid;
        const char* Name;
        const char* Text;
        int Value;
    } types[] = {
        { TransitionType, "Animation Transition", "Warp same pos", 258 },
        { TransitionType, "Animation Transition", "Warp to start", 18 },
        { PlayModeType, "Secondary Animation Play Mode", "Play Loop N", 64 },
        { PlayModeType, "Secondary Animation Play Mode", "Stop", 0 },
    };
    for (const auto& type : types) {
        // Traces the text and not the type's name, which two rows share.
        SCOPED_TRACE(type.Text);
        // A type that isn't registered gives a negative index, so this has to hold before the
        // index is used below.
        const int index = manager->ParameterGuidToType(type.Guid);
        ASSERT_GE(index, 0);
        EXPECT_EQ(manager->ParameterNameToGuid(type.Name), type.Guid);
        // The question can be asked by GUID or by index, and both forms have to give the same
        // answer.
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(type.Guid));
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(index));
        // Creating the parameter from the GUID alone shows that hiding the type doesn't keep
        // scripts from using it.
        OXParameterLocal* parameter = context->CreateOXParameterLocal("value", type.Guid, 0);
        ASSERT_NE(parameter, nullptr);
        parameter->SetStringValue(type.Text);
        // Starts at a value none of the rows expects. Starting at 0 would let "Stop" pass even if
        // nothing were written.
        int value = -1;
        ASSERT_EQ(parameter->GetValue(&value), OX_OK);
        EXPECT_EQ(value, type.Value);
        // The context made the parameter, so the context destroys it; each row works on one of its
        // own.
        context->DestroyObject(parameter);
    }
}

// The exit callback of one context removes what the init callback of the
// next one registers again.
TEST_F(CharactersPluginTest, EachContextRegistersTheTypesAndItsEndRemovesThem)
{
    // A missing entry becomes a null info, which the next line reports as a failure in place of a
    // crash.
    OXPluginInfo* info = Entry() ? &Entry()->Info : nullptr;
    ASSERT_NE(info, nullptr);
    OXParameterManager* manager = context->GetParameterManager();
    // Called by hand while the context is still open, because the parameter manager has to be
    // asked afterwards whether the types are gone.
    ASSERT_EQ(info->ExitFunction(context), OX_OK);
    // Removal is seen from both sides: no index for the GUID here, and below no GUID for the name.
    for (OXGUID type : { TransitionType, PlayModeType })
        EXPECT_LT(manager->ParameterGuidToType(type), 0);
    // An unknown name is answered with the empty GUID, so the name has been freed along with the
    // type.
    EXPECT_EQ(manager->ParameterNameToGuid("Animation Transition"), OXGUID());
    // Registers the types again, so that the context is closed in the state it was in after its
    // creation.
    ASSERT_EQ(info->InitFunction(context), OX_OK);
    OXCloseContext(context);
    // Cleared before the new context is made: should creating it fail, the fixture isn't left with
    // a pointer to the closed one.
    context = nullptr;
    // The new context goes into the fixture's own member, so whatever runs after the test body
    // finds a live context there.
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    // The earlier manager belonged to the closed context, so the pointer has to be fetched anew.
    manager = context->GetParameterManager();
    for (OXGUID type : { TransitionType, PlayModeType }) {
        // No callback is called by hand for this context. That the types are present shows that
        // creating a context registers them, and the check after it shows that they are hidden
        // again as well.
        EXPECT_GE(manager->ParameterGuidToType(type), 0);
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(type));
    }
}

} // namespace
