#pragma once
// The blocks that move image data into or out of a texture: "Copy Buffer
// to Texture" (a rectangle of the drawn frame), "Pixel Value" (one texel
// read with the usual addressing modes, in one of two input layouts) and
// "Movie Load" (a movie file as the texture's images).
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

constexpr OXGUID CopyBufferToTextureGuid(0x0EF6070D, 0x67166889);
constexpr OXGUID PixelValueGuid(0x473167B6, 0x48F75A1D);
constexpr OXGUID MovieLoadGuid(0x798E26A9, 0x34E4169E);

OXERROR CreateCopyBufferToTexturePrototype(OXBehaviorPrototype** result);
OXERROR CreatePixelValuePrototype(OXBehaviorPrototype** result);
OXERROR CreateMovieLoadPrototype(OXBehaviorPrototype** result);

// "Address Mode" values.
enum TextureAddressMode { AddressWrap = 1, AddressMirror = 2, AddressClamp = 3, AddressBorder = 4 };

// A texture coordinate under the address mode: Wrap keeps the fraction,
// Mirror mirrors it on odd periods, Clamp and Border limit it to 0..1;
// other modes leave it.
float AddressCoordinate(float coordinate, int mode);
