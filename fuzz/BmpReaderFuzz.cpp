// The BMP decoder over any bytes, and the decoded picture through the
// writers and back, with the reader's own limits: a picture the file's bytes
// cannot make is refused before it is allocated, so the campaign's
// allocation limit finds any claim that slips through.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BmpDecoder.h"
#include "PictureSource.h"
#include "BmpEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureSource source(data, static_cast<int64_t>(size));
    DecodedPicture picture;
    if (BmpDecode(source, picture) != PictureOk)
        return 0;
    const PictureView view = ViewOf(picture);
    for (const int depth : { 9, 32 }) {
        const std::vector<uint8_t> file = BmpEncode(view, depth);
        PictureSource written(file.data(), static_cast<int64_t>(file.size()));
        DecodedPicture again;
        if (BmpDecode(written, again) != PictureOk || again.Width != picture.Width)
            __builtin_trap();
    }
    return 0;
}
