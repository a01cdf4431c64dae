// A composition whose script computes with the Calculator, "Op" in both of
// its layouts, the component blocks and the interpolators, each result read
// by a "Value Writer" of the test library, which prints it to the console:
// written here, then played by the Player with the parameter operations of
// the build, whose log must show every result.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GraphBuilder.h"
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterOperationGuids.h"

#ifdef VALUE_WRITER_PATH
namespace {

namespace fs = std::filesystem;

constexpr OXGUID ValueWriterGuid(0xDE30B10C, 3);

// Blocks started with the script, fed from locals of its own and each
// followed by a writer of its result.
class ScriptMaker
{
public:
    ScriptMaker(OXContext* context, OXBehavior* script) : m_Graph(context, script) {}

    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = m_Graph.Block(guid);
        m_Graph.Start(block);
        return block;
    }

    template <class T>
    void Feed(OXBehavior* block, int input, OXGUID type, const T& value)
    {
        m_Graph.Read(block, input, m_Graph.LocalValue("value", type, value));
    }

    void FeedText(OXBehavior* block, int input, const char* text)
    {
        m_Graph.Read(block, input, m_Graph.Local("text", OXTYPE_STRING, text));
    }

    // A writer of the output, run when the block is done.
    void Show(OXBehavior* block, int output = 0)
    {
        OXBehavior* writer = m_Graph.Block(ValueWriterGuid);
        if (!writer)
            return;
        writer->GetInputParameter(0)->SetGUID(block->GetOutputParameter(output)->GetGUID());
        m_Graph.Wire(writer, 0, block, output);
        m_Graph.Link(block, 0, writer, 0);
    }

    const std::vector<std::string>& Faults() const { return m_Graph.Faults(); }

private:
    compose::GraphBuilder m_Graph;
};

class CalculatorCompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("CalculatorCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(folder / "BuildingBlocks");
        // The player's building blocks: the logic library and the test's writer.
        fs::create_symlink(LOGICS_PLUGIN_PATH, folder / "BuildingBlocks" / fs::path(LOGICS_PLUGIN_PATH).filename());
        fs::create_symlink(VALUE_WRITER_PATH, folder / "BuildingBlocks" / fs::path(VALUE_WRITER_PATH).filename());
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        ASSERT_EQ(plugins->ParsePlugins((folder / "BuildingBlocks").c_str()), 2);
        ASSERT_EQ(plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
        fs::remove_all(folder);
    }

    std::string Write();

    OXContext* context = nullptr;
    fs::path folder;
};

