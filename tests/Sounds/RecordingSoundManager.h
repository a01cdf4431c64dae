/*
 * Replaces sound output with plain bookkeeping, so that tests can check which calls arrive and
 * with what values. CreateSource and DuplicateSource hand out the address of a record as an opaque
 * handle, and the other methods cast it back with Of. Playing changes the flag of a record and
 * nothing ends by itself: the flag stays until a pause, stop or release, or until a test changes
 * it. Tests read the two exchange lists directly and clear them between cases.
 */
#pragma once
// A sound manager that keeps what it is told: sources are records in memory
// whose playing state the test sets, and every exchange of settings is
// written down with its mask and values.
#include <cstring>
#include <memory>
#include <vector>

#include "OXSoundManager.h"

struct RecordedSource
{
    OX_WAVESOUND_TYPE Type = OX_WAVESOUND_BACKGROUND;
    std::vector<uint8_t> Bytes;
    bool Playing = false;
    int Loop = 0;
    OXSourceSettings Settings;
    OXSource3DSettings Settings3D;
};

struct SettingsExchange
{
    // The handle of the record concerned. It can still be read after ReleaseSource, because the
    // manager keeps its records until it is destroyed.
    void* Source;
    uint32_t Mask;
    OXSourceSettings Settings;
};

struct ListenerExchange
{
    uint32_t Mask;
    OXListenerSettings Settings;
};

class RecordingSoundManager : public OXSoundManager
{
public:
    explicit RecordingSoundManager(OXContext* context) : OXSoundManager(context, "Recording Sound Manager") {}
    ~RecordingSoundManager() override = default;

