#include "NuTrigTable.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr int kTableSteps = 4096;
// One entry past the last step, so interpolation after step 4095 needs no wrap.
float sineTable[kTableSteps + 1];
float cosineTable[kTableSteps + 1];
std::once_flag tablesBuilt;

void FillTables()
{
    for (int i = 0; i <= kTableSteps; ++i) {
        const float angle = (static_cast<float>(i) * 6.2831855f) * (1.0f / 4096.0f);
        sineTable[i] = std::sin(angle);
        cosineTable[i] = std::cos(angle);
    }
}

float Lookup(const float* table, int angle)
{
    BuildTrigTables();
    float steps = static_cast<float>(angle) * 0.017453292f;
    steps = steps * 651.8986f;
    // 64-bit floor: the step count of any int angle fits, and the AND wraps negatives.
    const int64_t whole = static_cast<int64_t>(std::floor(steps));
    const int index = static_cast<int>(whole & (kTableSteps - 1));
    const float fraction = steps - static_cast<float>(whole);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

// The tables are complete once NuMath is loaded.
[[maybe_unused]] const bool tablesBuiltAtLoad = (BuildTrigTables(), true);

} // namespace

void BuildTrigTables() { std::call_once(tablesBuilt, FillTables); }

float Tsin(int angle) { return Lookup(sineTable, angle); }

float Tcos(int angle) { return Lookup(cosineTable, angle); }

int radToAngle(float radians)
{
    const float degrees = radians * 57.295776f;
    // Out of range (or NaN) gives the processor's integer-indefinite value
    // instead of an undefined conversion.
    if (!(degrees > -2147483648.0f && degrees < 2147483648.0f))
        return INT_MIN;
    return static_cast<int>(degrees);
}
