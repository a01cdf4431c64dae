/*
 * Checks how a SIMD back end is chosen from processor features, how an override switches the table
 * of core kernels, and how the processor is described; then runs the reference and the vector
 * kernels on the same input and expects the same bits. Selection is tested on made-up CPUID
 * snapshots, so those results do not depend on the machine. Override, core table and feature word
 * are process state, so tests that change them must put them back.
 */
#include "NuSIMDBackend.h"
#include "NuCoreKernels.h"
#include "NuCpuid.h"
#include "NuProcessor.h"
#include "NuSIMDFeatures.h"
#include "NuStridedCopy.h"

#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "NuStridedData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Leaf-1 and leaf-7 bits that the cases below combine.
constexpr uint32_t kEdxSse = 1u << 25;
constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kEcxSse3 = 1u << 0;
constexpr uint32_t kEcxSsse3 = 1u << 9;
constexpr uint32_t kEcxFma = 1u << 12;
constexpr uint32_t kEcxSse41 = 1u << 19;
constexpr uint32_t kEcxSse42 = 1u << 20;
constexpr uint32_t kEcxOsxsave = 1u << 27;
constexpr uint32_t kEcxAvx = 1u << 28;
constexpr uint32_t kEbx7Avx2 = 1u << 5;
constexpr uint32_t kEbx7Avx512F = 1u << 16;

// Builds a processor from the register words that matter here. The highest basic leaf is 7, so the
// leaf 7 word counts; fields not set here stay as NuCpuidSnapshot constructs them.
NuCpuidSnapshot Snapshot(uint32_t ecx, uint32_t edx, uint32_t ebx7, uint64_t xcr0)
{
    NuCpuidSnapshot snapshot;
    snapshot.MaxBasicLeaf = 7;
    snapshot.Leaf1Ecx = ecx;
    snapshot.Leaf1Edx = edx;
    snapshot.Leaf7Ebx = ebx7;
    snapshot.MaxExtendedLeaf = 0x80000008u;
    snapshot.Xcr0 = xcr0;
    return snapshot;
}

NuCpuidSnapshot Ssse3Only() { return Snapshot(kEcxSse3 | kEcxSsse3, kEdxSse | kEdxSse2, 0, 0); }

// Has every feature up to AVX2 and, in Xcr0, the bits 0 to 2 for x87, SSE and YMM state.
NuCpuidSnapshot FullAvx2()
{
    return Snapshot(kEcxSse3 | kEcxSsse3 | kEcxSse41 | kEcxSse42 | kEcxFma | kEcxOsxsave | kEcxAvx, kEdxSse | kEdxSse2,
                    kEbx7Avx2, 0x7);
}

// AVX2 in the processor, but the operating system has not enabled the YMM state.
NuCpuidSnapshot Avx2WithoutOsState()
{
    NuCpuidSnapshot snapshot = FullAvx2();
    // Clears bit 2, the YMM state, and leaves x87 and SSE.
    snapshot.Xcr0 = 0x3;
    return snapshot;
}

NuCpuidSnapshot NoVectorExtensions() { return Snapshot(0, 0, 0, 0); }

// Puts the process back to the automatic back end whatever a test did.
class NuSIMDBackendOverride : public testing::Test
{
protected:
    // Zero stands for the automatic choice.
    void TearDown() override { NuSetSIMDOverride(0); }
};

} // namespace

TEST_F(NuSIMDBackendOverride, RefusesValuesOutsideTheRange)
{
    // Starts from 1 and not from the default, so a refused value that fell back to automatic would
    // be noticed.
    ASSERT_EQ(NuSetSIMDOverride(1), 1);
    const NuCoreKernelTable* table = &NuCoreKernels();
    // The accepted values run from 0 to 6; 7 and -1 are the nearest outside, and the extremes of
    // int would expose an unchecked index.
    for (int value : { 7, -1, 9, INT_MIN, INT_MAX }) {
        EXPECT_EQ(NuSetSIMDOverride(value), 0) << value;
        EXPECT_EQ(NuGetSIMDOverride(), 1) << value;
        EXPECT_EQ(NuGetSIMDEffectiveBackend(), 1) << value;
        // Comparing addresses is enough, as a selection points at one of two fixed tables.
        EXPECT_EQ(&NuCoreKernels(), table) << value;
    }
}

