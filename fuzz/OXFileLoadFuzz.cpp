// Feeds outside data to the whole composition reader over memory: headers,
// inflation, the data section, included files, object creation and every
// object's Load. Each input is read as it is, and once more with its
// checksum made to match, so that changed bytes reach past the checksum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXObjectArray.h"

namespace {

OXContext* Context()
{
    static FuzzEngineContext environment;
    return environment.Context();
}

void LoadImage(OXContext* context, const std::vector<uint8_t>& image)
{
    OXObjectArray loaded;
    {
        OXFile file(context);
        file.Load(image.data(), static_cast<int>(image.size()), &loaded, 0);
    }
    context->ClearAll();
}

void Reseal(std::vector<uint8_t>& image)
{
    OXFileHeader header{};
    if (OXFileFormat::ReadHeader(image.data(), image.size(), header) != OX_OK ||
        header.Part0.FileVersion < OXFileFirstVersionWithDependencies)
        return;
    const uint32_t checksum = OXFileFormat::ComputeChecksum(image.data(), image.size(), header);
    std::memcpy(image.data() + OXFileChecksumOffset, &checksum, sizeof(checksum));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Context();
    // Large enough for the game's own composition, which the suite reads too.
    if (!context || !data || size > 1 << 20)
        return 0;
    std::vector<uint8_t> image(data, data + size);
    LoadImage(context, image);
    Reseal(image);
    LoadImage(context, image);
    return 0;
}
