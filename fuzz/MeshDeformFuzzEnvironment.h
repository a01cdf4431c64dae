/*
 * Construction follows a fixed order: engine start, class registration, rasterizer discovery,
 * plug-in registration, then the context and the objects made in it. A target reaches the owner
 * and block through the public pointers and sets the block's inputs through the parameters that
 * Source returns. The destructor closes the context first and shuts the engine down last.
 */
#pragma once
// The render engine's classes over the null rasterizer and the
// mesh-modification library registered in the process, with one level, an
// owner 3D object and a block of the library in its script, for the fuzz
// targets of the library's blocks.
#include <filesystem>
#include <string>

#include "MeshDeformDeclarations.h"
#include "MeshDeformPlugin.h"
#include "OX3dObject.h"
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

class MeshDeformFuzzEnvironment
{
public:
    MeshDeformFuzzEnvironment(const char* name, OXGUID block)
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // The name keeps targets apart: "MeshResetFuzz" gives the folder "MeshResetFuzz-empty".
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / (std::string(name) + "-empty");
        std::error_code error;
        // A folder left by an earlier run is no error, and the error code keeps a failure from
        // throwing.
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        // Registered before the context is made, so that the context comes with the library's
        // types.
        OXGetPluginManager()->RegisterStaticPlugin("MeshDeformBlocks", GetMeshDeformInfoCount, GetMeshDeformInfo,
                                                   nullptr, RegisterMeshDeformDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        // All three pointers stay null then, so users test them first.
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
        m_Owner = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, "Owner"));
        level->AddObject(m_Owner);
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        m_Owner->AddScript(script);
        m_Block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        m_Block->InitFromGuid(block);
        script->AddSubBehavior(m_Block);
    }
    ~MeshDeformFuzzEnvironment()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    // A copy would close the same context twice.
    MeshDeformFuzzEnvironment(const MeshDeformFuzzEnvironment&) = delete;
    MeshDeformFuzzEnvironment& operator=(const MeshDeformFuzzEnvironment&) = delete;

    // The source of an input, made on first use with the input's type.
    OXParameterLocal* Source(int input)
    {
        OXParameterIn* parameter = m_Block ? m_Block->GetInputParameter(input) : nullptr;
        if (!parameter)
            return nullptr;
        // A later call finds the parameter connected below and returns it, so values already set
        // remain.
        if (auto* source = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return source;
        OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
        // Until a target writes its own value, the block reads the input's default.
        OXBehavior::SetInputParameterDefaultValue(parameter, source);
        parameter->SetDirectSource(source);
        return source;
    }

    OXContext* m_Context = nullptr;
    OX3dEntity* m_Owner = nullptr;
    OXBehavior* m_Block = nullptr;
};
