// A composition whose array keeps a table of scores: its script fills the
// table a row a frame with names built by "Create String", sorts it,
// searches it, walks it into a text, saves it beside the composition,
// empties it, loads it back, finds its highest score and scans the text
// into values. The composition is written, then loaded through the file
// reader in a fresh context and played there; the array blocks' parameters
// are rebuilt from the columns at the load, keeping their links. (The same
// composition in the Player waits for the Player being rebuilt.)
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ArrayBlockHarness.h"
#include "LogicsBlockGuids.h"
#include "GraphBuilder.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "OXObjectArray.h"

namespace {

using logicstest::ArrayBlockTest;
namespace fs = std::filesystem;

constexpr int RowCount = 5;
constexpr int Frames = 14;

class ArrayCompositionTest : public ArrayBlockTest
{
protected:
    void SetUp() override
    {
        ArrayBlockTest::SetUp();
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        folder = fs::temp_directory_path() / ("ArrayCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        ArrayBlockTest::TearDown();
        fs::remove_all(folder);
    }

    // The script on the harness's array, which gets its columns first.
    void BuildScript()
    {
        MakeTable({ { "Name", OX_ARRAYTYPE_STRING }, { "Score", OX_ARRAYTYPE_INT } });
        array->SetName("Scores");
        array->SetKeyColumn(0);
        arrayScript->CreateInput("Start");
        compose::GraphBuilder build(context, arrayScript);
        build.Ordered();

        OXBehavior* counter = build.Block(logicstest::CounterGuid, "Fill");
        OXBehavior* name = build.Block(logicstest::CreateStringGuid, "Name");
        OXBehavior* add = build.Block(logicstest::AddRowGuid, "Add");
        OXBehavior* sort = build.Block(logicstest::SortRowsGuid, "Sort");
        OXBehavior* search = build.Block(logicstest::RowSearchGuid, "Search");
        OXBehavior* walk = build.Block(logicstest::ArrayIteratorGuid, "Walk");
        OXBehavior* lines = build.Block(logicstest::CreateStringGuid, "Lines");
        OXBehavior* save = build.Block(logicstest::ArraySaveGuid, "Save");
        OXBehavior* clear = build.Block(logicstest::ClearArrayGuid, "Clear");
        OXBehavior* load = build.Block(logicstest::ArrayLoadGuid, "Load");
        OXBehavior* highest = build.Block(logicstest::GetHighestGuid, "Highest");
        OXBehavior* scan = build.Block(logicstest::ScanStringGuid, "Scan");

        // A row a frame, named "P01" to "P05" and scored 1 to 5.
        build.Text(counter, 0, "5");
        build.Link(arrayScript->GetInput(0), counter->GetInput(0));
        name->CreateInputParameter("Prefix", OXTYPE_STRING);
        name->CreateInputParameter("Number", OXTYPE_INT);
        name->CallCallbackFunction(OXCB_EDITED);
        name->SetLocalParameterValue(1, "%02d", 5);
        build.Text(name, 1, "P");
        build.Wire(name, 2, counter, 0);
        build.Link(counter->GetOutput(1), name->GetInput(0));
        build.Link(name->GetOutput(0), add->GetInput(0));
        build.Wire(add, 0, name, 0);
        build.Wire(add, 1, counter, 0);
        build.Link(add->GetOutput(0), counter->GetInput(1), 1);

        // Sorted by score, highest first; "P03" searched by name.
        build.Text(sort, 0, "1");
        build.Text(sort, 1, "FALSE");
        build.Link(counter->GetOutput(0), sort->GetInput(0));
        build.Text(search, 3, "P03");
        build.Link(sort->GetOutput(0), search->GetInput(0));

        // A line a frame for each row, name and score joined by "=".
        build.Link(search->GetOutput(0), walk->GetInput(0));
        build.Text(lines, 0, "=");
        lines->CreateInputParameter("Name", OXTYPE_STRING);
        lines->CreateInputParameter("Score", OXTYPE_INT);
        lines->CallCallbackFunction(OXCB_EDITED);
        build.Wire(lines, 1, walk, 1);
        build.Wire(lines, 2, walk, 2);
        build.Link(walk->GetOutput(1), lines->GetInput(1));
        build.Link(lines->GetOutput(1), walk->GetInput(1), 1);

        // Saved beside the composition, emptied, loaded back.
        build.Text(save, 0, "scores.txt");
        build.Text(save, 2, "2");
        build.Link(walk->GetOutput(0), save->GetInput(0));
        build.Link(save->GetOutput(0), clear->GetInput(0));
        build.Text(load, 0, "scores.txt");
        build.Link(clear->GetOutput(0), load->GetInput(0));
        build.Text(highest, 0, "1");
        highest->CallCallbackFunction(OXCB_EDITED);
        build.Link(load->GetOutput(0), highest->GetInput(0));

        // The walk's text cut back into its lines.
        for (int line = 0; line < RowCount; ++line)
            scan->CreateOutputParameter("Line", OXTYPE_STRING);
        build.Wire(scan, 0, lines, 0);
        build.Text(scan, 1, "\n");
        build.Link(highest->GetOutput(0), scan->GetInput(0));

        // An author's rename, which the load undoes.
        add->GetInputParameter(0)->SetName("Renamed");
        for (const std::string& fault : build.Faults())
            ADD_FAILURE() << fault;
    }

    std::string Write()
    {
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        level->AddObject(array);
        OXObjectArray saved;
        saved.InsertRear(level);
        saved.InsertRear(array);
        const std::string path = (folder / "Scores.olc").string();
        EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        return path;
    }

    // Loaded blocks take their prototype's name: found by GUID, the first
    // or the second of their kind in the script's order.
    OXBehavior* LoadedBlock(OXGUID guid, int which = 0)
    {
        OXDataArray* loaded = OXDataArray::Cast(context->GetObjectByName("Scores"));
        OXBehavior* script = loaded ? loaded->GetScript(0) : nullptr;
        for (int index = 0; script && index < script->GetSubBehaviorCount(); ++index)
            if (script->GetSubBehavior(index)->GetPrototypeGuid() == guid && which-- == 0)
                return script->GetSubBehavior(index);
        ADD_FAILURE() << "no such block";
        return nullptr;
    }

    fs::path folder;
};

TEST_F(ArrayCompositionTest, FillsSortsSearchesWalksSavesLoadsAndScansInAFreshContext)
{
    BuildScript();
    const std::string path = Write();
    OXCloseContext(context);
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);

    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    array = OXDataArray::Cast(context->GetObjectByName("Scores"));
    ASSERT_NE(array, nullptr);
    // Rebuilt at the load from the columns, the renamed input named back
    // with its link kept.
    OXBehavior* add = LoadedBlock(logicstest::AddRowGuid);
    ASSERT_EQ(InputParameterNames(add), (logicstest::Names{ "Name", "Score" }));
    EXPECT_EQ(add->GetInputParameter(0)->GetDirectSource(),
              LoadedBlock(logicstest::CreateStringGuid, 0)->GetOutputParameter(0));
    EXPECT_EQ(OutputParameterNames(LoadedBlock(logicstest::ArrayIteratorGuid)),
              (logicstest::Names{ "Row Index", "Name", "Score" }));

    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    for (int frame = 0; frame < Frames; ++frame)
        context->Process();

    const std::vector<std::string> names = { "P05", "P04", "P03", "P02", "P01" };
    EXPECT_EQ(ColumnTexts(0), names);
    EXPECT_EQ(ColumnInts(1), (std::vector<int>{ 5, 4, 3, 2, 1 }));
    EXPECT_EQ(Output<int>(LoadedBlock(logicstest::RowSearchGuid), 0), 2);
    EXPECT_EQ(Output<int>(LoadedBlock(logicstest::GetHighestGuid), 0), 0);
    EXPECT_EQ(OutputText(LoadedBlock(logicstest::CreateStringGuid, 1), 0), "P05=5\nP04=4\nP03=3\nP02=2\nP01=1");
    std::ifstream file(folder / "scores.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
              "P05\t5\r\nP04\t4\r\nP03\t3\r\nP02\t2\r\nP01\t1\r\n");
    OXBehavior* scan = LoadedBlock(logicstest::ScanStringGuid);
    EXPECT_EQ(Output<int>(scan, 0), RowCount);
    for (int line = 0; line < RowCount; ++line)
        EXPECT_EQ(OutputText(scan, line + 1), names[line] + "=" + std::to_string(RowCount - line));
}

} // namespace
