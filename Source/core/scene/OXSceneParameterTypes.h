#pragma once
// The parameter types the render engine registers with its scene classes.
// A parameter of such a type holds the id of an object of the class.
#include "OXGUID.h"

constexpr OXGUID OXTYPE_3DENTITY(0x5B8A05D5, 0x31EA28D4);
constexpr OXGUID OXTYPE_3DOBJECT(0x362E4DF8, 0x17443539);
constexpr OXGUID OXTYPE_CURVE(0x1072130B, 0x1F9572BA);
constexpr OXGUID OXTYPE_CURVEPOINT(0x5CC5194F, 0x72342879);
constexpr OXGUID OXTYPE_MATERIAL(0x55AB12CD, 0x22AE6A8B);
constexpr OXGUID OXTYPE_TEXTURE(0x155B2870, 0x183679F8);
constexpr OXGUID OXTYPE_PLACE(0x249530ED, 0x4C0865F3);
constexpr OXGUID OXTYPE_MESH(0x24535345, 0x65D15229);
constexpr OXGUID OXTYPE_PATCHMESH(0x75FD45B5, 0x59E70E4B);
