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

} // namespace BenchRatio
