/*
 * Wraps zlib for packing and checksums, and adds small helpers for C strings, bitmap records and
 * the state of a single object. Buffers created here come from mynewarray, and OXDeletePointer
 * returns them through mydeletearray. Failures come back as a null pointer or an OXERR code. The
 * packing side does not report the original size, so a caller has to keep it along with packedSize
 * to unpack later.
 */
#include "OXUtilities.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "NuMemory.h"
#include "OXObject.h"

// The returned buffer has worst-case length; only its first packedSize bytes are the stream. On
// failure packedSize stays 0.
void* OXPackData(const void* data, int size, int& packedSize, int compressionLevel)
{
    packedSize = 0;
    if (!data || size <= 0)
        return nullptr;
    uLongf bound = compressBound(static_cast<uLong>(size));
    // The bound's buffer is handed back as it is: the pages beyond the packed
    // bytes are never touched, and a copy to the exact size would cost a
    // second allocation and pass over every packed byte.
    auto* packed = static_cast<Bytef*>(mynewarray(bound));
    if (!packed)
        return nullptr;
    // compress2 changes bound from the buffer's capacity to the bytes written. A result above the
    // int range is refused, since the cast to packedSize would turn negative.
    if (compress2(packed, &bound, static_cast<const Bytef*>(data), static_cast<uLong>(size), compressionLevel) !=
            Z_OK ||
        bound > 0x7FFFFFFFu) {
        mydeletearray(packed);
        return nullptr;
    }
    packedSize = static_cast<int>(bound);
    return packed;
}

void* OXUnPackData(int unpackedSize, const void* packedData, int packedSize)
{
    if (!packedData || packedSize <= 0 || unpackedSize <= 0)
        return nullptr;
    // Checked before allocating: 10 packed bytes may claim at most 10320. The product is 64-bit
    // because an int would overflow beyond about two million packed bytes.
    if (static_cast<int64_t>(unpackedSize) > static_cast<int64_t>(packedSize) * OXMaximumInflationRatio)
        return nullptr;
    auto* unpacked = static_cast<Bytef*>(mynewarray(static_cast<size_t>(unpackedSize)));
    if (!unpacked)
        return nullptr;
    uLongf produced = static_cast<uLongf>(unpackedSize);
    const int result =
        uncompress(unpacked, &produced, static_cast<const Bytef*>(packedData), static_cast<uLong>(packedSize));
    // A short stream would leave the end of the buffer undefined.
    if (result != Z_OK || produced != static_cast<uLongf>(unpackedSize)) {
        mydeletearray(unpacked);
        return nullptr;
    }
    return unpacked;
}

uint32_t OXComputeDataCRC(const void* data, int size, uint32_t startValue)
{
    // The sum is Adler-32, whose start value is 1. Passing a result back as startValue continues
    // the sum over the next block, and an empty block leaves it unchanged.
    if (!data)
        return 1;
    if (size <= 0)
        return startValue;
    return static_cast<uint32_t>(adler32(startValue, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

char* OXStrdup(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(mynewarray(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

char* OXStrlwr(char* text)
{
    if (!text)
        return nullptr;
    // Works in place on ASCII letters only; other bytes, accented letters included, stay as they
    // are.
    for (char* letter = text; *letter; ++letter)
        if (*letter >= 'A' && *letter <= 'Z')
            *letter = static_cast<char>(*letter - 'A' + 'a');
    return text;
}

char* OXStrupr(char* text)
{
    if (!text)
        return nullptr;
    for (char* letter = text; *letter; ++letter)
        if (*letter >= 'a' && *letter <= 'z')
            *letter = static_cast<char>(*letter - 'a' + 'A');
    return text;
}

void OXDeletePointer(void* pointer)
{
    mydeletearray(pointer);
}

OXBitmapProperties* OXCopyBitmapProperties(const OXBitmapProperties* properties)
{
    // A stated size below the record itself would copy a torn record whose
    // missing fields the reader then reads from beyond the block.
    if (!properties || properties->m_Size < static_cast<int32_t>(sizeof(OXBitmapProperties)) ||
        properties->m_Size >= 256)
        return nullptr;
    void* copy = mynewarray(static_cast<size_t>(properties->m_Size));
    if (!copy)
        return nullptr;
    // A flat copy: m_Data in the copy points at the same pixels as the source.
    std::memcpy(copy, properties, static_cast<size_t>(properties->m_Size));
    return static_cast<OXBitmapProperties*>(copy);
}

OXStateChunk* OXSaveObjectState(OXObject* object, uint32_t flags)
{
    return object ? object->Save(nullptr, flags) : nullptr;
}

int OXReadObjectState(OXObject* object, OXStateChunk* chunk)
{
    if (!object || !chunk)
        return OXERR_INVALIDPARAMETER;
    return OXLoadObjectState(object, chunk, nullptr);
}

int OXLoadObjectState(OXObject* object, OXStateChunk* chunk, OXFile* file)
{
    // Only bad_alloc becomes an error code. The object must not be null here; OXReadObjectState
    // checks that before calling.
    try {
        return object->Load(chunk, file);
    } catch (const std::bad_alloc&) {
        return OXERR_OUTOFMEMORY;
    }
}
