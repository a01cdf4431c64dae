/*
 * Makes the device object from which sound buffers are created or duplicated. DirectSoundCreate
 * opens a SoundDevice and wraps it in a SoundObject, which hands that device to the buffers it
 * creates and stops its pump when the last reference goes. Out pointers are set to null before the
 * other arguments are checked, so a refused call does not leave a stale pointer behind.
 */
#include "OxDirectSound.h"

#include <atomic>
#include <memory>
#include <new>

#include "OxSoundBuffer.h"
#include "OxSoundDevice.h"
#include "OxSoundPrimaryBuffer.h"

namespace OxPlatform {

namespace {

class SoundObject final : public DirectSound
{
public:
    explicit SoundObject(std::shared_ptr<SoundDevice> device) : m_Device(std::move(device)) {}

    uint32_t AddRef() override { return ++m_References; }
    uint32_t Release() override
    {
        const uint32_t left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

    SoundResult SetCooperativeLevel(void*, uint32_t level) override
    {
        // The four levels run from 1 to 4 without gaps, so 0 and 5 are refused by the range alone.
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return E_INVALIDARG;
        SoundLayerLock lock(*m_Device);
        m_Device->CooperativeLevel() = level;
        return DS_OK;
    }

    SoundResult CreateSoundBuffer(const SoundBufferDescription* description, DirectSoundBuffer** buffer,
                                  void* outer) override
    {
        if (!buffer)
            return E_INVALIDARG;
        *buffer = nullptr;
        // The caller's Size must equal the 40 bytes of this record, which turns away a description
        // of another layout.
        if (!description || outer || description->Size != sizeof(SoundBufferDescription))
            return E_INVALIDARG;
        if (description->Flags & DSBCAPS_PRIMARYBUFFER) {
            SoundPrimaryBuffer* primary = nullptr;
            const SoundResult result = SoundPrimaryBuffer::Create(m_Device, *description, &primary);
            *buffer = primary;
            return result;
        }
        SoundBuffer* secondary = nullptr;
        const SoundResult result = SoundBuffer::Create(m_Device, *description, &secondary);
        *buffer = secondary;
        return result;
    }

    SoundResult DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** duplicate) override
    {
        if (!duplicate)
            return E_INVALIDARG;
        *duplicate = nullptr;
        if (!original)
            return E_INVALIDARG;
        // The cast gives null for a buffer of another class, and that is reported as an invalid
        // call rather than a bad argument.
        SoundBuffer* secondary = dynamic_cast<SoundBuffer*>(original);
        if (!secondary)
            return DSERR_INVALIDCALL;
        SoundBuffer* made = nullptr;
        const SoundResult result = SoundBuffer::Duplicate(*secondary, &made);
        *duplicate = made;
        return result;
    }

private:
    // As with DirectSound, buffers still held once the device object is
    // gone play no more: nothing of the layer runs on for them.
    ~SoundObject() override { m_Device->StopPump(); }

    // Starts at 1, the reference the creator holds and has to give back with Release.
    std::atomic<uint32_t> m_References{1};
    std::shared_ptr<SoundDevice> m_Device;
};

} // namespace

SoundResult DirectSoundCreate(const void* device, DirectSound** sound, void* outer)
{
    if (!sound)
        return E_INVALIDARG;
    *sound = nullptr;
    if (device || outer)
        return E_INVALIDARG;
    SoundResult result = DS_OK;
    std::shared_ptr<SoundDevice> opened = SoundDevice::Open(&result);
    if (!opened)
        return result;
    // The nothrow form gives null instead of throwing, so running out of memory comes back as a
    // result code.
    SoundObject* made = new (std::nothrow) SoundObject(std::move(opened));
    if (!made)
        return E_OUTOFMEMORY;
    *sound = made;
    return DS_OK;
}

} // namespace OxPlatform
