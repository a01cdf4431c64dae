#pragma once
// The PCX reader of the picture reader plug-in; PCX is never written.
#include "PictureReaderBase.h"

class PcxReader : public PictureReaderBase
{
public:
    PcxReader();

    const char* GetOptionText(int index) override;

protected:
    int Decode(PictureSource& source, DecodedPicture& picture) override;
    bool TakesSaveOptions(int32_t recordSize) const override;
};
