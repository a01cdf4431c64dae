#pragma once
// The sound manager over DirectSound (our layer over OpenAL Soft): sources
// are DirectSound buffers; the manager creates, duplicates and drives them,
// moves 3D buffers and the listener every frame, and guards the device, the
// playing list and the minions with its critical section.
#include "DXSoundManager.h"
#include "NuMutex.h"
#include "NuVector.h"
#include "OxDirectSound.h"

class DSoundManager : public DXSoundManager
{
public:
    explicit DSoundManager(OXContext* context);
    ~DSoundManager() override;

    uint32_t GetValidFunctionsMask() override;
    OXERROR PostProcess() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXEnd() override;
    OXERROR OnOXReset() override;
    OXERROR PostClearAll() override;

    // The source operations, in the order of the interface.
    uint32_t GetSupportedFeatures() override;
    void* CreateSource(OX_WAVESOUND_TYPE type, OXWaveFormat* format, int size, int streamed) override;
    void* DuplicateSource(void* source) override;
    void ReleaseSource(void* source) override;
    void Play(OXWaveSound* sound, void* source, int loop) override;
    void Pause(OXWaveSound* sound, void* source) override;
    void SetPlayPosition(void* source, int offset) override;
    int GetPlayPosition(void* source) override;
    int IsPlaying(void* source) override;
    OXERROR SetWaveFormat(void* source, OXWaveFormat* format) override;
    OXERROR GetWaveFormat(void* source, OXWaveFormat* format) override;
    int GetSourceSize(void* source) override;
    OXERROR Lock(void* source, int offset, int count, void** firstPointer, int* firstSize, void** secondPointer,
                 int* secondSize, OX_WAVESOUND_LOCKMODE mode) override;
    OXERROR Unlock(void* source, void* firstPointer, int firstSize, void* secondPointer, int secondSize) override;
    void SetSourceType(void* source, OX_WAVESOUND_TYPE type) override;
    OX_WAVESOUND_TYPE GetSourceType(void* source) override;
    void ExchangeSourceSettings(void* source, uint32_t mask, OXSourceSettings* settings, int set) override;
    void ExchangeSource3DSettings(void* source, uint32_t mask, OXSource3DSettings* settings, int set) override;
    void ExchangeListenerSettings(uint32_t mask, OXListenerSettings* settings, int set) override;
    int IsInitialized() override;
    void StopSource(void* source) override;
    void PlaySource(void* source, int loop) override;

    // DirectSound's result as an engine error; in interface mode a failure
    // also goes to the console with the name of the call.
    OXERROR TranslateError(OxPlatform::SoundResult result, const char* call);

protected:
    // Entered only while the critical section was made.
    class ManagerLock
    {
    public:
        explicit ManagerLock(DSoundManager& manager);
        ~ManagerLock();
        ManagerLock(const ManagerLock&) = delete;
        ManagerLock& operator=(const ManagerLock&) = delete;

    private:
        DSoundManager& m_Manager;
        int m_Entered = 0;
    };

    static OxPlatform::DirectSoundBuffer* BufferOf(void* source)
    {
        return static_cast<OxPlatform::DirectSoundBuffer*>(source);
    }
    int HasDevice() const { return m_DirectSound && m_PrimaryBuffer ? 1 : 0; }
    int IsSoundDisabled() const;
    void ConsoleText(const char* text);

    OxPlatform::DirectSoundBuffer* CreateBuffer(const OxPlatform::SoundWaveFormat& format, uint32_t size,
                                                uint32_t flags, uint32_t layerFlags);
    void* DuplicateByHand(OxPlatform::DirectSoundBuffer* source);
    static int CopyBufferData(OxPlatform::DirectSoundBuffer* from, OxPlatform::DirectSoundBuffer* to);
    void SetSourceSettings(OxPlatform::DirectSoundBuffer* buffer, uint32_t mask, const OXSourceSettings& settings);
    void GetSourceSettings(OxPlatform::DirectSoundBuffer* buffer, uint32_t mask, OXSourceSettings& settings);

    // The steps of start-up, the frame and the end.
    OXERROR StartDevice();
    OXERROR FailStart(OxPlatform::SoundResult result, const char* warning, const char* call);
    void ReleaseDevice();
    template <class Action> void ForEachWaveSound(Action action);
    void RecreateWaveSounds();
    void ReleaseWaveSounds();
    int UpdatePlayingSounds();
    int PlaceMinions();
    void PlaceListener();
    // The first world position a minion is heard at: its previous position
    // then, so that its first velocity is its movement during one frame.
    void StartMinionAt(SoundMinion* minion);

    OxPlatform::DirectSound* m_DirectSound = nullptr;
    OxPlatform::DirectSoundBuffer* m_PrimaryBuffer = nullptr;
    OxPlatform::DirectSound3DListener* m_Listener3D = nullptr;
    NuVector m_PreviousListenerPosition;
    // Until the listener is first placed, its previous position is unknown.
    int m_ListenerPlaced = 0;
    int m_Initialized = 0;
    NuMutex m_CriticalSection;
    int m_CriticalSectionReady = 0;

    // One per loaded library: the primary volume found at start-up, and
    // whether the global gain was ever changed (it is never cleared).
    static int32_t s_SavedPrimaryVolume;
    static int s_GlobalGainChanged;
};
