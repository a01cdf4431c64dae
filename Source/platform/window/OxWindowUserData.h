#pragma once
// The value a window of a class keeps for its owner (for example the
// object its procedure forwards to).
#include <cstdint>

namespace OxPlatform {

// The previous value; 0, and nothing kept, for a window not made from a
// class.
intptr_t SetWindowUserData(void* window, intptr_t value);
intptr_t GetWindowUserData(void* window);

} // namespace OxPlatform
