#include "DefaultLevelScript.h"

#include "BlockGuids.h"
#include "ConsoleLine.h"
#include "CompositionBuilder.h"
#include "GraphBuilder.h"
#include "MenuParts.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXDataArray.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXScene.h"

namespace {

using compose::GraphBuilder;
using namespace game;

constexpr const char* IntroTime = "0m 1s 500ms";
// Where the menu's camera ends its move.
const NuVector IntroEnd(game::MenuCameraTo[0], game::MenuCameraTo[1], game::MenuCameraTo[2]);

// The columns "BF List ScreenModes" gives, and the one the aspect test adds.
enum ModeColumns { ModeColumn = 0, WidthColumn, HeightColumn, BppColumn, AspectColumn };
// The cells of the game's settings.
enum SettingsColumns { LanguageSetting = 0, ModeSetting };

// Frame-rate modes of "Time Settings": the game caps its frames.
constexpr int FrameRateLimited = 3;
constexpr int FrameCap = 30;
constexpr int NoModeChosen = -1;
// The widest aspect the options list shows, in hundredths.
constexpr int FourByThree = 133;
// The widest screen the options list shows.
constexpr int WidestMode = 1600;

// A filter of the screen modes on one column: rows whose cell compares
// true with the value are removed.
OXBehavior* Filter(GraphBuilder& graph, OXDataArray* modes, int column, const char* comparison)
{
    OXBehavior* filter = graph.Block(RemoveRowIfGuid, "Remove Row If");
    if (!filter)
        return nullptr;
    graph.Target(filter, modes);
    graph.Value(filter, 0, column);
    graph.Text(filter, 1, comparison);
    // The value's type follows the column, which exists once the modes are
    // listed: made here for an integer column.
    if (filter->GetInputParameterCount() < 3)
        filter->CreateInputParameter("Reference Value", OXTYPE_INT);
    return filter;
}

class DefaultLevel
{
    // Two columns of the modes combined cell by cell into a third.
    OXBehavior* ColumnOperation(GraphBuilder& graph, int first, const char* operation, int second, int result)
    {
        OXBehavior* block = graph.Block(ColumnOperationGuid, "Aspect");
        graph.Target(block, m_Modes);
        graph.Value(block, 0, first);
        graph.Text(block, 1, operation);
        graph.Value(block, 2, second);
        graph.Value(block, 3, result);
        return block;
    }

public:
    DefaultLevel(compose::CompositionBuilder& composition, OXBehavior* menu)
        : m_Script(composition.Context(), composition.Level(), "Default Level"), m_Context(composition.Context()),
          m_Menu(menu)
    {
        m_Script.Ordered(1000);
        // The menu lists the modes in its options.
        m_Modes = Existing(game::ScreenModesName);
        if (!m_Modes)
            m_Modes = composition.Array(game::ScreenModesName, {});
        m_Drivers = composition.Array("Drivers", {});
        // The menu's settings and texts when it made them.
        m_Settings = Existing(game::SettingsName);
        if (!m_Settings) {
            m_Settings = composition.Array(game::SettingsName,
                                           { { "Language", OX_ARRAYTYPE_INT }, { "Mode", OX_ARRAYTYPE_INT } });
            composition.Row(m_Settings, { "1", "0" });
        }
        // One title a language, by the player's language number.
        m_Texts = Existing(game::TextsName);
        if (!m_Texts) {
            m_Texts = composition.Array(game::TextsName,
                                        { { "Language", OX_ARRAYTYPE_STRING }, { "Title", OX_ARRAYTYPE_STRING } });
            composition.Row(m_Texts, { "English", "Tiltway" });
            composition.Row(m_Texts, { "English", "Tiltway" });
            composition.Row(m_Texts, { "Chinese", "\xE5\x80\xBE\xE6\x96\x9C\xE4\xB9\x8B\xE8\xB7\xAF" });
        }
        m_Camera = dynamic_cast<OXCamera*>(m_Context->GetObjectByNameAndClass(game::MenuCameraName, OXCID_CAMERA));
    }

