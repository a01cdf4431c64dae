/*
 * Plays a sound through one source obtained from the sound manager, either from a buffer that
 * holds all of it or as a stream fed by a reader. The bits in m_State link the calls: playback
 * calls set and clear them, and UpdateFade reads them to move the gain and to stop the sound after
 * a fade-out. Before a source is replaced its settings are captured, so that its successor can be
 * given them. Placement is kept relative to an attached entity and turned into world values
 * whenever it is sent. Without a manager, Play and the pitch, pan, cone and distance setters do
 * nothing.
 */
#include "OXWaveSound.h"

#include <algorithm>
#include <new>

#include "OX3dEntity.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXPathManager.h"
#include "OXSoundReader.h"
#include "OXStateChunk.h"
#include "OXTimeManager.h"
#include "XString.h"

OX_CLASSID OXWaveSound::m_ClassID = 25;

namespace {

// Save in this class writes no section under this identifier; Load still accepts it and takes the
// file name from it.
constexpr uint32_t OldFileNameIdentifier = 0x100000;
constexpr uint32_t LengthIdentifier = 0x800000;
constexpr uint32_t SettingsIdentifier = 0x400000;
// Save flags: any of these asks for the wave sound's own sections without a
// file; the two below pick the length and the settings sections.
constexpr uint32_t StateSaveFlags = 0x0FF00000;
// The two save flags have the same values as the section identifiers above but another use: they
// are tested against the flags given to Save and never written as identifiers.
constexpr uint32_t SaveLengthFlag = 0x800000;
constexpr uint32_t SaveSettingsFlag = 0x400000;

// Bits 4 to 8 of the settings mask, used where the source settings are transferred as a set, in
// RestoreSettings and PlayMinion.
constexpr uint32_t SourceSettingsMask = 0x1F0;
constexpr uint32_t PlacementMask = OX_SOUND_3DSETTINGS_POSITION | OX_SOUND_3DSETTINGS_VELOCITY |
                                   OX_SOUND_3DSETTINGS_ORIENTATION;

// The console diagnostics are printed for the first calls of the process only.
constexpr int DiagnosticCalls = 8;
// Both counters are shared by all wave sounds and advance on each checked call, even when playback
// did start. A failure after the eighth check therefore prints nothing.
int playDiagnostics = 0;
int minionDiagnostics = 0;

} // namespace

OXWaveSound::OXWaveSound(OXContext* context, const char* name) : OXSound(context, name)
{
    // The manager is looked up here and kept. The other methods use this pointer without asking
    // the context again, and Copy takes over the pointer of the sound it copies.
    if (context)
        m_SoundManager = static_cast<OXSoundManager*>(context->GetManagerByGuid(SOUND_MANAGER_GUID));
}

OXWaveSound::~OXWaveSound()
{
    // A reader handed over by SetReader is owned even without a manager.
    ReleaseReader();
    ReleaseSourceOnly();
}

OX_CLASSID OXWaveSound::GetClassID() { return m_ClassID; }

// ---------------------------------------------------------------------------
// Source and reader lifetime

void OXWaveSound::ReleaseReader()
{
    if (!m_Reader)
        return;
    m_Reader->Release();
    // Clearing the pointer lets Release and the destructor both run without giving the reader back
    // twice.
    m_Reader = nullptr;
}

void OXWaveSound::ReleaseSourceOnly()
{
    if (m_SoundManager && m_Source)
        m_SoundManager->ReleaseSource(m_Source);
    // Cleared even when there is no manager to take the source back, so later tests of m_Source
    // see that there is none.
    m_Source = nullptr;
}

void OXWaveSound::Release()
{
    // Without a manager nothing is released, not even the reader, which then stays until the
    // destructor or another release of the reader.
    if (!m_SoundManager)
        return;
    ReleaseReader();
    ReleaseSourceOnly();
}

OXERROR OXWaveSound::Create(int streamed, const char* fileName)
{
    SetBits(OX_WAVESOUND_STREAMED, streamed);
    // A null name is refused there and the result is not looked at here, so recreation goes on
    // with the name already stored.
    SetSoundFileName(fileName);
    // Has to come before TryRecreate, because the settings are read from the present source.
    CaptureSettings();
    const OXERROR result = TryRecreate();
    // Cleared whether or not recreation worked. Without this bit the next Play does not call
    // Rewind first.
    m_State &= ~OX_WAVESOUND_STOPPED;
    return result;
}

OXERROR OXWaveSound::Create(OX_WAVESOUND_TYPE type, OXWaveFormat* format, int size)
{
    if (!format || !m_SoundManager)
        return OXERR_INVALIDPARAMETER;
    // The old reader and source go before the new source is requested, so a failure below leaves
    // the sound with neither.
    Release();
    m_Source = m_SoundManager->CreateSource(type, format, size, (m_State & OX_WAVESOUND_STREAMED) ? 1 : 0);
    if (!m_Source)
        return OXERR_INVALIDPARAMETER;
    m_BufferSize = size;
    // Copied after CreateSource, which receives a non-const pointer, so any adjustment it made to
    // the format is remembered too.
    m_WaveFormat = *format;
    // The same starting value that Rewind gives a stream.
    m_WritePosition = -1;
    return OX_OK;
}

