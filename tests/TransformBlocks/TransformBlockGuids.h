/*
 * Gives compile-time names to the GUIDs the tests use to look up the library's declarations,
 * prototypes and manager. Because the constants are constexpr at namespace scope, each source file
 * that includes the header gets its own copy and nothing has to be linked. The values must match
 * those the library registers, since a lookup by GUID is the one tie between a test and its block.
 */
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
constexpr OXGUID BillboardGuid(0x641822B0, 0x15AA42D7);
constexpr OXGUID KeepAtConstantDistanceGuid(0xB7E6398A, 0x113C66DD);
constexpr OXGUID LookAtGuid(0x26843971, 0x86249317);
constexpr OXGUID LookAtPosGuid(0xEE6E5E6E, 0xE6E6E6E6);
constexpr OXGUID MimicGuid(0x12DB7B06, 0x74C514C3);
constexpr OXGUID MoveToGuid(0x010D010B, 0x011D010B);
// Several curve GUIDs differ by a digit or two: AddControlPointGuid and RemoveControlPointGuid
// part only at EEFA against EFFA and FFAE against FFBE. Compare both words in full when editing
// one.
constexpr OXGUID AddControlPointGuid(0x1234EEFA, 0xFFAEC112);
constexpr OXGUID GetControlPointPropertiesGuid(0x1251EFFA, 0xAEBEC112);
constexpr OXGUID GetCurvePropertiesGuid(0x1251ADFA, 0xAEBEC002);
constexpr OXGUID CurveFollowGuid(0x00ED010B, 0x00FD010B);
constexpr OXGUID RemoveControlPointGuid(0x1234EFFA, 0xFFBEC112);
constexpr OXGUID SetControlPointPropertiesGuid(0x1254EFFA, 0xFEBEC112);
constexpr OXGUID SetCurvePropertiesGuid(0x1257EFFA, 0xF7BEC112);
constexpr OXGUID PositionOnCurveGuid(0x676776D0, 0x20D457BD);
constexpr OXGUID PlayAnimation3dEntityGuid(0x64221225, 0x769A143F);
constexpr OXGUID PlayGlobalAnimationGuid(0x1C9236E1, 0x42F40996);
constexpr OXGUID SetAnimationStepEntityGuid(0x14782B1D, 0x52692E21);
constexpr OXGUID SetGlobalAnimationStepGuid(0x7BA27C0A, 0x7BD21DB6);
constexpr OXGUID PortalManagementGuid(0x55041717, 0x30817370);
constexpr OXGUID SetPortalGuid(0x465C4732, 0x30996468);
// This one names a manager, not a block: tests pass it to GetManagerByGuid, and it has no row in
// the declaration table.
constexpr OXGUID PortalsManagerGuid(0x2AF20FE2, 0x3C0570A7);

} // namespace transformtest
