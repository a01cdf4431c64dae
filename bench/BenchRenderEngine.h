#pragma once
// A context with the render engine's classes and a render manager over the
// null rasterizer, as the render engine benchmarks start from.
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXMeshGeometry.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

#include <filesystem>
#include <string>

class BenchRenderEngine
{
public:
    // beforeContext runs once the engine has started, before the context is
    // made: block libraries register there.
    explicit BenchRenderEngine(void (*beforeContext)() = nullptr)
    {
        OXStartUp();
        if (beforeContext)
            beforeContext();
        RegisterRenderEngineClasses();
        InitMeshGeometryFunctions();
        // An empty folder: the process list holds the null rasterizer alone.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ROXBench-empty";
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

    ROXRenderContext* CreateRenderContext(int width = 640, int height = 480)
    {
        OXRECT rect = {0, 0, width, height};
        return static_cast<ROXRenderContext*>(m_Manager->CreateRenderContext(nullptr, 0, &rect));
    }

    template <class Object>
    Object* Create(OX_CLASSID classId, const char* name = nullptr)
    {
        return dynamic_cast<Object*>(m_Context->CreateObject(classId, name));
    }

    OXContext* Context() const { return m_Context; }
    ROXRenderManager* Manager() const { return m_Manager; }

    OXContext* m_Context = nullptr;
    ROXRenderManager* m_Manager = nullptr;
};
