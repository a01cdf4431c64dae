/*
 * Gives every caller the same function-local static, whose initialisation is thread-safe.
 */
#include "NuSIMDState.h"

NuSIMDState& NuSIMDState::Instance()
{
    static NuSIMDState state;
    return state;
}
