#pragma once
// The render manager's record of one driver of all started rasterizers,
// and the numbering that puts hardware drivers first.
#include "NuImageDescEx.h"
#include "OXRasterizerTypes.h"
#include "XArray.h"
#include "XClassArray.h"

#include <cstdint>

class OXRasterizer;
class OXRasterizerDriver;

struct ROXRenderDriverRecord {
    static constexpr int TextLength = 512;

    int32_t Filled = 0;
    int32_t DriverIndex = 0;
    char Description[TextLength] = {};
    char Name[TextLength] = {};
    int32_t IsHardware = 0;
    XArray<OXDisplayMode> DisplayModes;
    XArray<NuImageDescEx> TextureFormats;
    OX2DCapabilities Caps2D = {};
    OX3DCapabilities Caps3D = {};
    uint32_t RasterizerCaps = 0;
    OXRasterizer* Rasterizer = nullptr;
    OXRasterizerDriver* Driver = nullptr;
};

// Copies what the driver tells of itself; a missing driver stands for the
// null rasterizer's.
void FillRenderDriverRecord(ROXRenderDriverRecord& record);

// One record per driver: the hardware drivers of every rasterizer in order
// first, then the others (a null driver among them).
void NumberRenderDrivers(const XArray<OXRasterizer*>& rasterizers, XClassArray<ROXRenderDriverRecord>& records);
