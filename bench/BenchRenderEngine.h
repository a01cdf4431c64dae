#pragma once
// The engine started with the render engine's classes, and a context with a
// render manager over the null rasterizer, for the benchmarks of the render
// engine's classes.
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

#include <filesystem>

class BenchRenderEngine
{
public:
    BenchRenderEngine()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // An empty folder: the process list holds the null rasterizer alone.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "BenchRenderEngine-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Manager = new ROXRenderManager(m_Context);
    }
    ~BenchRenderEngine()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }
    BenchRenderEngine(const BenchRenderEngine&) = delete;
    BenchRenderEngine& operator=(const BenchRenderEngine&) = delete;

    OXContext* Context() const { return m_Context; }
    ROXRenderManager* Manager() const { return m_Manager; }

private:
    OXContext* m_Context = nullptr;
    ROXRenderManager* m_Manager = nullptr;
};
