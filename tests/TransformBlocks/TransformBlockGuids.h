#pragma once
// The declaration GUIDs of the transformation blocks the tests run.
#include "OXGUID.h"

namespace transformtest {

constexpr OXGUID AddChildGuid(0x45986587, 0x12654556);
constexpr OXGUID ScaleGuid(0x41236987, 0xA54A87A6);
constexpr OXGUID GetEulerOrientationGuid(0x0C4977A8, 0x6C645D14);
constexpr OXGUID RotateGuid(0xFFFFFFEE, 0xEEFFFFFF);
constexpr OXGUID RotateAroundGuid(0xFDFD999E, 0xDEFEDED8);
constexpr OXGUID SetScaleGuid(0x7A7A7A7A, 0x7A7A7A7A);
constexpr OXGUID SetEulerOrientationGuid(0x0C4966D8, 0x6C0C6D14);
constexpr OXGUID SetLocalMatrixGuid(0x21F5F30D, 0x08D5A1DB);
constexpr OXGUID SetOrientationGuid(0x625874AA, 0xAA694132);
constexpr OXGUID SetParentGuid(0x9D9D9D98, 0x7E7A7F75);
constexpr OXGUID SetPositionGuid(0xE456E78A, 0x456789AA);
constexpr OXGUID SetQuaternionOrientationGuid(0x5AE25172, 0x5C781FAA);
constexpr OXGUID SetWorldMatrixGuid(0xAA4AA6F0, 0xDDEFDEF4);
constexpr OXGUID TranslateGuid(0x000D000D, 0x000D000D);

} // namespace transformtest
