// The transformation library as the engine loads it: its two infos, its
// declarations in the library's order and the prototypes they build.
#include <cstring>

#include "NuSharedLibrary.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXSceneParameterTypes.h"
#include "TransformBlocksFixture.h"

namespace {

using transformtest::TransformBlocksTest;

constexpr OXGUID TransformBlocksPluginGuid(0x3C936933, 0x6A5B71C9);
constexpr OXGUID PortalsManagerGuid(0x2AF20FE2, 0x3C0570A7);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);

class TransformBlocksPluginTest : public TransformBlocksTest
{
protected:
    OXPluginEntry* BlocksEntry()
    {
        OXPluginManager* plugins = OXGetPluginManager();
        for (int index = 0; index < plugins->GetPluginCount(OX_PLUGIN_BUILDINGBLOCKS); ++index)
            if (plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, index)->Info.Guid == TransformBlocksPluginGuid)
                return plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, index);
        return nullptr;
    }
};

TEST_F(TransformBlocksPluginTest, OffersTheBlockLibraryAndThePortalManager)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(TRANSFORM_BLOCKS_PATH));
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 2);
    OXPluginInfo* manager = info(1);
    // Each call fills both records.
    OXPluginInfo* blocks = info(0);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(blocks, manager);
    EXPECT_EQ(blocks->Guid, TransformBlocksPluginGuid);
    EXPECT_STREQ(blocks->Description.CStr(), "3D Transformation building blocks");
    EXPECT_STREQ(blocks->Summary.CStr(), "3D Transformations");
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(blocks->InitFunction, nullptr);
    EXPECT_EQ(blocks->ExitFunction, nullptr);
    EXPECT_EQ(manager->Guid, PortalsManagerGuid);
    EXPECT_STREQ(manager->Description.CStr(), "Portals Manager");
    EXPECT_STREQ(manager->Summary.CStr(), "Portals Manager");
    EXPECT_EQ(manager->Type, OX_PLUGIN_MANAGER);
    for (OXPluginInfo* record : { blocks, manager }) {
        EXPECT_STREQ(record->Author.CStr(), "Lumivore");
        EXPECT_EQ(record->Version, 1u);
        EXPECT_EQ(record->Extension.CStr()[0], '\0');
    }
    EXPECT_EQ(info(2), nullptr);
    EXPECT_EQ(info(-1), nullptr);
    library.ReleaseLibrary();
}

struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    uint32_t Version;
    OX_BEHAVIORPROTOTYPE_FLAGS Flags;
    uint32_t BehaviorFlags;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
};

