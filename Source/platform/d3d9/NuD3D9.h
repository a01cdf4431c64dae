#pragma once
// The Direct3D-9-shaped layer: what the rasterizer includes.
#include "NuD3D9AdapterProfile.h"
#include "NuD3D9Interfaces.h"

// The Direct3D object of this machine (OpenGL through Mesa), or null when
// the SDK version is not 32 or no OpenGL 4.5 context can be had.
extern "C" [[gnu::visibility("default")]] IDirect3D9* Direct3DCreate9(UINT sdkVersion);
