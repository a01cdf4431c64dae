// The sound manager's source operations: DirectSound buffers created,
// duplicated, played, locked and configured, with the engine's linear
// settings turned into DirectSound's units.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DSoundManager.h"
#include "DSoundUnits.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "OXWaveSound.h"

using namespace OxPlatform;

namespace {

// The setting bits honoured: gain, pitch and pan; every 3D bit but the two
// below; the listener's factors and the global gain. Changing a source's
// type in place (bit 0) is not.
constexpr uint32_t SupportedFeatures = 0x057FF150;
// The two sets differ in one flag: background sources can be panned, point sources are placed in
// 3D. DirectSound does not allow both on one buffer. Global focus keeps either kind audible when
// another window is active.
constexpr uint32_t BackgroundFlags =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
constexpr uint32_t PointFlags =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRL3D;
// A copy made by hand lets DirectSound place it anew.
constexpr uint32_t LocationFlags = DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_LOCDEFER;

// Copies field by field, so the two structures need not share a layout. ExtraSize is only a number
// here; any format bytes that follow the structure are not carried over.
SoundWaveFormat ToLayerFormat(const OXWaveFormat& format)
{
    SoundWaveFormat layer;
    layer.FormatTag = format.FormatTag;
    layer.Channels = format.Channels;
    layer.SamplesPerSecond = format.SamplesPerSecond;
    layer.AverageBytesPerSecond = format.AverageBytesPerSecond;
    layer.BlockAlign = format.BlockAlign;
    layer.BitsPerSample = format.BitsPerSample;
    layer.ExtraSize = format.ExtraSize;
    return layer;
}

void FromLayerFormat(const SoundWaveFormat& layer, OXWaveFormat& format)
{
    format.FormatTag = layer.FormatTag;
    format.Channels = layer.Channels;
    format.SamplesPerSecond = layer.SamplesPerSecond;
    format.AverageBytesPerSecond = layer.AverageBytesPerSecond;
    format.BlockAlign = layer.BlockAlign;
    format.BitsPerSample = layer.BitsPerSample;
    format.ExtraSize = layer.ExtraSize;
}

NuVector ToVector(const SoundVector& vector) { return NuVector(vector.x, vector.y, vector.z); }

} // namespace

OXERROR DSoundManager::TranslateError(SoundResult result, const char* call)
{
    // DirectSound failures are negative, so positive codes, which report success with a remark,
    // also become OX_OK.
    if (result >= 0)
        return OX_OK;
    if (m_Context && m_Context->IsInInterfaceMode()) {
        char text[256];
        // A long call name is cut to fit the 256 bytes, with the terminating zero included.
        std::snprintf(text, sizeof(text), "DirectSound Error in %s: 0x%08X", call, static_cast<unsigned>(result));
        m_Context->OutputToConsole(text, 1);
    }
    switch (result) {
    case E_OUTOFMEMORY:
        return OXERR_OUTOFMEMORY;
    case E_INVALIDARG:
        return OXERR_INVALIDPARAMETER;
    case DSERR_BADFORMAT:
        return OXERR_INVALIDFILE;
    // Every other failure, such as a lost buffer, is reported as an invalid operation; only the
    // console text keeps the exact code.
    default:
        return OXERR_INVALIDOPERATION;
    }
}

uint32_t DSoundManager::GetSupportedFeatures() { return SupportedFeatures; }

// ---------------------------------------------------------------------------
// Creation and duplication

DirectSoundBuffer* DSoundManager::CreateBuffer(const SoundWaveFormat& format, uint32_t size, uint32_t flags,
                                               uint32_t layerFlags)
{
    // Uses m_DirectSound without a check, so callers must have tested HasDevice first, as
    // CreateSource and DuplicateSource do.
    SoundBufferDescription description;
    description.Flags = flags;
    description.BufferBytes = size;
    description.LayerFlags = layerFlags;
    description.Format = &format;
    DirectSoundBuffer* buffer = nullptr;
    const SoundResult result = m_DirectSound->CreateSoundBuffer(&description, &buffer, nullptr);
    if (result < 0) {
        TranslateError(result, "CreateSoundBuffer");
        return nullptr;
    }
    return buffer;
}

