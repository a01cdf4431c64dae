// The physics library as the engine loads it: its two infos, its
// declarations in the library's order with the prototypes they build, and
// the manager its init callback makes and its exit callback deletes.
#include <cstring>

#include "NuSharedLibrary.h"
#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;

constexpr OXGUID LumivoreLetters(0x4C554D49, 0x564F5245);

TEST(PhysicsBlocksPluginTest, OffersTheBlocksAndTheManager)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(PHYSICS_BLOCKS_PATH));
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(library.GetFunctionPtr("RegisterBehaviorDeclarations"), nullptr);
    EXPECT_EQ(count(), 2);
    // Either call fills both records.
    OXPluginInfo* manager = info(1);
    OXPluginInfo* blocks = info(0);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(blocks->Guid, OXGUID(0x02FA687D, 0x22814521));
    EXPECT_STREQ(blocks->Description.CStr(), "Physics Building Blocks");
    EXPECT_STREQ(blocks->Summary.CStr(), "Physics Building Blocks");
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(blocks->InitFunction, nullptr);
    EXPECT_EQ(blocks->ExitFunction, nullptr);
    EXPECT_EQ(manager->Guid, BF_PHYSICS_MANAGER_GUID);
    EXPECT_STREQ(manager->Description.CStr(), "Physics Manager");
    EXPECT_STREQ(manager->Summary.CStr(), "Physics Manager");
    EXPECT_EQ(manager->Type, OX_PLUGIN_MANAGER);
    EXPECT_NE(manager->InitFunction, nullptr);
    EXPECT_NE(manager->ExitFunction, nullptr);
    for (OXPluginInfo* record : { blocks, manager }) {
        EXPECT_STREQ(record->Author.CStr(), "BRIGHTFOLD");
        EXPECT_EQ(record->Version, 1u);
        EXPECT_EQ(record->Extension.CStr()[0], '\0');
    }
    library.ReleaseLibrary();
}

struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Description;
    uint32_t BehaviorFlags;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
};

TEST_F(PhysicsTest, DeclaresItsBlocksInTheLibrarysOrder)
{
    const std::vector<ExpectedBlock> expected = {
        { "Physicalize", PhysicalizeGuid, "Physicalizes ... ", 0x4040000, { "Physicalize", "Unphysicalize" },
          { "Out1", "Out2" } },
        { "Physics Impulse", PhysicsImpulseGuid, "Give a instantaneous Impulse to the object", 0x4040000, { "In" },
          { "Out" } },
        { "SetPhysicsForce", SetPhysicsForceGuid, "Physics Force", 0x40000, { "Create", "Shutdown" },
          { "Out1", "Out2" } },
    };
    XArray<OXObjectDeclaration*> declarations;
    RegisterPhysicsDeclarations(&declarations);
    ASSERT_EQ(declarations.Size(), static_cast<int>(expected.size()));
    for (size_t index = 0; index < expected.size(); ++index) {
        const ExpectedBlock& block = expected[index];
        SCOPED_TRACE(block.Name);
        OXObjectDeclaration* declaration = declarations[static_cast<int>(index)];
        EXPECT_EQ(declaration->GetGuid(), block.Guid);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetDescription(), block.Description);
        EXPECT_STREQ(declaration->GetCategory(), "Physics");
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), OXCID_3DENTITY);
        EXPECT_EQ(declaration->GetVersion(), 0x00010000u);
        EXPECT_EQ(declaration->GetAuthorGuid(), LumivoreLetters);
        EXPECT_STREQ(declaration->GetAuthorName(), "Brightfold");
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);

        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), block.Name);
        EXPECT_EQ(prototype->GetFlags(), 1u);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_NE(prototype->GetFunction(), nullptr);
        EXPECT_NE(prototype->GetBehaviorCallbackFct(), nullptr);
        EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0xFFFFFFFFu);
        ASSERT_EQ(prototype->GetInputCount(), static_cast<int>(block.Inputs.size()));
        for (size_t input = 0; input < block.Inputs.size(); ++input)
            EXPECT_STREQ(prototype->GetInIOName(static_cast<int>(input)), block.Inputs[input]);
        ASSERT_EQ(prototype->GetOutputCount(), static_cast<int>(block.Outputs.size()));
        for (size_t output = 0; output < block.Outputs.size(); ++output)
            EXPECT_STREQ(prototype->GetOutIOName(static_cast<int>(output)), block.Outputs[output]);
    }
    for (OXObjectDeclaration* declaration : declarations)
        delete declaration;
}

TEST_F(PhysicsTest, TheExitCallbackTakesTheManagerAway)
{
    EXPECT_EQ(ExitPhysicsManager(context), OX_OK);
    EXPECT_EQ(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID), nullptr);
    EXPECT_EQ(InitPhysicsManager(context), OX_OK);
    EXPECT_NE(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID), nullptr);
    EXPECT_EQ(ExitPhysicsManager(nullptr), OX_OK);
}

} // namespace
