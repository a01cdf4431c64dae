// Image files as the D3DX stand-in decodes them for textures, with the
// colour key and the resampling that follow.
#include "NuD3DX9.h"
#include "NuD3DXImageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NuD3DXImageFile file;
    if (!NuD3DXDecodeImageFile(data, size, file))
        return 0;
    NuD3DXApplyColorKey(file.Image, 0xFF000000);
    const NuD3DXImage resized = NuD3DXResample(file.Image, 7, 5, D3DX_FILTER_LINEAR);
    NuD3DXHalve(resized);
    return 0;
}
