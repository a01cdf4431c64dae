#pragma once
// The block harness over the sound library, with a sound manager of the
// test's own that records what the blocks ask of it, and wave sounds with
// recorded sources.
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "OXWaveSound.h"
#include "RecordingSoundManager.h"

namespace soundstest {

constexpr OXGUID WavePlayerGuid(0x5BDE0E45, 0x2E2107D5);
constexpr OXGUID PlaySoundInstanceGuid(0x00283A35, 0x38EF6B48);
constexpr OXGUID SoundManagerSetupGuid(0x04C05C6A, 0x6454792B);
constexpr OXGUID PositionSoundGuid(0x4BA42A5B, 0x3CA030DD);
constexpr OXGUID SetPriorityGuid(0x159630E5, 0x5A5A26C6);
constexpr OXGUID SetSoundRangeGuid(0x27F50A7C, 0x0EE91D0E);
constexpr OXGUID SetSoundConeValuesGuid(0xABF60A8C, 0x0FF91D0D);
constexpr OXGUID SetSoundTypeGuid(0x7734470D, 0x23B221F8);
constexpr OXGUID PanningControlGuid(0x6A5F17AF, 0x63480864);
constexpr OXGUID VolumeControlGuid(0x33613F21, 0x776B185B);
constexpr OXGUID PitchControlGuid(0x7B7C731E, 0x175B27A3);
constexpr OXGUID FadeInGuid(0x742215EA, 0x08A06C46);
constexpr OXGUID FadeOutGuid(0x1B82338F, 0x5A656975);
constexpr OXGUID SetListenerGuid(0x28CD6341, 0x0CAD5793);
constexpr OXGUID SoundTypeGuid(0x413648DD, 0x47515700);

class SoundsTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { SOUNDS_PATH, LUMIVORE_LOADER_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        if (WithManager())
            StartManager();
    }

    virtual bool WithManager() const { return true; }

    void StartManager()
    {
        manager = new RecordingSoundManager(context);
        ASSERT_EQ(context->RegisterNewManager(manager), OX_OK);
    }

    // A point sound with a recorded source of a second of 8-bit mono.
    OXWaveSound* Sound(const char* name = "Sound")
    {
        OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, name));
        EXPECT_NE(sound, nullptr);
        OXWaveFormat format;
        format.FormatTag = 1;
        format.Channels = 1;
        format.SamplesPerSecond = 8000;
        format.AverageBytesPerSecond = 8000;
        format.BlockAlign = 1;
        format.BitsPerSample = 8;
        if (sound && manager) {
            EXPECT_EQ(sound->Create(OX_WAVESOUND_POINT, &format, 8000), OX_OK);
            // The source's type, which the sound's own state does not take from it.
            sound->SetType(OX_WAVESOUND_POINT);
        }
        return sound;
    }

    // A block in a script of the sound, acting on it.
    OXBehavior* SoundBlock(OXGUID guid, OXWaveSound* sound)
    {
        OXBehavior* block = Block(guid, ScriptOf(sound));
        FeedDefaults(block);
        return block;
    }

    RecordedSource* SourceOf(OXWaveSound* sound) { return RecordingSoundManager::Of(sound->GetSource()); }

    RecordingSoundManager* manager = nullptr;
};

} // namespace soundstest
