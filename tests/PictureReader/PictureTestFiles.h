#pragma once
// What the picture reader tests share: a folder per test, reference
// pictures made and decoded by ImageMagick, and a little-endian byte writer
// for the fixtures ImageMagick cannot make.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FixtureBytes.h"
#include "OXUtilities.h"

namespace PictureTest {

namespace fs = std::filesystem;
using Bytes = FixtureBytes;

// build/tests/PictureReaderOutput/<suite>.<test>, emptied first.
inline fs::path TestFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = fs::current_path() / "PictureReaderOutput" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

inline bool RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

inline std::vector<uint8_t> Capture(const std::string& command)
{
    std::vector<uint8_t> bytes;
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return bytes;
    uint8_t buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    pclose(pipe);
    return bytes;
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The source pictures of the ImageMagick cases: 37 x 23 (an odd width, so
// rows are padded), smooth red and green ramps and a blue pattern; the second
// with alpha rising across the picture.
inline fs::path MakeSource(const fs::path& folder, bool alpha)
{
    const fs::path path = folder / (alpha ? "source-alpha.png" : "source.png");
    std::string command = "convert -size 37x23 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' "
                          "-channel B -fx '((i*j)%17)/16' +channel";
    if (alpha)
        command += " -alpha set -channel A -fx '(i+j)/(w+h)' +channel";
    EXPECT_TRUE(RunTool(command + " " + Quoted(path)));
    return path;
}

// ImageMagick's decoding of a file, as RGBA bytes.
// TGA orientation is only recorded on reading, so those files need
// "-auto-orient".
inline std::vector<uint8_t> ReferenceRgba(const fs::path& path, const std::string& options = "")
{
    return Capture("convert " + Quoted(path) + " " + options + " -depth 8 RGBA:-");
}

// A decoded BGRA picture as RGBA bytes.
inline std::vector<uint8_t> AsRgba(const OXBitmapProperties& picture)
{
    const NuImageDescEx& image = picture.m_Format;
    std::vector<uint8_t> rgba(static_cast<size_t>(image.Width) * image.Height * 4);
    const auto* pixels = static_cast<const uint8_t*>(picture.m_Data);
    for (size_t pixel = 0; pixel < rgba.size() / 4; ++pixel) {
        rgba[4 * pixel] = pixels[4 * pixel + 2];
        rgba[4 * pixel + 1] = pixels[4 * pixel + 1];
        rgba[4 * pixel + 2] = pixels[4 * pixel];
        rgba[4 * pixel + 3] = pixels[4 * pixel + 3];
    }
    return rgba;
}

// Pixel (x, y) of a decoded picture as 0xAARRGGBB.
inline uint32_t PixelAt(const OXBitmapProperties& picture, int x, int y)
{
    uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const uint8_t*>(picture.m_Data) + y * picture.m_Format.BytesPerLine + 4 * x, 4);
    return pixel;
}

// The first differing byte of two RGBA pictures, as a readable text; empty
// when they are equal.
inline std::string FirstDifference(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, int width,
                                   bool compareAlpha = true, int tolerance = 0)
{
    if (ours.size() != theirs.size())
        return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(theirs.size());
    for (size_t index = 0; index < ours.size(); ++index) {
        if (!compareAlpha && index % 4 == 3)
            continue;
        if (std::abs(int(ours[index]) - int(theirs[index])) > tolerance) {
            const size_t pixel = index / 4;
            return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + ") channel " +
                   std::to_string(index % 4) + ": " + std::to_string(ours[index]) + " against " +
                   std::to_string(theirs[index]);
        }
    }
    return "";
}

} // namespace PictureTest
