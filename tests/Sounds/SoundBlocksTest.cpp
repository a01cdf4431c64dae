// The sound blocks against a sound manager that records what they ask of
// it: "Wave Player" frame by frame, the fades of the master gain, the
// listener's settings, the setters of one property, one-shot instances and
// the older forms whose first input is the sound.
#include <cmath>
#include <filesystem>

#include "OXBuiltinParameterTypes.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "SoundsFixture.h"

namespace soundstest {
namespace {

// The order counts in these three lists. They number the inputs of "Wave Player", its outputs as
// they stand in Step::Outputs, and its input parameters as given to Feed.
enum { Play, Stop, PauseResume };
enum { StartPlaying, EndPlaying, PausedResumed };
enum { FadeIn, FadeOut, Loop };

using SoundBlocksTest = SoundsTest;

struct Step
{
    const char* Case;
    // -1: none.
    int Input;
    // What the manager says before the run.
    bool Playing;
    // 1 while the block has more to do in the next frame, 0 once it is finished.
    int Result;
    std::vector<bool> Outputs;
};

// Runs each sequence on a fresh sound and block, one step per frame. In "stopped with a fade",
// Stop answers 1 with no output, and the end is reported on the second output only when the
// manager says that the sound no longer plays. A looped sound has no end to wait for, so its Play
// answers 0 at once.
TEST_F(SoundBlocksTest, WavePlayerReportsTheEndOfPlaying)
{
    const struct {
        const char* Case;
        float FadeOut;
        int Loop;
        std::vector<Step> Steps;
    } sequences[] = {
        { "played to its end", 0.0f, 0,
          { { "play", Play, false, 1, { true, false, false } },
            { "playing", -1, true, 1, { false, false, false } },
            { "ended", -1, false, 0, { false, true, false } } } },
        { "looped", 0.0f, 1, { { "play", Play, false, 0, { true, false, false } } } },
        { "stopped", 0.0f, 0,
          { { "play", Play, false, 1, { true, false, false } },
            { "stop", Stop, true, 0, { false, true, false } } } },
        { "stopped with a fade", 500.0f, 0,
          { { "play", Play, false, 1, { true, false, false } },
            { "stop", Stop, true, 1, { false, false, false } },
            { "fading", -1, true, 1, { false, false, false } },
            { "faded", -1, false, 0, { false, true, false } } } },
        // Neither playing nor paused: reported, then as with no input.
        { "pause of a stopped sound", 0.0f, 0,
          { { "pause", PauseResume, false, 0, { false, true, true } } } },
        { "paused and resumed", 0.0f, 0,
          { { "play", Play, false, 1, { true, false, false } },
            { "pause", PauseResume, true, 0, { false, false, true } },
            { "resume", PauseResume, false, 1, { false, false, true } } } },
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.Case);
        OXWaveSound* sound = Sound();
        OXBehavior* player = SoundBlock(WavePlayerGuid, sound);
        Feed(player, FadeOut, sequence.FadeOut);
        Feed(player, Loop, sequence.Loop);
        for (const Step& step : sequence.Steps) {
            SCOPED_TRACE(step.Case);
            // Overrides what the previous step left in the record. Play has set the flag to true,
            // for example, and the "ended" step has to find it false.
            SourceOf(sound)->Playing = step.Playing;
            // An empty list activates no input, which is how a block runs when it goes on from the
            // frame before.
            const blockharness::BlockRun run = step.Input < 0 ? RunWith(player, {}) : RunWith(player, { step.Input });
            EXPECT_EQ(run.Result, step.Result);
            EXPECT_EQ(run.Outputs, step.Outputs);
        }
        // Checked after the last step, so it also shows that stopping, pausing and resuming kept
        // the loop flag given by Play.
        EXPECT_EQ(SourceOf(sound)->Loop, sequence.Loop);
    }
    // Built on a sound and then aimed at nothing: Play answers with 0xA008, which is neither of
    // the two usual results.
    OXBehavior* aimless = SoundBlock(WavePlayerGuid, Sound("Holder"));
    Aim(aimless, nullptr);
    EXPECT_EQ(RunWith(aimless, { Play }).Result, 0xA008);
}

TEST_F(SoundBlocksTest, WavePlayerPausesItsSoundWhenItsScriptIsDeactivated)
{
    OXWaveSound* sound = Sound();
    OXBehavior* player = SoundBlock(WavePlayerGuid, sound);
    RunWith(player, { Play });
    // Makes sure that the sound plays first; otherwise the checks after the callback could pass
    // without it having done anything.
    ASSERT_TRUE(sound->IsPlaying());
    // The callback is called directly, with no script actually being deactivated, so the pause can
    // come from nowhere else.
    player->CallCallbackFunction(OXCB_DEACTIVATESCRIPT);
    EXPECT_TRUE(sound->IsPaused());
    EXPECT_FALSE(sound->IsPlaying());
}

// At 20 ms a frame over a second: the elapsed time in steps of 20 and the
// gain in steps of 0.02; "Out" in the frame that reaches the delay.
TEST_F(SoundBlocksTest, FadesRampTheMasterGainOverTheirDelay)
{
    SetDeltaTime(20.0f);
    for (bool in : { true, false }) {
        SCOPED_TRACE(in ? "in" : "out");
        // The checks below index this list from 0, so the exchanges of the fade before must be
        // gone.
        manager->ListenerExchanges.clear();
        OXBehavior* fade = Block(in ? FadeInGuid : FadeOutGuid);
        FeedDefaults(fade);
        // The start frame counts no time yet. It sends the starting gain, 0 when fading in and 1
        // when fading out, and asks for the next frame.
        blockharness::BlockRun run = Run(fade);
        EXPECT_EQ(run.Result, 1);
        EXPECT_FALSE(run.OutActive);
        for (int frame = 1; frame <= 50; ++frame) {
            run = RunWith(fade, {});
            EXPECT_EQ(run.Result, frame < 50 ? 1 : 0) << frame;
            EXPECT_EQ(run.OutActive, frame == 50) << frame;
            EXPECT_FLOAT_EQ(Output<float>(fade, 0), 20.0f * frame);
        }
        // One exchange from the start frame and one from each of the 50 frames after it.
        ASSERT_EQ(manager->ListenerExchanges.size(), 51u);
        for (size_t step = 0; step <= 50; ++step) {
            const ListenerExchange& exchange = manager->ListenerExchanges[step];
            EXPECT_EQ(exchange.Mask, OX_SOUND_LISTENERSETTINGS_GLOBALGAIN);
            // Step 10 gives 200 / 1000 = 0.2, so a gain of 0.2 in and 0.8 out. Step 50 gives the
            // end values 1 and 0. A small tolerance is allowed because steps of 0.02 have no exact
            // float form.
            const float ramp = static_cast<float>(20 * step) / 1000.0f;
            EXPECT_NEAR(exchange.Settings.GlobalGain, in ? ramp : 1.0f - ramp, 1e-6f) << step;
        }
    }
}

TEST_F(SoundBlocksTest, AFadeWithoutADelayEndsInItsFirstFrame)
{
    // A share of elapsed time over delay would divide by zero for 0 and turn negative for -250.
    // The block has to skip the ramp and send the end gain once, 1 for in and 0 for out.
    for (int delay : { 0, -250 }) {
        for (bool in : { true, false }) {
            SCOPED_TRACE(std::to_string(delay) + (in ? " in" : " out"));
            manager->ListenerExchanges.clear();
            OXBehavior* fade = Block(in ? FadeInGuid : FadeOutGuid);
            Feed(fade, 0, delay);
            const blockharness::BlockRun run = Run(fade);
            EXPECT_EQ(run.Result, 0);
            EXPECT_TRUE(run.OutActive);
            ASSERT_EQ(manager->ListenerExchanges.size(), 1u);
            EXPECT_EQ(manager->ListenerExchanges[0].Settings.GlobalGain, in ? 1.0f : 0.0f);
        }
    }
}

TEST_F(SoundBlocksTest, SoundManagerSetupSendsTheSettingsItCouldRead)
{
    // Numbers the inputs in the block's order. Each is fed 2 plus its number, so distance gets 2,
    // rolloff 3, tone 4, gain 5 and doppler 6, and a mix-up of two inputs shows in the values.
    enum { Distance, Rolloff, Tone, Gain, Doppler };
    const struct {
        const char* Case;
        std::vector<int> Fed;
        // The listener bits expected in the exchange. Tone adds none, as it goes to the sources,
        // so "all" is 0x100000 + 0x200000 + 0x400000 + 0x1000000 = 0x1700000.
        uint32_t Mask;
    } cases[] = {
        { "nothing readable", {}, 0 },
        { "distance", { Distance }, 0x100000 },
        { "tone only", { Tone }, 0 },
        { "gain and doppler", { Gain, Doppler }, 0x1000000 | 0x200000 },
        { "all", { Distance, Rolloff, Tone, Gain, Doppler }, 0x1700000 },
    };
    OXWaveSound* playing = Sound("Playing");
    OXWaveSound* silent = Sound("Silent");
    // Never given a wave format or a buffer, so it has no source. The block must get past it, and
    // the count of two tone exchanges below leaves it out.
    OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "Without source"));
    SourceOf(playing)->Playing = true;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        manager->ListenerExchanges.clear();
        manager->SourceExchanges.clear();
        OXBehavior* setup = Block(SoundManagerSetupGuid);
        for (int input : test.Fed)
            Feed(setup, input, 2.0f + input);
        const blockharness::BlockRun run = Run(setup);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        // With no listener setting readable there is no exchange at all, rather than one with an
        // empty mask.
        ASSERT_EQ(manager->ListenerExchanges.size(), test.Mask ? 1u : 0u);
        if (test.Mask) {
            const ListenerExchange& exchange = manager->ListenerExchanges[0];
            EXPECT_EQ(exchange.Mask, test.Mask);
            // A setting whose input could not be read keeps 1 in the structure, and its bit is
            // missing from the mask.
            EXPECT_EQ(exchange.Settings.DistanceFactor, test.Mask & 0x100000 ? 2.0f : 1.0f);
            EXPECT_EQ(exchange.Settings.RolloffFactor, test.Mask & 0x400000 ? 3.0f : 1.0f);
            EXPECT_EQ(exchange.Settings.GlobalGain, test.Mask & 0x1000000 ? 5.0f : 1.0f);
            EXPECT_EQ(exchange.Settings.DopplerFactor, test.Mask & 0x200000 ? 6.0f : 1.0f);
            // No input feeds this value; it is 16 in each exchange that is sent.
            EXPECT_EQ(exchange.Settings.ImplementationCount, 16);
        }
        // The tone goes to every sound with a source, playing or not.
        const bool toned = std::find(test.Fed.begin(), test.Fed.end(), Tone) != test.Fed.end();
        ASSERT_EQ(manager->SourceExchanges.size(), toned ? 2u : 0u);
        for (const SettingsExchange& exchange : manager->SourceExchanges) {
            EXPECT_EQ(exchange.Mask, OX_SOUND_SETTINGS_TONE);
            EXPECT_EQ(exchange.Settings.Tone, 4.0f);
        }
        if (toned) {
            EXPECT_EQ(SourceOf(silent)->Settings.Tone, 4.0f);
        }
    }
}

