// The PCX decoder over any bytes. Pictures are kept below 64 MiB so that
// the fuzzer's memory limit is not what it finds.
#include <cstddef>
#include <cstdint>

#include "PcxDecoder.h"
#include "PictureSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint64_t MaximumBytes = 64ull << 20;
    PictureSource source(data, static_cast<int64_t>(size));
    DecodedPicture picture;
    if (PcxDecode(source, picture, MaximumBytes) != PictureOk)
        return 0;
    volatile uint8_t first = picture.Pixels[0];
    (void)first;
    return 0;
}
