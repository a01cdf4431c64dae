// The character library as the engine loads it: its one info for every
// index, its twenty declarations in the library's order with the
// prototypes they build, and the two hidden enumerations of each context.
#include "CharactersFixture.h"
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

constexpr OXGUID CharactersPluginGuid(0x32DE5087, 0x0CA56355);
constexpr OXGUID TransitionType(0x70E63B54, 0x23C4347C);
constexpr OXGUID PlayModeType(0x0C763303, 0x2B8F4F38);
constexpr OXGUID Lumivore(0x4C554D49, 0x564F5245);
constexpr OXGUID NoAuthor(0, 0);
constexpr OXGUID AnimationType(0x5BFA474D, 0x19E60236);
constexpr OXGUID BodyPartType(0x4BA1010E, 0x7ABD6D02);
constexpr OXGUID ChainType(0x305B4E1C, 0x3DA07AE6);
constexpr OXGUID EntityType(0x5B8A05D5, 0x31EA28D4);
constexpr OXGUID CurveType(0x1072130B, 0x1F9572BA);

struct Parameter
{
    const char* Name;
    OXGUID Type;
    const char* Default;
};

struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    uint32_t Version;
    OX_CLASSID Class;
    OXGUID Author;
    uint32_t PrototypeFlags;
    uint32_t BehaviorFlags;
    bool HasFunction;
    bool HasCallback;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
    std::vector<Parameter> InParameters;
    std::vector<Parameter> OutParameters;
    std::vector<Parameter> Locals;
};

std::string Text(const char* text) { return text ? text : ""; }

class CharactersPluginTest : public CharactersTest
{
protected:
    OXPluginEntry* Entry() { return OXGetPluginManager()->FindComponent(CharactersPluginGuid, OX_PLUGIN_BUILDINGBLOCKS); }
};

TEST_F(CharactersPluginTest, OffersOneBlockLibraryInfoForEveryIndex)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(CHARACTERS_PATH));
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    first->Description = "changed";
    for (int index : { 1, 5 }) {
        EXPECT_EQ(info(index), first) << index;
        EXPECT_STREQ(first->Description.CStr(), "Character building blocks") << "refilled on each call";
    }
    EXPECT_EQ(first->Guid, CharactersPluginGuid);
    EXPECT_STREQ(first->Summary.CStr(), "Character");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(first->Extension.CStr()[0], '\0');
    EXPECT_NE(first->InitFunction, nullptr);
    EXPECT_NE(first->ExitFunction, nullptr);
    library.ReleaseLibrary();
}