OXERROR OXWaveSound::SetSoundFileName(const char* name)
{
    if (!name)
        return OXERR_INVALIDPARAMETER;
    XString resolved(name);
    // Without a context or path manager the name is stored as given. The result of the lookup is
    // not tested, so a file that cannot be found does not make this method fail.
    if (OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr)
        paths->ResolveFileName(resolved, OX_SOUND_PATH_IDX);
    StoreFileName(resolved.CStr());
    return OX_OK;
}

OXERROR OXWaveSound::GetSoundFormat(OXWaveFormat& format)
{
    // This is the remembered format; the source is not asked, so the call also works when there is
    // none.
    format = m_WaveFormat;
    return OX_OK;
}

OXERROR OXWaveSound::RecreateFromFile()
{
    CaptureSettings();
    const OXERROR result = TryRecreate();
    m_State &= ~OX_WAVESOUND_STOPPED;
    return result;
}

// With blank nonzero, a file that cannot be loaded is replaced by silence, so that the sound still
// has a source to take settings. The call then fails only if there is no manager or the silent
// source cannot be created. With blank zero the error of the load is returned.
OXERROR OXWaveSound::Recreate(int blank)
{
    CaptureSettings();
    const OXERROR result = TryRecreate();
    if (result == OX_OK || !blank) {
        m_State &= ~OX_WAVESOUND_STOPPED;
        return result;
    }
    if (!m_SoundManager)
        return OXERR_INVALIDPARAMETER;
    if (m_Context)
        m_Context->OutputToConsole("OXError : Failed to load the sound file, creating a default blank sound.", 1);
    // The blank sound takes no data from a reader, so one left over from the failed attempt is
    // dropped.
    ReleaseReader();
    // 22100, not 22050: the blank sound has always been made at this rate.
    m_WaveFormat = OXWaveFormat();
    m_WaveFormat.FormatTag = 1;
    m_WaveFormat.Channels = 1;
    m_WaveFormat.SamplesPerSecond = 22100;
    // One channel of 8-bit samples takes one byte per sample, so the byte rate equals the sample
    // rate and the block is one byte.
    m_WaveFormat.AverageBytesPerSecond = 22100;
    m_WaveFormat.BlockAlign = 1;
    m_WaveFormat.BitsPerSample = 8;
    m_State = (m_State & ~OX_WAVESOUND_BLOCKPENDING) | OX_WAVESOUND_WHOLEINBUFFER;
    // The manager gives its buffer size in milliseconds. With 500, for example, this is 22100 *
    // 500 * 0.001 = 11050 bytes, half a second of silence.
    m_BufferSize = static_cast<int>(22100.0 * m_SoundManager->GetStreamedBufferSize() * 0.001);
    m_DataSize = m_BufferSize;
    m_Source = m_SoundManager->CreateSource(TypeBits(), &m_WaveFormat, m_BufferSize, 0);
    if (!m_Source)
        return OXERR_INVALIDPARAMETER;
    FillWithBlanks(0);
    // Has to follow the creation of the source, since the settings are written straight into it.
    RestoreSettings();
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Settings kept across a replacement of the source

void OXWaveSound::CaptureSettings()
{
    // Reads only what the type of the source calls for: pan for a background source, the 0xF0
    // group and all 3D settings for a point source. Fields that are not read keep what an earlier
    // capture or default left in them. The last argument of the exchange calls gives the
    // direction: 0 reads from the source, 1 writes to it.
    if (m_SoundManager && m_Source) {
        const OX_WAVESOUND_TYPE type = m_SoundManager->GetSourceType(m_Source);
        if (type == OX_WAVESOUND_BACKGROUND) {
            m_SoundManager->ExchangeSourceSettings(m_Source, OX_SOUND_SETTINGS_PAN, &m_KeptSettings, 0);
        } else if (type == OX_WAVESOUND_POINT) {
            m_SoundManager->ExchangeSourceSettings(m_Source, 0xF0, &m_KeptSettings, 0);
            m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_ALL, &m_Kept3DSettings, 0);
        }
        return;
    }
    // Not the construction values: a sound without a source has always
    // restarted from these.
    m_KeptSettings.Gain = 1.0f;
    m_KeptSettings.Tone = 1.0f;
    m_KeptSettings.Pitch = 1.0f;
    m_KeptSettings.Priority = 1.0f;
    m_KeptSettings.Pan = 0.0f;
    m_Kept3DSettings.HeadRelative = 0;
    m_Kept3DSettings.MuteAfterMaximumDistance = 0;
    // With both cones at 360 degrees no listener is outside them, so the outer gain of 0 silences
    // nobody.
    m_Kept3DSettings.InnerConeAngle = 360.0f;
    m_Kept3DSettings.OuterConeAngle = 360.0f;
    m_Kept3DSettings.OuterConeGain = 0.0f;
    m_Kept3DSettings.MinimumDistance = 1.0f;
    m_Kept3DSettings.MaximumDistance = 2.0f;
    m_Kept3DSettings.Position = NuVector(0.0f, 0.0f, 0.0f);
    m_Kept3DSettings.Velocity = NuVector(0.0f, 0.0f, 0.0f);
    m_Kept3DSettings.OrientationDirection = NuVector(0.0f, 0.0f, 0.0f);
    m_Kept3DSettings.OrientationUp = NuVector(0.0f, 0.0f, 0.0f);
}

