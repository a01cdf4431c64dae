// The texture blocks (alpha dumps read back by ImageMagick, texture names
// listed), the row search by column type, the string splitter, the
// write-back through an input's source and the game clock's timer.
#include <cstdio>

#include "OXDataArray.h"
#include "OXParameterLocal.h"
#include "OXTexture.h"
#include "TimeManager.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID SaveAlphaGuid(0x5CA62D31, 0x5D2031B8);
constexpr OXGUID ListTexturesGuid(0x6B6D781E, 0x4B531860);
constexpr OXGUID PreloadTexturesGuid(0x416B4F0E, 0x192D339A);
constexpr OXGUID SearchRowGuid(0x279603A9, 0x16F20716);
constexpr OXGUID SplitStringGuid(0x5AE74E2F, 0x799C49B5);
constexpr OXGUID WriteBackGuid(0x78B31127, 0x0A875030);
constexpr OXGUID TimerGuid(0x6AC67901, 0x7D2A6059);

// The picture's red, green and blue bytes as ImageMagick decodes them.
std::vector<uint8_t> ConvertedRgb(const std::string& file)
{
    std::vector<uint8_t> bytes;
    // If the pipe can't be opened or the converter writes nothing, the result is an empty vector,
    // which then fails the caller's comparison.
    if (std::FILE* pipe = popen(("convert '" + file + "' -depth 8 RGB:-").c_str(), "r")) {
        // An int and not a byte, because fgetc returns EOF outside the range 0 to 255; stored in a
        // byte, EOF could not be told from a real 255.
        int value = 0;
        while ((value = std::fgetc(pipe)) != EOF)
            bytes.push_back(static_cast<uint8_t>(value));
        pclose(pipe);
    }
    return bytes;
}

class TextureRowTimerBlocksTest : public ToolboxTest
{
protected:
    // Replaces the base class's list instead of adding to it, so the toolbox path has to be named
    // again beside the picture reader.
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH, PICTURE_READER_PATH }; }

    // Creates the texture with the given number of slots, each of the same size at 32 bits per
    // pixel.
    OXTexture* Texture(const char* name, int width, int height, int slots)
    {
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        EXPECT_NE(texture, nullptr);
        // EXPECT_NE does not end the function, so the loop itself checks for null before it
        // touches the texture.
        for (int slot = 0; texture && slot < slots; ++slot)
            texture->Create(width, height, 32, slot);
        return texture;
    }
};

TEST_F(TextureRowTimerBlocksTest, SaveAlphaWritesTheCurrentSlotAsGrey)
{
    // Declared first so the process is in its own folder when the block writes the relative name
    // "Dump.TGA", and stays there until the test ends.
    CurrentFolder folder("SaveAlphaWritesTheCurrentSlotAsGrey");
    OXTexture* texture = Texture("Alpha", 2, 1, 2);
    texture->SetPixel(0, 0, 0x80FF0000, 0);
    texture->SetPixel(1, 0, 0xFF00FF00, 0);
    texture->SetPixel(0, 0, 0x80FF0000, 1);
    texture->SetPixel(1, 0, 0x40123456, 1);
    // Picks the slot to be saved. Both slots have alpha 0x80 in the first pixel but differ in the
    // second, 0xFF against 0x40, so taking the wrong slot would show as 255 instead of 64.
    texture->SetCurrentSlot(1);
    OXBehavior* save = Block(SaveAlphaGuid, ScriptOf(texture));
    FeedText(save, 0, "Dump.TGA");
    const blockharness::BlockRun run = Run(save);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.OutActive);
    // The conversion happens in the texture itself: the alpha byte is copied into red, green and
    // blue and then cleared, so 0x80FF0000 becomes 0x00808080.
    EXPECT_EQ(texture->GetPixel(0, 0, 1), 0x00808080u);
    EXPECT_EQ(texture->GetPixel(1, 0, 1), 0x00404040u);
    EXPECT_EQ(texture->GetPixel(1, 0, 0), 0xFF00FF00u) << "the other slot keeps its pixels";
    // 0x80 is 128 and 0x40 is 64, each three times for the three color bytes of a pixel.
    const std::vector<uint8_t> written = ConvertedRgb((folder.Path() / "Dump.TGA").string());
    EXPECT_EQ(written, (std::vector<uint8_t>{ 128, 128, 128, 64, 64, 64 }))
        << "the file holds the slot that was converted";

    // Without a texture the block answers with a parameter error, unlike the row search below,
    // which reports a target error.
    Aim(save, nullptr);
    EXPECT_EQ(Run(save).Result, OXBR_PARAMETERERROR);
}