TEST_F(TransformBlocksPluginTest, DeclaresTheBasicBlocksInTheLibrarysOrder)
{
    using namespace transformtest;
    const std::vector<ExpectedBlock> expected = {
        { "Add Child", AddChildGuid, 0x10000, 1, 0x40000, { "Child" }, {} },
        { "Scale", ScaleGuid, 0x10000, 1, 0x40000, { "Scaling Vector", "Hierarchy", "Absolute" }, {} },
        { "Get Euler Orientation", GetEulerOrientationGuid, 0x10000, 4, 0x40000, {}, { "X", "Y", "Z" } },
        { "Rotate", RotateGuid, 0x10000, 1, 0x40000, { "Axis Of Rotation", "Angle Of Rotation", "Referential", "Hierarchy" }, {} },
        { "Rotate Around", RotateAroundGuid, 0x10000, 1, 0x40000,
          { "Axis Of Rotation", "Angle Of Rotation", "Referential", "Keep Orientation", "Hierarchy" }, {} },
        { "Set Scale", SetScaleGuid, 0x10001, 4, 0x40000, { "Scale Vector", "Hierarchy" }, {} },
        { "Set Euler Orientation", SetEulerOrientationGuid, 0x10000, 1, 0x4040000,
          { "Orientation", "Hierarchy", "Referential" }, {} },
        { "Set Local Matrix", SetLocalMatrixGuid, 0x10000, 1, 0x40000, { "Local Matrix", "Hierarchy" }, {} },
        { "Set Orientation", SetOrientationGuid, 0x10000, 1, 0x40000,
          { "Dir", "Up", "Hierarchy", "Referential", "Local Dir", "Local Up" }, {} },
        { "Set Parent", SetParentGuid, 0x10000, 1, 0x40000, { "Parent" }, {} },
        { "Set Position", SetPositionGuid, 0x10000, 1, 0x40000, { "Position", "Referential", "Hierarchy" }, {} },
        { "Set Quaternion Orientation", SetQuaternionOrientationGuid, 0x10000, 1, 0x40000,
          { "Orientation", "Hierarchy", "Referential" }, {} },
        { "Set World Matrix", SetWorldMatrixGuid, 0x10000, 1, 0x40000, { "World Matrix", "Hierarchy" }, {} },
        { "Translate", TranslateGuid, 0x10000, 1, 0x40000, { "Translate Vector", "Referential", "Hierarchy" }, {} },
    };
    OXPluginEntry* entry = BlocksEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    ASSERT_EQ(entry->DeclarationGuids->Size(), static_cast<int>(expected.size()));
    for (size_t index = 0; index < expected.size(); ++index) {
        const ExpectedBlock& block = expected[index];
        SCOPED_TRACE(block.Name);
        EXPECT_EQ((*entry->DeclarationGuids)[static_cast<int>(index)], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetCategory(), "3D Transformations/Basic");
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), OXCID_3DENTITY);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(), LumivoreAuthor);
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);
        EXPECT_NE(declaration->GetDescription(), nullptr);

        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), block.Name);
        EXPECT_EQ(prototype->GetFlags(), block.Flags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_NE(prototype->GetFunction(), nullptr);
        ASSERT_EQ(prototype->GetInputCount(), 1);
        ASSERT_EQ(prototype->GetOutputCount(), 1);
        EXPECT_STREQ(prototype->GetInIOName(0), "In");
        EXPECT_STREQ(prototype->GetOutIOName(0), "Out");
        ASSERT_EQ(prototype->GetInParameterCount(), static_cast<int>(block.Inputs.size()));
        for (size_t input = 0; input < block.Inputs.size(); ++input)
            EXPECT_STREQ(prototype->GetInParamName(static_cast<int>(input)), block.Inputs[input]);
        ASSERT_EQ(prototype->GetOutParameterCount(), static_cast<int>(block.Outputs.size()));
        for (size_t output = 0; output < block.Outputs.size(); ++output)
            EXPECT_STREQ(prototype->GetOutParamName(static_cast<int>(output)), block.Outputs[output]);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, block.Guid == SetEulerOrientationGuid);
    }
}

TEST_F(TransformBlocksPluginTest, InputsCarryTheirTypesAndDefaults)
{
    using namespace transformtest;
    OXBehaviorPrototype* rotate = OXGetPrototypeFromGuid(RotateAroundGuid);
    ASSERT_NE(rotate, nullptr);
    const struct
    {
        OXGUID Type;
        const char* Default;
    } rotateInputs[] = { { OXTYPE_VECTOR, "0,1,0" }, { OXTYPE_ANGLE, "0:2" }, { OXTYPE_3DENTITY, nullptr },
                         { OXTYPE_BOOL, "TRUE" }, { OXTYPE_BOOL, "TRUE" } };
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        const OXPARAMETER_DESC* description = rotate->GetInParameterList()[index];
        EXPECT_EQ(description->Guid, rotateInputs[index].Type);
        if (rotateInputs[index].Default)
            EXPECT_STREQ(description->DefaultValueString, rotateInputs[index].Default);
        else
            EXPECT_EQ(description->DefaultValueString, nullptr);
    }
    OXBehaviorPrototype* euler = OXGetPrototypeFromGuid(SetEulerOrientationGuid);
    ASSERT_EQ(euler->GetLocalParameterCount(), 1);
    EXPECT_STREQ(euler->GetLocalParamName(0), "Merge Angles Params");
    EXPECT_EQ(euler->GetLocalParameterList()[0]->Type, OX_PARAMETERTYPE_SETTING);
    EXPECT_STREQ(euler->GetLocalParameterList()[0]->DefaultValueString, "TRUE");
    EXPECT_EQ(euler->GetInParameterList()[0]->Guid, OXTYPE_EULERANGLES);
    OXBehaviorPrototype* getEuler = OXGetPrototypeFromGuid(GetEulerOrientationGuid);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(getEuler->GetOutParameterList()[index]->Guid, OXTYPE_ANGLE);
        EXPECT_STREQ(getEuler->GetOutParameterList()[index]->DefaultValueString, "0:0");
    }
}

} // namespace