void OXWaveSound::RestoreSettings()
{
    if (!m_SoundManager)
        return;
    // Both groups are written whatever the type of the source, unlike the selective reading in
    // CaptureSettings.
    m_SoundManager->ExchangeSourceSettings(m_Source, SourceSettingsMask, &m_KeptSettings, 1);
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_ALL, &m_Kept3DSettings, 1);
}

// ---------------------------------------------------------------------------
// Type and state

OX_WAVESOUND_TYPE OXWaveSound::GetType()
{
    // The answer comes from the source and not from m_State; without a manager it is background.
    return m_SoundManager ? m_SoundManager->GetSourceType(m_Source) : OX_WAVESOUND_BACKGROUND;
}

void OXWaveSound::SetType(OX_WAVESOUND_TYPE type)
{
    if (!m_SoundManager || type == TypeBits())
        return;
    CaptureSettings();
    // RecreateFromFile is given no type, so the new one has to be in m_State before it is called.
    m_State = (m_State & ~OX_WAVESOUND_TYPEMASK) | (static_cast<uint32_t>(type) & OX_WAVESOUND_TYPEMASK);
    // A manager that can change the type in place keeps the source and its data; otherwise the
    // sound is loaded again.
    if (m_SoundManager->GetSupportedFeatures() & OX_SOUND_FEATURE_CHANGETYPEINPLACE)
        m_SoundManager->SetSourceType(m_Source, type);
    else
        RecreateFromFile();
}

void OXWaveSound::SetState(uint32_t state)
{
    // The exclusive or has the streamed bit set only if the two words differ in it. This step
    // changes the bit alone and does not rebuild the source.
    if ((state ^ m_State) & OX_WAVESOUND_STREAMED) {
        CaptureSettings();
        m_State = (m_State & ~OX_WAVESOUND_STREAMED) | (state & OX_WAVESOUND_STREAMED);
    }
    // Comes after the streamed bit, so a source rebuilt for a new type already follows the new
    // streaming choice.
    SetType(static_cast<OX_WAVESOUND_TYPE>(state & OX_WAVESOUND_TYPEMASK));
    constexpr uint32_t taken = OX_WAVESOUND_REWINDONPLAY | OX_WAVESOUND_NOMINIONS;
    // Fade, pause and stop bits in the argument are ignored, as they describe playback in progress
    // and are kept by the playback methods.
    m_State = (m_State & ~taken) | (state & taken);
}

int OXWaveSound::SetFileStreaming(int streamed, int recreate)
{
    const int current = GetFileStreaming();
    // The argument may be any nonzero value, so it is reduced to 0 or 1 before the comparison.
    // With recreate set, the sound is rebuilt even if the mode stays the same.
    if (!recreate && (streamed ? 1 : 0) == current)
        return OX_OK;
    SetBits(OX_WAVESOUND_STREAMED, streamed);
    CaptureSettings();
    // Without recreate only the bit has changed; the present source stays until something else
    // rebuilds it.
    if (!recreate)
        return OX_OK;
    return RecreateFromFile();
}

// A stream needs no call to the manager, because Play runs its ring looped in either mode.
void OXWaveSound::SetLoopMode(int loop)
{
    SetBits(OX_WAVESOUND_LOOPED, loop);
    // A running source takes the new mode at once.
    if (m_SoundManager && m_SoundManager->IsPlaying(m_Source) && !IsStreaming())
        m_SoundManager->Play(this, m_Source, loop);
}

// ---------------------------------------------------------------------------
// Playback

void OXWaveSound::ReportNotPlaying(const char* format)
{
    // The format must take exactly one string, the file name. A missing name is passed as an empty
    // string.
    if (m_Context && m_Source && m_SoundManager && !m_SoundManager->IsPlaying(m_Source))
        m_Context->OutputToConsoleEx(format, m_FileName ? m_FileName : "");
}

void OXWaveSound::Play(float fadeIn, float finalGain)
{
    if (!m_SoundManager)
        return;
    // A missing source is built on demand; if that fails too, Play gives up without touching the
    // fade state.
    if (!m_Source) {
        RecreateFromFile();
        if (!m_Source)
            return;
    }
    // A fade in progress is cancelled first. A fade-out left running would make UpdateFade stop
    // the sound that is being started.
    m_State &= ~(OX_WAVESOUND_FADEIN | OX_WAVESOUND_FADEOUT);
    m_FadeDuration = fadeIn;
    m_FadeElapsed = 0.0f;
    // finalGain counts only together with a fade-in; otherwise it is ignored.
    if (fadeIn > 0.0f) {
        m_State |= OX_WAVESOUND_FADEIN;
        m_Gain = finalGain;
        // ApplyGain instead of SetGain: the source has to start silent while m_Gain keeps the
        // target that UpdateFade scales.
        ApplyGain(0.0f);
    }
    // Only a stopped sound goes back to the beginning here. A paused one goes on from its
    // position.
    if (m_State & OX_WAVESOUND_STOPPED)
        Rewind();
    m_State &= ~OX_WAVESOUND_PAUSED;
    if (IsStreaming()) {
        // The ring always loops; the end of the data is found by counting.
        if (m_Reader && m_Reader->Play() == 0) {
            // The ring is filled before the source starts, so that there is data to play. If the
            // reader's Play returns nonzero, the source is not started.
            WriteDataFromReader();
            m_SoundManager->Play(this, m_Source, 1);
        }
    } else {
        if (m_State & OX_WAVESOUND_REWINDONPLAY) {
            // Needed besides the Rewind above, because this option also restarts a sound that is
            // paused or still playing, when the stopped bit is not set.
            m_SoundManager->SetPlayPosition(m_Source, 0);
            m_State &= ~OX_WAVESOUND_STOPPED;
        }
        m_SoundManager->Play(this, m_Source, GetLoopMode());
    }
    if (playDiagnostics < DiagnosticCalls) {
        ++playDiagnostics;
        ReportNotPlaying("OXError : Play() returned but source is not playing (file '%s')");
    }
}

