#pragma once
// The floor the behaviour benchmarks measure their frames against: as many
// functions as blocks, reached through a function pointer, each answering
// whether it stays active, as an independent block does.
#include <benchmark/benchmark.h>

#include <vector>

namespace IndirectCallFloor {

struct Block
{
    int (*Function)(Block&);
    int Active;
};

inline int StayActive(Block& block) { return block.Active; }

inline void Run(benchmark::State& state, int count)
{
    std::vector<Block> blocks(static_cast<size_t>(count), Block{ StayActive, 1 });
    benchmark::DoNotOptimize(blocks.data());
    for (auto _ : state) {
        int active = 0;
        for (Block& block : blocks)
            active += block.Function(block);
        benchmark::DoNotOptimize(active);
    }
}

} // namespace IndirectCallFloor
