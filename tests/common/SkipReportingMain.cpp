// The main of a test program that runs as one CTest entry (under xvfb-run):
// when a test skips and none fails, the program ends with SkippedExitCode,
// which the entry's SKIP_RETURN_CODE turns into a skip instead of a pass.
#include <gtest/gtest.h>

namespace {
constexpr int SkippedExitCode = 77;
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return SkippedExitCode;
    return result;
}
