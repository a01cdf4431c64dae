// The library as the engine loads it: one info record for both plug-ins,
// the three types its block info registers and the exit that takes one of
// them back, and the 28 declarations in the library's order.
#include <cstring>

#include "MeshDeformFixture.h"
#include "NuSharedLibrary.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXParameterTypeDesc.h"

namespace {

using namespace meshtest;

// Checks what the library exports and what the engine holds after loading it. The first test loads
// the library itself and reads its info record through the exported functions, while the other two
// go through the engine's plug-in manager, parameter manager and declaration registry. Blocks and
// plug-ins are matched by GUID, and the tests stop at a missing entry before reading through it.
// The exit function is called only at the end of its test, because it changes what the engine has
// registered.
constexpr OXGUID BlocksPluginGuid(0x68CA037D, 0x6BEF5E1A);
constexpr OXGUID ManagerGuid(0x314F3F83, 0x006F0E30);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
constexpr OXGUID RgbComponentType(0x39D40DF7, 0x48433312);
constexpr OXGUID ManagerSettingsType(0x3C5302CC, 0x2A611067);
constexpr OXGUID AttributeSettingsType(0x7E4417E1, 0x5D0D45B3);

using MeshDeformPluginTest = MeshDeformTest;

// Both indexes answer the same pointer and each call fills the record again, so everything about
// the blocks has to be read before the manager's info is asked for.
TEST_F(MeshDeformPluginTest, OneRecordServesBothInfos)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(MESH_DEFORM_BLOCKS_PATH));
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    // The functions are found by exported name and cast by hand; a missing export gives null,
    // which must stop the test before the calls.
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 2);
    OXPluginInfo* blocks = info(0);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->Guid, BlocksPluginGuid);
    EXPECT_STREQ(blocks->Description.CStr(), "Mesh Modification building blocks");
    EXPECT_STREQ(blocks->Summary.CStr(), "Mesh Modifications");
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_NE(blocks->InitFunction, nullptr);
    EXPECT_NE(blocks->ExitFunction, nullptr);
    OXPluginInfo* manager = info(1);
    // From here on blocks reads the manager's data too, since it points to the same record.
    EXPECT_EQ(manager, blocks);
    EXPECT_EQ(manager->Guid, ManagerGuid);
    EXPECT_STREQ(manager->Description.CStr(), "Level Of Detail Manager");
    EXPECT_STREQ(manager->Summary.CStr(), "LOD (Level Of Detail)");
    EXPECT_EQ(manager->Type, OX_PLUGIN_MANAGER);
    EXPECT_NE(manager->InitFunction, nullptr);
    // The blocks' info had just put an exit function in this record, so null here shows that
    // filling it for the manager clears that field instead of leaving the old one.
    EXPECT_EQ(manager->ExitFunction, nullptr);
    EXPECT_STREQ(manager->Author.CStr(), "Lumivore");
    EXPECT_EQ(manager->Version, 1u);
    EXPECT_EQ(manager->Extension.CStr()[0], '\0');
    // Other indexes answer the record as the last call left it.
    EXPECT_EQ(info(2), manager);
    EXPECT_EQ(info(-1)->Guid, ManagerGuid);
    // Released only after the last read, because the record was reached through the library's own
    // function.
    library.ReleaseLibrary();
}

TEST_F(MeshDeformPluginTest, TheBlockInfoRegistersThreeTypesAndItsExitTakesOneBack)
{
    OXParameterManager* parameters = context->GetParameterManager();
    OXParameterTypeDesc* rgb = parameters->GetParameterTypeDescription(RgbComponentType);
    ASSERT_NE(rgb, nullptr);
    EXPECT_STREQ(rgb->TypeName.CStr(), "RGB Component");
    EXPECT_TRUE(parameters->IsParameterTypeToBeShown(RgbComponentType));
    OXParameterLocal* component = context->CreateOXParameterLocal("component", RgbComponentType);
    for (const auto& [text, value] : { std::pair{ "Red", 0 }, { "Green", 1 }, { "Blue", 2 } }) {
        component->SetStringValue(text);
        // Reset for each name, so a read that fails leaves -1, which matches no component, and not
        // the value of the round before.
        int read = -1;
        component->GetValue(&read);
        EXPECT_EQ(read, value) << text;
    }
    // The two flag types are registered without a name and hidden, so they can be found by GUID
    // but are not offered in lists of types.
    for (OXGUID flags : { ManagerSettingsType, AttributeSettingsType }) {
        OXParameterTypeDesc* description = parameters->GetParameterTypeDescription(flags);
        ASSERT_NE(description, nullptr);
        EXPECT_STREQ(description->TypeName.CStr(), "");
        EXPECT_NE(description->TypeFlags & OX_PTYPE_HIDDEN, 0u);
        EXPECT_FALSE(parameters->IsParameterTypeToBeShown(flags));
    }
    OXPluginManager* plugins = OXGetPluginManager();
    OXPluginEntry* entry = nullptr;
    // The entry holds its info by value, so it still carries the blocks' GUID and exit function
    // although the library reuses a single record for both plug-ins.
    for (int index = 0; index < plugins->GetPluginCount(OX_PLUGIN_BUILDINGBLOCKS); ++index)
        if (plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, index)->Info.Guid == BlocksPluginGuid)
            entry = plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, index);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Info.ExitFunction, nullptr);
    // The parameter goes before its type does, so none is left using a type that the exit function
    // is about to take back.
    context->DestroyObject(component);
    // Called by hand, as the engine would on unloading. Only the RGB type disappears; the two flag
    // types stay registered.
    entry->Info.ExitFunction(context);
    EXPECT_EQ(parameters->GetParameterTypeDescription(RgbComponentType), nullptr);
    EXPECT_NE(parameters->GetParameterTypeDescription(ManagerSettingsType), nullptr);
    EXPECT_NE(parameters->GetParameterTypeDescription(AttributeSettingsType), nullptr);
    // The manager info's init made the level-of-detail manager.
    EXPECT_NE(context->GetManagerByGuid(ManagerGuid), nullptr);
}