// The list has one row per slot, not per texture: three slots with the same file name give three
// rows, while the texture without a file name adds none.
TEST_F(TextureRowTimerBlocksTest, TextureNamesOfEverySlot)
{
    OXTexture* movie = Texture("Movie", 1, 1, 3);
    for (int slot = 0; slot < 3; ++slot)
        movie->SetSlotFileName(slot, "clip.avi");
    Texture("Unnamed", 1, 1, 1);
    OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Textures"));
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
    OXBehavior* list = Block(ListTexturesGuid);
    FeedObject(list, 0, array);
    EXPECT_TRUE(Run(list).OutActive);
    EXPECT_EQ(array->GetRowCount(), 0) << "no texture is in video memory";
    // Local 0 limits the list to textures in video memory. Clearing it lets the same block list
    // the ones that were left out before.
    SetLocal(list, 0, 0);
    const blockharness::BlockRun run = Run(list);
    EXPECT_FALSE(run.InActive);
    // Fatal on a wrong count, because the read below needs row 2 to exist.
    ASSERT_EQ(array->GetRowCount(), 3);
    char name[64] = {};
    array->GetElementStringValue(2, 0, name, sizeof name);
    EXPECT_STREQ(name, "clip.avi");

    // Without a render context nothing reaches video memory.
    OXBehavior* preload = Block(PreloadTexturesGuid);
    EXPECT_TRUE(Run(preload).OutActive);
    EXPECT_EQ(Output<int>(preload, 0), 0);
}

TEST_F(TextureRowTimerBlocksTest, SearchRowTakesTheKeyByColumnType)
{
    OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Rows"));
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Count");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Speed");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
    const struct
    {
        int Count;
        float Speed;
        const char* Name;
    } rows[] = { { 5, 1.5f, "a" }, { 0, 2.5f, "b" }, { 7, 0.0f, "c" } };
    for (const auto& row : rows) {
        array->InsertRow(-1);
        // InsertRow(-1) appends, so the new row is the last one and its index is the count less
        // one.
        const int index = array->GetRowCount() - 1;
        array->SetElementValue(index, 0, &row.Count);
        array->SetElementValue(index, 1, &row.Speed);
        array->SetElementStringValue(index, 2, row.Name);
    }
    // FloatValue, IntValue and Text are alternatives, chosen by PinType. The first case shows that
    // a float pin is not converted for an integer column: it holds 7, yet the row found is 1,
    // where Count is 0, and not row 2, where it is 7. A search without a match gives -1.
    const struct
    {
        const char* What;
        int Column;
        OXGUID PinType;
        float FloatValue;
        int IntValue;
        const char* Text;
        int Row;
    } cases[] = {
        { "integer column, float pin: key 0", 0, OXTYPE_FLOAT, 7.0f, 0, nullptr, 1 },
        { "integer column, integer pin", 0, OXTYPE_INT, 0.0f, 7, nullptr, 2 },
        { "float column, float pin", 1, OXTYPE_FLOAT, 2.5f, 0, nullptr, 1 },
        { "float column, no match", 1, OXTYPE_FLOAT, 9.0f, 0, nullptr, -1 },
        { "string column", 2, OXTYPE_STRING, 0.0f, 0, "c", 2 },
    };
    OXBehavior* arrayScript = ScriptOf(array);
    for (const auto& entry : cases) {
        // A new block for each case, since the pin type is changed below and must not carry over.
        OXBehavior* search = Block(SearchRowGuid, arrayScript);
        Feed(search, 0, entry.Column);
        // The input gets its type before the source is made, and the source is made with the same
        // type, so the two agree when they are connected.
        search->GetInputParameter(1)->SetGUID(entry.PinType);
        OXParameterLocal* value = Source(search, 1, entry.PinType);
        // The value is written in the form the pin type asks for. Text comes first because a
        // string needs its own call; the numbers are copied as raw bytes of their size.
        if (entry.Text)
            value->SetStringValue(entry.Text);
        else if (entry.PinType == OXTYPE_INT)
            value->SetValue(&entry.IntValue, sizeof(int));
        else
            value->SetValue(&entry.FloatValue, sizeof(float));
        const blockharness::BlockRun run = Run(search);
        EXPECT_EQ(run.Result, OXBR_OK) << entry.What;
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(Output<int>(search, 0), entry.Row) << entry.What;
    }
    OXBehavior* wrong = Block(SearchRowGuid, arrayScript);
    // The array has columns 0 to 2. Column 9 leads to a console message, while the run itself
    // still counts as successful.
    Feed(wrong, 0, 9);
    EXPECT_EQ(Run(wrong).Result, OXBR_OK);
    EXPECT_EQ(console, std::vector<std::string>{ "Wrong value type" });
    Aim(wrong, nullptr);
    const blockharness::BlockRun untargeted = Run(wrong);
    EXPECT_EQ(untargeted.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(untargeted.OutActive) << "the output fires first";
}

