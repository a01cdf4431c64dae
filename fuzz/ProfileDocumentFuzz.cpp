// Any bytes read as a profile file: written back, the text reads the same
// again, and a key that is set is then found with its value.
#include "OxProfileDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OxPlatform::ProfileDocument document(text);
    std::string value;
    document.Find("Graphics", "Width", value);

    const std::string written = document.Text();
    if (OxPlatform::ProfileDocument(written).Text() != written)
        std::abort();

    document.Set("Graphics", "Width", "1024");
    document.Set("Fuzz Section", "New Key", "value with = sign");
    if (!document.Find("graphics", "WIDTH", value) || value != "1024")
        std::abort();
    if (!document.Find("Fuzz Section", "New Key", value) || value != "value with = sign")
        std::abort();
    return 0;
}
