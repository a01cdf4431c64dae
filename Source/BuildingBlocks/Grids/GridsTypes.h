#pragma once
// The parameter types the grid library registers, and the engine's own
// types its blocks use that the core names by GUID only. Compositions store
// parameters by these GUIDs.
#include "OXBuiltinParameterTypes.h"
#include "OXDefines.h"
#include "OXSceneParameterTypes.h"

// Registered by the grid manager.
constexpr OXGUID OXTYPE_LAYERTYPE(0x4A39553C, 0x1AC94677);
constexpr OXGUID OXTYPE_COLLISIONSTRUCT(0x638737D6, 0x0F783EAE);

// Registered by the library's init callback.
constexpr OXGUID OXTYPE_HEURISTIC(0x72604F23, 0x05FE7F0F);
constexpr OXGUID OXTYPE_PATHTYPE(0x3E7F7035, 0x7835401F);
constexpr OXGUID OXTYPE_FOLLOWMODE(0x083E512E, 0x351C7933);
constexpr OXGUID OXTYPE_LAYERSQUARETYPE(0x454D7D88, 0x210E3F33);
constexpr OXGUID OXTYPE_LINKER(0x16A90C1B, 0x740D0F12);

// The operation that turns a layer-type name into its index.
constexpr OXGUID OXOP_GETLAYERBYNAME(0x470C4E6C, 0x144748B6);

// Built-in types of the engine that the core names by GUID only.
constexpr OXGUID OXTYPE_COMPARISON(0x79B90856, 0x75D070FF);
constexpr OXGUID OXTYPE_FILTER(0x4A5D4963, 0x4D28883F);
