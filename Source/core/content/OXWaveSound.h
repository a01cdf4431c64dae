#pragma once
// A sampled sound: a file decoded by a sound reader into a source of the
// sound manager, whole for a short sound or streamed through a ring buffer
// refilled while it plays. It fades, loops, can be placed at an entity in 3D
// and fires minions (one-shot duplicates that play over each other).
//
// Entities are kept as object ids and taken as OXObject*: the 3D entity class
// lives in the render engine, and a sound attached to an object whose frame
// it cannot read leaves its 3D position as it is.
#include <cstdint>

#include "NuVector.h"
#include "OXSound.h"
#include "OXSoundManager.h"
#include "OXWaveFormat.h"

class OXSoundReader;

// The parameter type whose value is the id of a wave sound.
constexpr OXGUID OXTYPE_WAVESOUND(0x4BF74E5E, 0x45F409EF);

// State bits; the low three hold the OX_WAVESOUND_TYPE.
constexpr uint32_t OX_WAVESOUND_TYPEMASK = 0x7;
constexpr uint32_t OX_WAVESOUND_LOOPED = 0x8;
constexpr uint32_t OX_WAVESOUND_FADEIN = 0x20;
constexpr uint32_t OX_WAVESOUND_FADEOUT = 0x40;
constexpr uint32_t OX_WAVESOUND_REWINDONPLAY = 0x80;
constexpr uint32_t OX_WAVESOUND_NOMINIONS = 0x100;
constexpr uint32_t OX_WAVESOUND_POSITIONED = 0x1000;
constexpr uint32_t OX_WAVESOUND_STREAMED = 0x2000;
constexpr uint32_t OX_WAVESOUND_BLOCKPENDING = 0x4000;
constexpr uint32_t OX_WAVESOUND_WHOLEINBUFFER = 0x8000;
constexpr uint32_t OX_WAVESOUND_STOPPED = 0x10000;
constexpr uint32_t OX_WAVESOUND_PAUSED = 0x20000;

// A sound opened and decoded away from the sound: the reader, which the
// sound takes over, the bytes already decoded from its start, which the
// sound copies (the caller keeps them), and the settings of a former source.
struct OXDecodedSound
{
    OXSoundReader* Reader = nullptr;
    uint8_t* Preloaded = nullptr;
    int PreloadedSize = 0;
    // Null: the new source keeps the manager's defaults.
    const OXSourceSettings* Settings = nullptr;
    const OXSource3DSettings* Settings3D = nullptr;
    // Out: the milliseconds of the first fill of a streaming source from
    // the reader, when it took one; negative otherwise.
    float ReaderFillMilliseconds = -1.0f;
};

class OXWaveSound : public OXSound
{
public:
    explicit OXWaveSound(OXContext* context, const char* name = nullptr);
    ~OXWaveSound() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // Creation of the source.
    OXERROR Create(int streamed, const char* fileName);
    // An empty source to be filled with WriteData or Lock.
    OXERROR Create(OX_WAVESOUND_TYPE type, OXWaveFormat* format, int size);
    // A source for a sound decoded elsewhere; the file name is left as it
    // is. The reader is the sound's from then on, also on failure.
    OXERROR CreateFromDecoded(OXDecodedSound& decoded);
    OXERROR SetSoundFileName(const char* name);
    OXERROR GetSoundFormat(OXWaveFormat& format);
    OXERROR TryRecreate();
    OXERROR Recreate(int blank);
    void Release();
    void* GetSource() const { return m_Source; }

    // Type and state.
    OX_WAVESOUND_TYPE GetType();
    void SetType(OX_WAVESOUND_TYPE type);
    uint32_t GetState() const { return m_State; }
    void SetState(uint32_t state);

    // Playback.
    void Play(float fadeIn = 0.0f, float finalGain = 1.0f);
    void Stop(float fadeOut = 0.0f);
    void InternalStop();
    void Pause();
    void Resume();
    void Rewind();
    int IsPlaying();
    int IsPaused() const { return (m_State & OX_WAVESOUND_PAUSED) ? 1 : 0; }
    void SetLoopMode(int loop);
    int GetLoopMode() const { return (m_State & OX_WAVESOUND_LOOPED) ? 1 : 0; }
    int SetFileStreaming(int streamed, int recreate = 0);
    int GetFileStreaming() const { return (m_State & OX_WAVESOUND_STREAMED) ? 1 : 0; }
    void UpdateFade();
    void* PlayMinion(int background = 1, OXObject* entity = nullptr, NuVector* position = nullptr,
                     NuVector* direction = nullptr, float minimumDelay = 0.0f);

