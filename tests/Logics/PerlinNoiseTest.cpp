// The library's gradient noise against an independent model of its table
// and sums (tools/noise_model.py), both drawn from one seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "NuRandom.h"
#include "PerlinNoise.h"

namespace {

// Holds the three lines that a Python script prints for a seed: permutation, gradients and noise
// sums. The first test runs that script, seeds the library's generator with the same seed, builds
// a PerlinNoise and compares the two, tables first, since sums from differing tables would say
// nothing. The other tests need no script: they check arguments where the noise must be zero and
// that the shared instance keeps its table.
struct Model
{
    std::vector<int> Permutation;
    std::vector<int> Gradients; // in 1/256 steps
    std::vector<double> Noise;
};

// Stops at the first token that does not parse as T, so a short or broken line gives a short
// vector, which the size checks in the test catch before indexing.
template <class T>
std::vector<T> ParseLine(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<T> values;
    for (T value; stream >> value;)
        values.push_back(value);
    return values;
}

// Runs the model; false when Python cannot be run here.
bool RunModel(unsigned seed, const char* sums, const std::vector<double>& xs, Model& model)
{
    std::string command = std::string("python3 ") + LOGICS_NOISE_MODEL + " " + std::to_string(seed) + " " + sums;
    for (double x : xs) {
        char text[64];
        // Seventeen significant digits carry a double through text unchanged, so the model and the
        // library get the same argument.
        std::snprintf(text, sizeof(text), " %.17g", x);
        command += text;
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string output;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    // popen succeeds even when python3 is missing, because the shell itself starts; the failure
    // shows here as a nonzero exit status.
    if (pclose(pipe) != 0)
        return false;
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);
    model.Permutation = ParseLine<int>(line);
    std::getline(lines, line);
    model.Gradients = ParseLine<int>(line);
    std::getline(lines, line);
    model.Noise = ParseLine<double>(line);
    return true;
}

const std::vector<double> Arguments = { 0.0, 0.001, 0.25, 0.4, 0.5, 0.999, 1.0, 1.7, 3.25, -0.3, -4097.5, 255.5 };

TEST(PerlinNoiseTest, TableAndSumsMatchTheModelForAFixedSeed)
{
    for (unsigned seed : { 1u, 20260307u }) {
        Model model;
        // The string holds the same 2, 2 and 4 that are passed to Noise below; change them
        // together.
        if (!RunModel(seed, "2 2 4", Arguments, model))
            GTEST_SKIP() << "python3 is not available";
        // The table is drawn during construction, so the seeding must come directly before it.
        NuSrand(seed);
        const PerlinNoise noise;
        ASSERT_EQ(model.Permutation.size(), static_cast<size_t>(PerlinNoise::TableSize));
        ASSERT_EQ(model.Gradients.size(), static_cast<size_t>(PerlinNoise::TableSize));
        for (int index = 0; index < PerlinNoise::TableSize; ++index) {
            ASSERT_EQ(noise.Permutation()[index], model.Permutation[index]) << "seed " << seed << ", P " << index;
            // Dividing by 256 is exact in float, so plain equality holds: a model entry of 128
            // must be 0.5.
            ASSERT_EQ(noise.Gradients()[index], model.Gradients[index] / 256.0f) << "seed " << seed << ", G " << index;
        }
        ASSERT_EQ(model.Noise.size(), Arguments.size());
        for (size_t index = 0; index < Arguments.size(); ++index)
            EXPECT_FLOAT_EQ(noise.Noise(Arguments[index], 2.0, 2.0, 4), static_cast<float>(model.Noise[index]))
                << "seed " << seed << ", x " << Arguments[index];
    }
}

TEST(PerlinNoiseTest, NoiseIsZeroAtWholeNumbersAndWithoutHarmonics)
{
    NuSrand(5);
    const PerlinNoise noise;
    for (double whole : { 0.0, 1.0, 2.0, -3.0, 300.0 })
        EXPECT_EQ(noise.Noise1(whole), 0.0) << whole;
    EXPECT_EQ(noise.Noise(0.37, 2.0, 2.0, 0), 0.0f);
    EXPECT_EQ(noise.Noise(0.37, 2.0, 2.0, -1), 0.0f);
    // Arguments no lattice can hold give no noise rather than a wild index.
    EXPECT_EQ(noise.Noise1(1e300), 0.0);
    EXPECT_EQ(noise.Noise1(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(noise.Noise1(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(PerlinNoiseTest, TheSharedTableIsDrawnOnceOnFirstUse)
{
    NuSrand(11);
    const PerlinNoise& shared = PerlinNoise::Shared();
    const float first = shared.Noise(0.3, 2.0, 2.0, 4);
    // A second draw would now start from another seed and give another table, so an unchanged
    // value shows that none took place.
    NuSrand(12);
    EXPECT_EQ(&PerlinNoise::Shared(), &shared);
    EXPECT_EQ(PerlinNoise::Shared().Noise(0.3, 2.0, 2.0, 4), first);
}

} // namespace
