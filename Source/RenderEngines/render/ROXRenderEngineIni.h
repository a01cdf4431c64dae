#pragma once
// "OX2_3D.ini": the render options' file, a configuration tree whose
// section "OX2_3D" holds one entry per option.
#include "NuConfiguration.h"
#include "XString.h"

class ROXRenderEngineIni
{
public:
    ROXRenderEngineIni() : m_Configuration(2) {}
    ROXRenderEngineIni(const ROXRenderEngineIni&) = delete;
    ROXRenderEngineIni& operator=(const ROXRenderEngineIni&) = delete;

    // Builds the tree from the file; false when it does not build.
    bool BuildFromFile(const char* path);
    // The file that built the tree; empty when none did.
    const char* GetPath() const { return m_Path.CStr(); }

    // The option's value, cut to size - 1 characters; false when the
    // section, the entry or a non-empty value is missing (buffer empty).
    bool ReadIniString(const char* name, char* buffer, int size) const;
    // Base 10 as strtoul reads it, taken as a signed 32-bit value; the
    // default when nothing was read or no digit parsed.
    int ReadIniInt(const char* name, int defaultValue) const;
    // A pixel-format name (any case); the default when unknown.
    int ReadIniPixelFormat(const char* name, int defaultValue) const;

private:
    NuConfiguration m_Configuration;
    XString m_Path;
};

// The process-wide file, built on first use from the render engine's own
// folder, else from the current folder.
const ROXRenderEngineIni& GetRenderEngineIni();