void OXWaveSound::Stop(float fadeOut)
{
    if (!m_Source)
        return;
    if (fadeOut == 0.0f && m_SoundManager)
        InternalStop();
    if ((m_State & OX_WAVESOUND_FADEIN) && m_FadeDuration > 0.0f) {
        // The fade-out starts from the gain the fade-in has reached.
        m_State &= ~OX_WAVESOUND_FADEIN;
        // For example, a fade-in of 1000 that has reached 250 is at a quarter of the gain.
        // Stop(500) gives a duration of 750 and an elapsed time of 0.75 * 750 = 562.5. UpdateFade
        // then computes 1 - 562.5 / 750 = 0.25, so the gain goes down from there without a jump.
        const float duration = m_FadeElapsed + fadeOut;
        m_FadeElapsed = (m_FadeDuration - m_FadeElapsed) / m_FadeDuration * duration;
        m_FadeDuration = duration;
    } else {
        m_State &= ~OX_WAVESOUND_FADEIN;
        // With no fade-in to take over from, the fade-out starts at m_Gain itself.
        m_FadeDuration = fadeOut;
        m_FadeElapsed = 0.0f;
    }
    // The source keeps playing for now; UpdateFade calls InternalStop when the duration has run
    // out.
    if (m_FadeDuration > 0.0f)
        m_State |= OX_WAVESOUND_FADEOUT;
    m_State &= ~OX_WAVESOUND_PAUSED;
}

void OXWaveSound::InternalStop()
{
    if (m_SoundManager)
        m_SoundManager->Stop(this, m_Source);
    if (m_Reader)
        m_Reader->Stop();
    // Makes the next Play go through Rewind before it starts the source.
    m_State |= OX_WAVESOUND_STOPPED;
}

void OXWaveSound::Pause()
{
    if (m_Reader)
        m_Reader->Pause();
    if (m_SoundManager)
        m_SoundManager->Pause(this, m_Source);
    // Set even if there is neither reader nor manager. IsPlaying does not look at this bit; it
    // asks the manager.
    m_State |= OX_WAVESOUND_PAUSED;
}

void OXWaveSound::Resume()
{
    if (!m_SoundManager)
        return;
    if (IsStreaming()) {
        if (m_Reader) {
            m_Reader->Resume();
            // Looped as in Play, even for a sound that plays once: the end of the ring is not the
            // end of the data.
            m_SoundManager->Play(this, m_Source, 1);
        }
    } else {
        m_SoundManager->Play(this, m_Source, GetLoopMode());
    }
    m_State &= ~OX_WAVESOUND_PAUSED;
}

void OXWaveSound::Rewind()
{
    if (!m_SoundManager || !m_Source)
        return;
    m_SoundManager->SetPlayPosition(m_Source, 0);
    if (IsStreaming()) {
        if (m_Reader)
            m_Reader->Seek(0);
        // The end of a stream is found by counting, so the counters have to go back together with
        // the reader. Old totals would make the new pass seem further along than it is.
        m_WrittenThisPass = 0;
        m_Played = 0;
        m_LastPlayPosition = 0;
        m_WritePosition = -1;
        m_State &= ~OX_WAVESOUND_BLOCKPENDING;
    }
    // The sound is at its start now, so Play has no need to rewind it again.
    m_State &= ~OX_WAVESOUND_STOPPED;
}

int OXWaveSound::IsPlaying() { return m_SoundManager ? m_SoundManager->IsPlaying(m_Source) : 0; }

void OXWaveSound::UpdateFade()
{
    if (!m_SoundManager || !(m_State & (OX_WAVESOUND_FADEIN | OX_WAVESOUND_FADEOUT)))
        return;
    OXTimeManager* time = m_Context ? m_Context->GetTimeManager() : nullptr;
    // Without a time manager no time passes and the fade stands still.
    const float delta = time ? time->GetLastDeltaTime() : 0.0f;
    // The limit keeps the progress from going beyond 1, which would make a fade-out gain negative.
    // With a duration of 400, an elapsed time of 390 and a delta of 20, the result is 400 and the
    // gain ends at exactly 0.
    m_FadeElapsed = std::min(m_FadeElapsed + delta, m_FadeDuration);
    const int fadingIn = (m_State & OX_WAVESOUND_FADEIN) ? 1 : 0;
    // A fade of no duration (from damaged saved state) is at its end at once.
    const float progress = m_FadeDuration > 0.0f ? m_FadeElapsed / m_FadeDuration : 1.0f;
    // m_Gain itself stays unchanged, so a fade-in ends exactly on the gain that was asked for.
    ApplyGain(m_Gain * (fadingIn ? progress : 1.0f - progress));
    if (m_FadeElapsed >= m_FadeDuration) {
        // A finished fade-out stops the sound, while a finished fade-in leaves it playing.
        if (!fadingIn)
            InternalStop();
        m_State &= ~(OX_WAVESOUND_FADEIN | OX_WAVESOUND_FADEOUT);
    }
}

