// The entry points of the movie reader plug-in: one AVI reader.
#include "VideoReader.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return index == 0 ? VideoReader::Info() : nullptr;
}

extern "C" __attribute__((visibility("default"))) OXDataReader* OXGetReader(int) { return new VideoReader; }
