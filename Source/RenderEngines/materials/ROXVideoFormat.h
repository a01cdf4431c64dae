#pragma once
// Choosing a device format among the texture formats of a driver.
#include "OXTextureDesc.h"
#include "XClassArray.h"

// The format with an alpha channel whose bits per pixel are nearest to
// bitsPerPixel (the first of equally near ones), so that colour keys can
// become transparent texels; null when none lies within 63 bits.
const OXTextureDesc* ROXNearestAlphaFormat(const XClassArray<OXTextureDesc>& formats, int bitsPerPixel);