    OXBehavior* Build()
    {
        OXBehavior* systemVersion = SystemVersion();
        OXBehavior* playerCheck = PlayerCheck();
        OXBehavior* debugMode = DebugMode();
        OXBehavior* language = Language();
        OXBehavior* screenModes = ScreenModes();
        OXBehavior* synch = SynchToScreen();
        m_Script.Start(systemVersion);
        m_Script.Link(systemVersion, 0, playerCheck, 0);
        m_Script.Link(playerCheck, 0, debugMode, 0);
        m_Script.Link(debugMode, 0, language, 0);
        m_Script.Link(language, 0, screenModes, 0);
        m_Script.Link(screenModes, 0, synch, 0);
        Opening(synch);
        return m_Script.IsComplete() ? m_Script.Graph() : nullptr;
    }

    const std::vector<std::string>& Faults() const { return m_Script.Faults(); }

private:
    // The game's texture, data and sound paths are made relative to the
    // folder it runs in (which the player writes in).
    OXBehavior* SystemVersion()
    {
        GraphBuilder graph = m_Script.SubGraph("GetSystemVersion");
        graph.Ordered(100);
        OXBehavior* replacePath = graph.Block(ReplacePathGuid, "BF_ReplacePath");
        graph.Text(replacePath, 0, "Textures");
        graph.Text(replacePath, 1, "Textures");
        graph.Text(replacePath, 2, "C:\\Games\\Tiltway");
        graph.Value(replacePath, 3, 0);
        graph.Start(replacePath);
        graph.Finish(replacePath, 0);
        graph.Finish(replacePath, 1);
        return graph.Graph();
    }

    // The player tells the script its folder; the script says where it runs.
    OXBehavior* PlayerCheck()
    {
        GraphBuilder graph = m_Script.SubGraph("Player Active?");
        graph.Ordered(100);
        graph.Local("pIn 0", OXTYPE_STRING, "Player");
        OXParameterLocal* folder = graph.Local("pIn 1", OXTYPE_STRING, "");
        OXBehavior* say = graph.Block(OutputToConsoleGuid, "Say Folder");
        graph.Read(say, 0, folder);
        graph.Start(say);
        graph.Finish(say, 0);
        return graph.Graph();
    }

    OXBehavior* DebugMode()
    {
        GraphBuilder graph = m_Script.SubGraph("set DebugMode");
        graph.Ordered(100);
        OXBehavior* binarySwitch = graph.Block(BinarySwitchGuid, "Binary Switch");
        graph.Value(binarySwitch, 0, 0);
        OXBehavior* say = Say(graph, "Say Debug", "Tiltway: debug mode");
        graph.Start(binarySwitch);
        graph.Link(binarySwitch, 0, say, 0);
        graph.Finish(say, 0);
        graph.Finish(binarySwitch, 1);
        return graph.Graph();
    }

    // The language stored in the game's settings, then in the registry,
    // picks the title's language.
    OXBehavior* Language()
    {
        GraphBuilder graph = m_Script.SubGraph("Set Language");
        graph.Ordered(100);
        OXBehavior* stored = graph.Block(GetCellGuid, "Get Cell");
        graph.Target(stored, m_Settings);
        graph.Value(stored, 0, 0);
        graph.Value(stored, 1, static_cast<int>(LanguageSetting));
        OXBehavior* registry = graph.Block(ReadRegistryGuid, "BF_ReadRegistry");
        graph.Text(registry, 0, "Software\\Tiltway\\Settings");
        graph.Text(registry, 1, "Language");
        OXBehavior* operation = graph.Block(OpGuid, "Op");
        OXBehavior* title = graph.Block(GetCellGuid, "Get Title");
        graph.Target(title, m_Texts);
        graph.Value(title, 1, 1);
        OXBehavior* say = graph.Block(OutputToConsoleGuid, "Say Title");
        // The menu's texts follow the language kept.
        OXBehavior* keep = graph.Block(SetCellGuid, "Keep Language");
        graph.Target(keep, m_Settings);
        graph.Value(keep, 0, 0);
        graph.Value(keep, 1, static_cast<int>(LanguageSetting));
        if (!stored || !registry || !operation || !title || !say || !keep)
            return graph.Graph();
        // The registry's language is the operation's, and the title's row.
        operation->GetInputParameter(0)->SetGUID(OXTYPE_INT);
        if (operation->GetInputParameter(0)->SetDirectSource(registry->GetOutputParameter(0)) != OX_OK)
            return nullptr;
        graph.Wire(title, 0, registry, 0);
        // The title's cell is text.
        title->GetOutputParameter(0)->SetGUID(OXTYPE_STRING);
        graph.Wire(say, 0, title, 0);
        graph.Wire(keep, 2, registry, 0);

        graph.Start(stored);
        graph.Link(stored, 0, registry, 0);
        graph.Link(stored, 1, registry, 0);
        graph.Link(registry, 0, operation, 0);
        graph.Link(registry, 1, operation, 0);
        graph.Link(operation, 0, keep, 0);
        graph.Link(keep, 0, title, 0);
        graph.Link(keep, 1, title, 0);
        graph.Link(title, 0, say, 0);
        graph.Finish(say, 0);
        graph.Finish(title, 1);
        return graph.Graph();
    }

