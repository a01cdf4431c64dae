#pragma once
// Prints, after all benchmarks ran, how our time per iteration compares with
// a peer measured in the same run: a pair of benchmarks (PrintRatio), or a
// benchmark that times its peer in its own iterations (KeepPair,
// PrintPairRatios).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchRatio {

inline std::map<std::string, double>& Times()
{
    static std::map<std::string, double> times;
    return times;
}

// Benchmarks that time their peer in the same iteration (alternating which
// goes first) keep both times here, by benchmark name; with repetitions the
// fastest of each.
struct PairTimes
{
    double Ours = -1.0;
    double Peer = -1.0;
};

inline std::map<std::string, PairTimes>& Pairs()
{
    static std::map<std::string, PairTimes> pairs;
    return pairs;
}

// Keeps each benchmark's time per iteration so the ratios can be printed at
// the end; with repetitions (--benchmark_repetitions), the fastest one, the
// least disturbed by the other work of a shared machine.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const std::string name = run.run_name.str();
            const double time = run.GetAdjustedRealTime();
            const auto found = Times().find(name);
            if (found == Times().end() || time < found->second)
                Times()[name] = time;
            const auto ours = run.counters.find("ours_ns");
            const auto peer = run.counters.find("peer_ns");
            if (ours != run.counters.end() && peer != run.counters.end()) {
                PairTimes& kept = Pairs()[name];
                if (kept.Ours < 0 || ours->second.value < kept.Ours)
                    kept.Ours = ours->second.value;
                if (kept.Peer < 0 || peer->second.value < kept.Peer)
                    kept.Peer = peer->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Time per iteration of a benchmark that ran, or a negative value.
inline double TimeOf(const char* name)
{
    const auto found = Times().find(name);
    return found == Times().end() ? -1.0 : found->second;
}

// The times per iteration of two benchmarks of this run; false unless both
// ran and the peer took some time.
inline bool TimesOf(const char* ours, const char* peer, double& mine, double& theirs)
{
    mine = TimeOf(ours);
    theirs = TimeOf(peer);
    return mine >= 0 && theirs > 0;
}

// " (target <= 4x)", or nothing without a target.
inline std::string TargetText(double target)
{
    if (target <= 0)
        return std::string();
    char text[48];
    std::snprintf(text, sizeof text, " (target \u2264 %g\u00d7)", target);
    return text;
}

// "<ours> ratio vs <label>: X", and the target beside it when one is given.
inline void PrintRatio(const char* ours, const char* peer, const char* label, double target = 0)
{
    const double mine = TimeOf(ours);
    const double theirs = TimeOf(peer);
    if (mine < 0 || theirs <= 0)
        return;
    std::printf("%s ratio vs %s: %.3f%s\n", ours, label, mine / theirs, TargetText(target).c_str());
}

// Called by such a benchmark at its end: both times go out as the run's
// counters, where the reporter takes them from.
inline void KeepPair(benchmark::State& state, double oursPerIteration, double peerPerIteration)
{
    state.counters["ours_ns"] = oursPerIteration * 1e9;
    state.counters["peer_ns"] = peerPerIteration * 1e9;
}

// "<benchmark> ratio vs <label>: X" for one pair kept.
inline void PrintPairRatio(const char* name, const char* label, double target = 0)
{
    const auto found = Pairs().find(name);
    if (found == Pairs().end() || found->second.Ours < 0 || found->second.Peer <= 0)
        return;
    std::printf("%s ratio vs %s: %.3f%s\n", name, label, found->second.Ours / found->second.Peer,
                TargetText(target).c_str());
}

// "<benchmark> ratio vs <label>: X" for every pair kept, in name order.
inline void PrintPairRatios(const char* label, double target = 0)
{
    for (const auto& [name, times] : Pairs())
        if (times.Ours >= 0 && times.Peer > 0)
            std::printf("%s ratio vs %s: %.3f%s\n", name.c_str(), label, times.Ours / times.Peer,
                        TargetText(target).c_str());
}

// Runs the body once per iteration and counts its operations as items.
// Both benchmarks of a pair do as many operations per iteration, so their
// times per iteration compare directly.
template <class Body>
void RunCounted(benchmark::State& state, int operationsPerIteration, Body&& body)
{
    for (auto _ : state)
        body();
    state.SetItemsProcessed(state.iterations() * operationsPerIteration);
}

} // namespace BenchRatio
