/*
 * Reads, drives and formats time in milliseconds. BF_GetTime and BF_Timer share one clock, the
 * TimeManager found through the context, whereas BF_Chrono keeps its time in its own output
 * parameter and shares only a resume flag with its fellows. The running blocks add the frame's
 * delta on each run and ask to be activated next frame until an off or stop input ends them.
 * TimeToString does the formatting and can be called without a block.
 */
#include "TimeBlocks.h"

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "TimeManager.h"

namespace {

// Serves inputs and outputs alike, since the prototype declares both in this order.
enum ChronoPins { OnPin = 0, StopPin, OffPin };

// One resume flag for every stopwatch of the process: a "Stop" on one
// "BF_Chrono" makes the next "On" of any of them resume instead of restart.
bool ChronoResumes = false;

// The time is written on each run, whether or not "In" was active; without a manager it is 0.
int RunGetTime(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    TimeManager* manager = block.Find<TimeManager>(BF_TIME_MANAGER_GUID);
    if (block.Take(0))
        block.Fire(0);
    block.SetOutput(0, manager ? manager->ElapsedTime : 0.0f);
    return BlockAccess::Done;
}

// The clock advances while it runs; a paused clock shows the stored time
// plus the frame's.
int RunTimer(const OXBehaviorContext& context)
{
    enum { OnReset = 0, Pause, Play, Off };
    BlockAccess block(context);
    TimeManager* clock = block.Find<TimeManager>(BF_TIME_MANAGER_GUID);
    if (!clock)
        return BlockAccess::TargetError;
    // A reset does not return. Unless another input is active too, the last branch runs in the
    // same frame: with a delta of 20 ms the output shows 20 and the clock stores 20.
    if (block.Take(OnReset)) {
        clock->Running = true;
        clock->ElapsedTime = 0.0f;
        block.Fire(OnReset);
    }
    if (block.Take(Pause)) {
        // On the frame of a pause or a play the clock does not advance and the output keeps its
        // value.
        clock->Running = false;
        block.Fire(Pause);
    } else if (block.Take(Play)) {
        clock->Running = true;
        block.Fire(Play);
    } else if (block.Take(Off)) {
        // The clock is left at zero and marked as running, while Done ends this block's own
        // updates.
        clock->Running = true;
        clock->ElapsedTime = 0.0f;
        block.Fire(Off);
        return BlockAccess::Done;
    } else {
        // With 1000 ms stored and a delta of 16, the output is 1016 either way; a running clock
        // then stores 1016, a paused one stays at 1000.
        block.SetOutput(0, clock->ElapsedTime + block.DeltaTime());
        if (clock->Running)
            clock->ElapsedTime += block.DeltaTime();
    }
    return BlockAccess::ActivateNextFrame;
}

// The elapsed time lives in output parameter 0 and is read back on each run, so nothing else may
// overwrite that pin while the block counts.
int RunChrono(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OnPin)) {
        block.Fire(OnPin);
        // Resuming uses up the flag and returns before the output is cleared, so the count goes on
        // from the old value, with this frame's delta left out.
        if (ChronoResumes) {
            ChronoResumes = false;
            return BlockAccess::ActivateNextFrame;
        }
        block.SetOutput(0, 0.0f);
    }
    // "Off" leaves the last time in the output and does not touch the resume flag.
    if (block.Take(OffPin)) {
        block.Fire(OffPin);
        return BlockAccess::Done;
    }
    if (block.Take(StopPin)) {
        block.Fire(StopPin);
        ChronoResumes = true;
        return BlockAccess::Done;
    }
    block.SetOutput(0, block.Output(0, 0.0f) + block.DeltaTime());
    return BlockAccess::ActivateNextFrame;
}

int RunConvertTimeToString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch(0, 0);
    block.SetOutputText(0, TimeToString(block.Input(0, 0.0f)).c_str());
    return BlockAccess::Done;
}

// Keeps the last two decimal digits of a non-negative value: 7 gives "07", 123 gives "23".
void AppendTwoDigits(std::string& text, int value)
{
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

} // namespace

// Splits whole milliseconds with integer division, which cuts off and never rounds up. 83456 ms
// gives 1 minute, 83 % 60 = 23 seconds and 456 / 10 = 45 hundredths, so "01:23:45".
std::string TimeToString(float milliseconds)
{
    // Written as a negation so that NaN is caught too. The upper limit keeps the minutes within 59
    // and the cast to int within range.
    if (!(milliseconds > 0.0f) || milliseconds >= 3600000.0f)
        return "00:00:00";
    const int whole = static_cast<int>(milliseconds);
    std::string text;
    AppendTwoDigits(text, whole / 60000);
    text += ':';
    AppendTwoDigits(text, whole / 1000 % 60);
    text += ':';
    AppendTwoDigits(text, whole % 1000 / 10);
    return text;
}

OXERROR CreateGetTimePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GetTime", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("GameTime", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunGetTime);
    });
}

OXERROR CreateTimerPrototype(OXBehaviorPrototype** result)
{
    // Each input has its output at the same index; RunTimer uses one enum for both.
    return MakeBlockPrototype(result, "BF_Timer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On/Reset");
        prototype.DeclareInput("Pause");
        prototype.DeclareInput("Play");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Pause");
        prototype.DeclareOutput("Exit Play");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunTimer);
    });
}

OXERROR CreateChronoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_Chrono", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Stop");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Stop");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunChrono);
    });
}

OXERROR CreateConvertTimeToStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF ConvertTimeToString", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.DeclareOutParameter("String Time", OXTYPE_STRING, "00:00:00");
        prototype.SetFunction(RunConvertTimeToString);
    });
}
