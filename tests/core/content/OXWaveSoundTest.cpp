/*
 * Runs sound objects against a sound manager and a file reader made for testing, so that sources
 * are plain byte arrays and decoding follows a script. Time moves only when a test advances it: a
 * frame updates the clock, plays bytes from the source and then lets the manager refill and fade.
 * The bytes played are collected, which lets the streaming tests compare what was heard with the
 * decoded data. The reader's settings and log are shared between tests and are therefore reset
 * before each one that uses the fixture. Further tests cover saving, older chunk layouts, copying,
 * and a context that has no sound manager.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXBeObject.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXStateChunk.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"
#include "TestSoundManager.h"
#include "TestSoundReader.h"
#include "XString.h"

namespace {

// Builds a context with a test manager, a recorded console and a hand-driven clock. Tests that
// need special reader behaviour change ReaderSetup before they create the sound.
class OXWaveSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both calls return references to shared objects, so settings or counts left by an earlier
        // test would otherwise leak into this one.
        ReaderSetup() = TestSoundReaderSetup();
        ReaderLog() = TestSoundReaderLog();
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(TestSoundReader::Register(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Context->SetInterfaceMode(0, RecordConsoleLine, &m_Console);
        m_Time = m_Context->GetTimeManager();
        // The lambda reads m_Now at every call, so changing that field is enough to move the time.
        m_Time->SetClock([this] { return m_Now; });
        m_Time->OnOXPlay();
        m_Manager = new TestSoundManager(m_Context);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
        // Checked after the context is closed, since closing it removes the sounds a test left
        // behind. A reader that is still alive then was leaked.
        EXPECT_EQ(ReaderLog().Live, 0);
    }

    OXWaveSound* NewSound(const char* name = "sound")
    {
        return OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, name));
    }
    // The sound exposes its source as an untyped pointer, and the test manager turns it back into
    // its own type. The source has to be live for this.
    TestSoundSource* SourceOf(OXWaveSound* sound) { return TestSoundManager::Of(sound->GetSource()); }

    // One frame: the device plays the bytes, then the manager does its frame work.
    void Frame(float milliseconds, OXWaveSound* sound = nullptr, int bytes = 0)
    {
        // The clock must move before PreProcess, which samples it. The bytes are taken before
        // PostProcess, because its refill may overwrite the part of the ring that has just been
        // played.
        m_Now += milliseconds;
        m_Time->PreProcess();
        if (sound && m_Manager->Live(sound->GetSource())) {
            TestSoundSource* source = SourceOf(sound);
            const int size = static_cast<int>(source->Data.size());
            for (int index = 0; index < bytes && source->Playing; ++index)
                m_Heard.push_back(source->Data[static_cast<size_t>((source->Cursor + index) % size)]);
            m_Manager->AdvanceCursor(sound->GetSource(), bytes);
        }
        m_Manager->PostProcess();
    }

    float SourceGain(OXWaveSound* sound) { return SourceOf(sound)->Settings.Gain; }

    OXContext* m_Context = nullptr;
    OXTimeManager* m_Time = nullptr;
    TestSoundManager* m_Manager = nullptr;
    // In milliseconds. Only Frame advances it, so fades and delays depend on the frames a test
    // runs and not on real time.
    double m_Now = 0.0;
    // Lines accumulate over a test; tests that count messages clear it first when earlier steps
    // may have written some.
    std::vector<std::string> m_Console;
    // Bytes played in all frames so far, in playing order.
    std::vector<uint8_t> m_Heard;
};

// The bytes a correct decode gives for this stretch of the sound, starting at offset from.
std::vector<uint8_t> Pattern(int from, int count)
{
    std::vector<uint8_t> bytes;
    for (int index = 0; index < count; ++index)
        bytes.push_back(TestSoundByte(from + index));
    return bytes;
}

// Copies a plain range without wrapping, so from plus count must stay within the source.
std::vector<uint8_t> Bytes(const TestSoundSource* source, int from, int count)
{
    return std::vector<uint8_t>(source->Data.begin() + from, source->Data.begin() + from + count);
}

// ---------------------------------------------------------------------------
// Whole sounds

TEST_F(OXWaveSoundTest, WholeSoundHoldsExactlyTheDecodedBytesWhateverSizeTheReaderStates)
{
    struct Case {
        const char* what;
        // The size the reader claims. The decoded data is 4000 bytes in every row, so the other
        // values are wrong on purpose.
        int reportedSize;
        int duration;
    };
    const Case cases[] = {
        {"exact size", 4000, -1},
        {"size too small: the buffer grows instead of wrapping", 2500, -1},
        {"size too large: the buffer is trimmed", 6000, -1},
        {"no size: estimated from the duration", 0, 3000},
    };
    // The sound lasts 4000 ms for 4000 bytes, or 1000 bytes per second. The duration of 3000 ms
    // therefore suggests 3000 bytes, and in that row too the buffer must grow to hold the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderSetup().ReportedSize = c.reportedSize;
        ReaderSetup().Duration = c.duration;
        OXWaveSound* sound = NewSound();
        ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
        ASSERT_NE(sound->GetSource(), nullptr);
        EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER);
        EXPECT_EQ(SourceOf(sound)->Data, Pattern(0, 4000));
        EXPECT_EQ(sound->GetSoundLength(), 4000);
        // Once everything is decoded the reader is no longer needed, so the sound has let go of
        // it.
        EXPECT_EQ(sound->GetReader(), nullptr);
        m_Context->DestroyObject(sound);
    }
    EXPECT_EQ(m_Manager->LiveSourceCount(), 0);
}

TEST_F(OXWaveSoundTest, LengthsOfLongSoundsAreComputedWithoutOverflow)
{
    // One minute of CD-quality sound: byte counts times 1000 pass 32 bits.
    const OXWaveFormat format = TestSoundFormat(176400, 16);
    OXWaveSound* sound = NewSound();
    // A copy, because Create takes a pointer to a format that is not const.
    OXWaveFormat given = format;
    ASSERT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &given, 176400 * 60), OX_OK);
    // The length is 10,584,000 bytes. Multiplied by 1000 that is 10,584,000,000, above the
    // 4,294,967,295 an unsigned 32-bit number can hold; divided by 176400 it gives 60000 ms.
    EXPECT_EQ(sound->GetSoundLength(), 60000);
    m_Manager->SetPlayPosition(sound->GetSource(), 176400 * 50);
    EXPECT_EQ(sound->GetPlayedMs(), 50000);

    OXWaveFormat small = TestSoundFormat(44100);
    ASSERT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &small, 88200), OX_OK);
    // Creating again replaces the format as well as the source: byte 44100 at 44100 bytes per
    // second is one second, while the old rate would give 250 ms.
    m_Manager->SetPlayPosition(sound->GetSource(), 44100);
    EXPECT_EQ(sound->GetPlayedMs(), 1000);
}

TEST_F(OXWaveSoundTest, StreamedSoundShorterThanTheRingIsLoadedWholeAndLoopsItsSource)
{
    // Less than the 2000 bytes of the ring, so nothing would be left to stream even though
    // streaming is asked for.
    ReaderSetup().DataBytes = 1500;
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(1, "short.tsn"), OX_OK);
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER);
    EXPECT_EQ(SourceOf(sound)->Streamed, 0);
    EXPECT_EQ(SourceOf(sound)->Data.size(), 1500u);
    sound->SetLoopMode(1);
    sound->Play();
    // With all the data in the buffer, the source itself can repeat it, so its loop flag follows
    // the loop mode of the sound. A true stream loops its source for another reason, to go round
    // the ring.
    EXPECT_EQ(SourceOf(sound)->Loop, 1);
    sound->SetLoopMode(0);
    EXPECT_EQ(SourceOf(sound)->Loop, 0);
}

TEST_F(OXWaveSoundTest, UnreadableFilesLeaveNoSource)
{
    struct Case {
        const char* what;
        const char* file;
        int openFails;
        int size;
        int duration;
        // Null means that the console must stay empty.
        const char* message;
    };
    const Case cases[] = {
        {"no reader for the extension", "tone.zzz", 0, -1, -1, nullptr},
        {"the file does not open", "missing.tsn", 1, -1, -1, "OXError : Failed to open sound file 'missing.tsn'."},
        {"neither size nor duration", "empty.tsn", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder keeps adding lines, so without this a later row would also count the
        // message of an earlier one.
        m_Console.clear();
        ReaderSetup().OpenFails = c.openFails;
        ReaderSetup().ReportedSize = c.size;
        ReaderSetup().Duration = c.duration;
        OXWaveSound* sound = NewSound();
        EXPECT_EQ(sound->Create(0, c.file), OXERR_INVALIDPARAMETER);
        EXPECT_EQ(sound->GetSource(), nullptr);
        if (c.message) {
            // Stops the test when there is no line, since the next check reads the first element.
            ASSERT_EQ(m_Console.size(), 1u);
            EXPECT_EQ(m_Console[0], c.message);
        } else {
            EXPECT_TRUE(m_Console.empty());
        }
        m_Context->DestroyObject(sound);
    }
}

TEST_F(OXWaveSoundTest, BlanksAreSilentForTheSampleWidth)
{
    struct Case {
        uint16_t bits;
        uint8_t silence;
    };
    // Samples of 8 bits are unsigned, so silence is the midpoint 0x80, while wider samples are
    // signed and rest at zero. The 120 bytes hold a whole number of samples at widths of 1, 2 and
    // 3 bytes.
    for (const Case c : {Case{8, 0x80}, Case{16, 0x00}, Case{24, 0x00}}) {
        SCOPED_TRACE(c.bits);
        OXWaveSound* sound = NewSound();
        OXWaveFormat format = TestSoundFormat(3000, c.bits);
        ASSERT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &format, 120), OX_OK);
        sound->FillWithBlanks(0);
        EXPECT_EQ(SourceOf(sound)->Data, std::vector<uint8_t>(120, c.silence));
        m_Context->DestroyObject(sound);
    }
}

// ---------------------------------------------------------------------------
// Writing into a ring

TEST_F(OXWaveSoundTest, WriteDataNeverPassesTheCursorOverUnplayedData)
{
    OXWaveFormat format = TestSoundFormat();
    const std::vector<uint8_t> block(1000, 0x11);
    struct Case {
        const char* what;
        // Also sets the write position: after 3500 bytes, a block of 1000 covers 3500 to 3999 and
        // then 0 to 499. A cursor at 200 lies inside that range, one at 600 does not.
        int before;     // bytes written while silent, from a fresh ring
        int playing;
        int cursor;
        OXERROR result;
        int landedAt;   // where the block went, -1 when refused
    };
    const Case cases[] = {
        {"cursor inside the range", 0, 1, 500, OXERR_BUFFERFULL, -1},
        {"cursor past the range", 0, 1, 1500, OX_OK, 0},
        {"wrapping range over the cursor", 3500, 1, 200, OXERR_BUFFERFULL, -1},
        {"wrapping range before the cursor", 3500, 1, 600, OX_OK, 3500},
        {"a silent full ring keeps its data", 4000, 0, 0, OXERR_BUFFERFULL, -1},
        {"a silent fresh ring takes its size", 0, 0, 0, OX_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OXWaveSound* sound = NewSound();
        ASSERT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &format, 4000), OX_OK);
        std::vector<uint8_t> earlier(static_cast<size_t>(c.before), 0x22);
        if (c.before > 0) {
            ASSERT_EQ(sound->WriteData(earlier.data(), c.before), OX_OK);
        }
        if (c.playing)
            sound->Play();
        // Set after Play, because starting a stopped sound moves the cursor back to 0.
        m_Manager->SetPlayPosition(sound->GetSource(), c.cursor);
        // Taken just before the write, so a refused block can be shown to have changed no byte at
        // all.
        const std::vector<uint8_t> ring = SourceOf(sound)->Data;
        std::vector<uint8_t> data = block;
        EXPECT_EQ(sound->WriteData(data.data(), 1000), c.result);
        if (c.landedAt < 0) {
            EXPECT_EQ(SourceOf(sound)->Data, ring);
        } else {
            // The modulo follows a block that wraps: one landing at 3500 has its byte 500 at
            // position 0.
            for (int index = 0; index < 1000; ++index)
                ASSERT_EQ(SourceOf(sound)->Data[static_cast<size_t>((c.landedAt + index) % 4000)], 0x11) << index;
        }
        m_Context->DestroyObject(sound);
    }

    // A new source is written from its start, whatever went into the one before.
    OXWaveSound* sound = NewSound();
    std::vector<uint8_t> data = block;
    ASSERT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &format, 4000), OX_OK);
    ASSERT_EQ(sound->WriteData(data.data(), 1000), OX_OK);
    ASSERT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &format, 4000), OX_OK);
    ASSERT_EQ(sound->WriteData(data.data(), 1000), OX_OK);
    // If the write position of the first source had been kept, the second block would sit at 1000
    // instead of 0.
    EXPECT_EQ(Bytes(SourceOf(sound), 0, 1000), block);
}

TEST_F(OXWaveSoundTest, StreamedSoundPlaysEveryByteInOrderThroughItsRing)
{
    ReaderSetup().DataBytes = 10000;
    // Four blocks of 500 fill the ring of 2000 exactly, so the fifth is decoded but has nowhere to
    // go yet.
    ReaderSetup().BlockBytes = 500;
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(1, "long.tsn"), OX_OK);
    ASSERT_FALSE(sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER);
    EXPECT_EQ(SourceOf(sound)->Streamed, 1);
    // The ring holds the first 2000 bytes and the next block waits for room.
    EXPECT_EQ(SourceOf(sound)->Data, Pattern(0, 2000));
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_BLOCKPENDING);

    sound->Play();
    EXPECT_EQ(SourceOf(sound)->Loop, 1);
    // Starting must not push the waiting block in: the cursor is at 0, and all 2000 bytes are
    // still unplayed.
    EXPECT_EQ(SourceOf(sound)->Data, Pattern(0, 2000));
    Frame(100, sound, 300);
    // The cursor is at 300, so 200 bytes of the first block are yet to be heard.
    EXPECT_EQ(Bytes(SourceOf(sound), 0, 500), Pattern(0, 500)); // the cursor is still inside
    Frame(100, sound, 300);
    // The cursor is now at 600 and has left the first block, so bytes 2000 to 2499 take its place.
    EXPECT_EQ(Bytes(SourceOf(sound), 0, 500), Pattern(2000, 500));

    // At 300 bytes a frame, the 10000 bytes need 34 frames. The limit of 100 ends the test if the
    // sound never stops.
    for (int frame = 0; frame < 100 && sound->IsPlaying(); ++frame)
        Frame(100, sound, 300);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_STOPPED);
    ASSERT_GE(m_Heard.size(), 10000u);
    EXPECT_EQ(std::vector<uint8_t>(m_Heard.begin(), m_Heard.begin() + 10000), Pattern(0, 10000));
    // The sound stops at a frame's work and not at an exact byte, so a little more than the data
    // may be heard. It has to be silence, not old bytes left in the ring.
    for (size_t index = 10000; index < m_Heard.size(); ++index)
        ASSERT_EQ(m_Heard[index], 0x80) << "silence after the data, byte " << index;
    EXPECT_GE(ReaderLog().Stops, 1);
}

TEST_F(OXWaveSoundTest, LoopedStreamRestartsItsReaderAndKeepsThePlayedTimeInTheSound)
{
    ReaderSetup().DataBytes = 3000;
    // Does not divide 3000: seven blocks make 2800 bytes and the last holds only 200. The restart
    // therefore happens after a short block, where a gap or a repeated byte would be easy to
    // cause.
    ReaderSetup().BlockBytes = 400;
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(1, "loop.tsn"), OX_OK);
    sound->SetLoopMode(1);
    sound->Play();
    for (int frame = 0; frame < 30; ++frame) {
        Frame(100, sound, 250);
        const int played = sound->GetPlayedMs();
        ASSERT_GE(played, 0);
        // The played time has to wrap with the loop. By the last frame 7500 ms have been played,
        // while the sound itself lasts only 3000.
        ASSERT_LT(played, 3000);
    }
    EXPECT_TRUE(sound->IsPlaying());
    ASSERT_EQ(m_Heard.size(), 7500u);
    // 7500 bytes are two and a half passes, so the seam between end and start is crossed twice.
    for (size_t index = 0; index < m_Heard.size(); ++index)
        ASSERT_EQ(m_Heard[index], TestSoundByte(static_cast<int>(index % 3000))) << index;
    EXPECT_FALSE(ReaderLog().Seeks.empty());
    EXPECT_EQ(ReaderLog().Seeks.back(), 0);
}

TEST_F(OXWaveSoundTest, StreamWithNoDataReadyPlaysSilenceAhead)
{
    ReaderSetup().DataBytes = 10000;
    // The first decode answers that it has nothing to give; later ones succeed.
    ReaderSetup().DecodeScript = {OXERR_BUFFERFULL};
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(1, "late.tsn"), OX_OK);
    // All silence, with the write position a quarter of the ring ahead.
    EXPECT_EQ(SourceOf(sound)->Data, std::vector<uint8_t>(2000, 0x80));
    sound->Play();
    EXPECT_EQ(Bytes(SourceOf(sound), 0, 500), std::vector<uint8_t>(500, 0x80));
    // A quarter of 2000 is 500 bytes of silence, and Play then fills the remaining 1500 with the
    // start of the sound. The data is late but none of it is skipped.
    EXPECT_EQ(Bytes(SourceOf(sound), 500, 1500), Pattern(0, 1500));
}

// ---------------------------------------------------------------------------
// Playback control and fades

TEST_F(OXWaveSoundTest, StopRewindsWhilePauseKeepsThePosition)
{
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
    sound->Play();
    // An arbitrary position other than 0, so that a rewind on pause or resume could not go
    // unnoticed.
    m_Manager->SetPlayPosition(sound->GetSource(), 1234);
    sound->Pause();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(sound->IsPaused());
    sound->Resume();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->GetPlayPosition(), 1234u);

    sound->Stop(0);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_STOPPED);
    // Moves the cursor away from 0 after the stop, so the final check shows that Play itself
    // starts again from the beginning.
    m_Manager->SetPlayPosition(sound->GetSource(), 777);
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->GetPlayPosition(), 0u);
}

TEST_F(OXWaveSoundTest, FadeInReachesItsGainAndAStopTurnsItIntoAFadeOut)
{
    ReaderSetup().DataBytes = 60000;
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
    sound->Play(1000, 0.8f);
    // The gain is already 0 before the first frame, otherwise the sound would start with a short
    // burst at full volume.
    EXPECT_FLOAT_EQ(SourceGain(sound), 0.0f);
    for (int frame = 0; frame < 5; ++frame)
        Frame(100);
    // 500 of 1000 ms have passed, so the gain is half of 0.8.
    EXPECT_FLOAT_EQ(SourceGain(sound), 0.4f);
    for (int frame = 0; frame < 5; ++frame)
        Frame(100);
    EXPECT_FLOAT_EQ(SourceGain(sound), 0.8f);
    EXPECT_FALSE(sound->GetState() & OX_WAVESOUND_FADEIN);

    sound->Play(1000, 0.8f);
    Frame(100);
    Frame(150);
    sound->Stop(500); // 250 ms into the fade-in: from a quarter of the gain down to 0 over 750 ms
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_FADEOUT);
    Frame(75);
    // A fade-out of 750 ms that starts at a quarter of the gain behaves as if 562.5 ms had already
    // passed. After 75 ms more it is at 637.5, which leaves 0.15 of 0.8, or 0.12.
    EXPECT_FLOAT_EQ(SourceGain(sound), 0.8f * (1.0f - 637.5f / 750.0f));
    Frame(100);
    // At 737.5 of 750 ms the sound is still just audible. The next frame goes past the end, which
    // stops it and clears both fade flags.
    EXPECT_TRUE(sound->IsPlaying());
    Frame(100);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FLOAT_EQ(SourceGain(sound), 0.0f);
    EXPECT_FALSE(sound->GetState() & (OX_WAVESOUND_FADEIN | OX_WAVESOUND_FADEOUT));
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_STOPPED);
}

TEST_F(OXWaveSoundTest, TypeChangesInPlaceOnlyWhenTheManagerCan)
{
    for (const uint32_t features : {OX_SOUND_FEATURE_CHANGETYPEINPLACE, 0u}) {
        SCOPED_TRACE(features);
        m_Manager->m_Features = features;
        OXWaveSound* sound = NewSound();
        ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
        // Kept only for comparison. When the type cannot be changed in place the sound gets
        // another source, and this pointer must not be used any more.
        void* before = sound->GetSource();
        sound->SetType(OX_WAVESOUND_POINT);
        EXPECT_EQ(sound->GetType(), OX_WAVESOUND_POINT);
        EXPECT_EQ(sound->GetSource() == before, features != 0);
        // Holds in both cases: a replaced source must carry the same sound data as the one before.
        EXPECT_EQ(SourceOf(sound)->Data, Pattern(0, 4000));
        m_Context->DestroyObject(sound);
    }
}

TEST_F(OXWaveSoundTest, MinionsAreRefusedWhenForbiddenOrTooRecent)
{
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
    sound->SetType(OX_WAVESOUND_POINT);
    // Set on the sound and not on the minion, which is expected to start with the same gain.
    sound->SetGain(0.5f);
    NuVector where(1.0f, 2.0f, 3.0f);
    void* minion = sound->PlayMinion(0, nullptr, &where, nullptr, 150.0f);
    ASSERT_NE(minion, nullptr);
    EXPECT_TRUE(m_Manager->IsPlaying(minion));
    EXPECT_FLOAT_EQ(TestSoundManager::Of(minion)->Settings.Gain, 0.5f);
    EXPECT_EQ(TestSoundManager::Of(minion)->Spatial.Position, where);
    // No direction was given, so the minion faces along z.
    EXPECT_EQ(TestSoundManager::Of(minion)->Spatial.OrientationDirection, NuVector(0.0f, 0.0f, 1.0f));

    Frame(100);
    // Only 100 ms have passed since the first minion, less than the 150 asked for. The same call
    // with a delay of 50 is accepted.
    EXPECT_EQ(sound->PlayMinion(1, nullptr, nullptr, nullptr, 150.0f), nullptr);
    void* background = sound->PlayMinion(1, nullptr, nullptr, nullptr, 50.0f);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(m_Manager->GetSourceType(background), OX_WAVESOUND_BACKGROUND);

    sound->SetState(sound->GetState() | OX_WAVESOUND_NOMINIONS);
    // The delay is 0, so the refusal can only come from the flag.
    EXPECT_EQ(sound->PlayMinion(1, nullptr, nullptr, nullptr, 0.0f), nullptr);
}

// ---------------------------------------------------------------------------
// Placement in 3D

TEST_F(OXWaveSoundTest, PlacementSetsPositionVelocityAndDirectionOnTheSource)
{
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
    NuVector position(1.0f, 0.0f, 0.0f);
    NuVector direction(0.0f, 0.0f, 2.0f);
    // With 1 as the last argument the placement reaches the source at once. With 0, as in the
    // second call, the test runs UpdatePosition before it looks at the source.
    sound->PositionSound(nullptr, &position, &direction, 1);
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_POSITIONED);
    EXPECT_EQ(SourceOf(sound)->Spatial.Position, position);
    // The first placement is not a movement, so it must not give the source any speed.
    EXPECT_EQ(SourceOf(sound)->Spatial.Velocity, NuVector(0.0f, 0.0f, 0.0f));
    // The direction passed in has length 2, and the source receives it with length 1.
    EXPECT_NEAR(SourceOf(sound)->Spatial.OrientationDirection.z, 1.0f, 1e-3f);

    NuVector moved(3.0f, 0.0f, 0.0f);
    sound->PositionSound(nullptr, &moved, nullptr, 0);
    sound->UpdatePosition(500.0f);
    EXPECT_EQ(SourceOf(sound)->Spatial.Position, moved);
    // The sound moved 2 units along x in 500 ms, which is 4 units per second.
    EXPECT_NEAR(SourceOf(sound)->Spatial.Velocity.x, 4.0f, 1e-4f);
}

TEST_F(OXWaveSoundTest, DeletedEntityIsForgottenBeforeItsIdIsReused)
{
    OXWaveSound* sound = NewSound();
    OXObject* entity = m_Context->CreateObject(OXCID_BEOBJECT, "holder");
    ASSERT_NE(entity, nullptr);
    const OX_ID id = entity->GetID();
    sound->PositionSound(entity, nullptr, nullptr, 0);
    EXPECT_EQ(sound->GetAttachedEntity(), entity);
    // The flag lets the next object created take over the freed ID, which is the situation this
    // test needs.
    m_Context->DestroyObject(entity, OX_DESTROY_REUSEID);
    OXObject* newcomer = m_Context->CreateObject(OXCID_BEOBJECT, "newcomer");
    ASSERT_NE(newcomer, nullptr);
    // If the ID had not been reused, the last check would pass without proving anything.
    ASSERT_EQ(newcomer->GetID(), id);
    // A sound that still held the old ID would now find the newcomer and follow the wrong object.
    EXPECT_EQ(sound->GetAttachedEntity(), nullptr);
}

// ---------------------------------------------------------------------------
// Saving, loading and copying

OXStateChunk* SaveState(OXWaveSound* sound) { return sound->Save(nullptr, 0x400000 | 0x800000); }

TEST_F(OXWaveSoundTest, SavedStateComesBackWithItsSettings)
{
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(0, "tone.tsn"), OX_OK);
    sound->SetType(OX_WAVESOUND_POINT);
    sound->SetPriority(0.25f);
    sound->SetGain(0.5f);
    sound->SetPitch(1.5f);
    sound->SetCone(30.0f, 90.0f, 0.125f);
    sound->SetMinMaxDistance(2.0f, 40.0f, 1);
    NuVector position(1.0f, 2.0f, 3.0f);
    sound->PositionSound(nullptr, &position, nullptr, 0);
    OXStateChunk* chunk = SaveState(sound);
    ASSERT_NE(chunk, nullptr);

    for (const int version : {10, 9}) {
        SCOPED_TRACE(version);
        // Only the version number of the chunk changes, not its contents, so any difference
        // between the two loads comes from how the version is treated.
        chunk->SetDataVersion(static_cast<int16_t>(version));
        OXWaveSound* loaded = NewSound("loaded");
        ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        ASSERT_NE(loaded->GetSource(), nullptr);
        EXPECT_EQ(loaded->GetType(), OX_WAVESOUND_POINT);
        EXPECT_STREQ(loaded->GetSoundFileName(), "tone.tsn");
        EXPECT_EQ(SourceOf(loaded)->Data, Pattern(0, 4000));
        EXPECT_FLOAT_EQ(loaded->GetPriority(), 0.25f);
        EXPECT_FLOAT_EQ(loaded->GetGain(), 0.5f);
        EXPECT_FLOAT_EQ(loaded->GetPitch(), 1.5f);
        float minimum = 0, maximum = 0, inner = 0, outer = 0, outerGain = 0;
        uint32_t mute = 0;
        loaded->GetMinMaxDistance(&minimum, &maximum, &mute);
        EXPECT_EQ(minimum, 2.0f);
        EXPECT_EQ(maximum, 40.0f);
        EXPECT_EQ(mute, 1u);
        loaded->GetCone(&inner, &outer, &outerGain);
        // Cones saved before version 10 are not applied.
        EXPECT_EQ(inner, version >= 10 ? 30.0f : 360.0f);
        EXPECT_EQ(outer, version >= 10 ? 90.0f : 360.0f);
        NuVector offset;
        loaded->GetPosition(offset);
        EXPECT_EQ(offset, position);
        EXPECT_EQ(loaded->GetSoundLength(), 4000);
        m_Context->DestroyObject(loaded);
    }
    DeleteOXStateChunk(chunk);
}

// The sound part of a chunk as every version wrote it: identifier, save
// options, file name.
OXStateChunk* StartOlderChunk(int16_t version, const char* fileName)
{
    // The chunk is returned still open for writing. The caller adds its own sections, closes it
    // before loading and deletes it afterwards.
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_WAVESOUND);
    chunk->StartWrite();
    chunk->SetDataVersion(version);
    chunk->WriteIdentifier(0x1000);
    chunk->WriteDword(OX_SOUND_EXTERNAL);
    chunk->WriteString(fileName);
    return chunk;
}

TEST_F(OXWaveSoundTest, OlderChunksLoad)
{
    // Version 2 of a point sound: the 3D fields follow the common ones.
    OXStateChunk* two = StartOlderChunk(2, "tone.tsn");
    two->WriteIdentifier(0x400000);
    // One dword carries both the type and the loop flag. The fields after it have no names in the
    // chunk and are recognised by their order alone, so none of these writes can be moved.
    two->WriteDword(OX_WAVESOUND_POINT | OX_WAVESOUND_LOOPED);
    two->WriteFloat(0.75f); // priority
    two->WriteDword(0);
    two->WriteDword(0);
    two->WriteFloat(0.5f);  // gain
    two->WriteFloat(-0.5f); // pan
    two->WriteFloat(2.0f);  // pitch
    two->WriteFloat(0.0f);
    two->WriteFloat(0.0f);
    two->WriteFloat(0.0f);
    two->WriteFloat(45.0f); // cone
    two->WriteFloat(135.0f);
    two->WriteFloat(0.25f);
    two->WriteFloat(3.0f); // distances
    two->WriteFloat(30.0f);
    two->WriteDword(0);
    // No entity is attached, so the position below is read back unchanged as the offset.
    two->WriteObjectID(0);
    const NuVector position(4.0f, 5.0f, 6.0f);
    // Three floats of 4 bytes each, written as one block.
    two->WriteBuffer(12, &position);
    const NuVector direction(1.0f, 0.0f, 0.0f);
    two->WriteBuffer(12, &direction);
    two->WriteDword(0);
    two->CloseChunk();
    OXWaveSound* sound = NewSound("two");
    ASSERT_EQ(sound->Load(two, nullptr), OX_OK);
    ASSERT_NE(sound->GetSource(), nullptr);
    EXPECT_TRUE(sound->GetLoopMode());
    EXPECT_FLOAT_EQ(sound->GetPriority(), 0.75f);
    EXPECT_FLOAT_EQ(sound->GetGain(), 0.5f);
    EXPECT_FLOAT_EQ(sound->GetPan(), -0.5f);
    EXPECT_FLOAT_EQ(sound->GetPitch(), 2.0f);
    float inner = 0, maximum = 0;
    sound->GetCone(&inner, nullptr, nullptr);
    sound->GetMinMaxDistance(nullptr, &maximum, nullptr);
    EXPECT_EQ(inner, 45.0f);
    EXPECT_EQ(maximum, 30.0f);
    NuVector offset;
    sound->GetPosition(offset);
    EXPECT_EQ(offset, position);
    DeleteOXStateChunk(two);

    // Version 1: nine dwords, the ninth the loop flag; no source is made.
    OXStateChunk* one = StartOlderChunk(1, "tone.tsn");
    one->WriteIdentifier(0x400000);
    for (int index = 0; index < 8; ++index)
        one->WriteDword(0);
    // The eight zeros before it only bring the flag to its place as the ninth value.
    one->WriteDword(1);
    one->CloseChunk();
    sound = NewSound("one");
    ASSERT_EQ(sound->Load(one, nullptr), OX_OK);
    EXPECT_TRUE(sound->GetLoopMode());
    EXPECT_EQ(sound->GetSource(), nullptr);
    DeleteOXStateChunk(one);

    // No settings section, the file named by the older identifier.
    OXStateChunk* plain = StartOlderChunk(10, nullptr);
    plain->WriteIdentifier(0x100000);
    plain->WriteString("tone.tsn");
    plain->CloseChunk();
    sound = NewSound("plain");
    ASSERT_EQ(sound->Load(plain, nullptr), OX_OK);
    EXPECT_STREQ(sound->GetSoundFileName(), "tone.tsn");
    ASSERT_NE(sound->GetSource(), nullptr);
    EXPECT_EQ(SourceOf(sound)->Data, Pattern(0, 4000));
    DeleteOXStateChunk(plain);
}

TEST_F(OXWaveSoundTest, SavingIntoAFileIncludesTheSoundFileWhenAskedAndStoresItsLeafName)
{
    // A path with a folder, so that storing the leaf name differs from storing the name as given.
    const std::string path = ::testing::TempDir() + "included.tsn";
    std::FILE* made = std::fopen(path.c_str(), "wb");
    ASSERT_NE(made, nullptr);
    std::fputs("sound", made);
    std::fclose(made);
    struct Case {
        OX_SOUND_SAVEOPTIONS options;
        OX_SOUND_SAVEOPTIONS global;
        // How many files the save adds to the OXFile, 1 or 0.
        int included;
    };
    // In the first two rows the sound's own option wins over the opposite global one. In the last
    // two it defers to the context, and the result follows the global option.
    const Case cases[] = {
        {OX_SOUND_INCLUDED, OX_SOUND_EXTERNAL, 1},
        {OX_SOUND_EXTERNAL, OX_SOUND_INCLUDED, 0},
        {OX_SOUND_USEGLOBAL, OX_SOUND_INCLUDED, 1},
        {OX_SOUND_USEGLOBAL, OX_SOUND_EXTERNAL, 0},
    };
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(0, path.c_str()), OX_OK);
    for (const Case& c : cases) {
        // Joins both options into one number, so a failure message tells which row it belongs to.
        SCOPED_TRACE(c.options * 10 + c.global);
        sound->SetSaveOptions(c.options);
        m_Context->SetGlobalSoundsSaveOptions(c.global);
        OXFile file(m_Context);
        OXStateChunk* chunk = sound->Save(&file, 0);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(file.m_IncludedFiles.Size(), c.included);
        OXWaveSound* loaded = NewSound("loaded");
        chunk->StartRead();
        ASSERT_TRUE(chunk->SeekIdentifier(0x1000));
        // The sound's own option is stored, not the outcome. A sound that defers to the context
        // still does so after loading, whatever the global option was when it was saved.
        EXPECT_EQ(static_cast<OX_SOUND_SAVEOPTIONS>(chunk->ReadDword()), c.options);
        XString stored;
        chunk->ReadString(stored);
        EXPECT_STREQ(stored.CStr(), "included.tsn");
        DeleteOXStateChunk(chunk);
        m_Context->DestroyObject(loaded);
    }
    std::remove(path.c_str());
}

TEST_F(OXWaveSoundTest, CurrentChunkOfAMissingFileLoadsAsTheBlankSound)
{
    OXWaveSound* sound = NewSound();
    // Only the name is set and nothing is created, so the chunk refers to a file with an extension
    // that no reader handles.
    sound->SetSoundFileName("gone.zzz");
    OXStateChunk* chunk = SaveState(sound);
    OXWaveSound* loaded = NewSound("loaded");
    // Leaves just the messages of the load, which must report the failure exactly once.
    m_Console.clear();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    ASSERT_NE(loaded->GetSource(), nullptr);
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "OXError : Failed to load the sound file, creating a default blank sound.");
    OXWaveFormat format;
    loaded->GetSoundFormat(format);
    EXPECT_EQ(format.SamplesPerSecond, 22100u);
    EXPECT_EQ(format.BitsPerSample, 8);
    EXPECT_EQ(format.Channels, 1);
    // 22100 samples per second, one byte each, on one channel: 44200 bytes are two seconds of
    // 8-bit silence.
    EXPECT_EQ(SourceOf(loaded)->Data, std::vector<uint8_t>(44200, 0x80));
    DeleteOXStateChunk(chunk);
}

TEST_F(OXWaveSoundTest, CopyGetsItsOwnSourceOfTheSameFile)
{
    ReaderSetup().DataBytes = 10000;
    OXWaveSound* sound = NewSound();
    ASSERT_EQ(sound->Create(1, "long.tsn"), OX_OK);
    NuVector position(7.0f, 8.0f, 9.0f);
    sound->PositionSound(nullptr, &position, nullptr, 0);
    OXWaveSound* copy = OXWaveSound::Cast(m_Context->CopyObject(sound));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetSource(), nullptr);
    // A shared source would tie the two sounds together, so that stopping or destroying one would
    // affect the other.
    EXPECT_NE(copy->GetSource(), sound->GetSource());
    EXPECT_STREQ(copy->GetSoundFileName(), "long.tsn");
    NuVector copied;
    copy->GetPosition(copied);
    EXPECT_EQ(copied, position);
    // The state is the copy's own: not streamed, so the file is decoded whole.
    EXPECT_FALSE(copy->GetFileStreaming());
    // All 10000 bytes are there, although the original keeps no more than its ring of 2000. The
    // copy therefore read the file again instead of copying the buffer.
    EXPECT_EQ(SourceOf(copy)->Data, Pattern(0, 10000));
}

// A plain TEST, because the fixture would create a sound manager. Startup, context and shutdown
// are therefore handled by hand, in the same order.
TEST(OXWaveSoundWithoutManagerTest, EveryOperationAnswersItsDefault)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "silent"));
    ASSERT_NE(sound, nullptr);
    OXWaveFormat format = TestSoundFormat();
    EXPECT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &format, 100), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(sound->Create(0, "tone.tsn"), OXERR_INVALIDPARAMETER);
    uint8_t data[4] = {};
    EXPECT_EQ(sound->WriteData(data, 4), OXERR_CANNOTWRITE);
    EXPECT_EQ(sound->Lock(0, 4, nullptr, nullptr, nullptr, nullptr), OXERR_INVALIDPARAMETER);
    sound->Play();
    EXPECT_EQ(sound->IsPlaying(), 0);
    EXPECT_EQ(sound->GetType(), OX_WAVESOUND_BACKGROUND);
    EXPECT_EQ(sound->GetGain(), 0.0f);
    EXPECT_EQ(sound->GetPlayedMs(), 0);
    // A value no cone has. It must still be there afterwards, which shows that the output is left
    // untouched when there is no source to ask.
    float inner = -1.0f;
    sound->GetCone(&inner, nullptr, nullptr);
    EXPECT_EQ(inner, -1.0f);
    OXStateChunk* chunk = sound->Save(nullptr, 0x400000);
    OXWaveSound* loaded = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "loaded"));
    // Saving and loading still succeed without a manager. The sound just ends up with no source,
    // and not even the blank one is made.
    EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(loaded->GetSource(), nullptr);
    DeleteOXStateChunk(chunk);
    OXCloseContext(context);
    OXShutdown();
}

} // namespace
