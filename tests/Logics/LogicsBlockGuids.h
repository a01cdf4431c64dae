#pragma once
// The declaration GUIDs compositions store for the library's blocks.
#include "OXDefines.h"

namespace logicstest {

constexpr OXGUID BezierProgressionGuid(0x6BB8699A, 0x29FB6A4B);
constexpr OXGUID CounterGuid(0x998F000F, 0xF000F899);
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

} // namespace logicstest
