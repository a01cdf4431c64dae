/*
 * Implements six building blocks that connect a behaviour graph to engine services: time settings,
 * the render driver's abilities, the console, a store of configuration entries and the sound
 * listener. For each block a Create function declares its inputs, outputs and parameters and names
 * the Run function that does the work. The Run functions reach their parameters through
 * BlockAccess by position, so the enums and the order of the declarations have to change together.
 * The blocks keep no state of their own here; settings live in the managers or the store.
 */
#include "SystemBlocks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AddonBlocksPlugin.h"
#include "BlockAccess.h"
#include "NuConfig.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXSoundManager.h"
#include "OXTimeManager.h"

namespace {

// ---------------------------------------------------------------------------
// "Time Settings"

enum TimeInputs {
    // These numbers are the positions of the DeclareInParameter calls in
    // CreateTimeSettingsPrototype; a parameter inserted there shifts all that follow.
    FrameRateInput = 0,
    FrameLimitInput,
    ScaleInput,
    BehaviorRateInput,
    BehaviorLimitInput,
    MinimumDeltaInput,
    MaximumDeltaInput,
};
// Any other value, 0 included, selects the limited mode in RunTimeSettings.
enum FrameRateMode { FrameRateFree = 1, FrameRateScreenSync = 2 };
constexpr int BehaviorRateLinked = 1;

// The input's value when a parameter finally feeds it, else the fallback.
template <class T>
T SourcedOr(const BlockAccess& block, int index, T fallback)
{
    // The fallback doubles as the buffer of the read, so it comes back as given when the read
    // writes nothing. T must match the parameter's stored size.
    ReadParameterValue(block.InputSource(index), &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

// ---------------------------------------------------------------------------
// "Hardware Level"

enum HardwareOutputs { TransformAndLightingOutput = 0, HardwareOutput, SoftwareOutput };
enum RasterizerFamily : uint32_t { DirectXFamily = 0, OpenGLFamily = 1 };
// These values leave through the "Current Api" output, so graphs may depend on the numbers.
enum RasterizerApi { UnknownApi = 0, OpenGLApi = 1, DirectX5Api = 2, DirectX7Api = 3, DirectX8Api = 4 };
constexpr uint32_t HardwareTransformAndLighting = 0x40;
constexpr uint32_t DirectX5Level = 0x100;
constexpr uint32_t DirectX7Level = 0x200;
constexpr uint32_t DirectX8Level = 0x400;

} // namespace

int RasterizerApiOf(const OXRenderDriverDesc& driver)
{
    const uint32_t caps = static_cast<uint32_t>(driver.RasterizerCaps);
    switch (driver.Caps2D.Family) {
    case OpenGLFamily:
        return OpenGLApi;
    case DirectXFamily:
        // The first level bit found decides, from the lowest up: caps 0x240 give DirectX7Api,
        // while 0x300, with two level bits set, gives DirectX5Api. With no level bit the answer is
        // UnknownApi.
        if (caps & DirectX5Level)
            return DirectX5Api;
        if (caps & DirectX7Level)
            return DirectX7Api;
        if (caps & DirectX8Level)
            return DirectX8Api;
        return UnknownApi;
    default:
        return UnknownApi;
    }
}

namespace {

// ---------------------------------------------------------------------------
// "Output To Console"

enum ConsoleInputs { StringInput = 0, OutputTargetInput, BeepInput };

// ---------------------------------------------------------------------------
// "Read Config", "Write Config"

enum ConfigInputs { SectionInput = 0, EntryInput, DataInput };
enum ReadConfigOutputs { ReadOut = 0, EntryNotPresentOutput };

// The text form of a parameter, cut to what the store's reads hold.
std::string StoredText(OXParameter* parameter)
{
    if (!parameter)
        return std::string();
    // The first call, without a buffer, asks for the size. The second fills the text, and the
    // extra zeroed character keeps it terminated even if the size leaves out the terminator.
    const int size = parameter->GetStringValue(nullptr, 1);
    if (size <= 0)
        return std::string();
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    parameter->GetStringValue(text.data(), 0);
    std::string value(text.data());
    // One character less than the buffer leaves room for the terminator when RunReadConfig reads
    // the entry back.
    if (value.size() >= NuConfig::ReadBufferSize)
        value.resize(NuConfig::ReadBufferSize - 1);
    return value;
}

// ---------------------------------------------------------------------------
// "Set Listener Properties"

enum ListenerInputs { GlobalGainInput = 0, RollOffInput, DopplerInput, DistanceInput };
// Each bit tells the sound manager which field of the settings to take; fields whose bit is
// missing from the mask are not meant to change.
constexpr uint32_t DistanceFactorField = 0x100000;
constexpr uint32_t DopplerFactorField = 0x200000;
constexpr uint32_t RolloffFactorField = 0x400000;
constexpr uint32_t GlobalGainField = 0x1000000;

} // namespace

int RunTimeSettings(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTimeManager* time = context.TimeManager;
    if (!time)
        return BlockAccess::ContextError;
    // All inputs are read before anything is set, so the fallbacks are the manager's values from
    // before this run. Without a Frame Rate source the mode is 0, which means limited.
    const int frameMode = SourcedOr<int>(block, FrameRateInput, 0);
    const int frameLimit =
        std::abs(SourcedOr<int>(block, FrameLimitInput, static_cast<int>(time->GetFrameRateLimit())));
    // Signs are dropped here and for the limits and deltas: -2 scales time like 2.
    const float scale = std::fabs(SourcedOr<float>(block, ScaleInput, time->GetTimeScale()));
    const int behavioralLimit =
        std::abs(SourcedOr<int>(block, BehaviorLimitInput, static_cast<int>(time->GetBehavioralRateLimit())));
    // The source is tested first to tell two cases apart: no source keeps the manager's current
    // delta, while a source that yields no value gives 0.
    const float minimum = block.InputSource(MinimumDeltaInput)
                              ? std::fabs(SourcedOr<float>(block, MinimumDeltaInput, 0.0f))
                              : time->GetMinimumDeltaTime();
    const float maximum = block.InputSource(MaximumDeltaInput)
                              ? std::fabs(SourcedOr<float>(block, MaximumDeltaInput, 0.0f))
                              : time->GetMaximumDeltaTime();

    OX_FRAMERATE_LIMITS frameOption = OX_FRAMERATE_LIMITED;
    if (frameMode == FrameRateFree) {
        frameOption = OX_FRAMERATE_FREE;
    } else if (frameMode == FrameRateScreenSync) {
        frameOption = OX_FRAMERATE_SCREENSYNC;
    } else {
        // The limit is stored only in this mode; under free or screen sync the Frame Limit Value
        // input has no effect.
        time->SetFrameRateLimit(static_cast<float>(frameLimit));
    }
    time->SetTimeScale(scale);

    // Starts from the behaviour rate bits now in force, so that ChangeLimitOptions, which takes
    // both options at once, leaves them as they are when no Behavior Rate source exists.
    OX_FRAMERATE_LIMITS behavioralOption = time->GetLimitOptions() & OX_BEHRATE_MASK;
    if (block.InputSource(BehaviorRateInput)) {
        if (SourcedOr<int>(block, BehaviorRateInput, 0) == BehaviorRateLinked) {
            behavioralOption = OX_BEHRATE_LINKED;
        } else {
            // The behaviour limit is stored only when the rate is not linked; a linked rate leaves
            // the stored value alone.
            time->SetBehavioralRateLimit(static_cast<float>(behavioralLimit));
            behavioralOption = OX_BEHRATE_LIMITED;
        }
    }
    time->ChangeLimitOptions(frameOption, behavioralOption);
    time->SetMinimumDeltaTime(minimum);
    time->SetMaximumDeltaTime(maximum);
    block.Switch(0, 0);
    return BlockAccess::Done;
}

int RunHardwareLevel(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Each lookup depends on the one before, so a missing link anywhere ends as a null driver and
    // the block stops with ContextError before it consumes its input. Only render context 0 is
    // asked.
    OXRenderManager* renderer = context.Context ? context.Context->GetRenderManager() : nullptr;
    OXRenderContext* render = renderer ? renderer->GetRenderContext(0) : nullptr;
    OXRenderDriverDesc* driver = render ? renderer->GetRenderDriverDescription(render->GetDriverIndex()) : nullptr;
    if (!driver)
        return BlockAccess::ContextError;
    block.SetOutput(0, RasterizerApiOf(*driver));
    block.Consume(0);
    // This output is independent of the next two: a hardware driver with the 0x40 bit fires both
    // "TL" and "Hardware" in the same run.
    if (static_cast<uint32_t>(driver->RasterizerCaps) & HardwareTransformAndLighting)
        block.Fire(TransformAndLightingOutput);
    block.Fire(driver->IsHardware ? HardwareOutput : SoftwareOutput);
    return BlockAccess::Done;
}

int RunOutputToConsole(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Switching first lets the graph go on even when there is no console to write to.
    block.Switch(0, 0);
    OXContext* console = block.Context();
    if (!console)
        return BlockAccess::Done;
    const std::string text = block.TextInput(StringInput);
    const bool beep = block.BoolInput(BeepInput, false);
    if (!block.BoolInput(OutputTargetInput, false)) {
        console->OutputToConsole(text.c_str(), beep ? 1 : 0);
        return BlockAccess::Done;
    }
    OXBeObject* target = block.TargetObject();
    // With a target named Cube and the text "hit" the line reads "Cube : hit"; a target that is
    // null or unnamed shows as "No Target". The text is passed as an argument, so percent signs in
    // it are not read as formats.
    const char* name = target && target->GetName() ? target->GetName() : "No Target";
    if (beep)
        console->OutputToConsoleExBeep("%s : %s", name, text.c_str());
    else
        console->OutputToConsoleEx("%s : %s", name, text.c_str());
    return BlockAccess::Done;
}

int RunReadConfig(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The input is consumed on its own, since which output fires is known only after the read.
    block.Consume(0);
    const std::string section = block.TextInput(SectionInput);
    const std::string entry = block.TextInput(EntryInput);
    // ReadStringEntry is given no length, so the buffer must have the size NuConfig names. Zeroed,
    // it stays an empty string if the read writes nothing.
    char buffer[NuConfig::ReadBufferSize] = {};
    uint32_t read = NuConfig::ReadFailed;
    {
        // The inner scope ends the config object before any output fires.
        NuConfig config;
        config.OpenSection(section.c_str(), NuConfig::READ);
        read = config.ReadStringEntry(entry.c_str(), buffer);
        config.CloseSection(section.c_str());
    }
    block.Fire(read == NuConfig::ReadFailed ? EntryNotPresentOutput : ReadOut);
    // Data is written after a failed read too, from whatever the buffer then holds, so it does not
    // keep the value of an earlier run.
    if (OXParameterOut* data = block.Behavior().GetOutputParameter(0)) {
        data->SetStringValue(buffer);
        data->DataChanged();
    }
    return BlockAccess::Done;
}

int RunWriteConfig(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch(0, 0);
    const std::string section = block.TextInput(SectionInput);
    const std::string entry = block.TextInput(EntryInput);
    // A Data input without a source gives an empty text, which is written to the entry like any
    // other.
    const std::string text = StoredText(block.InputSource(DataInput));
    NuConfig config;
    config.OpenSection(section.c_str(), NuConfig::WRITE);
    config.WriteStringEntry(entry.c_str(), text.c_str());
    config.CloseSection(section.c_str());
    return BlockAccess::Done;
}

int RunSetListenerProperties(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    auto* sound = block.Find<OXSoundManager>(SOUND_MANAGER_GUID);
    if (!sound)
        return BlockAccess::Done;
    OXListenerSettings settings;
    // These values are placeholders for fields whose input cannot be read; their mask bits stay
    // clear.
    settings.DistanceFactor = 1.0f;
    settings.DopplerFactor = 1.0f;
    settings.RolloffFactor = 1.0f;
    settings.GlobalGain = 1.0f;
    uint32_t mask = 0;
    // Ties each input to its field and mask bit, so the loop can treat all four alike. If only
    // Global Gain and Doppler Factor are read, the mask is 0x1000000 | 0x200000 = 0x1200000.
    const struct
    {
        int Input;
        float* Field;
        uint32_t Bit;
    } fields[] = {
        { GlobalGainInput, &settings.GlobalGain, GlobalGainField },
        { RollOffInput, &settings.RolloffFactor, RolloffFactorField },
        { DopplerInput, &settings.DopplerFactor, DopplerFactorField },
        { DistanceInput, &settings.DistanceFactor, DistanceFactorField },
    };
    for (const auto& field : fields)
        if (block.ReadInput(field.Input, field.Field, static_cast<int>(sizeof(float))))
            mask |= field.Bit;
    // With no input read there is nothing to change, and the manager is not called.
    if (mask)
        sound->ExchangeListenerSettings(mask, &settings, 1);
    block.Switch(0, 0);
    return BlockAccess::Done;
}

OXERROR CreateTimeSettingsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Time Settings", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("out");
        // Taken as numbers, the default 2 matches FrameRateScreenSync and the "1" of Behavior Rate
        // matches BehaviorRateLinked, so neither of the 60 limits applies until a mode is changed.
        prototype.DeclareInParameter("Frame Rate", ADDON_TYPE_FRAMERATE, "2");
        prototype.DeclareInParameter("Frame Limit Value", OXTYPE_INT, "60");
        prototype.DeclareInParameter("Scale Time Value", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Behavior Rate", ADDON_TYPE_BEHAVIORALRATE, "1");
        prototype.DeclareInParameter("Behavior Limit Value", OXTYPE_INT, "60");
        prototype.DeclareInParameter("Min Delta Time", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Max Delta Time", OXTYPE_FLOAT, "200");
        prototype.SetFunction(RunTimeSettings);
    });
}

OXERROR CreateHardwareLevelPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Hardware Level", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // The three outputs must stay in the order of HardwareOutputs, because RunHardwareLevel
        // fires them by number.
        prototype.DeclareOutput("TL");
        prototype.DeclareOutput("Hardware");
        prototype.DeclareOutput("Software");
        prototype.DeclareOutParameter("Current Api", ADDON_TYPE_RASTERIZERAPI);
        prototype.SetBehaviorFlags(0x1);
        prototype.SetFunction(RunHardwareLevel);
    });
}

