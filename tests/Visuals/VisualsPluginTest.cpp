// The library's plug-in record, its thirty-nine declarations against their
// golden table, the seven parameter types and four attributes the init
// callback registers, and what the exit callback removes.
#include <gtest/gtest.h>

#include <string>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXEnumStruct.h"
#include "OXFlagsStruct.h"
#include "OXObjectDeclaration.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXStructStruct.h"
#include "RenderOrderBlocks.h"
#include "ShadowCaster.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

// These two GUIDs are what a block reports as the one manager it needs. NoManager is
// default-constructed and marks the rows that need none; the table test branches on
// Manager.IsValid(), so it relies on a default GUID being invalid.
constexpr OXGUID InputManager(0xF787C904, 0);
constexpr OXGUID FloorManager(0x420936F9, 0);
constexpr OXGUID NoManager;

// One expected row. Name is checked twice: against the declaration and against the prototype that
// the declaration's creation function builds, so the two can't drift apart.
struct GoldenDeclaration
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    // The compatible class is held as a bare number, so a change in the value behind a class
    // constant fails the test instead of passing along with it.
    OX_CLASSID Class;
    // Compared as a raw number, with no packing assumed: 0x10000 for nearly every row, 0x20000 for
    // "Texture Render" and 5 for "Set Render Options".
    uint32_t Version;
    // A valid GUID here means exactly one needed manager, the one at index 0; an invalid one means
    // the count must be zero.
    OXGUID Manager;
};

