// The TGA decoder over any bytes, and the decoded picture through the
// writer and back, with the reader's own limits: a picture the file's bytes
// cannot make is refused before it is allocated, so the campaign's
// allocation limit finds any claim that slips through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TgaDecoder.h"
#include "PictureSource.h"
#include "TgaEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureSource source(data, static_cast<int64_t>(size));
    DecodedPicture picture;
    if (TgaDecode(source, picture) != PictureOk)
        return 0;
    const PictureView view = ViewOf(picture);
    const std::vector<uint8_t> file = TgaEncode(view, 32, true);
    PictureSource written(file.data(), static_cast<int64_t>(file.size()));
    DecodedPicture again;
    if (TgaDecode(written, again) != PictureOk ||
        std::memcmp(again.Pixels.get(), picture.Pixels.get(), 4 * static_cast<size_t>(picture.Width) * picture.Height) != 0)
        __builtin_trap();
    return 0;
}
