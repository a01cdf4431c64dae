// The sound library as the engine loads it: its one plug-in record with the
// callbacks that register and remove "Sound Type", and its fourteen
// declarations in the library's order with the prototypes they build.
#include "DeclarationTable.h"
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterManager.h"
#include "OXSceneParameterTypes.h"
#include "SoundsFixture.h"

namespace soundstest {
namespace {

// Serves two lookups: the record read straight from the library must carry this GUID, and the
// plug-in manager finds the loaded entry by it in the later tests.
constexpr OXGUID SoundsPluginGuid(0x63E37796, 0x586F0B92);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
// Ninth column of the declaration table below: "Wave Player" carries All, with all 32 bits set,
// the three "Sounds/Control" blocks carry Load, a single bit, and the other ten carry 0.
constexpr uint32_t All = 0xFFFFFFFF;
constexpr uint32_t Load = 0x200;

using SoundsPluginTest = SoundsTest;

// Opens the library through a handle of its own and calls its exported functions directly, so the
// record is checked as the library hands it out and not as the plug-in manager keeps it.
TEST_F(SoundsPluginTest, OffersOneBlockLibraryRecordForEveryIndex)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(SOUNDS_PATH));
    // The casts are unchecked: the assertions below prove that the exports exist, not that their
    // signatures match. A change to either function type has to be made on both sides.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    // Index 3 lies past the count of 1 and still yields the same pointer as index 0, so a caller
    // cannot find the end of the list by waiting for null; it has to ask for the count.
    EXPECT_EQ(info(3), first);
    EXPECT_EQ(first->Guid, SoundsPluginGuid);
    EXPECT_STREQ(first->Description.CStr(), "Sound building blocks");
    EXPECT_STREQ(first->Summary.CStr(), "Sounds");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(first->Extension.CStr()[0], '\0');
    // Only their presence is checked here; the last test calls both through the plug-in entry and
    // looks at what they do to the context.
    EXPECT_NE(first->InitFunction, nullptr);
    EXPECT_NE(first->ExitFunction, nullptr);
    // Comes last because the record and both function pointers were obtained from the library;
    // none of them is used after this.
    library.ReleaseLibrary();
}