// Row order is part of what is checked: row i is compared with the i-th registered declaration, so
// a block registered in the middle shifts each row after it. A new block needs a row at the same
// position here and a higher count in the test's size assertion, which is a literal and does not
// follow this array.
const GoldenDeclaration Golden[] = {
    { "Change Sprite Slot", OXGUID(0x70F8028C, 0x723215E7), "Visuals/2D", 28, 0x10000, NoManager },
    { "Display Progression Bar", OXGUID(0x04CF37CD, 0x7A246B85), "Visuals/2D", 19, 0x10000, NoManager },
    { "Edit 2D Entity", OXGUID(0x7FC54C91, 0x3F486670), "Visuals/2D", 27, 0x10000, NoManager },
    { "Set Color Key 2D", OXGUID(0x7BDA540C, 0x39782384), "Visuals/2D", 28, 0x10000, NoManager },
    { "Set Rectangles", OXGUID(0x3BCF7052, 0x59F40417), "Visuals/2D", 27, 0x10000, NoManager },
    { "Set 2D Parent", OXGUID(0x14C70F07, 0x4F2A100A), "Visuals/2D", 27, 0x10000, NoManager },
    { "Set 2D Position", OXGUID(0x32D30604, 0x23B163FC), "Visuals/2D", 27, 0x10000, NoManager },
    { "Set 2D Material", OXGUID(0x3F7E5BFF, 0x02326A71), "Visuals/2D", 27, 0x10000, NoManager },
    { "Blink", OXGUID(0xF00D010A, 0xFA0D010A), "Visuals/FX", 33, 0x10000, NoManager },
    { "Make Transparent", OXGUID(0x16CC600C, 0x702836D1), "Visuals/FX", 47, 0x10000, NoManager },
    { "Vertex Render", OXGUID(0xCC030377, 0x897AAAAA), "Visuals/FX", 41, 0x10000, NoManager },
    { "Motion Blur", OXGUID(0x06D0B04B, 0x1D4EA106), "Visuals/FX", 41, 0x10000, NoManager },
    { "Global Blur", OXGUID(0x37F1163D, 0x35AD3E6B), "Visuals/FX", 19, 0x10000, NoManager },
    { "Planar Filter", OXGUID(0x00CD320B, 0x32ED010B), "Visuals/FX", 19, 0x10000, NoManager },
    { "Set Z Buffer", OXGUID(0x1D2D378D, 0x4A4F36B6), "Visuals/FX", 33, 0x10000, NoManager },
    { "Set Render Order", OXGUID(0x6F8B6782, 0x21554283), "Visuals/FX", 33, 0x10000, NoManager },
    { "Simple Shadow", OXGUID(0x79B95ED0, 0x3E4A01F5), "Visuals/Shadows", 41, 0x10000, FloorManager },
    { "Solid Trail", OXGUID(0xD00D010A, 0xE00D010A), "Visuals/FX", 41, 0x10000, NoManager },
    { "Texture Render", OXGUID(0x67FC7084, 0x141154F7), "Visuals/FX", 31, 0x20000, NoManager },
    { "Use Z information", OXGUID(0x01F60ADC, 0x39B02CB8), "Visuals/FX", 19, 0x10000, NoManager },
    { "Planar Reflection", OXGUID(0x44FE1B3C, 0x29BA3445), "Visuals/FX", 33, 0x10000, NoManager },
    { "Planar Shadow", OXGUID(0x731072FA, 0x56CF087F), "Visuals/Shadows", 33, 0x10000, NoManager },
    { "ShadowCaster", OXGUID(0x0718360B, 0x71E5002F), "Visuals/Shadows", 33, 0x10000, NoManager },
    { "Render Curve", OXGUID(0x215C7794, 0x7AC40F5D), "Visuals/FX", 43, 0x10000, NoManager },
    { "Mark System", OXGUID(0x09A06075, 0x760A4720), "Visuals/FX", 19, 0x10000, NoManager },
    { "Hide", OXGUID(0x31D97D82, 0x78D54D98), "Visuals/Show-Hide", 19, 0x10000, NoManager },
    { "Hide Hierarchy", OXGUID(0x27447F6B, 0x22AA0C59), "Visuals/Show-Hide", 19, 0x10000, NoManager },
    { "Hide 2D Entity", OXGUID(0x13579753, 0x13579753), "Visuals/Show-Hide", 27, 0x10000, NoManager },
    { "Show", OXGUID(0xA85A213A, 0xEF78D52A), "Visuals/Show-Hide", 19, 0x10000, NoManager },
    { "Show 2D Entity", OXGUID(0xABABA123, 0x123ABABA), "Visuals/Show-Hide", 27, 0x10000, NoManager },
    { "Show Object Information", OXGUID(0x17CB4C57, 0x00F525FB), "Visuals/Show-Hide", 33, 0x10000, NoManager },
    { "Show Mouse Cursor", OXGUID(0x16F6368F, 0x506B60FC), "Visuals/Show-Hide", 19, 0x10000, InputManager },
    { "Set 3DSprite Mode", OXGUID(0x0C5D0457, 0xC64C7000), "Visuals/Sprite", 37, 0x10000, NoManager },
    { "Sprite Movie Player", OXGUID(0x4C1D16AC, 0x1877604A), "Visuals/Sprite", 28, 0x10000, NoManager },
    { "Sprite Multi Angle", OXGUID(0x1EF926BD, 0x01AD167F), "Visuals/Sprite", 33, 0x10000, NoManager },
    { "Display Score", OXGUID(0x0FC45543, 0x55B012C3), "Visuals/Text", 19, 0x10000, NoManager },
    { "FPS", OXGUID(0xA58A313A, 0xE7F8D32A), "Visuals/Text", 19, 0x10000, NoManager },
    { "Statistics", OXGUID(0x5FB70201, 0x65595AF3), "Optimizations/System", 19, 0x10000, NoManager },
    { "Set Render Options", OXGUID(0x4D586C55, 0x5250236A), "World Environments/Global", 19, 5, NoManager },
};
// One parameter type that must exist after init and be gone after exit. Hidden is the inverse of
// what the parameter manager answers when asked whether the type is to be shown.
struct GoldenType
{
    OXGUID Guid;
    const char* Name;
    bool Hidden;
};

// Order does not matter here, since each type is looked up by its GUID. The group-and-mesh type is
// registered under an empty name, so a failure in its row carries an empty trace; the GUID is the
// only way to tell which type it was.
const GoldenType Types[] = {
    { VISUALS_TYPE_TEXTALIGNMENT, "Text Alignment", false },
    { VISUALS_TYPE_CURVERENDERING, "Curve Rendering", false },
    { VISUALS_TYPE_SPRITEEDITION, "SpriteEdition", true },
    { VISUALS_TYPE_GENERALTIMESTATISTICS, "General Time Statistics", true },
    { VISUALS_TYPE_BEHAVIORALSTATISTICS, "Behavioral Statistics", true },
    { VISUALS_TYPE_RENDERALSTATISTICS, "Renderal Statistics", true },
    { VISUALS_TYPE_GROUPMESH, "", true },
};

