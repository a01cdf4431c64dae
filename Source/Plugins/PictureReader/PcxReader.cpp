#include "PcxReader.h"

#include "PcxDecoder.h"
#include "PictureReaderInfos.h"

PcxReader::PcxReader() : PictureReaderBase(PcxReaderIndex, "pcx", false) {}

// The options are described, but none is counted: PCX has no writer to use them.
const char* PcxReader::GetOptionText(int index)
{
    switch (index) {
    case 0:
        return "Enum:Bit Depth:1 bit=1,4 bit=4,8 bit=8,24 bit=24";
    case 1:
        return "Boolean:Run Length Encoding";
    default:
        return "";
    }
}

int PcxReader::Decode(PictureSource& source, DecodedPicture& picture) { return PcxDecode(source, picture); }

bool PcxReader::TakesSaveOptions(int32_t recordSize) const
{
    return recordSize == static_cast<int32_t>(sizeof(PictureProperties));
}