    // The modes of the first driver, of 4:3 screens from 640 to the widest,
    // at 16 bits; the player lifts what its settings unlock.
    OXBehavior* ScreenModes()
    {
        GraphBuilder graph = m_Script.SubGraph("Screen Modes");
        graph.Ordered(100);
        OXParameterIn* widest = graph.Parameter("Widest", OXTYPE_INT);
        if (widest)
            widest->SetDirectSource(m_Script.LocalValue("Widest", OXTYPE_INT, WidestMode));

        OXBehavior* listDriver = graph.Block(ListDriverGuid, "BF List Driver");
        graph.Object(listDriver, 0, m_Drivers);
        OXBehavior* listModes = graph.Block(ListScreenModesGuid, "BF List ScreenModes");
        graph.Value(listModes, 0, 0);
        graph.Object(listModes, 1, m_Modes);
        OXBehavior* keepMode = graph.Block(SetCellGuid, "Set Cell");
        graph.Target(keepMode, m_Settings);
        graph.Value(keepMode, 0, 0);
        graph.Value(keepMode, 1, static_cast<int>(ModeSetting));
        graph.Wire(keepMode, 2, listModes, 0);
        OXBehavior* insertColumn = graph.Block(InsertColumnGuid, "Insert Column");
        graph.Target(insertColumn, m_Modes);
        graph.Value(insertColumn, 0, -1);
        graph.Text(insertColumn, 1, "Aspect");
        graph.Text(insertColumn, 2, "Integer");
        // Aspect = Width x 100 / Height, in whole hundredths.
        OXBehavior* aspect = ColumnOperation(graph, WidthColumn, "+", AspectColumn, AspectColumn);
        OXBehavior* hundredths = graph.Block(ColumnTransformGuid, "Hundredths");
        graph.Target(hundredths, m_Modes);
        graph.Value(hundredths, 0, static_cast<int>(AspectColumn));
        graph.Text(hundredths, 1, "*");
        if (hundredths && hundredths->GetInputParameterCount() < 3)
            hundredths->CreateInputParameter("Operand", OXTYPE_INT);
        graph.Value(hundredths, 2, 100);
        OXBehavior* ratio = ColumnOperation(graph, AspectColumn, "/", HeightColumn, AspectColumn);
        OXBehavior* wideScreens = Filter(graph, m_Modes, AspectColumn, "Greater than");
        graph.Value(wideScreens, 2, FourByThree);
        OXBehavior* removeColumn = graph.Block(RemoveColumnGuid, "Remove Column");
        graph.Target(removeColumn, m_Modes);
        graph.Value(removeColumn, 0, static_cast<int>(AspectColumn));
        OXBehavior* narrow = Filter(graph, m_Modes, WidthColumn, "Less than");
        graph.Value(narrow, 2, 640);
        OXBehavior* wide = Filter(graph, m_Modes, WidthColumn, "Greater than");
        if (wide && widest)
            wide->GetInputParameter(2)->ShareSourceWith(widest);
        OXBehavior* depth = Filter(graph, m_Modes, BppColumn, "Not Equal");
        graph.Value(depth, 2, 16);
        OXBehavior* count = graph.Block(ValueCountGuid, "Count Modes");
        graph.Target(count, m_Modes);
        graph.Value(count, 0, static_cast<int>(WidthColumn));
        graph.Text(count, 1, "Greater than");
        if (count && count->GetInputParameterCount() < 3)
            count->CreateInputParameter("Reference Value", OXTYPE_INT);
        graph.Value(count, 2, 0);
        OXBehavior* line = graph.Block(CreateStringGuid, "Modes Line");
        graph.Text(line, 0, " ");
        if (line) {
            line->CreateInputParameter("Label", OXTYPE_STRING);
            line->CreateInputParameter("Count", OXTYPE_INT);
        }
        graph.Text(line, 1, "Tiltway: screen modes");
        graph.Wire(line, 2, count, 0);
        OXBehavior* say = graph.Block(OutputToConsoleGuid, "Say Modes");
        graph.Wire(say, 0, line, 0);

        graph.Start(listDriver);
        graph.Link(listDriver, 0, listModes, 0);
        graph.Link(listModes, 0, keepMode, 0);
        graph.Link(keepMode, 0, insertColumn, 0);
        graph.Link(insertColumn, 0, aspect, 0);
        graph.Link(aspect, 0, hundredths, 0);
        graph.Link(hundredths, 0, ratio, 0);
        graph.Link(ratio, 0, wideScreens, 0);
        graph.Link(wideScreens, 0, removeColumn, 0);
        graph.Link(wideScreens, 1, removeColumn, 0);
        graph.Link(removeColumn, 0, narrow, 0);
        graph.Link(narrow, 0, wide, 0);
        graph.Link(narrow, 1, wide, 0);
        graph.Link(wide, 0, depth, 0);
        graph.Link(wide, 1, depth, 0);
        graph.Link(depth, 0, count, 0);
        graph.Link(depth, 1, count, 0);
        graph.Link(count, 0, line, 0);
        graph.Link(line, 0, say, 0);
        graph.Finish(say, 0);
        // Without a list the game still plays in the mode it has.
        graph.Finish(listDriver, 1);
        graph.Finish(listModes, 1);
        return graph.Graph();
    }

