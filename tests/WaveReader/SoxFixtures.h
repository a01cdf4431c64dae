#pragma once
// Sound files made by sox for the tests, in a folder of the test process,
// and what sox itself decodes from them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class SoxFolder
{
public:
    SoxFolder()
        : m_Path(std::filesystem::temp_directory_path() / ("soxfixtures-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_Path);
    }
    ~SoxFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    SoxFolder(const SoxFolder&) = delete;
    SoxFolder& operator=(const SoxFolder&) = delete;

    std::string PathOf(const std::string& name) const { return (m_Path / name).string(); }

    // sox's own command line: "sox <arguments>", with NAME replaced by the
    // file's path. Fails the test when sox does.
    std::string Make(const std::string& name, const std::string& arguments) const
    {
        const std::string path = PathOf(name);
        std::string command = "sox -R " + arguments + " 2>/dev/null";
        const size_t at = command.find("NAME");
        if (at != std::string::npos)
            command.replace(at, 4, "'" + path + "'");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // A tone of the given encoding and length, stereo at 44100 Hz unless
    // the options say otherwise.
    std::string Tone(const std::string& name, const std::string& options, double seconds = 1.0,
                     int frequency = 440) const
    {
        return Make(name, "-n -r 44100 -c 2 " + options + " NAME synth " + std::to_string(seconds) + " sine " +
                              std::to_string(frequency));
    }

private:
    std::filesystem::path m_Path;
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What sox decodes, as 16-bit samples, without dither.
inline std::vector<int16_t> SoxSamples(const std::string& path)
{
    const std::string command = "sox -D '" + path + "' -t raw -e signed -b 16 - 2>/dev/null";
    std::vector<int16_t> samples;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return samples;
    int16_t buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, sizeof(int16_t), 4096, pipe)) > 0)
        samples.insert(samples.end(), buffer, buffer + read);
    ::pclose(pipe);
    return samples;
}

inline uint32_t LittleDword(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Offset of a chunk's body in a RIFF file, -1 when it has none.
inline long ChunkOffset(const std::vector<uint8_t>& file, const char* id)
{
    for (size_t offset = 12; offset + 8 <= file.size();) {
        const uint32_t size = LittleDword(file.data() + offset + 4);
        if (std::memcmp(file.data() + offset, id, 4) == 0)
            return static_cast<long>(offset + 8);
        offset += 8 + size + (size & 1);
    }
    return -1;
}

// The bytes of a file's "data" chunk, as its header declares them.
inline std::vector<uint8_t> DataChunkBytes(const std::string& path)
{
    const std::vector<uint8_t> file = ReadFileBytes(path);
    const long body = ChunkOffset(file, "data");
    if (body < 0)
        return {};
    const size_t size = std::min<size_t>(LittleDword(file.data() + body - 4), file.size() - body);
    return std::vector<uint8_t>(file.begin() + body, file.begin() + body + static_cast<long>(size));
}
