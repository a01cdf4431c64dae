// The sound manager's life: start-up of the device, the frame's work, reset,
// clear and end.
#include "DSoundManager.h"

#include "DSoundUnits.h"
#include "NuMatrix.h"
#include "NuWindow.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"

int32_t DSoundManager::s_SavedPrimaryVolume = 0;
int DSoundManager::s_GlobalGainChanged = 0;

namespace {

// SequenceToBeDeleted, SequenceDeleted, PostProcess, PostClearAll, OnOXInit,
// OnOXEnd, OnOXPlay, OnOXPause, PreLaunchScene and OnOXReset.
constexpr uint32_t ManagerFunctions = 0x53EB;
// The 3D flag is needed to query the listener from this buffer, and the volume flag to read,
// change and restore the global gain.
constexpr uint32_t PrimaryBufferFlags =
    OxPlatform::DSBCAPS_PRIMARYBUFFER | OxPlatform::DSBCAPS_CTRL3D | OxPlatform::DSBCAPS_CTRLVOLUME;
constexpr OX_CLASSID WaveSoundClass = 25;
constexpr uint32_t MessageBoxOk = 0;

// The fields depend on one another: 2 channels of 16 bits make a block of 4 bytes, and 22050
// blocks a second make 88200 bytes. Change them together.
OxPlatform::SoundWaveFormat PreferredPrimaryFormat()
{
    OxPlatform::SoundWaveFormat format;
    format.FormatTag = OxPlatform::WAVE_FORMAT_PCM;
    format.Channels = 2;
    format.SamplesPerSecond = 22050;
    format.AverageBytesPerSecond = 88200;
    format.BlockAlign = 4;
    format.BitsPerSample = 16;
    return format;
}

} // namespace

DSoundManager::ManagerLock::ManagerLock(DSoundManager& manager) : m_Manager(manager)
{
    // The result of entering is kept so that the destructor leaves the mutex only if this lock
    // really entered it.
    if (m_Manager.m_CriticalSectionReady)
        m_Entered = m_Manager.m_CriticalSection.EnterMutex();
}

DSoundManager::ManagerLock::~ManagerLock()
{
    if (m_Entered)
        m_Manager.m_CriticalSection.LeaveMutex();
}

// The flag is declared after the mutex and so is set after the mutex has been built.
DSoundManager::DSoundManager(OXContext* context) : DXSoundManager(context), m_CriticalSectionReady(1) {}

// The device is released by OnOXEnd, which the context sends before it
// deletes its managers; minions are released by a clear, and those that
// are left (the library unloaded while its context lives) go here.
DSoundManager::~DSoundManager()
{
    ReleaseMinions();
    // From here on a ManagerLock no longer enters the mutex, which is about to be destroyed with
    // the other members.
    m_CriticalSectionReady = 0;
}

uint32_t DSoundManager::GetValidFunctionsMask() { return ManagerFunctions; }

void DSoundManager::ConsoleText(const char* text)
{
    if (m_Context && m_Context->IsInInterfaceMode())
        m_Context->OutputToConsole(text, 1);
}

