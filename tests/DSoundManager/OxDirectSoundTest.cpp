// The sound layer on its own, over the loopback device: what it refuses,
// and the play states that the sound manager leaves to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OxDirectSound.h"

namespace {

using namespace OxPlatform;

// The device and the mono buffers share this rate, so one buffer frame becomes one mixed frame and
// the tests can count frames exactly.
constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;

// Gives each test a fresh DirectSound object on the loopback device. Buffers made through Create
// belong to the fixture, which releases them before the object that made them.
class OxDirectSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loopback has to be chosen before DirectSoundCreate, so that the object opens on it
        // and not on real hardware.
        UseLoopbackSoundDevice(Rate);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_Sound, nullptr), DS_OK);
        // The primary buffer's format can be set only from this level upwards; the refusal test
        // lowers it to see the error.
        ASSERT_EQ(m_Sound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        for (DirectSoundBuffer* buffer : m_Buffers)
            buffer->Release();
        m_Sound->Release();
        UseLoopbackSoundDevice(0);
        // A count above zero means that some reference to a buffer was not given back.
        EXPECT_EQ(CountSoundBuffers(), 0);
    }

    static SoundWaveFormat Mono16()
    {
        SoundWaveFormat format;
        format.FormatTag = WAVE_FORMAT_PCM;
        format.Channels = 1;
        format.SamplesPerSecond = Rate;
        format.BitsPerSample = 16;
        format.BlockAlign = 2;
        format.AverageBytesPerSecond = Rate * 2;
        return format;
    }

    SoundResult Create(uint32_t flags, uint32_t bytes, const SoundWaveFormat* format, DirectSoundBuffer** buffer)
    {
        SoundBufferDescription description;
        description.Flags = flags;
        description.BufferBytes = bytes;
        description.Format = format;
        const SoundResult result = m_Sound->CreateSoundBuffer(&description, buffer, nullptr);
        // Only successful buffers are recorded, one reference each, so a test must not release
        // them itself.
        if (result == DS_OK)
            m_Buffers.push_back(*buffer);
        return result;
    }

    // A 2D mono buffer whose every frame holds the level 0.5.
    DirectSoundBuffer* Level(uint32_t frames)
    {
        const SoundWaveFormat format = Mono16();
        DirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(Create(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, frames * 2, &format, &buffer),
                  DS_OK);
        void* data = nullptr;
        uint32_t bytes = 0;
        // DSBLOCK_ENTIREBUFFER makes the layer ignore the byte count, which is why 0 is passed
        // here; the real size comes back in bytes.
        EXPECT_EQ(buffer->Lock(0, 0, &data, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        // 16384 / 32768 is exactly 0.5 as a float, so Count can compare the mix with == and needs
        // no tolerance.
        for (uint32_t frame = 0; frame < frames; ++frame)
            static_cast<int16_t*>(data)[frame] = 16384;
        EXPECT_EQ(buffer->Unlock(data, bytes, nullptr, 0), DS_OK);
        return buffer;
    }

    std::vector<float> Render(int frames)
    {
        // Two floats per frame, left then right. Playback moves on as frames are rendered, so the
        // tests step time by calling this instead of waiting.
        std::vector<float> mix(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(RenderSoundLoopback(mix.data(), frames));
        return mix;
    }

    static uint32_t Status(DirectSoundBuffer* buffer)
    {
        // Starts at 0, so a failed GetStatus reads as stopped.
        uint32_t status = 0;
        buffer->GetStatus(&status);
        return status;
    }

    DirectSound* m_Sound = nullptr;
    std::vector<DirectSoundBuffer*> m_Buffers;
};

// Frames of the left channel that are silent, and that hold the level.
void Count(const std::vector<float>& mix, int& silent, int& level)
{
    silent = level = 0;
    // A frame with another value, such as one in a fade, counts as neither; silent and level then
    // add up to less than the frames rendered.
    for (size_t frame = 0; frame < mix.size() / 2; ++frame) {
        if (mix[2 * frame] == 0.0f)
            ++silent;
        else if (mix[2 * frame] == 0.5f)
            ++level;
    }
}

TEST_F(OxDirectSoundTest, RefusesWhatDirectSoundRefuses)
{
    const SoundWaveFormat mono = Mono16();
    SoundWaveFormat surround = mono;
    // Six channels of two bytes make a block of 12, so the format agrees with itself and the
    // channel count alone is the reason for refusal.
    surround.Channels = 6;
    surround.BlockAlign = 12;
    SoundWaveFormat twelveBits = mono;
    twelveBits.BitsPerSample = 12;
    DirectSoundBuffer* buffer = nullptr;
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t bytes;
        const SoundWaveFormat* format;
        SoundResult result;
    };
    // Each row breaks one rule and leaves the rest valid: 400 bytes are 200 whole mono frames, and
    // 1200 bytes are 100 frames of six channels.
    const Case cases[] = {
        {"no format", 0, 400, nullptr, E_INVALIDARG},
        {"too small", 0, 3, &mono, E_INVALIDARG},
        {"too large", 0, DSBSIZE_MAX + 1, &mono, E_INVALIDARG},
        {"pan with 3D", DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 400, &mono, E_INVALIDARG},
        {"six channels", 0, 1200, &surround, DSERR_BADFORMAT},
        {"twelve bits", 0, 400, &twelveBits, DSERR_BADFORMAT},
        {"a primary buffer with a size", DSBCAPS_PRIMARYBUFFER, 400, nullptr, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Create(c.flags, c.bytes, c.format, &buffer), c.result) << c.what;
        EXPECT_EQ(buffer, nullptr) << c.what;
    }

    // Made with 3D and volume control but without pan or frequency control, which is what the two
    // DSERR_CONTROLUNAVAIL checks below depend on.
    ASSERT_EQ(Create(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 400, &mono, &buffer), DS_OK);
    void* first = nullptr;
    uint32_t firstBytes = 0;
    EXPECT_EQ(buffer->Lock(0, 401, &first, &firstBytes, nullptr, nullptr, 0), E_INVALIDARG);
    // Valid offsets run from 0 to 399, so 400 is refused even for a single byte.
    EXPECT_EQ(buffer->Lock(400, 1, &first, &firstBytes, nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(buffer->Unlock(first, 0, nullptr, 0), DSERR_INVALIDCALL);
    ASSERT_EQ(buffer->Lock(0, 10, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
    // The ranges 0-9 and 20-29 do not overlap; the second lock fails because one is already held.
    EXPECT_EQ(buffer->Lock(20, 10, &first, &firstBytes, nullptr, nullptr, 0), DSERR_INVALIDCALL);
    // The failed Unlock leaves the lock in place, so the correct one after it still succeeds.
    EXPECT_EQ(buffer->Unlock(first, 11, nullptr, 0), E_INVALIDARG) << "more than was locked";
    EXPECT_EQ(buffer->Unlock(first, 10, nullptr, 0), DS_OK);
    // Volumes are attenuations, so 0 is the loudest value and 1 is out of range.
    EXPECT_EQ(buffer->SetVolume(1), E_INVALIDARG);
    EXPECT_EQ(buffer->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->SetFrequency(44100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->SetFormat(&mono), DSERR_INVALIDCALL);
    EXPECT_EQ(buffer->Play(1, 0, 0), E_INVALIDARG);
    EXPECT_EQ(buffer->SetCurrentPosition(400), E_INVALIDARG);
    DirectSound3DBuffer* spatial = nullptr;
    ASSERT_EQ(buffer->Query3DBuffer(&spatial), DS_OK);
    EXPECT_EQ(spatial->SetConeAngles(10, 361, DS3D_IMMEDIATE), E_INVALIDARG);
    EXPECT_EQ(spatial->SetMinDistance(-1.0f, DS3D_IMMEDIATE), E_INVALIDARG);
    EXPECT_EQ(spatial->SetPosition(NAN, 0.0f, 0.0f, DS3D_IMMEDIATE), E_INVALIDARG);
    EXPECT_EQ(spatial->SetMode(3, DS3D_IMMEDIATE), E_INVALIDARG);
    // The last argument is the apply flag, where 2 is neither DS3D_IMMEDIATE nor DS3D_DEFERRED.
    EXPECT_EQ(spatial->SetMode(DS3DMODE_NORMAL, 2), E_INVALIDARG);
    spatial->Release();
    DirectSound3DListener* listener = nullptr;
    EXPECT_EQ(buffer->Query3DListener(&listener), E_NOINTERFACE);

    SoundWaveFormat format;
    // A marker value: the first 4 bytes of the structure hold the format tag and the channel
    // count, so a copy of that size must leave this field alone.
    format.SamplesPerSecond = 0xABABABAB;
    uint32_t written = 0;
    ASSERT_EQ(buffer->GetFormat(&format, 4, &written), DS_OK);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(format.Channels, 1);
    EXPECT_EQ(format.SamplesPerSecond, 0xABABABABu) << "nothing past the size given";
    // A null format asks for the size that a full copy needs.
    EXPECT_EQ(buffer->GetFormat(nullptr, 0, &written), DS_OK);
    EXPECT_EQ(written, sizeof(SoundWaveFormat));

    DirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(Create(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, nullptr, &primary), DS_OK);
    EXPECT_EQ(primary->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_INVALIDCALL);
    EXPECT_EQ(primary->Query3DListener(&listener), E_NOINTERFACE) << "made without DSBCAPS_CTRL3D";
    EXPECT_EQ(primary->Play(0, 0, 0), E_INVALIDARG) << "the primary buffer only loops";
    DirectSoundBuffer* duplicate = nullptr;
    EXPECT_EQ(m_Sound->DuplicateSoundBuffer(primary, &duplicate), DSERR_INVALIDCALL);
    // Comes last because it lowers the level of the whole sound object, not just of this buffer.
    ASSERT_EQ(m_Sound->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&mono), DSERR_PRIOLEVELNEEDED);
}

TEST_F(OxDirectSoundTest, AOneShotPlaysToItsEndAndIsThenAtItsStart)
{
    DirectSoundBuffer* buffer = Level(Rate / 10);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
    int silent = 0;
    int level = 0;
    // The buffer holds 4410 frames and 8820 are rendered, so half the mix is the level and half is
    // silence, with no fade between them.
    Count(Render(Rate / 5), silent, level);
    EXPECT_EQ(level, Rate / 10);
    EXPECT_EQ(silent, Rate / 10);
    EXPECT_EQ(Status(buffer), 0u);
    // Starts at 1 so that the 0 checked below must have been written by the call.
    uint32_t play = 1;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    // A zero-filled ring of 16-bit samples is silence.
    DirectSoundBuffer* fresh = nullptr;
    const SoundWaveFormat format = Mono16();
    ASSERT_EQ(Create(0, 800, &format, &fresh), DS_OK);
    // 800 bytes are 400 frames, so 1000 rendered frames go round this unwritten ring two and a
    // half times.
    fresh->Play(0, 0, DSBPLAY_LOOPING);
    Count(Render(1000), silent, level);
    EXPECT_EQ(silent, 1000);
}

TEST_F(OxDirectSoundTest, ALoopTurnedOffNearItsEndStopsThereAndOneTurnedOnGoesRound)
{
    // 100 ms rings: the pump has queued past the end of the ring, into its start.
    DirectSoundBuffer* looping = Level(Rate / 10);
    ASSERT_EQ(looping->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 4410 - 1000 = 3410 frames, which stops 1000 frames short of the end of the ring.
    const int before = Rate / 10 - 1000;
    Render(before);
    // Play on a playing buffer changes its looping flag and does not restart it, so 1000 frames
    // remain to be heard.
    ASSERT_EQ(looping->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(looping), DSBSTATUS_PLAYING);
    int silent = 0;
    int level = 0;
    Count(Render(Rate / 10), silent, level);
    EXPECT_EQ(level, 1000) << "the rest of the ring, and not its start again";
    EXPECT_EQ(Status(looping), 0u);

    // The first buffer has stopped by now and adds nothing to the mix, so the level of 0.5 comes
    // from this one alone.
    DirectSoundBuffer* oneShot = Level(Rate / 10);
    ASSERT_EQ(oneShot->Play(0, 0, 0), DS_OK);
    Render(before);
    ASSERT_EQ(oneShot->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 8820 frames reach beyond the old end, and a gap at the seam would lower the count.
    Count(Render(Rate / 5), silent, level);
    EXPECT_EQ(level, Rate / 5);
    EXPECT_EQ(Status(oneShot), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(OxDirectSoundTest, APositionSetWhilePlayingIsWherePlayingGoesOn)
{
    DirectSoundBuffer* buffer = Level(Rate);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    Render(1000);
    // The buffer has 88200 bytes, so 86201 rounds down to 86200, frame 43100, and 1000 frames are
    // left to play.
    ASSERT_EQ(buffer->SetCurrentPosition(Rate * 2 - 2000 + 1), DS_OK) << "rounded down to a whole frame";
    int silent = 0;
    int level = 0;
    Count(Render(2000), silent, level);
    EXPECT_EQ(level, 1000);
    EXPECT_EQ(Status(buffer), 0u);
    ASSERT_EQ(buffer->SetCurrentPosition(800), DS_OK);
    uint32_t play = 0;
    uint32_t write = 0;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 800u);
    EXPECT_EQ(write, 800u) << "a stopped buffer has read nothing ahead";
}

TEST_F(OxDirectSoundTest, DeferredBufferSettingsWaitForTheListenersCommit)
{
    const SoundWaveFormat format = Mono16();
    DirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(Create(DSBCAPS_CTRL3D, Rate * 2, &format, &buffer), DS_OK);
    void* data = nullptr;
    uint32_t bytes = 0;
    buffer->Lock(0, 0, &data, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    // 441 Hz at 44100 Hz is 100 frames per period, so one second holds 441 whole periods and loops
    // without a click.
    for (int frame = 0; frame < Rate; ++frame)
        static_cast<int16_t*>(data)[frame] = static_cast<int16_t>(16384 * std::sin(2.0 * Pi * 441.0 * frame / Rate));
    buffer->Unlock(data, bytes, nullptr, 0);
    DirectSound3DBuffer* spatial = nullptr;
    ASSERT_EQ(buffer->Query3DBuffer(&spatial), DS_OK);
    spatial->SetPosition(1.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
    DirectSoundBuffer* primary = nullptr;
    // Settings deferred on the 3D buffer are committed through the listener, which is reached from
    // a primary buffer made with DSBCAPS_CTRL3D.
    ASSERT_EQ(Create(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr, &primary), DS_OK);
    DirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->Query3DListener(&listener), DS_OK);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    auto right = [&] {
        // These frames are thrown away, so that sound mixed before the latest change is not
        // measured.
        Render(2048);
        // 8800 frames are 88 whole periods of the tone, so the result does not depend on the phase
        // at which measuring starts.
        const std::vector<float> mix = Render(8800);
        double sum = 0.0;
        for (size_t frame = 0; frame < mix.size() / 2; ++frame)
            sum += mix[2 * frame + 1] * mix[2 * frame + 1];
        return std::sqrt(sum / (mix.size() / 2));
    };
    const double near = right();
    spatial->SetPosition(4.0f, 0.0f, 0.0f, DS3D_DEFERRED);
    Sound3DBufferParameters parameters;
    spatial->GetAllParameters(&parameters);
    EXPECT_EQ(parameters.Position.x, 4.0f) << "read back as set";
    // The new position reads back at once, yet the sound must stay as it was until the commit.
    EXPECT_NEAR(right(), near, near * 0.01);
    listener->CommitDeferredSettings();
    // Loudness falls as the inverse of distance, so moving from 1 to 4 leaves a quarter of it.
    EXPECT_NEAR(right(), near / 4.0, near * 0.01);
    spatial->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE);
    // A sine of amplitude 0.5 has a root mean square of 0.5 / sqrt(2), about 0.354, with no
    // distance applied.
    EXPECT_NEAR(right(), 0.5 / std::sqrt(2.0), 0.01) << "a disabled 3D buffer plays as 2D";
    listener->Release();
    spatial->Release();
}

} // namespace
