#pragma once
// The engine's abstract sound manager: owns the sound sources of the sound
// device. A manager plug-in implements the source operations; the base keeps
// the listener, the streamed buffer size and the minions (one-shot duplicates
// of a source). Constructed and registered by the implementation.
#include "NuVector.h"
#include "OXBaseManager.h"
#include "OXWaveFormat.h"
#include "XArray.h"

class OX3dEntity;
class OXWaveSound;

constexpr OXGUID SOUND_MANAGER_GUID(0xDCE135F6, 0);

enum OX_WAVESOUND_TYPE : int {
    OX_WAVESOUND_BACKGROUND = 1,
    OX_WAVESOUND_POINT = 2,
};

// Passed through to the implementation; the engine itself only uses 0.
typedef int OX_WAVESOUND_LOCKMODE;

// Bit 0 of GetSupportedFeatures; the other bits are settings mask bits.
constexpr uint32_t OX_SOUND_FEATURE_CHANGETYPEINPLACE = 0x1;

// Settings mask bits.
constexpr uint32_t OX_SOUND_SETTINGS_GAIN = 0x10;
constexpr uint32_t OX_SOUND_SETTINGS_TONE = 0x20;
constexpr uint32_t OX_SOUND_SETTINGS_PITCH = 0x40;
constexpr uint32_t OX_SOUND_SETTINGS_PRIORITY = 0x80;
constexpr uint32_t OX_SOUND_SETTINGS_PAN = 0x100;
constexpr uint32_t OX_SOUND_3DSETTINGS_CONE = 0x1000;
constexpr uint32_t OX_SOUND_3DSETTINGS_MINMAXDISTANCE = 0x2000;
constexpr uint32_t OX_SOUND_3DSETTINGS_POSITION = 0x10000;
constexpr uint32_t OX_SOUND_3DSETTINGS_VELOCITY = 0x20000;
constexpr uint32_t OX_SOUND_3DSETTINGS_ORIENTATION = 0x40000;
constexpr uint32_t OX_SOUND_3DSETTINGS_HEADRELATIVE = 0x80000;
constexpr uint32_t OX_SOUND_3DSETTINGS_ALL = 0xFF000;
constexpr uint32_t OX_SOUND_LISTENERSETTINGS_DISTANCEFACTOR = 0x100000;
constexpr uint32_t OX_SOUND_LISTENERSETTINGS_DOPPLERFACTOR = 0x200000;
constexpr uint32_t OX_SOUND_LISTENERSETTINGS_ROLLOFFFACTOR = 0x400000;
constexpr uint32_t OX_SOUND_LISTENERSETTINGS_GLOBALGAIN = 0x1000000;

// The initialisers are the values the engine puts in the fields it does not mean.
struct OXSourceSettings {
    float Gain = 1.0f;
    float Tone = 1.0f;
    float Pitch = 1.0f; // factor of the recorded rate
    float Priority = 0.5f;
    float Pan = 0.0f; // -1 left to 1 right
};
static_assert(sizeof(OXSourceSettings) == 20, "OXSourceSettings is shared with sound manager plug-ins");

struct OXSource3DSettings {
    uint16_t HeadRelative = 0;
    uint16_t MuteAfterMaximumDistance = 0;
    float InnerConeAngle = 360.0f; // degrees
    float OuterConeAngle = 360.0f;
    float OuterConeGain = 0.0f;
    float MinimumDistance = 10.0f;
    float MaximumDistance = 20.0f;
    NuVector Position;
    NuVector Velocity; // units per second
    NuVector OrientationDirection = NuVector(0.0f, 0.0f, 1.0f);
    NuVector OrientationUp = NuVector(0.0f, 1.0f, 0.0f);
};
static_assert(sizeof(OXSource3DSettings) == 72, "OXSource3DSettings is shared with sound manager plug-ins");