void* DSoundManager::CreateSource(OX_WAVESOUND_TYPE type, OXWaveFormat* format, int size, int streamed)
{
    // Bad arguments return null silently, while the two states below, which a user can do
    // something about, are explained on the console.
    if (!format || size == 0)
        return nullptr;
    if (IsSoundDisabled()) {
        ConsoleText("Cannot create sound: Sound disabled");
        return nullptr;
    }
    if (!HasDevice()) {
        ConsoleText("Cannot create sound: Sound manager not initialized");
        return nullptr;
    }
    const SoundWaveFormat layerFormat = ToLayerFormat(*format);
    // Only the background type gets the pan flags; any other type value makes a 3D buffer. A
    // streamed source is also marked as a ring for the layer.
    DirectSoundBuffer* buffer =
        CreateBuffer(layerFormat, static_cast<uint32_t>(size), type == OX_WAVESOUND_BACKGROUND ? BackgroundFlags : PointFlags,
                     streamed ? OXSOUND_BUFFER_STREAMEDRING : 0);
    if (!buffer)
        return nullptr;
    // Starts the buffer at the format's own rate, which is the rate SetSourceSettings and
    // GetSourceSettings treat as pitch 1.
    const SoundResult result = buffer->SetFrequency(layerFormat.SamplesPerSecond);
    if (result < 0) {
        // The buffer is not returned on this path, so its only reference has to be dropped here.
        buffer->Release();
        TranslateError(result, "SetFrequency");
        return nullptr;
    }
    // The caller now holds the reference and gives it back through ReleaseSource.
    return buffer;
}

// Tries DirectSound's own duplication first, in which the duplicate shares the sample memory of
// the original. If that fails, DuplicateByHand makes a separate buffer with its own data.
void* DSoundManager::DuplicateSource(void* source)
{
    if (!source || !HasDevice())
        return nullptr;
    DirectSoundBuffer* duplicate = nullptr;
    if (m_DirectSound->DuplicateSoundBuffer(BufferOf(source), &duplicate) >= 0 && duplicate)
        return duplicate;
    return DuplicateByHand(BufferOf(source));
}

void* DSoundManager::DuplicateByHand(DirectSoundBuffer* source)
{
    SoundWaveFormat format;
    SoundBufferCaps caps;
    // Both the format and the size are needed to create the copy, so failing to read either ends
    // the attempt before anything is allocated.
    if (source->GetFormat(&format, sizeof(format), nullptr) < 0 || source->GetCaps(&caps) < 0)
        return nullptr;
    // The remaining flags are kept, so the copy has the same controls as the source. The layer
    // flags are 0, so it is not marked as a streamed ring.
    DirectSoundBuffer* copy = CreateBuffer(format, caps.BufferBytes, caps.Flags & ~LocationFlags, 0);
    if (!copy)
        return nullptr;
    // Volume, pan and frequency are copied as far as they can be read. A failure leaves the copy's
    // default and does not end the duplication; a 3D source has no pan, for example.
    int32_t volume = 0;
    if (source->GetVolume(&volume) >= 0)
        copy->SetVolume(volume);
    int32_t pan = 0;
    if (source->GetPan(&pan) >= 0)
        copy->SetPan(pan);
    uint32_t frequency = 0;
    if (source->GetFrequency(&frequency) >= 0)
        copy->SetFrequency(frequency);
    DirectSound3DBuffer* sourceSpatial = nullptr;
    DirectSound3DBuffer* copySpatial = nullptr;
    // The copy is queried only if the source has a 3D interface, so for a background buffer both
    // pointers stay null and this step is skipped.
    if (source->Query3DBuffer(&sourceSpatial) >= 0 && copy->Query3DBuffer(&copySpatial) >= 0) {
        Sound3DBufferParameters parameters;
        if (sourceSpatial->GetAllParameters(&parameters) >= 0)
            copySpatial->SetAllParameters(&parameters, DS3D_IMMEDIATE);
    }
    // Each pointer is released on its own, because the source's query may succeed where the copy's
    // fails.
    if (sourceSpatial)
        sourceSpatial->Release();
    if (copySpatial)
        copySpatial->Release();
    // A copy whose data cannot be read would play silence or garbage.
    if (!CopyBufferData(source, copy)) {
        // The copy has not been handed to anyone yet, so it is released here before null is
        // returned.
        copy->Release();
        return nullptr;
    }
    return copy;
}