// Starts an extra instance of the sound on a source of its own, so the main source is not
// disturbed, and returns that source. The result is null if the sound has no source, does not
// allow minions, or the manager creates none.
void* OXWaveSound::PlayMinion(int background, OXObject* entity, NuVector* position, NuVector* direction,
                              float minimumDelay)
{
    if (!m_SoundManager || !m_Source || (m_State & OX_WAVESOUND_NOMINIONS))
        return nullptr;
    SoundMinion* minion = m_SoundManager->CreateMinion(m_Source, minimumDelay);
    if (!minion)
        return nullptr;
    // The minion refers to this sound by id, so it holds no pointer that could outlive the sound.
    minion->WaveSound = m_ID;
    const OX_WAVESOUND_TYPE type = m_SoundManager->GetSourceType(m_Source);
    if (background) {
        // The new source is taken to have the type of the main one, so the type is set only when
        // that differs from the one wanted.
        if (type != OX_WAVESOUND_BACKGROUND)
            m_SoundManager->SetSourceType(minion->Source, OX_WAVESOUND_BACKGROUND);
        minion->Entity = 0;
    } else {
        if (type != OX_WAVESOUND_POINT)
            m_SoundManager->SetSourceType(minion->Source, OX_WAVESOUND_POINT);
        OXSourceSettings settings;
        m_SoundManager->ExchangeSourceSettings(m_Source, SourceSettingsMask, &settings, 0);
        m_SoundManager->ExchangeSourceSettings(minion->Source, SourceSettingsMask, &settings, 1);
        minion->Entity = entity ? entity->GetID() : 0;
        minion->Position = position ? *position : NuVector(0.0f, 0.0f, 0.0f);
        // A minion without a given direction faces along the positive z axis.
        minion->Direction = direction ? *direction : NuVector(0.0f, 0.0f, 1.0f);
        OXSource3DSettings spatial;
        m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_ALL, &spatial, 0);
        // The settings just read contain the placement of the main source, which has to be
        // replaced before they are written to the minion. Position and direction are passed on as
        // given; the entity is only recorded in the minion and does not transform them here.
        spatial.Position = minion->Position;
        spatial.OrientationDirection = minion->Direction;
        m_SoundManager->ExchangeSource3DSettings(minion->Source, OX_SOUND_3DSETTINGS_ALL, &spatial, 1);
    }
    // The minion starts at the beginning wherever the main source is at the moment.
    m_SoundManager->SetPlayPosition(minion->Source, 0);
    // The 0 makes the minion play once, whatever the loop mode of the sound.
    m_SoundManager->Play(nullptr, minion, 0);
    if (minionDiagnostics < DiagnosticCalls) {
        ++minionDiagnostics;
        if (m_Context && !m_SoundManager->IsPlaying(minion->Source))
            m_Context->OutputToConsoleEx("OXError : Minion Play() did not start playback (file '%s')",
                                         m_FileName ? m_FileName : "");
    }
    return minion->Source;
}

// ---------------------------------------------------------------------------
// Source settings

void OXWaveSound::ApplyGain(float gain)
{
    if (!m_SoundManager)
        return;
    OXSourceSettings settings;
    settings.Gain = gain;
    // The mask limits the write to the gain, so the other fields of the temporary record do not
    // reach the source.
    m_SoundManager->ExchangeSourceSettings(m_Source, OX_SOUND_SETTINGS_GAIN, &settings, 1);
}

// During a fade the value sent here lasts only until the next UpdateFade, which sends a fraction
// of the new m_Gain instead.
void OXWaveSound::SetGain(float gain)
{
    m_Gain = gain;
    ApplyGain(gain);
}

// Gives the remembered gain and not that of the source, which is lower while a fade is running.
float OXWaveSound::GetGain() { return m_SoundManager ? m_Gain : 0.0f; }

namespace {

// The mask and the member pointer must name the same setting: the mask selects what the manager
// takes, the pointer where the value is put. If they differed, a default value would be sent.
void SetSourceField(OXSoundManager* manager, void* source, uint32_t mask, float OXSourceSettings::*field,
                    float value)
{
    if (!manager)
        return;
    OXSourceSettings settings;
    settings.*field = value;
    manager->ExchangeSourceSettings(source, mask, &settings, 1);
}

// As with SetSourceField, mask and field have to match, or the default of an unread field would be
// returned.
float GetSourceField(OXSoundManager* manager, void* source, uint32_t mask, float OXSourceSettings::*field)
{
    if (!manager)
        return 0.0f;
    OXSourceSettings settings;
    manager->ExchangeSourceSettings(source, mask, &settings, 0);
    return settings.*field;
}

} // namespace

void OXWaveSound::SetPitch(float pitch)
{
    SetSourceField(m_SoundManager, m_Source, OX_SOUND_SETTINGS_PITCH, &OXSourceSettings::Pitch, pitch);
}

float OXWaveSound::GetPitch()
{
    return GetSourceField(m_SoundManager, m_Source, OX_SOUND_SETTINGS_PITCH, &OXSourceSettings::Pitch);
}

void OXWaveSound::SetPan(float pan)
{
    SetSourceField(m_SoundManager, m_Source, OX_SOUND_SETTINGS_PAN, &OXSourceSettings::Pan, pan);
}

