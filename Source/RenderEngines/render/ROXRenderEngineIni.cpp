/*
 * Reads the render options from an ini file that is loaded once per process. GetRenderEngineIni
 * looks beside the engine's own library first and then in the current folder. The typed readers
 * all go through ReadIniString and fall back to the caller's default, so a missing file behaves
 * like one without entries.
 */
#include "ROXRenderEngineIni.h"

#include "NuEnvironment.h"
#include "NuFileSystem.h"
#include "NuImageDescEx.h"
#include "OXPathSplitter.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* IniFileName = "OX2_3D.ini";
constexpr const char* IniSection = "OX2_3D";
constexpr int PathSize = 4096;
constexpr int NumberTextSize = 64;

bool MakeModuleIniPath(char (&path)[PathSize])
{
    char modulePath[PathSize] = {};
    // The address of a function in this library finds the library's own module, not that of the
    // program that loaded it.
    void* module = NuGetModuleHandleFromAddress(reinterpret_cast<const void*>(&GetRenderEngineIni));
    // A length of PathSize or more means the path did not fit, and a cut path would name the wrong
    // folder.
    if (!module || NuGetModuleFileName(module, modulePath, PathSize) >= PathSize || !modulePath[0])
        return false;
    const OXPathSplitter splitter(modulePath);
    XString folder(splitter.GetDrive());
    folder << splitter.GetDir();
    return NuMakePath(path, folder.CStr(), IniFileName) != 0;
}

} // namespace

bool ROXRenderEngineIni::BuildFromFile(const char* path)
{
    if (!path || !path[0])
        return false;
    int line = 0;
    XString error;
    if (!m_Configuration.BuildFromFile(path, &line, &error)) {
        // Drops whatever was parsed before the error, so a later attempt starts from an empty
        // tree.
        m_Configuration.Clear();
        return false;
    }
    m_Path = path;
    return true;
}

bool ROXRenderEngineIni::ReadIniString(const char* name, char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return false;
    // Emptied before the remaining checks, so the caller has a valid string on those failures too.
    buffer[0] = '\0';
    if (!name)
        return false;
    const NuConfigurationSection* section = m_Configuration.GetSubSection(IniSection, false);
    const NuConfigurationEntry* entry = section ? section->GetEntry(name) : nullptr;
    const char* value = entry ? entry->GetValue() : nullptr;
    if (!value || !value[0])
        return false;
    std::strncpy(buffer, value, size - 1);
    buffer[size - 1] = '\0';
    return true;
}

int ROXRenderEngineIni::ReadIniInt(const char* name, int defaultValue) const
{
    char text[NumberTextSize];
    if (!ReadIniString(name, text, NumberTextSize))
        return defaultValue;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text)
        return defaultValue;
    // Narrowing to 32 bits first lets large and negative texts wrap: both "4294967295" and "-1"
    // give -1.
    return static_cast<int>(static_cast<uint32_t>(value));
}

int ROXRenderEngineIni::ReadIniPixelFormat(const char* name, int defaultValue) const
{
    char text[NumberTextSize];
    if (!ReadIniString(name, text, NumberTextSize))
        return defaultValue;
    const NU_PIXELFORMAT format = NuString2PixelFormat(text);
    return format == UNKNOWN_PF ? defaultValue : static_cast<int>(format);
}

const ROXRenderEngineIni& GetRenderEngineIni()
{
    struct ProcessIni {
        ProcessIni()
        {
            char path[PathSize] = {};
            // The second attempt's result is ignored: if it fails as well, the tree and the path
            // stay empty.
            if (!(MakeModuleIniPath(path) && File.BuildFromFile(path)))
                File.BuildFromFile(IniFileName);
        }
        ROXRenderEngineIni File;
    };
    // A function-local static is built on the first call, and the language makes other threads
    // wait for it.
    static ProcessIni processIni;
    return processIni.File;
}
