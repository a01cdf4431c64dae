/*
 * Implements the sound manager interface with heap records in place of device buffers.
 * CreateSource and DuplicateSource hand out record pointers as opaque handles, and m_Sources holds
 * those not yet released. Calls that take a handle look it up there through Live first, so a null
 * or released one gets a neutral answer instead of a crash. Play enters the sound's id in
 * m_PlayingSounds, and PostProcess walks that list once a frame for as long as the source is
 * playing. Neither of them moves a cursor: a test calls AdvanceCursor between frames to let sound
 * time pass.
 */
#pragma once
// A sound manager over memory: each source is a byte buffer with a play
// cursor that the test moves, so rings, overruns and fades can be watched
// byte by byte. Its PostProcess does what a device implementation does each
// frame for the wave sounds it plays. Registered with the context, which
// deletes it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "OXContext.h"
#include "OXObject.h"
#include "OXSoundManager.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"

// One source as the manager keeps it. Copying the struct copies the bytes too, which
// DuplicateSource relies on.
struct TestSoundSource
{
    OX_WAVESOUND_TYPE Type = OX_WAVESOUND_BACKGROUND;
    OXWaveFormat Format;
    // The size is set when the source is created and serves as the ring length in Lock and
    // AdvanceCursor.
    std::vector<uint8_t> Data;
    // A byte offset into Data. SetPlayPosition can leave it equal to the size, one past the last
    // byte.
    int Cursor = 0;
    int Playing = 0;
    int Loop = 0;
    int Streamed = 0;
    OXSourceSettings Settings;
    OXSource3DSettings Spatial;
};

class TestSoundManager : public OXSoundManager
{
public:
    // Registration hands the manager to the context for deletion, so it has to be made with new
    // and not on the stack.
    explicit TestSoundManager(OXContext* context) : OXSoundManager(context, "Test Sound Manager")
    {
        context->RegisterNewManager(this);
    }
    // The minions go first, while m_Sources and the overrides of this class still exist; a virtual
    // call from the base destructor would no longer reach them. The loop then frees whatever
    // sources were not released.
    ~TestSoundManager() override
    {
        ReleaseMinions();
        for (TestSoundSource* source : m_Sources)
            delete source;
    }

    // A bare cast that checks nothing. Only read through the result once Live has accepted the
    // handle.
    static TestSoundSource* Of(void* source) { return static_cast<TestSoundSource*>(source); }

    // Adds its bit to the base class's mask instead of replacing it, so the callbacks the base
    // asks for stay on.
    uint32_t GetValidFunctionsMask() override
    {
        return OXSoundManager::GetValidFunctionsMask() | OXMANAGER_FUNC_PostProcess;
    }

    // The frame work of a device implementation for its playing wave sounds.
    OXERROR PostProcess() override
    {
        OXTimeManager* time = m_Context->GetTimeManager();
        // The survivors go into a second list, which avoids erasing from m_PlayingSounds while the
        // loop walks it.
        std::vector<OX_ID> kept;
        for (OX_ID id : m_PlayingSounds) {
            // The list holds ids, so one that no longer resolves to a wave sound fails this test
            // and drops out. A paused or finished sound drops out as well, and has to go through
            // Play to be served again.
            OXWaveSound* sound = OXWaveSound::Cast(m_Context->GetObjectA(id));
            if (!sound || !IsPlaying(sound->GetSource()))
                continue;
            kept.push_back(id);
            const uint32_t state = sound->GetState();
            // A streamed sound that fits whole in its buffer needs no refill; the others get their
            // next data here each frame.
            if ((state & OX_WAVESOUND_STREAMED) && !(state & OX_WAVESOUND_WHOLEINBUFFER))
                sound->WriteDataFromReader();
            sound->UpdateFade();
            // The type is a field within the state bits, so it is masked out before the
            // comparison. Without a time manager the position is updated with a step of 0.
            if ((state & OX_WAVESOUND_TYPEMASK) == OX_WAVESOUND_POINT)
                sound->UpdatePosition(time ? time->GetLastDeltaTime() : 0.0f);
        }
        m_PlayingSounds = kept;
        ProcessMinions();
        return OX_OK;
    }

