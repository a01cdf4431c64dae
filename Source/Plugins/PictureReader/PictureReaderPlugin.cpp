// The entry points of the picture reader plug-in: three bitmap readers.
#include "BmpReader.h"
#include "PcxReader.h"
#include "PictureReaderInfos.h"
#include "TgaReader.h"

// Valid indices run from 0 to 2 and pick the same format in OXGetPluginInfo and OXGetReader.
extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return PictureReaderCount; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return PictureReaderInfo(index);
}

// Each valid call creates a separate reader, which the caller owns and ends through Release.
extern "C" __attribute__((visibility("default"))) OXDataReader* OXGetReader(int index)
{
    switch (index) {
    case BmpReaderIndex:
        return new BmpReader;
    case TgaReaderIndex:
        return new TgaReader;
    case PcxReaderIndex:
        return new PcxReader;
    default:
        return nullptr;
    }
}
