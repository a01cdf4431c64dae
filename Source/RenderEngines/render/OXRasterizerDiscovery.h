#pragma once
// The rasterizer plug-ins found beside the render engine, once per process,
// and the null rasterizer's record when none is found.
#include "OXRasterizerTypes.h"
#include "XArray.h"

class OXRasterizerDiscovery
{
public:
    OXRasterizerDiscovery() = default;
    ~OXRasterizerDiscovery();
    OXRasterizerDiscovery(const OXRasterizerDiscovery&) = delete;
    OXRasterizerDiscovery& operator=(const OXRasterizerDiscovery&) = delete;

    // Scans folder and its sub-folders for rasterizer plug-ins; only the
    // first call does anything.
    void DiscoverRasterizers(const char* folder);
    // Appends the library's record when it loads and exports "OXRasterizerGetInfo".
    void LoadRasterizerPlugin(const char* path);
    // Forgets a record whose rasterizer did not start, releasing its library.
    void DropRasterizerInfo(int index);
    // Releases every library; the records stay, with their handles cleared.
    void ReleaseLibraries();

    int GetRasterizerInfoCount() const { return m_Infos.Size(); }
    OXRasterizerInfo* GetRasterizerInfo(int index) const;
    bool IsDiscoveryDone() const { return m_DiscoveryDone; }

private:
    XArray<OXRasterizerInfo*> m_Infos;
    bool m_DiscoveryDone = false;
};

// The render engine's process-wide list.
OXRasterizerDiscovery& GetRasterizerDiscovery();
// Discovery in the render engine library's own folder.
void DiscoverRasterizers();
