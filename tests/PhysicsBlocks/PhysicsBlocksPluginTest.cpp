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

// The author GUID expected of each declaration in the table below.
constexpr OXGUID LumivoreLetters(0x4C554D49, 0x564F5245);

// Uses no fixture: the built library is loaded from its path and reached only through its exported
// functions, whereas the other tests call the plugin's functions directly.
TEST(PhysicsBlocksPluginTest, OffersTheBlocksAndTheManager)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(PHYSICS_BLOCKS_PATH));
    // Exports are looked up by plain name and cast to the engine's function types, so a renamed
    // export shows up as a null pointer here.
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
    // The blocks need no set-up of their own; of the two records only the manager's has init and
    // exit functions.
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
        // An empty extension is recognised by its first character being the terminator.
        EXPECT_EQ(record->Extension.CStr()[0], '\0');
    }
    // Comes last because the function pointers, and whatever they returned from the library's
    // memory, must not be used once it is unloaded.
    library.ReleaseLibrary();
}

// One row of the table in the next test. The last three fields have defaults, so a row names them
// only where it differs. Rows are filled by position, so one that sets HasCallback to false, such
// as "Physics WakeUp", must also spell out the class and version before it, even where they equal
// the defaults.
struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Description;
    // Compared as a whole value, not as a mask, so an extra flag fails the test; 0 means that the
    // block has no flags at all.
    uint32_t BehaviorFlags;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
    OX_CLASSID CompatibleClass = OXCID_3DENTITY;
    uint32_t Version = 0x00010000;
    // When false, the prototype must have no callback function, and its mask is not looked at.
    bool HasCallback = true;
};

