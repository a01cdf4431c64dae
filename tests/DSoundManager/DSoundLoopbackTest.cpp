// The sound manager's settings measured on the mix: levels per channel,
// the frequency of a tone, distances, cones, the listener and Doppler.
#include <gtest/gtest.h>

#include <cmath>

#include "DSoundUnits.h"
#include "OXWaveSound.h"
#include "SoundManagerFixture.h"

namespace {

// A tone of 441 Hz repeats every 100 frames: this many measure whole periods.
constexpr int MeasuredFrames = 8800;
// OpenAL steps a changed gain in over a mix; this long is well past it.
constexpr int SettlingFrames = 2048;
// The peak of the test tone, giving a root mean square of about 0.354. Levels from ToneSource are
// compared with that figure, so its tone has to have the same peak.
constexpr double Amplitude = 0.5;
// The root mean square of a sine of the tone's amplitude.
const double ToneRms = Amplitude / std::sqrt(2.0);

// Opens the manager's listener interface to the tests, which lets them move the listener directly
// and choose between immediate and deferred changes.
class ListenerSoundManager : public DSoundManager
{
public:
    using DSoundManager::DSoundManager;
    OxPlatform::DirectSound3DListener* Listener() const { return m_Listener3D; }
};

class DSoundLoopbackTest : public SoundManagerFixture
{
protected:
    // Listener casts m_Manager to this type without a check, so the fixture has to keep using the
    // manager made here.
    DSoundManager* MakeManager() override { return new ListenerSoundManager(m_Context); }
    OxPlatform::DirectSound3DListener* Listener() const
    {
        return static_cast<ListenerSoundManager*>(m_Manager)->Listener();
    }

    // Renders and drops the settling frames, then returns the mix that is measured. Call it after
    // each change of a setting; otherwise the measured stretch would include the step from the old
    // gain to the new. The 8800 frames hold 88 periods of the plain tone.
    Mix Measure()
    {
        Render(SettlingFrames);
        return Render(MeasuredFrames);
    }

    // Only the position and the distance limits are flagged, so the other fields of the settings,
    // left as constructed, do not reach the source. The final 1 makes the exchange write to the
    // source.
    void Place(void* source, const NuVector& position, float minimum = 1.0f, float maximum = 1000.0f)
    {
        OXSource3DSettings settings;
        settings.Position = position;
        settings.MinimumDistance = minimum;
        settings.MaximumDistance = maximum;
        m_Manager->ExchangeSource3DSettings(source, OX_SOUND_3DSETTINGS_POSITION | OX_SOUND_3DSETTINGS_MINMAXDISTANCE,
                                            &settings, 1);
    }

    void SetGain(void* source, float gain)
    {
        OXSourceSettings settings;
        settings.Gain = gain;
        m_Manager->ExchangeSourceSettings(source, OX_SOUND_SETTINGS_GAIN, &settings, 1);
    }

    // A looping point wave sound at a world position, which makes the frame
    // place the listener.
    OXWaveSound* PointSoundAt(const NuVector& position)
    {
        OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, "point"));
        OXWaveFormat format = Format(1, 16);
        // One second of mono 16-bit samples at two bytes each. That holds exactly 441 periods of
        // the tone, so the end meets the start without a jump when the sound loops.
        const int bytes = LoopbackRate * 2;
        EXPECT_EQ(sound->Create(OX_WAVESOUND_POINT, &format, bytes), OX_OK);
        Fill(sound->GetSource(), bytes, [&](uint8_t* data) {
            for (int index = 0; index < bytes / 2; ++index)
                WriteSample(data + 2 * index, 16, Amplitude * std::sin(2.0 * Pi * 441.0 * index / LoopbackRate));
        });
        sound->SetMinMaxDistance(1.0f, 1000.0f, 0);
        NuVector at = position;
        sound->PositionSound(nullptr, &at, nullptr, 1);
        sound->SetLoopMode(1);
        sound->Play();
        return sound;
    }
};

