// The system, configuration and listener blocks: the time manager's limits
// set at once, the driver's kind from its description, console lines, a
// configuration store in a folder of the test's own, and the listener
// fields a sound manager receives.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AddonFixture.h"
#include "NuConfig.h"
#include "OXParameterIn.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXSoundManager.h"
#include "OXTimeManager.h"
#include "SystemBlocks.h"
#include "TestSoundManager.h"

namespace {

using addontest::AddonTest;

// ---------------------------------------------------------------------------
// "Time Settings"

enum TimeInputs { FrameRate = 0, FrameLimit, Scale, BehaviorRate, BehaviorLimit, MinimumDelta, MaximumDelta };

// The manager is put into a state that matches none of the block's defaults, and the block is left
// unfed. Each test decides which inputs get a source, which is what separates a value that was set
// from one that was kept.
class TimeSettingsTest : public AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        if (HasFatalFailure())
            return;
        time = context->GetTimeManager();
        // Away from every default, so each value set shows.
        time->ChangeLimitOptions(OX_FRAMERATE_FREE, OX_BEHRATE_LIMITED);
        time->SetFrameRateLimit(15.0f);
        time->SetBehavioralRateLimit(25.0f);
        time->SetTimeScale(3.0f);
        time->SetMinimumDeltaTime(5.0f);
        time->SetMaximumDeltaTime(50.0f);
        block = Block(TimeSettingsGuid);
    }
    OXTimeManager* time = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(TimeSettingsTest, DefaultsSynchroniseToTheScreenAndLinkBehaviours)
{
    FeedDefaults(block);
    const auto run = RunNamed(block, { "In" });
    EXPECT_EQ(run.Fired, blockharness::Names{ "out" });
    // Frame and behaviour modes share one number as separate flags, so both are compared in a
    // single step.
    EXPECT_EQ(time->GetLimitOptions(), OX_FRAMERATE_SCREENSYNC | OX_BEHRATE_LINKED);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(time->GetMinimumDeltaTime(), 1.0f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 200.0f);
    EXPECT_FLOAT_EQ(time->GetFrameRateLimit(), 15.0f) << "no rate limit is set";
    // Neither mode chosen by the defaults is a limited one, so the block leaves alone the 15 and
    // 25 given in SetUp.
    EXPECT_FLOAT_EQ(time->GetBehavioralRateLimit(), 25.0f);
}

TEST_F(TimeSettingsTest, NegativeValuesCountByTheirSize)
{
    FeedDefaults(block);
    // Choice 3 is the limited frame mode and choice 2 below the limited behaviour mode; only with
    // these do the two limits reach the manager.
    Feed(block, FrameRate, 3);
    // The limits are fed as whole numbers and arrive as floats without their sign, so -30 becomes
    // 30.0.
    Feed(block, FrameLimit, -30);
    Feed(block, Scale, -2.0f);
    Feed(block, BehaviorRate, 2);
    Feed(block, BehaviorLimit, -40);
    RunNamed(block, { "In" });
    EXPECT_EQ(time->GetLimitOptions(), OX_FRAMERATE_LIMITED | OX_BEHRATE_LIMITED);
    EXPECT_FLOAT_EQ(time->GetFrameRateLimit(), 30.0f);
    EXPECT_FLOAT_EQ(time->GetBehavioralRateLimit(), 40.0f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 2.0f);
}

TEST_F(TimeSettingsTest, InputsWithoutSourceKeepTheCurrentValues)
{
    // FeedDefaults is left out on purpose, since without it no input has a source.
    RunNamed(block, { "In" });
    // The frame mode does change here, from free to limited, while its limit stays at 15. The
    // behaviour mode was limited already.
    EXPECT_EQ(time->GetLimitOptions(), OX_FRAMERATE_LIMITED | OX_BEHRATE_LIMITED)
        << "no frame mode is a limit; the behavioural mode stays";
    EXPECT_FLOAT_EQ(time->GetFrameRateLimit(), 15.0f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 3.0f);
    EXPECT_FLOAT_EQ(time->GetMinimumDeltaTime(), 5.0f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 50.0f);
}

// ---------------------------------------------------------------------------
// "Hardware Level"

TEST(HardwareLevel, ApiComesFromTheFamilyAndTheDirectXLevel)
{
    struct Case
    {
        uint32_t Family;
        int32_t Caps;
        int Api;
    };
    // Family 1 decides by itself. With family 0 the bits decide, and 0x40 alone gives 0: it
    // changes the result only together with 0x400. Family 7 gives 0 although 0x400 is set, so an
    // unknown family is not rescued by its bits.
    const Case cases[] = {
        { 1, 0x400, 1 },        { 0, 0x100 | 0x400, 2 }, { 0, 0x200, 3 },
        { 0, 0x400 | 0x40, 4 }, { 0, 0x40, 0 },          { 7, 0x400, 0 },
    };
    for (const Case& test : cases) {
        OXRenderDriverDesc driver;
        driver.Caps2D.Family = test.Family;
        driver.RasterizerCaps = test.Caps;
        EXPECT_EQ(RasterizerApiOf(driver), test.Api) << test.Family << " " << test.Caps;
    }
}