    // Source settings.
    void SetGain(float gain);
    float GetGain();
    void SetPitch(float pitch);
    float GetPitch();
    void SetPan(float pan);
    float GetPan();
    void SetPriority(float priority);
    float GetPriority();
    void SetCone(float innerAngle, float outerAngle, float outerGain);
    void GetCone(float* innerAngle, float* outerAngle, float* outerGain);
    void SetMinMaxDistance(float minimum, float maximum, uint32_t muteAfterMaximum);
    void GetMinMaxDistance(float* minimum, float* maximum, uint32_t* muteAfterMaximum);
    void SetOrientation(const NuVector& direction, const NuVector& up);
    void GetOrientation(NuVector& direction, NuVector& up);
    void SetVelocity(const NuVector& velocity);
    void GetVelocity(NuVector& velocity);

    // Placement in 3D.
    void PositionSound(OXObject* entity, NuVector* position = nullptr, NuVector* direction = nullptr,
                       int commit = 0);
    void UpdatePosition(float deltaTime);
    void GetPosition(NuVector& position) const { position = m_Position; }
    void GetDirection(NuVector& direction) const { direction = m_Direction; }
    OXObject* GetAttachedEntity();
    void GetSound3DInformation(NuVector& position, NuVector& direction, float& distance);

    // Data.
    OXERROR Lock(int offset, int size, void** firstPointer, uint32_t* firstSize, void** secondPointer,
                 uint32_t* secondSize, OX_WAVESOUND_LOCKMODE mode = 0);
    OXERROR Unlock(void* firstPointer, uint32_t firstSize, void* secondPointer, uint32_t secondSize);
    OXERROR WriteData(uint8_t* data, int size);
    OXERROR WriteDataFromReader();
    void FillWithBlanks(int advance = 0);
    OXERROR SetReader(OXSoundReader* reader);
    OXSoundReader* GetReader() const { return m_Reader; }
    void SetDataToRead(int size) { m_DataSize = size; }
    uint32_t GetPlayPosition();
    int GetSoundLength();
    int GetPlayedMs();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXWaveSound* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    void CaptureSettings();
    void RestoreSettings();
    void ApplyGain(float gain);
    void* ResizeSource(void* oldSource, int copiedBytes, int newSize);
    void UpdateSound3D(OXObject* entity, const NuVector& position, const NuVector& direction, float deltaTime);

    int IsStreaming() const
    {
        return (m_State & (OX_WAVESOUND_STREAMED | OX_WAVESOUND_WHOLEINBUFFER)) == OX_WAVESOUND_STREAMED ? 1 : 0;
    }
    OX_WAVESOUND_TYPE TypeBits() const { return static_cast<OX_WAVESOUND_TYPE>(m_State & OX_WAVESOUND_TYPEMASK); }
    void SetBits(uint32_t bits, int on) { m_State = on ? (m_State | bits) : (m_State & ~bits); }
    // Capture, rebuild from the file, and leave the sound ready to play.
    OXERROR RecreateFromFile();

    // Data steps. A write overruns when it would pass the play cursor over
    // data not played yet; fresh means the ring holds nothing written yet.
    int Overruns(int writePosition, int size, int ringSize, int fresh);
    OXERROR WriteAt(int offset, const uint8_t* data, int size);
    OXERROR WriteBlock(const uint8_t* data, int size, int ringSize);
    void DecodeWholeSound();
    void WritePendingBlock(int ringSize);
    void RefillRing(int ringSize, int advanced);
    void JumpOverSilence(int advanced);
    void RestartLoopedReader();
    void ReleaseReader();
    void ReleaseSourceOnly();
    void ReportNotPlaying(const char* format);
    OXStateChunk* SaveSettings(OXStateChunk* chunk);
    void LoadSettings(OXStateChunk* chunk, const char* oldFileName);
    void LoadOldSettings(OXStateChunk* chunk, const char* oldFileName);

    OXSoundManager* m_SoundManager = nullptr;
    void* m_Source = nullptr;
    uint32_t m_State = OX_WAVESOUND_BACKGROUND;
    OX_ID m_AttachedEntity = 0;
    NuVector m_LastWorldPosition;
    NuVector m_Position;
    NuVector m_Direction = NuVector(0.0f, 0.0f, 1.0f);
    float m_Gain = 1.0f;
    float m_FadeDuration = 0.0f;
    float m_FadeElapsed = 0.0f;
    int m_WritePosition = -1;
    int m_BufferSize = 0;
    OXSoundReader* m_Reader = nullptr; // owned; ended with its Release
    int m_WrittenThisPass = 0;
    int m_DataSize = 0;
    int m_Played = 0;
    uint32_t m_LastPlayPosition = 0;
    int m_Length = 0;
    OXWaveFormat m_WaveFormat;
    OXSourceSettings m_KeptSettings;
    OXSource3DSettings m_Kept3DSettings;
};