TEST_F(DSoundLoopbackTest, GainScalesEveryChannelByDirectSoundsVolume)
{
    for (float gain : {1.0f, 0.5f, 0.25f, 0.1f}) {
        SCOPED_TRACE(gain);
        void* source = ToneSource(OX_WAVESOUND_BACKGROUND, 2);
        SetGain(source, gain);
        m_Manager->PlaySource(source, 1);
        const Mix mix = Measure();
        // DirectSound keeps volume in hundredths of a decibel, so the expected gain goes through
        // the same conversion and back instead of being used directly. For example, 0.5 becomes
        // -602, which is again very nearly 0.5, and the level comes to about 0.177.
        const double expected = ToneRms * VolumeToGain(GainToVolume(gain));
        EXPECT_NEAR(mix.Rms(0), expected, expected * 0.01);
        EXPECT_NEAR(mix.Rms(1), expected, expected * 0.01);
        m_Manager->ReleaseSource(source);
    }
}

TEST_F(DSoundLoopbackTest, PanAttenuatesTheFarSideByItsHundredthsOfADecibel)
{
    struct Case {
        float pan;
        double left;
        double right;
    };
    // A pan of 0.5 lowers the far side by 602 hundredths of a decibel, and 10 to the power of
    // -0.301 is about 0.5. The near side stays at full level, and a pan of 1 or -1 silences the
    // far side.
    const double half = std::pow(10.0, -602.0 / 2000.0);
    const Case cases[] = {
        {0.0f, 1.0, 1.0}, {0.5f, half, 1.0}, {-0.5f, 1.0, half}, {1.0f, 0.0, 1.0}, {-1.0f, 1.0, 0.0},
    };
    // A mono source is heard at full level on both sides when centred, so one and two channels
    // share the same expectations.
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << channels << " channels, pan " << c.pan);
            void* source = ToneSource(OX_WAVESOUND_BACKGROUND, channels);
            OXSourceSettings settings;
            settings.Pan = c.pan;
            m_Manager->ExchangeSourceSettings(source, OX_SOUND_SETTINGS_PAN, &settings, 1);
            m_Manager->PlaySource(source, 1);
            const Mix mix = Measure();
            // The tolerance is a share of the full tone and not of the expected level, which is 0
            // on a silenced side and would leave no tolerance there.
            EXPECT_NEAR(mix.Rms(0), ToneRms * c.left, ToneRms * 0.01);
            EXPECT_NEAR(mix.Rms(1), ToneRms * c.right, ToneRms * 0.01);
            m_Manager->ReleaseSource(source);
        }
    }
}

TEST_F(DSoundLoopbackTest, PitchScalesTheFrequencyOfTheTone)
{
    for (float pitch : {1.0f, 2.0f, 0.5f, 1.25f}) {
        SCOPED_TRACE(pitch);
        // The source is sampled at 22050, half the rate at which the tone repeats every 100
        // frames, so it is resampled even at a pitch of 1. A pitch of 2 should give 882 Hz and 0.5
        // should give 220.5 Hz.
        void* source = ToneSource(OX_WAVESOUND_BACKGROUND, 1, 441.0, 1.0, 16, 22050);
        OXSourceSettings settings;
        settings.Pitch = pitch;
        m_Manager->ExchangeSourceSettings(source, OX_SOUND_SETTINGS_PITCH, &settings, 1);
        m_Manager->PlaySource(source, 1);
        const Mix mix = Measure();
        EXPECT_NEAR(mix.Frequency(0), 441.0 * pitch, 441.0 * pitch * 0.005);
        m_Manager->ReleaseSource(source);
    }
}

