// The library's entry: its two plug-in records, the parameter types of its
// manager plug-in, and what its exit leaves; and the module as the engine
// loads it from the build tree's "BuildingBlocks" folder.
#include <string>

#include "InterfaceFixture.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"

namespace interfacetest {
namespace {

TEST(InterfacePluginInfoTest, TwoRecordsAndNothingBeyond)
{
    EXPECT_EQ(GetInterfacePluginInfoCount(), 2);
    const OXPluginInfo* blocks = GetInterfacePluginInfo(0);
    const OXPluginInfo* fonts = GetInterfacePluginInfo(1);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(blocks->Guid, INTERFACE_BLOCKS_PLUGIN_GUID);
    EXPECT_EQ(blocks->InitFunction, nullptr);
    EXPECT_EQ(blocks->ExitFunction, nullptr);
    EXPECT_EQ(fonts->Type, OX_PLUGIN_MANAGER);
    EXPECT_EQ(fonts->Guid, FONT_MANAGER_GUID);
    EXPECT_NE(fonts->InitFunction, nullptr);
    EXPECT_NE(fonts->ExitFunction, nullptr);
    EXPECT_STREQ(fonts->Description.CStr(), "Textured Font Manager");
    EXPECT_STREQ(fonts->Summary.CStr(), "Font Manager");
    EXPECT_EQ(GetInterfacePluginInfo(2), nullptr);
    EXPECT_EQ(GetInterfacePluginInfo(-1), nullptr);
}

class InterfacePluginTest : public InterfaceTest
{
protected:
    OXParameterManager* Parameters() { return context->GetParameterManager(); }
    bool Registered(OXGUID guid) { return Parameters()->GetParameterTypeDescription(guid) != nullptr; }
};

TEST_F(InterfacePluginTest, TypesAreRegisteredWithTheirTextsAndTheFlagsHidden)
{
    struct Type {
        OXGUID Guid;
        const char* Name;
        bool Shown;
    };
    const Type types[] = {
        {OXTYPE_ALIGNMENT, "Alignment", true},       {FONT_PROPERTIES_GUID, "", false},
        {TEXT_PROPERTIES_GUID, "", false},           {OXTYPE_FONTWEIGHT, "Font Weight", true},
        {OXTYPE_FONTRESOLUTION, "Font Resolution", true}, {OXTYPE_FONTNAME, "Font Name", true},
        {OXTYPE_MOUSEPOINTERS, "Mouse Pointers", true}, {OXTYPE_FLOWDIRECTION, "Flow Direction", true},
        {OXTYPE_FLOWALIGNMENT, "Flow Alignment", true}, {OXTYPE_FLOWSUPPORT, "Flow Support", true},
        {OXTYPE_BUTTONEVENTS, "Button Events", true},   {OXTYPE_FONTTYPE, "Font Type", true},
    };
    for (const Type& type : types) {
        const OXParameterTypeDesc* description = Parameters()->GetParameterTypeDescription(type.Guid);
        ASSERT_NE(description, nullptr) << type.Name;
        EXPECT_STREQ(description->TypeName.CStr(), type.Name);
        EXPECT_EQ(Parameters()->IsParameterTypeToBeShown(type.Guid) != 0, type.Shown) << type.Name;
    }
    EXPECT_EQ(Parameters()->GetParameterTypeDescription(OXTYPE_FONTTYPE)->ManagerGuid, FONT_MANAGER_GUID)
        << "its values are saved as the manager's";
    const OXEnumStruct* alignment =
        Parameters()->GetEnumDescByType(Parameters()->ParameterGuidToType(OXTYPE_ALIGNMENT));
    ASSERT_NE(alignment, nullptr);
    ASSERT_EQ(alignment->Count, 9);
    EXPECT_STREQ(alignment->Names[0], "Top-Left");
    EXPECT_EQ(alignment->Values[0], 5);
    EXPECT_EQ(alignment->Values[8], 10);
}

TEST_F(InterfacePluginTest, ExitDeletesTheManagerAndUnregistersEightTypes)
{
    EXPECT_EQ(InterfacePluginExit(context), OX_OK);
    EXPECT_EQ(context->GetManagerByGuid(FONT_MANAGER_GUID), nullptr);
    for (const OXGUID gone : {OXTYPE_ALIGNMENT, FONT_PROPERTIES_GUID, TEXT_PROPERTIES_GUID, OXTYPE_FLOWDIRECTION,
                              OXTYPE_FLOWALIGNMENT, OXTYPE_FLOWSUPPORT, OXTYPE_FONTWEIGHT, OXTYPE_MOUSEPOINTERS})
        EXPECT_FALSE(Registered(gone));
    for (const OXGUID kept : {OXTYPE_FONTRESOLUTION, OXTYPE_FONTNAME, OXTYPE_BUTTONEVENTS})
        EXPECT_TRUE(Registered(kept));
    manager = nullptr;
}

class InterfaceModuleTest : public InterfaceTest
{
protected:
    void RegisterInterface() override
    {
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(INTERFACE_PLUGIN_PATH), OX_OK);
    }
    bool Registered(OXGUID guid) { return context->GetParameterManager()->GetParameterTypeDescription(guid) != nullptr; }
};

TEST_F(InterfaceModuleTest, ModuleMakesTheManagerOfEachContext)
{
    EXPECT_STREQ(manager->GetName(), "Font Manager");
    EXPECT_TRUE(Registered(OXTYPE_FONTTYPE));
    EXPECT_EQ(MakeFont("Loaded"), 1) << "its operations reached through their slots";
    EXPECT_NE(manager->GetFont(1), nullptr);
}

} // namespace
} // namespace interfacetest