std::string CalculatorCompositionTest::Write()
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
    OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Calculations"));
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Calculations Script"));
    script->UseGraph();
    script->SetType(1);
    script->CreateInput("Start");
    ScriptMaker maker(context, script);

    // 1.5 * 2 + 2^2, and the cross product of x and y, doubled.
    OXBehavior* scalar = maker.Block(logicstest::CalculatorGuid);
    scalar->CreateInputParameter("b", OXTYPE_FLOAT);
    maker.FeedText(scalar, 0, "a*2+b^2");
    maker.Feed(scalar, 1, OXTYPE_FLOAT, 1.5f);
    maker.Feed(scalar, 2, OXTYPE_FLOAT, 2.0f);
    maker.Show(scalar);
    OXBehavior* vector = maker.Block(logicstest::CalculatorGuid);
    vector->GetInputParameter(1)->SetGUID(OXTYPE_VECTOR);
    vector->CreateInputParameter("b", OXTYPE_VECTOR);
    vector->GetOutputParameter(0)->SetGUID(OXTYPE_VECTOR);
    maker.FeedText(vector, 0, "(a^b)*2");
    maker.Feed(vector, 1, OXTYPE_VECTOR, NuVector(1.0f, 0.0f, 0.0f));
    maker.Feed(vector, 2, OXTYPE_VECTOR, NuVector(0.0f, 1.0f, 0.0f));
    maker.Show(vector);

    // "Addition" by its GUID, and "Multiplication" by the number a block
    // of the first version saved, with no local 2.
    OXBehavior* addition = maker.Block(logicstest::OpGuid);
    addition->SetLocalParameterValue(1, &OXOP_ADDITION.d1, sizeof(uint32_t));
    addition->SetLocalParameterValue(2, &OXOP_ADDITION.d2, sizeof(uint32_t));
    maker.Feed(addition, 0, OXTYPE_FLOAT, 1.25f);
    maker.Feed(addition, 1, OXTYPE_FLOAT, 2.0f);
    maker.Show(addition);
    OXBehavior* product = maker.Block(logicstest::OpGuid);
    context->DestroyObject(product->RemoveLocalParameter(2));
    const int32_t multiplication = 10;
    product->SetLocalParameterValue(1, &multiplication, sizeof(multiplication));
    maker.Feed(product, 0, OXTYPE_FLOAT, 2.5f);
    maker.Feed(product, 1, OXTYPE_FLOAT, 4.0f);
    maker.Show(product);

    // X of (1, 2, 3) set to 7; the green of a colour; a rectangle of its corner and size.
    OXBehavior* modify = maker.Block(logicstest::ModifyComponentGuid);
    const uint32_t modifyX = 0x70000001;
    modify->SetLocalParameterValue(0, &modifyX, sizeof(modifyX));
    modify->CallCallbackFunction(OXCB_SETTINGSEDITED);
    maker.Feed(modify, 0, OXTYPE_VECTOR, NuVector(1.0f, 2.0f, 3.0f));
    maker.Feed(modify, 1, OXTYPE_FLOAT, 7.0f);
    maker.Show(modify);
    OXBehavior* split = maker.Block(logicstest::GetComponentGuid);
    split->GetInputParameter(0)->SetGUID(OXTYPE_COLOR);
    split->CallCallbackFunction(OXCB_EDITED);
    maker.Feed(split, 0, OXTYPE_COLOR, NuColor(0.25f, 0.5f, 0.75f, 1.0f));
    maker.Show(split, 1);
    OXBehavior* join = maker.Block(logicstest::SetComponentGuid);
    join->GetOutputParameter(0)->SetGUID(OXTYPE_RECT);
    join->CallCallbackFunction(OXCB_EDITED);
    const int32_t sizes = 2;
    join->SetLocalParameterValue(0, &sizes, sizeof(sizes));
    maker.Feed(join, 0, OXTYPE_2DVECTOR, Nu2DVector(10.0f, 20.0f));
    maker.Feed(join, 1, OXTYPE_2DVECTOR, Nu2DVector(5.0f, 4.0f));
    maker.Show(join);

    // The generic interpolator on 2D vectors, chosen again when loaded, and the vector one.
    OXBehavior* blend = maker.Block(logicstest::InterpolatorGuid);
    blend->GetOutputParameter(0)->SetGUID(OXTYPE_2DVECTOR);
    blend->CallCallbackFunction(OXCB_EDITED);
    maker.Feed(blend, 0, OXTYPE_2DVECTOR, Nu2DVector(0.0f, 10.0f));
    maker.Feed(blend, 1, OXTYPE_2DVECTOR, Nu2DVector(10.0f, 0.0f));
    maker.Feed(blend, 2, OXTYPE_PERCENTAGE, 0.25f);
    maker.Show(blend);
    OXBehavior* vectors = maker.Block(logicstest::InterpolatorVectorGuid);
    maker.Feed(vectors, 0, OXTYPE_VECTOR, NuVector(0.0f, 2.0f, 4.0f));
    maker.Feed(vectors, 1, OXTYPE_VECTOR, NuVector(4.0f, 2.0f, 0.0f));
    maker.Feed(vectors, 2, OXTYPE_PERCENTAGE, 0.25f);
    maker.Show(vectors);

    for (const std::string& fault : maker.Faults())
        ADD_FAILURE() << fault;
    EXPECT_EQ(object->AddScript(script), OX_OK);
    level->AddObject(object);
    OXObjectArray saved;
    saved.InsertRear(level);
    saved.InsertRear(object);
    const std::string path = (folder / "Calculations.olc").string();
    EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
    return path;
}

TEST_F(CalculatorCompositionTest, ThePlayerComputesEveryResult)
{
    const std::string composition = Write();
    const std::string log = composition + ".log";
    const std::string command = std::string(PLAYER_PATH) + " --olc " + composition + " --frames 3 --log " + log +
                                " --config " + composition + ".ini --building-block-path " +
                                (folder / "BuildingBlocks").string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    const std::string written = text.str();
    for (const char* line :
         { "[INFO]: Value Writer: 7\n", "[INFO]: Value Writer: 0,0,2\n", "[INFO]: Value Writer: 3.25\n",
           "[INFO]: Value Writer: 10\n", "[INFO]: Value Writer: 7,2,3\n", "[INFO]: Value Writer: 0.5\n",
           "[INFO]: Value Writer: (10,20),(15,24)\n", "[INFO]: Value Writer: 2.5,7.5\n",
           "[INFO]: Value Writer: 1,2,3\n" })
        EXPECT_NE(written.find(line), std::string::npos) << line << "in\n" << written;
    EXPECT_EQ(written.find("CALCULATOR"), std::string::npos);
    EXPECT_EQ(written.find("ERROR"), std::string::npos);
}

} // namespace
#endif