    // Goes with SetSourceType, which changes the type inside the existing record, so the handle
    // stays the same.
    uint32_t GetSupportedFeatures() override { return OX_SOUND_FEATURE_CHANGETYPEINPLACE; }
    void* CreateSource(OX_WAVESOUND_TYPE type, OXWaveFormat*, int size, int) override
    {
        auto source = std::make_unique<RecordedSource>();
        source->Type = type;
        // The buffer starts as zero bytes. A negative size gives an empty one, since the cast
        // alone would turn it into a huge count.
        source->Bytes.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
        m_Sources.push_back(std::move(source));
        return m_Sources.back().get();
    }
    void* DuplicateSource(void* source) override
    {
        if (!source)
            return nullptr;
        // Copies the whole record, including Playing, Loop and the settings, so a duplicate of a
        // playing source counts as playing too.
        m_Sources.push_back(std::make_unique<RecordedSource>(*Of(source)));
        return m_Sources.back().get();
    }
    // Stops the record but does not erase it, so handles noted in SourceExchanges stay readable. A
    // handle that matches no record is ignored.
    void ReleaseSource(void* source) override
    {
        for (auto& kept : m_Sources)
            if (kept.get() == source)
                kept->Playing = false;
    }
    // The handle may be a record or a SoundMinion, and Owns tells them apart by address. A pointer
    // that is neither would be read as a minion, so callers must pass one of the two. The other
    // methods take records only.
    void Play(OXWaveSound*, void* source, int loop) override
    {
        if (!source)
            return;
        // A minion comes as its record.
        RecordedSource* played = Owns(source) ? Of(source) : Of(static_cast<SoundMinion*>(source)->Source);
        if (played) {
            played->Playing = true;
            played->Loop = loop;
        }
    }
    void Pause(OXWaveSound*, void* source) override
    {
        if (source)
            Of(source)->Playing = false;
        // Counts calls, so a pause without a source is counted as well.
        ++Pauses;
    }
    void SetPlayPosition(void*, int) override {}
    int GetPlayPosition(void*) override { return 0; }
    void Stop(OXWaveSound* sound, void* source) override
    {
        if (source)
            Of(source)->Playing = false;
        // The override changes just the record, so the call is passed on for what the base class
        // does on a stop.
        OXSoundManager::Stop(sound, source);
    }
    int IsPlaying(void* source) override { return source && Of(source)->Playing ? 1 : 0; }
    OXERROR SetWaveFormat(void*, OXWaveFormat*) override { return OX_OK; }
    OXERROR GetWaveFormat(void*, OXWaveFormat*) override { return OX_OK; }
    int GetSourceSize(void* source) override { return source ? static_cast<int>(Of(source)->Bytes.size()) : 0; }
    OXERROR Lock(void* source, int offset, int count, void** first, int* firstSize, void** second, int* secondSize,
                 OX_WAVESOUND_LOCKMODE) override
    {
        RecordedSource* locked = source ? Of(source) : nullptr;
        // The signs are checked before the casts to size_t, where a negative number would become
        // huge. With 8000 bytes, offset 6000 and count 2000 fit exactly, while count 2001 is
        // refused. The buffer does not wrap round, so the second region is always empty.
        if (!locked || offset < 0 || count < 0 || static_cast<size_t>(offset) + count > locked->Bytes.size())
            return OXERR_INVALIDPARAMETER;
        *first = locked->Bytes.data() + offset;
        *firstSize = count;
        *second = nullptr;
        *secondSize = 0;
        return OX_OK;
    }
    OXERROR Unlock(void*, void*, int, void*, int) override { return OX_OK; }
    void SetSourceType(void* source, OX_WAVESOUND_TYPE type) override
    {
        if (source)
            Of(source)->Type = type;
    }
    OX_WAVESOUND_TYPE GetSourceType(void* source) override
    {
        return source ? Of(source)->Type : OX_WAVESOUND_BACKGROUND;
    }
    // A write is logged before it is applied, with the caller's full structure, so fields outside
    // the mask hold whatever the caller had in them. A read returns the full settings whatever the
    // mask says, and is not logged.
    void ExchangeSourceSettings(void* source, uint32_t mask, OXSourceSettings* settings, int set) override
    {
        if (!source || !settings)
            return;
        OXSourceSettings& kept = Of(source)->Settings;
        if (set) {
            SourceExchanges.push_back({ source, mask, *settings });
            Take(mask, OX_SOUND_SETTINGS_GAIN, kept.Gain, settings->Gain);
            Take(mask, OX_SOUND_SETTINGS_TONE, kept.Tone, settings->Tone);
            Take(mask, OX_SOUND_SETTINGS_PITCH, kept.Pitch, settings->Pitch);
            Take(mask, OX_SOUND_SETTINGS_PRIORITY, kept.Priority, settings->Priority);
            Take(mask, OX_SOUND_SETTINGS_PAN, kept.Pan, settings->Pan);
        } else {
            *settings = kept;
        }
    }
    // Works like the exchange above but keeps no log. The fields of a group are taken together,
    // and mask bits other than the two tested here have no effect.
    void ExchangeSource3DSettings(void* source, uint32_t mask, OXSource3DSettings* settings, int set) override
    {
        if (!source || !settings)
            return;
        OXSource3DSettings& kept = Of(source)->Settings3D;
        if (!set) {
            *settings = kept;
            return;
        }
        if (mask & OX_SOUND_3DSETTINGS_CONE) {
            kept.InnerConeAngle = settings->InnerConeAngle;
            kept.OuterConeAngle = settings->OuterConeAngle;
            kept.OuterConeGain = settings->OuterConeGain;
        }
        if (mask & OX_SOUND_3DSETTINGS_MINMAXDISTANCE) {
            kept.MinimumDistance = settings->MinimumDistance;
            kept.MaximumDistance = settings->MaximumDistance;
            kept.MuteAfterMaximumDistance = settings->MuteAfterMaximumDistance;
        }
    }
    // A read leaves the caller's structure untouched, so the caller goes on with the values it put
    // there.
    void ExchangeListenerSettings(uint32_t mask, OXListenerSettings* settings, int set) override
    {
        if (settings && set)
            ListenerExchanges.push_back({ mask, *settings });
    }
    int IsInitialized() override { return 1; }
    void StopSource(void* source) override
    {
        if (source)
            Of(source)->Playing = false;
    }
    void PlaySource(void* source, int loop) override { Play(nullptr, source, loop); }

    static RecordedSource* Of(void* source) { return static_cast<RecordedSource*>(source); }

    std::vector<SettingsExchange> SourceExchanges;
    std::vector<ListenerExchange> ListenerExchanges;
    int Pauses = 0;

private:
    // Copies one value if its bit is in the mask, so a gain-only exchange leaves pitch, pan and
    // the rest as they were.
    static void Take(uint32_t mask, uint32_t bit, float& kept, float value)
    {
        if (mask & bit)
            kept = value;
    }
    bool Owns(void* source) const
    {
        for (const auto& kept : m_Sources)
            if (kept.get() == source)
                return true;
        return false;
    }

    // Held by pointer because the addresses serve as handles: the vector may move its elements as
    // it grows, but the records stay where they are.
    std::vector<std::unique_ptr<RecordedSource>> m_Sources;
};