TEST_F(AddonTest, HardwareLevelWithoutRenderContextTouchesNoPin)
{
    OXBehavior* block = Block(HardwareLevelGuid);
    const auto run = RunWith(block, { 0 });
    // With no render context to ask, the block stops before it handles its pins: the input is
    // still active and none of the three outputs has fired.
    EXPECT_EQ(run.Result, OXBR_CONTEXTERROR);
    EXPECT_TRUE(run.InActive);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false, false }));
}

TEST_F(AddonTest, HardwareLevelReportsTheDriverOfTheFirstRenderContext)
{
    OXRECT area = { 0, 0, 64, 64 };
    OXRenderManager* renderer = context->GetRenderManager();
    OXRenderContext* view = renderer->CreateRenderContext(nullptr, 0, &area);
    ASSERT_NE(view, nullptr);
    // The driver depends on the machine running the test, so what the block should report is
    // worked out from this description and not written down as fixed values.
    const OXRenderDriverDesc* driver = renderer->GetRenderDriverDescription(view->GetDriverIndex());
    ASSERT_NE(driver, nullptr);
    OXBehavior* block = Block(HardwareLevelGuid);
    const auto run = RunNamed(block, { "In" });
    EXPECT_EQ(run.Result, OXBR_OK);
    blockharness::Names expected;
    // The names are compared in sequence, so "TL" has to come before the hardware or software
    // output, and exactly one of those two always fires.
    if (driver->RasterizerCaps & 0x40)
        expected.push_back("TL");
    expected.push_back(driver->IsHardware ? "Hardware" : "Software");
    EXPECT_EQ(run.Fired, expected) << driver->DriverDesc;
    EXPECT_EQ(Output<int>(block, 0), RasterizerApiOf(*driver));
    renderer->DestroyRenderContext(view);
}

// ---------------------------------------------------------------------------
// "Output To Console"

TEST_F(AddonTest, OutputToConsoleNamesTheTargetWhenAsked)
{
    struct Case
    {
        bool WithTarget;
        OXObject* Target;
        const char* Line;
    };
    OX3dEntity* door = Entity("Door");
    // The three rows are no target wanted, a target given, and a target wanted but null; only the
    // last writes the "No Target" text.
    const Case cases[] = { { false, nullptr, "open" },
                           { true, door, "Door : open" },
                           { true, nullptr, "No Target : open" } };
    for (const Case& test : cases) {
        OXBehavior* block = Block(OutputToConsoleGuid);
        FeedDefaults(block);
        FeedText(block, 0, "open");
        Feed(block, 1, test.WithTarget ? 1 : 0);
        // Without a target input the block is not aimed at all, which is a different case from
        // being aimed at null.
        if (test.Target)
            Aim(block, test.Target);
        else if (test.WithTarget)
            Aim(block, nullptr);
        // The console is emptied right before the run, so lines written while the block was being
        // set up are not counted.
        console.clear();
        EXPECT_EQ(RunNamed(block, { "In" }).Fired, blockharness::Names{ "Out" });
        ASSERT_EQ(console.size(), 1u);
        EXPECT_EQ(console[0], test.Line);
    }
}

// ---------------------------------------------------------------------------
// "Read Config", "Write Config"

class ConfigTest : public AddonTest
{
protected:
    void SetUp() override
    {
        // The pattern has to be a writable array, because mkdtemp replaces the X characters in
        // place with the name it chose.
        char pattern[] = "/tmp/AddonConfigTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The variable is set before the base set-up, so anything started there already finds the
        // test's folder and not the user's own configuration.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        AddonTest::SetUp();
    }
    void TearDown() override
    {
        // The steps undo SetUp in reverse: the context goes while the variable still points to the
        // test's folder, and the folder is deleted last, when nothing should write to it any more.
        AddonTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }

    void Write(const char* section, const char* entry, OXGUID type, const std::string& text)
    {
        OXBehavior* block = Block(WriteConfigGuid);
        // The data input and its source are given the same type, and the text is then parsed into
        // that type, so "1234" with the integer type is written as a number.
        block->GetInputParameter(2)->SetGUID(type);
        Source(block, 2, type)->SetStringValue(text.c_str());
        FeedDefaults(block);
        FeedText(block, 0, section);
        FeedText(block, 1, entry);
        EXPECT_EQ(RunNamed(block, { "In" }).Fired, blockharness::Names{ "Out" });
    }