TEST_F(SoundsPluginTest, DeclaresTheFourteenBlocksInTheLibrarysOrder)
{
    // The same manager GUID stands in the sixth column of every row, also for blocks that act on a
    // single sound.
    const OXGUID sound = SOUND_MANAGER_GUID;
    const char* basic = "Sounds/Basic";
    const char* global = "Sounds/Global";
    const char* placed = "Sounds/3D Properties";
    const char* properties = "Sounds/Properties";
    const char* control = "Sounds/Control";
    // A row gives name, GUID, category and the numeric columns, then input pins, output pins,
    // input parameters, output parameters, a list that is empty throughout, and the description. A
    // parameter is name, type and default text; the object parameters leave the default out. Rows
    // follow the library's own order, so a new block goes in at its declared place and not at the
    // end by habit. The four "Sounds/Global" rows pair 19 with 0 in the fifth and eighth columns,
    // the other ten pair 25 with 0x40000; a row with a mixed pair would break that pattern.
    const std::vector<declarationtable::ExpectedBlock> expected = {
        { "Wave Player", WavePlayerGuid, basic, 0x10000, 25, sound, 1, 0x40000, All, { "Play", "Stop", "Pause/Resume" }, { "Start Playing", "End Playing", "Paused/Resumed" }, { { "Fade In", OXTYPE_FLOAT, "0" }, { "Fade Out", OXTYPE_FLOAT, "0" }, { "Loop", OXTYPE_BOOL, "FALSE" } }, {}, {}, "Plays a Wave Sound File, with possible fade in and/or fade out; the fades values are done in seconds;" },
        { "Play Sound Instance", PlaySoundInstanceGuid, basic, 0x10000, 25, sound, 1, 0x40000, 0, { "In" }, { "Out" }, { { "2D", OXTYPE_BOOL, "FALSE" },
            { "Object", OXTYPE_3DENTITY },
            { "Position", OXTYPE_VECTOR, "0,0,0" },
            { "Direction", OXTYPE_VECTOR, "0,0,1" },
            { "Min Delay", OXTYPE_FLOAT, "0" },
            { "Volume", OXTYPE_FLOAT, "1" } }, {}, {}, "Plays the totality of a sound once, optionally attaching it to an object." },
        { "Sound Manager Setup", SoundManagerSetupGuid, global, 0x10000, 19, sound, 4, 0, 0, { "In" }, { "Out" }, { { "Distance Factor", OXTYPE_FLOAT, "1.0" },
            { "RollOff Factor", OXTYPE_FLOAT, "1.0" },
            { "Global Tone", OXTYPE_FLOAT, "1.0" },
            { "Global Gain", OXTYPE_FLOAT, "1.0" },
            { "Doppler Factor", OXTYPE_FLOAT, "1.0" } }, {}, {}, "Controls the listener properties." },
        { "Position Sound", PositionSoundGuid, placed, 0x10000, 25, sound, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Object", OXTYPE_3DENTITY },
            { "Position", OXTYPE_VECTOR, "0,0,0" },
            { "Direction", OXTYPE_VECTOR, "0,0,1" } }, {}, {}, "Attaches a sound to an object." },
        { "Set Priority", SetPriorityGuid, properties, 0x10000, 25, sound, 4, 0x40000, 0, { "In" }, { "Out" }, { { "Priority", OXTYPE_FLOAT, "0.5" } }, {}, {}, "Controls the Priority of a sound, either it is playing or not." },
        { "Set Sound Range", SetSoundRangeGuid, placed, 0x10000, 25, sound, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Min distance", OXTYPE_FLOAT, "1.0" }, { "Max distance", OXTYPE_FLOAT, "100.0" } }, {}, {}, "Control the range of the 3D sound." },
        { "Set Sound Cone Values", SetSoundConeValuesGuid, placed, 0x10000, 25, sound, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Inside Angle", OXTYPE_ANGLE, "15.0" },
            { "Outside Angle", OXTYPE_ANGLE, "30.0" },
            { "Outside Cone Volume", OXTYPE_FLOAT, "0.0" } }, {}, {}, "Control the cone shape of the 3D sound." },
        { "Set Sound Type", SetSoundTypeGuid, properties, 0x10000, 25, sound, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Sound Type", SoundTypeGuid, "Point" } }, {}, {}, "Tells if a sound is to be render in background or in 3d space." },
        { "Panning Control", PanningControlGuid, control, 0x10000, 25, sound, 1, 0x40000, Load, { "In" }, { "Out" }, { { "Position", OXTYPE_PERCENTAGE, "0" } }, {}, {}, "Sets the panning for a sound, regardless of whether it is playing or not." },
        { "Volume Control", VolumeControlGuid, control, 0x10000, 25, sound, 1, 0x40000, Load, { "In" }, { "Out" }, { { "Volume", OXTYPE_FLOAT, "1" } }, {}, {}, "Controls the volume of a sound, either it is playing or not." },
        { "Pitch Control", PitchControlGuid, control, 0x10000, 25, sound, 1, 0x40000, Load, { "In" }, { "Out" }, { { "Frequency", OXTYPE_FLOAT, "1" } }, {}, {}, "Sets the pitch frequency for a sound, regardless of whether it is playing or not." },
        { "Fade In", FadeInGuid, global, 0x10000, 19, sound, 4, 0, 0, { "In" }, { "Out" }, { { "Fade Delay", OXTYPE_INT, "1000" } }, { { "Elapsed Time", OXTYPE_FLOAT, "0" } }, {}, "Fades in sound(s)." },
        { "Fade Out", FadeOutGuid, global, 0x10000, 19, sound, 4, 0, 0, { "In" }, { "Out" }, { { "Fade Delay", OXTYPE_INT, "1000" } }, { { "Elapsed Time", OXTYPE_FLOAT, "0" } }, {}, "Fades out sound(s)." },
        { "Set Listener", SetListenerGuid, global, 0x10000, 19, sound, 1, 0, 0, { "In" }, { "Out" }, { { "Listener", OXTYPE_3DENTITY } }, {}, {}, "Sets the listener of the sound." },
    };
    // The lookup takes the GUID together with the plug-in type. It reads the entry the engine
    // already holds from the fixture's loading, so no library is opened here.
    OXPluginEntry* entry = OXGetPluginManager()->FindComponent(SoundsPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    // Author GUID and name are passed once because all the rows share them.
    declarationtable::ExpectDeclarations(entry, expected, LumivoreAuthor, "Lumivore");
}

// Each context registers the enumeration; its end removes it.
TEST_F(SoundsPluginTest, SoundTypeIsAnEnumerationOfEachContext)
{
    // The type belongs to this context's parameter manager, so all the checks go through it and
    // not through the plug-in manager.
    OXParameterManager* parameters = context->GetParameterManager();
    // A registered GUID maps to a type index of 0 or more and an unknown one to a negative value;
    // the checks after the exit and init calls rely on the same rule.
    ASSERT_GE(parameters->ParameterGuidToType(SoundTypeGuid), 0);
    EXPECT_EQ(parameters->ParameterNameToGuid("Sound Type"), SoundTypeGuid);
    const struct {
        const char* Text;
        int Value;
    } values[] = { { "Background", 1 }, { "Point", 2 } };
    // Each name goes in as text and comes out as an integer, the path a block's default takes:
    // "Point", the default of "Set Sound Type" in the table above, has to read as 2.
    for (const auto& value : values) {
        OXParameterLocal* parameter = context->CreateOXParameterLocal("type", SoundTypeGuid, 0);
        parameter->SetStringValue(value.Text);
        // Starts at 0, which neither name stands for, so a read that leaves the variable untouched
        // fails the comparison.
        int read = 0;
        ASSERT_EQ(parameter->GetValue(&read), OX_OK);
        EXPECT_EQ(read, value.Value) << value.Text;
        // Destroyed within the loop, so that no parameter of this type made here is left when the
        // exit function removes the type below.
        context->DestroyObject(parameter);
    }
    OXPluginEntry* entry = OXGetPluginManager()->FindComponent(SoundsPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    // Called by hand on a context that is still alive, since the removal could not be observed
    // once the context is gone.
    ASSERT_EQ(entry->Info.ExitFunction(context), OX_OK);
    EXPECT_LT(parameters->ParameterGuidToType(SoundTypeGuid), 0);
    // Registers the type again, which shows that init works after an exit on the same context and
    // leaves the context with the type it had when the test began.
    ASSERT_EQ(entry->Info.InitFunction(context), OX_OK);
    EXPECT_GE(parameters->ParameterGuidToType(SoundTypeGuid), 0);
}

} // namespace
} // namespace soundstest
