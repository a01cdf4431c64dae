// "BF_LoadMotorSettings" on a settings file made of the input: any file is
// read without fault, and the same file read again gives the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Blocks/MotorSoundBlocks.h"
#include "MotorSettings.h"

namespace {

std::string SettingsPath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/MotorSettingsFuzz-XXXXXX";
        const char* made = mkdtemp(folder);
        return std::string(made ? made : "/tmp") + "/Motor.txt";
    }();
    return path;
}

MotorSettings ReadFresh(const std::string& path)
{
    TheMotorSettings() = MotorSettings();
    if (LoadMotorSettingsFile(path.c_str()) != MotorSettingsLoad::Loaded)
        __builtin_trap();
    return TheMotorSettings();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = SettingsPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    const MotorSettings first = ReadFresh(path);
    const MotorSettings second = ReadFresh(path);
    if (std::memcmp(&first, &second, sizeof first) != 0)
        __builtin_trap();
    for (const MotorBand& band : first.Bands)
        BandLevel(band, band.vFadeIn);
    return 0;
}
