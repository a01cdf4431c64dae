/*
 * Checks listener settings and writes them into the state held by the device, so every listener of
 * one device reads and changes the same values. Setters go through Set, which locks the layer,
 * lets a small function check and store the value, and then has Changed apply or defer it. Getters
 * return the state as last set, even while it still waits for CommitDeferredSettings.
 */
#include "OxSoundListener.h"

#include <cmath>

namespace OxPlatform {

namespace {

// The upper limit for both the Doppler and the rolloff factor; zero is allowed and turns the
// effect off.
constexpr float MaximumFactor = 10.0f;

bool IsFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

bool IsFactor(float factor) { return std::isfinite(factor) && factor >= 0.0f && factor <= MaximumFactor; }

} // namespace

SoundListener::SoundListener(const std::shared_ptr<SoundDevice>& device, DirectSoundBuffer* primary)
    : m_Device(device), m_Primary(primary)
{
    // Keeps the primary buffer alive for as long as the listener, even if the caller releases the
    // buffer first.
    m_Primary->AddRef();
}

SoundListener::~SoundListener() { m_Primary->Release(); }

uint32_t SoundListener::AddRef() { return ++m_References; }

uint32_t SoundListener::Release()
{
    // The count is copied because the member is gone after the delete.
    const uint32_t left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// An immediate change sends the whole state, so it also applies earlier deferred ones: a deferred
// position followed by an immediate velocity puts both into effect.
SoundResult SoundListener::Changed(uint32_t apply)
{
    if (apply == DS3D_DEFERRED)
        m_Device->DeferListener();
    else
        m_Device->ApplyListener();
    return DS_OK;
}

// The function edits the device's live state, so it must finish its checks before it writes and
// return false with nothing changed.
template <class Change> SoundResult SoundListener::Set(uint32_t apply, Change change)
{
    // The immediate and deferred flags are 0 and 1; anything larger is refused before the lock is
    // taken.
    if (apply > DS3D_DEFERRED)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    if (!change(m_Device->Listener()))
        return E_INVALIDARG;
    return Changed(apply);
}

// The member pointer selects the field, so one body serves every getter of a single value.
template <class Value> SoundResult SoundListener::Get(Value* out, Value SoundListenerState::*field)
{
    if (!out)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    *out = m_Device->Listener().*field;
    return DS_OK;
}

SoundResult SoundListener::SetPosition(float x, float y, float z, uint32_t apply)
{
    return Set(apply, [&](SoundListenerState& state) {
        if (!IsFinite(x, y, z))
            return false;
        state.Position = SoundVector{x, y, z};
        return true;
    });
}

SoundResult SoundListener::GetPosition(SoundVector* position) { return Get(position, &SoundListenerState::Position); }

SoundResult SoundListener::SetVelocity(float x, float y, float z, uint32_t apply)
{
    return Set(apply, [&](SoundListenerState& state) {
        if (!IsFinite(x, y, z))
            return false;
        state.Velocity = SoundVector{x, y, z};
        return true;
    });
}

SoundResult SoundListener::GetVelocity(SoundVector* velocity) { return Get(velocity, &SoundListenerState::Velocity); }

SoundResult SoundListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                          uint32_t apply)
{
    return Set(apply, [&](SoundListenerState& state) {
        // Both vectors are checked before either is stored, so a bad top cannot leave a new front
        // behind.
        if (!IsFinite(frontX, frontY, frontZ) || !IsFinite(topX, topY, topZ))
            return false;
        state.Front = SoundVector{frontX, frontY, frontZ};
        state.Top = SoundVector{topX, topY, topZ};
        return true;
    });
}

SoundResult SoundListener::GetOrientation(SoundVector* front, SoundVector* top)
{
    if (!front || !top)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    *front = m_Device->Listener().Front;
    *top = m_Device->Listener().Top;
    return DS_OK;
}

SoundResult SoundListener::SetDistanceFactor(float factor, uint32_t apply)
{
    return Set(apply, [&](SoundListenerState& state) {
        // Unlike the other factors, zero is refused, since ApplyListener divides the speed of
        // sound by this one.
        if (!std::isfinite(factor) || factor <= 0.0f)
            return false;
        state.DistanceFactor = factor;
        return true;
    });
}

SoundResult SoundListener::GetDistanceFactor(float* factor) { return Get(factor, &SoundListenerState::DistanceFactor); }

SoundResult SoundListener::SetDopplerFactor(float factor, uint32_t apply)
{
    return Set(apply, [&](SoundListenerState& state) {
        if (!IsFactor(factor))
            return false;
        state.DopplerFactor = factor;
        return true;
    });
}

SoundResult SoundListener::GetDopplerFactor(float* factor) { return Get(factor, &SoundListenerState::DopplerFactor); }

SoundResult SoundListener::SetRolloffFactor(float factor, uint32_t apply)
{
    return Set(apply, [&](SoundListenerState& state) {
        if (!IsFactor(factor))
            return false;
        // When applied, the device passes a changed factor on to its registered buffers.
        state.RolloffFactor = factor;
        return true;
    });
}

SoundResult SoundListener::GetRolloffFactor(float* factor) { return Get(factor, &SoundListenerState::RolloffFactor); }

SoundResult SoundListener::CommitDeferredSettings()
{
    SoundLayerLock lock(*m_Device);
    // The commit covers the whole device: the listener's waiting state and that of each registered
    // buffer.
    m_Device->CommitDeferred();
    return DS_OK;
}

} // namespace OxPlatform
