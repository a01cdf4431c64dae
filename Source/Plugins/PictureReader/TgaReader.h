#pragma once
// The TGA reader and writer of the picture reader plug-in.
#include "PictureReaderBase.h"

class TgaReader : public PictureReaderBase
{
public:
    TgaReader();

    int GetOptionCount() override;
    const char* GetOptionText(int index) override;
    int KeepsAlpha(OXBitmapProperties* properties) override;

protected:
    int Decode(PictureSource& source, DecodedPicture& picture) override;
    std::vector<uint8_t> Encode(const PictureView& picture, const SaveSettings& settings) override;
    bool TakesSaveOptions(int32_t recordSize) const override;
    // The bit depth tells whether the file carried alpha.
    void OnRead(const DecodedPicture& picture) override;
};