    uint32_t GetSupportedFeatures() override { return m_Features; }
    // A null format, a size of zero or less, or a set m_RefuseCreate gives null and leaves
    // m_Created as it was.
    void* CreateSource(OX_WAVESOUND_TYPE type, OXWaveFormat* format, int size, int streamed) override
    {
        if (!format || size <= 0 || m_RefuseCreate)
            return nullptr;
        auto* source = new TestSoundSource();
        source->Type = type;
        source->Format = *format;
        // The fill is not zero, so a byte nobody wrote can be told from a zero written later.
        source->Data.assign(static_cast<size_t>(size), 0xEE);
        source->Streamed = streamed;
        m_Sources.insert(source);
        ++m_Created;
        return source;
    }
    void* DuplicateSource(void* source) override
    {
        if (!Live(source))
            return nullptr;
        // The duplicate gets its own copy of the bytes, format and settings, so writing to one
        // source does not show in the other. It starts stopped at offset 0. Neither m_RefuseCreate
        // nor m_Created plays a part here.
        auto* duplicate = new TestSoundSource(*Of(source));
        duplicate->Playing = 0;
        duplicate->Cursor = 0;
        m_Sources.insert(duplicate);
        return duplicate;
    }
    void ReleaseSource(void* source) override
    {
        if (!Live(source))
            return;
        // Erasing comes before the delete, so the set does not keep a dangling pointer and a
        // second release of the same handle returns early.
        m_Sources.erase(Of(source));
        delete Of(source);
    }
    void Play(OXWaveSound* sound, void* source, int loop) override
    {
        // With no sound given, the source argument is a SoundMinion and not a source handle. Its
        // source is started without touching Loop, and it does not enter m_PlayingSounds.
        if (!sound) {
            auto* minion = static_cast<SoundMinion*>(source);
            if (minion && Live(minion->Source))
                Of(minion->Source)->Playing = 1;
            return;
        }
        if (!Live(source))
            return;
        // An id is entered once, however often Play is called; a second entry would refill and
        // fade the sound twice a frame.
        if (std::find(m_PlayingSounds.begin(), m_PlayingSounds.end(), sound->GetID()) == m_PlayingSounds.end())
            m_PlayingSounds.push_back(sound->GetID());
        // The cursor stays where it is, so playing after a pause resumes. Starting over takes a
        // SetPlayPosition to 0 as well.
        Of(source)->Playing = 1;
        Of(source)->Loop = loop;
    }
    void Pause(OXWaveSound*, void* source) override
    {
        // Clearing the flag is enough: the next PostProcess sees it and takes the sound off the
        // list.
        if (Live(source))
            Of(source)->Playing = 0;
    }
    void SetPlayPosition(void* source, int offset) override
    {
        // The size itself is a legal result. In a source of 1000 bytes, 1200 becomes 1000 and -5
        // becomes 0.
        if (Live(source))
            Of(source)->Cursor = std::clamp(offset, 0, static_cast<int>(Of(source)->Data.size()));
    }
    int GetPlayPosition(void* source) override { return Live(source) ? Of(source)->Cursor : 0; }
    int IsPlaying(void* source) override { return Live(source) ? Of(source)->Playing : 0; }
    OXERROR SetWaveFormat(void* source, OXWaveFormat* format) override
    {
        if (!Live(source) || !format)
            return OXERR_INVALIDPARAMETER;
        // Only the description changes; the bytes and their count stay as they were.
        Of(source)->Format = *format;
        return OX_OK;
    }
    OXERROR GetWaveFormat(void* source, OXWaveFormat* format) override
    {
        if (!Live(source) || !format)
            return OXERR_INVALIDPARAMETER;
        *format = Of(source)->Format;
        return OX_OK;
    }
    int GetSourceSize(void* source) override { return Live(source) ? static_cast<int>(Of(source)->Data.size()) : 0; }
    // Gives access to a stretch of the ring as one or two pieces, the second one when the stretch
    // runs past the end. With 1000 bytes, an offset of 900 and a count of 300, the first piece is
    // 100 bytes at 900 and the second 200 bytes at 0. The outputs are cleared before the checks,
    // so a failed lock leaves null pointers and zero sizes.
    OXERROR Lock(void* source, int offset, int count, void** first, int* firstSize, void** second, int* secondSize,
                 OX_WAVESOUND_LOCKMODE) override
    {
        *first = *second = nullptr;
        *firstSize = *secondSize = 0;
        if (!Live(source))
            return OXERR_INVALIDPARAMETER;
        const int size = static_cast<int>(Of(source)->Data.size());
        // This has to come before the modulo below: in a source of size 0 any positive count is
        // too large, so the division by zero is not reached.
        if (count <= 0 || count > size || offset < 0)
            return OXERR_BUFFERFULL;
        offset %= size;
        // Counts the locks that succeed; refused ones have returned by now.
        ++m_Locks;
        *first = Of(source)->Data.data() + offset;
        *firstSize = std::min(count, size - offset);
        if (count > *firstSize) {
            *second = Of(source)->Data.data();
            *secondSize = count - *firstSize;
        }
        return OX_OK;
    }
    OXERROR Unlock(void* source, void*, int, void*, int) override
    {
        // Nothing has to be copied back, because Lock gave out pointers straight into Data.
        return Live(source) ? OX_OK : OXERR_INVALIDPARAMETER;
    }
    void SetSourceType(void* source, OX_WAVESOUND_TYPE type) override
    {
        if (Live(source))
            Of(source)->Type = type;
    }
    OX_WAVESOUND_TYPE GetSourceType(void* source) override
    {
        return Live(source) ? Of(source)->Type : static_cast<OX_WAVESOUND_TYPE>(0);
    }
    // A nonzero set stores the caller's values and zero reads them back. Fields whose bit is
    // missing from the mask are left alone on both sides.
    void ExchangeSourceSettings(void* source, uint32_t mask, OXSourceSettings* settings, int set) override
    {
        if (!Live(source) || !settings)
            return;
        OXSourceSettings& kept = Of(source)->Settings;
        Exchange(mask, OX_SOUND_SETTINGS_GAIN, kept.Gain, settings->Gain, set);
        Exchange(mask, OX_SOUND_SETTINGS_TONE, kept.Tone, settings->Tone, set);
        Exchange(mask, OX_SOUND_SETTINGS_PITCH, kept.Pitch, settings->Pitch, set);
        Exchange(mask, OX_SOUND_SETTINGS_PRIORITY, kept.Priority, settings->Priority, set);
        Exchange(mask, OX_SOUND_SETTINGS_PAN, kept.Pan, settings->Pan, set);
    }
    void ExchangeSource3DSettings(void* source, uint32_t mask, OXSource3DSettings* settings, int set) override
    {
        if (!Live(source) || !settings)
            return;
        OXSource3DSettings& kept = Of(source)->Spatial;
        Exchange(mask, OX_SOUND_3DSETTINGS_HEADRELATIVE, kept.HeadRelative, settings->HeadRelative, set);
        // The cone bit moves both angles and the gain together, and the distance bit below
        // likewise moves three fields. A caller setting one of a group must fill in the others
        // too.
        Exchange(mask, OX_SOUND_3DSETTINGS_CONE, kept.InnerConeAngle, settings->InnerConeAngle, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_CONE, kept.OuterConeAngle, settings->OuterConeAngle, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_CONE, kept.OuterConeGain, settings->OuterConeGain, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_MINMAXDISTANCE, kept.MinimumDistance, settings->MinimumDistance, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_MINMAXDISTANCE, kept.MaximumDistance, settings->MaximumDistance, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_MINMAXDISTANCE, kept.MuteAfterMaximumDistance,
                 settings->MuteAfterMaximumDistance, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_POSITION, kept.Position, settings->Position, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_VELOCITY, kept.Velocity, settings->Velocity, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_ORIENTATION, kept.OrientationDirection, settings->OrientationDirection, set);
        Exchange(mask, OX_SOUND_3DSETTINGS_ORIENTATION, kept.OrientationUp, settings->OrientationUp, set);
    }
    // Listener settings are not kept, so a caller that reads them finds its structure unchanged.
    void ExchangeListenerSettings(uint32_t, OXListenerSettings*, int) override {}
    int IsInitialized() override { return 1; }
    void StopSource(void* source) override
    {
        if (Live(source))
            Of(source)->Playing = 0;
    }
    // Starts the source alone. No sound is entered in m_PlayingSounds, so PostProcess does no
    // refill or fade for it.
    void PlaySource(void* source, int loop) override
    {
        if (Live(source)) {
            Of(source)->Playing = 1;
            Of(source)->Loop = loop;
        }
    }

