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

#include "GraphBuilder.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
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
        compose::GraphBuilder graph(context, block->GetParent());
        return Checked(graph, graph.Source(block, input));
    }

    template <class T>
    OXParameterLocal* Value(OXBehavior* block, int input, const T& value)
    {
        compose::GraphBuilder graph(context, block->GetParent());
        graph.Value(block, input, value);
        return Checked(graph, graph.Source(block, input));
    }

    OXBehavior* Block(OXBehavior* script, OXGUID guid)
    {
        compose::GraphBuilder graph(context, script);
        return Checked(graph, graph.Block(guid));
    }

    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        compose::GraphBuilder graph(context, script);
        graph.Link(from, to, delay);
        Checked(graph, script);
    }

    // Each fault of the graph's builder is a failure of the test.
    template <class T>
    static T* Checked(const compose::GraphBuilder& graph, T* made)
    {
        for (const std::string& fault : graph.Faults())
            ADD_FAILURE() << fault;
        return made;
    }

    std::filesystem::path folder;
    OXContext* context = nullptr;
};

} // namespace transformtest