// Locks both buffers whole, copies part by part and returns 1, or returns 0 if either lock fails.
// Whatever has been locked is unlocked on each path.
int DSoundManager::CopyBufferData(DirectSoundBuffer* from, DirectSoundBuffer* to)
{
    void* fromParts[2] = {};
    uint32_t fromSizes[2] = {};
    // With the entire-buffer flag DirectSound ignores the size argument, so 0 locks everything.
    if (from->Lock(0, 0, &fromParts[0], &fromSizes[0], &fromParts[1], &fromSizes[1], DSBLOCK_ENTIREBUFFER) < 0)
        return 0;
    void* toParts[2] = {};
    uint32_t toSizes[2] = {};
    if (to->Lock(0, 0, &toParts[0], &toSizes[0], &toParts[1], &toSizes[1], DSBLOCK_ENTIREBUFFER) < 0) {
        // The source is already locked at this point and must not stay so; the zero sizes say that
        // nothing was written to it.
        from->Unlock(fromParts[0], 0, fromParts[1], 0);
        return 0;
    }
    uint32_t copied[2] = {};
    for (int part = 0; part < 2; ++part) {
        // Limits the copy to the smaller part, in case the two buffers differ in size: 4096 bytes
        // against 4000 copies 4000.
        copied[part] = std::min(fromSizes[part], toSizes[part]);
        if (copied[part] && fromParts[part] && toParts[part])
            std::memcpy(toParts[part], fromParts[part], copied[part]);
    }
    // The target reports the bytes written, so that they are taken over; the source was only read
    // and reports 0.
    to->Unlock(toParts[0], copied[0], toParts[1], copied[1]);
    from->Unlock(fromParts[0], 0, fromParts[1], 0);
    return 1;
}

void DSoundManager::ReleaseSource(void* source)
{
    if (!source)
        return;
    // Stopping comes first, because Release may free the buffer and the pointer must not be used
    // after it.
    BufferOf(source)->Stop();
    BufferOf(source)->Release();
}

// ---------------------------------------------------------------------------
// Playing

void DSoundManager::Play(OXWaveSound* sound, void* source, int loop)
{
    if (!source)
        return;
    // A sound means that source is a DirectSound buffer. The sound also joins the playing list,
    // which is how PostProcess finds it for streaming, fades and movement.
    if (sound) {
        AddPlayingSound(sound);
        PlaySource(source, loop);
        return;
    }
    // Without a sound, source must point to a SoundMinion and not to a buffer. A plain buffer
    // passed with a null sound would be misread by this cast; PlaySource is the call for that.
    SoundMinion* minion = static_cast<SoundMinion*>(source);
    if (!minion->Source)
        return;
    // Done before playing, so that PlaceMinions measures its first movement from where the minion
    // starts and not from an old position.
    StartMinionAt(minion);
    PlaySource(minion->Source, loop);
}

// DirectSound keeps the play position of a stopped buffer.
void DSoundManager::Pause(OXWaveSound*, void* source)
{
    if (source)
        StopSource(source);
}

void DSoundManager::SetPlayPosition(void* source, int offset)
{
    // A negative offset is ignored, as the cast to unsigned would turn -1 into 4294967295.
    if (source && offset >= 0)
        BufferOf(source)->SetCurrentPosition(static_cast<uint32_t>(offset));
}

int DSoundManager::GetPlayPosition(void* source)
{
    uint32_t play = 0;
    // A null source and a failed read both answer 0, which a caller cannot tell from a source at
    // its beginning.
    if (!source || BufferOf(source)->GetCurrentPosition(&play, nullptr) < 0)
        return 0;
    return static_cast<int>(play);
}

