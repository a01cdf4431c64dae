/*
 * Rewires and re-values the blocks under the level's "Default Level" behaviour according to the
 * player settings. ApplyScriptHotfixes finds that root and hands it to one Patch function after
 * another; these locate their blocks by name and then edit parameters or links through the
 * ScriptGraph helpers. The filters of "Screen Modes" are found once, before any is changed, and
 * passed to the three edits that use them. The high-resolution edit expects the wiring the
 * widescreen edit leaves, so their order matters. A missing optional piece is logged, while a
 * missing main sub-graph ends the run with false.
 */
#include "ScriptHotfixes.h"

#include "DisplayListFunctions.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "PlayerLogger.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"
#include "ScriptGraph.h"

#include <string>

namespace {

// The values of the third input that tell the screen-mode filters apart.
constexpr int DepthFilterValue = 16;
constexpr int NarrowFilterValue = 640;
constexpr int WideFilterValue = 1600;
constexpr int FrameRateUnlocked = 1;
// Counted from zero, so a block needs at least three input parameters before this one may be
// fetched.
constexpr int FilterValueInput = 2;

// The three "Remove Row If" blocks of "Screen Modes": the depth filter,
// the filter of widths below 640 and that of widths above 1600.
struct ModeFilters {
    // Null when no block with that value was found; each edit checks the filters it needs before
    // using them.
    OXBehavior* Depth = nullptr;
    OXBehavior* Narrow = nullptr;
    OXBehavior* Wide = nullptr;
};

OXBehavior* FindLevelBehavior(OXLevel* level, const char* name)
{
    const XObjectPointerArray& behaviors = level->ComputeObjectList(OXCID_BEHAVIOR, 0);
    for (OXObject* object : behaviors)
        if (object && object->GetClassID() == OXCID_BEHAVIOR && IsNamed(object, name))
            return OXBehavior::Cast(object);
    return nullptr;
}

// Must be asked before the link is destroyed, since the answer is read through the link's pin.
OXBehavior* SourceBlockOf(OXBehaviorLink* link)
{
    OXBehaviorIO* pin = link ? link->GetInBehaviorIO() : nullptr;
    return pin ? pin->GetOwner() : nullptr;
}

OXBehavior* TargetBlockOf(OXBehaviorLink* link)
{
    OXBehaviorIO* pin = link ? link->GetOutBehaviorIO() : nullptr;
    return pin ? pin->GetOwner() : nullptr;
}

// Works on a copy and drops one separator at most: "C:\Game\" becomes "C:\Game", and an empty
// folder stays empty.
std::string WithoutTrailingSeparator(std::string folder)
{
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

// The game's blocks work in the composition's folder.
void PatchWorkingFolder(OXBehavior* defaultLevel, const std::string& folder)
{
    OXBehavior* graph = FindSubBehavior(defaultLevel, "GetSystemVersion");
    OXBehavior* replacePath = FindSubBehavior(graph, "BF_ReplacePath");
    if (!replacePath || replacePath->GetInputParameterCount() <= 2 || folder.empty())
        return;
    if (OXParameterLocal* local = MakeLocalSource(graph, replacePath, 2))
        local->SetStringValue(WithoutTrailingSeparator(folder).c_str());
}

// The script checks that it runs in the player by this folder.
void PatchPlayerCheck(OXBehavior* defaultLevel, const std::string& folder)
{
    OXBehavior* graph = FindSubBehavior(defaultLevel, "Player Active?");
    const int count = graph ? graph->GetLocalParameterCount() : 0;
    for (int index = 0; index < count; ++index) {
        OXParameterLocal* local = graph->GetLocalParameter(index);
        if (IsNamed(local, "pIn 1")) {
            local->SetStringValue(folder.c_str());
            return;
        }
    }
}

bool PatchDebugMode(OXBehavior* defaultLevel)
{
    OXBehavior* graph = FindSubBehavior(defaultLevel, "set DebugMode");
    OXBehavior* binarySwitch = FindSubBehavior(graph, "Binary Switch");
    // If the graph or the switch is missing, the null passes through MakeLocalSource and the
    // result is false.
    OXParameterLocal* local = MakeLocalSource(graph, binarySwitch, 0);
    return local && WriteIntegerParameter(local, 1);
}

// The three blocks share one name, so the number in their third input is what tells them apart.
// This has to run before PatchDepthFilter: with 32 bits configured, the depth filter's 16 becomes
// 32 and would no longer be recognised. If two blocks hold the same value, the later one is kept.
ModeFilters FindModeFilters(OXBehavior* screenModes)
{
    ModeFilters filters;
    for (int index = 0; index < screenModes->GetSubBehaviorCount(); ++index) {
        OXBehavior* block = screenModes->GetSubBehavior(index);
        if (!IsNamed(block, "Remove Row If") || block->GetInputParameterCount() <= FilterValueInput)
            continue;
        int value = 0;
        if (!ReadIntegerParameter(block->GetInputParameter(FilterValueInput)->ResolveSource(), value))
            continue;
        if (value == DepthFilterValue)
            filters.Depth = block;
        else if (value == NarrowFilterValue)
            filters.Narrow = block;
        else if (value == WideFilterValue)
            filters.Wide = block;
    }
    return filters;
}

// The lists keep the modes of the configured depth where the game's
// script kept 16-bit ones.
bool PatchDepthFilter(const ModeFilters& filters, int bitsPerPixel)
{
    if (!filters.Depth)
        return false;
    if (OXParameter* source = filters.Depth->GetInputParameter(FilterValueInput)->GetDirectSource())
        WriteIntegerParameter(source, bitsPerPixel);
    return true;
}

OXBehavior* FindScreenModesColumnInsertion(OXBehavior* screenModes)
{
    for (int index = 0; index < screenModes->GetSubBehaviorCount(); ++index) {
        OXBehavior* block = screenModes->GetSubBehavior(index);
        // The target is compared as well, because the name alone would also match a column
        // insertion with another target; IsNamed answers false for a block without one.
        if (IsNamed(block, "Insert Column") && IsNamed(block->GetTarget(), "ScreenModes"))
            return block;
    }
    return nullptr;
}

// The chain from "Set Cell" to the 640 filter (the column of aspect
// ratios and the removal of its rows) is bypassed.
bool PatchWidescreen(OXBehavior* screenModes, const ModeFilters& filters)
{
    OXBehavior* insertColumn = filters.Narrow ? FindScreenModesColumnInsertion(screenModes) : nullptr;
    // Taken out but not destroyed yet, because the link is the way to the exact "Set Cell" block;
    // a lookup by name could give a different block if several share it.
    OXBehaviorLink* intoColumn = insertColumn ? TakeLinkFrom(screenModes, "Set Cell", insertColumn, 0, 0, false) : nullptr;
    if (!intoColumn)
        return false;
    OXBehavior* setCell = SourceBlockOf(intoColumn);
    DestroyLink(screenModes, intoColumn);
    // The old way into the filter goes too, otherwise it would have two entries. Before, control
    // went from "Set Cell" to "Insert Column" and in the end through "Remove Column" to the 640
    // filter; afterwards "Set Cell" leads straight to that filter.
    TakeLinkFrom(screenModes, "Remove Column", filters.Narrow, 0, 0, true);
    CreateLink(screenModes, setCell, filters.Narrow, 0, 0, 0);
    return true;
}

// Both width filters are bypassed: what led into the 640 filter leads to
// the depth filter.
bool PatchHighResolution(OXBehavior* screenModes, const ModeFilters& filters, bool widescreenUnlocked)
{
    if (!filters.Depth || !filters.Narrow || !filters.Wide)
        return false;
    // The block in front of the 640 filter depends on what PatchWidescreen did: "Remove Column" in
    // the untouched script, "Set Cell" once the column chain is bypassed. So this edit has to come
    // second.
    OXBehaviorLink* intoNarrow =
        TakeLinkFrom(screenModes, widescreenUnlocked ? "Set Cell" : "Remove Column", filters.Narrow, 0, 0, false);
    if (!intoNarrow)
        return false;
    OXBehavior* source = SourceBlockOf(intoNarrow);
    DestroyLink(screenModes, intoNarrow);
    DestroyLink(screenModes, FindLink(screenModes, LinkEnd(filters.Wide), 0, LinkEnd(filters.Depth), 0));
    CreateLink(screenModes, source, filters.Depth, 0, 0, 0);
    return true;
}

bool PatchScreenModes(OXBehavior* defaultLevel, const PlayerSettings& settings)
{
    OXBehavior* screenModes = FindSubBehavior(defaultLevel, "Screen Modes");
    if (!screenModes) {
        PlayerLog().Warn("Unable to find script Screen Modes");
        return false;
    }
    OXBehavior* listDriver = FindSubBehavior(screenModes, "BF List Driver");
    if (!listDriver) {
        PlayerLog().Warn("Failed to set driver");
        return false;
    }
    listDriver->SetFunction(ListDriver);
    OXBehavior* listScreenModes = FindSubBehavior(screenModes, "BF List ScreenModes");
    if (!listScreenModes) {
        PlayerLog().Warn("Failed to set screen mode");
        return false;
    }
    listScreenModes->SetFunction(ListScreenModes);

    const ModeFilters filters = FindModeFilters(screenModes);
    if (!PatchDepthFilter(filters, settings.BitsPerPixel))
        PlayerLog().Warn("Failed to correct the bbp filter");
    if (settings.UnlockWidescreen && !PatchWidescreen(screenModes, filters))
        PlayerLog().Warn("Failed to unlock widescreen");
    if (settings.UnlockHighResolution && !PatchHighResolution(screenModes, filters, settings.UnlockWidescreen))
        PlayerLog().Warn("Failed to unlock high resolution");
    return true;
}

// Every "Time Settings" block whose frame-rate mode is not 1 gets 1.
bool UnlockFrameRate(OXBehavior* synchToScreen)
{
    bool changed = false;
    for (int index = 0; index < synchToScreen->GetSubBehaviorCount(); ++index) {
        OXBehavior* block = synchToScreen->GetSubBehavior(index);
        if (!IsNamed(block, "Time Settings") || block->GetInputParameterCount() < 1)
            continue;
        // Stays 0 when the value cannot be read, so such a block is treated as limited and gets
        // the 1 as well.
        int mode = 0;
        ReadIntegerParameter(block->GetInputParameter(0)->ResolveSource(), mode);
        if (mode == FrameRateUnlocked)
            continue;
        // Each block gets a local of its own, so a source shared with other blocks keeps its
        // value. The write stands left of the "or" so that it still runs once changed is true.
        if (OXParameterLocal* local = MakeLocalSource(synchToScreen, block, 0))
            changed = WriteIntegerParameter(local, FrameRateUnlocked) || changed;
    }
    return changed;
}

bool PatchSynchToScreen(OXBehavior* defaultLevel, const PlayerSettings& settings)
{
    OXBehavior* synchToScreen = FindSubBehavior(defaultLevel, "Synch to Screen");
    if (!synchToScreen) {
        PlayerLog().Warn("Unable to find script Synch to Screen");
        return false;
    }
    if (settings.UnlockFramerate && !UnlockFrameRate(synchToScreen))
        PlayerLog().Warn("Failed to unlock frame rate limitation");
    // The resolution test is bypassed whatever the settings say; the frame rate and the opening
    // are changed only on request.
    if (!PatchResolutionTest(synchToScreen))
        PlayerLog().Warn("Failed to bypass 640x480 resolution test");
    if (settings.SkipOpening && !PatchSkipOpening(defaultLevel, synchToScreen))
        PlayerLog().Warn("Failed to skip opening animation");
    return true;
}

} // namespace

bool ApplyScriptHotfixes(OXLevel* level, const PlayerSettings& settings, const char* resolvedName)
{
    if (!level || !resolvedName || !resolvedName[0])
        return false;
    OXBehavior* defaultLevel = FindLevelBehavior(level, "Default Level");
    if (!defaultLevel) {
        PlayerLog().Warn("Unable to find Default Level");
        return false;
    }
    const std::string folder = PlayerPaths::FolderOf(resolvedName);
    PatchWorkingFolder(defaultLevel, folder);
    PatchPlayerCheck(defaultLevel, folder);
    if (settings.Debug && !PatchDebugMode(defaultLevel))
        PlayerLog().Warn("Failed to set debug mode");
    if (!PatchSetLanguage(FindSubBehavior(defaultLevel, "Set Language"), settings.Language))
        PlayerLog().Warn("Failed to set language id");
    // Failure here ends the run, so the frame rate, the resolution test and the opening then stay
    // as the script has them.
    if (!PatchScreenModes(defaultLevel, settings))
        return false;
    return PatchSynchToScreen(defaultLevel, settings);
}

bool PatchSetLanguage(OXBehavior* setLanguage, int language)
{
    OXBehavior* getCell = FindSubBehavior(setLanguage, "Get Cell");
    if (!getCell)
        return false;
    // Of several links into the lookup, the last is the entry.
    OXBehaviorLink* entry = nullptr;
    // Each link found is the start of the next search, and the last one stays in entry: with links
    // A, B and C into the pin, it ends as C. No link may be removed during the walk.
    for (OXBehaviorLink* link = FindLink(setLanguage, LinkEnd(), AnyPin, LinkEnd(getCell), 0); link;
         link = FindLink(setLanguage, LinkEnd(), AnyPin, LinkEnd(getCell), 0, link))
        entry = link;
    // Both links must be known before the first change, so a script that lacks either is left
    // exactly as it was.
    OXBehaviorLink* fromRegistry =
        entry ? FindLink(setLanguage, LinkEnd("BF_ReadRegistry"), 0, LinkEnd("Op"), 0) : nullptr;
    if (!fromRegistry)
        return false;
    OXBehavior* operation = TargetBlockOf(fromRegistry);
    setLanguage->RemoveSubBehaviorLink(fromRegistry);
    if (operation->GetInputParameterCount() > 0)
        if (OXParameter* source = operation->GetInputParameter(0)->GetDirectSource())
            WriteIntegerParameter(source, language);
    DestroyLink(setLanguage, fromRegistry);
    entry->SetOutBehaviorIO(operation->GetInput(0));
    return true;
}

bool PatchResolutionTest(OXBehavior* synchToScreen)
{
    OXBehavior* iterator = FindSubBehavior(synchToScreen, "Iterator If");
    OXBehavior* delayer = FindSubBehavior(synchToScreen, "Delayer");
    if (!iterator || !delayer)
        return false;
    const LinkEnd timeSettings("Time Settings");
    OXBehaviorLink* first = FindLink(synchToScreen, timeSettings, 0, LinkEnd(iterator), 0);
    OXBehaviorLink* second = first ? FindLink(synchToScreen, timeSettings, 0, LinkEnd(iterator), 0, first) : nullptr;
    OXBehaviorLink* delayed = FindLink(synchToScreen, LinkEnd(delayer), 0, LinkEnd("BF Change ScreenMode"), 0);
    if (!second || !delayed)
        return false;
    // The pin belongs to "BF Change ScreenMode", not to the link, so it is saved before the
    // delayed link goes. Both time-settings links then lead to it, skipping "Iterator If" and
    // "Delayer".
    OXBehaviorIO* changeScreenMode = delayed->GetOutBehaviorIO();
    synchToScreen->RemoveSubBehaviorLink(delayed);
    first->SetOutBehaviorIO(changeScreenMode);
    second->SetOutBehaviorIO(changeScreenMode);
    DestroyLink(synchToScreen, delayed);
    return true;
}

bool PatchSkipOpening(OXBehavior* defaultLevel, OXBehavior* synchToScreen)
{
    OXBehavior* introStart = FindSubBehavior(defaultLevel, "Intro Start");
    OXBehavior* introEnd = FindSubBehavior(defaultLevel, "Intro Ende");
    OXBehavior* mainLoading = FindSubBehavior(defaultLevel, "Main Loading");
    OXBehavior* preloadSound = FindSubBehavior(defaultLevel, "Preload Sound");
    // Null blocks must be turned away here, since a LinkEnd made from a null block matches any
    // block and the searches below could redirect the wrong link.
    if (!introStart || !introEnd || !mainLoading || !preloadSound || !synchToScreen || !mainLoading->GetInput(0))
        return false;
    OXBehaviorLink* opening = FindLink(defaultLevel, LinkEnd(synchToScreen), 0, LinkEnd(introStart), 0);
    if (!opening)
        return false;
    opening->SetOutBehaviorIO(mainLoading->GetInput(0));
    OXBehaviorLink* afterOpening = FindLink(defaultLevel, LinkEnd(introEnd), 0, LinkEnd("Activate Script"), 0);
    OXBehaviorLink* preloaded =
        afterOpening ? FindLink(defaultLevel, LinkEnd(preloadSound), 0, LinkEnd("Wait For All"), 0) : nullptr;
    if (!preloaded)
        return false;
    // The opening's end is no longer reached through the redirected link, so the sound
    // preloading's link is given the pin that starts "Activate Script" and leaves "Wait For All".
    preloaded->SetOutBehaviorIO(afterOpening->GetOutBehaviorIO());
    return true;
}