// Needs no context and no fixture: the registration function fills a plain array, and the rows are
// checked straight from it.
TEST(VisualsDeclarations, FollowTheGoldenTableInOrder)
{
    XArray<OXObjectDeclaration*> declarations;
    RegisterVisualsDeclarations(&declarations);
    // Fatal on purpose: the loop below indexes Golden by the declaration's position, so a longer
    // list would read past the end of the table.
    ASSERT_EQ(declarations.Size(), 39);
    for (int index = 0; index < declarations.Size(); ++index) {
        const OXObjectDeclaration& declaration = *declarations[index];
        const GoldenDeclaration& golden = Golden[index];
        SCOPED_TRACE(golden.Name);
        EXPECT_STREQ(declaration.GetName(), golden.Name);
        EXPECT_EQ(declaration.GetGuid(), golden.Guid);
        EXPECT_STREQ(declaration.GetCategory(), golden.Category);
        EXPECT_EQ(declaration.GetCompatibleClassId(), golden.Class);
        EXPECT_EQ(declaration.GetVersion(), golden.Version);
        EXPECT_EQ(declaration.GetType(), 4);
        // The author GUID and name are the same for the whole library, so they are checked here
        // and not kept in the table.
        EXPECT_EQ(declaration.GetAuthorGuid(), OXGUID(0x4C554D49, 0x564F5245));
        EXPECT_STREQ(declaration.GetAuthorName(), "Lumivore");
        // For example, "Simple Shadow" carries FloorManager and must report one manager with that
        // GUID, while "Blink" carries NoManager and must report zero. The count is asserted first
        // because index 0 is read only when there is one.
        if (golden.Manager.IsValid()) {
            ASSERT_EQ(declaration.GetManagerNeededCount(), 1);
            EXPECT_EQ(declaration.GetManagerNeeded(0), golden.Manager);
        } else {
            EXPECT_EQ(declaration.GetManagerNeededCount(), 0);
        }
        ASSERT_NE(declaration.GetCreationFunction(), nullptr);
        // The creation function hands the prototype back through the pointer, and the test then
        // owns it and deletes it. Running it for each row shows that the block can be built, not
        // just that it is declared.
        OXBehaviorPrototype* prototype = nullptr;
        ASSERT_EQ(declaration.GetCreationFunction()(&prototype), OX_OK);
        EXPECT_STREQ(prototype->GetName(), golden.Name);
        delete prototype;
    }
    // The array holds bare pointers, so the declarations are deleted one by one; letting the array
    // go out of scope would not free them.
    for (int index = 0; index < declarations.Size(); ++index)
        delete declarations[index];
}

