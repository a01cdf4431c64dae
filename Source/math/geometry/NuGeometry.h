#pragma once
// Geometry helpers: best-fit oriented box, the canonical-rotation step of a
// polar decomposition, box projection through a view-projection matrix,
// point-in-rectangle and element-wise interpolation of arrays.
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuRect.h"
#include "NuVector.h"

#include <cstdint>

// Where one corner lies in homogeneous clip space (several bits may be set).
enum NUCLIP_FLAGS : unsigned {
    NUCLIP_OUT_LEFT = 0x10,   // x < -w
    NUCLIP_OUT_RIGHT = 0x20,  // x > w
    NUCLIP_OUT_TOP = 0x40,    // y > w
    NUCLIP_OUT_BOTTOM = 0x80, // y < -w
    NUCLIP_OUT_NEAR = 0x100,  // z < 0
    NUCLIP_OUT_FAR = 0x200,   // z > w
    NUCLIP_OUT_ALL = 0x3F0,   // also reported for an empty box
};

// Oriented box fitted to count points (three floats at the start of each
// record, stride bytes apart): the result maps the cube [-1, 1]^3 onto the
// box grown by additionalBorder. 0 without points (result = identity) or
// when an element reaches 1e6.
int NuComputeBestFitBBox(const uint8_t* points, unsigned stride, int count, NuMatrix& result, float additionalBorder);

// Canonical rotation for the stretch rotation q and scale factors k of a
// polar decomposition; may conjugate *q and permute *k.
NuQuaternion Nu3DQuaternionSnuggle(NuQuaternion* q, NuVector* k);

// Depth range (z / w) of the box corners after m; an empty box leaves 1e10 and -1e10.
void NuProjectBoxZExtents(const NuMatrix& m, const NuBbox& box, float& zMin, float& zMax);

// Clip flags of the box corners after m, and the screen rectangle they cover
// when screen and extents are given. 1 when the box may be visible.
int NuTransformBox2D(const NuMatrix& m, const NuBbox& box, const NuRect* screen, NuRect* extents, NUCLIP_FLAGS& orFlags,
                     NUCLIP_FLAGS& andFlags);

// 1 when point lies inside rect, edges included.
int NuPtInRect(const OXRECT* rect, const OXPOINT* point);

// result[i] = a[i] + (b[i] - a[i]) * factor; result may be a or b.
void InterpolateFloatArray(void* result, const void* a, const void* b, float factor, int count);

// The same on strided NuVector records; both sources share sourceStride.
void InterpolateVectorArray(void* result, const void* a, const void* b, float factor, int count, unsigned resultStride,
                            unsigned sourceStride);
