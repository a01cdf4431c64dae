#pragma once
// A reader of pictures. Its own operations follow the base ones in slot
// order. Properties records a reader hands out stay its own; blocks it hands
// out (pixels, palettes, encoded files) go back through FreeMemory. The
// defaults answer failure so that a reader only overrides what it supports.
#include "OXDataReader.h"
#include "OXUtilities.h"

class OXBitmapReader : public OXDataReader
{
public:
    // Non-zero when a picture saved with these properties keeps its alpha.
    virtual int KeepsAlpha(OXBitmapProperties*) { return 0; }
    // Stores the reader's own default save properties (or null) in *properties.
    virtual void GetDefaultSaveProperties(OXBitmapProperties** properties)
    {
        if (properties)
            *properties = nullptr;
    }
    virtual void Reserved() {}
    // 0 on success, *properties then describing the picture and its pixels.
    virtual int ReadFile(const char*, OXBitmapProperties**) { return -1; }
    // The same for a file image held in memory.
    virtual int ReadMemory(void*, int, OXBitmapProperties**) { return -1; }
    // Not called by the engine.
    virtual int ReadFileAsync(const char*, OXBitmapProperties** properties)
    {
        if (properties)
            *properties = nullptr;
        return -1;
    }
    // Writes the picture the properties describe; positive on success.
    virtual int SaveFile(const char*, OXBitmapProperties*) { return 0; }
    // Encodes the picture into a block in *memory; its byte count, 0 on failure.
    virtual int SaveMemory(void** memory, OXBitmapProperties*)
    {
        if (memory)
            *memory = nullptr;
        return 0;
    }
    virtual void FreeMemory(void*) {}
};
