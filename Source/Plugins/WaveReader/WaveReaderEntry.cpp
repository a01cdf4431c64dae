// The plug-in entry of the WAV sound reader.
#include "OXPluginManager.h"
#include "WaveReader.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return index == 0 ? WaveReader::PluginInfo() : nullptr;
}

// Each call makes a separate reader, which the caller ends through Release, where it deletes
// itself. The index is ignored.
extern "C" __attribute__((visibility("default"))) OXDataReader* OXGetReader(int) { return new WaveReader; }
