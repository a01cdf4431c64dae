#pragma once
// A stopwatch in milliseconds; it starts when constructed and never stops
// (Reset and Split restart it). It counts the processor's time-stamp
// counter where the processor keeps that counter invariant (one rate in
// every power state), at the rate measured when NuMath loads, and the
// monotonic clock's nanoseconds elsewhere. The engine reads it many times
// in every frame: on the counter's path Reset and Current make no call.
#include <atomic>
#include <cstdint>

// How every stopwatch of the process counts; chosen once, before any
// stopwatch is first read, and never changed.
struct NuTickClock
{
    enum : uint32_t { Unchosen = 0, TimeStampCounter = 1, Monotonic = 2 };
    std::atomic<uint32_t> Source{ Unchosen };
    float MillisecondsPerTick = 0.0f;
};

extern NuTickClock g_NuTickClock;

// Chooses the source when that has not been done yet, then reads it.
uint64_t NuReadTicksSlowly();

class NuTimeProfiler
{
public:
    NuTimeProfiler() { Reset(); }
    NuTimeProfiler(const NuTimeProfiler& other) = default;

    NuTimeProfiler& operator=(const NuTimeProfiler& other)
    {
        if (&other != this) {
            m_Start = other.m_Start;
            m_Ticks = other.m_Ticks;
        }
        return *this;
    }

    void Reset()
    {
        m_Start = Ticks();
        m_Ticks = 0;
    }
    // Milliseconds since the last Reset; the stopwatch keeps running.
    float Current()
    {
        m_Ticks = Ticks() - m_Start;
        return Milliseconds(m_Ticks);
    }
    // Current, then Reset.
    float Split()
    {
        const uint64_t now = Ticks();
        m_Ticks = now - m_Start;
        m_Start = now;
        const float elapsed = Milliseconds(m_Ticks);
        m_Ticks = 0;
        return elapsed;
    }
    // Milliseconds since the last Reset in double precision.
    double PreciseCurrent() const
    {
        return static_cast<double>(Ticks() - m_Start) * static_cast<double>(g_NuTickClock.MillisecondsPerTick);
    }

private:
    // Spans below 2^63 ticks (centuries) convert as signed numbers, in one
    // instruction.
    static float Milliseconds(uint64_t ticks)
    {
        return static_cast<float>(static_cast<int64_t>(ticks)) * g_NuTickClock.MillisecondsPerTick;
    }
    static uint64_t Ticks()
    {
        if (g_NuTickClock.Source.load(std::memory_order_acquire) == NuTickClock::TimeStampCounter)
            return __builtin_ia32_rdtsc(); // the compiler's own, without <x86intrin.h> in every file
        return NuReadTicksSlowly();
    }

    uint64_t m_Start;
    uint64_t m_Ticks;
};