struct OXListenerSettings {
    float DistanceFactor = 1.0f;
    float DopplerFactor = 1.0f;
    float RolloffFactor = 1.0f;
    float GlobalGain = 1.0f;
    // Meaning left to the implementation; callers fill them with 1.0 and 16.
    float ImplementationFactor = 1.0f;
    int32_t ImplementationCount = 16;
};
static_assert(sizeof(OXListenerSettings) == 24, "OXListenerSettings is shared with sound manager plug-ins");

// A temporary duplicate of a source playing a one-shot copy of a wave sound.
struct SoundMinion {
    void* Source = nullptr;
    void* ParentSource = nullptr;
    OX_ID Entity = 0; // 0: not placed in 3D
    OX_ID WaveSound = 0;
    NuVector Position;  // in the entity's frame
    NuVector Direction; // in the entity's frame
    NuVector LastWorldPosition;
    float CreationTime = 0.0f; // absolute time in milliseconds
};

class OXSoundManager : public OXBaseManager
{
public:
    OXSoundManager(OXContext* context, const char* name);
    ~OXSoundManager() override;

    OXERROR PostClearAll() override;
    OXERROR SequenceDeleted(OX_ID* objectIds, int count) override;
    uint32_t GetValidFunctionsMask() override;

    // Every source argument may be 0: the implementation then does nothing and
    // answers 0 (or -1 where an error code is returned).
    virtual uint32_t GetSupportedFeatures() = 0;
    virtual void* CreateSource(OX_WAVESOUND_TYPE type, OXWaveFormat* format, int size, int streamed) = 0;
    virtual void* DuplicateSource(void* source) = 0;
    virtual void ReleaseSource(void* source) = 0;
    // With a null sound, source is a SoundMinion whose source is started.
    virtual void Play(OXWaveSound* sound, void* source, int loop) = 0;
    virtual void Pause(OXWaveSound* sound, void* source) = 0;
    virtual void SetPlayPosition(void* source, int offset) = 0;
    virtual int GetPlayPosition(void* source) = 0;
    virtual void Stop(OXWaveSound* sound, void* source);
    virtual int IsPlaying(void* source) = 0;
    virtual OXERROR SetWaveFormat(void* source, OXWaveFormat* format) = 0;
    virtual OXERROR GetWaveFormat(void* source, OXWaveFormat* format) = 0;
    virtual int GetSourceSize(void* source) = 0;
    // A range past the end of the ring wraps into a second part at its start.
    virtual OXERROR Lock(void* source, int offset, int count, void** firstPointer, int* firstSize,
                         void** secondPointer, int* secondSize, OX_WAVESOUND_LOCKMODE mode) = 0;
    virtual OXERROR Unlock(void* source, void* firstPointer, int firstSize, void* secondPointer, int secondSize) = 0;
    virtual void SetSourceType(void* source, OX_WAVESOUND_TYPE type) = 0;
    virtual OX_WAVESOUND_TYPE GetSourceType(void* source) = 0;
    virtual void ExchangeSourceSettings(void* source, uint32_t mask, OXSourceSettings* settings, int set) = 0;
    virtual void ExchangeSource3DSettings(void* source, uint32_t mask, OXSource3DSettings* settings, int set) = 0;
    virtual void ExchangeListenerSettings(uint32_t mask, OXListenerSettings* settings, int set) = 0;
    virtual void SetListener(OX3dEntity* entity);
    virtual OX3dEntity* GetListener();
    virtual void SetStreamedBufferSize(uint32_t milliseconds);
    virtual uint32_t GetStreamedBufferSize();
    virtual int IsInitialized() = 0;
    virtual void StopSource(void* source) = 0;
    virtual void PlaySource(void* source, int loop) = 0;

    SoundMinion* CreateMinion(void* source, float minimumDelay);
    void ProcessMinions();
    void PauseMinions();
    void ResumeMinions();
    void ReleaseMinions();
    void RegisterAttribute();

protected:
    OX_ID m_Listener = 0;
    uint32_t m_StreamedBufferSize = 2000;
    XArray<SoundMinion*> m_Minions;
    NuVector m_LastListenerPosition;

private:
    float AbsoluteTime() const;
    void ForgetVanishedListener();
    int IsMinionTooRecent(void* source, float minimumDelay, float now) const;
};
