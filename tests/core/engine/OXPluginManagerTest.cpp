/*
 * Exercises the plugin manager from scanning a folder of libraries to the readers, contexts and
 * dependency lists that depend on it. The shared fixture starts the engine before a test and shuts
 * it down afterwards, closing the contexts still open first. Most tests parse a folder of small
 * fixture libraries and then compare the manager's records with counters that those libraries
 * export, so both sides of a call are seen. Others register plugins compiled into the test itself,
 * whose infos are globals that a test must reset before use. Entry indices and GUIDs written here
 * have to agree with what the fixture libraries report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "NuEnvironment.h"
#include "NuSharedLibrary.h"
#include "OXBeObject.h"
#include "OXBehaviorPrototype.h"
#include "OXBitmapData.h"
#include "OXBitmapReader.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXModelReader.h"
#include "OXObject.h"
#include "OXObjectDeclaration.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "OXStructStruct.h"
#include "OXUtilities.h"

namespace {

namespace fs = std::filesystem;

// These values are compared with the ones the fixture libraries report, so a change on one side
// needs the same change on the other. The reader tests also compare the first word alone, so it
// has to stay distinct between readers.
constexpr OXGUID ManagerGuid(0x11110001, 0);
constexpr OXGUID BlocksGuid(0x22220000, 0);
constexpr OXGUID FirstBlockGuid(0x22220001, 1);
constexpr OXGUID SecondBlockGuid(0x22220002, 1);
constexpr OXGUID NotABlockGuid(0x22220003, 1);
constexpr OXGUID LegacyBlockGuid(0x33330001, 1);
constexpr OXGUID SavingReaderGuid(0x44440001, 0);
constexpr OXGUID LoadingReaderGuid(0x44440002, 0);
constexpr OXGUID EmptyFactoryReaderGuid(0x44440003, 0);
constexpr OXGUID BitmapReaderGuid(0x44440005, 0);

// Resolves the running executable through /proc, so the fixtures are found whatever the working
// directory is. They must lie in plugins/Fixtures beside the test binary.
fs::path FixtureFolder() { return fs::read_symlink("/proc/self/exe").parent_path() / "plugins" / "Fixtures"; }

// Library records are looked up by this exact text, so it has to match the path that a scan of
// FixtureFolder() records.
std::string FixturePath(const char* name) { return (FixtureFolder() / (std::string(name) + ".so")).string(); }

class OXPluginManagerTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with plugins still
    // null.
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        plugins = OXGetPluginManager();
    }

    // Contexts go first, while the engine and the loaded libraries they use still exist; shutting
    // down comes last.
    void TearDown() override
    {
        for (OXContext* context : contexts)
            OXCloseContext(context);
        OXShutdown();
    }

    // The four libraries counted exclude OXFixtureNotPlugin, which lies in the same folder but is
    // no plugin. A failed ASSERT leaves only this helper, and the calling test goes on.
    void ParseFixtures() { ASSERT_EQ(plugins->ParsePlugins(FixtureFolder().c_str()), 4); }

    // Uses EXPECT because ASSERT needs a function returning void. The new context is recorded so
    // that TearDown closes it.
    OXContext* CreateContext(int renderEngine = 0, uint32_t startOptions = 0)
    {
        OXContext* context = nullptr;
        EXPECT_EQ(OXCreateContext(&context, nullptr, renderEngine, startOptions), OX_OK);
        contexts.push_back(context);
        return context;
    }

    // Takes the context off the list before closing it, otherwise TearDown would close it a second
    // time.
    void CloseContext(OXContext* context)
    {
        std::erase(contexts, context);
        OXCloseContext(context);
    }

    // The index starts at -1 and keeps that value when the manager has no record of the path,
    // which is how tests check that a library was not registered.
    int LibraryIndex(const char* name)
    {
        int index = -1;
        plugins->GetPluginDllInfo(FixturePath(name).c_str(), &index);
        return index;
    }

    // Attaches to the handle the manager already holds, so the function and its static counters
    // belong to the very copy the manager calls. The library must be loaded at that moment. The
    // cast trusts the caller to name the right function type.
    template <class Function> Function FixtureExport(const char* library, const char* name)
    {
        NuSharedLibrary module;
        module.Attach(plugins->GetPluginDllInfo(LibraryIndex(library))->Handle);
        return reinterpret_cast<Function>(module.GetFunctionPtr(name));
    }

    int CallCounter(const char* library, const char* name) { return FixtureExport<int (*)()>(library, name)(); }

    OXPluginManager* plugins = nullptr;
    std::vector<OXContext*> contexts;
};

// Global because the info callbacks are plain function pointers without user data. It outlives a
// single test, so each test that uses it assigns a fresh OXPluginInfo first.
OXPluginInfo staticInfo;
OXPluginInfo* StaticInfo(int index) { return index == 0 ? &staticInfo : nullptr; }
OXPluginInfo* NoInfo(int) { return nullptr; }
// Paired with StaticInfo this announces two infos while only index 0 yields one, which covers a
// null info inside the announced range.
int TwoInfos() { return 2; }

// Counts across contexts and tests, so the test that reads it sets it to 0 first.
int inputInitCount = 0;
OXERROR CountInputInit(OXContext*)
{
    ++inputInitCount;
    return OX_OK;
}
OXPluginInfo inputInfo;
OXPluginInfo* InputInfo(int) { return &inputInfo; }

// A bitmap reader whose options cover every kind of option text.
constexpr OXGUID OptionsReaderGuid(0x55550001, 0);
OXPluginInfo optionsReaderInfo;
// Five texts but four usable options: the third has no colon and so no kind, and it must not take
// a place in the structure or in the option block.
const char* const optionTexts[] = {
    "Boolean:Run Length Encoding",
    "Enum:Bit Depth:16 bit=16,24 bit=24,32 bit=32",
    "No kind at all",
    "Flags:Channels:Red=1,Green=2,Blue=4",
    "Integer:Quality",
};

// Serves the option texts to the manager. Release deletes the object, so it must come from new, as
// in MakeOptionsReader, and must not be touched after Release.
class OptionsReader : public OXBitmapReader
{
public:
    void Release() override { delete this; }
    OXPluginInfo* GetInfo() override { return &optionsReaderInfo; }
    int GetOptionCount() override { return static_cast<int>(std::size(optionTexts)); }
    // An index outside 0 to 4 gives null instead of reading past the array.
    const char* GetOptionText(int index) override
    {
        return index >= 0 && index < GetOptionCount() ? optionTexts[index] : nullptr;
    }
};

OXPluginInfo* OptionsReaderInfo(int index) { return index == 0 ? &optionsReaderInfo : nullptr; }
OXDataReader* MakeOptionsReader(int) { return new OptionsReader; }

} // namespace

// Registers OptionsReader, checks the parameter type built from its texts, then sends a raw block
// into a parameter and back out, with full and short sizes.
TEST_F(OXPluginManagerTest, ReaderOptionsBecomeAStructureThatRoundTripsTheOptionBlock)
{
    optionsReaderInfo = OXPluginInfo();
    optionsReaderInfo.Guid = OptionsReaderGuid;
    optionsReaderInfo.Extension = OXFileExtension("opt");
    optionsReaderInfo.Description = "Options";
    optionsReaderInfo.Type = OX_PLUGIN_BITMAPREADER;
    // The second argument is the info count function; null means a single info. The fourth is the
    // factory that makes the reader whose option texts are read.
    ASSERT_EQ(plugins->RegisterStaticPlugin("Options", nullptr, OptionsReaderInfo, MakeOptionsReader, nullptr),
              OX_OK);
    OXContext* context = CreateContext();
    OXParameterManager* parameters = context->GetParameterManager();
    const OXPluginEntry* entry = plugins->FindComponent(OptionsReaderGuid, OX_PLUGIN_BITMAPREADER);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->ReaderData->OptionsGuid, OXGUID());

    // The option without a kind leaves no member; the declared kinds are hidden types.
    const int structureType = parameters->ParameterGuidToType(entry->ReaderData->OptionsGuid);
    const OXParameterTypeDesc* structureDesc = parameters->GetParameterTypeDescription(structureType);
    ASSERT_NE(structureDesc, nullptr);
    EXPECT_STREQ(structureDesc->TypeName.CStr(), "Options Options Parameter");
    EXPECT_NE(structureDesc->TypeFlags & OX_PTYPE_HIDDEN, 0u);
    const OXStructStruct* structure = parameters->GetStructDescByType(structureType);
    ASSERT_NE(structure, nullptr);
    ASSERT_EQ(structure->Count, 4);
    const char* const names[] = { "Run Length Encoding", "Bit Depth", "Channels", "Quality" };
    for (int member = 0; member < 4; ++member)
        EXPECT_STREQ(structure->MemberNames[member], names[member]);
    // "Boolean" resolves to the parameter type already known by that name, while the Enum option
    // gets a hidden type of its own, checked below.
    EXPECT_EQ(structure->MemberGuids[0], parameters->ParameterNameToGuid("Boolean"));
    const OXParameterTypeDesc* depth = parameters->GetParameterTypeDescription(structure->MemberGuids[1]);
    ASSERT_NE(depth, nullptr);
    EXPECT_NE(depth->TypeFlags & OX_PTYPE_ISENUM, 0u);
    EXPECT_NE(depth->TypeFlags & OX_PTYPE_HIDDEN, 0u);

    // Four 32-bit members, back to back.
    const int32_t block[4] = { 1, 24, 5, 90 };
    // The info says "opt" and the request says "OPT": the lookup ignores case.
    OXParameterOut* options = plugins->GetReaderOptionData(context, block, sizeof(block), OXFileExtension("OPT"));
    ASSERT_NE(options, nullptr);
    EXPECT_STREQ(options->GetName(), "Temp");
    int32_t written[4] = {};
    // Returns 1 when the block was written and 0 when it was refused.
    EXPECT_EQ(plugins->SetReaderOptionData(context, written, sizeof(written), options, OXFileExtension("opt")), 1);
    EXPECT_EQ(std::memcmp(written, block, sizeof(block)), 0);

    // A block too short for every member: the reader keeps what it holds,
    // the writer refuses and leaves the block as it was.
    int32_t shortBlock[3] = { 7, 7, 7 };
    // Three integers are 12 bytes and the four members need 16. Checking that the first is still 7
    // shows that the size is tested before anything is written.
    EXPECT_EQ(plugins->SetReaderOptionData(context, shortBlock, sizeof(shortBlock), options, OXFileExtension()), 0);
    EXPECT_EQ(shortBlock[0], 7);
    context->DestroyObject(options);
    // Eight bytes cover the first two members only. With an empty extension, the GUID is what
    // selects the reader.
    OXParameterOut* partial =
        plugins->GetReaderOptionData(context, block, 2 * sizeof(int32_t), OXFileExtension(), &OptionsReaderGuid);
    ASSERT_NE(partial, nullptr);
    // Filled with -1, which the source block never holds, so the 1 and 24 found later must have
    // been written by the call.
    int32_t partialValues[4] = { -1, -1, -1, -1 };
    // Here the extension is empty and no GUID is given, yet the call succeeds: the options
    // parameter is enough to write the block.
    EXPECT_EQ(plugins->SetReaderOptionData(context, partialValues, sizeof(partialValues), partial, OXFileExtension()),
              1);
    EXPECT_EQ(partialValues[0], 1);
    EXPECT_EQ(partialValues[1], 24);
    // Only proves that 90 was not read from beyond the 8 bytes given. The value the member has
    // instead is left open.
    EXPECT_NE(partialValues[3], 90);
    context->DestroyObject(partial);

    EXPECT_EQ(plugins->GetReaderOptionData(context, block, sizeof(block), OXFileExtension("zzz")), nullptr);
}

// Checks the records left by a scan: which libraries were accepted, how their infos are spread
// over the categories, and how an info links back to its library.
TEST_F(OXPluginManagerTest, ParseFilesEveryInfoInTheCategoryItsTypeNames)
{
    ParseFixtures();
    ASSERT_EQ(plugins->GetPluginDllCount(), 4);
    EXPECT_EQ(LibraryIndex("OXFixtureNotPlugin"), -1);
    // Registering the file directly gives the reason the scan left it out.
    EXPECT_EQ(plugins->RegisterPlugin(FixturePath("OXFixtureNotPlugin").c_str()), OXERR_NOTAPLUGIN);

    ASSERT_EQ(plugins->GetPluginCount(OX_PLUGIN_MANAGER), 1);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_MANAGER, 0)->Info.Guid, ManagerGuid);
    ASSERT_EQ(plugins->GetPluginCount(OX_PLUGIN_RENDERENGINE), 2);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_RENDERENGINE, 1)->IndexInCategory, 1);
    EXPECT_EQ(plugins->GetPluginCount(OX_PLUGIN_MODELREADER), 4);
    EXPECT_EQ(plugins->GetPluginCount(OX_PLUGIN_BITMAPREADER), 1);
    // Reader data exists for reader entries and is null for the others, so code must test it
    // before use.
    EXPECT_NE(plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, 0)->ReaderData, nullptr);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_MANAGER, 0)->ReaderData, nullptr);

    // Without an info count a library has one info, info 0; its
    // declarations come from the older export.
    ASSERT_EQ(plugins->GetPluginCount(OX_PLUGIN_BUILDINGBLOCKS), 2);
    const OXPluginEntry* legacy = plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, 1);
    EXPECT_EQ(legacy->InfoIndex, 0);
    EXPECT_EQ(legacy->DllIndex, LibraryIndex("OXFixtureNoCount"));
    EXPECT_EQ(plugins->GetPluginDllInfo(legacy->DllIndex)->InfoCount, 1);
    ASSERT_EQ(legacy->DeclarationGuids->Size(), 1);
    EXPECT_EQ((*legacy->DeclarationGuids)[0], LegacyBlockGuid);
    // The plugin index of a declaration matches the entry's place among the building blocks: 1
    // here, and 0 for the blocks of the first entry.
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(LegacyBlockGuid)->GetPluginIndex(), 1);
    EXPECT_EQ(plugins->FindComponent(LegacyBlockGuid, OX_PLUGIN_BUILDINGBLOCKS), legacy);
    // The folder heads the library search list.
    EXPECT_EQ(NuGetLibrarySearchFolders().front(), FixtureFolder().string());

    // Info 1 of 3 is missing; info 2 has type 9, beyond the eight categories.
    ASSERT_EQ(plugins->GetCategoryCount(), 10);
    EXPECT_STREQ(plugins->GetCategoryName(8), "");
    EXPECT_EQ(plugins->GetPluginCount(8), 0);
    ASSERT_EQ(plugins->GetPluginCount(9), 1);
    const OXPluginEntry* blocks = plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, 0);
    const OXPluginEntry* farType = plugins->GetPluginInfo(9, 0);
    EXPECT_EQ(blocks->InfoIndex, 0);
    EXPECT_EQ(farType->InfoIndex, 2);
    // Both infos come from one library, so the missing info between them neither ends the reading
    // nor shifts InfoIndex.
    EXPECT_EQ(blocks->DllIndex, farType->DllIndex);
    EXPECT_STREQ(farType->Info.Description.CStr(), "Fixture Far Type");
}

// Looks at what is kept of the declarations a building block library offers, and at the ways to
// find the plugin from a block's GUID.
TEST_F(OXPluginManagerTest, BuildingBlockDeclarationsAreRegisteredAndUpgradedByVersion)
{
    ParseFixtures();
    const OXPluginEntry* blocks = plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, 0);
    ASSERT_NE(blocks->DeclarationGuids, nullptr);
    ASSERT_EQ(blocks->DeclarationGuids->Size(), 2);
    EXPECT_EQ((*blocks->DeclarationGuids)[0], FirstBlockGuid);
    EXPECT_EQ((*blocks->DeclarationGuids)[1], SecondBlockGuid);
    // The declaration of another type and the one of another name are dropped.
    EXPECT_EQ(OXGetPrototypeDeclarationCount(), 3);
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(NotABlockGuid), nullptr);

    const OXObjectDeclaration* first = OXGetObjectDeclarationFromGuid(FirstBlockGuid);
    ASSERT_NE(first, nullptr);
    // Version 2 is the one that stands, and the prototype below has to come from the same version.
    EXPECT_EQ(first->GetVersion(), 2u);
    EXPECT_STREQ(first->GetName(), "First Block");
    EXPECT_EQ(first->GetPluginIndex(), 0);
    OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(FirstBlockGuid);
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->GetName(), "First Block v2");
    EXPECT_EQ(prototype->GetApplyToClassID(), 19);
    // A declaration may exist without a prototype: the second block is registered, yet asking for
    // its prototype gives null.
    EXPECT_EQ(OXGetPrototypeFromGuid(SecondBlockGuid), nullptr);

    EXPECT_EQ(plugins->FindComponent(FirstBlockGuid, OX_PLUGIN_BUILDINGBLOCKS), blocks);
    // Without a category the search covers the plugin's own GUID too. With one, as below, a GUID
    // filed elsewhere or a category out of range gives null.
    EXPECT_EQ(plugins->FindComponent(BlocksGuid), blocks);
    EXPECT_EQ(plugins->FindComponent(FirstBlockGuid, 99), nullptr);
    EXPECT_EQ(plugins->FindComponent(FirstBlockGuid, OX_PLUGIN_MANAGER), nullptr);
}

// Opens a context on render engine 1 and compares the Active marks with the init counters kept
// inside the fixture library.
TEST_F(OXPluginManagerTest, CreatingAContextRunsInitCallbacksAndOnlyTheChosenRenderEngine)
{
    ParseFixtures();
    OXContext* context = CreateContext(1);
    EXPECT_NE(context->GetManagerByGuid(ManagerGuid), nullptr);
    // An absolute count, so it relies on the library having been loaded afresh for this test.
    EXPECT_EQ(CallCounter("OXFixtureManager", "FixtureInitCount"), 1);
    auto engineInits = FixtureExport<int (*)(int)>("OXFixtureManager", "FixtureEngineInitCount");
    EXPECT_EQ(engineInits(0), 0);
    EXPECT_EQ(engineInits(1), 1);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_MANAGER, 0)->Active, 1);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_RENDERENGINE, 0)->Active, 0);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_RENDERENGINE, 1)->Active, 1);
    // The current entry is set only while a plugin is being called; a leftover value would tie
    // later registrations to the wrong plugin.
    EXPECT_EQ(OXPluginManager::CurrentEntry, nullptr);

    const OXPluginReaderData* saving = plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, 0)->ReaderData;
    EXPECT_EQ(saving->OptionCount, 2);
    EXPECT_EQ(saving->ReaderFlags, 3);
    // The option count and flags above had to be asked of a reader object, and that object must
    // have been released again.
    EXPECT_EQ(CallCounter("OXFixtureReaders", "FixtureLiveReaders"), 0);

    // A library registered while a context is open is initialised for it.
    staticInfo = OXPluginInfo();
    staticInfo.Type = OX_PLUGIN_EXTENSION;
    ASSERT_EQ(plugins->RegisterStaticPlugin("Static", nullptr, StaticInfo, nullptr, nullptr), OX_OK);
    ASSERT_EQ(plugins->GetPluginCount(OX_PLUGIN_EXTENSION), 1);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_EXTENSION, 0)->Active, 1);

    // Closing a context runs no exit callback: it deletes its managers itself.
    CloseContext(context);
    EXPECT_EQ(CallCounter("OXFixtureManager", "FixtureExitCount"), 0);
}

// Follows one library through refusal, unload, a second registration and a reload. Its record and
// entries keep their index throughout, so indices held elsewhere stay valid.
TEST_F(OXPluginManagerTest, RegisteringAKnownPathIsRefusedUntilTheLibraryIsUnloaded)
{
    ParseFixtures();
    const std::string path = FixturePath("OXFixtureReaders");
    const int index = LibraryIndex("OXFixtureReaders");
    EXPECT_EQ(plugins->RegisterPlugin(path.c_str()), OXERR_ALREADYPRESENT);
    EXPECT_EQ(plugins->RegisterPlugin(nullptr), OXERR_INVALIDPARAMETER);

    ASSERT_EQ(plugins->UnLoadPluginDll(index), OX_OK);
    EXPECT_EQ(plugins->GetPluginDllInfo(index)->Handle, nullptr);
    // The record outlives the unload, but with a null handle there is nothing left to release.
    EXPECT_EQ(plugins->UnLoadPluginDll(index), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->GetPluginCount(OX_PLUGIN_MODELREADER), 4);
    // No entry keeps a factory into the released library.
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, entry)->ReaderData->CreateReader, nullptr);
    EXPECT_EQ(plugins->GetModelReader(OXFileExtension("fxm")), nullptr);
    // Asking by GUID must not get round the cleared factory either.
    EXPECT_EQ(plugins->GetModelReader(OXFileExtension("fxm"), &LoadingReaderGuid), nullptr);

    // A context made meanwhile does not ask the unloaded library for readers.
    OXContext* context = CreateContext();
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, 0)->Active, 0);
    CloseContext(context);

    EXPECT_EQ(plugins->RegisterPlugin(path.c_str()), OX_OK);
    EXPECT_NE(plugins->GetPluginDllInfo(index)->Handle, nullptr);
    // Still four: registering the path again fills the old record instead of adding a fifth.
    EXPECT_EQ(plugins->GetPluginDllCount(), 4);
    OXModelReader* reader = plugins->GetModelReader(OXFileExtension("fxm"));
    ASSERT_NE(reader, nullptr);
    reader->Release();

    // Reloading a loaded library re-reads its infos without loading it again.
    void* handle = plugins->GetPluginDllInfo(index)->Handle;
    EXPECT_EQ(plugins->ReLoadPluginDll(index), OX_OK);
    EXPECT_EQ(plugins->GetPluginDllInfo(index)->Handle, handle);
    EXPECT_EQ(plugins->ReLoadPluginDll(99), OXERR_INVALIDPARAMETER);
}

// Unloads the manager library and then the building block library while two contexts are open,
// checking after each step what was withdrawn and what a reload brings back.
TEST_F(OXPluginManagerTest, UnloadRunsExitCallbacksInEveryOpenContextAndRemovesItsDeclarations)
{
    ParseFixtures();
    OXContext* first = CreateContext();
    OXContext* second = CreateContext();
    const int managers = LibraryIndex("OXFixtureManager");
    ASSERT_EQ(plugins->UnLoadPluginDll(managers), OX_OK);
    EXPECT_EQ(first->GetManagerByGuid(ManagerGuid), nullptr);
    EXPECT_EQ(second->GetManagerByGuid(ManagerGuid), nullptr);
    const OXPluginEntry* manager = plugins->GetPluginInfo(OX_PLUGIN_MANAGER, 0);
    // Both callbacks pointed into the released library, so a context made now would jump into
    // unmapped code if they stayed.
    EXPECT_EQ(manager->Info.InitFunction, nullptr);
    EXPECT_EQ(manager->Info.ExitFunction, nullptr);
    ASSERT_EQ(plugins->ReLoadPluginDll(managers), OX_OK);
    EXPECT_EQ(CallCounter("OXFixtureManager", "FixtureExitCount"), 0); // a fresh load of the library
    EXPECT_NE(plugins->GetPluginInfo(OX_PLUGIN_MANAGER, 0)->Info.InitFunction, nullptr);

    const int blocks = LibraryIndex("OXFixtureBlocks");
    // Asks for the prototype before unloading, so that one really exists for the unload to remove.
    ASSERT_NE(OXGetPrototypeFromGuid(FirstBlockGuid), nullptr);
    ASSERT_EQ(plugins->UnLoadPluginDll(blocks), OX_OK);
    // Three declarations less the two of this library leave the legacy one, which belongs to
    // another library.
    EXPECT_EQ(OXGetPrototypeDeclarationCount(), 1);
    EXPECT_NE(OXGetObjectDeclarationFromGuid(LegacyBlockGuid), nullptr);
    // The array itself remains and is only emptied, so readers of the entry need no null check
    // after an unload.
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, 0)->DeclarationGuids->Size(), 0);
    EXPECT_EQ(plugins->FindComponent(FirstBlockGuid, OX_PLUGIN_BUILDINGBLOCKS), nullptr);

    ASSERT_EQ(plugins->ReLoadPluginDll(blocks), OX_OK);
    EXPECT_EQ(OXGetPrototypeDeclarationCount(), 3);
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, 0)->DeclarationGuids->Size(), 2);
    EXPECT_NE(OXGetPrototypeFromGuid(FirstBlockGuid), nullptr);
}

// An object keeps using its class's code, so a library must stay loaded while such an object
// lives. The unload is refused first and allowed once the object is destroyed.
TEST_F(OXPluginManagerTest, LibraryWhoseClassesHaveLiveObjectsIsNotUnloaded)
{
    ParseFixtures();
    OXContext* context = CreateContext();
    const OX_CLASSID classId = FixtureExport<OX_CLASSID (*)()>("OXFixtureManager", "FixtureRegisterClass")();
    OXObject* object = context->CreateObject(classId, "Live");
    ASSERT_NE(object, nullptr);
    const int managers = LibraryIndex("OXFixtureManager");
    EXPECT_EQ(plugins->UnLoadPluginDll(managers), OXERR_INVALIDOPERATION);
    EXPECT_NE(plugins->GetPluginDllInfo(managers)->Handle, nullptr);
    // The refusal comes before any exit callback: the manager is still present in the context.
    EXPECT_NE(context->GetManagerByGuid(ManagerGuid), nullptr);

    ASSERT_EQ(context->DestroyObject(object), OX_OK);
    ASSERT_EQ(plugins->UnLoadPluginDll(managers), OX_OK);
    // The class stays recorded but no longer reaches into the released library.
    EXPECT_EQ(OXGetClassDesc(classId)->CreationFct, nullptr);
    // With the creation function cleared, creating by the old class id fails with null instead of
    // calling released code.
    EXPECT_EQ(context->CreateObject(classId, "Later"), nullptr);
}

// Builds a folder holding a link, a pipe and a broken library, none of which may count, then adds
// a real library in a subfolder.
TEST_F(OXPluginManagerTest, ScanLoadsRegularFilesOnlyAndFollowsNoFolderLinks)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("OXPluginScan" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Sub");
    // Following this link would register the four fixture libraries, and the count of 0 below
    // would fail.
    fs::create_directory_symlink(FixtureFolder(), folder / "Linked");
    // Opening a pipe that has no writer blocks, so a scan that tried to load it would hang instead
    // of failing.
    ASSERT_EQ(::mkfifo((folder / "Pipe.so").c_str(), 0600), 0);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // scan.
    std::ofstream(folder / "Sub" / "Garbage.so") << "not a module";
    EXPECT_EQ(plugins->ParsePlugins(folder.c_str()), 0);
    EXPECT_EQ(plugins->GetPluginDllCount(), 0);

    fs::copy_file(FixturePath("OXFixtureNoCount"), folder / "Sub" / "Copy.so");
    // The copy is found one level down, so real subfolders are searched. The broken file is met
    // again and still adds nothing.
    EXPECT_EQ(plugins->ParsePlugins(folder.c_str()), 1);
    fs::remove_all(folder);
}

// Runs a table of file names and preferred GUIDs through the model reader lookup, then checks
// names without an extension on bitmap readers.
TEST_F(OXPluginManagerTest, ReadersAreFoundByExtensionWithoutCaseThenByGuid)
{
    ParseFixtures();
    const OXGUID unknown(0x99, 0x99);
    struct Case
    {
        const char* FileName;
        const OXGUID* Preferred;
        uint32_t Expected; // first word of the reader's GUID, 0 for none
    };
    // A preferred GUID beats the first reader of the extension, and is enough alone for the
    // unknown "zzz". If it is unknown or its factory gives no reader, the lookup falls back to the
    // extension.
    const Case cases[] = {
        { "scene.FXM", nullptr, SavingReaderGuid.d1 },
        { "scene.fxmodel", nullptr, SavingReaderGuid.d1 },
        { "scene.fxm", &LoadingReaderGuid, LoadingReaderGuid.d1 },
        { "scene.fxm", &EmptyFactoryReaderGuid, SavingReaderGuid.d1 },
        { "scene.fxm", &unknown, SavingReaderGuid.d1 },
        { "scene.fx2", nullptr, 0x44440004 },
        { "scene", nullptr, 0 },
        { "scene.zzz", &LoadingReaderGuid, LoadingReaderGuid.d1 },
        { "scene.zzz", nullptr, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.FileName);
        OXModelReader* reader = plugins->GetModelReader(OXFileExtension::FromFileName(test.FileName), test.Preferred);
        EXPECT_EQ(reader ? reader->GetInfo()->Guid.d1 : 0u, test.Expected);
        if (reader)
            reader->Release();
    }
    // A name without extension matches only an entry without extension.
    OXBitmapReader* bitmap = plugins->GetBitmapReader(OXFileExtension::FromFileName("folder.x\\picture"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetInfo()->Guid, BitmapReaderGuid);
    bitmap->Release();
    EXPECT_EQ(plugins->GetBitmapReader(OXFileExtension("bmp")), nullptr);
    EXPECT_EQ(plugins->GetSoundReader(OXFileExtension("")), nullptr);
    // Zero also shows that the lookups which fell back or failed left no reader behind.
    EXPECT_EQ(CallCounter("OXFixtureReaders", "FixtureLiveReaders"), 0);
}

// Checks which reader Load and Save pick and which error comes back when there is none.
TEST_F(OXPluginManagerTest, LoadAndSaveGoThroughTheFirstModelReaderOfTheExtension)
{
    ParseFixtures();
    OXContext* context = CreateContext();
    // The codes -100, -101 and -200 come from the fixture readers and are passed through
    // unchanged, so each tells which reader ran and for which operation.
    EXPECT_EQ(plugins->Load(context, "scene.fxm", nullptr, 0, nullptr), -100);
    EXPECT_EQ(CallCounter("OXFixtureReaders", "FixtureLastLoadedBy"), static_cast<int>(SavingReaderGuid.d1));
    EXPECT_EQ(plugins->Load(context, "scene.fxm", nullptr, 0, nullptr, &LoadingReaderGuid), -101);
    EXPECT_EQ(plugins->Load(context, "scene.zzz", nullptr, 0, nullptr), OXERR_NOLOADPLUGIN);
    EXPECT_EQ(plugins->Load(nullptr, "scene.fxm", nullptr, 0, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->Load(context, nullptr, nullptr, 0, nullptr), OXERR_INVALIDPARAMETER);

    EXPECT_EQ(plugins->Save(context, "scene.fxm", nullptr, 0), -200);
    // The first reader of "fx2" cannot save.
    EXPECT_EQ(plugins->Save(context, "scene.fx2", nullptr, 0), OXERR_NOSAVEPLUGIN);
    EXPECT_EQ(plugins->Save(context, "scene.zzz", nullptr, 0), OXERR_NOSAVEPLUGIN);
    EXPECT_EQ(plugins->Save(context, nullptr, nullptr, 0), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(CallCounter("OXFixtureReaders", "FixtureLiveReaders"), 0);
}

// Feeds the dependency computation with hand-made sources instead of a file, so each kind of
// source can be followed to its category.
TEST_F(OXPluginManagerTest, DependenciesListTheNeededPluginsOfEachCategory)
{
    ParseFixtures();
    OXContext* context = CreateContext();
    OXFileDependencySources sources;
    // Has no extension, so it leads to the bitmap reader that is registered without one.
    sources.IncludedFiles.PushBack(XString("textures\\picture"));
    sources.UsedReaders.PushBack(&plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, 1)->Info);
    sources.PrototypeGuids.PushBack(FirstBlockGuid);
    sources.PrototypeGuids.PushBack(SecondBlockGuid);
    // The repeated GUID must be listed once, and the unknown one after it must add nothing.
    sources.PrototypeGuids.PushBack(FirstBlockGuid);
    sources.PrototypeGuids.PushBack(OXGUID(0x77, 0));

    XClassArray<OXPluginDependencies> dependencies;
    // A stale element: the call has to replace the list, or five entries would come back instead
    // of four.
    dependencies.PushBack(OXPluginDependencies());
    plugins->ComputeDependenciesList(context, sources, dependencies);

    struct Expected
    {
        int Category;
        std::vector<OXGUID> Guids;
    };
    // The order counts, since entries are compared by index. For building blocks the plugin's GUID
    // comes first, followed by the blocks used from it.
    const Expected expected[] = {
        { OX_PLUGIN_BITMAPREADER, { BitmapReaderGuid } },
        { OX_PLUGIN_MODELREADER, { LoadingReaderGuid } },
        { OX_PLUGIN_MANAGER, { ManagerGuid } }, // needed by the second block
        { OX_PLUGIN_BUILDINGBLOCKS, { BlocksGuid, FirstBlockGuid, SecondBlockGuid } },
    };
    ASSERT_EQ(dependencies.Size(), 4);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(dependencies[index].Category, expected[index].Category);
        // Fatal on purpose: the loop below indexes the expected list with the actual size.
        ASSERT_EQ(dependencies[index].Guids.Size(), static_cast<int>(expected[index].Guids.size()));
        for (int guid = 0; guid < dependencies[index].Guids.Size(); ++guid)
            EXPECT_EQ(dependencies[index].Guids[guid], expected[index].Guids[guid]);
        EXPECT_EQ(dependencies[index].ValidGuids, 0u);
    }

    // Every computation starts from nothing needed.
    plugins->ComputeDependenciesList(context, OXFileDependencySources(), dependencies);
    EXPECT_EQ(dependencies.Size(), 0);
    // The marks live in the manager's entries, not in the result, so a mark left over would leak
    // into the next file's list.
    EXPECT_EQ(plugins->GetPluginInfo(OX_PLUGIN_MANAGER, 0)->NeededByFile, 0);
}

// The same computation, this time gathering its sources from a file being saved: a saved
// parameter, an included file and manager data.
TEST_F(OXPluginManagerTest, DependenciesOfAFileComeFromItsObjectsIncludedFilesAndManagerData)
{
    ParseFixtures();
    OXContext* context = CreateContext();
    OXParameterManager* parameters = context->GetParameterManager();
    const OXGUID choiceType(0x66660001, 0);
    ASSERT_EQ(parameters->RegisterNewEnum(choiceType, "Fixture Choice", "A=1,B=2"), OX_OK);
    // Names the second model reader as creator of the enum type, so saving a parameter of that
    // type makes that reader needed.
    parameters->GetParameterTypeDescription(choiceType)->CreatorPlugin =
        plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, 1);
    OXParameterOut* choice = context->CreateOXParameterOut("Choice", choiceType);
    ASSERT_NE(choice, nullptr);

    OXFile file(context);
    ASSERT_EQ(file.StartSave((fs::temp_directory_path() / "dependencies.olc").c_str()), OX_OK);
    file.SaveObject(choice);
    file.m_IncludedFiles.PushBack(XString("textures\\picture"));
    OXFileManagerData managerData;
    managerData.Manager = ManagerGuid;
    file.m_ManagersData.PushBack(managerData);
    // One blank element that the computation must clear; three are expected, not four.
    file.m_PluginsDep.Resize(1);
    plugins->ComputeDependenciesList(&file);

    struct Expected
    {
        int Category;
        OXGUID Guid;
    };
    const Expected expected[] = {
        { OX_PLUGIN_BITMAPREADER, BitmapReaderGuid },
        { OX_PLUGIN_MODELREADER, LoadingReaderGuid },
        { OX_PLUGIN_MANAGER, ManagerGuid },
    };
    ASSERT_EQ(file.m_PluginsDep.Size(), 3);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(file.m_PluginsDep[index].m_PluginCategory, expected[index].Category);
        ASSERT_EQ(file.m_PluginsDep[index].m_Guids.Size(), 1);
        EXPECT_EQ(file.m_PluginsDep[index].m_Guids[0], expected[index].Guid);
    }
    file.FinalizeSaveState();
    // A null file must simply be ignored; the test passes if the call returns.
    plugins->ComputeDependenciesList(nullptr);
}

// Stands for a texture or a sprite: an object of that class with images.
class ImageHolder : public OXBeObject, public OXBitmapData
{
public:
    ImageHolder(OXContext* context, OX_CLASSID classId) : OXBeObject(context), m_ClassId(classId) {}
    OX_CLASSID GetClassID() override { return m_ClassId; }

private:
    OX_CLASSID m_ClassId;
};

// For each pair of own and global save options, saves one image object and checks whether the
// bitmap reader of its format becomes a dependency.
TEST_F(OXPluginManagerTest, TexturesAndSpritesNeedTheReaderOfTheFormatTheyAreSavedIn)
{
    ParseFixtures();
    OXContext* context = CreateContext();
    OXBitmapProperties format;
    format.m_ReaderGuid = BitmapReaderGuid;

    struct Case
    {
        OX_CLASSID ClassId;
        OX_TEXTURE_SAVEOPTIONS Own;
        OX_TEXTURE_SAVEOPTIONS Global;
        bool Needed;
    };
    // The object's own option decides unless it is GLOBAL, and then the context's option does.
    // Only ENCODED needs a reader: in the last case PIXELS on the object wins over a global
    // ENCODED.
    const Case cases[] = {
        { OXCID_TEXTURE, OX_TEXTURE_SAVE_ENCODED, OX_TEXTURE_SAVE_PIXELS, true },
        { OXCID_SPRITE, OX_TEXTURE_SAVE_ENCODED, OX_TEXTURE_SAVE_PIXELS, true },
        { OXCID_TEXTURE, OX_TEXTURE_SAVE_GLOBAL, OX_TEXTURE_SAVE_ENCODED, true },
        { OXCID_SPRITE, OX_TEXTURE_SAVE_GLOBAL, OX_TEXTURE_SAVE_PIXELS, false },
        { OXCID_TEXTURE, OX_TEXTURE_SAVE_PIXELS, OX_TEXTURE_SAVE_ENCODED, false },
    };
    for (const Case& test : cases) {
        // The difference of the two addresses is the row number, which labels a failure.
        SCOPED_TRACE(static_cast<int>(&test - cases));
        context->SetGlobalImagesSaveOptions(test.Global);
        // The object and the context get the same format, so the expected GUID does not depend on
        // which option applied.
        context->SetGlobalImagesSaveFormat(&format);
        auto* images = new ImageHolder(context, test.ClassId);
        images->SetSaveOptions(test.Own);
        images->SetSaveFormat(&format);

        OXFile file(context);
        ASSERT_EQ(file.StartSave((fs::temp_directory_path() / "images.olc").c_str()), OX_OK);
        file.SaveObject(images);
        plugins->ComputeDependenciesList(&file);
        // The sizes are tested before the elements, so && stops before indexing an empty list.
        const bool needed = file.m_PluginsDep.Size() == 1 &&
                            file.m_PluginsDep[0].m_PluginCategory == OX_PLUGIN_BITMAPREADER &&
                            file.m_PluginsDep[0].m_Guids.Size() == 1 &&
                            file.m_PluginsDep[0].m_Guids[0] == BitmapReaderGuid;
        EXPECT_EQ(needed, test.Needed);
        // Needed is also false when a wrong plugin is listed, so the negative cases must show an
        // empty list as well.
        if (!test.Needed) {
            EXPECT_EQ(file.m_PluginsDep.Size(), 0);
        }
        // The save state refers to the image object, so it is finished before the object is
        // destroyed.
        file.FinalizeSaveState();
        context->DestroyObject(images);
    }
}

// Goes through the refusals of static registration, then one accepted plugin, and last an info
// whose type is no category.
TEST_F(OXPluginManagerTest, StaticPluginsAndInfosWithoutCategory)
{
    staticInfo = OXPluginInfo();
    staticInfo.Guid = OXGUID(0x55550001, 0);
    staticInfo.Type = OX_PLUGIN_EXTENSION;
    EXPECT_EQ(plugins->RegisterStaticPlugin(nullptr, nullptr, StaticInfo, nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->RegisterStaticPlugin("Static", nullptr, nullptr, nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->RegisterStaticPlugin("Static", nullptr, NoInfo, nullptr, nullptr), OXERR_NOTAPLUGIN);
    ASSERT_EQ(plugins->RegisterStaticPlugin("Static", TwoInfos, StaticInfo, nullptr, nullptr), OX_OK);
    EXPECT_EQ(plugins->RegisterStaticPlugin("Static", nullptr, StaticInfo, nullptr, nullptr), OXERR_ALREADYPRESENT);
    // Static names and library paths share one set of keys, so a static name also blocks a library
    // of that name.
    EXPECT_EQ(plugins->RegisterPlugin("Static"), OXERR_ALREADYPRESENT);
    // A static plugin has no library behind it, so it can be neither unloaded nor reloaded.
    EXPECT_EQ(plugins->UnLoadPluginDll(0), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->ReLoadPluginDll(0), OXERR_INVALIDPARAMETER);
    const OXPluginDll* record = plugins->GetPluginDllInfo(0);
    EXPECT_EQ(record->IsStatic, 1);
    // The announced count is kept, even though the second info was null and left no entry.
    EXPECT_EQ(record->InfoCount, 2);
    EXPECT_EQ(plugins->FindComponent(staticInfo.Guid)->DllIndex, 0);

    // A negative type names no category: the info is refused.
    staticInfo.Type = -1;
    EXPECT_EQ(plugins->RegisterStaticPlugin("Negative", nullptr, StaticInfo, nullptr, nullptr), OXERR_NOTAPLUGIN);
    // A refused registration leaves no record: only "Static" is counted, and the categories stay
    // at eight.
    EXPECT_EQ(plugins->GetPluginDllCount(), 1);
    EXPECT_EQ(plugins->GetCategoryCount(), 8);
}

// The plugin is recognised by its GUID. The start option suppresses its init callback for that one
// context, and the next context still runs it.
TEST_F(OXPluginManagerTest, ContextWithoutInputNeverInitialisesTheInputPlugin)
{
    inputInfo = OXPluginInfo();
    inputInfo.Guid = INPUT_MANAGER_PLUGIN_GUID;
    inputInfo.Type = OX_PLUGIN_MANAGER;
    inputInfo.InitFunction = CountInputInit;
    inputInitCount = 0;
    ASSERT_EQ(plugins->RegisterStaticPlugin("Input", nullptr, InputInfo, nullptr, nullptr), OX_OK);
    CreateContext(0, OX_START_NOINPUT);
    EXPECT_EQ(inputInitCount, 0);
    CreateContext();
    EXPECT_EQ(inputInitCount, 1);
}

// Categories are addressed by position, so removing one shifts every later index; an index held
// from before no longer fits.
TEST_F(OXPluginManagerTest, RemovingACategoryMovesTheLaterOnesDown)
{
    EXPECT_EQ(plugins->RenameCategory(7, "Add-ons"), OX_OK);
    EXPECT_EQ(plugins->GetCategoryIndex("Add-ons"), 7);
    EXPECT_EQ(plugins->RemoveCategory(0), OX_OK);
    EXPECT_EQ(plugins->GetCategoryCount(), 7);
    EXPECT_STREQ(plugins->GetCategoryName(0), "Sound Readers");
    // "Add-ons" moves from 7 to 6 because category 0 is gone.
    EXPECT_EQ(plugins->GetCategoryIndex("Add-ons"), 6);
    // Seven categories are left, with indices 0 to 6, so 7 is now out of range.
    EXPECT_EQ(plugins->RemoveCategory(7), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->RenameCategory(-1, "x"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(plugins->GetCategoryIndex(nullptr), -1);
}
