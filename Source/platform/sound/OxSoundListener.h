#pragma once
// The listener of a 3D primary buffer. Its settings belong to the device;
// deferred ones wait for CommitDeferredSettings, which applies them with
// the 3D buffers' deferred settings in one OpenAL deferred update.
#include <atomic>
#include <memory>

#include "OxDirectSound.h"
#include "OxSoundDevice.h"

namespace OxPlatform {

class SoundListener final : public DirectSound3DListener
{
public:
    // Holds a reference on the primary buffer it came from.
    SoundListener(const std::shared_ptr<SoundDevice>& device, DirectSoundBuffer* primary);

    uint32_t AddRef() override;
    uint32_t Release() override;
    SoundResult SetPosition(float x, float y, float z, uint32_t apply) override;
    SoundResult GetPosition(SoundVector* position) override;
    SoundResult SetVelocity(float x, float y, float z, uint32_t apply) override;
    SoundResult GetVelocity(SoundVector* velocity) override;
    SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                               uint32_t apply) override;
    SoundResult GetOrientation(SoundVector* front, SoundVector* top) override;
    SoundResult SetDistanceFactor(float factor, uint32_t apply) override;
    SoundResult GetDistanceFactor(float* factor) override;
    SoundResult SetDopplerFactor(float factor, uint32_t apply) override;
    SoundResult GetDopplerFactor(float* factor) override;
    SoundResult SetRolloffFactor(float factor, uint32_t apply) override;
    SoundResult GetRolloffFactor(float* factor) override;
    SoundResult CommitDeferredSettings() override;

private:
    ~SoundListener() override;
    // Applies the state now or keeps it for the commit; under the lock.
    SoundResult Changed(uint32_t apply);
    template <class Change> SoundResult Set(uint32_t apply, Change change);
    template <class Value> SoundResult Get(Value* out, Value SoundListenerState::*field);

    std::atomic<uint32_t> m_References{1};
    std::shared_ptr<SoundDevice> m_Device;
    DirectSoundBuffer* m_Primary = nullptr;
};

} // namespace OxPlatform