    // The frame cap, then the screen mode chosen, once the modes of
    // 640 x 480 have been walked, a moment later.
    OXBehavior* SynchToScreen()
    {
        GraphBuilder graph = m_Script.SubGraph("Synch to Screen");
        graph.Ordered(100);
        OXBehavior* frames = graph.Block(TimeSettingsGuid, "Time Settings");
        OXBehavior* behaviors = graph.Block(TimeSettingsGuid, "Time Settings");
        for (OXBehavior* settings : { frames, behaviors }) {
            graph.Value(settings, 0, FrameRateLimited);
            graph.Value(settings, 1, FrameCap);
        }
        OXBehavior* find = graph.Block(IteratorIfGuid, "Iterator If");
        graph.Target(find, m_Modes);
        graph.Value(find, 0, static_cast<int>(WidthColumn));
        graph.Text(find, 1, "Equal");
        if (find && find->GetInputParameterCount() < 3)
            find->CreateInputParameter("Reference Value", OXTYPE_INT);
        graph.Value(find, 2, 640);
        OXBehavior* delayer = graph.Block(DelayerGuid, "Delayer");
        graph.Text(delayer, 0, "0m 0s 100ms");
        OXBehavior* change = graph.Block(ChangeScreenModeGuid, "BF Change ScreenMode");
        graph.Value(change, 0, 0);
        // The mode chosen in the options; none until the menu offers them,
        // and the player keeps the mode it started in.
        graph.Value(change, 1, NoModeChosen);

        graph.Start(frames);
        graph.Link(frames, 0, behaviors, 0);
        graph.Link(frames, 0, find, 0);
        graph.Link(behaviors, 0, find, 0);
        graph.Link(find, 1, find, 1, 1);
        graph.Link(find, 0, delayer, 0);
        graph.Link(delayer, 0, change, 0);
        graph.Finish(change, 0);
        graph.Finish(change, 1);
        return graph.Graph();
    }

    // A step that says what it does, and lasts as long as given (a time
    // such as "0m 1s 500ms"), or no time.
    OXBehavior* Step(const char* name, const char* text, const char* duration = nullptr)
    {
        GraphBuilder graph = m_Script.SubGraph(name);
        graph.Ordered(100);
        OXBehavior* say = Say(graph, "Say", text);
        graph.Start(say);
        if (!duration) {
            graph.Finish(say, 0);
            return graph.Graph();
        }
        OXBehavior* wait = graph.Block(DelayerGuid, "Wait");
        graph.Text(wait, 0, duration);
        graph.Link(say, 0, wait, 0);
        graph.Finish(wait, 0);
        return graph.Graph();
    }