// Gives each block a fresh sound, feeds its inputs, runs it once and reads the result from the
// sound's record. The rows without values either check the block's own defaults or get inputs of
// another type inside the loop.
TEST_F(SoundBlocksTest, SettersHandTheirValuesToTheSound)
{
    OX3dEntity* anchor = Entity("Anchor", NuVector(1, 2, 3));
    const struct {
        const char* Case;
        OXGUID Block;
        // Fed in order, the first value to input 0.
        std::vector<float> Values;
    } cases[] = {
        { "pitch", PitchControlGuid, { 1.5f } },
        { "pan", PanningControlGuid, { -0.5f } },
        { "volume", VolumeControlGuid, { 0.25f } },
        { "priority", SetPriorityGuid, { 0.75f } },
        { "range by default", SetSoundRangeGuid, {} },
        { "cone by default", SetSoundConeValuesGuid, {} },
        { "type", SetSoundTypeGuid, {} },
        { "position", PositionSoundGuid, {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        OXWaveSound* sound = Sound();
        OXBehavior* setter = SoundBlock(test.Block, sound);
        for (size_t index = 0; index < test.Values.size(); ++index)
            Feed(setter, static_cast<int>(index), test.Values[index]);
        // The type is an integer, so it cannot travel in the float list above.
        if (test.Block == SetSoundTypeGuid)
            Feed(setter, 0, static_cast<int>(OX_WAVESOUND_BACKGROUND));
        if (test.Block == PositionSoundGuid) {
            FeedObject(setter, 0, anchor);
            Feed(setter, 1, NuVector(0, 1, 0));
        }
        const blockharness::BlockRun run = Run(setter);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        const RecordedSource& source = *SourceOf(sound);
        if (test.Block == PitchControlGuid) {
            EXPECT_EQ(source.Settings.Pitch, 1.5f);
        }
        if (test.Block == PanningControlGuid) {
            EXPECT_EQ(source.Settings.Pan, -0.5f);
        }
        if (test.Block == VolumeControlGuid) {
            EXPECT_EQ(source.Settings.Gain, 0.25f);
        }
        if (test.Block == SetPriorityGuid) {
            EXPECT_EQ(source.Settings.Priority, 0.75f);
        }
        if (test.Block == SetSoundRangeGuid) {
            // Nothing was fed, so 1, 100 and the mute flag are the defaults that the block itself
            // brings.
            EXPECT_EQ(source.Settings3D.MinimumDistance, 1.0f);
            EXPECT_EQ(source.Settings3D.MaximumDistance, 100.0f);
            EXPECT_EQ(source.Settings3D.MuteAfterMaximumDistance, 1);
        }
        if (test.Block == SetSoundConeValuesGuid) {
            // The angles come in radians and go to the sound in degrees.
            EXPECT_NEAR(source.Settings3D.InnerConeAngle, 15.0f, 1e-3f);
            // 15 and 30 degrees are about 0.262 and 0.524 radians, so angles passed on unconverted
            // would miss by far more than the tolerance.
            EXPECT_NEAR(source.Settings3D.OuterConeAngle, 30.0f, 1e-3f);
            EXPECT_EQ(source.Settings3D.OuterConeGain, 0.0f);
        }
        if (test.Block == SetSoundTypeGuid) {
            EXPECT_EQ(source.Type, OX_WAVESOUND_BACKGROUND);
        }
        if (test.Block == PositionSoundGuid) {
            EXPECT_EQ(sound->GetAttachedEntity(), anchor);
            NuVector offset;
            sound->GetPosition(offset);
            // What is read back is the offset fed above, relative to the anchor. With the anchor's
            // own height of 2 added, y would be 3.
            EXPECT_EQ(offset.y, 1.0f);
        }
    }
}

TEST_F(SoundBlocksTest, BlocksWithoutTheirSoundOnlyPassOn)
{
    for (OXGUID guid : { PitchControlGuid, PanningControlGuid, VolumeControlGuid, SetPriorityGuid,
                         SetSoundRangeGuid, SetSoundConeValuesGuid, SetSoundTypeGuid, PositionSoundGuid,
                         PlaySoundInstanceGuid }) {
        OXBehavior* setter = SoundBlock(guid, Sound("Holder"));
        Aim(setter, nullptr);
        // Taken right before the run, so exchanges caused by building the block and its sound do
        // not count.
        const size_t exchanges = manager->SourceExchanges.size();
        const blockharness::BlockRun run = Run(setter);
        EXPECT_EQ(run.Result, 0);
        // The input is switched off and the output on although there is nothing to set, so the
        // blocks that follow in a script still run.
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(manager->SourceExchanges.size(), exchanges);
    }
}

TEST_F(SoundBlocksTest, PlaySoundInstancePlaysAMinionAtItsVolume)
{
    OXWaveSound* sound = Sound();
    OXBehavior* instance = SoundBlock(PlaySoundInstanceGuid, sound);
    Feed(instance, 0, 1);
    Feed(instance, 5, 0.4f);
    // Leaves just the exchanges of the run, so the last one is the volume of the new instance.
    manager->SourceExchanges.clear();
    EXPECT_EQ(Run(instance).Result, 0);
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(manager->SourceExchanges.empty());
    const SettingsExchange& last = manager->SourceExchanges.back();
    // The gain goes to a source of the minion's own. The sound's source is neither changed nor
    // started, so several instances can sound at once.
    EXPECT_NE(last.Source, sound->GetSource());
    EXPECT_EQ(last.Mask, OX_SOUND_SETTINGS_GAIN);
    EXPECT_EQ(last.Settings.Gain, 0.4f);
    EXPECT_TRUE(RecordingSoundManager::Of(last.Source)->Playing);
    EXPECT_FALSE(SourceOf(sound)->Playing);
}

TEST_F(SoundBlocksTest, SetListenerChoosesTheEntityThatHears)
{
    OX3dEntity* ears = Entity("Ears");
    OXBehavior* listen = Block(SetListenerGuid);
    FeedObject(listen, 0, ears);
    const blockharness::BlockRun run = Run(listen);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(manager->GetListener(), ears);
    // A null entity is not skipped: it takes the listener away again.
    FeedObject(listen, 0, nullptr);
    Run(listen);
    EXPECT_EQ(manager->GetListener(), nullptr);
}

// The older forms: the sound in the first input, the values one further.
TEST_F(SoundBlocksTest, OlderFormsTakeTheSoundFromTheirFirstInput)
{
    const struct {
        const char* Case;
        OXGUID Block;
        float Value;
    } cases[] = {
        { "pitch", PitchControlGuid, 1.25f }, { "pan", PanningControlGuid, 0.5f }, { "volume", VolumeControlGuid, 0.5f } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        OXWaveSound* sound = Sound();
        OXBehavior* older = Block(test.Block, ScriptOf(sound));
        // Turns the block into its older form by hand: the first input now holds a sound, and the
        // value moves to a new input at index 1.
        older->GetInputParameter(0)->SetGUID(OXTYPE_WAVESOUND);
        older->CreateInputParameter("Value", OXTYPE_FLOAT);
        // Has to come after the inputs are rebuilt, since this callback looks at the type of the
        // first input to choose the function that runs.
        older->CallCallbackFunction(OXCB_LOAD);
        FeedObject(older, 0, sound);
        Feed(older, 1, test.Value);
        const blockharness::BlockRun run = Run(older);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        const OXSourceSettings& settings = SourceOf(sound)->Settings;
        // Picks the one setting that the block under test should have changed.
        EXPECT_EQ(test.Block == PitchControlGuid ? settings.Pitch
                  : test.Block == PanningControlGuid ? settings.Pan
                                                      : settings.Gain,
                  test.Value);
    }

    OXWaveSound* sound = Sound();
    OXBehavior* player = Block(WavePlayerGuid, ScriptOf(sound));
    player->GetInputParameter(0)->SetGUID(OXTYPE_WAVESOUND);
    // The block already has three inputs, the first now being the sound, so the new one lands at
    // index 3, where the loop flag is fed below.
    player->CreateInputParameter("Loop", OXTYPE_BOOL);
    player->CallCallbackFunction(OXCB_LOAD);
    FeedObject(player, 0, sound);
    Feed(player, 3, 1);
    const blockharness::BlockRun played = RunWith(player, { Play });
    EXPECT_EQ(played.Result, 0);
    EXPECT_EQ(played.Outputs, (std::vector<bool>{ true, false, false }));
    EXPECT_TRUE(SourceOf(sound)->Playing);
    EXPECT_EQ(SourceOf(sound)->Loop, 1);
    const blockharness::BlockRun stopped = RunWith(player, { Stop });
    // The older form answers Stop on its first output, where the newer one reports the end on the
    // second.
    EXPECT_EQ(stopped.Outputs, (std::vector<bool>{ true, false, false }));
    EXPECT_FALSE(SourceOf(sound)->Playing);
}

// Saved and read back as a player reads a composition: the callback at Load
// finds the sound in the first input and installs the older function.
TEST_F(SoundBlocksTest, AnOlderVolumeControlReadFromACompositionSetsItsSoundsVolume)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "sounds-older-volume.olc";
    {
        OXWaveSound* sound = Sound("Old Sound");
        OXBehavior* holder = ScriptOf(sound);
        OXBehavior* older = Block(VolumeControlGuid, holder);
        OXParameterIn* first = older->GetInputParameter(0);
        first->SetGUID(OXTYPE_WAVESOUND);
        first->SetName("Sound");
        OXParameterIn* volume = older->CreateInputParameter("Volume", OXTYPE_FLOAT);
        OXParameterLocal* soundValue = holder->CreateLocalParameter("Sound", OXTYPE_WAVESOUND);
        // A parameter of this type holds the object's ID and not its address, which would mean
        // nothing once saved and read back.
        const OX_ID id = sound->GetID();
        soundValue->SetValue(&id, static_cast<int>(sizeof(id)));
        OXParameterLocal* volumeValue = holder->CreateLocalParameter("Volume", OXTYPE_FLOAT);
        const float value = 0.3f;
        volumeValue->SetValue(&value, static_cast<int>(sizeof(value)));
        // The inputs get their values from local parameters of the script, so the links have to
        // survive the file along with the values.
        first->SetDirectSource(soundValue);
        volume->SetDirectSource(volumeValue);
        OXObjectArray saved;
        // The sound is the one object listed. Its script, the block and the parameters have to be
        // saved along with it, as the checks after loading show.
        saved.InsertRear(sound);
        ASSERT_EQ(context->Save(file.string().c_str(), &saved, 0xFFFFFFFF), OX_OK);
    }
    // Closing the context destroys its objects, so pointers into it must not be used from here on.
    // The block above keeps its own pointers out of reach.
    OXCloseContext(context);
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    // These fixture members pointed into the closed context and would otherwise dangle.
    owner = nullptr;
    script = nullptr;
    // The old manager belonged to the closed context, so the new one needs its own before the
    // sound gets a source.
    StartManager();
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(file.string().c_str(), &loaded, 0x03), OX_OK);
    OXWaveSound* sound = OXWaveSound::Cast(context->GetObjectByNameAndClass("Old Sound", OXCID_WAVESOUND));
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->GetScriptCount(), 1);
    OXBehavior* older = sound->GetScript(0)->GetSubBehavior(0);
    ASSERT_NE(older, nullptr);
    OXWaveFormat format;
    // One second of mono sound with 8 bits: 1 channel of 1 byte gives a block of 1, times 8000
    // samples gives 8000 bytes per second, which is also the size passed to Create.
    format.Channels = 1;
    format.SamplesPerSecond = 8000;
    format.AverageBytesPerSecond = 8000;
    format.BlockAlign = 1;
    format.BitsPerSample = 8;
    ASSERT_EQ(sound->Create(OX_WAVESOUND_POINT, &format, 8000), OX_OK);
    // Here the test neither calls the load callback nor feeds an input. Loading must have
    // installed the older function and restored both links, or the gain would not become 0.3.
    const blockharness::BlockRun run = Run(older);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_FLOAT_EQ(SourceOf(sound)->Settings.Gain, 0.3f);
    std::filesystem::remove(file);
}

class SoundsWithoutManagerTest : public SoundsTest
{
protected:
    // Asks the fixture to leave out the recording manager, so tests of this class must not use it.
    bool WithManager() const override { return false; }
};

TEST_F(SoundsWithoutManagerTest, GlobalBlocksLeaveTheirPinsAlone)
{
    // These blocks act on the manager itself rather than on a sound. Without one they answer 0,
    // leave the input active and do not activate the output, unlike the blocks that merely lack
    // their sound, which pass on.
    for (OXGUID guid : { FadeInGuid, FadeOutGuid, SetListenerGuid, SoundManagerSetupGuid }) {
        OXBehavior* block = Block(guid);
        FeedDefaults(block);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.InActive);
        EXPECT_FALSE(run.OutActive);
    }
}

} // namespace
} // namespace soundstest
