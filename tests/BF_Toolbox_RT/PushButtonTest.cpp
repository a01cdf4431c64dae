// The push buttons' events for the mouse sequences of a menu frame.
#include <gtest/gtest.h>

#include "Blocks/PushButtons.h"

namespace toolboxtest {
namespace {

using Event = PushButtonEvent;

// One frame of input and the events it must yield. The events are compared as a whole vector, so a
// missing, extra or reordered event fails the frame.
struct MouseFrame
{
    bool Over;
    bool Down;
    std::vector<Event> Events;
};

void Play(const std::vector<MouseFrame>& frames, const char* name)
{
    // Both variables run through all frames of one sequence. The second and third frames of the
    // click are the same input, yet only the second expects MouseDown, so the answer rests on what
    // earlier frames left here.
    int hover = 0;
    bool buttonWasDown = false;
    int index = 0;
    for (const MouseFrame& frame : frames) {
        EXPECT_EQ(PushButtonStep(hover, buttonWasDown, frame.Over, frame.Down), frame.Events)
            << name << ", frame " << index;
        ++index;
    }
}

TEST(PushButtonStep, MouseSequences)
{
    Play({ { true, false, { Event::RollOver } },
           { true, true, { Event::MouseDown } },
           { true, true, {} },
           { true, false, { Event::MouseUp } },
           { false, false, { Event::Released } } },
         "roll over, click, leave");
    Play({ { true, true, { Event::RollOver, Event::MouseDown } } }, "entering and pressing in one frame");
    Play({ { false, true, {} }, { true, true, { Event::RollOver } }, { true, false, { Event::MouseUp } } },
         "a press from outside released over the button");
    // Leaving with the button down yields Released alone, with no MouseDown.
    Play({ { true, false, { Event::RollOver } }, { false, true, { Event::Released } }, { false, false, {} } },
         "pressing beside the button");
}

} // namespace
} // namespace toolboxtest
