/*
 * A plain value type that defaults to the all-zero pair; its other comparisons are derived from ==
 * and <, so a change to the ordering belongs in those two alone.
 */
#pragma once
// Identifier of plug-ins, managers, declarations and parameter types: two
// 32-bit words compared word by word. Saved as it stands, so fixed-width.
#include <cstdint>

struct OXGUID
{
    uint32_t d1 = 0;
    uint32_t d2 = 0;

    constexpr OXGUID() = default;
    constexpr OXGUID(uint32_t first, uint32_t second) : d1(first), d2(second) {}

    // One non-zero word is enough: (0, 5) is valid, (0, 0) is not.
    constexpr bool IsValid() const { return d1 != 0 || d2 != 0; }

    friend constexpr bool operator==(const OXGUID& left, const OXGUID& right)
    {
        return left.d1 == right.d1 && left.d2 == right.d2;
    }
    friend constexpr bool operator!=(const OXGUID& left, const OXGUID& right) { return !(left == right); }
    friend constexpr bool operator<(const OXGUID& left, const OXGUID& right)
    {
        // d1 decides and d2 only breaks ties: (1, 9) < (2, 0) and (1, 2) < (1, 3).
        return left.d1 < right.d1 || (left.d1 == right.d1 && left.d2 < right.d2);
    }
    friend constexpr bool operator>(const OXGUID& left, const OXGUID& right) { return right < left; }
    friend constexpr bool operator<=(const OXGUID& left, const OXGUID& right) { return !(right < left); }
    friend constexpr bool operator>=(const OXGUID& left, const OXGUID& right) { return !(left < right); }
};

static_assert(sizeof(OXGUID) == 8, "OXGUID is two 32-bit words");