    // The output that fired and the text of "Data" afterwards.
    std::pair<std::string, std::string> Read(const char* section, const char* entry, OXGUID)
    {
        // A new block is made for every call, so no output can carry a value over from an earlier
        // read.
        OXBehavior* block = Block(ReadConfigGuid);
        FeedDefaults(block);
        FeedText(block, 0, section);
        FeedText(block, 1, entry);
        const auto run = RunNamed(block, { "In" });
        EXPECT_EQ(run.Fired.size(), 1u);
        char text[512] = {};
        block->GetOutputParameter(0)->GetStringValue(text, 0);
        // If no output fired, the check above has already reported it, and an empty name is
        // returned instead of reading past the end of the list.
        return { run.Fired.empty() ? "" : run.Fired[0], text };
    }

    std::filesystem::path folder;
};

TEST_F(ConfigTest, WrittenValueIsReadBack)
{
    Write("MyGame\\HighScores", "John", OXTYPE_INT, "1234");
    EXPECT_EQ(Read("MyGame\\HighScores", "John", OXTYPE_INT), std::make_pair(std::string("Out"), std::string("1234")));
    // The store's file has to appear below the temporary folder, which shows that the variable set
    // in SetUp took effect.
    EXPECT_TRUE(std::filesystem::exists(folder / "Lumivore" / "CurrentUser.registry"));
}

TEST_F(ConfigTest, MissingEntryGivesEntryNotPresentAndTheEmptyText)
{
    // Another entry is written first so that the section exists and only the entry is missing.
    Write("MyGame", "Present", OXTYPE_INT, "7");
    const auto [output, data] = Read("MyGame", "Absent", OXTYPE_INT);
    EXPECT_EQ(output, "Entry Not Present");
    EXPECT_EQ(data, "0");
    // Taken as a file path, this section would lead back to the one just written. The store must
    // treat the dots as ordinary text and find nothing.
    EXPECT_EQ(Read("Elsewhere\\..\\MyGame", "Present", OXTYPE_INT).first, "Entry Not Present")
        << "a section never leaves its place in the store";
}

TEST_F(ConfigTest, LongValuesAreCutAt255Characters)
{
    const std::string text(300, 'x');
    Write("MyGame", "Motto", OXTYPE_STRING, text);
    // The store is read directly here, because the length it returns is part of what is checked.
    NuConfig config;
    config.OpenSection("MyGame", NuConfig::READ);
    char stored[NuConfig::ReadBufferSize] = {};
    // The length includes the terminating zero: 255 characters kept of the 300, plus one.
    EXPECT_EQ(config.ReadStringEntry("Motto", stored), 256u);
    EXPECT_EQ(std::string(stored), text.substr(0, 255));
    EXPECT_EQ(Read("MyGame", "Motto", OXTYPE_INT).first, "Out");
}

// ---------------------------------------------------------------------------
// "Set Listener Properties"

class ListenerRecorder : public TestSoundManager
{
public:
    using TestSoundManager::TestSoundManager;
    // The settings are copied because the pointer is only known to be good during the call. Mask
    // tells which of the copied fields the sender meant.
    void ExchangeListenerSettings(uint32_t mask, OXListenerSettings* settings, int set) override
    {
        ++Calls;
        Mask = mask;
        Settings = *settings;
        Set = set;
    }
    int Calls = 0;
    uint32_t Mask = 0;
    OXListenerSettings Settings;
    int Set = 0;
};

TEST_F(AddonTest, ListenerGetsTheFieldsOfTheReadableInputs)
{
    OXBehavior* block = Block(SetListenerPropertiesGuid);
    EXPECT_EQ(RunNamed(block, { "In" }).Fired, blockharness::Names{}) << "no sound manager";

    // The manager is not handed to the block; creating it on the context is enough, as the next
    // run finds it and fires "Out".
    auto* sound = new ListenerRecorder(context);
    EXPECT_EQ(RunNamed(block, { "In" }).Fired, blockharness::Names{ "Out" });
    EXPECT_EQ(sound->Calls, 0) << "nothing readable, nothing sent";

    Feed(block, 0, 0.5f);
    Feed(block, 3, 4.0f);
    RunNamed(block, { "In" });
    ASSERT_EQ(sound->Calls, 1);
    // Each readable input adds its own bit, so inputs 0 and 3 give two bits and the other fields
    // are not announced.
    EXPECT_EQ(sound->Mask, 0x1000000u | 0x100000u);
    EXPECT_EQ(sound->Set, 1);
    EXPECT_FLOAT_EQ(sound->Settings.GlobalGain, 0.5f);
    EXPECT_FLOAT_EQ(sound->Settings.DistanceFactor, 4.0f);
    // This input was not fed, so the field still has the value it had when the settings were made.
    EXPECT_FLOAT_EQ(sound->Settings.RolloffFactor, 1.0f);

    FeedDefaults(block);
    RunNamed(block, { "In" });
    // With every input readable the mask holds four bits, the two from before and 0x400000 and
    // 0x200000.
    EXPECT_EQ(sound->Mask, 0x1700000u);
}

} // namespace
