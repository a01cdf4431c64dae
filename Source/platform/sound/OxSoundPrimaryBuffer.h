/*
 * Declares a reference-counted sound buffer that implements the DirectSoundBuffer interface over a
 * shared SoundDevice. An instance comes from Create and is then held and let go through AddRef and
 * Release, since the constructor and destructor are private. Besides the reference count it stores
 * only the device, a set of flags and whether it is playing.
 */
#pragma once
// The primary buffer: no data of its own here (OpenAL mixes), only the
// volume of everything heard, a preferred format and, with DSBCAPS_CTRL3D,
// the listener.
#include <atomic>
#include <memory>

#include "OxDirectSound.h"
#include "OxSoundDevice.h"

namespace OxPlatform {

class SoundPrimaryBuffer final : public DirectSoundBuffer
{
public:
    static SoundResult Create(const std::shared_ptr<SoundDevice>& device, const SoundBufferDescription& description,
                              SoundPrimaryBuffer** buffer);

    uint32_t AddRef() override;
    uint32_t Release() override;
    SoundResult Query3DBuffer(DirectSound3DBuffer** buffer) override;
    SoundResult Query3DListener(DirectSound3DListener** listener) override;

    SoundResult GetCaps(SoundBufferCaps* caps) override;
    SoundResult GetFormat(SoundWaveFormat* format, uint32_t size, uint32_t* written) override;
    SoundResult SetFormat(const SoundWaveFormat* format) override;
    SoundResult GetStatus(uint32_t* status) override;
    SoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    SoundResult Stop() override;
    SoundResult SetCurrentPosition(uint32_t position) override;
    SoundResult GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) override;
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** firstPart, uint32_t* firstBytes, void** secondPart,
                     uint32_t* secondBytes, uint32_t flags) override;
    SoundResult Unlock(void* firstPart, uint32_t firstBytes, void* secondPart, uint32_t secondBytes) override;
    SoundResult SetVolume(int32_t volume) override;
    SoundResult GetVolume(int32_t* volume) override;
    SoundResult SetPan(int32_t pan) override;
    SoundResult GetPan(int32_t* pan) override;
    SoundResult SetFrequency(uint32_t frequency) override;
    SoundResult GetFrequency(uint32_t* frequency) override;

private:
    SoundPrimaryBuffer(const std::shared_ptr<SoundDevice>& device, uint32_t flags);
    // Private, so code outside the class can neither delete the object nor put one on the stack.
    ~SoundPrimaryBuffer() override;

    // Starts at 1: the creator already holds a reference and needs no AddRef for it. Atomic, so
    // counts from several threads are not lost.
    std::atomic<uint32_t> m_References{1};
    // Shared ownership keeps the device alive as long as this buffer exists.
    std::shared_ptr<SoundDevice> m_Device;
    uint32_t m_Flags = 0;
    bool m_Playing = false;
};

} // namespace OxPlatform
