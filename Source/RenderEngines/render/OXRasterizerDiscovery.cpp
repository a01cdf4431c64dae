/*
 * Scans a folder for rasterizer libraries and keeps one record per loaded module, falling back to
 * the null rasterizer's record when the scan adds none. The free function finds the folder from
 * this code's own module and hands it to the process-wide list. A record's library handle is what
 * keeps its functions callable, so releasing a library and clearing or deleting its record go
 * together.
 */
#include "OXRasterizerDiscovery.h"

#include "NuEnvironment.h"
#include "NuSharedLibrary.h"
#include "OXDirectoryParser.h"
#include "OXNullRasterizer.h"
#include "OXPathSplitter.h"

#include <string>

namespace {

// Scanned although this system ships only the DX9 rasterizer.
constexpr const char* RasterizerPatterns[] = {"*DX8Rasterizer.dll", "*DX9Rasterizer.dll", "*GLRasterizer.dll"};

} // namespace

OXRasterizerDiscovery::~OXRasterizerDiscovery()
{
    // The handles are read from the records, so the libraries go before the records are deleted.
    ReleaseLibraries();
    for (OXRasterizerInfo* info : m_Infos)
        delete info;
}

void OXRasterizerDiscovery::DiscoverRasterizers(const char* folder)
{
    if (m_DiscoveryDone)
        return;
    if (folder && folder[0])
        for (const char* pattern : RasterizerPatterns) {
            OXDirectoryParser parser(folder, pattern, true);
            while (const char* path = parser.GetNextFile())
                LoadRasterizerPlugin(path);
        }
    // An empty folder skips the scan and also ends here. This record has a null handle, which the
    // release paths pass over.
    if (m_Infos.IsEmpty()) {
        OXRasterizerInfo* info = new OXRasterizerInfo;
        FillNullRasterizerInfo(*info);
        m_Infos.PushBack(info);
    }
    m_DiscoveryDone = true;
}

void OXRasterizerDiscovery::LoadRasterizerPlugin(const char* path)
{
    if (!path || !path[0])
        return;
    NuSharedLibrary library;
    void* module = library.Load(path);
    if (!module)
        return;
    // The same module can be reached twice, for example by a name matching two patterns; the extra
    // load is given back and the first record stays.
    for (OXRasterizerInfo* info : m_Infos)
        if (info->LibraryHandle == module) {
            library.ReleaseLibrary();
            return;
        }
    auto getInfo = reinterpret_cast<OXRasterizerGetInfoFunction>(library.GetFunctionPtr("OXRasterizerGetInfo"));
    if (!getInfo) {
        library.ReleaseLibrary();
        return;
    }
    OXRasterizerInfo* info = new OXRasterizerInfo;
    getInfo(info);
    // Set after getInfo, so these values replace whatever the plug-in wrote in the two fields.
    info->LibraryHandle = module;
    info->DllName = path;
    m_Infos.PushBack(info);
}

void OXRasterizerDiscovery::DropRasterizerInfo(int index)
{
    OXRasterizerInfo* info = GetRasterizerInfo(index);
    if (!info)
        return;
    if (info->LibraryHandle) {
        NuSharedLibrary library;
        library.Attach(info->LibraryHandle);
        library.ReleaseLibrary();
    }
    m_Infos.RemoveAt(index);
    delete info;
}

void OXRasterizerDiscovery::ReleaseLibraries()
{
    for (OXRasterizerInfo* info : m_Infos) {
        if (!info->LibraryHandle)
            continue;
        NuSharedLibrary library;
        library.Attach(info->LibraryHandle);
        library.ReleaseLibrary();
        info->LibraryHandle = nullptr;
        // The functions lay in the released library.
        info->StartFunction = nullptr;
        info->CloseFunction = nullptr;
    }
}

OXRasterizerInfo* OXRasterizerDiscovery::GetRasterizerInfo(int index) const
{
    if (index < 0 || index >= m_Infos.Size())
        return nullptr;
    return m_Infos[index];
}

OXRasterizerDiscovery& GetRasterizerDiscovery()
{
    static OXRasterizerDiscovery discovery;
    return discovery;
}

void DiscoverRasterizers()
{
    OXRasterizerDiscovery& discovery = GetRasterizerDiscovery();
    if (discovery.IsDiscoveryDone())
        return;
    char modulePath[OXDirectoryParser::PathSize] = {};
    // Looking up an address inside this function gives the module holding this code, which need
    // not be the executable.
    void* module = NuGetModuleHandleFromAddress(reinterpret_cast<const void*>(&DiscoverRasterizers));
    std::string folder;
    // A length that fills the buffer may mean a cut-off path, so the folder then stays empty.
    if (module && NuGetModuleFileName(module, modulePath, sizeof(modulePath)) < sizeof(modulePath)) {
        OXPathSplitter splitter(modulePath);
        folder = std::string(splitter.GetDrive()) + splitter.GetDir();
    }
    discovery.DiscoverRasterizers(folder.c_str());
}
