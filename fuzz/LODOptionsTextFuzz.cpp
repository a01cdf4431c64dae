// "LOD Options" values read from text over a current value, then written
// and read back: the value read back is the one written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzBytes.h"
#include "LODOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes input(data, size);
    LODOptions options;
    options.Flags = static_cast<uint32_t>(input.NextInt());
    const std::vector<uint8_t> rest = input.Take(size);
    const std::string text(rest.begin(), rest.end());
    if (!ReadLODOptionsText(text.c_str(), options))
        return 0;
    char written[512] = {};
    const int length = WriteLODOptionsText(options, nullptr);
    if (length <= 0 || length > static_cast<int>(sizeof(written)) || WriteLODOptionsText(options, written) != length ||
        static_cast<int>(std::strlen(written)) + 1 != length)
        std::abort();
    LODOptions again;
    if (!ReadLODOptionsText(written, again) || again.Flags != (options.Flags & 0xF))
        std::abort();
    return 0;
}
