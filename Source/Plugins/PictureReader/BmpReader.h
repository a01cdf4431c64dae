#pragma once
// The BMP reader and writer of the picture reader plug-in.
#include "PictureReaderBase.h"

class BmpReader : public PictureReaderBase
{
public:
    BmpReader();

    int GetOptionCount() override;
    const char* GetOptionText(int index) override;
    // The reader drops the fourth byte of plain 32-bit files, so no saved
    // picture keeps its alpha: bitmap data then keeps the alpha plane itself.
    int KeepsAlpha(OXBitmapProperties* properties) override;

protected:
    int Decode(PictureSource& source, DecodedPicture& picture) override;
    std::vector<uint8_t> Encode(const PictureView& picture, const SaveSettings& settings) override;
    bool TakesSaveOptions(int32_t recordSize) const override;
};