OXERROR CreateOutputToConsolePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Output To Console", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("String", OXTYPE_STRING);
        prototype.DeclareInParameter("Output Target?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Beep?", OXTYPE_BOOL, "FALSE");
        // RunOutputToConsole asks for the block's target object, but only when "Output Target?" is
        // true.
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunOutputToConsole);
    });
}

OXERROR CreateReadConfigPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Read Config", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // "Out" is ReadOut and "Entry Not Present" is EntryNotPresentOutput; swapping them would
        // turn the result round.
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Entry Not Present");
        prototype.DeclareInParameter("Section", OXTYPE_STRING, "MyGame\\HighScores");
        prototype.DeclareInParameter("Entry", OXTYPE_STRING, "John");
        prototype.DeclareOutParameter("Data", OXTYPE_INT);
        prototype.SetBehaviorFlags(0x400);
        prototype.SetFunction(RunReadConfig);
    });
}

OXERROR CreateWriteConfigPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Write Config", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // Section and Entry have the same defaults as in "Read Config", so a fresh pair of blocks
        // addresses the same entry.
        prototype.DeclareInParameter("Section", OXTYPE_STRING, "MyGame\\HighScores");
        prototype.DeclareInParameter("Entry", OXTYPE_STRING, "John");
        prototype.DeclareInParameter("Data", OXTYPE_INT);
        prototype.SetBehaviorFlags(0x200);
        prototype.SetFunction(RunWriteConfig);
    });
}

OXERROR CreateSetListenerPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Listener Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The order is that of ListenerInputs, which differs from the order of the mask bits; the
        // table in RunSetListenerProperties links the two.
        prototype.DeclareInParameter("Global Gain", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("RollOff Factor", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Doppler Factor", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Distance Factor", OXTYPE_FLOAT, "1.0");
        prototype.SetFunction(RunSetListenerProperties);
    });
}
