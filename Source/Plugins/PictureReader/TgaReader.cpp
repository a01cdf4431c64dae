/*
 * Connects the TGA decoder and encoder to the picture reader base class: Decode and Encode forward
 * to the free functions, and the option methods describe the save settings. KeepsAlpha and OnRead
 * touch the bit depth only after TakesSaveOptions has accepted the record's size.
 */
#include "TgaReader.h"

#include "PictureReaderInfos.h"
#include "TgaDecoder.h"
#include "TgaEncoder.h"

TgaReader::TgaReader() : PictureReaderBase(TgaReaderIndex, "tga", true) {}

int TgaReader::GetOptionCount() { return 2; }

const char* TgaReader::GetOptionText(int index)
{
    switch (index) {
    case 0:
        return "Enum:Bit Depth:16 bit=16,24 bit=24,32 bit=32,Greyscale=64";
    case 1:
        return "Boolean:Run Length Encoding";
    default:
        return "";
    }
}

int TgaReader::KeepsAlpha(OXBitmapProperties* properties)
{
    if (!properties || !TakesSaveOptions(properties->m_Size))
        return 0;
    // The size test above must come first, as the cast is valid only for a full PictureProperties
    // record.
    return static_cast<PictureProperties*>(properties)->BitDepth == 32 ? 1 : 0;
}

int TgaReader::Decode(PictureSource& source, DecodedPicture& picture) { return TgaDecode(source, picture); }

std::vector<uint8_t> TgaReader::Encode(const PictureView& picture, const SaveSettings& settings)
{
    return TgaEncode(picture, settings.BitDepth, settings.RunLength);
}

bool TgaReader::TakesSaveOptions(int32_t recordSize) const
{
    return recordSize == static_cast<int32_t>(sizeof(PictureProperties));
}

void TgaReader::OnRead(const DecodedPicture& picture)
{
    if (TakesSaveOptions(m_Properties.m_Size))
        m_Properties.BitDepth = picture.HasAlpha ? 32 : 24;
}