int DSoundManager::IsSoundDisabled() const
{
    return m_Context && (m_Context->GetStartOptions() & OX_START_NOSOUND) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Start-up and end

OXERROR DSoundManager::OnOXInit()
{
    if (IsSoundDisabled())
        return OX_OK;
    ManagerLock lock(*this);
    // On failure StartDevice has already released what it made, so m_Initialized stays as it was
    // and the error can be returned directly.
    const OXERROR started = StartDevice();
    if (started != OX_OK)
        return started;
    OxPlatform::SoundWaveFormat preferred = PreferredPrimaryFormat();
    // A refused format is only a warning: start-up goes on with the format the primary buffer
    // already has.
    if (m_PrimaryBuffer->SetFormat(&preferred) < 0)
        ConsoleText("Warning: Could not set preferred audio format");
    RegisterAttribute();
    // Must follow StartDevice, because creating a source fails while HasDevice is false.
    RecreateWaveSounds();
    // DirectSound requires the looping flag when a primary buffer is played.
    m_PrimaryBuffer->Play(0, 0, OxPlatform::DSBPLAY_LOOPING);
    m_ListenerPlaced = 0;
    m_Initialized = 1;
    return OX_OK;
}

// Builds the device, its cooperative level, the primary buffer and the listener in that order, as
// each step needs the one before. A failure at any step goes through FailStart, which undoes the
// earlier ones.
OXERROR DSoundManager::StartDevice()
{
    OxPlatform::SoundResult result = OxPlatform::DirectSoundCreate(nullptr, &m_DirectSound, nullptr);
    if (result < 0)
        return FailStart(result, "DirectX Sound Engine Initialization Failed", "DirectSoundCreate");
    // DirectSound lets the primary buffer's format be changed only at priority level or above,
    // which OnOXInit does after this.
    result = m_DirectSound->SetCooperativeLevel(m_Context ? m_Context->GetMainWindow() : nullptr,
                                                OxPlatform::DSSCL_PRIORITY);
    if (result < 0)
        return FailStart(result, "DirectX Cooperative Level Failed", "SetCooperativeLevel");
    OxPlatform::SoundBufferDescription description;
    // Neither size nor format is given here, as DirectSound does not take them for a primary
    // buffer; OnOXInit sets the format later.
    description.Flags = PrimaryBufferFlags;
    result = m_DirectSound->CreateSoundBuffer(&description, &m_PrimaryBuffer, nullptr);
    if (result < 0)
        return FailStart(result, "DirectX Primary Buffer Failed", "CreateSoundBuffer(Primary)");
    // Read before this manager can change the volume, so that OnOXReset can put the original back.
    m_PrimaryBuffer->GetVolume(&s_SavedPrimaryVolume);
    result = m_PrimaryBuffer->Query3DListener(&m_Listener3D);
    if (result < 0)
        return FailStart(result, "DirectX Listener Failed", "QueryInterface(Listener)");
    return OX_OK;
}

OXERROR DSoundManager::FailStart(OxPlatform::SoundResult result, const char* warning, const char* call)
{
    // Comes first so that HasDevice is already false while the message box is open and when the
    // error reaches the caller.
    ReleaseDevice();
    if (m_Context && (m_Context->GetStartOptions() & OX_START_SHOWWARNINGS))
        NuMessageBox(m_Context->GetMainWindow(), warning, "Warning", MessageBoxOk);
    return TranslateError(result, call);
}

// Releases in the reverse order of creation and clears each pointer. A partly started device is
// therefore handled, and a second call does nothing.
void DSoundManager::ReleaseDevice()
{
    if (m_Listener3D) {
        m_Listener3D->Release();
        m_Listener3D = nullptr;
    }
    if (m_PrimaryBuffer) {
        m_PrimaryBuffer->Stop();
        m_PrimaryBuffer->Release();
        m_PrimaryBuffer = nullptr;
    }
    if (m_DirectSound) {
        m_DirectSound->Release();
        m_DirectSound = nullptr;
    }
}

template <class Action> void DSoundManager::ForEachWaveSound(Action action)
{
    if (!m_Context)
        return;
    // Count and list are fetched once for the whole walk, so an action should not create or delete
    // wave sounds. A null list is skipped by the loop condition.
    const int count = m_Context->GetObjectsCountByClassID(WaveSoundClass);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(WaveSoundClass);
    for (int index = 0; ids && index < count; ++index)
        if (OXWaveSound* sound = OXWaveSound::Cast(m_Context->GetObjectA(ids[index])))
            action(sound);
}

// Sounds loaded before the device existed get their sources now.
void DSoundManager::RecreateWaveSounds()
{
    ForEachWaveSound([](OXWaveSound* sound) { sound->Recreate(0); });
}

void DSoundManager::ReleaseWaveSounds()
{
    ForEachWaveSound([](OXWaveSound* sound) { sound->Release(); });
}

OXERROR DSoundManager::OnOXEnd()
{
    if (IsSoundDisabled())
        return OX_OK;
    ManagerLock lock(*this);
    // The sounds give up their buffers while the device that made them still exists; ReleaseDevice
    // must stay second.
    ReleaseWaveSounds();
    ReleaseDevice();
    m_Initialized = 0;
    return OX_OK;
}

OXERROR DSoundManager::OnOXReset()
{
    if (!HasDevice())
        return OX_OK;
    ManagerLock lock(*this);
    for (int index = 0; index < m_PlayingSounds.Size(); ++index) {
        OXWaveSound* sound = PlayingSound(index);
        if (sound && sound->GetSource())
            sound->InternalStop();
    }
    // Emptied only after the loop, which needs the list to find the sounds to stop.
    m_PlayingSounds.Clear();
    ReleaseMinions();
    // The volume is touched only if the global gain was changed at some time. The flag stays set,
    // so later resets restore the volume again.
    if (s_GlobalGainChanged)
        m_PrimaryBuffer->SetVolume(s_SavedPrimaryVolume);
    if (m_Listener3D)
        m_Listener3D->CommitDeferredSettings();
    // The next PlaceListener then starts from a velocity of zero instead of measuring a jump from
    // the position before the reset.
    m_ListenerPlaced = 0;
    return OX_OK;
}

OXERROR DSoundManager::PostClearAll()
{
    ManagerLock lock(*this);
    // The base class clears first; its result is kept and returned once this class has dropped its
    // own lists.
    const OXERROR result = DXSoundManager::PostClearAll();
    m_PlayingSounds.Clear();
    ReleaseMinions();
    RegisterAttribute();
    m_ListenerPlaced = 0;
    return result;
}

int DSoundManager::IsInitialized()
{
    ManagerLock lock(*this);
    // Both are checked because the flag records a completed start, while HasDevice looks at the
    // pointers themselves.
    return m_Initialized && HasDevice() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The frame

OXERROR DSoundManager::PostProcess()
{
    if (!HasDevice())
        return OX_OK;
    ManagerLock lock(*this);
    // Both calls must run each frame for their side effects, so their results are stored first and
    // not joined in one condition, where || could skip PlaceMinions.
    const int soundMoved = UpdatePlayingSounds();
    const int minionPlays = PlaceMinions();
    // The listener matters only to 3D sound, so it is not moved in frames where just background
    // sounds play.
    if (soundMoved || minionPlays)
        PlaceListener();
    // PlaceListener's settings are deferred and take effect together here.
    if (m_Listener3D)
        m_Listener3D->CommitDeferredSettings();
    ProcessMinions();
    return OX_OK;
}

int DSoundManager::UpdatePlayingSounds()
{
    OXTimeManager* time = m_Context ? m_Context->GetTimeManager() : nullptr;
    const float deltaTime = time ? time->GetLastDeltaTime() : 0.0f;
    int soundMoved = 0;
    // The index advances only when a sound is kept. Removing entry 1 of three moves the last one
    // into slot 1, which the next pass must examine.
    for (int index = 0; index < m_PlayingSounds.Size();) {
        OXWaveSound* sound = PlayingSound(index);
        if (!sound || !sound->IsPlaying()) {
            m_PlayingSounds.RemoveAt(index);
            continue;
        }
        // A streamed sound needs new data each frame, unless all of it already fits in the buffer.
        if (sound->GetFileStreaming() && !(sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER))
            sound->WriteDataFromReader();
        sound->UpdateFade();
        // Background sounds have no place in the world, so they neither get a position nor cause
        // the listener to be placed.
        if (!(sound->GetType() & OX_WAVESOUND_BACKGROUND)) {
            sound->UpdatePosition(deltaTime);
            soundMoved = 1;
        }
        ++index;
    }
    return soundMoved;
}

void DSoundManager::StartMinionAt(SoundMinion* minion)
{
    OX3dEntity* entity = OX3dEntity::Cast(OXGetObject(minion->Entity));
    // Without an entity LastWorldPosition keeps its old value.
    if (entity)
        entity->Transform(&minion->LastWorldPosition, &minion->Position);
}

int DSoundManager::PlaceMinions()
{
    int minionPlays = 0;
    for (SoundMinion* minion : m_Minions) {
        if (!IsPlaying(minion->Source))
            continue;
        // Set before the entity and the 3D interface are checked, so a playing minion that cannot
        // be placed still causes the listener to be updated.
        minionPlays = 1;
        OX3dEntity* entity = OX3dEntity::Cast(OXGetObject(minion->Entity));
        OxPlatform::DirectSound3DBuffer* spatial = nullptr;
        // The entity is tested first, so no interface is obtained that the continue would leave
        // unreleased.
        if (!entity || BufferOf(minion->Source)->Query3DBuffer(&spatial) < 0)
            continue;
        NuVector world;
        NuVector direction;
        entity->Transform(&world, &minion->Position);
        entity->TransformVector(&direction, &minion->Direction);
        // This is the distance moved since the last placing, not divided by time: going from x =
        // 10 to x = 10.5 gives 0.5.
        const NuVector velocity = world - minion->LastWorldPosition;
        spatial->SetPosition(world.x, world.y, world.z, OxPlatform::DS3D_IMMEDIATE);
        spatial->SetVelocity(velocity.x, velocity.y, velocity.z, OxPlatform::DS3D_IMMEDIATE);
        spatial->SetConeOrientation(direction.x, direction.y, direction.z, OxPlatform::DS3D_IMMEDIATE);
        // Query3DBuffer hands out a counted reference, so each one must be released or the count
        // would grow every frame.
        spatial->Release();
        minion->LastWorldPosition = world;
    }
    return minionPlays;
}

// The listener's velocity is its movement during the frame; until it has
// been placed once it has no previous position and does not move.
void DSoundManager::PlaceListener()
{
    OX3dEntity* listener = GetListener();
    if (!listener || !m_Listener3D)
        return;
    const NuMatrix& world = listener->GetWorldMatrix();
    const NuVector position = world.GetRow(3);
    // On the first placing the previous position is set to the current one, which makes the
    // velocity below zero.
    if (!m_ListenerPlaced) {
        m_PreviousListenerPosition = position;
        m_ListenerPlaced = 1;
    }
    const NuVector velocity = position - m_PreviousListenerPosition;
    m_PreviousListenerPosition = position;
    // The rows of the world matrix serve as axes: row 2 is the front, row 1 the top, and row 3
    // above the position.
    const NuVector front = world.GetRow(2);
    const NuVector top = world.GetRow(1);
    // Deferred, so that position, velocity and orientation change as one when PostProcess commits
    // them, not in three steps.
    m_Listener3D->SetPosition(position.x, position.y, position.z, OxPlatform::DS3D_DEFERRED);
    m_Listener3D->SetVelocity(velocity.x, velocity.y, velocity.z, OxPlatform::DS3D_DEFERRED);
    m_Listener3D->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, OxPlatform::DS3D_DEFERRED);
}
