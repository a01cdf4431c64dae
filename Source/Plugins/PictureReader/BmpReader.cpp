/*
 * Connects the plug-in's reader base to the BMP codec: decoding and encoding pass straight to
 * BmpDecode and BmpEncode, and of the save settings only the bit depth is handed on.
 */
#include "BmpReader.h"

#include "BmpDecoder.h"
#include "BmpEncoder.h"
#include "PictureReaderInfos.h"

BmpReader::BmpReader() : PictureReaderBase(BmpReaderIndex, "bmp", true) {}

int BmpReader::GetOptionCount() { return 1; }

const char* BmpReader::GetOptionText(int index)
{
    if (index == 0)
        return "Enum:Bit Depth:8 bit=8,8 bit RLE8 compression=9,16 bit=16,24 bit=24,32 bit=32";
    return "";
}

int BmpReader::KeepsAlpha(OXBitmapProperties*) { return 0; }

int BmpReader::Decode(PictureSource& source, DecodedPicture& picture) { return BmpDecode(source, picture); }

std::vector<uint8_t> BmpReader::Encode(const PictureView& picture, const SaveSettings& settings)
{
    return BmpEncode(picture, settings.BitDepth);
}

// Save options count only when the caller's record is large enough to hold a whole
// PictureProperties.
bool BmpReader::TakesSaveOptions(int32_t recordSize) const
{
    return recordSize >= static_cast<int32_t>(sizeof(PictureProperties));
}