float OXWaveSound::GetPan()
{
    return GetSourceField(m_SoundManager, m_Source, OX_SOUND_SETTINGS_PAN, &OXSourceSettings::Pan);
}

void OXWaveSound::SetPriority(float priority)
{
    SetSourceField(m_SoundManager, m_Source, OX_SOUND_SETTINGS_PRIORITY, &OXSourceSettings::Priority, priority);
}

float OXWaveSound::GetPriority()
{
    return GetSourceField(m_SoundManager, m_Source, OX_SOUND_SETTINGS_PRIORITY, &OXSourceSettings::Priority);
}

void OXWaveSound::SetCone(float innerAngle, float outerAngle, float outerGain)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    settings.InnerConeAngle = innerAngle;
    settings.OuterConeAngle = outerAngle;
    settings.OuterConeGain = outerGain;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_CONE, &settings, 1);
}

// Without a manager the outputs are not written, so a caller has to fill them beforehand, as
// SaveSettings does. Null may be passed for values that are not wanted.
void OXWaveSound::GetCone(float* innerAngle, float* outerAngle, float* outerGain)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_CONE, &settings, 0);
    if (innerAngle)
        *innerAngle = settings.InnerConeAngle;
    if (outerAngle)
        *outerAngle = settings.OuterConeAngle;
    if (outerGain)
        *outerGain = settings.OuterConeGain;
}

void OXWaveSound::SetMinMaxDistance(float minimum, float maximum, uint32_t muteAfterMaximum)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    settings.MinimumDistance = minimum;
    settings.MaximumDistance = maximum;
    // Only the low 16 bits survive: 1 stays 1, but 0x10000 would become 0 and turn muting off.
    settings.MuteAfterMaximumDistance = static_cast<uint16_t>(muteAfterMaximum);
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_MINMAXDISTANCE, &settings, 1);
}

void OXWaveSound::GetMinMaxDistance(float* minimum, float* maximum, uint32_t* muteAfterMaximum)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_MINMAXDISTANCE, &settings, 0);
    if (minimum)
        *minimum = settings.MinimumDistance;
    if (maximum)
        *maximum = settings.MaximumDistance;
    if (muteAfterMaximum)
        *muteAfterMaximum = settings.MuteAfterMaximumDistance;
}

void OXWaveSound::SetOrientation(const NuVector& direction, const NuVector& up)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    settings.OrientationDirection = direction;
    settings.OrientationUp = up;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_ORIENTATION, &settings, 1);
}

void OXWaveSound::GetOrientation(NuVector& direction, NuVector& up)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_ORIENTATION, &settings, 0);
    direction = settings.OrientationDirection;
    up = settings.OrientationUp;
}

// The value lasts until the next placement update, since UpdateSound3D sends a velocity of its
// own.
void OXWaveSound::SetVelocity(const NuVector& velocity)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    settings.Velocity = velocity;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_VELOCITY, &settings, 1);
}

void OXWaveSound::GetVelocity(NuVector& velocity)
{
    if (!m_SoundManager)
        return;
    OXSource3DSettings settings;
    m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_VELOCITY, &settings, 0);
    velocity = settings.Velocity;
}

// ---------------------------------------------------------------------------
// Placement in 3D

void OXWaveSound::UpdateSound3D(OXObject* entity, const NuVector& position, const NuVector& direction,
                                float deltaTime)
{
    if (!m_SoundManager)
        return;
    // If there is no entity, or it is not a 3D entity, position and direction are taken as world
    // values.
    OX3dEntity* frame = OX3dEntity::Cast(entity);
    NuVector world = position;
    NuVector orientation = direction;
    if (frame) {
        // The direction goes through TransformVector because it must turn with the entity without
        // picking up its translation.
        frame->Transform(&world, &position);
        frame->TransformVector(&orientation, &direction);
    }
    NuVector velocity(0.0f, 0.0f, 0.0f);
    // deltaTime is in milliseconds and the velocity in units per second: a move of 2 units in 20
    // ms gives 2 / 0.02 = 100. A delta of 0 leaves the velocity at zero, which also avoids
    // dividing by it.
    if (deltaTime > 0.0f)
        velocity = (world - m_LastWorldPosition) * (1.0f / (deltaTime * 0.001f));
    // The limit applies to the squared length, so vectors shorter than about 0.000345 are left as
    // they are. Normalizing a zero vector would divide by zero.
    if (orientation.SquareMagnitude() > 1.1920929e-7f)
        orientation.Normalize();
    OXSource3DSettings settings;
    settings.Position = world;
    settings.Velocity = velocity;
    settings.OrientationDirection = orientation;
    m_SoundManager->ExchangeSource3DSettings(m_Source, PlacementMask, &settings, 1);
    // The starting point for the velocity of the next call. It is stored even if no time has
    // passed, so a sound placed anew does not seem to have raced there.
    m_LastWorldPosition = world;
}

void OXWaveSound::PositionSound(OXObject* entity, NuVector* position, NuVector* direction, int commit)
{
    // A null entity detaches the sound, whereas a null position or direction below keeps the value
    // set before.
    m_AttachedEntity = entity ? entity->GetID() : 0;
    if (position)
        m_Position = *position;
    if (direction)
        m_Direction = *direction;
    m_State |= OX_WAVESOUND_POSITIONED;
    // The delta of 0 makes this a placement and not a movement. Without commit, the new values
    // reach the source at the next UpdatePosition.
    if (commit)
        UpdateSound3D(GetAttachedEntity(), m_Position, m_Direction, 0.0f);
}

