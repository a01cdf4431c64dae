// "BF InputString" fed by key events pushed into the input layer and read
// by the input manager frame by frame.
#include <SDL.h>

#include "Blocks/ToolboxInputString.h"
#include "OXInputManager.h"
#include "OXParameterManager.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID InputStringGuid(0x52FD6294, 0x612F51A5);
// These are indices of the block's local parameters. SetUp checks that there are seven of them,
// which fits Working as the last one at 6.
enum Locals { MaxSize = 0, Repetition, Multiline, Sections, UseCaret, Caret, Working };

class InputStringTest : public ToolboxTest
{
protected:
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH, INPUT_MANAGER_PATH }; }

    void SetUp() override
    {
        // SDL's event queue has to be running before keys can be pushed. It is started before the
        // fixture and stopped after the fixture's own teardown, so it outlasts the input manager.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        // Stands in for the controller library, which registers the type.
        context->GetParameterManager()->RegisterNewFlags(BF_KEYBOARD_SECTION_TYPE_GUID, "Keyboard Section",
                                                         "NumPad=1,Arrows=2");
        input = static_cast<OXInputManager*>(context->GetManagerByGuid(INPUT_MANAGER_GUID));
        ASSERT_NE(input, nullptr);
        block = Block(InputStringGuid);
        ASSERT_EQ(block->GetLocalParameterCount(), 7);
        FeedDefaults(block);
    }
    void TearDown() override
    {
        ToolboxTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    void Settings(int maxSize, bool multiline, int sections = 0)
    {
        SetLocal(block, MaxSize, maxSize);
        SetLocal(block, Multiline, multiline ? 1 : 0);
        SetLocal(block, Sections, sections);
        // The block takes over a new size in this callback, not when the local is written; the
        // last test here relies on that difference.
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    }

    static void Push(SDL_Scancode scancode, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        // SDL copies the event into its queue, so the local variable may go out of scope at once.
        SDL_PushEvent(&event);
    }

    // One frame with these keys pressed and released.
    int Frame(std::initializer_list<SDL_Scancode> keys, int input = -1)
    {
        for (SDL_Scancode key : keys) {
            Push(key, true);
            Push(key, false);
        }
        // The order matters: PreProcess reads the pushed events before the block runs, and
        // PostProcess closes the frame after it. The member needs "this->" because the parameter
        // has the same name.
        this->input->PreProcess();
        // The outputs are cleared by hand, so an active output seen after the call was activated
        // in this very frame.
        for (int output = 0; output < 3; ++output)
            block->ActivateOutput(output, 0);
        if (input >= 0)
            block->ActivateInput(input, 1);
        const int result = Execute(block, 20.0f);
        this->input->PostProcess();
        return result;
    }

    OXInputManager* input = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(InputStringTest, TypedNameArrivesWithoutCaret)
{
    Settings(8, false);
    FeedText(block, 0, "ab");
    SetLocal(block, UseCaret, 1);
    EXPECT_EQ(Frame({}, 0), OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(OutputText(block, 0), std::string("ab\b"));
    EXPECT_EQ(OutputText(block, 1), "ab");
    EXPECT_TRUE(block->IsOutputActive(0));

    EXPECT_EQ(Frame({ SDL_SCANCODE_C, SDL_SCANCODE_LEFT }), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(block->IsOutputActive(2));
    // C is typed at the end, then Left moves the caret back over it, so the mark stands between
    // "ab" and "c". Output 1 carries the same text without the mark.
    EXPECT_EQ(OutputText(block, 0), std::string("ab\bc"));
    EXPECT_EQ(OutputText(block, 1), "abc");
    // Left was pressed after C, so its code is the one reported although it types no character.
    EXPECT_EQ(Output<int>(block, 2), 203) << "the last key pressed";

    EXPECT_EQ(Frame({}), OXBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(block->IsOutputActive(2)) << "nothing typed";
    // Keys that do nothing leave the frame unchanged.
    Frame({ SDL_SCANCODE_DELETE, SDL_SCANCODE_ESCAPE });
    EXPECT_TRUE(block->IsOutputActive(2)) << "delete removed the c";
    EXPECT_EQ(OutputText(block, 1), "ab");

    EXPECT_EQ(Frame({}, 1), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    // Once the block is switched off, output 0 shows the plain text without the caret mark.
    EXPECT_EQ(OutputText(block, 0), "ab");
}

TEST_F(InputStringTest, MultilineEndsOnTheEndKey)
{
    Settings(16, true);
    // Tab ends the text.
    Feed(block, 1, 15);
    Frame({}, 0);
    Frame({ SDL_SCANCODE_X, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER });
    // Return and the keypad's Enter each add one line break.
    EXPECT_EQ(OutputText(block, 1), "x\n\n");
    EXPECT_EQ(Frame({ SDL_SCANCODE_Y, SDL_SCANCODE_TAB, SDL_SCANCODE_Z }), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_FALSE(block->IsOutputActive(2));
    EXPECT_EQ(OutputText(block, 0), "x\n\ny") << "the keys after the end key are not looked at";
}

TEST_F(InputStringTest, SectionsOffAndOneLine)
{
    Settings(16, false, 3);
    Frame({}, 0);
    // The value 3 sets both flags, 1 for the number pad and 2 for the arrows. The keypad 7
    // therefore types nothing, and Home does not move the caret; if it did, B would land in front
    // and give "ba". Return adds no line break in a one-line text.
    Frame({ SDL_SCANCODE_KP_7, SDL_SCANCODE_RETURN, SDL_SCANCODE_A, SDL_SCANCODE_HOME, SDL_SCANCODE_B });
    EXPECT_EQ(OutputText(block, 1), "ab");
}

TEST_F(InputStringTest, LargerMaxSizeWaitsForTheCallback)
{
    Settings(2, false);
    Frame({}, 0);
    // Raised without a callback: the buffer still holds two characters.
    SetLocal(block, MaxSize, 64);
    Frame({ SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D });
    // A and B fill the two places. C then replaces B and D replaces C, so the last place holds the
    // newest character.
    EXPECT_EQ(OutputText(block, 1), "ad");
    // The buffer is two bytes larger than the number of characters: 2 + 2 here, and 64 + 2 once
    // the callback has run.
    EXPECT_EQ(block->GetLocalParameter(Working)->GetDataSize(), 4);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetLocalParameter(Working)->GetDataSize(), 66);
}

} // namespace
} // namespace toolboxtest
