#pragma once
// Media files for the loading tests, made by tools nobody here wrote, and
// what those tools decode from them: pictures by ImageMagick, sounds by sox.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace narrativestest {

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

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

// A picture of the size with red and green ramps and a blue pattern, with
// alpha rising across it when asked, written by ImageMagick in the format
// its coder names ("BMP3", "BMP", "TGA").
inline std::filesystem::path MakePicture(const std::filesystem::path& path, int width, int height, bool alpha,
                                         const std::string& coder)
{
    std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                          " xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' -channel B -fx '((i*j)%17)/16' +channel";
    if (alpha)
        command += " -alpha set -channel A -fx '(i+j)/(w+h)' +channel";
    EXPECT_TRUE(RunTool(command + " " + coder + ":" + Quoted(path))) << path;
    return path;
}

// A plain picture of one colour ("#RRGGBB"), for cases that need many or
// large files fast.
inline std::filesystem::path MakePlainPicture(const std::filesystem::path& path, int width, int height,
                                              const std::string& colour)
{
    EXPECT_TRUE(RunTool("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " 'xc:" + colour +
                        "' -type TrueColor TGA:" + Quoted(path)))
        << path;
    return path;
}

// ImageMagick's decoding of a picture as 0xAARRGGBB, rows top down.
inline std::vector<uint32_t> ReferenceArgb(const std::filesystem::path& path)
{
    const std::vector<uint8_t> rgba = Capture("convert " + Quoted(path) + " -auto-orient -depth 8 RGBA:-");
    std::vector<uint32_t> argb(rgba.size() / 4);
    for (size_t pixel = 0; pixel < argb.size(); ++pixel)
        argb[pixel] = uint32_t(rgba[4 * pixel + 3]) << 24 | uint32_t(rgba[4 * pixel]) << 16 |
                      uint32_t(rgba[4 * pixel + 1]) << 8 | rgba[4 * pixel + 2];
    return argb;
}

// A sine of the length in seconds, made by sox as 16-bit PCM.
inline std::filesystem::path MakeTone(const std::filesystem::path& path, double seconds, int rate = 22050,
                                      int channels = 1)
{
    EXPECT_TRUE(RunTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                        Quoted(path) + " synth " + std::to_string(seconds) + " sine 440"))
        << path;
    return path;
}

// The samples sox decodes from a sound, as 16-bit little-endian bytes.
inline std::vector<uint8_t> ReferenceSamples(const std::filesystem::path& path)
{
    return Capture("sox " + Quoted(path) + " -t raw -e signed -b 16 -L -");
}

} // namespace narrativestest