    // The title over the scene while the menu's camera closes in on it and
    // the picture fades to black.
    OXBehavior* Intro()
    {
        GraphBuilder graph = m_Script.SubGraph("Intro Start");
        graph.Ordered(100);
        OXBehavior* say = Say(graph, "Say", "Tiltway: intro");
        OXBehavior* camera = graph.Block(SetActiveCameraGuid, "Set As Active Camera");
        graph.Target(camera, m_Camera);
        OXBehavior* move = graph.Block(MoveToGuid, "Move To");
        graph.Target(move, m_Camera);
        graph.Value(move, 0, IntroEnd);
        graph.Text(move, 2, IntroTime);
        graph.Defaults(move);
        OXBehavior* fade = graph.Block(CameraColorFilterGuid, "Camera Color Filter");
        graph.Target(fade, m_Camera);
        graph.Value(fade, 0, NuColor(0.0f, 0.0f, 0.0f, 1.0f));
        // Blended by its density, so that the black covers what is drawn.
        graph.Value(fade, 2, 1);
        if (move && fade)
            graph.Wire(fade, 1, move, 0);
        graph.Start(say);
        graph.Link(say, 0, camera, 0);
        graph.Link(camera, 0, move, 0);
        graph.Link(camera, 0, fade, 0);
        graph.Link(move, 1, move, 1, 1);
        graph.Link(move, 0, fade, 1);
        graph.Finish(fade, 1);
        return graph.Graph();
    }

    // The opening plays while the game loads; the menu comes once both are
    // done.
    void Opening(OXBehavior* synch)
    {
        OXBehavior* introStart = m_Camera ? Intro() : Step("Intro Start", "Tiltway: intro", IntroTime);
        OXBehavior* introEnd = Step("Intro Ende", "Tiltway: intro done");
        OXBehavior* mainLoading = Step("Main Loading", "Tiltway: loading");
        OXBehavior* preloadSound = Step("Preload Sound", "Tiltway: sounds loaded");
        OXBehavior* activate = m_Script.Block(ActivateScriptGuid, "Activate Script");
        m_Script.Value(activate, 0, 1);
        m_Script.Object(activate, 1, m_Menu);
        OXBehavior* waitForAll = m_Script.Block(WaitForAllGuid, "Wait For All");
        OXBehavior* ready = Say(m_Script, "Say Ready", "Tiltway: ready");

        m_Script.Link(synch, 0, introStart, 0);
        m_Script.Link(synch, 0, mainLoading, 0);
        m_Script.Link(introStart, 0, introEnd, 0);
        m_Script.Link(introEnd, 0, activate, 0);
        m_Script.Link(activate, 0, waitForAll, 1);
        m_Script.Link(mainLoading, 0, preloadSound, 0);
        m_Script.Link(mainLoading, 0, waitForAll, 0);
        m_Script.Link(preloadSound, 0, waitForAll, 0);
        m_Script.Link(waitForAll, 0, ready, 0);
    }

    OXDataArray* Existing(const char* name) const
    {
        return dynamic_cast<OXDataArray*>(m_Context->GetObjectByNameAndClass(name, OXCID_DATAARRAY));
    }

    GraphBuilder m_Script;
    OXContext* m_Context;
    OXBehavior* m_Menu;
    OXCamera* m_Camera = nullptr;
    OXDataArray* m_Modes = nullptr;
    OXDataArray* m_Drivers = nullptr;
    OXDataArray* m_Settings = nullptr;
    OXDataArray* m_Texts = nullptr;
};

} // namespace

OXBehavior* BuildDefaultLevel(compose::CompositionBuilder& composition, OXBehavior* menu,
                              std::vector<std::string>& faults)
{
    DefaultLevel level(composition, menu);
    OXBehavior* script = level.Build();
    faults = level.Faults();
    for (const std::string& fault : composition.Faults())
        faults.push_back(fault);
    if (menu && composition.Level())
        if (OXScene* scene = composition.Level()->GetLevelScene())
            scene->SetObjectFlags(menu, OX_SCENEOBJECT_START_DEACTIVATE);
    return faults.empty() ? script : nullptr;
}
