/*
 * Drives the DirectSound manager through its engine interface and compares the results with the
 * state of the underlying buffers, the console lines and the rendered mix. A test makes sources or
 * wave sounds, changes them through m_Manager, then reads them back through BufferOf or the 3D
 * interfaces, so both sides of a conversion are seen. Render moves the mix and the play cursors
 * on, while Frame lets the manager do its per-frame work; a sound that has ended therefore stays
 * listed until a Frame follows the Render. Two fixtures are used: one starts the engine by itself,
 * the other leaves the start to the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ForwardingBuffer.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXWaveSound.h"
#include "SoundManagerFixture.h"

namespace {

using OxPlatform::DirectSoundBuffer;

// The manager hands out its sources as void pointers. The cast checks nothing at run time, so the
// argument has to be a source that really is a DirectSoundBuffer.
DirectSoundBuffer* BufferOf(void* source) { return static_cast<DirectSoundBuffer*>(source); }

// The manager with its listener interface in reach of the tests.
class ListenerSoundManager : public DSoundManager
{
public:
    using DSoundManager::DSoundManager;
    OxPlatform::DirectSound3DListener* Listener() const { return m_Listener3D; }
    const XArray<SoundMinion*>& Minions() const { return m_Minions; }
};

// Puts a ListenerSoundManager in place of the plain manager. Manager() may downcast m_Manager only
// because MakeManager creates that very type, so the two have to change together.
class DSoundManagerTest : public SoundManagerFixture
{
protected:
    DSoundManager* MakeManager() override { return new ListenerSoundManager(m_Context); }
    ListenerSoundManager* Manager() const { return static_cast<ListenerSoundManager*>(m_Manager); }

    // Compares whole lines, not parts of them: an expected text must include the call name and the
    // error code exactly as printed.
    int HasConsoleLine(const std::string& line) const
    {
        for (const std::string& text : m_Console)
            if (text == line)
                return 1;
        return 0;
    }

    // Makes a mono 16-bit sound holding a 441 Hz sine at half amplitude, without a file. The
    // ASSERT macros return no value and so cannot be used in a function with a result; a failure
    // here is recorded and the test goes on.
    OXWaveSound* NewSound(OX_WAVESOUND_TYPE type = OX_WAVESOUND_BACKGROUND, double seconds = 0.25,
                          const char* name = "sound")
    {
        OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, name));
        EXPECT_NE(sound, nullptr);
        OXWaveFormat format = Format(1, 16);
        // The cast comes before the doubling, which keeps the size a whole number of two-byte
        // samples. At 44100 Hz, 0.25 seconds give 11025 samples and 22050 bytes.
        const int bytes = static_cast<int>(LoopbackRate * seconds) * 2;
        EXPECT_EQ(sound->Create(type, &format, bytes), OX_OK);
        Fill(sound->GetSource(), bytes, [&](uint8_t* data) {
            for (int index = 0; index < bytes / 2; ++index)
                WriteSample(data + 2 * index, 16, 0.5 * std::sin(2.0 * Pi * 441.0 * index / LoopbackRate));
        });
        return sound;
    }

    // Takes the getter as a member pointer, so that one helper reads position and velocity alike.
    // If the buffer has no 3D interface, the value stays as SoundVector constructs it.
    static OxPlatform::SoundVector Vector3D(void* source, OxPlatform::SoundResult (OxPlatform::DirectSound3DBuffer::*get)(
                                                              OxPlatform::SoundVector*))
    {
        OxPlatform::DirectSound3DBuffer* spatial = nullptr;
        OxPlatform::SoundVector value;
        if (BufferOf(source)->Query3DBuffer(&spatial) >= 0) {
            (spatial->*get)(&value);
            // Query3DBuffer hands over a reference. Without this release the buffer could stay
            // alive after the manager lets go of it, and the buffer counts in these tests would be
            // off.
            spatial->Release();
        }
        return value;
    }
};

void ExpectVector(const OxPlatform::SoundVector& actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual.x, x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, z, 1e-4f) << what;
}

TEST_F(DSoundManagerTest, StartsTheDeviceAndAnswersWhatItSupports)
{
    EXPECT_EQ(m_Manager->IsInitialized(), 1);
    EXPECT_EQ(m_Manager->GetValidFunctionsMask(), 0x53EBu);
    EXPECT_EQ(m_Manager->GetSupportedFeatures(), 0x057FF150u);
    EXPECT_EQ(m_Manager->GetGuid(), SOUND_MANAGER_GUID);
    EXPECT_STREQ(m_Manager->GetName(), "DirectX Sound Manager");
    // The context must find the same object under the GUID, since other code reaches the manager
    // by that lookup and not by a pointer.
    EXPECT_EQ(m_Context->GetManagerByGuid(SOUND_MANAGER_GUID), m_Manager);
    EXPECT_EQ(m_Manager->GetStreamedBufferSize(), 2000u);
}

TEST_F(DSoundManagerTest, SourcesAreBuffersOfTheirTypeFormatAndSize)
{
    OXWaveFormat format = Format(2, 16, 22050);
    void* background = m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 8000, 0);
    void* point = m_Manager->CreateSource(OX_WAVESOUND_POINT, &format, 4000, 1);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(m_Manager->GetSourceType(background), OX_WAVESOUND_BACKGROUND);
    EXPECT_EQ(m_Manager->GetSourceType(point), OX_WAVESOUND_POINT);
    EXPECT_EQ(m_Manager->GetSourceSize(background), 8000);
    OXWaveFormat read;
    ASSERT_EQ(m_Manager->GetWaveFormat(point, &read), OX_OK);
    EXPECT_EQ(std::memcmp(&read, &format, sizeof(format)), 0);
    uint32_t frequency = 0;
    BufferOf(background)->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    OxPlatform::SoundBufferCaps caps;
    BufferOf(background)->GetCaps(&caps);
    // The mask picks out the control flags. A background buffer has pan control (0x40) and no 3D
    // control (0x10); the point buffer below has it the other way round, 0xB0 against 0xE0, and
    // both keep volume and frequency.
    EXPECT_EQ(caps.Flags & 0x180F0u, 0x180E0u);
    BufferOf(point)->GetCaps(&caps);
    EXPECT_EQ(caps.Flags & 0x180F0u, 0x180B0u);

    EXPECT_EQ(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, nullptr, 8000, 0), nullptr);
    EXPECT_EQ(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 0, 0), nullptr);
    // Six channels of two bytes make a block of 12 bytes, and 1200 bytes are exactly 100 blocks.
    // The size is therefore valid and the refusal comes from the format alone.
    OXWaveFormat surround = Format(6, 16);
    EXPECT_EQ(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &surround, 1200, 0), nullptr);
    EXPECT_TRUE(HasConsoleLine("DirectSound Error in CreateSoundBuffer: 0x88780064"));
    for (void* null : {m_Manager->DuplicateSource(nullptr)})
        EXPECT_EQ(null, nullptr);
    // With a null source the queries answer 0, while the calls that report an error code answer
    // -1.
    EXPECT_EQ(m_Manager->GetSourceType(nullptr), 0);
    EXPECT_EQ(m_Manager->GetSourceSize(nullptr), 0);
    EXPECT_EQ(m_Manager->IsPlaying(nullptr), 0);
    EXPECT_EQ(m_Manager->GetPlayPosition(nullptr), 0);
    EXPECT_EQ(m_Manager->GetWaveFormat(nullptr, &read), -1);
    EXPECT_EQ(m_Manager->Unlock(nullptr, nullptr, 0, nullptr, 0), -1);
    m_Manager->ReleaseSource(background);
    m_Manager->ReleaseSource(point);
}

TEST_F(DSoundManagerTest, ErrorsTranslateToEngineCodesWithAConsoleLineInInterfaceMode)
{
    struct Case {
        OxPlatform::SoundResult result;
        OXERROR error;
        // Null stands for a result that must leave the console empty.
        const char* line;
    };
    const Case cases[] = {
        {OxPlatform::DS_OK, OX_OK, nullptr},
        {1, OX_OK, nullptr},
        {OxPlatform::E_OUTOFMEMORY, OXERR_OUTOFMEMORY, "DirectSound Error in Call: 0x8007000E"},
        {OxPlatform::E_INVALIDARG, OXERR_INVALIDPARAMETER, "DirectSound Error in Call: 0x80070057"},
        {OxPlatform::DSERR_BADFORMAT, OXERR_INVALIDFILE, "DirectSound Error in Call: 0x88780064"},
        {OxPlatform::DSERR_INVALIDCALL, OXERR_INVALIDOPERATION, "DirectSound Error in Call: 0x88780032"},
    };
    // The second case, 1, is a success although it is not DS_OK: only negative results count as
    // failures, so it gives OX_OK and no line.
    for (const Case& c : cases) {
        // Cleared for each case, so that the size and the first entry belong to this translation
        // only.
        m_Console.clear();
        EXPECT_EQ(m_Manager->TranslateError(c.result, "Call"), c.error);
        EXPECT_EQ(m_Console.size(), c.line ? 1u : 0u);
        if (c.line && !m_Console.empty()) {
            EXPECT_EQ(m_Console[0], c.line);
        }
    }
    // The same recorder is passed again with interface mode off. The console then stays empty
    // because of the mode and not for want of a callback, and the returned code is still the
    // translated one.
    m_Context->SetInterfaceMode(0, RecordConsoleLine, &m_Console);
    m_Console.clear();
    EXPECT_EQ(m_Manager->TranslateError(OxPlatform::E_INVALIDARG, "Call"), OXERR_INVALIDPARAMETER);
    EXPECT_TRUE(m_Console.empty());
}

TEST_F(DSoundManagerTest, SourceSettingsTravelInDirectSoundUnits)
{
    OXWaveFormat format = Format(1, 16, 22050);
    void* background = m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 4000, 0);
    void* point = m_Manager->CreateSource(OX_WAVESOUND_POINT, &format, 4000, 0);
    OXSourceSettings set;
    set.Gain = 0.5f;
    set.Pitch = 2.0f;
    set.Pan = 0.5f;
    for (void* source : {background, point})
        m_Manager->ExchangeSourceSettings(source, 0x1F0, &set, 1);
    int32_t volume = 0;
    uint32_t frequency = 0;
    int32_t pan = 0;
    BufferOf(background)->GetVolume(&volume);
    BufferOf(background)->GetFrequency(&frequency);
    BufferOf(background)->GetPan(&pan);
    // Volume is counted in hundredths of a decibel: 2000 * log10(0.5) is -602.06, cut to -602.
    // Pitch multiplies the format's rate, 22050 * 2 = 44100, and a pan of 0.5 gives the same 602
    // with a positive sign.
    EXPECT_EQ(volume, -602);
    EXPECT_EQ(frequency, 44100u);
    EXPECT_EQ(pan, 602);

    OXSourceSettings got;
    // Neither the value that was set nor the one expected below, so a read that skipped the pan
    // would show.
    got.Pan = 0.25f;
    m_Manager->ExchangeSourceSettings(background, 0x1F0, &got, 0);
    // Gain and pan come back from whole hundredths of a decibel, hence the tolerance: 10^(-602 /
    // 2000) is about 0.50003. Pitch is a ratio of two whole frequencies here and returns exactly.
    EXPECT_NEAR(got.Gain, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(got.Pitch, 2.0f);
    EXPECT_NEAR(got.Pan, 0.5f, 1e-3f);
    // A point source has no pan: setting it changed nothing, reading it
    // leaves the caller's value.
    got = OXSourceSettings();
    got.Pan = 0.25f;
    m_Manager->ExchangeSourceSettings(point, 0x1F0, &got, 0);
    EXPECT_FLOAT_EQ(got.Pitch, 2.0f);
    EXPECT_FLOAT_EQ(got.Pan, 0.25f);
    // Only the bits of the mask are read.
    got = OXSourceSettings();
    m_Manager->ExchangeSourceSettings(background, OX_SOUND_SETTINGS_PAN, &got, 0);
    EXPECT_FLOAT_EQ(got.Gain, 1.0f);
    m_Manager->ReleaseSource(background);
    m_Manager->ReleaseSource(point);
}

TEST_F(DSoundManagerTest, ThreeDSettingsRoundTripOnPointSourcesOnly)
{
    OXWaveFormat format = Format(1, 16);
    void* point = m_Manager->CreateSource(OX_WAVESOUND_POINT, &format, 4000, 0);
    void* background = m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 4000, 0);
    OXSource3DSettings set;
    set.HeadRelative = 1;
    // The fractions are there to be lost. Cone angles are stored as whole degrees, and 30.7 tells
    // cutting from rounding: it reads back as 30, where rounding would give 31.
    set.InnerConeAngle = 30.7f;
    set.OuterConeAngle = 90.2f;
    set.OuterConeGain = 0.5f;
    set.MinimumDistance = 2.0f;
    set.MaximumDistance = 50.0f;
    set.Position = NuVector(1.0f, 2.0f, 3.0f);
    set.Velocity = NuVector(-1.0f, 0.0f, 4.0f);
    set.OrientationDirection = NuVector(0.0f, 1.0f, 0.0f);
    for (void* source : {point, background})
        m_Manager->ExchangeSource3DSettings(source, OX_SOUND_3DSETTINGS_ALL, &set, 1);
    OXSource3DSettings got;
    m_Manager->ExchangeSource3DSettings(point, OX_SOUND_3DSETTINGS_ALL, &got, 0);
    EXPECT_EQ(got.HeadRelative, 1);
    EXPECT_FLOAT_EQ(got.InnerConeAngle, 30.0f);
    EXPECT_FLOAT_EQ(got.OuterConeAngle, 90.0f);
    // The outer cone gain passes through hundredths of a decibel like the source gain, so it is
    // compared with a tolerance; distances and vectors are stored as floats and compared exactly.
    EXPECT_NEAR(got.OuterConeGain, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(got.MinimumDistance, 2.0f);
    EXPECT_FLOAT_EQ(got.MaximumDistance, 50.0f);
    EXPECT_EQ(got.Position, set.Position);
    EXPECT_EQ(got.Velocity, set.Velocity);
    EXPECT_EQ(got.OrientationDirection, set.OrientationDirection);
    // Keeps its constructed values, a minimum distance of 10 and no head-relative mode, because
    // neither the write nor the read reaches a background source.
    OXSource3DSettings untouched;
    m_Manager->ExchangeSource3DSettings(background, OX_SOUND_3DSETTINGS_ALL, &untouched, 0);
    EXPECT_FLOAT_EQ(untouched.MinimumDistance, 10.0f);
    EXPECT_EQ(untouched.HeadRelative, 0);
    m_Manager->ReleaseSource(point);
    m_Manager->ReleaseSource(background);
}

TEST_F(DSoundManagerTest, ResetRestoresTheGlobalGainFoundAtStartUp)
{
    OXListenerSettings set;
    set.DistanceFactor = 2.0f;
    set.DopplerFactor = 0.5f;
    set.RolloffFactor = 3.0f;
    set.GlobalGain = 0.5f;
    m_Manager->ExchangeListenerSettings(0x1700000, &set, 1);
    OXListenerSettings got;
    m_Manager->ExchangeListenerSettings(0x1700000, &got, 0);
    EXPECT_FLOAT_EQ(got.DistanceFactor, 2.0f);
    EXPECT_FLOAT_EQ(got.DopplerFactor, 0.5f);
    EXPECT_FLOAT_EQ(got.RolloffFactor, 3.0f);
    EXPECT_NEAR(got.GlobalGain, 0.5f, 1e-3f);
    m_Context->Reset();
    // The record still holds about 0.5 from the read before, so the 1.0 can only have been written
    // by this call.
    m_Manager->ExchangeListenerSettings(OX_SOUND_LISTENERSETTINGS_GLOBALGAIN, &got, 0);
    EXPECT_FLOAT_EQ(got.GlobalGain, 1.0f);
}

TEST_F(DSoundManagerTest, LockAnswersTwoPartsForARangeThatWraps)
{
    OXWaveFormat format = Format(1, 8);
    void* source = m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 1000, 1);
    void* first = nullptr;
    void* second = nullptr;
    int firstSize = 0;
    int secondSize = 0;
    // From offset 800 only 200 bytes are left in the ring of 1000, so the other 200 of the 400
    // come from its start, as the second part.
    ASSERT_EQ(m_Manager->Lock(source, 800, 400, &first, &firstSize, &second, &secondSize, 0), OX_OK);
    EXPECT_EQ(firstSize, 200);
    EXPECT_EQ(secondSize, 200);
    std::memset(first, 0x11, 200);
    // Only 150 of the 200 bytes in the second part are written, and Unlock is told the same
    // number. Byte 149 is then the last one with 0x22, and byte 150 still has the ring's first
    // content.
    std::memset(second, 0x22, 150);
    ASSERT_EQ(m_Manager->Unlock(source, first, 200, second, 150), OX_OK);
    // Locking from offset 0 over the full size does not wrap, so the second part is empty and an
    // index into the first part equals the offset in the ring.
    ASSERT_EQ(m_Manager->Lock(source, 0, 1000, &first, &firstSize, &second, &secondSize, 0), OX_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(first);
    EXPECT_EQ(secondSize, 0);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[149], 0x22);
    EXPECT_EQ(bytes[150], 0x00) << "a new ring is zero-filled";
    EXPECT_EQ(bytes[799], 0x00);
    EXPECT_EQ(bytes[800], 0x11);
    EXPECT_EQ(m_Manager->Unlock(source, first, 0, nullptr, 0), OX_OK);

    // A missing output pointer or source is answered with -1. The negative offset further down
    // gives -1 as well, but with a console line that names Lock and E_INVALIDARG.
    EXPECT_EQ(m_Manager->Lock(source, 0, 10, nullptr, &firstSize, nullptr, nullptr, 0), -1);
    EXPECT_EQ(m_Manager->Lock(nullptr, 0, 10, &first, &firstSize, nullptr, nullptr, 0), -1);
    m_Console.clear();
    EXPECT_EQ(m_Manager->Lock(source, -4, 10, &first, &firstSize, &second, &secondSize, 0), -1);
    EXPECT_TRUE(HasConsoleLine("DirectSound Error in Lock: 0x80070057"));
    // The format of an existing source is fixed: even the format it already has is refused.
    EXPECT_EQ(m_Manager->SetWaveFormat(source, &format), OXERR_INVALIDOPERATION);
    EXPECT_TRUE(HasConsoleLine("DirectSound Error in SetWaveFormat: 0x88780032"));
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundManagerTest, GetWaveFormatAsksForTheRecordsOwnSize)
{
    OXWaveFormat format = Format(2, 16);
    // The wrapper is passed to the manager as the source and notes what it is asked for. It is
    // given back through ReleaseSource at the end, not deleted here.
    auto* forwarding = new ForwardingBuffer(BufferOf(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 400, 0)));
    // The marker lies behind the format record. A manager that asked for more bytes than the
    // record holds would overwrite 0xBEEF.
    struct Guarded {
        OXWaveFormat Format;
        uint16_t After = 0xBEEF;
    } read;
    ASSERT_EQ(m_Manager->GetWaveFormat(forwarding, &read.Format), OX_OK);
    EXPECT_EQ(forwarding->m_FormatSizeAsked, sizeof(OXWaveFormat));
    EXPECT_EQ(read.After, 0xBEEF);
    EXPECT_EQ(read.Format.SamplesPerSecond, static_cast<uint32_t>(LoopbackRate));
    m_Manager->ReleaseSource(forwarding);
}

TEST_F(DSoundManagerTest, DuplicatesShareTheDataButNotTheCursorOrTheState)
{
    void* original = ToneSource(OX_WAVESOUND_BACKGROUND, 1, 441.0, 0.5);
    OXSourceSettings settings;
    settings.Gain = 0.5f;
    m_Manager->ExchangeSourceSettings(original, OX_SOUND_SETTINGS_GAIN, &settings, 1);
    void* duplicate = m_Manager->DuplicateSource(original);
    ASSERT_NE(duplicate, nullptr);
    int32_t volume = 0;
    BufferOf(duplicate)->GetVolume(&volume);
    EXPECT_EQ(volume, -602);
    // Written to the original after the duplicate was made. Finding 0x7F through the duplicate
    // proves that both use one block of memory and not two equal copies.
    Fill(original, 4, [](uint8_t* data) { std::memset(data, 0x7F, 4); });
    void* first = nullptr;
    int firstSize = 0;
    ASSERT_EQ(m_Manager->Lock(duplicate, 0, 4, &first, &firstSize, nullptr, nullptr, 0), OX_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(first)[3], 0x7F);
    // Zero bytes written: the lock served only for reading.
    m_Manager->Unlock(duplicate, first, 0, nullptr, 0);

    m_Manager->PlaySource(original, 1);
    // A tenth of a second at 44100 Hz, well inside the half-second tone, so the original is still
    // playing when it is asked.
    Render(4410);
    EXPECT_EQ(m_Manager->IsPlaying(original), 1);
    EXPECT_EQ(m_Manager->IsPlaying(duplicate), 0);
    EXPECT_GT(m_Manager->GetPlayPosition(original), 0);
    EXPECT_EQ(m_Manager->GetPlayPosition(duplicate), 0);
    m_Manager->ReleaseSource(original);
    // The data lives on with the duplicate.
    m_Manager->PlaySource(duplicate, 0);
    EXPECT_GT(Render(2205).Level(), 0.1);
    m_Manager->ReleaseSource(duplicate);
}

TEST_F(DSoundManagerTest, DuplicationByHandKeepsSettingsAndData)
{
    struct Case {
        OX_WAVESOUND_TYPE type;
        const char* what;
    };
    for (const Case& c : {Case{OX_WAVESOUND_BACKGROUND, "background"}, Case{OX_WAVESOUND_POINT, "point"}}) {
        SCOPED_TRACE(c.what);
        // The wrapper is an object of the test and not a buffer the device made, so the manager
        // has to build a new buffer and copy settings and samples into it.
        auto* source = new ForwardingBuffer(BufferOf(ToneSource(c.type, 1, 441.0, 0.1)));
        OXSourceSettings settings;
        settings.Gain = 0.25f;
        settings.Pitch = 1.5f;
        settings.Pan = -0.5f;
        m_Manager->ExchangeSourceSettings(source, 0x1F0, &settings, 1);
        OXSource3DSettings spatial;
        spatial.MinimumDistance = 3.0f;
        spatial.Position = NuVector(4.0f, 5.0f, 6.0f);
        m_Manager->ExchangeSource3DSettings(source, OX_SOUND_3DSETTINGS_ALL, &spatial, 1);

        // Counted when the wrapped source already exists, so the difference is the copy alone; any
        // helper buffer left over would make it more than one.
        const int before = OxPlatform::CountSoundBuffers();
        void* copy = m_Manager->DuplicateSource(source);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(OxPlatform::CountSoundBuffers(), before + 1);
        OXSourceSettings copied;
        m_Manager->ExchangeSourceSettings(copy, 0x1F0, &copied, 0);
        EXPECT_NEAR(copied.Gain, 0.25f, 1e-3f);
        EXPECT_FLOAT_EQ(copied.Pitch, 1.5f);
        // A point source has no pan, so nothing is carried over and the read leaves the 0 in the
        // record. The minimum distance is the mirror case: 3 survives on the point source, and the
        // background keeps the default of 10.
        EXPECT_NEAR(copied.Pan, c.type == OX_WAVESOUND_BACKGROUND ? -0.5f : 0.0f, 1e-3f);
        OXSource3DSettings copiedSpatial;
        m_Manager->ExchangeSource3DSettings(copy, OX_SOUND_3DSETTINGS_ALL, &copiedSpatial, 0);
        const float expectedMinimum = c.type == OX_WAVESOUND_POINT ? 3.0f : 10.0f;
        EXPECT_FLOAT_EQ(copiedSpatial.MinimumDistance, expectedMinimum);
        void* sourceBytes = nullptr;
        void* copyBytes = nullptr;
        int sourceSize = 0;
        int copySize = 0;
        // The whole tone: 0.1 seconds * 44100 samples * 2 bytes = 8820. The range cannot wrap, so
        // no second part is asked for.
        ASSERT_EQ(m_Manager->Lock(source, 0, 8820, &sourceBytes, &sourceSize, nullptr, nullptr, 0), OX_OK);
        ASSERT_EQ(m_Manager->Lock(copy, 0, 8820, &copyBytes, &copySize, nullptr, nullptr, 0), OX_OK);
        EXPECT_EQ(std::memcmp(sourceBytes, copyBytes, 8820), 0);
        m_Manager->Unlock(source, sourceBytes, 0, nullptr, 0);
        m_Manager->Unlock(copy, copyBytes, 0, nullptr, 0);
        m_Manager->ReleaseSource(copy);
        m_Manager->ReleaseSource(source);
    }
}

TEST_F(DSoundManagerTest, DuplicationByHandOfASourceThatCannotBeReadGivesNothing)
{
    auto* source = new ForwardingBuffer(BufferOf(ToneSource(OX_WAVESOUND_BACKGROUND, 1, 441.0, 0.1)));
    // Makes the wrapper turn down locks, so the copy fails at reading the samples, when the new
    // buffer has already been created.
    source->m_RefuseLock = 1;
    const int before = OxPlatform::CountSoundBuffers();
    EXPECT_EQ(m_Manager->DuplicateSource(source), nullptr);
    EXPECT_EQ(OxPlatform::CountSoundBuffers(), before) << "the half-made copy is released";
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundManagerTest, PlayingListKeepsSoundsUntilTheyAreFoundStopped)
{
    OXWaveSound* sound = NewSound(OX_WAVESOUND_BACKGROUND, 0.1);
    sound->Play();
    // A second Play of a sound that is already listed must not add a second entry.
    sound->Play();
    ASSERT_EQ(m_Manager->GetPlayingSounds().Size(), 1);
    EXPECT_EQ(m_Manager->IsPlaying(sound->GetSource()), 1);
    m_Manager->OnOXPause();
    EXPECT_TRUE(sound->IsPaused());
    EXPECT_EQ(m_Manager->IsPlaying(sound->GetSource()), 0);
    const int paused = m_Manager->GetPlayPosition(sound->GetSource());
    // The mix moves on while the sound is paused; an unchanged cursor shows that the buffer was
    // really stopped and not merely marked.
    Render(2000);
    EXPECT_EQ(m_Manager->GetPlayPosition(sound->GetSource()), paused);
    m_Manager->OnOXPlay();
    EXPECT_FALSE(sound->IsPaused());
    EXPECT_EQ(m_Manager->IsPlaying(sound->GetSource()), 1);
    Frame(16.0);
    EXPECT_EQ(m_Manager->GetPlayingSounds().Size(), 1);
    // A sound that stops by itself goes at the next frame.
    Render(LoopbackRate / 5);
    EXPECT_EQ(m_Manager->IsPlaying(sound->GetSource()), 0);
    EXPECT_EQ(m_Manager->GetPlayingSounds().Size(), 1);
    Frame(16.0);
    EXPECT_EQ(m_Manager->GetPlayingSounds().Size(), 0);
    EXPECT_EQ(m_Manager->GetPlayPosition(sound->GetSource()), 0) << "an ended one-shot is back at its start";
}

TEST_F(DSoundManagerTest, SceneChangePausesSoundsOutsideTheNewSceneAndDropsTheirMinions)
{
    OXScene* from = static_cast<OXScene*>(m_Context->CreateObject(OXCID_SCENE, "From"));
    OXScene* to = static_cast<OXScene*>(m_Context->CreateObject(OXCID_SCENE, "To"));
    OXWaveSound* staying = NewSound(OX_WAVESOUND_BACKGROUND, 0.5, "staying");
    OXWaveSound* leaving = NewSound(OX_WAVESOUND_BACKGROUND, 0.5, "leaving");
    from->AddObjectToScene(staying);
    from->AddObjectToScene(leaving);
    // This sound is in both scenes and the other only in the old one, which is the whole
    // difference between them when the scene changes.
    to->AddObjectToScene(staying);
    staying->Play();
    leaving->Play();
    ASSERT_NE(staying->PlayMinion(), nullptr);
    ASSERT_NE(leaving->PlayMinion(), nullptr);
    // Five buffers exist before the call: the primary, two sounds and two minions. The leaving
    // sound keeps its buffer and is paused, its minion is released, and four remain.
    ASSERT_EQ(m_Manager->PreLaunchScene(from, to), OX_OK);
    EXPECT_FALSE(staying->IsPaused());
    EXPECT_TRUE(leaving->IsPaused());
    EXPECT_EQ(m_Manager->IsPlaying(leaving->GetSource()), 0);
    EXPECT_EQ(m_Manager->GetPlayingSounds().Size(), 2) << "a paused sound stays listed";
    EXPECT_EQ(OxPlatform::CountSoundBuffers(), 1 + 3) << "the primary, two sounds and the staying minion";
    EXPECT_EQ(m_Manager->PreLaunchScene(from, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(DSoundManagerTest, DeletionDropsSoundsAndForgetsTheIdsOfMinions)
{
    OXWaveSound* kept = NewSound(OX_WAVESOUND_BACKGROUND, 0.5, "kept");
    OXWaveSound* deleted = NewSound(OX_WAVESOUND_POINT, 0.5, "deleted");
    ROX3dEntity* entity = NewEntity(0.0f, 0.0f, 0.0f);
    kept->Play();
    deleted->Play();
    void* minion = deleted->PlayMinion(0, entity);
    ASSERT_NE(minion, nullptr);
    // The sound and the entity go in one call, so the minion loses both of its ids at once.
    const OX_ID ids[] = {deleted->GetID(), entity->GetID()};
    m_Context->DestroyObjects(const_cast<OX_ID*>(ids), 2);
    ASSERT_EQ(m_Manager->GetPlayingSounds().Size(), 1);
    EXPECT_EQ(m_Manager->GetPlayingSounds()[0], kept->GetID());
    ASSERT_EQ(Manager()->Minions().Size(), 1);
    // The minion has its own buffer and can outlast the sound it came from. Its ids are set to 0
    // so that later frames do not look up deleted objects; the Frame below runs with them cleared.
    EXPECT_EQ(Manager()->Minions()[0]->WaveSound, 0u);
    EXPECT_EQ(Manager()->Minions()[0]->Entity, 0u);
    EXPECT_EQ(m_Manager->IsPlaying(minion), 1) << "the minion plays on";
    Frame(16.0);
    EXPECT_EQ(m_Manager->IsPlaying(minion), 1);
    EXPECT_EQ(m_Manager->SequenceToBeDeleted(nullptr, 1), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->SequenceToBeDeleted(const_cast<OX_ID*>(ids), 0), OXERR_INVALIDPARAMETER);
}

TEST_F(DSoundManagerTest, MinionsFollowTheirEntityAndStartWithoutAVelocityJump)
{
    OXWaveSound* sound = NewSound(OX_WAVESOUND_POINT, 0.5);
    ROX3dEntity* entity = NewEntity(10.0f, 0.0f, 0.0f);
    NuVector offset(1.0f, 0.0f, 0.0f);
    void* minion = sound->PlayMinion(0, entity, &offset);
    ASSERT_NE(minion, nullptr);
    Frame(16.0);
    // The entity's 10 plus the offset of 1 gives 11. Velocity must be 0 in this first frame:
    // measured from the origin it would be 11, which would be heard as a Doppler jump.
    ExpectVector(Vector3D(minion, &OxPlatform::DirectSound3DBuffer::GetPosition), 11.0f, 0.0f, 0.0f, "placed");
    ExpectVector(Vector3D(minion, &OxPlatform::DirectSound3DBuffer::GetVelocity), 0.0f, 0.0f, 0.0f, "first frame");
    entity->SetPosition(12.0f, 0.0f, 0.0f);
    Frame(16.0);
    // Velocity is the distance moved since the last frame, not divided by time: 12 - 10 = 2,
    // whereas 2 units in 16 ms would be 125 a second.
    ExpectVector(Vector3D(minion, &OxPlatform::DirectSound3DBuffer::GetVelocity), 2.0f, 0.0f, 0.0f, "moving");
    // A minion that has played through is released by the frame after.
    Render(LoopbackRate);
    Frame(16.0);
    EXPECT_EQ(OxPlatform::CountSoundBuffers(), 2) << "the primary and the sound";
}

TEST_F(DSoundManagerTest, ListenerStartsWithoutAVelocityJump)
{
    OXWaveSound* sound = NewSound(OX_WAVESOUND_POINT, 1.0);
    // Looping keeps the sound from ending during the two passes.
    sound->SetLoopMode(1);
    sound->Play();
    ROX3dEntity* listener = NewEntity(100.0f, 0.0f, 0.0f, "Listener");
    m_Manager->SetListener(listener);
    EXPECT_EQ(m_Manager->GetListener(), listener);
    OxPlatform::SoundVector velocity;
    OxPlatform::SoundVector position;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "start" : "after a reset");
        // The first pass ends at z = 3. In the second this puts the listener back to 0, so a
        // manager that remembered the old position over the reset would report -3 instead of 0.
        listener->SetPosition(100.0f, 0.0f, 0.0f);
        Frame(16.0);
        Manager()->Listener()->GetPosition(&position);
        Manager()->Listener()->GetVelocity(&velocity);
        ExpectVector(position, 100.0f, 0.0f, 0.0f, "position");
        ExpectVector(velocity, 0.0f, 0.0f, 0.0f, "first frame");
        listener->SetPosition(100.0f, 0.0f, 3.0f);
        Frame(16.0);
        Manager()->Listener()->GetVelocity(&velocity);
        ExpectVector(velocity, 0.0f, 0.0f, 3.0f, "movement during the frame");
        m_Context->Reset();
        sound->Play();
    }
}

TEST_F(DSoundManagerTest, SourceTypeCannotChangeInPlace)
{
    OXWaveFormat format = Format(1, 16);
    void* source = m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 400, 0);
    // A change of type would need a buffer with other control flags, and those are fixed at
    // creation. The request is dropped with a warning and the source stays as it was.
    m_Manager->SetSourceType(source, OX_WAVESOUND_POINT);
    EXPECT_EQ(m_Manager->GetSourceType(source), OX_WAVESOUND_BACKGROUND);
    EXPECT_TRUE(HasConsoleLine("Warning: DirectX SoundManager doesn't support on-the-fly type changes"));
    m_Manager->ReleaseSource(source);
}

TEST_F(DSoundManagerTest, EndReleasesEverySourceAndStartRecreatesThemFromTheirFiles)
{
    OXWaveSound* sound = NewSound(OX_WAVESOUND_BACKGROUND, 0.1);
    ASSERT_EQ(m_Manager->OnOXEnd(), OX_OK);
    // The wave sound object outlives the device, but its source pointer is cleared, so nobody
    // keeps a released buffer. The count of 0 includes the primary buffer.
    EXPECT_EQ(sound->GetSource(), nullptr);
    EXPECT_EQ(m_Manager->IsInitialized(), 0);
    EXPECT_EQ(OxPlatform::CountSoundBuffers(), 0);
    OXWaveFormat format = Format(1, 16);
    m_Console.clear();
    EXPECT_EQ(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 400, 0), nullptr);
    EXPECT_TRUE(HasConsoleLine("Cannot create sound: Sound manager not initialized"));
    ASSERT_EQ(m_Manager->OnOXInit(), OX_OK);
    EXPECT_EQ(m_Manager->IsInitialized(), 1);
}

// The empty SetUp holds back the usual start, so that each test can call StartEngine with its own
// flags and rate.
class DSoundManagerStartTest : public SoundManagerFixture
{
protected:
    void SetUp() override {}
};

TEST_F(DSoundManagerStartTest, NoSoundLeavesTheManagerWithoutADevice)
{
    StartEngine(OX_START_NOSOUND);
    EXPECT_EQ(m_Manager->IsInitialized(), 0);
    EXPECT_EQ(OxPlatform::CountSoundBuffers(), 0);
    OXWaveFormat format = Format(1, 16);
    EXPECT_EQ(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 400, 0), nullptr);
    // Exactly one line: the start without sound is silent, and only the attempt to create a source
    // is reported, with a different text from that of a manager that was shut down.
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "Cannot create sound: Sound disabled");
    // Starting again succeeds but still opens no device: the flag given at start-up holds for
    // later starts too.
    EXPECT_EQ(m_Manager->OnOXInit(), OX_OK);
    EXPECT_EQ(m_Manager->IsInitialized(), 0);
    EXPECT_EQ(m_Manager->OnOXEnd(), OX_OK);
    EXPECT_EQ(m_Manager->PostProcess(), OX_OK);
}

TEST_F(DSoundManagerStartTest, AFailedStartShowsItsWarningAndLeavesNoDevice)
{
    // OpenAL mixes at no rate of 1 Hz: the device cannot be opened.
    testing::internal::CaptureStderr();
    StartEngine(OX_START_SHOWWARNINGS, 1);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Warning"), std::string::npos) << shown;
    EXPECT_NE(shown.find("DirectX Sound Engine Initialization Failed"), std::string::npos) << shown;
    ASSERT_FALSE(m_Console.empty());
    EXPECT_EQ(m_Console[0], "DirectSound Error in DirectSoundCreate: 0x88780078");
    EXPECT_EQ(m_Manager->IsInitialized(), 0);
    OXWaveFormat format = Format(1, 16);
    EXPECT_EQ(m_Manager->CreateSource(OX_WAVESOUND_BACKGROUND, &format, 400, 0), nullptr);
    // The pointer is not null and not a buffer either. The null result must therefore come from
    // the missing device, before the manager uses the argument as a source.
    EXPECT_EQ(m_Manager->DuplicateSource(&format), nullptr);
    EXPECT_EQ(m_Manager->PostProcess(), OX_OK);
}

} // namespace