// Output 0 holds the count and the pieces start at output 1. Empty pieces are dropped: "a,,b,"
// gives "a" and "b" and a count of 2. Outputs beyond the last piece are left empty, as the empty
// text shows.
TEST_F(TextureRowTimerBlocksTest, SplitStringCases)
{
    const struct
    {
        const char* Text;
        const char* Delimiter;
        int Outputs;
        std::vector<std::string> Pieces;
        int Found;
    } cases[] = {
        { "a,,b,", ",", 2, { "a", "b" }, 2 },
        { "a b c d", nullptr, 1, { "a" }, 3 },
        { "a b c d", "", 4, { "a", "b", "c", "d" }, 4 },
        { ",x--y,,", "--", 3, { ",x", "y,," }, 2 },
        { "", ",", 2, { "", "" }, 0 },
        { "one", ",", 0, {}, 1 },
    };
    for (const auto& entry : cases) {
        OXBehavior* split = Block(SplitStringGuid);
        const int stringType = context->GetParameterManager()->ParameterGuidToType(OXTYPE_STRING);
        // The block has no piece outputs until they are added, so they must exist before the run.
        // Piece 1 becomes output 1, behind the count.
        for (int index = 0; index < entry.Outputs; ++index)
            split->CreateOutputParameter(("Piece " + std::to_string(index + 1)).c_str(), stringType);
        FeedText(split, 0, entry.Text);
        // A null delimiter leaves the input without a fed value, which is a different case from
        // feeding an empty string.
        if (entry.Delimiter)
            FeedText(split, 1, entry.Delimiter);
        const blockharness::BlockRun run = Run(split);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(Output<int>(split, 0), entry.Found) << entry.Text;
        // Compares the pieces named in the case; a case may have more outputs than it lists, such
        // as the third one of ",x--y,,".
        for (size_t index = 0; index < entry.Pieces.size(); ++index)
            EXPECT_EQ(OutputText(split, static_cast<int>(index) + 1), entry.Pieces[index]) << entry.Text;
    }
}

// Input 0 names the destination by its direct source, and input 1 carries the value. The run
// writes backwards, into the parameter that feeds input 0, so the test reads destination and not
// an output.
TEST_F(TextureRowTimerBlocksTest, WriteBackCopiesIntoTheFeedingParameter)
{
    const int intType = context->GetParameterManager()->ParameterGuidToType(OXTYPE_INT);
    const int stringType = context->GetParameterManager()->ParameterGuidToType(OXTYPE_STRING);
    OXParameterLocal* destination = context->CreateOXParameterLocal("destination", intType, 0);
    const int before = 5;
    // Starts at 5, so a run that writes nothing can't be mistaken for one that wrote 42.
    destination->SetValue(&before, sizeof before);

    OXBehavior* write = Block(WriteBackGuid);
    ASSERT_EQ(write->GetInputParameter(0)->SetDirectSource(destination), OX_OK);
    // The value reaches the block through a chain of shared inputs.
    OXBehavior* first = Block(WriteBackGuid);
    OXBehavior* second = Block(WriteBackGuid);
    // The last link holds the value: write shares the input of first, which shares that of second,
    // and 42 has to be found two steps away.
    Feed(second, 1, 42);
    ASSERT_EQ(first->GetInputParameter(1)->ShareSourceWith(second->GetInputParameter(1)), OX_OK);
    ASSERT_EQ(write->GetInputParameter(1)->ShareSourceWith(first->GetInputParameter(1)), OX_OK);
    blockharness::BlockRun run = Run(write);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.OutActive);
    int value = 0;
    destination->GetValue(&value);
    EXPECT_EQ(value, 42);

    // Unrelated types: nothing written, the output still fires.
    OXParameterLocal* text = context->CreateOXParameterLocal("text", stringType, 0);
    text->SetStringValue("words");
    OXBehavior* unrelated = Block(WriteBackGuid);
    ASSERT_EQ(unrelated->GetInputParameter(0)->SetDirectSource(destination), OX_OK);
    // The value input is switched to string before the text is connected, so the types disagree
    // between the two inputs and not within this one. The destination is an integer and keeps its
    // 42.
    unrelated->GetInputParameter(1)->SetGUID(OXTYPE_STRING);
    ASSERT_EQ(unrelated->GetInputParameter(1)->SetDirectSource(text), OX_OK);
    run = Run(unrelated);
    EXPECT_TRUE(run.OutActive);
    destination->GetValue(&value);
    EXPECT_EQ(value, 42);

    // A "Parameter" input that shares another input has no destination.
    OXBehavior* shared = Block(WriteBackGuid);
    Feed(shared, 1, 7);
    // This input reaches destination through the input of write but has no direct source of its
    // own, so the 7 is not written anywhere the test can see.
    ASSERT_EQ(shared->GetInputParameter(0)->ShareSourceWith(write->GetInputParameter(0)), OX_OK);
    EXPECT_TRUE(Run(shared).OutActive);
    destination->GetValue(&value);
    EXPECT_EQ(value, 42);
}

