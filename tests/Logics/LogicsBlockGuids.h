/*
 * Gives the tests compile-time names for the two-word identifiers of the blocks they exercise. A
 * test passes one to the harness to make a block, or compares it with the prototype GUID of a
 * block loaded from a file. The values are written out here rather than taken from the library's
 * headers, so a GUID changed in the library shows up as a block that cannot be found. Being
 * constexpr at namespace scope, they can be included by several test files without clashing at
 * link time.
 */
#pragma once
// The declaration GUIDs compositions store for the library's blocks.
#include "OXDefines.h"

namespace logicstest {

constexpr OXGUID BezierProgressionGuid(0x6BB8699A, 0x29FB6A4B);
constexpr OXGUID CounterGuid(0x998F000F, 0xF000F899);
// Differs from SpecificBoolEventGuid in only two hexadecimal digits, F5 against E5 and 123 against
// 12D, so compare both words when editing either.
constexpr OXGUID IbcqGuid(0xF5F22514, 0x123FFFEE);
constexpr OXGUID LinearProgressionGuid(0xFFF45680, 0xAA512A39);
constexpr OXGUID NoiseProgressionGuid(0x9424FF80, 0x9751BC39);
constexpr OXGUID TimerGuid(0xA2A5A63A, 0xE4E7E8E5);
constexpr OXGUID DelayerGuid(0x15D472A5, 0x3BEA409F);
constexpr OXGUID WhileGuid(0x010015A6, 0xEF597665);
constexpr OXGUID HierarchyParserGuid(0x5F4A214B, 0x6817452C);
constexpr OXGUID ChronoGuid(0x5E2F1788, 0x4F965A44);
constexpr OXGUID CollectionIteratorGuid(0x419602EC, 0x7822779E);
constexpr OXGUID AllButOneGuid(0x7EBC16CE, 0x75BA1301);
constexpr OXGUID BinaryMemoryGuid(0xD02D67DD, 0x10211FDD);
constexpr OXGUID BinarySwitchGuid(0xEB506901, 0x984AFCCC);
constexpr OXGUID BoolEventGuid(0xFEFEFEFE, 0xFEFEFEFE);
constexpr OXGUID FifoGuid(0x7242794C, 0x98C2B340);
constexpr OXGUID LifoGuid(0x7D037385, 0x12D62259);
constexpr OXGUID OneAtATimeGuid(0x271B61AF, 0x41B44D43);
constexpr OXGUID ParameterSelectorGuid(0x63EB2B0C, 0x27E2767E);
constexpr OXGUID PriorityGuid(0xFFB40D68, 0x45455444);
constexpr OXGUID RandomSwitchGuid(0x79D72FDE, 0x2E9D0912);
constexpr OXGUID SequencerGuid(0x42530844, 0x257B6053);
constexpr OXGUID SpecificBoolEventGuid(0xE5F22514, 0x12DFFFEE);
constexpr OXGUID StopAndGoGuid(0x78A667F0, 0x5A3C0323);
constexpr OXGUID StreamingEventGuid(0x1F0B52BF, 0x4C3342DD);
constexpr OXGUID SwitchOnParameterGuid(0x4C42AACE, 0x1DA45635);
constexpr OXGUID KeepActiveGuid(0x7160133A, 0x1F2532FE);
constexpr OXGUID NopGuid(0x302561C4, 0x0D282980);
constexpr OXGUID TriggerEventGuid(0x3C3F7044, 0x0E917D1A);

constexpr OXGUID ModifyComponentGuid(0xE5B234F3, 0x35FBACF7);
constexpr OXGUID CalculatorGuid(0x4BC209B8, 0x5B3679B0);
constexpr OXGUID GetComponentGuid(0x2689057B, 0x1A1A446A);
constexpr OXGUID GetDeltaTimeGuid(0x47DC3232, 0x64BF203A);
constexpr OXGUID IdentityGuid(0x15151652, 0xAEEFFFD5);
constexpr OXGUID MiniCalculatorGuid(0x55BC3115, 0x1DFE1E40);
constexpr OXGUID OpGuid(0x2D5D6D01, 0x6A353EB0);
constexpr OXGUID PerSecondGuid(0x448E54CE, 0x75A655C5);
constexpr OXGUID RandomGuid(0x0C622386, 0x1C3054F7);
constexpr OXGUID SetComponentGuid(0x6E800755, 0x57B64ACB);
constexpr OXGUID ThresholdGuid(0x655E6AF4, 0x08C0596F);
constexpr OXGUID VariationGuid(0x3E7335D9, 0x29687F36);
constexpr OXGUID BezierTransformGuid(0x6D433E1B, 0x191954B4);
constexpr OXGUID BezierInterpolatorGuid(0x71570E39, 0x5B37428A);
// A block of its own for blending through hue; the generic interpolator reaches the same kind of
// blend through its local 0 when "C" is a colour.
constexpr OXGUID InterpolatorHsvColorGuid(0x778400BB, 0x1A480D35);
constexpr OXGUID InterpolatorColorGuid(0x17171703, 0x17171703);
// Float, int, vector, colour and object orientation run from 17171700 to 17171704 with both words
// equal. The matrix and HSV blocks do not follow that run, so a GUID cannot be worked out from its
// neighbours.
constexpr OXGUID InterpolatorFloatGuid(0x17171700, 0x17171700);
constexpr OXGUID InterpolatorIntGuid(0x17171701, 0x17171701);
constexpr OXGUID InterpolatorMatrixGuid(0x03184D55, 0x7D7A0509);
constexpr OXGUID InterpolatorObjectOrientationGuid(0x17171704, 0x17171704);
constexpr OXGUID InterpolatorVectorGuid(0x17171702, 0x17171702);
constexpr OXGUID InterpolatorGuid(0x35503950, 0x2DDE7A65);
constexpr OXGUID TimeBezierInterpolatorGuid(0x034B2E0E, 0x0CBF75E9);

} // namespace logicstest
