#pragma once
// A reader of movies, frame by frame. Its own operations follow the base
// ones in slot order; it keeps its file open between calls.
#include "OXDataReader.h"
#include "OXUtilities.h"

// A decoded frame; begins with the fields of the bitmap properties, of which
// the engine uses the image description and the data.
struct OXMovieProperties : OXBitmapProperties
{
};

class OXMovieReader : public OXDataReader
{
public:
    virtual int GetFrameCount() { return 0; }
    virtual int GetMovieLength() { return 0; }
    // 0 when opened.
    virtual int OpenFile(const char*) { return -1; }
    virtual int OpenMemory(void*, int) { return -1; }
    virtual int OpenAsync(const char*) { return -1; }
    // 0 with *properties set to the frame, a record the reader owns; rows
    // come bottom row first.
    virtual int ReadFrame(int, OXMovieProperties**) { return -1; }
};
