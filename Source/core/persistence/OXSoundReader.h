#pragma once
// A reader of sounds, decoded block by block. Its own operations follow the
// base ones in slot order. The defaults answer failure so that a reader only
// overrides what its format supports.
#include <cstdint>

#include "OXDataReader.h"
#include "OXErrors.h"
#include "OXWaveFormat.h"

// Decode result: the end of the data was reached.
constexpr OXERROR OX_SOUNDREADER_ENDOFDATA = -2;

class OXSoundReader : public OXDataReader
{
public:
    // 0 when the sound file opened.
    virtual OXERROR OpenFile(const char*) { return OXERR_INVALIDOPERATION; }
    // 0: a block is ready; OXERR_BUFFERFULL: nothing ready yet;
    // OX_SOUNDREADER_ENDOFDATA: end of the data; anything else ends the refill.
    virtual OXERROR Decode() { return OX_SOUNDREADER_ENDOFDATA; }
    // The block just decoded, owned by the reader and valid until the next
    // Decode; a null block or a size of 0 counts as no block.
    virtual OXERROR GetDataBuffer(uint8_t** buffer, int* size)
    {
        if (buffer)
            *buffer = nullptr;
        if (size)
            *size = 0;
        return OXERR_INVALIDOPERATION;
    }
    // 0 with the format of the decoded data.
    virtual OXERROR GetWaveFormat(OXWaveFormat*) { return OXERR_INVALIDOPERATION; }
    // Total decoded size in bytes; 0 or less when not known.
    virtual int GetDataSize() { return 0; }
    // Duration in milliseconds; 0 or less when not known.
    virtual int GetDuration() { return 0; }
    // 0 when decoding can go on.
    virtual OXERROR Play() { return OXERR_INVALIDOPERATION; }
    virtual OXERROR Stop() { return OX_OK; }
    virtual OXERROR Pause() { return OX_OK; }
    virtual OXERROR Resume() { return OX_OK; }
    // The next decode starts at this byte of the decoded data.
    virtual OXERROR Seek(int) { return OXERR_INVALIDOPERATION; }
    virtual OXERROR OpenMemory(void*, int) { return OXERR_INVALIDOPERATION; }
};
