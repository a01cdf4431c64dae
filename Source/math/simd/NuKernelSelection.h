#pragma once
// Modules with alternative (reference and vector) kernels register a selector
// here. The SIMD back end runs the selectors in module order whenever it
// applies an effective back end; a selector registered later is run at once
// with the back end in force, so static registration order does not matter.

enum class NuKernelModule : int {
    Core = 0,         // strided data, interpolation, box-to-screen kernels
    Distance = 1,     // NuDistance
    Intersection = 2, // NuIntersect (switches plane, face, frustum, sphere tables too)
    Image = 3,        // mipmap, normal map, bump map
    Blitter = 4,      // NuBlitEngine::ApplySIMDMode
};

// Receives the effective back end (1 = "none": reference kernels).
using NuKernelSelector = void (*)(int effectiveBackend);

void NuRegisterKernelSelector(NuKernelModule module, NuKernelSelector selector);

// Runs every registered selector in module order with the given back end.
void NuRunKernelSelectors(int effectiveBackend);
