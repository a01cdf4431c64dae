// The synthesised sounds: a fading tone written as 16-bit mono PCM, read
// back by sox as the file says; a file that cannot be written leaves
// nothing behind.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WaveFile.h"

namespace {

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

class WaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() /
                   ("WaveFileTest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    std::filesystem::path m_Folder;
};

} // namespace

TEST_F(WaveFileTest, AFadingToneIsReadBackAsWritten)
{
    const std::vector<int16_t> tone = compose::Tone(440.0f, 0.25f, 22050, 0.5f);
    ASSERT_EQ(tone.size(), 5513u);
    const std::string path = (m_Folder / "tone.wav").string();
    ASSERT_TRUE(compose::WriteWave(path, tone, 22050));
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 2u * tone.size());

    if (std::system("command -v soxi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    EXPECT_EQ(Output("soxi -r " + path), "22050\n");
    EXPECT_EQ(Output("soxi -c " + path), "1\n");
    EXPECT_EQ(Output("soxi -b " + path), "16\n");
    EXPECT_EQ(Output("soxi -s " + path), "5513\n");
    // Loud at first, near silent at its end: sox's peaks of the two halves.
    const auto peak = [&](const char* trim) {
        const std::string text = Output("sox " + path + " -n trim " + trim + " stat 2>&1 | grep 'Maximum amplitude'");
        return std::atof(text.substr(text.find(':') + 1).c_str());
    };
    EXPECT_NEAR(peak("0 0.02"), 0.5, 0.02);
    EXPECT_LT(peak("0.23"), 0.05);
}

TEST_F(WaveFileTest, AFileThatCannotBeWrittenLeavesNothing)
{
    const std::filesystem::path missing = m_Folder / "no such folder" / "tone.wav";
    EXPECT_FALSE(compose::WriteWave(missing.string(), compose::Tone(220.0f, 0.1f, 8000), 8000));
    EXPECT_FALSE(compose::WriteWave((m_Folder / "zero.wav").string(), {}, 0));
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder));
    // Empty is a sound of no samples, not a fault.
    EXPECT_TRUE(compose::WriteWave((m_Folder / "empty.wav").string(), {}, 8000));
    EXPECT_EQ(std::filesystem::file_size(m_Folder / "empty.wav"), 44u);
}