void OXWaveSound::UpdatePosition(float deltaTime)
{
    UpdateSound3D(GetAttachedEntity(), m_Position, m_Direction, deltaTime);
}

OXObject* OXWaveSound::GetAttachedEntity()
{
    // The entity is looked up by id on each call, so no pointer to it is kept that its deletion
    // could leave dangling.
    return m_AttachedEntity && m_Context ? m_Context->GetObjectA(m_AttachedEntity) : nullptr;
}

void OXWaveSound::GetSound3DInformation(NuVector& position, NuVector& direction, float& distance)
{
    if (!m_SoundManager)
        return;
    position = m_Position;
    direction = m_Direction;
    OX3dEntity* listener = m_SoundManager->GetListener();
    // Without a listener the position and direction are filled in but distance keeps the caller's
    // value.
    if (!listener)
        return;
    NuVector relative;
    // m_Position is relative to the attached entity, so that entity is passed as the frame to
    // convert from; the result is relative to the listener.
    listener->Transform(&relative, &m_Position, OX3dEntity::Cast(GetAttachedEntity()));
    // This is the squared length: a relative position of (3, 4, 0) gives 25.
    distance = relative.SquareMagnitude();
}

// ---------------------------------------------------------------------------
// Object operations

void OXWaveSound::CheckPostDeletion()
{
    OXSound::CheckPostDeletion();
    // Dropping the id ends further lookups of an entity that is gone.
    if (m_AttachedEntity && !GetAttachedEntity())
        m_AttachedEntity = 0;
}

int OXWaveSound::GetMemoryOccupation() { return OXSound::GetMemoryOccupation() + 224; }

OXERROR OXWaveSound::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXSound::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // Copy takes over the entity id of the original; this lets the context replace it with the id
    // that belongs to the copy.
    context.RemapID(m_AttachedEntity);
    return OX_OK;
}

OXERROR OXWaveSound::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXSound::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    OXWaveSound* source = OXWaveSound::Cast(&sourceObject);
    // Copying a sound onto itself, or from an object of another class, ends here with success
    // after the base part.
    if (!source || source == this)
        return OX_OK;
    // The name was resolved when the original stored it, so SetSoundFileName with its path lookup
    // is not needed.
    StoreFileName(source->m_FileName);
    m_SaveOptions = source->m_SaveOptions;
    m_SoundManager = source->m_SoundManager;
    m_AttachedEntity = source->m_AttachedEntity;
    m_LastWorldPosition = source->m_LastWorldPosition;
    m_Position = source->m_Position;
    m_Direction = source->m_Direction;
    m_WaveFormat = source->m_WaveFormat;
    // The copy builds a source of its own instead of sharing one that two objects would release.
    // If the file cannot be loaded it gets the blank sound.
    Recreate(1);
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Persistence

OXStateChunk* OXWaveSound::SaveSettings(OXStateChunk* chunk)
{
    // LoadSettings reads these values by position, so the order, the unused places included, must
    // stay the same in both methods.
    chunk->WriteIdentifier(SettingsIdentifier);
    chunk->WriteDword(m_State);
    chunk->WriteFloat(GetPriority());
    // Written from the member, because during a fade the gain of the source is only a passing
    // value.
    chunk->WriteFloat(m_Gain);
    chunk->WriteFloat(GetPan());
    chunk->WriteFloat(GetPitch());
    // Three places with no use now, which LoadSettings reads and drops to stay in step.
    for (int unused = 0; unused < 3; ++unused)
        chunk->WriteFloat(0.0f);
    // GetCone leaves these values alone without a manager, and then they are what is saved. The
    // distances below work the same way.
    float inner = 360.0f, outer = 360.0f, outerGain = 0.0f;
    GetCone(&inner, &outer, &outerGain);
    chunk->WriteFloat(inner);
    chunk->WriteFloat(outer);
    chunk->WriteFloat(outerGain);
    float minimum = 10.0f, maximum = 20.0f;
    uint32_t mute = 0;
    GetMinMaxDistance(&minimum, &maximum, &mute);
    chunk->WriteFloat(minimum);
    chunk->WriteFloat(maximum);
    chunk->WriteDword(mute);
    chunk->WriteObject(GetAttachedEntity());
    chunk->WriteBuffer(static_cast<int>(sizeof(NuVector)), &m_Position);
    chunk->WriteBuffer(static_cast<int>(sizeof(NuVector)), &m_Direction);
    chunk->WriteDword(0);
    return chunk;
}