int DSoundManager::IsPlaying(void* source)
{
    uint32_t status = 0;
    // A status that cannot be read counts as not playing, so PlaceMinions skips such a minion.
    if (!source || BufferOf(source)->GetStatus(&status) < 0)
        return 0;
    return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

void DSoundManager::StopSource(void* source)
{
    if (source)
        BufferOf(source)->Stop();
}

void DSoundManager::PlaySource(void* source, int loop)
{
    // Playing goes on from the buffer's current position, so a paused source resumes. To start
    // again from the beginning, call SetPlayPosition with 0 first.
    if (source)
        BufferOf(source)->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
}

// ---------------------------------------------------------------------------
// Format, size and data

OXERROR DSoundManager::SetWaveFormat(void* source, OXWaveFormat* format)
{
    if (!source)
        return OXERR_INVALIDPARAMETER;
    // A null format is passed on, so that DirectSound's own answer decides the result and reaches
    // the console like other errors.
    if (!format)
        return TranslateError(BufferOf(source)->SetFormat(nullptr), "SetWaveFormat");
    const SoundWaveFormat layerFormat = ToLayerFormat(*format);
    return TranslateError(BufferOf(source)->SetFormat(&layerFormat), "SetWaveFormat");
}

OXERROR DSoundManager::GetWaveFormat(void* source, OXWaveFormat* format)
{
    if (!source)
        return OXERR_INVALIDPARAMETER;
    // Goes through TranslateError instead of returning at once, so that the mistake also shows on
    // the console in interface mode; the result is OXERR_INVALIDPARAMETER.
    if (!format)
        return TranslateError(E_INVALIDARG, "GetWaveFormat");
    SoundWaveFormat layerFormat;
    const SoundResult result = BufferOf(source)->GetFormat(&layerFormat, sizeof(OXWaveFormat), nullptr);
    // The caller's structure is filled only after a successful read and is otherwise left
    // unchanged.
    if (result >= 0)
        FromLayerFormat(layerFormat, *format);
    return TranslateError(result, "GetWaveFormat");
}

int DSoundManager::GetSourceSize(void* source)
{
    SoundBufferCaps caps;
    if (!source || BufferOf(source)->GetCaps(&caps) < 0)
        return 0;
    return static_cast<int>(caps.BufferBytes);
}

// Opens a range of the buffer for access, split in two where it wraps past the end. In a buffer of
// 1000 bytes, 300 bytes from offset 900 give a first part of 100 and a second of 200 at the start.
// Each successful lock needs a matching Unlock.
OXERROR DSoundManager::Lock(void* source, int offset, int count, void** firstPointer, int* firstSize,
                            void** secondPointer, int* secondSize, OX_WAVESOUND_LOCKMODE mode)
{
    if (!source || !firstPointer || !firstSize)
        return OXERR_INVALIDPARAMETER;
    uint32_t first = 0;
    uint32_t second = 0;
    // The mode is passed on as a number, so OX_WAVESOUND_LOCKMODE values must match DirectSound's
    // lock flags. Without a second pointer its size is not requested either, and a caller then
    // gets only the part before the wrap.
    const SoundResult result =
        BufferOf(source)->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(count), firstPointer, &first,
                               secondPointer, secondPointer ? &second : nullptr, static_cast<uint32_t>(mode));
    if (result >= 0) {
        *firstSize = static_cast<int>(first);
        // The size is 0 when the range did not wrap or no second pointer was given. On failure
        // neither size is written.
        if (secondSize)
            *secondSize = static_cast<int>(second);
    }
    return TranslateError(result, "Lock");
}

OXERROR DSoundManager::Unlock(void* source, void* firstPointer, int firstSize, void* secondPointer, int secondSize)
{
    if (!source)
        return OXERR_INVALIDPARAMETER;
    // Takes the pointers that Lock returned; the sizes are the bytes actually written to each
    // part, which may be fewer than were locked.
    return TranslateError(BufferOf(source)->Unlock(firstPointer, static_cast<uint32_t>(firstSize), secondPointer,
                                                   static_cast<uint32_t>(secondSize)),
                          "Unlock");
}

// ---------------------------------------------------------------------------
// Type and settings

void DSoundManager::SetSourceType(void* source, OX_WAVESOUND_TYPE)
{
    // The type follows from the flags a buffer was created with, so the request only produces a
    // warning and the source keeps its type.
    if (source)
        ConsoleText("Warning: DirectX SoundManager doesn't support on-the-fly type changes");
}

OX_WAVESOUND_TYPE DSoundManager::GetSourceType(void* source)
{
    if (!source)
        return static_cast<OX_WAVESOUND_TYPE>(0);
    SoundBufferCaps caps;
    // The type is not stored but read back from the 3D flag, which CreateSource sets for each type
    // except background. If the capabilities cannot be read, the answer is background.
    if (BufferOf(source)->GetCaps(&caps) >= 0 && (caps.Flags & DSBCAPS_CTRL3D))
        return OX_WAVESOUND_POINT;
    return OX_WAVESOUND_BACKGROUND;
}

