#pragma once
// The engine for a fuzz target or a benchmark of the grid library: the
// render engine's classes over the null rasterizer, the library registered
// as the player's plug-in manager holds it, one context with its render and
// grid managers, and a current level.
#include <filesystem>
#include <string>

#include "GridManager.h"
#include "GridsDeclarations.h"
#include "GridsPlugin.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

class GridsEngineContext
{
public:
    // The name of an empty folder of its own, where no rasterizer is found.
    explicit GridsEngineContext(const char* name)
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / (std::string(name) + "-empty");
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Grids", GetGridsPluginInfoCount, GetGridsPluginInfo, nullptr,
                                                   RegisterGridsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        m_GridManager = dynamic_cast<GridManager*>(m_Context->GetManagerByGuid(GRID_MANAGER_GUID));
        m_Level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(m_Level);
    }
    ~GridsEngineContext()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    GridsEngineContext(const GridsEngineContext&) = delete;
    GridsEngineContext& operator=(const GridsEngineContext&) = delete;

    OXContext* m_Context = nullptr;
    GridManager* m_GridManager = nullptr;
    OXLevel* m_Level = nullptr;
};
