#pragma once
// The vertex declaration of an FVF code, built without D3DX: every element
// in stream 0, offsets in FVF order.
#include "NuD3D9Records.h"

constexpr int OXDX9MaxDeclarationElements = 16;

// Fills at most 16 elements and the end marker.
void BuildVertexElementsFromFVF(uint32_t fvf, D3DVERTEXELEMENT9 (&elements)[OXDX9MaxDeclarationElements + 1]);