TEST_F(CharactersPluginTest, DeclaresTheTwentyBlocksInTheLibrarysOrder)
{
    const char* animation = "Characters/Animation";
    const char* movement = "Characters/Movement";
    const std::vector<Parameter> none;
    const std::vector<ExpectedBlock> expected = {
        { "Animation Synchronizer", SynchronizerGuid, animation, 0x10000, 40, NoAuthor, 1, 0x90000, true, true,
          { "On", "Off" }, {}, {}, {}, { { "", OXTYPE_COLLECTION, "" }, { "", OXTYPE_BUFFER, "" } } },
        { "Create Blended Animation", CreateBlendedGuid, animation, 0x10000, 40, Lumivore, 4, 0, false, true, {}, {},
          { { "Animation 0", AnimationType, "" }, { "Animation 1", AnimationType, "" } },
          { { "Blended Animation", AnimationType, "" } }, none },
        { "Create Blended Animation 2", CreateBlended2Guid, animation, 0x10000, 40, Lumivore, 1, 0x40000, true, false,
          { "Create" }, { "Exit Created" },
          { { "Animation 0", AnimationType, "" }, { "Animation 1", AnimationType, "" } },
          { { "Blended Animation", AnimationType, "" } },
          { { "Dynamic", OXTYPE_BOOL, "TRUE" }, { "Add to character", OXTYPE_BOOL, "TRUE" } } },
        { "Exclude From Animation", ExcludeGuid, animation, 0x10000, 33, Lumivore, 1, 0x40000, true, false, { "In" },
          { "Out" }, { { "Exclude", OXTYPE_BOOL, "TRUE" }, { "Hierarchy", OXTYPE_BOOL, "TRUE" } }, none, none },
        { "Set Animation Frame", SetFrameGuid, animation, 0x10000, 40, Lumivore, 1, 0x40000, true, false, { "In" },
          { "Out" }, { { "Frame", OXTYPE_FLOAT, "" }, { "Animation", AnimationType, "" } }, none, none },
        { "Set Animation Step", SetStepGuid, animation, 0x10000, 40, Lumivore, 1, 0x40000, true, false, { "In" },
          { "Out" }, { { "Step", OXTYPE_PERCENTAGE, "0" }, { "Animation", AnimationType, "" } }, none, none },
        { "Set Bodypart Animation Frame", SetBodypartFrameGuid, animation, 0x10000, 42, Lumivore, 1, 0x40000, true,
          false, { "In" }, { "Out" }, { { "Frame", OXTYPE_FLOAT, "" }, { "Animation", AnimationType, "" } }, none,
          none },
        { "Set Blended Animation Factor", BlendFactorGuid, animation, 0x10000, 19, Lumivore, 1, 0, true, false,
          { "In" }, { "Out" }, { { "Animation", AnimationType, "" }, { "Factor", OXTYPE_PERCENTAGE, "50" } }, none,
          none },
        { "Share Character Animation Keys", ShareKeysGuid, animation, 0x10000, 40, Lumivore, 1, 0x40000, false, true,
          {}, {}, { { "Characters Group", OXTYPE_GROUP, "" } }, { { "Number Of Shared Animations", OXTYPE_INT, "" } },
          none },
        { "Add Animation", AddAnimationGuid, animation, 0x10000, 40, Lumivore, 1, 0x40000, true, false, { "In" },
          { "Out" }, { { "Animation", AnimationType, "" } }, none, none },
        { "LOD Character Animation", LODGuid, "Optimizations/Level Of Detail", 0x10000, 40, Lumivore, 1, 0x40000,
          true, false, { "In" }, { "Out" },
          { { "Distance Min", OXTYPE_FLOAT, "100" },
            { "Distance Max", OXTYPE_FLOAT, "1000" },
            { "Minimum", OXTYPE_PERCENTAGE, "0" } },
          none, none },
        { "Get Nearest Object", NearestGuid, "Characters/Basic", 0x10000, 40, NoAuthor, 1, 0x40000, true, false,
          { "In" }, { "Out" }, { { "Group of Objects", OXTYPE_GROUP, "" } }, { { "Nearest Object", EntityType, "" } },
          none },
        { "Set Floor Reference Object", FloorReferenceGuid, "Characters/Basic", 0x10000, 40, NoAuthor, 1, 0x40000, true,
          false, { "In" }, { "Out" }, { { "Floor Reference", EntityType, "" } }, none, none },
        { "IK Position", IKPositionGuid, "Characters/IK", 0x10000, 40, NoAuthor, 1, 0, true, true, { "In" }, { "Out" },
          { { "Starting Body Part", BodyPartType, "" },
            { "Ending Body Part", BodyPartType, "" },
            { "Entity To Follow", EntityType, "" },
            { "Latency", OXTYPE_INT, "5" } },
          none, { { "", ChainType, "" } } },
        { "Character Controller", CharacterControllerGuid, movement, 0x10000, 40, NoAuthor, 1, 0x20001, true, true,
          { "On", "Off" }, {},
          { { "Stand Animation", AnimationType, "" },
            { "Walk Animation", AnimationType, "" },
            { "Walk Backward Animation", AnimationType, "" },
            { "Run Animation", AnimationType, "" } },
          none, { { "", OXTYPE_BUFFER, "" } } },
        { "Character Go To", GoToGuid, movement, 0x10000, 40, NoAuthor, 1, 0x50000, true, true, { "In", "Loop In" },
          { "Arrived", "No Object", "Loop Out" },
          { { "Target Object", EntityType, "" },
            { "Distance", OXTYPE_FLOAT, "12" },
            { "Character Direction", OXTYPE_DIRECTION, "X" },
            { "Limit Angle", OXTYPE_ANGLE, "0:70" },
            { "Reverse", OXTYPE_BOOL, "FALSE" } },
          none, { { "Messages", OXTYPE_BUFFER, "" } } },
        { "Character Curve Follow", CurveFollowGuid, movement, 0x10000, 40, NoAuthor, 1, 0x50000, true, true,
          { "In", "Loop In" }, { "Out", "Loop Out" },
          { { "Curve To Follow", CurveType, "" },
            { "Start Percentage", OXTYPE_PERCENTAGE, "" },
            { "Character Direction", OXTYPE_VECTOR, "1,0,0" } },
          { { "Current Percentage", OXTYPE_PERCENTAGE, "0" } },
          { { "", OXTYPE_BUFFER, "" }, { "", OXTYPE_VECTOR, "" }, { "", OXTYPE_FLOAT, "" } } },
        { "Enhanced Character Curve Follow", EnhancedCurveFollowGuid, movement, 0x10000, 40, NoAuthor, 1, 0x40000,
          true, false, { "In", "Loop In" }, { "Out", "Loop Out" },
          { { "Curve To Follow", CurveType, "" },
            { "Start Percentage", OXTYPE_PERCENTAGE, "0" },
            { "End Percentage", OXTYPE_PERCENTAGE, "100" },
            { "Character Direction", OXTYPE_DIRECTION, "X" },
            { "Animation", AnimationType, "NULL" },
            { "Loop", OXTYPE_BOOL, "FALSE" } },
          { { "Current Percentage", OXTYPE_PERCENTAGE, "0" } },
          { { "", OXTYPE_FLOAT, "" },
            { "", OXTYPE_VECTOR, "" },
            { "", OXTYPE_FLOAT, "" },
            { "", OXTYPE_FLOAT, "" },
            { "", OXTYPE_BOOL, "" } } },
        { "Enhanced Character Controller", EnhancedControllerGuid, movement, 0x10000, 40, NoAuthor, 4, 0x20001, true,
          true, { "On", "Off" }, {},
          { { "Stand Animation", AnimationType, "" },
            { "Walk Animation (Up)", AnimationType, "" },
            { "Walk Backward Animation (Down)", AnimationType, "" },
            { "Run Animation (B1)", AnimationType, "" },
            { "Creep Animation (B2)", AnimationType, "" },
            { "Jump Animation (B3)", AnimationType, "" },
            { "Dance Animation (B4)", AnimationType, "" } },
          none, { { "", OXTYPE_BUFFER, "" } } },
        { "Unlimited Controller", UnlimitedGuid, movement, 0x20000, 40, NoAuthor, 1, 0x040A0000, true, true,
          { "On", "Off" }, { "Exit On", "exit Off" }, none,
          { { "Current Anim", AnimationType, "" },
            { "Current Msg", OXTYPE_MESSAGE, "" },
            { "Current Step (0..1)", OXTYPE_FLOAT, "" },
            { "Current Frame", OXTYPE_FLOAT, "" } },
          { { "Anims", OXTYPE_COLLECTION, "" },
            { "Data", OXTYPE_BUFFER, "" },
            { "NbData", OXTYPE_INT, "0" },
            { "Floor", OXTYPE_BOOL, "TRUE" },
            { "Rotates", OXTYPE_FLOAT, "0.06" },
            { "MsgRot", OXTYPE_BUFFER, "" },
            { "Data2", OXTYPE_BUFFER, "" },
            { "NbData2", OXTYPE_INT, "0" },
            { "Detection Offset", OXTYPE_FLOAT, "0.05" } } },
    };
    OXPluginEntry* entry = Entry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    ASSERT_EQ(entry->DeclarationGuids->Size(), static_cast<int>(expected.size()));
    auto compare = [](const char* kind, int count, OXPARAMETER_DESC** list, const std::vector<Parameter>& wanted) {
        ASSERT_EQ(count, static_cast<int>(wanted.size())) << kind;
        for (size_t index = 0; index < wanted.size(); ++index) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(index));
            EXPECT_EQ(Text(list[index]->Name), wanted[index].Name);
            EXPECT_EQ(list[index]->Guid, wanted[index].Type);
            EXPECT_EQ(Text(list[index]->DefaultValueString), wanted[index].Default);
        }
    };
    for (size_t index = 0; index < expected.size(); ++index) {
        const ExpectedBlock& block = expected[index];
        SCOPED_TRACE(block.Name);
        EXPECT_EQ((*entry->DeclarationGuids)[static_cast<int>(index)], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetCategory(), block.Category);
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.Class);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(), block.Author);
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        const bool needsFloors = block.Guid == UnlimitedGuid;
        ASSERT_EQ(declaration->GetManagerNeededCount(), needsFloors ? 1 : 0);
        if (needsFloors) {
            EXPECT_EQ(declaration->GetManagerNeeded(0), FLOOR_MANAGER_GUID);
        }
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetFlags(), block.PrototypeFlags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_EQ(prototype->GetFunction() != nullptr, block.HasFunction);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, block.HasCallback);
        if (block.HasCallback) {
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0xFFFFFFFFu);
        }
        ASSERT_EQ(prototype->GetInputCount(), static_cast<int>(block.Inputs.size()));
        for (size_t pin = 0; pin < block.Inputs.size(); ++pin)
            EXPECT_STREQ(prototype->GetInIOName(static_cast<int>(pin)), block.Inputs[pin]);
        ASSERT_EQ(prototype->GetOutputCount(), static_cast<int>(block.Outputs.size()));
        for (size_t pin = 0; pin < block.Outputs.size(); ++pin)
            EXPECT_STREQ(prototype->GetOutIOName(static_cast<int>(pin)), block.Outputs[pin]);
        compare("input parameter", prototype->GetInParameterCount(), prototype->GetInParameterList(),
                block.InParameters);
        compare("output parameter", prototype->GetOutParameterCount(), prototype->GetOutParameterList(),
                block.OutParameters);
        compare("local", prototype->GetLocalParameterCount(), prototype->GetLocalParameterList(), block.Locals);
    }
}

