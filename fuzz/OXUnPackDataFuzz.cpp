// Inflating hostile data: the declared size comes from the first four bytes,
// the packed stream is the rest. A block handed back always holds exactly
// the declared size.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "OXUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t declared;
    std::memcpy(&declared, data, 4);
    std::vector<uint8_t> packed(data + 4, data + size);
    void* unpacked = OXUnPackData(declared, packed.empty() ? nullptr : packed.data(), static_cast<int>(packed.size()));
    if (unpacked) {
        // zlib itself must agree on every byte.
        std::vector<uint8_t> reference(static_cast<size_t>(declared));
        uLongf produced = reference.size();
        if (uncompress(reference.data(), &produced, packed.data(), packed.size()) != Z_OK ||
            produced != reference.size() || std::memcmp(reference.data(), unpacked, reference.size()) != 0)
            __builtin_trap();
        OXDeletePointer(unpacked);
    }
    int repackedSize = 0;
    void* repacked = OXPackData(packed.data(), static_cast<int>(packed.size()), repackedSize, 1);
    if (repacked) {
        void* again = OXUnPackData(static_cast<int>(packed.size()), repacked, repackedSize);
        if (!again || std::memcmp(again, packed.data(), packed.size()) != 0)
            __builtin_trap();
        OXDeletePointer(again);
        OXDeletePointer(repacked);
    }
    return 0;
}