    // Moves a playing source's cursor as the device would: a looping source
    // wraps, another stops at its end with the cursor back at 0.
    void AdvanceCursor(void* source, int bytes)
    {
        if (!Live(source) || !Of(source)->Playing)
            return;
        TestSoundSource& played = *Of(source);
        const int size = static_cast<int>(played.Data.size());
        // Expects a byte count of zero or more. With 1000 bytes and the cursor at 900, a move of
        // 250 gives 1150: a looping source lands on 150, another stops at 0. Landing exactly on
        // the size counts as reaching the end.
        const int next = played.Cursor + bytes;
        if (next < size) {
            played.Cursor = next;
        } else if (played.Loop) {
            played.Cursor = next % size;
        } else {
            played.Cursor = 0;
            played.Playing = 0;
        }
    }

    // Compares the address with those in the set and does not read through it, so a handle that
    // was already released can be passed.
    int Live(void* source) const { return source && m_Sources.count(Of(source)) ? 1 : 0; }
    int LiveSourceCount() const { return static_cast<int>(m_Sources.size()); }

    uint32_t m_Features = OX_SOUND_FEATURE_CHANGETYPEINPLACE;
    // Nonzero makes CreateSource fail, for tests of what a sound does without a source.
    int m_RefuseCreate = 0;
    int m_Created = 0;
    int m_Locks = 0;
    std::vector<OX_ID> m_PlayingSounds;

private:
    // Both values are plain references because either one may be the target, depending on set.
    template <class Value>
    static void Exchange(uint32_t mask, uint32_t bit, Value& kept, Value& given, int set)
    {
        if (!(mask & bit))
            return;
        if (set)
            kept = given;
        else
            given = kept;
    }

    // Owns the records. They leave through ReleaseSource or are deleted in the destructor.
    std::set<TestSoundSource*> m_Sources;
};