// The index is ignored: 1 and 5 lie beyond the reported count of one, yet must answer like 0.
TEST(VisualsPluginInfo, EveryIndexAnswersTheOneRecord)
{
    EXPECT_EQ(GetVisualsInfoCount(), 1);
    for (int index : { 0, 1, 5 }) {
        const OXPluginInfo* info = GetVisualsInfo(index);
        ASSERT_NE(info, nullptr);
        // Compares addresses, so one shared record is required and not equal copies.
        EXPECT_EQ(info, GetVisualsInfo(0));
        EXPECT_EQ(info->Guid, OXGUID(0x1A357E90, 0x30F82648));
        EXPECT_EQ(info->Type, OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(info->Version, 1);
        EXPECT_STREQ(info->Description.CStr(), "Visual building blocks");
        EXPECT_STREQ(info->Summary.CStr(), "Visuals");
        EXPECT_STREQ(info->Author.CStr(), "Lumivore");
        // The extension must be an empty string that can be read, since its first character is
        // looked at directly.
        EXPECT_EQ(info->Extension.CStr()[0], '\0');
        // These are the same two functions the tests below rely on: init through the fixture's
        // registration, exit by a direct call.
        EXPECT_EQ(info->InitFunction, VisualsInit);
        EXPECT_EQ(info->ExitFunction, VisualsExit);
    }
}

// The tests start from a context in which the fixture has already registered the plug-in, so they
// expect the types and attributes to be there without calling VisualsInit themselves.
class VisualsPluginTest : public VisualsTest
{
protected:
    OXParameterManager& Parameters() { return *context->GetParameterManager(); }
};

TEST_F(VisualsPluginTest, InitRegistersTheSevenTypesHidingFiveOfThem)
{
    for (const GoldenType& type : Types) {
        SCOPED_TRACE(type.Name);
        const int index = Parameters().ParameterGuidToType(type.Guid);
        // A negative index is how the manager says that a GUID is unknown; the exit test reads the
        // same answer as proof of removal.
        ASSERT_GE(index, 0);
        OXParameterTypeDesc* description = Parameters().GetParameterTypeDescription(type.Guid);
        ASSERT_NE(description, nullptr);
        EXPECT_STREQ(description->TypeName.CStr(), type.Name);
        // The manager's answer is an integer, so it is turned into a bool before the comparison: 0
        // gives true, which must equal Hidden.
        EXPECT_EQ(Parameters().IsParameterTypeToBeShown(type.Guid) == 0, type.Hidden);
    }
    OXEnumStruct* alignment = Parameters().GetEnumDescByType(Parameters().ParameterGuidToType(VISUALS_TYPE_TEXTALIGNMENT));
    ASSERT_NE(alignment, nullptr);
    // The count is asserted before the last entry is read. Index 2 holds the value 3, so enum
    // values are not the same as positions in the list.
    ASSERT_EQ(alignment->Count, 3);
    EXPECT_STREQ(alignment->Names[2], "Center");
    EXPECT_EQ(alignment->Values[2], 3);
    OXFlagsStruct* edition = Parameters().GetFlagsDescByType(Parameters().ParameterGuidToType(VISUALS_TYPE_SPRITEEDITION));
    ASSERT_NE(edition, nullptr);
    // Seven flags, of which the last is checked: index 6 has the value 64, which is 1 << 6.
    ASSERT_EQ(edition->Count, 7);
    EXPECT_STREQ(edition->Names[6], "Parent Alignment");
    EXPECT_EQ(edition->Values[6], 64);
    // The member order matters beyond this test: the fixture's Mark writes the group bits to
    // member 0 and the mesh ID to member 1 by position, without looking at the names.
    OXStructStruct* members = Parameters().GetStructDescByType(Parameters().ParameterGuidToType(VISUALS_TYPE_GROUPMESH));
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->Count, 2);
    EXPECT_STREQ(members->MemberNames[0], "Group");
    EXPECT_EQ(members->MemberGuids[0], OXGUID(0x4A5D4963, 0x4D28883F));
    EXPECT_STREQ(members->MemberNames[1], "Mesh");
    EXPECT_EQ(members->MemberGuids[1], OXGUID(0x24535345, 0x65D15229));
}