TEST_F(NuSIMDBackendOverride, SameOverrideAgainReselectsNothing)
{
    // The test needs the automatic setting to begin with, because it sets that same value again
    // below.
    ASSERT_EQ(NuGetSIMDOverride(), 0);
    const int effective = NuGetSIMDEffectiveBackend();
    // Point the core table away from what the back end selects: only a
    // re-selection would bring it back.
    const int other = effective == 1 ? 2 : 1;
    NuSelectCoreKernels(other);
    const NuCoreKernelTable* planted = &NuCoreKernels();
    EXPECT_EQ(NuSetSIMDOverride(0), 1);
    EXPECT_EQ(&NuCoreKernels(), planted);
    EXPECT_EQ(NuGetSIMDEffectiveBackend(), effective);
    // Must be undone by hand: the override is still 0, so the fixture's call to set 0 would
    // reselect nothing and leave the planted table in use.
    NuSelectCoreKernels(effective);
}

TEST_F(NuSIMDBackendOverride, ChangingOverrideSwitchesTheCoreTable)
{
    // Worked out from the features of the machine at hand, so the expectations hold on a processor
    // with or without AVX2.
    const int automatic = NuChooseSIMDBackend(0, NuGetSIMDFeatures());
    EXPECT_EQ(NuGetSIMDEffectiveBackend(), automatic);
    EXPECT_EQ(&NuCoreKernels(), automatic == 1 ? &NuCoreKernelsReference : &NuCoreKernelsVector);

    ASSERT_EQ(NuSetSIMDOverride(1), 1);
    EXPECT_EQ(NuGetSIMDOverride(), 1);
    EXPECT_EQ(NuGetSIMDEffectiveBackend(), 1);
    EXPECT_EQ(&NuCoreKernels(), &NuCoreKernelsReference);

    // A level the processor may lack is accepted and falls back.
    ASSERT_EQ(NuSetSIMDOverride(6), 1);
    // The override reports what was asked for, 6, while the effective back end reports what the
    // processor can run.
    EXPECT_EQ(NuGetSIMDOverride(), 6);
    EXPECT_EQ(NuGetSIMDEffectiveBackend(), NuChooseSIMDBackend(6, NuGetSIMDFeatures()));
    EXPECT_EQ(&NuCoreKernels(), NuGetSIMDEffectiveBackend() == 1 ? &NuCoreKernelsReference : &NuCoreKernelsVector);

    ASSERT_EQ(NuSetSIMDOverride(0), 1);
    EXPECT_EQ(NuGetSIMDEffectiveBackend(), automatic);
}

