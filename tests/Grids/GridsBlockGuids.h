/*
 * Compile-time identifiers shared by the tests: the composition builder creates its blocks by
 * them, the composition test finds loaded blocks by them, and the plug-in test expects the library
 * to register exactly these values in its own order.
 */
#pragma once
// The declaration GUIDs compositions store for the library's blocks.
#include "OXDefines.h"

namespace gridstest {

constexpr OXGUID FillLayerGuid(0x513344BB, 0x6B943D9F);
constexpr OXGUID GetSquareGuid(0x00A376E0, 0x326609E6);
constexpr OXGUID GetPosFromValueGuid(0x670616AD, 0x2A5C54AC);
constexpr OXGUID LayerSliderGuid(0x7BAC6DA2, 0x1CBE76ED);
constexpr OXGUID SetGridPriorityGuid(0x74412551, 0x6146504C);
constexpr OXGUID SetSquareGuid(0x73A67252, 0x1D5B39C1);
constexpr OXGUID SwitchIfSquareGuid(0x254074C1, 0x22C0397E);
constexpr OXGUID EntityFillGuid(0x672F0997, 0x563644CC);
constexpr OXGUID GridPathInitGuid(0x74D12456, 0x6F481719);
constexpr OXGUID GridPathSolverGuid(0x17E75566, 0x0C5625A6);
constexpr OXGUID CharacterGridPathFollowGuid(0x6D0A6DD3, 0x43765DF4);

} // namespace gridstest
