#pragma once
// Prints, after all benchmarks ran, how our time per iteration compares with
// a peer measured in the same run.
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

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Times()[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// The times per iteration of two benchmarks of this run; false unless both
// ran and the peer took some time.
inline bool TimesOf(const char* ours, const char* peer, double& mine, double& theirs)
{
    const auto& times = Times();
    const auto first = times.find(ours);
    const auto second = times.find(peer);
    if (first == times.end() || second == times.end() || second->second <= 0)
        return false;
    mine = first->second;
    theirs = second->second;
    return true;
}

inline void PrintRatio(const char* ours, const char* peer, const char* label)
{
    const auto& times = Times();
    const auto mine = times.find(ours);
    const auto theirs = times.find(peer);
    if (mine == times.end() || theirs == times.end() || theirs->second <= 0)
        return;
    std::printf("%s ratio vs %s: %.3f\n", ours, label, mine->second / theirs->second);
}

} // namespace BenchRatio