// Registers the declarations into a local array and walks it beside the table. Each row is checked
// twice: against the declaration at the same index, then against the prototype found for its GUID.
// Adding, removing or moving a block means changing the table at the same place.
TEST_F(PhysicsTest, DeclaresItsBlocksInTheLibrarysOrder)
{
    // The hinge, spring, slider and ball joint rows share these pin names.
    const std::vector<const char*> createShutdown = { "Create", "Shutdown" };
    const std::vector<const char*> out12 = { "Out1", "Out2" };
    // Five on and off pairs: contact n has its "on" at output 2 * (n - 1) and its "off" right
    // after, so contact 3 uses outputs 4 and 5.
    const std::vector<const char*> contacts = { "contact on 1", "contact off 1", "contact on 2", "contact off 2",
                                                "contact on 3", "contact off 3", "contact on 4", "contact off 4",
                                                "contact on 5", "contact off 5" };
    const std::vector<ExpectedBlock> expected = {
        { "Physicalize", PhysicalizeGuid, "Physicalizes ... ", 0x4040000, { "Physicalize", "Unphysicalize" },
          { "Out1", "Out2" } },
        { "Physics Impulse", PhysicsImpulseGuid, "Give a instantaneous Impulse to the object", 0x4040000, { "In" },
          { "Out" } },
        { "SetPhysicsForce", SetPhysicsForceGuid, "Physics Force", 0x40000, { "Create", "Shutdown" },
          { "Out1", "Out2" } },
        { "Physics WakeUp", PhysicsWakeUpGuid, "Wake Up Object for Simulation", 0x40000, { "In" }, { "Out" },
          OXCID_3DENTITY, 0x00010000, false },
        { "Set Physics Globals", SetPhysicsGlobalsGuid, "Set the Physics Global Variables...", 0x40000,
          { "Set Values", "Clean Physics World" }, { "Out" }, OXCID_BEOBJECT, 0x00010000, false },
        { "Set Physics Hinge", SetPhysicsHingeGuid, "Set a Physics Hinge joint...", 0x40000, createShutdown, out12,
          OXCID_3DENTITY, 0x00010001 },
        { "Set Physics Spring", SetPhysicsSpringGuid, "Set a Physics Springs...", 0x40000, createShutdown, out12,
          OXCID_3DENTITY, 0x00010001 },
        { "Set Physics Slider", SetPhysicsSliderGuid, "Set a Physics Slider...", 0x40000, createShutdown, out12,
          OXCID_3DENTITY, 0x00010001 },
        { "Set Physics Ball Joint", SetPhysicsBallJointGuid, "Sets a Physics Balljoint ...", 0x4040000,
          createShutdown, out12, OXCID_3DENTITY, 0x00010001 },
        { "PhysicsCollDetection", PhysicsCollDetectionGuid, "PhysicsCollDetection", 0x40000, { "Create", "Stop" },
          { "Collision" }, OXCID_3DENTITY, 0x00010001 },
        { "PhysicsContinuousContact", PhysicsContinuousContactGuid, "PhysicsContinuousContact", 0x4040000,
          { "Create", "Stop" }, contacts, OXCID_3DENTITY, 0x00010001 },
        { "PhysicsBuoyancy", PhysicsBuoyancyGuid, "PhysicsBuoyancys...", 0x4040000, { "In" }, { "Out" } },
        { "Physics Reset", PhysicsResetGuid, "Reset all Physics", 0, { "In" }, { "Out" }, OXCID_BEOBJECT, 0x00010000,
          false },
        { "Get Profiler Values", GetProfilerValuesGuid, "Get Profiler Values", 0x40000, { "Start", "Reset" },
          { "Out", "ResetOut" }, OXCID_BEOBJECT, 0x00010000, false },
        { "DeleteCollisionSurfaces", DeleteCollisionSurfacesGuid, "Delete Collision Behaviors", 0, { "In" }, { "Out" },
          OXCID_BEOBJECT, 0x00010000, false },
    };
    XArray<OXObjectDeclaration*> declarations;
    RegisterPhysicsDeclarations(&declarations);
    // The sizes must agree before the loop, which uses the table's index on the array as well.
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
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.CompatibleClass);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(), LumivoreLetters);
        EXPECT_STREQ(declaration->GetAuthorName(), "Brightfold");
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);

        // The prototype is looked up by GUID, not taken from the declaration at hand, so a GUID
        // that leads to another block's prototype fails on the name below.
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), block.Name);
        EXPECT_EQ(prototype->GetFlags(), 1u);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_NE(prototype->GetFunction(), nullptr);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, block.HasCallback);
        if (block.HasCallback) {
            // All bits set: the callback is registered for every kind of message.
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0xFFFFFFFFu);
        }
        // The pin counts are asserted before the names are compared, so the index stays within
        // both lists. The same holds for the outputs.
        ASSERT_EQ(prototype->GetInputCount(), static_cast<int>(block.Inputs.size()));
        for (size_t input = 0; input < block.Inputs.size(); ++input)
            EXPECT_STREQ(prototype->GetInIOName(static_cast<int>(input)), block.Inputs[input]);
        ASSERT_EQ(prototype->GetOutputCount(), static_cast<int>(block.Outputs.size()));
        for (size_t output = 0; output < block.Outputs.size(); ++output)
            EXPECT_STREQ(prototype->GetOutIOName(static_cast<int>(output)), block.Outputs[output]);
    }
    // The array holds plain pointers and does not free what they point to, so the test deletes the
    // declarations itself.
    for (OXObjectDeclaration* declaration : declarations)
        delete declaration;
}

TEST_F(PhysicsTest, TheExitCallbackTakesTheManagerAway)
{
    // Exit deletes the manager, so from here on the test asks the context for it by GUID instead
    // of using the fixture's pointer.
    EXPECT_EQ(ExitPhysicsManager(context), OX_OK);
    EXPECT_EQ(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID), nullptr);
    // Init must work again on the same context after an exit, leaving a manager that can be found
    // under the same GUID.
    EXPECT_EQ(InitPhysicsManager(context), OX_OK);
    EXPECT_NE(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID), nullptr);
    // A null context is answered with OX_OK too, not with an error.
    EXPECT_EQ(ExitPhysicsManager(nullptr), OX_OK);
}

} // namespace
