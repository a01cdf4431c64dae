#pragma once
// The core's enumerations that the material blocks' parameters take; their
// values pass to the material and the mesh as the integers they are.
#include "OXDefines.h"

constexpr OXGUID ZCompareFunctionType(0x51CD1CF5, 0x1D5C2D9B);
constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);
constexpr OXGUID TextureBlendModeType(0x3C2A6ACA, 0x6F0E5865);
constexpr OXGUID FillModeType(0x2B0F1617, 0x53CE1B0E);
constexpr OXGUID ShadeModeType(0x7990258F, 0x60326351);
constexpr OXGUID FilterModeType(0x2BD753B3, 0x563E5165);
constexpr OXGUID AddressModeType(0x080D38D5, 0x02CF7A30);
constexpr OXGUID LitModeType(0x6DD30F0A, 0x74671D2E);
constexpr OXGUID WrapModeType(0x14E14BD8, 0x32A738E7);

// Values of "Blend Factor" and "Address Mode" the blocks use themselves.
constexpr int BlendZero = 1;
constexpr int BlendOne = 2;
constexpr int BlendSourceColor = 3;
constexpr int BlendSourceAlpha = 5;
constexpr int BlendInverseSourceAlpha = 6;
constexpr int AddressClamp = 3;