OXStateChunk* OXWaveSound::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXSound::Save(file, flags);
    if (!file && !(flags & StateSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    if (file || (flags & SaveLengthFlag)) {
        chunk->WriteIdentifier(LengthIdentifier);
        chunk->WriteDword(static_cast<uint32_t>(m_Length));
    }
    // Unlike the length, the settings need their flag even when a file is being saved.
    if (flags & SaveSettingsFlag)
        SaveSettings(chunk);
    // A derived class goes on writing after this method returns, so the chunk is closed only for
    // an exact OXWaveSound and otherwise just has its size updated.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

void OXWaveSound::LoadSettings(OXStateChunk* chunk, const char* oldFileName)
{
    const int version = chunk->GetDataVersion();
    // Read first, because Recreate takes the type of the new source from these bits.
    m_State = chunk->ReadDword();
    if (oldFileName)
        SetSoundFileName(oldFileName);
    // The setters below write straight into the source, so it has to exist by then. Recreating it
    // later would also put the captured settings over the loaded ones. The blank sound stands in
    // if the file cannot be loaded.
    Recreate(1);
    SetPriority(chunk->ReadFloat());
    SetGain(chunk->ReadFloat());
    SetPan(chunk->ReadFloat());
    SetPitch(chunk->ReadFloat());
    for (int unused = 0; unused < 3; ++unused)
        chunk->ReadFloat();
    // Read one by one into variables, because C++ does not fix the order in which call arguments
    // are evaluated. They are read for older versions too, so that the values after them are found
    // in the right place.
    const float inner = chunk->ReadFloat();
    const float outer = chunk->ReadFloat();
    const float outerGain = chunk->ReadFloat();
    // Cones saved before version 10 were not what the source used.
    if (version >= 10)
        SetCone(inner, outer, outerGain);
    const float minimum = chunk->ReadFloat();
    const float maximum = chunk->ReadFloat();
    SetMinMaxDistance(minimum, maximum, chunk->ReadDword());
    m_AttachedEntity = chunk->ReadObjectID();
    // These reads fill only the members; the source receives the placement at the next position
    // update.
    chunk->ReadAndFillBuffer(&m_Position, static_cast<int>(sizeof(NuVector)));
    chunk->ReadAndFillBuffer(&m_Direction, static_cast<int>(sizeof(NuVector)));
    chunk->ReadDword();
}

void OXWaveSound::LoadOldSettings(OXStateChunk* chunk, const char* oldFileName)
{
    m_State = chunk->ReadDword();
    if (oldFileName)
        SetSoundFileName(oldFileName);
    // Unlike LoadSettings, this makes no blank sound when the file cannot be loaded.
    RecreateFromFile();
    SetPriority(chunk->ReadFloat());
    // Two values of the version 2 layout that are no longer used, read only to get past them.
    chunk->ReadDword();
    chunk->ReadDword();
    SetGain(chunk->ReadFloat());
    SetPan(chunk->ReadFloat());
    SetPitch(chunk->ReadFloat());
    chunk->ReadFloat();
    // Background sounds of this version stored nothing more.
    if (!m_SoundManager || m_SoundManager->GetSourceType(m_Source) == OX_WAVESOUND_BACKGROUND)
        return;
    chunk->ReadFloat();
    chunk->ReadFloat();
    const float inner = chunk->ReadFloat();
    const float outer = chunk->ReadFloat();
    // A single read may stand inside the call, since the other arguments have been read already.
    SetCone(inner, outer, chunk->ReadFloat());
    const float minimum = chunk->ReadFloat();
    const float maximum = chunk->ReadFloat();
    SetMinMaxDistance(minimum, maximum, chunk->ReadDword());
    m_AttachedEntity = chunk->ReadObjectID();
    chunk->ReadAndFillBuffer(&m_Position, static_cast<int>(sizeof(NuVector)));
    chunk->ReadAndFillBuffer(&m_Direction, static_cast<int>(sizeof(NuVector)));
    chunk->ReadDword();
}

OXERROR OXWaveSound::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXSound::Load(chunk, file);
    XString oldFileName;
    int hasOldFileName = 0;
    if (chunk->SeekIdentifier(OldFileNameIdentifier)) {
        chunk->ReadString(oldFileName);
        // An empty stored name counts as none, so the load does not replace the present name with
        // it.
        hasOldFileName = oldFileName.IsEmpty() ? 0 : 1;
        OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr;
        if (hasOldFileName && !file && paths)
            paths->ResolveFileName(oldFileName, OX_SOUND_PATH_IDX);
    }
    // Points into oldFileName, which therefore has to stay alive and unchanged until the settings
    // are loaded.
    const char* name = hasOldFileName ? oldFileName.CStr() : nullptr;
    if (chunk->SeekIdentifier(LengthIdentifier))
        m_Length = static_cast<int>(chunk->ReadDword());
    // Without a settings section only the source is rebuilt, from the old name if there was one.
    if (!chunk->SeekIdentifier(SettingsIdentifier)) {
        if (name)
            SetSoundFileName(name);
        RecreateFromFile();
        return OX_OK;
    }
    const int version = chunk->GetDataVersion();
    if (version >= 3) {
        LoadSettings(chunk, name);
    } else if (version == 2) {
        LoadOldSettings(chunk, name);
    } else {
        // For versions below 2 the first eight values are skipped and only the ninth, the loop
        // mode, is used.
        for (int index = 0; index < 8; ++index)
            chunk->ReadDword();
        SetLoopMode(static_cast<int>(chunk->ReadDword()));
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* OXWaveSound::CreateInstance(OXContext* context) { return new (std::nothrow) OXWaveSound(context); }

const char* OXWaveSound::GetClassNameA() { return "Wave Sound"; }

void OXWaveSound::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXTYPE_WAVESOUND);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXWaveSound::GetDependencies(int index, int mode) { return OXSound::GetDependencies(index, mode); }

int OXWaveSound::GetDependenciesCount(int mode) { return OXSound::GetDependenciesCount(mode); }

OXWaveSound* OXWaveSound::Cast(OXObject* object)
{
    // Gives null for an object of another class, which Copy relies on to recognise a source it
    // cannot take wave data from.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXWaveSound*>(object) : nullptr;
}