void DSoundManager::SetSourceSettings(DirectSoundBuffer* buffer, uint32_t mask, const OXSourceSettings& settings)
{
    if (mask & OX_SOUND_SETTINGS_GAIN)
        buffer->SetVolume(GainToVolume(settings.Gain));
    if (mask & OX_SOUND_SETTINGS_PITCH) {
        SoundWaveFormat format;
        // Pitch scales the format's rate and not the current frequency, so setting it twice does
        // not multiply: 1.5 on a 22050 Hz format gives 33075 both times.
        if (buffer->GetFormat(&format, sizeof(format), nullptr) >= 0)
            buffer->SetFrequency(TruncateToDword(static_cast<float>(format.SamplesPerSecond) * settings.Pitch));
    }
    // Point sources are created without pan control, so the setting is skipped for them.
    if ((mask & OX_SOUND_SETTINGS_PAN) && GetSourceType(buffer) == OX_WAVESOUND_BACKGROUND)
        buffer->SetPan(PanToDirectSoundPan(settings.Pan));
}

// A value whose read fails is left as the caller had it.
void DSoundManager::GetSourceSettings(DirectSoundBuffer* buffer, uint32_t mask, OXSourceSettings& settings)
{
    if (mask & OX_SOUND_SETTINGS_GAIN) {
        int32_t volume = 0;
        if (buffer->GetVolume(&volume) >= 0)
            settings.Gain = VolumeToGain(volume);
    }
    if (mask & OX_SOUND_SETTINGS_PITCH) {
        SoundWaveFormat format;
        uint32_t frequency = 0;
        // The reverse of setting: 33075 over a format rate of 22050 gives 1.5. The last condition
        // prevents a division by zero.
        if (buffer->GetFormat(&format, sizeof(format), nullptr) >= 0 && buffer->GetFrequency(&frequency) >= 0 &&
            format.SamplesPerSecond)
            settings.Pitch = static_cast<float>(frequency) / static_cast<float>(format.SamplesPerSecond);
    }
    if (mask & OX_SOUND_SETTINGS_PAN) {
        int32_t pan = 0;
        // Reading fails on a buffer without pan control, so for a point source the caller's pan
        // stays as it was.
        if (buffer->GetPan(&pan) >= 0)
            settings.Pan = DirectSoundPanToPan(pan);
    }
}

void DSoundManager::ExchangeSourceSettings(void* source, uint32_t mask, OXSourceSettings* settings, int set)
{
    if (!source || !settings)
        return;
    // One call serves both directions: a nonzero set applies the masked settings to the buffer,
    // zero fills them in from it.
    if (set)
        SetSourceSettings(BufferOf(source), mask, *settings);
    else
        GetSourceSettings(BufferOf(source), mask, *settings);
}

