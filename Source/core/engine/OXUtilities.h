#pragma once
// Free functions the core shares with the file format, the plug-ins and the
// building blocks. Blocks these functions hand out come from the core's
// allocator and go back through OXDeletePointer, never the caller's own.
#include <cstdint>

#include "NuImageDescEx.h"
#include "OXGUID.h"

class OXObject;
class OXFile;
class OXStateChunk;

// What bitmap readers fill and take. Readers may append fields of their own;
// m_Size covers the whole record.
struct OXBitmapProperties
{
    int32_t m_Size = sizeof(OXBitmapProperties);
    OXGUID m_ReaderGuid;
    char m_Ext[4] = {0, 0, 0, 0}; // extension: up to 3 characters and a terminator
    NuImageDescEx m_Format;
    void* m_Data = nullptr;
};
static_assert(sizeof(OXBitmapProperties) == 88, "bitmap properties are shared by the core and every reader");

// Deflate in the zlib format can expand no byte more than this many times,
// so a declared inflated size above it cannot be honest.
inline constexpr int64_t OXMaximumInflationRatio = 1032;

void* OXPackData(const void* data, int size, int& packedSize, int compressionLevel);
void* OXUnPackData(int unpackedSize, const void* packedData, int packedSize);
uint32_t OXComputeDataCRC(const void* data, int size, uint32_t startValue = 1);

// The engine stores little-endian data and runs on little-endian processors.
constexpr uint16_t OXConvertEndian16(uint16_t value) { return value; }
constexpr uint32_t OXConvertEndian32(uint32_t value) { return value; }
inline void OXConvertEndianArray16(void*, int) {}
inline void OXConvertEndianArray32(void*, int) {}

char* OXStrdup(const char* text);
char* OXStrlwr(char* text);
char* OXStrupr(char* text);
void OXDeletePointer(void* pointer);

OXBitmapProperties* OXCopyBitmapProperties(const OXBitmapProperties* properties);

// One object's state outside any file: its Save and Load with no file.
OXStateChunk* OXSaveObjectState(OXObject* object, uint32_t flags);
int OXReadObjectState(OXObject* object, OXStateChunk* chunk);
// An object's Load from outside data: an allocation the data makes fail is
// the object's error (out of memory), never an exception for the caller.
int OXLoadObjectState(OXObject* object, OXStateChunk* chunk, OXFile* file);
