// The PCX decoder over any bytes, with the reader's own limits: a picture
// the file's bytes cannot make is refused before it is allocated, so the
// campaign's allocation limit finds any claim that slips through.
#include <cstddef>
#include <cstdint>

#include "PcxDecoder.h"
#include "PictureSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureSource source(data, static_cast<int64_t>(size));
    DecodedPicture picture;
    if (PcxDecode(source, picture) != PictureOk)
        return 0;
    volatile uint8_t first = picture.Pixels[0];
    (void)first;
    return 0;
}