TEST_F(CharactersPluginTest, RegistersItsEnumerationsHiddenYetUsableByNameAndGuid)
{
    OXParameterManager* manager = context->GetParameterManager();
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
        SCOPED_TRACE(type.Text);
        const int index = manager->ParameterGuidToType(type.Guid);
        ASSERT_GE(index, 0);
        EXPECT_EQ(manager->ParameterNameToGuid(type.Name), type.Guid);
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(type.Guid));
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(index));
        OXParameterLocal* parameter = context->CreateOXParameterLocal("value", type.Guid, 0);
        ASSERT_NE(parameter, nullptr);
        parameter->SetStringValue(type.Text);
        int value = -1;
        ASSERT_EQ(parameter->GetValue(&value), OX_OK);
        EXPECT_EQ(value, type.Value);
        context->DestroyObject(parameter);
    }
}

// The exit callback of one context removes what the init callback of the
// next one registers again.
TEST_F(CharactersPluginTest, EachContextRegistersTheTypesAndItsEndRemovesThem)
{
    OXPluginInfo* info = Entry() ? &Entry()->Info : nullptr;
    ASSERT_NE(info, nullptr);
    OXParameterManager* manager = context->GetParameterManager();
    ASSERT_EQ(info->ExitFunction(context), OX_OK);
    for (OXGUID type : { TransitionType, PlayModeType })
        EXPECT_LT(manager->ParameterGuidToType(type), 0);
    EXPECT_EQ(manager->ParameterNameToGuid("Animation Transition"), OXGUID());
    ASSERT_EQ(info->InitFunction(context), OX_OK);
    OXCloseContext(context);
    context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    manager = context->GetParameterManager();
    for (OXGUID type : { TransitionType, PlayModeType }) {
        EXPECT_GE(manager->ParameterGuidToType(type), 0);
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(type));
    }
}

} // namespace