void DSoundManager::ExchangeSource3DSettings(void* source, uint32_t mask, OXSource3DSettings* settings, int set)
{
    DirectSound3DBuffer* spatial = nullptr;
    // A background buffer has no 3D interface, so the call ends here with the settings untouched.
    // The pointers are checked first, because the query needs a source.
    if (!source || !settings || BufferOf(source)->Query3DBuffer(&spatial) < 0 || !spatial)
        return;
    if (set) {
        if (mask & OX_SOUND_3DSETTINGS_CONE) {
            // DirectSound takes cone angles in whole degrees, so 45.7 is applied as 45 and is read
            // back as 45.
            spatial->SetConeAngles(TruncateToDword(settings->InnerConeAngle), TruncateToDword(settings->OuterConeAngle),
                                   DS3D_IMMEDIATE);
            spatial->SetConeOutsideVolume(GainToVolume(settings->OuterConeGain), DS3D_IMMEDIATE);
        }
        if (mask & OX_SOUND_3DSETTINGS_MINMAXDISTANCE) {
            spatial->SetMinDistance(settings->MinimumDistance, DS3D_IMMEDIATE);
            spatial->SetMaxDistance(settings->MaximumDistance, DS3D_IMMEDIATE);
        }
        // These references only shorten the calls below; a vector is used only when its mask bit
        // is set.
        const NuVector& position = settings->Position;
        const NuVector& velocity = settings->Velocity;
        const NuVector& direction = settings->OrientationDirection;
        if (mask & OX_SOUND_3DSETTINGS_POSITION)
            spatial->SetPosition(position.x, position.y, position.z, DS3D_IMMEDIATE);
        if (mask & OX_SOUND_3DSETTINGS_VELOCITY)
            spatial->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_IMMEDIATE);
        if (mask & OX_SOUND_3DSETTINGS_ORIENTATION)
            spatial->SetConeOrientation(direction.x, direction.y, direction.z, DS3D_IMMEDIATE);
        // In head-relative mode DirectSound takes the position as an offset from the listener, not
        // as a point in the world.
        if (mask & OX_SOUND_3DSETTINGS_HEADRELATIVE)
            spatial->SetMode(settings->HeadRelative ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL, DS3D_IMMEDIATE);
    } else {
        if (mask & OX_SOUND_3DSETTINGS_CONE) {
            uint32_t inside = 0;
            uint32_t outside = 0;
            // Angles and outside volume are read separately, so one can be filled in even if the
            // other fails.
            if (spatial->GetConeAngles(&inside, &outside) >= 0) {
                settings->InnerConeAngle = static_cast<float>(inside);
                settings->OuterConeAngle = static_cast<float>(outside);
            }
            int32_t volume = 0;
            if (spatial->GetConeOutsideVolume(&volume) >= 0)
                settings->OuterConeGain = VolumeToGain(volume);
        }
        if (mask & OX_SOUND_3DSETTINGS_MINMAXDISTANCE) {
            spatial->GetMinDistance(&settings->MinimumDistance);
            spatial->GetMaxDistance(&settings->MaximumDistance);
        }
        uint32_t mode = 0;
        if ((mask & OX_SOUND_3DSETTINGS_HEADRELATIVE) && spatial->GetMode(&mode) >= 0)
            settings->HeadRelative = mode == DS3DMODE_HEADRELATIVE ? 1 : 0;
        // One vector serves the three reads. It is copied only after the read in the same
        // condition succeeds, so a value left from an earlier read is not passed on.
        SoundVector vector;
        if ((mask & OX_SOUND_3DSETTINGS_POSITION) && spatial->GetPosition(&vector) >= 0)
            settings->Position = ToVector(vector);
        if ((mask & OX_SOUND_3DSETTINGS_VELOCITY) && spatial->GetVelocity(&vector) >= 0)
            settings->Velocity = ToVector(vector);
        if ((mask & OX_SOUND_3DSETTINGS_ORIENTATION) && spatial->GetConeOrientation(&vector) >= 0)
            settings->OrientationDirection = ToVector(vector);
    }
    // Returns the reference taken by Query3DBuffer for both directions; an early return added
    // above would have to release it too.
    spatial->Release();
}

void DSoundManager::ExchangeListenerSettings(uint32_t mask, OXListenerSettings* settings, int set)
{
    if (!m_Listener3D || !settings)
        return;
    if (set) {
        // Applied at once, unlike the deferred placing in PlaceListener, so a change does not wait
        // for the next commit.
        if (mask & OX_SOUND_LISTENERSETTINGS_DISTANCEFACTOR)
            m_Listener3D->SetDistanceFactor(settings->DistanceFactor, DS3D_IMMEDIATE);
        if (mask & OX_SOUND_LISTENERSETTINGS_DOPPLERFACTOR)
            m_Listener3D->SetDopplerFactor(settings->DopplerFactor, DS3D_IMMEDIATE);
        if (mask & OX_SOUND_LISTENERSETTINGS_ROLLOFFFACTOR)
            m_Listener3D->SetRolloffFactor(settings->RolloffFactor, DS3D_IMMEDIATE);
        // The global gain is the primary buffer's volume and not a listener property, hence the
        // separate check for that buffer.
        if ((mask & OX_SOUND_LISTENERSETTINGS_GLOBALGAIN) && m_PrimaryBuffer) {
            m_PrimaryBuffer->SetVolume(GainToVolume(settings->GlobalGain));
            // Tells OnOXReset that the volume saved at start-up has to be put back.
            s_GlobalGainChanged = 1;
        }
        return;
    }
    if (mask & OX_SOUND_LISTENERSETTINGS_DISTANCEFACTOR)
        m_Listener3D->GetDistanceFactor(&settings->DistanceFactor);
    if (mask & OX_SOUND_LISTENERSETTINGS_DOPPLERFACTOR)
        m_Listener3D->GetDopplerFactor(&settings->DopplerFactor);
    if (mask & OX_SOUND_LISTENERSETTINGS_ROLLOFFFACTOR)
        m_Listener3D->GetRolloffFactor(&settings->RolloffFactor);
    int32_t volume = 0;
    // Converted back from DirectSound's volume units, and left as the caller had it if the volume
    // cannot be read.
    if ((mask & OX_SOUND_LISTENERSETTINGS_GLOBALGAIN) && m_PrimaryBuffer && m_PrimaryBuffer->GetVolume(&volume) >= 0)
        settings->GlobalGain = VolumeToGain(volume);
}
