#pragma once
// What the render manager tells of one driver. The display modes are the
// render manager's own array, valid while the render manager lives.
#include "NuImageDescEx.h"
#include "OXRasterizerTypes.h"
#include "XArray.h"

#include <cstdint>

struct OXRenderDriverDesc
{
    static constexpr int TextLength = 512;

    char DriverDesc[TextLength] = {};
    char DriverName[TextLength] = {};
    int32_t IsHardware = 0;
    int32_t DisplayModeCount = 0;
    OXDisplayMode* DisplayModes = nullptr;
    XArray<NuImageDescEx> TextureFormats;
    OX2DCapabilities Caps2D = {};
    OX3DCapabilities Caps3D = {};
    int32_t RasterizerCaps = 0;
};