// Each row is one frame. Starting adds that frame's time at once: 10, then 10 + 20 = 30. While
// paused the output shows the stored time plus the current frame alone, 30 + 7 = 37 and then 30 +
// 9 = 39, not 46. "Play" leaves the shown 39 as it is, and the next frame counts on from the
// stored 30 to reach 40. "Off" clears the stored time, keeps the last output and leaves Running
// set.
TEST_F(TextureRowTimerBlocksTest, TimerRunsPausesAndResets)
{
    // The numbers are the block's input indexes, and its outputs use the same ones, so a single
    // value serves for both below. None is a frame in which no input is active.
    enum { OnReset = 0, Pause, Play, Off, None = -1 };
    auto* clock = static_cast<TimeManager*>(context->GetManagerByGuid(BF_TIME_MANAGER_GUID));
    OXBehavior* timer = Block(TimerGuid);
    const struct
    {
        int Input;
        float DeltaTime;
        int Result;
        float Shown;
        float Stored;
        bool Running;
    } frames[] = {
        { OnReset, 10.0f, OXBR_ACTIVATENEXTFRAME, 10.0f, 10.0f, true },
        { None, 20.0f, OXBR_ACTIVATENEXTFRAME, 30.0f, 30.0f, true },
        { Pause, 5.0f, OXBR_ACTIVATENEXTFRAME, 30.0f, 30.0f, false },
        { None, 7.0f, OXBR_ACTIVATENEXTFRAME, 37.0f, 30.0f, false }, // shown, not stored
        { None, 9.0f, OXBR_ACTIVATENEXTFRAME, 39.0f, 30.0f, false },
        { Play, 9.0f, OXBR_ACTIVATENEXTFRAME, 39.0f, 30.0f, true },
        { None, 10.0f, OXBR_ACTIVATENEXTFRAME, 40.0f, 40.0f, true },
        { Off, 10.0f, OXBR_OK, 40.0f, 0.0f, true },
    };
    int row = 0;
    for (const auto& frame : frames) {
        if (frame.Input != None)
            timer->ActivateInput(frame.Input, 1);
        // Execute leaves the pins alone, so the input must have been cleared by the block itself,
        // which is checked further down.
        EXPECT_EQ(Execute(timer, frame.DeltaTime), frame.Result) << "frame " << row;
        EXPECT_FLOAT_EQ(Output<float>(timer, 0), frame.Shown) << "frame " << row;
        EXPECT_FLOAT_EQ(clock->ElapsedTime, frame.Stored) << "frame " << row;
        EXPECT_EQ(clock->Running, frame.Running) << "frame " << row;
        if (frame.Input != None) {
            EXPECT_FALSE(timer->IsInputActive(frame.Input));
            EXPECT_TRUE(timer->IsOutputActive(frame.Input));
            // The fired output is reset by hand; otherwise it would still be active in later
            // frames and hide one that failed to fire.
            timer->ActivateOutput(frame.Input, 0);
        }
        ++row;
    }
    // This comes last because clock may not be used afterwards. With the manager gone the block
    // reports a target error instead of counting on.
    delete clock;
    EXPECT_EQ(Execute(timer, 10.0f), OXBR_TARGETERROR);
}

} // namespace
} // namespace toolboxtest
