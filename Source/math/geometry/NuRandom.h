#pragma once
// The process's random generator, in place of the C runtime's: one state
// for the whole process with the Windows C runtime's arithmetic, so seeded
// sequences are the same on every platform. Never call the libc rand(),
// whose range differs.

constexpr int NU_RAND_MAX = 0x7FFF;

// Sets the state; the same seed gives the same sequence.
void NuSrand(unsigned seed);
// 0 to NU_RAND_MAX. Without NuSrand the state is seeded once from the clock.
int NuRand();

// A sequence of its own with the process generator's arithmetic, for
// callers that must repeat their draws without touching the process state.
struct NuRandomSequence
{
    explicit NuRandomSequence(unsigned seed) : State(seed) {}
    // 0 to NU_RAND_MAX.
    int Next()
    {
        State = State * 214013u + 2531011u;
        return static_cast<int>((State >> 16) & 0x7FFF);
    }
    unsigned State;
};