TEST_F(MeshDeformPluginTest, DeclaresTwentyEightBlocksInTheLibrarysOrder)
{
    // Row order is part of the test: row n must match the nth GUID of the plug-in's declaration
    // list. NullAuthor marks the declarations whose author GUID is zero, though their author name
    // is the same as the others'.
    const struct
    {
        const char* Name;
        OXGUID Guid;
        OX_CLASSID Class;
        uint32_t Version;
        bool NullAuthor;
    } expected[] = {
        { "Set Vertex Properties", SetVertexPropertiesGuid, 32, 0x10000, true },
        { "Set Face Properties", SetFacePropertiesGuid, 32, 0x10000, true },
        { "Set Vertex Count", SetVertexCountGuid, 32, 0x10000, true },
        { "Set Face Count", SetFaceCountGuid, 32, 0x10000, true },
        { "Precompute Lighting", PrecomputeLightingGuid, 41, 0x10000, true },
        { "Bend", BendGuid, 41, 0x20000, false },
        { "Explode", ExplodeGuid, 41, 0x10000, false },
        { "Mesh Morpher", MeshMorpherGuid, 41, 0x10000, false },
        { "Noise", NoiseGuid, 41, 0x20000, false },
        { "Sine Deform", SineDeformGuid, 41, 0x20000, true },
        { "Multi Mesh Morpher", MultiMeshMorpherGuid, 41, 0x10000, false },
        { "Set PatchMesh Steps", SetPatchMeshStepsGuid, 53, 0x10000, false },
        { "Skin Join", SkinJoinGuid, 41, 0x10000, false },
        { "Stretch", StretchGuid, 41, 0x20000, false },
        { "Taper", TaperGuid, 41, 0x20000, false },
        { "Twist", TwistGuid, 41, 0x20000, false },
        { "Texture Displace", TextureDisplaceGuid, 41, 0x30000, true },
        { "Change Referential", ChangeReferentialGuid, 41, 0x10000, true },
        { "Vertex Translate", VertexTranslateGuid, 41, 0x20000, true },
        { "Invert Winding", InvertWindingGuid, 32, 0x10000, true },
        { "Add Mesh", AddMeshGuid, 41, 0x10000, false },
        { "Remove Mesh", RemoveMeshGuid, 41, 0x10000, false },
        { "Select Mesh", SelectMeshGuid, 41, 0x10000, false },
        { "Level Of Detail", LevelOfDetailGuid, 41, 0x10000, false },
        { "LOD Manager Options", LODManagerOptionsGuid, 19, 0x10000, false },
        { "Set LOD Attribute", SetLODAttributeGuid, 33, 0x10000, false },
        { "Get LOD Attribute", GetLODAttributeGuid, 33, 0x10000, false },
        { "Set Progressive Mesh Options", SetProgressiveMeshOptionsGuid, 32, 0x10000, false },
    };
    OXPluginManager* plugins = OXGetPluginManager();
    OXPluginEntry* entry = nullptr;
    for (int index = 0; index < plugins->GetPluginCount(OX_PLUGIN_BUILDINGBLOCKS); ++index)
        if (plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, index)->Info.Guid == BlocksPluginGuid)
            entry = plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, index);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    // Stops the test on a wrong count, because the loop below indexes the list by table row and
    // would otherwise run past a shorter one.
    ASSERT_EQ(entry->DeclarationGuids->Size(), 28);
    int nullAuthors = 0;
    for (size_t index = 0; index < std::size(expected); ++index) {
        const auto& block = expected[index];
        // Names the block in any failure below, which would otherwise show only values from an
        // unknown round.
        SCOPED_TRACE(block.Name);
        EXPECT_EQ((*entry->DeclarationGuids)[static_cast<int>(index)], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.Class);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        // A zero author GUID is expected as such and not replaced by the author's real one, so
        // both kinds of declaration are pinned.
        EXPECT_EQ(declaration->GetAuthorGuid(), block.NullAuthor ? OXGUID(0, 0) : LumivoreAuthor);
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);
        nullAuthors += block.NullAuthor ? 1 : 0;
        // Every prototype builds, and the blocks run by themselves are not targetable.
        OXBehavior* behavior = Block(block.Guid);
        ASSERT_NE(behavior, nullptr);
        const bool targetable = behavior->IsTargetable() != 0;
        // These five are the only blocks expected to refuse a target; a new block that runs by
        // itself has to be added here as well as to the table.
        const bool own = block.Guid == ExplodeGuid || block.Guid == MeshMorpherGuid || block.Guid == SkinJoinGuid ||
                         block.Guid == LODManagerOptionsGuid || block.Guid == LevelOfDetailGuid;
        EXPECT_EQ(targetable, !own);
    }
    // Ten rows carry the zero author GUID. The total guards the table itself, since changing a
    // flag there to suit a changed declaration still fails here.
    EXPECT_EQ(nullAuthors, 10);
}

} // namespace