TEST_F(DSoundLoopbackTest, EverySampleWidthPlaysAtTheSameLevel)
{
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}, uint16_t{24}, uint16_t{32}}) {
        SCOPED_TRACE(bits);
        void* source = ToneSource(OX_WAVESOUND_BACKGROUND, 2, 441.0, 1.0, bits);
        m_Manager->PlaySource(source, 1);
        const Mix mix = Measure();
        // The level is taken from one channel and the frequency from the other, so a width that
        // was unpacked wrongly on either side would show.
        EXPECT_NEAR(mix.Rms(0), ToneRms, ToneRms * 0.01);
        EXPECT_NEAR(mix.Frequency(1), 441.0, 441.0 * 0.002);
        m_Manager->ReleaseSource(source);
    }
}

// The gain is (minimum / distance) to the power of the rolloff factor,
// distances held between the minimum and the maximum.
TEST_F(DSoundLoopbackTest, DistanceAttenuatesByTheRolloffPowerBetweenMinimumAndMaximum)
{
    void* source = ToneSource(OX_WAVESOUND_POINT, 1);
    m_Manager->PlaySource(source, 1);
    Place(source, NuVector(1.0f, 0.0f, 0.0f), 1.0f, 8.0f);
    // Measured at the minimum distance, where the gain is 1. The source stays on the same side
    // throughout, so dividing by this level cancels the effect of direction and leaves distance
    // alone.
    const double reference = Measure().Level();
    ASSERT_GT(reference, 0.1);
    struct Case {
        float distance;
        float rolloff;
        double gain;
    };
    // Distance 4 with rolloff 2 gives (1/4) squared, or 1/16. Distance 16 is held at the maximum
    // of 8 and gives 1/8 or 1/64, and 0.5 is held at the minimum and gives 1. A rolloff of 0 turns
    // attenuation off.
    const Case cases[] = {
        {0.5f, 1.0f, 1.0}, {2.0f, 1.0f, 0.5}, {4.0f, 1.0f, 0.25}, {8.0f, 1.0f, 0.125}, {16.0f, 1.0f, 0.125},
        {2.0f, 2.0f, 1.0 / 4.0}, {4.0f, 2.0f, 1.0 / 16.0}, {8.0f, 2.0f, 1.0 / 64.0}, {16.0f, 2.0f, 1.0 / 64.0},
        {2.0f, 0.5f, 0.7071068}, {3.0f, 0.0f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", rolloff " << c.rolloff);
        OXListenerSettings listener;
        listener.RolloffFactor = c.rolloff;
        m_Manager->ExchangeListenerSettings(OX_SOUND_LISTENERSETTINGS_ROLLOFFFACTOR, &listener, 1);
        Place(source, NuVector(c.distance, 0.0f, 0.0f), 1.0f, 8.0f);
        EXPECT_NEAR(Measure().Level() / reference, c.gain, c.gain * 0.01);
    }
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundLoopbackTest, ConesKeepTheirGainInsideAndTheOuterGainOutside)
{
    void* source = ToneSource(OX_WAVESOUND_POINT, 1);
    m_Manager->PlaySource(source, 1);
    OXSource3DSettings cone;
    cone.InnerConeAngle = 60.0f;
    cone.OuterConeAngle = 120.0f;
    cone.OuterConeGain = 0.1f;
    // The source lies 2 units away, exactly its minimum distance, so distance takes nothing off
    // and only the cone changes the level.
    cone.MinimumDistance = 2.0f;
    cone.MaximumDistance = 100.0f;
    cone.Position = NuVector(0.0f, 0.0f, 2.0f);
    // Points from the source back to the listener at the origin, which makes this first
    // measurement the level inside the inner cone.
    cone.OrientationDirection = NuVector(0.0f, 0.0f, -1.0f);
    m_Manager->ExchangeSource3DSettings(source, OX_SOUND_3DSETTINGS_ALL, &cone, 1);
    const double inside = Measure().Level();
    ASSERT_GT(inside, 0.1);
    const float diagonal = std::sqrt(0.5f);
    struct Case {
        NuVector direction;
        double low;
        double high;
    };
    // Cone angles are full widths, so the borders lie 30 and 60 degrees off the axis. The first
    // direction is about 19.5 degrees off it. Between the cones only a wide band is required, as
    // the exact curve is not checked; outside, the ratio must be the outer gain of 0.1 within one
    // percent.
    const Case cases[] = {
        {NuVector(diagonal * 0.5f, 0.0f, -1.0f), 0.99, 1.01},  // within the inner half-angle of 30 degrees
        {NuVector(diagonal, 0.0f, -diagonal), 0.2, 0.9},       // 45 degrees: between the cones
        {NuVector(1.0f, 0.0f, 0.0f), 0.099, 0.101},            // 90 degrees: outside
        {NuVector(0.0f, 0.0f, 1.0f), 0.099, 0.101},            // facing away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.z);
        cone.OrientationDirection = c.direction;
        m_Manager->ExchangeSource3DSettings(source, OX_SOUND_3DSETTINGS_ORIENTATION, &cone, 1);
        const double ratio = Measure().Level() / inside;
        EXPECT_GT(ratio, c.low);
        EXPECT_LT(ratio, c.high);
    }
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundLoopbackTest, LeftAndRightFollowTheListenersOrientation)
{
    // Played through a wave sound object and not a bare source, because that is what makes the
    // frame place the listener from its entity.
    PointSoundAt(NuVector(1.0f, 0.0f, 0.0f));
    ROX3dEntity* listener = NewEntity(0.0f, 0.0f, 0.0f, "Listener");
    m_Manager->SetListener(listener);
    struct Case {
        const char* facing;
        NuVector direction;
        int louder; // 0 left, 1 right
    };
    const Case cases[] = {
        {"forward: the sound is on the right", NuVector(0.0f, 0.0f, 1.0f), 1},
        {"backward: on the left", NuVector(0.0f, 0.0f, -1.0f), 0},
        {"to the sound: ahead", NuVector(1.0f, 0.0f, 0.0f), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        const NuVector up(0.0f, 1.0f, 0.0f);
        listener->SetOrientation(&c.direction, &up);
        // The entity's new orientation reaches the listener during the frame, so measuring without
        // it would still hear the previous facing.
        Frame(16.0);
        const Mix mix = Measure();
        // A louder value of -1 marks the case with the sound straight ahead, where both channels
        // have to match.
        if (c.louder < 0) {
            EXPECT_NEAR(mix.Rms(0), mix.Rms(1), mix.Rms(1) * 0.01);
        } else {
            EXPECT_GT(mix.Rms(c.louder), 0.2);
            EXPECT_LT(mix.Rms(1 - c.louder), 0.01);
        }
    }
}

TEST_F(DSoundLoopbackTest, HeadRelativeSourcesMoveAndTurnWithTheListener)
{
    void* relative = ToneSource(OX_WAVESOUND_POINT, 1);
    OXSource3DSettings settings;
    settings.HeadRelative = 1;
    settings.Position = NuVector(1.0f, 0.0f, 0.0f);
    settings.MinimumDistance = 1.0f;
    settings.MaximumDistance = 100.0f;
    m_Manager->ExchangeSource3DSettings(relative, OX_SOUND_3DSETTINGS_ALL, &settings, 1);
    m_Manager->PlaySource(relative, 1);
    const Mix before = Measure();
    ASSERT_GT(before.Rms(1), 0.2);
    ASSERT_LT(before.Rms(0), 0.01);
    // Moves the listener and turns it around without touching the source. A source fixed in the
    // world would now be about 53 units away and far quieter, while a head-relative one must keep
    // its side and its level.
    Listener()->SetPosition(50.0f, 3.0f, -20.0f, OxPlatform::DS3D_IMMEDIATE);
    Listener()->SetOrientation(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, OxPlatform::DS3D_IMMEDIATE);
    const Mix after = Measure();
    EXPECT_NEAR(after.Rms(1), before.Rms(1), before.Rms(1) * 0.01);
    EXPECT_LT(after.Rms(0), 0.01);
    m_Manager->ReleaseSource(relative);
}

TEST_F(DSoundLoopbackTest, DopplerTakesTheDistanceFactorAsTheSpeedOfSound)
{
    void* source = ToneSource(OX_WAVESOUND_POINT, 1);
    OXSource3DSettings settings;
    settings.Position = NuVector(0.0f, 0.0f, 10.0f);
    // The velocity only shifts the pitch; the source itself stays 10 units away. That is inside
    // its minimum distance of 20, so the tone is measured without attenuation.
    settings.Velocity = NuVector(0.0f, 0.0f, -34.33f); // toward the listener
    settings.MinimumDistance = 20.0f;
    settings.MaximumDistance = 100.0f;
    m_Manager->ExchangeSource3DSettings(source, OX_SOUND_3DSETTINGS_ALL, &settings, 1);
    m_Manager->PlaySource(source, 1);
    struct Case {
        float metresPerUnit;
        double shift;
    };
    // The speed of sound is 343.3 m/s, so 343.3 / metres-per-unit units a second.
    const Case cases[] = {{1.0f, 343.3 / (343.3 - 34.33)}, {2.0f, 171.65 / (171.65 - 34.33)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metresPerUnit);
        OXListenerSettings listener;
        listener.DistanceFactor = c.metresPerUnit;
        m_Manager->ExchangeListenerSettings(OX_SOUND_LISTENERSETTINGS_DISTANCEFACTOR, &listener, 1);
        const double frequency = Measure().Frequency(0);
        EXPECT_NEAR(frequency, 441.0 * c.shift, 441.0 * c.shift * 0.005);
    }
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundLoopbackTest, DeferredListenerSettingsWaitForTheCommit)
{
    void* source = ToneSource(OX_WAVESOUND_POINT, 1);
    Place(source, NuVector(1.0f, 0.0f, 0.0f), 1.0f, 100.0f);
    m_Manager->PlaySource(source, 1);
    const double near = Measure().Level();
    // Takes the listener from 1 unit away to 4, with the source still on its right. The level must
    // hold until the commit and then fall to a quarter.
    Listener()->SetPosition(-3.0f, 0.0f, 0.0f, OxPlatform::DS3D_DEFERRED);
    EXPECT_NEAR(Measure().Level(), near, near * 0.01);
    Listener()->CommitDeferredSettings();
    EXPECT_NEAR(Measure().Level(), near / 4.0, near * 0.01);
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundLoopbackTest, GlobalGainScalesEverythingHeard)
{
    void* source = ToneSource(OX_WAVESOUND_BACKGROUND, 2);
    m_Manager->PlaySource(source, 1);
    OXListenerSettings listener;
    listener.GlobalGain = 0.5f;
    m_Manager->ExchangeListenerSettings(OX_SOUND_LISTENERSETTINGS_GLOBALGAIN, &listener, 1);
    // A global gain of 0.5 is a volume of -602. The source is a background one, so neither
    // distance nor direction plays a part in the measured level.
    const double expected = ToneRms * VolumeToGain(-602);
    EXPECT_NEAR(Measure().Rms(0), expected, expected * 0.01);
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundLoopbackTest, OnlyMonoPointSourcesAreSpatialised)
{
    void* stereo = ToneSource(OX_WAVESOUND_POINT, 2);
    // At 40 units with a minimum distance of 1, a spatialised source would fall to about a
    // fortieth and lean to the left. Two channels keep it out of that, so both sides must stay at
    // the full level of the tone.
    Place(stereo, NuVector(-40.0f, 0.0f, 0.0f), 1.0f, 100.0f);
    m_Manager->PlaySource(stereo, 1);
    const Mix mix = Measure();
    EXPECT_NEAR(mix.Rms(0), ToneRms, ToneRms * 0.01);
    EXPECT_NEAR(mix.Rms(1), ToneRms, ToneRms * 0.01);
    m_Manager->ReleaseSource(stereo);
}

} // namespace
