#pragma once
// A context whose plug-ins come from the build tree's folders, as a player
// starts one, with what writing a composition's scripts takes: blocks made
// from their declarations, inputs fed from locals of the script (saved with
// it), links with their delays. The composition goes to a folder of the
// test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"

namespace transformtest {

class CompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        folder = std::filesystem::temp_directory_path() / (std::string(suite) + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        ASSERT_EQ(plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        // The transformation and collision libraries at least.
        ASSERT_GE(plugins->ParsePlugins(OX_BUILDING_BLOCKS_DIR), 2);
        // The composition reader and writer.
        ASSERT_GE(plugins->ParsePlugins(OX_PLUGINS_DIR), 1);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
        std::filesystem::remove_all(folder);
    }

    // The composition loaded into a fresh context, as a player starts one
    // before it loads its game.
    void LoadFresh(const std::string& path)
    {
        OXCloseContext(context);
        context = nullptr;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        OXObjectArray loaded;
        ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    }

    // An input's source: a local of the script holding the input's default.
    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* source = block->GetParent()->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        OXBehavior::SetInputParameterDefaultValue(parameter, source);
        parameter->SetDirectSource(source);
        return source;
    }

    template <class T>
    OXParameterLocal* Value(OXBehavior* block, int input, const T& value)
    {
        OXParameterLocal* source = Source(block, input);
        source->SetValue(&value, static_cast<int>(sizeof(T)));
        return source;
    }

    OXBehavior* Block(OXBehavior* script, OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(script->AddSubBehavior(block), OX_OK);
        return block;
    }

    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        script->AddSubBehaviorLink(link);
    }

    std::filesystem::path folder;
    OXContext* context = nullptr;
};

} // namespace transformtest
