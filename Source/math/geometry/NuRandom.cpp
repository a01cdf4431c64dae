/*
 * Advances one shared 64-bit atomic by compare-and-swap, so concurrent NuRand calls each take
 * their own step of the sequence without a lock. The seeded flag lies above the 32 state bits,
 * which lets a seed or state of 0 still count as seeded.
 */
#include "NuRandom.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

// The low 32 bits hold the state; the flag says it has been seeded.
constexpr uint64_t SeededFlag = 1ull << 32;

std::atomic<uint64_t>& RandomState()
{
    static std::atomic<uint64_t> state{ 0 };
    return state;
}

uint32_t ClockSeed()
{
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    const uint64_t mixed = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(wall).count()) ^
                           static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(steady).count());
    return static_cast<uint32_t>(mixed ^ (mixed >> 32));
}

} // namespace

void NuSrand(unsigned seed) { RandomState().store(SeededFlag | seed, std::memory_order_relaxed); }

int NuRand()
{
    std::atomic<uint64_t>& state = RandomState();
    uint64_t current = state.load(std::memory_order_relaxed);
    if (!(current & SeededFlag)) {
        const uint64_t seeded = SeededFlag | ClockSeed();
        // On failure the exchange loads the stored value into current, so a thread that loses the
        // race carries on from the winner's seed.
        if (state.compare_exchange_strong(current, seeded, std::memory_order_relaxed))
            current = seeded;
    }
    uint32_t next;
    do {
        // State 1 becomes 214013 + 2531011 = 2745024, and its bits 16 to 30 return 41.
        next = static_cast<uint32_t>(current) * 214013u + 2531011u;
    } while (!state.compare_exchange_weak(current, SeededFlag | next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}