TEST_F(NuSIMDBackendOverride, KernelsCalledDuringOverrideChangesStayComplete)
{
    std::vector<uint8_t> source(64 * 16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    std::atomic<bool> done{ false };
    std::thread switcher([&] {
        for (int round = 0; round < 200; ++round) {
            // Switches between the reference back end and the automatic one. The last round, 199,
            // is odd and leaves the automatic one set.
            NuSetSIMDOverride(round % 2 ? 0 : 1);
            NuGetSIMDEffectiveBackend();
        }
        done = true;
    });
    int calls = 0;
    bool allCopied = true;
    // The second condition gives at least one copy even if the other thread is done before the
    // loop begins.
    while (!done || calls == 0) {
        // Made new and zeroed for each call, so bytes from an earlier copy cannot pass for this
        // one.
        std::vector<uint8_t> destination(64 * 32, 0);
        // Failures are gathered in a flag. An ASSERT here would leave the function before the
        // join, and destroying a thread that is still joinable ends the program.
        allCopied &= NuCopyStructure(64, destination.data(), 32, 16, source.data(), 16) == 1;
        for (int k = 0; k < 64; ++k)
            allCopied &= std::memcmp(&destination[k * 32], &source[k * 16], 16) == 0;
        ++calls;
    }
    switcher.join();
    EXPECT_TRUE(allCopied) << calls << " calls";
}

// A request gives the highest usable level that does not exceed it: on a processor with SSSE3 at
// most, asking for 4 gives 3 but asking for 2 gives 2. Zero, and 42 as a value out of range, give
// the best level there is. Without vector extensions a request for 2 ends at 1.
TEST(NuSIMDBackend, ChoiceFallsBackAlongTheCandidateList)
{
    struct Case
    {
        const char* processor;
        NuCpuidSnapshot cpuid;
        int override;
        int expected;
    };
    const Case cases[] = {
        { "ssse3 only", Ssse3Only(), 4, 3 },
        { "ssse3 only", Ssse3Only(), 0, 3 },
        { "ssse3 only", Ssse3Only(), 1, 1 },
        { "ssse3 only", Ssse3Only(), 2, 2 },
        { "ssse3 only", Ssse3Only(), 6, 3 },
        { "avx2 without os state", Avx2WithoutOsState(), 6, 4 },
        { "avx2 without os state", Avx2WithoutOsState(), 5, 4 },
        { "avx2 without os state", Avx2WithoutOsState(), 0, 4 },
        { "full avx2", FullAvx2(), 0, 6 },
        { "full avx2", FullAvx2(), 5, 5 },
        { "full avx2", FullAvx2(), 3, 3 },
        { "full avx2", FullAvx2(), 42, 6 },
        { "no vector extensions", NoVectorExtensions(), 0, 1 },
        { "no vector extensions", NoVectorExtensions(), 2, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NuChooseSIMDBackend(c.override, NuComputeSIMDFeatures(c.cpuid)), c.expected)
            << c.processor << ", override " << c.override;
}

TEST(NuSIMDBackend, FeaturesRequireTheOperatingSystemState)
{
    const NuSIMDFeatures full = NuComputeSIMDFeatures(FullAvx2());
    EXPECT_EQ(full.AVX, 1);
    EXPECT_EQ(full.AVX2, 1);
    EXPECT_EQ(full.FMA, 1);
    EXPECT_EQ(full.AVX512F, 0);
    EXPECT_EQ(full.OSXSAVE, 1);

    const NuSIMDFeatures withoutState = NuComputeSIMDFeatures(Avx2WithoutOsState());
    EXPECT_EQ(withoutState.AVX, 0);
    EXPECT_EQ(withoutState.AVX2, 0);
    EXPECT_EQ(withoutState.FMA, 0);
    // SSE4.1 uses no YMM registers, so it stays although AVX, AVX2 and FMA are gone.
    EXPECT_EQ(withoutState.SSE41, 1);

    NuCpuidSnapshot avx512 = FullAvx2();
    avx512.Leaf7Ebx |= kEbx7Avx512F;
    // The feature bit alone does not count: Xcr0 is still 0x7.
    EXPECT_EQ(NuComputeSIMDFeatures(avx512).AVX512F, 0);
    // Adds bits 5 to 7, the mask and ZMM state that AVX-512 needs, to the three that AVX needs.
    avx512.Xcr0 = 0xE7;
    EXPECT_EQ(NuComputeSIMDFeatures(avx512).AVX512F, 1);

    // Leaf 7 counts only when the processor reports it.
    NuCpuidSnapshot oldLeaves = FullAvx2();
    // The AVX2 bit is still set in the leaf 7 word but must not be read from a processor whose
    // leaves end at 6.
    oldLeaves.MaxBasicLeaf = 6;
    EXPECT_EQ(NuComputeSIMDFeatures(oldLeaves).AVX2, 0);
}

TEST(NuSIMDBackend, NamesEveryBackEnd)
{
    // The index is the back end's number as used throughout these tests: 0 is automatic, 1 is
    // without SIMD and 6 is AVX2.
    const char* const expected[] = { "auto", "none", "sse2", "ssse3", "sse4_1", "avx", "avx2" };
    for (int backend = 0; backend <= 6; ++backend)
        EXPECT_STREQ(NuGetSIMDBackendName(backend), expected[backend]);
    EXPECT_STREQ(NuGetSIMDBackendName(9), "unknown");
    EXPECT_STREQ(NuGetSIMDBackendName(-1), "unknown");
}

TEST(NuProcessor, DescriptionShowsGigahertzFromOneThousandMegahertz)
{
    struct Case
    {
        int frequency;
        const char* expected;
    };
    // The unit changes between 999 and 1000. Gigahertz are rounded to two places, so 3456 gives
    // 3.46 and not 3.45.
    const Case cases[] = {
        { 2400, "Test CPU 2.40 GHz" }, { 950, "Test CPU 950 MHz" },   { 1000, "Test CPU 1.00 GHz" },
        { 999, "Test CPU 999 MHz" },   { 3456, "Test CPU 3.46 GHz" },
    };
    for (const Case& c : cases) {
        char description[64];
        NuFormatProcessorDescription(description, "Test CPU", c.frequency);
        EXPECT_STREQ(description, c.expected) << c.frequency;
    }
}

TEST(NuProcessor, DescriptionIsCutAtSixtyTwoCharactersAndMayOverwriteTheName)
{
    char description[64];
    // Fills the buffer to its end: 63 characters and the terminator. The result keeps 62 of them,
    // so the name loses one character and no room is left for the frequency.
    std::memset(description, 'n', 63);
    description[63] = '\0';
    NuFormatProcessorDescription(description, description, 2400);
    EXPECT_EQ(std::strlen(description), 62u);
    EXPECT_EQ(std::string(description), std::string(62, 'n'));

    std::strcpy(description, "Short");
    // Source and destination are the same buffer, so the name must survive until the text is put
    // together.
    NuFormatProcessorDescription(description, description, 950);
    EXPECT_STREQ(description, "Short 950 MHz");
}

TEST(NuProcessor, ExtensionWordFollowsTheLeavesAndTheRegisterState)
{
    struct Case
    {
        const char* what;
        NuCpuidSnapshot cpuid;
        uint32_t expected;
    };
    NuCpuidSnapshot extended = NoVectorExtensions();
    // Bit 5 of this word is LZCNT, which yields 0x800000 in the result.
    extended.Extended1Ecx = 1u << 5;
    NuCpuidSnapshot noExtendedLeaf = extended;
    // The bit stays set, but the processor reports no extended leaf beyond the first, so it must
    // be ignored.
    noExtendedLeaf.MaxExtendedLeaf = 0x80000000u;
    NuCpuidSnapshot shortBasic = FullAvx2();
    // Costs 0x80 only, as AVX2 is the one feature of this snapshot found in leaf 7. AVX and FMA
    // come from leaf 1 and stay.
    shortBasic.MaxBasicLeaf = 6;
    NuCpuidSnapshot amx = NoVectorExtensions();
    amx.Leaf1Ecx = kEcxOsxsave;
    amx.Leaf7Edx = (1u << 24) | (1u << 25);
    // Bits 17 and 18, the two tile states. The next snapshot keeps bit 17 alone, and then the
    // extension does not count.
    amx.Xcr0 = 0x60000;
    NuCpuidSnapshot amxWithoutState = amx;
    amxWithoutState.Xcr0 = 0x20000;
    NuCpuidSnapshot xcr0WithoutOsxsave = FullAvx2();
    // Without OSXSAVE the value in Xcr0 means nothing, so the 0x7 still there must not enable AVX.
    xcr0WithoutOsxsave.Leaf1Ecx &= ~kEcxOsxsave;

    const Case cases[] = {
        { "ssse3 only", Ssse3Only(), 0x1 | 0x2 | 0x4 | 0x8 },
        { "full avx2", FullAvx2(), 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 },
        { "avx2 without os state", Avx2WithoutOsState(), 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 },
        { "xcr0 ignored without osxsave", xcr0WithoutOsxsave, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 },
        { "leaf 7 ignored below 7", shortBasic, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 },
        { "lzcnt", extended, 0x800000 },
        { "lzcnt needs the extended leaf", noExtendedLeaf, 0 },
        { "amx", amx, 0x40000 },
        { "amx needs both tile states", amxWithoutState, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NuComputeInstructionSetExtensions(c.cpuid), c.expected) << c.what;
}

// These are the values of the machine that runs the test, so most checks give bounds and not exact
// numbers. The limit of 62 characters is where the formatting above cuts.
TEST(NuProcessor, InformationIsMeasuredAtLoad)
{
    EXPECT_EQ(GetProcessorType(), 10);
    ASSERT_NE(GetProcessorDescription(), nullptr);
    EXPECT_GT(std::strlen(GetProcessorDescription()), 0u);
    EXPECT_LE(std::strlen(GetProcessorDescription()), 62u);
    EXPECT_GT(GetProcessorFrequency(), 0);
    EXPECT_GT(NuGetProcessorTickFactor(), 0.0f);
    EXPECT_EQ(NuGetPerformanceCounterFrequency(), 1000000000);
    EXPECT_EQ(GetProcessorFeatures() & 1u, 1u);
    // Every x86-64 processor has SSE and SSE2.
    EXPECT_EQ(GetInstructionSetExtensions() & 0x3u, 0x3u);
    EXPECT_EQ(NuGetSIMDFeatures().SSE2, 1);
}

TEST(NuProcessor, ModifyFeaturesAddsThenRemoves)
{
    const unsigned original = GetProcessorFeatures();
    ModifyProcessorFeatures(0x80000000u, 0);
    EXPECT_EQ(GetProcessorFeatures(), original | 0x80000000u);
    // The bit 0x40000000 is in both arguments and ends up cleared, so removal comes after
    // addition. The bit added before goes as well.
    ModifyProcessorFeatures(0x40000000u, 0x80000000u | 0x40000000u);
    EXPECT_EQ(GetProcessorFeatures(), original & ~(0x80000000u | 0x40000000u));
    // Adding is enough to restore the word, since the steps before left no bit set that was not in
    // it.
    ModifyProcessorFeatures(original, 0);
    EXPECT_EQ(GetProcessorFeatures(), original);
}

// ---- Both variants of the core kernels give the same bits ----

namespace {

// A new fixture is made for each test and the seed is fixed, so a test draws the same sequence on
// each run of the same build and a failing trial can be met again.
class CoreKernelVariants : public testing::Test
{
protected:
    std::mt19937 random{ 20261218 };

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

    std::vector<float> Floats(size_t count, float low = -100.0f, float high = 100.0f)
    {
        std::vector<float> values(count);
        for (float& value : values)
            value = Uniform(low, high);
        return values;
    }

    NuMatrix RandomMatrix()
    {
        NuMatrix m;
        for (auto& row : m.Data)
            for (float& element : row)
                element = Uniform(-2.0f, 2.0f);
        return m;
    }

    // Boxes of every kind the kernels distinguish: full, flat in one axis, empty.
    NuBbox RandomBox(int kind)
    {
        // The maximum is the minimum plus 0 to 4 on each axis, so the box is in order until the
        // switch below changes it.
        NuVector minimum(Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5));
        NuVector maximum = minimum + NuVector(Uniform(0, 4), Uniform(0, 4), Uniform(0, 4));
        switch (kind % 5) {
        case 1:
            maximum.z = minimum.z;
            break;
        case 2:
            maximum.x = minimum.x;
            break;
        case 3:
            // Almost flat: so small a step is lost in float rounding unless minimum.y is itself
            // close to zero.
            maximum.y = minimum.y + 1e-8f;
            break;
        case 4:
            // The maximum lies below the minimum, which makes the box empty.
            maximum.y = minimum.y - 1.0f;
            break;
        default:
            break;
        }
        return NuBbox(minimum, maximum);
    }
};

// Compares memory and not values: 0.0 and -0.0 differ here though == calls them equal, and two
// NaNs with the same bits agree though == says they do not.
template <typename T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

TEST_F(CoreKernelVariants, InterpolationsAgree)
{
    // Covers nothing at all, counts below four, a full group of four and groups with a remainder,
    // as 17 = 4 * 4 + 1.
    for (int count : { 0, 1, 3, 4, 5, 17, 64 }) {
        // Four floats per element and four to spare: room for vectors at both strides, with a tail
        // that must stay as it was.
        const std::vector<float> a = Floats(count * 4 + 4);
        const std::vector<float> b = Floats(count * 4 + 4);
        // Goes beyond 0 to 1 on both sides, so extrapolation must agree as well.
        const float factor = Uniform(-0.5f, 1.5f);

        std::vector<float> reference(a.size(), -1.0f);
        std::vector<float> vector(a.size(), -1.0f);
        NuCoreKernelsReference.InterpolateFloatArray(reference.data(), a.data(), b.data(), factor, count);
        NuCoreKernelsVector.InterpolateFloatArray(vector.data(), a.data(), b.data(), factor, count);
        // The whole buffers are compared, with the -1 marks behind the count, so a write past the
        // end by one variant shows too.
        EXPECT_EQ(std::memcmp(reference.data(), vector.data(), reference.size() * 4), 0) << count;
        if (count > 0) {
            EXPECT_EQ(reference[count], -1.0f) << "wrote past the count";
        }

        // Packed vectors take the four-at-a-time path; other strides the single one.
        for (unsigned stride : { 12u, 16u }) {
            const int vectors = count;
            std::vector<float> referenceVectors(a.size(), -1.0f);
            std::vector<float> vectorVectors(a.size(), -1.0f);
            // Scales the count so that both strides cover about the same memory: 17 packed vectors
            // take 204 bytes, and at stride 16 the count becomes 204 / 16 = 12. The cast keeps the
            // division in int.
            NuCoreKernelsReference.InterpolateVectorArray(referenceVectors.data(), a.data(), b.data(), factor,
                                                          vectors * 12 / int(stride), stride, stride);
            NuCoreKernelsVector.InterpolateVectorArray(vectorVectors.data(), a.data(), b.data(), factor,
                                                       vectors * 12 / int(stride), stride, stride);
            EXPECT_EQ(std::memcmp(referenceVectors.data(), vectorVectors.data(), a.size() * 4), 0)
                << count << " stride " << stride;
        }
    }
}

TEST_F(CoreKernelVariants, InterpolationInPlaceAgrees)
{
    const std::vector<float> b = Floats(23);
    std::vector<float> reference = Floats(23);
    std::vector<float> vector = reference;
    // The destination is also the first source, so a kernel must read a group before it writes it.
    // With 23 floats there are five groups of four and three single ones.
    NuCoreKernelsReference.InterpolateFloatArray(reference.data(), reference.data(), b.data(), 0.25f, 23);
    NuCoreKernelsVector.InterpolateFloatArray(vector.data(), vector.data(), b.data(), 0.25f, 23);
    EXPECT_EQ(reference, vector);
}

TEST_F(CoreKernelVariants, PointInRectangleAgreesAndCountsEdges)
{
    const OXRECT rect{ 10, 20, 30, 40 };
    for (int x = 8; x <= 32; ++x)
        for (int y = 18; y <= 42; ++y) {
            const OXPOINT point{ x, y };
            // All four edges count as inside, so 30,40 is in the rectangle, unlike in the Windows
            // function of that name. The loops go two pixels beyond each side.
            const int inside = x >= 10 && x <= 30 && y >= 20 && y <= 40;
            EXPECT_EQ(NuCoreKernelsReference.PtInRect(&rect, &point), inside) << x << "," << y;
            EXPECT_EQ(NuCoreKernelsVector.PtInRect(&rect, &point), inside) << x << "," << y;
        }
}

TEST_F(CoreKernelVariants, BoxToScreenAgrees)
{
    const NuRect screen(0.0f, 0.0f, 640.0f, 480.0f);
    int visible = 0;
    int culled = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const NuMatrix m = RandomMatrix();
        const NuBbox box = RandomBox(trial);
        // A value no screen edge has, so a side that one variant leaves unwritten stands out.
        const NuRect start(-7.0f, -7.0f, -7.0f, -7.0f);
        NuRect referenceExtents = start;
        NuRect vectorExtents = start;
        // The two variants start with different flags: a kernel that left a flag unset, or merged
        // into the old value, would disagree with the other.
        unsigned referenceOr = 1, referenceAnd = 1, vectorOr = 2, vectorAnd = 2;
        const int referenceResult =
            NuCoreKernelsReference.TransformBox2D(m, box, &screen, &referenceExtents, referenceOr, referenceAnd);
        const int vectorResult =
            NuCoreKernelsVector.TransformBox2D(m, box, &screen, &vectorExtents, vectorOr, vectorAnd);
        ASSERT_EQ(referenceResult, vectorResult) << trial;
        ASSERT_EQ(referenceOr, vectorOr) << trial;
        ASSERT_EQ(referenceAnd, vectorAnd) << trial;
        // The AND flags are zero when no boundary has the whole box outside it. The extents are
        // compared for such boxes only, because the variants treat them differently for a culled
        // box.
        if (referenceAnd == 0) {
            ++visible;
            EXPECT_TRUE(SameBits(referenceExtents, vectorExtents)) << trial;
        } else {
            ++culled;
        }
        // Without rectangles only the flags are computed.
        unsigned bareOr = 0, bareAnd = 0;
        EXPECT_EQ(NuCoreKernelsVector.TransformBox2D(m, box, nullptr, nullptr, bareOr, bareAnd), vectorResult);
        EXPECT_EQ(bareOr, vectorOr);
    }
    // Guards the test itself: if the random boxes fell nearly all on one side, the agreement would
    // say little.
    EXPECT_GT(visible, 50);
    EXPECT_GT(culled, 50);
}

// Matrices, boxes and screens drawn from values where operand order and the
// search's ties would show: signed zeros, denormals, infinities, NaNs, boxes
// with one side flat or inverted, screens of no size or made of -0.
TEST_F(CoreKernelVariants, BoxToScreenAgreesOnSpecialValues)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float special[] = { 0.0f,     -0.0f,     1.0f,      -1.0f,    0.5f,    2.0f, 1e-40f, -1e-40f,
                              infinity, -infinity, std::nanf(""), 3e38f, -3e38f, 1e-3f, 7.0f, -7.0f };
    auto pick = [&](int spread) {
        // Mostly ordinary values, so that many boxes are seen and searched.
        if (static_cast<int>(random() % 8) >= spread)
            return Uniform(-3.0f, 3.0f);
        return special[random() % std::size(special)];
    };
    // The fourth screen is inverted, with left 100 beyond right 20, and the last has sides near
    // the limits of float.
    const NuRect screens[] = { NuRect(0.0f, 0.0f, 640.0f, 480.0f), NuRect(-0.0f, -0.0f, -0.0f, -0.0f),
                               NuRect(-0.0f, 0.0f, 0.0f, -0.0f), NuRect(100.0f, 50.0f, 20.0f, 10.0f),
                               NuRect(-1e30f, -5.0f, 3e38f, 5.0f) };
    int visible = 0;
    int culled = 0;
    for (int trial = 0; trial < 60000; ++trial) {
        // The cycles of 4 for the spread, 5 for the screens, and 7 and 11 for the altered boxes
        // share no factor, so every combination turns up within 1540 trials.
        const int spread = trial % 4;
        NuMatrix m;
        for (auto& row : m.Data)
            for (float& element : row)
                element = pick(spread);
        NuVector minimum(pick(spread), pick(spread), pick(spread));
        NuVector maximum = minimum + NuVector(Uniform(0, 4), Uniform(0, 4), Uniform(0, 4));
        if (trial % 7 == 1)
            maximum.z = minimum.z;
        if (trial % 11 == 2)
            maximum.x = pick(8);
        const NuBbox box(minimum, maximum);
        const NuRect& screen = screens[trial % std::size(screens)];
        NuRect referenceExtents(-7.0f, -7.0f, -7.0f, -7.0f);
        NuRect vectorExtents = referenceExtents;
        unsigned referenceOr = 1, referenceAnd = 1, vectorOr = 2, vectorAnd = 2;
        const int referenceResult =
            NuCoreKernelsReference.TransformBox2D(m, box, &screen, &referenceExtents, referenceOr, referenceAnd);
        const int vectorResult =
            NuCoreKernelsVector.TransformBox2D(m, box, &screen, &vectorExtents, vectorOr, vectorAnd);
        ASSERT_EQ(referenceResult, vectorResult) << trial;
        ASSERT_EQ(referenceOr, vectorOr) << trial;
        ASSERT_EQ(referenceAnd, vectorAnd) << trial;
        if (referenceAnd == 0) {
            ++visible;
        } else {
            // The vector kernel starts from the search's bounds where the
            // reference leaves the rectangle alone.
            ++culled;
            // An empty box is not widened.
            referenceExtents = NuRect(1e10f, 1e10f, -1e10f, -1e10f);
            // A comparison with NaN is false, so a box with a NaN side does not count as empty and
            // goes on to the widening.
            const bool empty = box.Min.x > box.Max.x || box.Min.y > box.Max.y || box.Min.z > box.Max.z;
            // Flag 0x100 opens the widening and the four lower flags each move one side to the
            // screen. With 0x110, left becomes screen.left and the other three keep their starting
            // bounds.
            if (!empty && (referenceOr & 0x100u)) {
                if (referenceOr & 0x10u)
                    referenceExtents.left = screen.left;
                if (referenceOr & 0x20u)
                    referenceExtents.right = screen.right;
                if (referenceOr & 0x40u)
                    referenceExtents.top = screen.top;
                if (referenceOr & 0x80u)
                    referenceExtents.bottom = screen.bottom;
            }
        }
        // Compared by bits, so a screen side of -0 must come out as -0.
        ASSERT_TRUE(SameBits(referenceExtents, vectorExtents))
            << trial << ": " << referenceExtents.left << " " << vectorExtents.left << ", " << referenceExtents.top
            << " " << vectorExtents.top << ", " << referenceExtents.right << " " << vectorExtents.right << ", "
            << referenceExtents.bottom << " " << vectorExtents.bottom;
        unsigned bareOr = 0, bareAnd = 0;
        ASSERT_EQ(NuCoreKernelsVector.TransformBox2D(m, box, nullptr, nullptr, bareOr, bareAnd), vectorResult);
        ASSERT_EQ(bareOr, vectorOr);
        ASSERT_EQ(bareAnd, vectorAnd);
    }
    EXPECT_GT(visible, 5000);
    EXPECT_GT(culled, 5000);
}

TEST_F(CoreKernelVariants, VectorBoxToScreenPresetsExtentsOfACulledBox)
{
    // A box wholly left of the view of the identity projection.
    const NuMatrix identity;
    // x runs from -5 to -3, wholly left of -1, while y and z lie within the view. So the AND flags
    // keep the left bit, 0x10.
    const NuBbox box(NuVector(-5.0f, -0.5f, 0.5f), NuVector(-3.0f, 0.5f, 0.6f));
    const NuRect screen(0.0f, 0.0f, 640.0f, 480.0f);
    NuRect reference(1, 2, 3, 4);
    NuRect vector(1, 2, 3, 4);
    unsigned orFlags = 0, andFlags = 0;
    EXPECT_EQ(NuCoreKernelsReference.TransformBox2D(identity, box, &screen, &reference, orFlags, andFlags), 0);
    EXPECT_EQ(andFlags & 0x10u, 0x10u);
    EXPECT_EQ(NuCoreKernelsVector.TransformBox2D(identity, box, &screen, &vector, orFlags, andFlags), 0);
    EXPECT_EQ(reference, NuRect(1, 2, 3, 4));
    // These are the search's starting bounds, with the minimum sides high and the maximum sides
    // low so that a first point would replace them. The reference keeps the caller's 1,2,3,4, so
    // callers must not use the extents of a culled box.
    EXPECT_EQ(vector, NuRect(1e10f, 1e10f, -1e10f, -1e10f));
}

TEST_F(CoreKernelVariants, BoxDepthAgrees)
{
    for (int trial = 0; trial < 2000; ++trial) {
        const NuMatrix m = RandomMatrix();
        const NuBbox box = RandomBox(trial);
        // The two variants start from different values, so an output that both leave unwritten
        // fails the comparison instead of passing it.
        float referenceMin = 0, referenceMax = 0, vectorMin = 1, vectorMax = 1;
        NuCoreKernelsReference.ProjectBoxZExtents(m, box, referenceMin, referenceMax);
        NuCoreKernelsVector.ProjectBoxZExtents(m, box, vectorMin, vectorMax);
        ASSERT_TRUE(SameBits(referenceMin, vectorMin)) << trial;
        ASSERT_TRUE(SameBits(referenceMax, vectorMax)) << trial;
    }
}

TEST_F(CoreKernelVariants, AxisExtentsAgree)
{
    for (unsigned stride : { 12u, 20u }) {
        for (int count : { 1, 2, 7, 100 }) {
            // The four spare floats let a kernel read four floats at the last point and still stay
            // inside the array.
            const std::vector<float> points = Floats(count * stride / 4 + 4);
            const NuMatrix m = RandomMatrix();
            float reference[6];
            float vector[6];
            NuCoreKernelsReference.AxisExtents(points.data(), stride, count, m, reference[0], reference[1],
                                               reference[2], reference[3], reference[4], reference[5]);
            NuCoreKernelsVector.AxisExtents(points.data(), stride, count, m, vector[0], vector[1], vector[2], vector[3],
                                            vector[4], vector[5]);
            EXPECT_EQ(std::memcmp(reference, vector, sizeof reference), 0) << count << " stride " << stride;
            // The six outputs come in pairs of minimum and maximum for each axis.
            EXPECT_LE(reference[0], reference[1]);
            EXPECT_LE(reference[2], reference[3]);
            EXPECT_LE(reference[4], reference[5]);
        }
    }
}

TEST_F(CoreKernelVariants, StridedKernelsAgree)
{
    for (unsigned size : { 4u, 8u, 12u, 16u, 20u, 24u, 28u, 36u, 64u }) {
        // Leaves a gap of eight bytes behind each record, where nothing may be written.
        const unsigned stride = size + 8;
        const int count = 37;
        std::vector<uint8_t> source(stride * 64);
        for (uint8_t& byte : source)
            byte = static_cast<uint8_t>(random());
        // Drawn from the 64 records of the source, so the order is mixed and a record may be used
        // more than once.
        std::vector<int> indices(count);
        for (int& index : indices)
            index = static_cast<int>(random() % 64);

        // The marks fill the gaps and 16 bytes behind the last record. As whole buffers are
        // compared, a stray write by one variant shows.
        std::vector<uint8_t> reference(stride * count + 16, 0xCD);
        std::vector<uint8_t> vector = reference;
        // The source is read at a wider stride, size + 12, so mixing up the two strides would be
        // noticed. At size 4 that takes 37 * 16 = 592 of its 768 bytes.
        EXPECT_EQ(
            NuCoreKernelsReference.CopyStructure(count, reference.data(), stride, size, source.data(), stride + 4), 1);
        EXPECT_EQ(NuCoreKernelsVector.CopyStructure(count, vector.data(), stride, size, source.data(), stride + 4), 1);
        EXPECT_EQ(reference, vector) << "copy " << size;

        // There is no source stride here: the one record at the start of the source is repeated.
        // The buffers still hold the copy's result, so the gaps are checked again.
        EXPECT_EQ(NuCoreKernelsReference.FillStructure(count, reference.data(), stride, size, source.data()), 1);
        EXPECT_EQ(NuCoreKernelsVector.FillStructure(count, vector.data(), stride, size, source.data()), 1);
        EXPECT_EQ(reference, vector) << "fill " << size;

        const NuStridedData from(source.data(), stride);
        const NuStridedData referenceTo(reference.data(), stride);
        const NuStridedData vectorTo(vector.data(), stride);
        // Record i of the destination comes from record indices[i] of the source, both at the same
        // stride this time.
        EXPECT_EQ(NuCoreKernelsReference.IndexedCopy(referenceTo, from, size, indices.data(), count), 1);
        EXPECT_EQ(NuCoreKernelsVector.IndexedCopy(vectorTo, from, size, indices.data(), count), 1);
        EXPECT_EQ(reference, vector) << "indexed " << size;
    }
}
