// The BMP decoder over any bytes, and the decoded picture through the
// writers and back. Pictures are kept below 64 MiB so that the fuzzer's
// memory limit is not what it finds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BmpDecoder.h"
#include "PictureSource.h"
#include "BmpEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint64_t MaximumBytes = 64ull << 20;
    PictureSource source(data, static_cast<int64_t>(size));
    DecodedPicture picture;
    if (BmpDecode(source, picture, MaximumBytes) != PictureOk)
        return 0;
    const PictureView view = ViewOf(picture);
    for (const int depth : { 9, 32 }) {
        const std::vector<uint8_t> file = BmpEncode(view, depth);
        PictureSource written(file.data(), static_cast<int64_t>(file.size()));
        DecodedPicture again;
        if (BmpDecode(written, again, MaximumBytes) != PictureOk || again.Width != picture.Width)
            __builtin_trap();
    }
    return 0;
}
