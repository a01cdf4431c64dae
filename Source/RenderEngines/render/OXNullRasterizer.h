#pragma once
// The built-in rasterizer used when no plug-in is found: the base classes
// alone, which accept every call and draw nothing.
#include "OXRasterizerTypes.h"

OXRasterizer* StartNullRasterizer(void* mainWindow);
void CloseNullRasterizer(OXRasterizer* rasterizer);
void FillNullRasterizerInfo(OXRasterizerInfo& info);
