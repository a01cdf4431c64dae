// The TGA decoder over any bytes, and the decoded picture through the
// writer and back. Pictures are kept below 64 MiB so that the fuzzer's
// memory limit is not what it finds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TgaDecoder.h"
#include "PictureSource.h"
#include "TgaEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint64_t MaximumBytes = 64ull << 20;
    PictureSource source(data, static_cast<int64_t>(size));
    DecodedPicture picture;
    if (TgaDecode(source, picture, MaximumBytes) != PictureOk)
        return 0;
    const PictureView view = ViewOf(picture);
    const std::vector<uint8_t> file = TgaEncode(view, 32, true);
    PictureSource written(file.data(), static_cast<int64_t>(file.size()));
    DecodedPicture again;
    if (TgaDecode(written, again, MaximumBytes) != PictureOk ||
        std::memcmp(again.Pixels.get(), picture.Pixels.get(), 4 * static_cast<size_t>(picture.Width) * picture.Height) != 0)
        __builtin_trap();
    return 0;
}
