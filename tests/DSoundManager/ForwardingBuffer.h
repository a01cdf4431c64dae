/*
 * Wraps one DirectSoundBuffer in another that keeps its own reference count. Calls other than
 * AddRef and Release pass to the inner buffer with their arguments and results unchanged, except
 * that GetFormat first records a size and Lock may fail before it gets there. A test reads or sets
 * the two public fields directly, while the lifetime runs through the reference count.
 */
#pragma once
// A buffer of the test's own around a buffer of the layer: it forwards every
// call, notes the size asked of GetFormat and can refuse to be locked. The
// layer cannot duplicate a buffer it did not make, so the sound manager
// copies one of these by hand.
#include <atomic>

#include "OxDirectSound.h"

class ForwardingBuffer final : public OxPlatform::DirectSoundBuffer
{
public:
    // Takes over the reference held on the inner buffer.
    explicit ForwardingBuffer(OxPlatform::DirectSoundBuffer* inner) : m_Inner(inner) {}

    uint32_t AddRef() override { return ++m_References; }
    uint32_t Release() override
    {
        // The result is kept in a local because m_References is gone once the object is deleted.
        // The atomic decrement lets one caller alone see zero.
        const uint32_t left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }
    OxPlatform::SoundResult Query3DBuffer(OxPlatform::DirectSound3DBuffer** buffer) override
    {
        // The 3D interface comes from the inner buffer, so calls made through it bypass this
        // wrapper.
        return m_Inner->Query3DBuffer(buffer);
    }
    OxPlatform::SoundResult Query3DListener(OxPlatform::DirectSound3DListener** listener) override
    {
        return m_Inner->Query3DListener(listener);
    }
    OxPlatform::SoundResult GetCaps(OxPlatform::SoundBufferCaps* caps) override { return m_Inner->GetCaps(caps); }
    OxPlatform::SoundResult GetFormat(OxPlatform::SoundWaveFormat* format, uint32_t size, uint32_t* written) override
    {
        // Noted before forwarding, so the size is recorded even when the inner call fails; a later
        // call overwrites it.
        m_FormatSizeAsked = size;
        return m_Inner->GetFormat(format, size, written);
    }
    OxPlatform::SoundResult SetFormat(const OxPlatform::SoundWaveFormat* format) override
    {
        return m_Inner->SetFormat(format);
    }
    OxPlatform::SoundResult GetStatus(uint32_t* status) override { return m_Inner->GetStatus(status); }
    OxPlatform::SoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) override
    {
        return m_Inner->Play(reserved, priority, flags);
    }
    OxPlatform::SoundResult Stop() override { return m_Inner->Stop(); }
    OxPlatform::SoundResult SetCurrentPosition(uint32_t position) override
    {
        return m_Inner->SetCurrentPosition(position);
    }
    OxPlatform::SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        return m_Inner->GetCurrentPosition(play, write);
    }
    OxPlatform::SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                                 uint32_t* secondBytes, uint32_t flags) override
    {
        // A refusal returns before the out parameters are touched and does not reach the inner
        // buffer. It lasts until the test sets the field back to zero.
        if (m_RefuseLock)
            return OxPlatform::DSERR_INVALIDCALL;
        return m_Inner->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
    }
    OxPlatform::SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override
    {
        return m_Inner->Unlock(first, firstBytes, second, secondBytes);
    }
    OxPlatform::SoundResult SetVolume(int32_t volume) override { return m_Inner->SetVolume(volume); }
    OxPlatform::SoundResult GetVolume(int32_t* volume) override { return m_Inner->GetVolume(volume); }
    OxPlatform::SoundResult SetPan(int32_t pan) override { return m_Inner->SetPan(pan); }
    OxPlatform::SoundResult GetPan(int32_t* pan) override { return m_Inner->GetPan(pan); }
    OxPlatform::SoundResult SetFrequency(uint32_t frequency) override { return m_Inner->SetFrequency(frequency); }
    OxPlatform::SoundResult GetFrequency(uint32_t* frequency) override { return m_Inner->GetFrequency(frequency); }

    uint32_t m_FormatSizeAsked = 0;
    int m_RefuseLock = 0;

private:
    // Private, so the object must live on the heap and end through Release. It gives back the one
    // inner reference that the constructor took over.
    ~ForwardingBuffer() override { m_Inner->Release(); }

    // Starts at 1 for the creator, who owes one Release.
    std::atomic<uint32_t> m_References{1};
    OxPlatform::DirectSoundBuffer* m_Inner;
};