TEST_F(VisualsPluginTest, InitRegistersTheFourAttributesInTheirCategory)
{
    // A null Default means that the attribute must report no default value at all, which is not
    // the same as an empty string.
    struct GoldenAttribute
    {
        const char* Name;
        OXGUID Type;
        OX_CLASSID Class;
        const char* Default;
        OXAttributeCallback Callback;
    };
    // The last two attributes share one parameter type and differ in compatible class, 33 against
    // 41, so the class has to be checked for each attribute and not for each type.
    const GoldenAttribute attributes[] = {
        { "Reflected Object", VISUALS_TYPE_GROUPMESH, 33, "1;NULL", nullptr },
        { "Planar Shadow Object", VISUALS_TYPE_GROUPMESH, 33, "1;NULL", nullptr },
        { "ZBuffer Only", OXGUID(0x1CB10760, 0x419F50C5), 33, nullptr, ZBufferOnlyAttributeCallback },
        { "Shadow Caster Receiver", OXGUID(0x1CB10760, 0x419F50C5), 41, nullptr, ShadowReceiverAttributeCallback },
    };
    OXAttributeManager& manager = *context->GetAttributeManager();
    ASSERT_GE(manager.GetCategoryByName("Visuals FX"), 0);
    for (const GoldenAttribute& golden : attributes) {
        SCOPED_TRACE(golden.Name);
        const int type = manager.GetAttributeTypeByName(golden.Name);
        ASSERT_GE(type, 0);
        EXPECT_EQ(manager.GetAttributeParameterGUID(type), golden.Type);
        EXPECT_EQ(manager.GetAttributeCompatibleClassId(type), golden.Class);
        // Only this one bit is required; other flags may be set without failing the test.
        EXPECT_TRUE(manager.GetAttributeFlags(type) & 32);
        EXPECT_STREQ(manager.GetAttributeCategory(type), "Visuals FX");
        const char* defaultValue = manager.GetAttributeDefaultValue(type);
        if (golden.Default)
            EXPECT_STREQ(defaultValue, golden.Default);
        else
            EXPECT_EQ(defaultValue, nullptr);
    }
}

// The default "1;NULL": group 1, no mesh.
TEST_F(VisualsPluginTest, ANewReflectedObjectHoldsGroupOneAndNoMesh)
{
    OX3dEntity* mirrored = Entity("Mirrored");
    const int type = AttributeType("Reflected Object");
    // Setting the attribute is the only step taken. Nothing writes the members, so the values read
    // below can come only from the registered default.
    ASSERT_EQ(mirrored->SetAttribute(type), 1);
    OXParameterOut* value = mirrored->GetAttributeParameter(type);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetGUID(), VISUALS_TYPE_GROUPMESH);
    OXStructHelper members(value);
    ASSERT_NE(members.GetMember(0), nullptr);
    ASSERT_NE(members.GetMember(1), nullptr);
    // Both variables start with a value other than the expected one, 0 where 1 is due and 99 where
    // 0 is due. A read that reports success but writes nothing therefore still fails.
    int groups = 0;
    ASSERT_EQ(members.GetMember(0)->GetValue(&groups), OX_OK);
    EXPECT_EQ(groups, 1);
    OX_ID mesh = 99;
    ASSERT_EQ(members.GetMember(1)->GetValue(&mesh), OX_OK);
    EXPECT_EQ(mesh, 0u);
}

TEST_F(VisualsPluginTest, ExitRemovesTheTypesAndAttributesAndLeavesTheCategory)
{
    // An entity that carries one of the attributes when exit runs, to show that removing an
    // attribute type also takes it off the objects that hold it.
    OX3dEntity* marked = Entity("Marked");
    OXAttributeManager& manager = *context->GetAttributeManager();
    ASSERT_EQ(marked->SetAttribute(manager.GetAttributeTypeByName("ZBuffer Only")), 1);
    // Called by hand on the live context, not through the plug-in manager, so the results can be
    // examined while the context still exists.
    ASSERT_EQ(VisualsExit(context), OX_OK);
    for (const GoldenType& type : Types)
        EXPECT_LT(Parameters().ParameterGuidToType(type.Guid), 0) << type.Name;
    for (const char* name : { "Reflected Object", "Planar Shadow Object", "ZBuffer Only", "Shadow Caster Receiver" })
        EXPECT_LT(manager.GetAttributeTypeByName(name), 0) << name;
    // The entity was given a single attribute, so a count of zero means that it went with its
    // type.
    EXPECT_EQ(marked->GetAttributeCount(), 0);
    EXPECT_GE(manager.GetCategoryByName("Visuals FX"), 0);
    // A second init, as a second context's, registers them again.
    ASSERT_EQ(VisualsInit(context), OX_OK);
    // One type and one attribute stand for the rest: the second init must succeed even though the
    // category is still there from the first.
    EXPECT_GE(Parameters().ParameterGuidToType(VISUALS_TYPE_CURVERENDERING), 0);
    EXPECT_GE(manager.GetAttributeTypeByName("Shadow Caster Receiver"), 0);
}

} // namespace
