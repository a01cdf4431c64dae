#pragma once
// The render engine's classes over the null rasterizer and the material
// library registered in the process, with one level, for the fuzz targets
// of the library's blocks: each makes its block in a script of the object
// the block belongs to.
#include <filesystem>
#include <string>

#include "MaterialsPlugin.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

class MaterialsFuzzEnvironment
{
public:
    explicit MaterialsFuzzEnvironment(const char* name)
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / (std::string(name) + "-empty");
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Materials", GetMaterialsInfoCount, GetMaterialsInfo, nullptr,
                                                   RegisterMaterialsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
    }
    ~MaterialsFuzzEnvironment()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    MaterialsFuzzEnvironment(const MaterialsFuzzEnvironment&) = delete;
    MaterialsFuzzEnvironment& operator=(const MaterialsFuzzEnvironment&) = delete;

    // A block of the declaration in a new script of the object.
    OXBehavior* BlockOn(OXBeObject* object, OXGUID guid)
    {
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        object->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        block->InitFromGuid(guid);
        script->AddSubBehavior(block);
        return block;
    }

    // The source of an input, made on first use with the input's type.
    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block ? block->GetInputParameter(input) : nullptr;
        if (!parameter)
            return nullptr;
        if (auto* source = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return source;
        OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
        OXBehavior::SetInputParameterDefaultValue(parameter, source);
        parameter->SetDirectSource(source);
        return source;
    }

    template <class T>
    void Feed(OXBehavior* block, int input, const T& value)
    {
        if (OXParameterLocal* source = Source(block, input))
            source->SetValue(&value, static_cast<int>(sizeof(T)));
    }

    OXContext* m_Context = nullptr;
};
