// The string blocks: texts built from formatted elements (formats that do
// not fit their one value give the element's text form), parts cut out,
// files read whole, texts reversed in place and split into values.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXBuiltinParameterTypes.h"
#include "OXPathManager.h"
#include "XString.h"

namespace {

using logicstest::LogicsTest;
using logicstest::Names;
namespace fs = std::filesystem;

class StringBlocksTest : public LogicsTest
{
protected:
    std::string OutputText(OXBehavior* block, int index)
    {
        OXParameterOut* output = block->GetOutputParameter(index);
        auto* text = static_cast<const char*>(output->GetReadDataPtr(0));
        return text && output->GetDataSize() > 0 ? std::string(text) : std::string();
    }
    std::string LocalText(OXBehavior* block, int index)
    {
        auto* text = static_cast<const char*>(block->GetLocalParameterReadDataPtr(index));
        return text ? text : "";
    }

    // "Create String" with the elements the author added, their formats made
    // by the edit.
    OXBehavior* CreateString(const char* delimiter, const std::vector<std::pair<const char*, OXGUID>>& elements)
    {
        OXBehavior* block = Block(logicstest::CreateStringGuid);
        if (delimiter)
            FeedText(block, 0, delimiter);
        for (const auto& [name, type] : elements)
            block->CreateInputParameter(name, type);
        block->CallCallbackFunction(OXCB_EDITED);
        return block;
    }
    void SetFormat(OXBehavior* block, int element, const char* format)
    {
        block->GetLocalParameter(element - 1)->SetValue(format, static_cast<int>(std::strlen(format)) + 1);
    }
};

TEST_F(StringBlocksTest, CreateStringJoinsFormattedElements)
{
    OXBehavior* create =
        CreateString(", ", { { "Count", OXTYPE_INT }, { "Ratio", OXTYPE_FLOAT }, { "Name", OXTYPE_STRING } });
    ASSERT_EQ(create->GetLocalParameterCount(), 3);
    const char* formats[] = { "%d", "%g", "%s" };
    for (int index = 0; index < 3; ++index) {
        EXPECT_STREQ(create->GetLocalParameter(index)->GetName(), create->GetInputParameter(index + 1)->GetName());
        EXPECT_EQ(LocalText(create, index), formats[index]);
        EXPECT_EQ(create->IsLocalParameterSetting(index), 1);
    }
    Feed(create, 1, 3);
    Feed(create, 2, 0.5f);
    FeedText(create, 3, "x");
    EXPECT_EQ(Fired(create, { "Create" }), Names{ "Create Out" });
    EXPECT_EQ(OutputText(create, 0), "3, 0.5, x");

    SetFormat(create, 1, "[%5d]");
    SetFormat(create, 2, "%.2f");
    SetFormat(create, 3, "Name: %s");
    EXPECT_EQ(Fired(create, { "Create" }), Names{ "Create Out" });
    EXPECT_EQ(OutputText(create, 0), "[    3], 0.50, Name: x");
    // A text's format is used only when it ends with "s"; an empty one gives the text form.
    SetFormat(create, 3, "<%s>");
    SetFormat(create, 2, "");
    EXPECT_EQ(Fired(create, { "Create" }), Names{ "Create Out" });
    EXPECT_EQ(OutputText(create, 0), "[    3], 0.5, x");

    // An element without source is left out, but not the delimiter after it.
    create->GetInputParameter(1)->SetDirectSource(nullptr);
    EXPECT_EQ(Fired(create, { "Create" }), Names{ "Create Out" });
    EXPECT_EQ(OutputText(create, 0), ", 0.5, x");
}

TEST_F(StringBlocksTest, FormatsThatDoNotFitTheirValueGiveTheTextForm)
{
    struct HostileFormat
    {
        OXGUID Type;
        const char* Value;
        const char* Format;
        const char* Text;
    };
    const HostileFormat cases[] = {
        { OXTYPE_INT, "7", "%s", "7" },         { OXTYPE_INT, "7", "%d %d", "7" },
        { OXTYPE_INT, "7", "%n", "7" },         { OXTYPE_INT, "7", "%*d", "7" },
        { OXTYPE_INT, "7", "%", "7" },          { OXTYPE_INT, "7", "%ls", "7" },
        { OXTYPE_INT, "7", "%lld", "7" },       { OXTYPE_INT, "7", "%p", "7" },
        { OXTYPE_INT, "7", "%99999d", "7" },    { OXTYPE_INT, "7", "100%%", "7" },
        { OXTYPE_INT, "7", "%f", "7" },         { OXTYPE_FLOAT, "1.5", "%d", "1.5" },
        { OXTYPE_FLOAT, "1.5", "%s", "1.5" },   { OXTYPE_FLOAT, "1.5", "%.*f", "1.5" },
        { OXTYPE_STRING, "x", "%d%s", "x" },    { OXTYPE_STRING, "x", "%n%s", "x" },
        { OXTYPE_STRING, "x", "%.*s", "x" },    { OXTYPE_STRING, "x", "%ls", "x" },
        { OXTYPE_VECTOR, "1,2,3", "%d", "1,2,3" },
        // A type without a text form gives nothing, format or not.
        { OXTYPE_BUFFER, "", "Name: %s", "" },
        // Fitting ones, for contrast: "%%" is text, flags and digits are allowed.
        { OXTYPE_INT, "7", "%d%%", "7%" },      { OXTYPE_INT, "255", "%-#6x|", "0xff  |" },
        { OXTYPE_INT, "65", "%c", "A" },        { OXTYPE_FLOAT, "1.5", "%+08.3f", "+001.500" },
        { OXTYPE_STRING, "abc", "%.2s", "ab" },
    };
    for (const HostileFormat& test : cases) {
        SCOPED_TRACE(test.Format);
        OXBehavior* create = CreateString(nullptr, { { "Element", test.Type } });
        Source(create, 1)->SetStringValue(test.Value);
        SetFormat(create, 1, test.Format);
        EXPECT_EQ(Fired(create, { "Create" }), Names{ "Create Out" });
        EXPECT_EQ(OutputText(create, 0), test.Text);
    }
}

TEST_F(StringBlocksTest, CreateStringAddsLinesAndClears)
{
    OXBehavior* create = CreateString(nullptr, { { "Word", OXTYPE_STRING } });
    FeedText(create, 1, "a");
    EXPECT_EQ(Fired(create, { "Add Line" }), Names{ "Add Line Out" });
    EXPECT_EQ(OutputText(create, 0), "a");
    EXPECT_EQ(Fired(create, { "Add Line" }), Names{ "Add Line Out" });
    EXPECT_EQ(OutputText(create, 0), "a\na");

    // "Clear" first empties the text, then "Create" sets it.
    FeedText(create, 1, "b");
    EXPECT_EQ(Fired(create, { "Clear", "Create" }), (Names{ "Create Out", "Clear Out" }));
    EXPECT_EQ(OutputText(create, 0), "b");
    EXPECT_EQ(Fired(create, { "Clear" }), Names{ "Clear Out" });
    EXPECT_EQ(OutputText(create, 0), "");
    // "Create" is handled before "Add Line", which stays active.
    EXPECT_EQ(Fired(create, { "Create", "Add Line" }), Names{ "Create Out" });
    EXPECT_TRUE(create->IsInputActive(1));
    create->ActivateInput(1, 0);

    // Without elements, every line starts on a new one.
    OXBehavior* bare = CreateString(nullptr, {});
    EXPECT_EQ(Fired(bare, { "Add Line" }), Names{ "Add Line Out" });
    EXPECT_EQ(OutputText(bare, 0), "\n");
}

TEST_F(StringBlocksTest, CreateStringKeepsOneFormatPerElement)
{
    OXBehavior* create = CreateString(nullptr, { { "A", OXTYPE_INT }, { "B", OXTYPE_FLOAT } });
    ASSERT_EQ(create->GetLocalParameterCount(), 2);
    // An element removed takes its format along; a kept one is named after its element.
    context->DestroyObject(create->RemoveInputParameter(2));
    create->GetInputParameter(1)->SetName("Renamed");
    create->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(create->GetLocalParameterCount(), 1);
    EXPECT_STREQ(create->GetLocalParameter(0)->GetName(), "Renamed");
    EXPECT_EQ(LocalText(create, 0), "%d");

    // Load marks every format as a setting again.
    create->GetLocalParameter(0)->ModifyObjectFlags(0, OX_PARAMETER_SETTING);
    create->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(create->IsLocalParameterSetting(0), 1);

    // Older behaviours answer on "Create Out" whatever fired.
    create->SetVersion(0x00010000);
    EXPECT_EQ(Fired(create, { "Clear" }), (Names{ "Create Out", "Clear Out" }));
}

TEST_F(StringBlocksTest, GetSubStringCutsWithinTheText)
{
    struct CutCase
    {
        const char* Text;
        bool WithStart;
        int Start;
        bool WithLength;
        int Length;
        const char* Part;
    };
    const CutCase cases[] = {
        { "abcdef", true, 2, true, 3, "cde" },
        { "abcdef", true, 2, true, 0, "cdef" },
        { "abcdef", true, -1, true, 3, "ab" },
        { "abcdef", true, 10, true, 2, "" },
        { "abcdef", true, 4, true, 9, "ef" },
        // The built-in defaults are Start 1 and Length 0.
        { "abcdef", false, 0, false, 0, "bcdef" },
        { "abcdef", true, INT_MAX, true, 5, "" },
        { "abcdef", true, INT_MIN, true, 0, "abcdef" },
        { "", true, 0, true, 0, "" },
    };
    for (const CutCase& cut : cases) {
        SCOPED_TRACE(std::to_string(cut.Start) + "," + std::to_string(cut.Length));
        OXBehavior* part = Block(logicstest::GetSubStringGuid);
        const int initialSize = part->GetOutputParameter(0)->GetDataSize();
        FeedText(part, 0, cut.Text);
        if (cut.WithStart)
            Feed(part, 1, cut.Start);
        if (cut.WithLength)
            Feed(part, 2, cut.Length);
        EXPECT_EQ(Fired(part, { "In" }), Names{ "Out" });
        EXPECT_EQ(OutputText(part, 0), cut.Part);
        // Never grown beyond what it holds already or what the text needs.
        EXPECT_LE(part->GetOutputParameter(0)->GetDataSize(), std::max<int>(initialSize, 7));
    }
    // Without a text, nothing but "Out".
    OXBehavior* part = Block(logicstest::GetSubStringGuid);
    part->GetOutputParameter(0)->SetStringValue("kept");
    EXPECT_EQ(Fired(part, { "In" }), Names{ "Out" });
    EXPECT_EQ(OutputText(part, 0), "kept");
}

TEST_F(StringBlocksTest, LoadStringReadsWindowsLineEndsAsLineFeeds)
{
    const fs::path folder = fs::temp_directory_path() / ("StringBlocksTest-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "note.txt", std::ios::binary) << "one\r\ntwo\r\n\rthree\n";
    OXBehavior* load = Block(logicstest::LoadStringGuid);
    FeedText(load, 0, "note.txt");
    EXPECT_EQ(Fired(load, { "In" }), Names{ "File Error" });
    context->GetPathManager()->AddPath(OX_DATA_PATH_IDX, XString(folder.string().c_str()));
    EXPECT_EQ(Fired(load, { "In" }), Names{ "Out" });
    EXPECT_EQ(OutputText(load, 0), "one\ntwo\n\rthree\n");
    EXPECT_EQ(load->GetOutputParameter(0)->GetDataSize(), 16);
    // Ctrl-Z ends a text, as a text-mode read takes it.
    std::ofstream(folder / "cut.txt", std::ios::binary) << "one\r\n\x1Atwo";
    FeedText(load, 0, "cut.txt");
    EXPECT_EQ(Fired(load, { "In" }), Names{ "Out" });
    EXPECT_EQ(OutputText(load, 0), "one\n");
    // A device has no length: no text, and no endless read.
    FeedText(load, 0, "/dev/zero");
    EXPECT_EQ(Fired(load, { "In" }), Names{ "Out" });
    EXPECT_EQ(OutputText(load, 0), "");
    FeedText(load, 0, "cut.txt");
    EXPECT_EQ(Fired(load, { "In" }), Names{ "Out" });
    // A folder is no file; the text stays.
    FeedText(load, 0, folder.string().c_str());
    EXPECT_EQ(Fired(load, { "In" }), Names{ "File Error" });
    EXPECT_EQ(OutputText(load, 0), "one\n");
    fs::remove_all(folder);
}

TEST_F(StringBlocksTest, ReverseStringReversesItsSourceInPlace)
{
    OXBehavior* reverse = Block(logicstest::ReverseStringGuid);
    EXPECT_EQ(Fired(reverse, { "In" }), Names{ "Out" });
    FeedText(reverse, 0, "abc");
    EXPECT_EQ(Fired(reverse, { "In" }), Names{ "Out" });
    EXPECT_STREQ(static_cast<const char*>(Source(reverse, 0)->GetReadDataPtr(0)), "cba");
}

TEST_F(StringBlocksTest, ScanStringSplitsATextIntoTheOutputsTypes)
{
    OXBehavior* scan = Block(logicstest::ScanStringGuid);
    for (int index = 0; index < 3; ++index)
        scan->CreateOutputParameter("Value", OXTYPE_FLOAT);
    FeedText(scan, 0, "1.5 2 3");
    FeedText(scan, 1, "");
    EXPECT_EQ(Fired(scan, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(scan, 0), 3);
    EXPECT_EQ(Output<float>(scan, 1), 1.5f);
    EXPECT_EQ(Output<float>(scan, 2), 2.0f);
    EXPECT_EQ(Output<float>(scan, 3), 3.0f);

    // More pieces than outputs: those there are are set, the count kept.
    FeedText(scan, 0, "4 5 6 7");
    EXPECT_EQ(Fired(scan, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(scan, 0), 3);
    EXPECT_EQ(Output<float>(scan, 3), 6.0f);

    OXBehavior* words = Block(logicstest::ScanStringGuid);
    for (int index = 0; index < 3; ++index)
        words->CreateOutputParameter("Word", OXTYPE_STRING);
    FeedText(words, 0, " a  b ");
    EXPECT_EQ(Fired(words, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(words, 0), 2);
    EXPECT_EQ(OutputText(words, 1), "a");
    EXPECT_EQ(OutputText(words, 2), "b");
    FeedText(words, 0, ", x, , y,");
    FeedText(words, 1, ", ");
    EXPECT_EQ(Fired(words, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(words, 0), 2);
    EXPECT_EQ(OutputText(words, 1), "x");
    EXPECT_EQ(OutputText(words, 2), "y,");
}

} // namespace
