#include "DisplayListFunctions.h"
#include "GameBlocksFixture.h"
#include "OXBeObject.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArray.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "PlayerSettings.h"
#include "ScriptContextFixture.h"
#include "ScriptHotfixes.h"

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* Composition = "/games/tiltway/base.olc";

// The game's level script in small: every graph and block the player's
// edits look for, wired as the game wires them. Blocks of the game's
// libraries come from the fixture library; the others are stand-ins of
// the same names and pins. Names in the omitted set are left out.
class GameScript
{
public:
    struct Options {
        std::set<std::string> omitted;
        int firstFrameRate = 2;
        int secondFrameRate = 1;
    };

    GameScript(OXContext* context, std::function<OXBehavior*(OXGUID, int)> gameBlock, const Options& options)
        : m_Context(context), m_GameBlock(std::move(gameBlock)), m_Options(options)
    {
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Tiltway Level"));
        context->SetCurrentLevel(level);
        modesArray = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "ScreenModes"));
        if (Omitted("Default Level")) {
            // The level has a script, but not the game's.
            OXBehavior* other = Script("Another Level");
            level->AddScript(other);
            return;
        }
        defaultLevel = Script("Default Level");
        level->AddScript(defaultLevel);
        BuildSystemVersion();
        BuildPlayerCheck();
        BuildDebugMode();
        BuildSetLanguage();
        BuildScreenModes();
        BuildSynchToScreen();
        BuildOpening();
    }

    // Everything the file must hold.
    void Keep(OXObjectArray& objects) const
    {
        objects.InsertRear(level);
        objects.InsertRear(modesArray);
    }

    OXLevel* level = nullptr;
    OXDataArray* modesArray = nullptr;
    OXBehavior* defaultLevel = nullptr;

private:
    bool Omitted(const char* name) const { return m_Options.omitted.count(name) > 0; }

    OXBehavior* Script(const char* name)
    {
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, name));
        script->UseGraph();
        script->SetType(OX_BEHAVIORTYPE_SCRIPT);
        script->CreateInput("Start");
        return script;
    }

    OXBehavior* Adopt(OXBehavior* parent, OXBehavior* block)
    {
        if (!parent || !block)
            return nullptr;
        block->SetPriority(--m_Priority);
        parent->AddSubBehavior(block);
        return block;
    }

    // A stand-in: a graph with the pins and input parameters of the block.
    OXBehavior* Block(OXBehavior* parent, const char* name, std::vector<const char*> parameters = {})
    {
        if (!parent || Omitted(name))
            return nullptr;
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, name));
        block->UseGraph();
        block->CreateInput("In");
        block->CreateOutput("Out");
        for (const char* parameter : parameters)
            block->CreateInputParameter(parameter, OXTYPE_INT);
        return Adopt(parent, block);
    }
    OXBehavior* Game(OXBehavior* parent, OXGUID guid, const char* name)
    {
        if (!parent || Omitted(name))
            return nullptr;
        return Adopt(parent, m_GameBlock(guid, 0));
    }

    void Link(OXBehavior* graph, OXBehavior* from, int output, OXBehavior* to, int input)
    {
        OXBehaviorIO* source = from ? from->GetOutput(output) : nullptr;
        OXBehaviorIO* target = to ? to->GetInput(input) : nullptr;
        if (!graph || !source || !target)
            return;
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(source);
        link->SetOutBehaviorIO(target);
        graph->AddSubBehaviorLink(link);
    }
    // A link from the graph's own input.
    void Enter(OXBehavior* graph, OXBehavior* to)
    {
        if (!graph || !to)
            return;
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(graph->GetInput(0));
        link->SetOutBehaviorIO(to->GetInput(0));
        graph->AddSubBehaviorLink(link);
    }

    OXParameterLocal* FeedInteger(OXBehavior* graph, OXBehavior* block, int input, int value)
    {
        if (!graph || !block)
            return nullptr;
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* local = graph->CreateLocalParameter(parameter->GetName(), OXTYPE_INT);
        local->SetValue(&value, sizeof(value));
        parameter->SetDirectSource(local);
        return local;
    }

    void BuildSystemVersion()
    {
        OXBehavior* graph = Block(defaultLevel, "GetSystemVersion");
        OXBehavior* replacePath = Game(graph, ReplacePathGuid, "BF_ReplacePath");
        if (!replacePath)
            return;
        OXParameterIn* folder = replacePath->GetInputParameter(2);
        OXParameterLocal* local = graph->CreateLocalParameter(folder->GetName(), OXTYPE_STRING);
        local->SetStringValue("C:\\Games\\Tiltway");
        folder->SetDirectSource(local);
        Enter(graph, replacePath);
    }

    void BuildPlayerCheck()
    {
        OXBehavior* graph = Block(defaultLevel, "Player Active?");
        if (!graph)
            return;
        graph->CreateLocalParameter("pIn 0", OXTYPE_STRING)->SetStringValue("Player");
        graph->CreateLocalParameter("pIn 1", OXTYPE_STRING)->SetStringValue("");
    }

    void BuildDebugMode()
    {
        OXBehavior* graph = Block(defaultLevel, "set DebugMode");
        OXBehavior* binarySwitch = Block(graph, "Binary Switch", {"Condition"});
        FeedInteger(graph, binarySwitch, 0, 0);
        Enter(graph, binarySwitch);
    }

    void BuildSetLanguage()
    {
        OXBehavior* graph = Block(defaultLevel, "Set Language");
        OXBehavior* retry = Block(graph, "Retry");
        OXBehavior* getCell = Block(graph, "Get Cell");
        OXBehavior* readRegistry = Game(graph, ReadRegistryGuid, "BF_ReadRegistry");
        OXBehavior* operation = Block(graph, "Op", {"Language"});
        Link(graph, retry, 0, getCell, 0);
        Enter(graph, getCell); // the entry: the last link into the lookup
        Link(graph, getCell, 0, readRegistry, 0);
        Link(graph, readRegistry, 0, operation, 0);
        if (operation && readRegistry)
            operation->GetInputParameter(0)->SetDirectSource(readRegistry->GetOutputParameter(0));
    }

    void BuildScreenModes()
    {
        OXBehavior* graph = Block(defaultLevel, "Screen Modes");
        if (!graph)
            return;
        OXParameterIn* widest = graph->CreateInputParameter("Widest", OXTYPE_INT);
        OXParameterLocal* widestValue = defaultLevel->CreateLocalParameter("Widest", OXTYPE_INT);
        const int wideLimit = 1600;
        widestValue->SetValue(&wideLimit, sizeof(wideLimit));
        widest->SetDirectSource(widestValue);

        OXBehavior* listDriver = Game(graph, ListDriverGuid, "BF List Driver");
        OXBehavior* listModes = Game(graph, ListScreenModesGuid, "BF List ScreenModes");
        OXBehavior* setCell = Block(graph, "Set Cell");
        Block(graph, "Insert Column"); // acts on the script's owner
        OXBehavior* insertColumn = Block(graph, "Insert Column");
        if (insertColumn) {
            insertColumn->SetCompatibleClassID(OXCID_DATAARRAY);
            insertColumn->SetAsTargetable();
            insertColumn->UseTarget();
            OXParameterLocal* array = graph->CreateLocalParameter("Modes", OXTYPE_DATAARRAY);
            const OX_ID id = modesArray->GetID();
            array->SetValue(&id, 0);
            insertColumn->GetTargetParameter()->SetDirectSource(array);
        }
        const std::vector<const char*> filterInputs{"Column", "Operation", "Value"};
        OXBehavior* aspectFilter = Block(graph, "Remove Row If", filterInputs);
        FeedInteger(graph, aspectFilter, 2, 133);
        OXBehavior* removeColumn = Block(graph, "Remove Column");
        // Not wired: of equal values the last one counts.
        FeedInteger(graph, Omitted("640 filter") ? nullptr : Block(graph, "Remove Row If", filterInputs), 2, 640);
        Block(graph, "Remove Row If", filterInputs);                             // no source: passed over
        OXBehavior* narrow = Omitted("640 filter") ? nullptr : Block(graph, "Remove Row If", filterInputs);
        FeedInteger(graph, narrow, 2, 640);
        OXBehavior* wide = Omitted("1600 filter") ? nullptr : Block(graph, "Remove Row If", filterInputs);
        if (wide)
            wide->GetInputParameter(2)->ShareSourceWith(widest);
        OXBehavior* depth = Omitted("16 filter") ? nullptr : Block(graph, "Remove Row If", filterInputs);
        FeedInteger(graph, depth, 2, 16);

        Enter(graph, listDriver);
        Link(graph, listDriver, 0, listModes, 0);
        Link(graph, listModes, 0, setCell, 0);
        Link(graph, setCell, 0, insertColumn, 0);
        Link(graph, insertColumn, 0, aspectFilter, 0);
        Link(graph, aspectFilter, 0, removeColumn, 0);
        Link(graph, removeColumn, 0, narrow, 0);
        Link(graph, narrow, 0, wide, 0);
        Link(graph, wide, 0, depth, 0);
    }

    void BuildSynchToScreen()
    {
        m_Synch = Block(defaultLevel, "Synch to Screen");
        OXBehavior* first = Game(m_Synch, TimeSettingsGuid, "Time Settings");
        OXBehavior* second = Game(m_Synch, TimeSettingsGuid, "Time Settings");
        FeedInteger(m_Synch, first, 0, m_Options.firstFrameRate);
        FeedInteger(m_Synch, second, 0, m_Options.secondFrameRate);
        OXBehavior* iterator = Block(m_Synch, "Iterator If");
        OXBehavior* delayer = Block(m_Synch, "Delayer");
        OXBehavior* change = Game(m_Synch, ChangeScreenModeGuid, "BF Change ScreenMode");
        Enter(m_Synch, first);
        Enter(m_Synch, second);
        Link(m_Synch, first, 0, iterator, 0);
        Link(m_Synch, second, 0, iterator, 0);
        Link(m_Synch, iterator, 0, delayer, 0);
        Link(m_Synch, delayer, 0, change, 0);
    }

    void BuildOpening()
    {
        OXBehavior* introStart = Block(defaultLevel, "Intro Start");
        OXBehavior* introEnd = Block(defaultLevel, "Intro Ende");
        OXBehavior* mainLoading = Block(defaultLevel, "Main Loading");
        OXBehavior* preloadSound = Block(defaultLevel, "Preload Sound");
        OXBehavior* activateScript = Block(defaultLevel, "Activate Script");
        OXBehavior* waitForAll = Block(defaultLevel, "Wait For All");
        Link(defaultLevel, m_Synch, 0, introStart, 0);
        Link(defaultLevel, introStart, 0, introEnd, 0);
        Link(defaultLevel, introEnd, 0, activateScript, 0);
        Link(defaultLevel, mainLoading, 0, preloadSound, 0);
        Link(defaultLevel, preloadSound, 0, waitForAll, 0);
    }

    OXContext* m_Context;
    std::function<OXBehavior*(OXGUID, int)> m_GameBlock;
    Options m_Options;
    OXBehavior* m_Synch = nullptr;
    int m_Priority = 1000;
};

// Lookups by name in a graph, as the checks see it after a reload too.
OXBehavior* Child(OXBehavior* graph, const char* name, int nth = 0)
{
    for (int index = 0; graph && index < graph->GetSubBehaviorCount(); ++index) {
        OXBehavior* block = graph->GetSubBehavior(index);
        if (block->GetName() && std::strcmp(block->GetName(), name) == 0 && nth-- == 0)
            return block;
    }
    return nullptr;
}

// The delay of the link between the pins, -1 when there is none.
int LinkDelay(OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to)
{
    for (int index = 0; graph && index < graph->GetSubBehaviorLinkCount(); ++index) {
        OXBehaviorLink* link = graph->GetSubBehaviorLink(index);
        if (link->GetInBehaviorIO() == from && link->GetOutBehaviorIO() == to)
            return link->GetInitialActivationDelay();
    }
    return -1;
}
bool Linked(OXBehavior* graph, OXBehavior* from, int output, OXBehavior* to, int input)
{
    return from && to && LinkDelay(graph, from->GetOutput(output), to->GetInput(input)) >= 0;
}

int IntegerInput(OXBehavior* block, int input)
{
    int value = -1;
    OXParameter* source = block ? block->GetInputParameter(input)->ResolveSource() : nullptr;
    if (source && source->GetDataSize() == static_cast<int>(sizeof(value)))
        source->GetValue(&value);
    return value;
}

std::string TextOf(OXParameter* parameter)
{
    char text[256] = {};
    if (parameter)
        parameter->GetStringValue(text);
    return text;
}

class ScriptHotfixesTest : public ScriptContextFixture
{
protected:
    std::unique_ptr<GameScript> Build(const GameScript::Options& options = {})
    {
        return std::make_unique<GameScript>(
            m_Context, [this](OXGUID guid, int priority) { return GameBlock(guid, priority); }, options);
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        std::istringstream lines(m_Log->Text());
        std::string line;
        const std::string mark = "[WARN]: ";
        while (std::getline(lines, line))
            if (const size_t at = line.find(mark); at != std::string::npos)
                warnings.push_back(line.substr(at + mark.size()));
        return warnings;
    }

    static PlayerSettings EveryEdit()
    {
        PlayerSettings settings;
        settings.Debug = true;
        settings.Language = 3;
        settings.BitsPerPixel = 32;
        settings.UnlockFramerate = true;
        settings.UnlockWidescreen = true;
        settings.UnlockHighResolution = true;
        settings.SkipOpening = true;
        return settings;
    }

    // What every edit leaves in the game's script, checked by names so that
    // a reloaded script answers the same.
    static void ExpectEveryEdit(OXBehavior* defaultLevel)
    {
        ASSERT_NE(defaultLevel, nullptr);
        OXBehavior* systemVersion = Child(defaultLevel, "GetSystemVersion");
        OXParameterIn* folder = Child(systemVersion, "BF_ReplacePath")->GetInputParameter(2);
        EXPECT_EQ(TextOf(folder->ResolveSource()), "/games/tiltway");
        EXPECT_EQ(systemVersion->GetLocalParameterCount(), 2); // the game's value and the player's
        EXPECT_EQ(TextOf(Child(defaultLevel, "Player Active?")->GetLocalParameter(1)), "/games/tiltway/");
        EXPECT_EQ(IntegerInput(Child(Child(defaultLevel, "set DebugMode"), "Binary Switch"), 0), 1);

        OXBehavior* setLanguage = Child(defaultLevel, "Set Language");
        OXBehavior* operation = Child(setLanguage, "Op");
        EXPECT_EQ(IntegerInput(operation, 0), 3);
        EXPECT_GE(LinkDelay(setLanguage, setLanguage->GetInput(0), operation->GetInput(0)), 0);
        EXPECT_TRUE(Linked(setLanguage, Child(setLanguage, "Retry"), 0, Child(setLanguage, "Get Cell"), 0));
        EXPECT_FALSE(Linked(setLanguage, Child(setLanguage, "BF_ReadRegistry"), 0, operation, 0));

        OXBehavior* screenModes = Child(defaultLevel, "Screen Modes");
        OXBehavior* setCell = Child(screenModes, "Set Cell");
        OXBehavior* narrow = Child(screenModes, "Remove Row If", 3);
        OXBehavior* wide = Child(screenModes, "Remove Row If", 4);
        OXBehavior* depth = Child(screenModes, "Remove Row If", 5);
        EXPECT_EQ(IntegerInput(depth, 2), 32);
        EXPECT_EQ(LinkDelay(screenModes, setCell->GetOutput(0), depth->GetInput(0)), 0);
        EXPECT_FALSE(Linked(screenModes, setCell, 0, Child(screenModes, "Insert Column", 1), 0));
        EXPECT_FALSE(Linked(screenModes, setCell, 0, narrow, 0));
        EXPECT_FALSE(Linked(screenModes, Child(screenModes, "Remove Column"), 0, narrow, 0));
        EXPECT_FALSE(Linked(screenModes, wide, 0, depth, 0));
        EXPECT_TRUE(Linked(screenModes, narrow, 0, wide, 0));

        OXBehavior* synch = Child(defaultLevel, "Synch to Screen");
        OXBehavior* first = Child(synch, "Time Settings", 0);
        OXBehavior* second = Child(synch, "Time Settings", 1);
        OXBehavior* change = Child(synch, "BF Change ScreenMode");
        EXPECT_EQ(IntegerInput(first, 0), 1);
        EXPECT_EQ(IntegerInput(second, 0), 1);
        // The second was at 1 already and keeps the game's own value.
        EXPECT_EQ(synch->GetLocalParameterCount(), 3);
        EXPECT_TRUE(Linked(synch, first, 0, change, 0));
        EXPECT_TRUE(Linked(synch, second, 0, change, 0));
        EXPECT_FALSE(Linked(synch, first, 0, Child(synch, "Iterator If"), 0));
        EXPECT_FALSE(Linked(synch, Child(synch, "Delayer"), 0, change, 0));

        EXPECT_TRUE(Linked(defaultLevel, synch, 0, Child(defaultLevel, "Main Loading"), 0));
        EXPECT_FALSE(Linked(defaultLevel, synch, 0, Child(defaultLevel, "Intro Start"), 0));
        EXPECT_TRUE(Linked(defaultLevel, Child(defaultLevel, "Preload Sound"), 0, Child(defaultLevel, "Activate Script"), 0));
        EXPECT_FALSE(Linked(defaultLevel, Child(defaultLevel, "Preload Sound"), 0, Child(defaultLevel, "Wait For All"), 0));
    }
};

} // namespace

TEST_F(ScriptHotfixesTest, EveryEditIsMadeWithoutAWarningAndSurvivesASaveAndALoad)
{
    std::unique_ptr<GameScript> script = Build();
    ASSERT_TRUE(ApplyScriptHotfixes(script->level, EveryEdit(), Composition));
    EXPECT_TRUE(Warnings().empty()) << m_Log->Text();
    ExpectEveryEdit(script->defaultLevel);
    OXBehavior* screenModes = Child(script->defaultLevel, "Screen Modes");
    EXPECT_EQ(Child(screenModes, "BF List Driver")->GetFunction(), &ListDriver);
    EXPECT_EQ(Child(screenModes, "BF List ScreenModes")->GetFunction(), &ListScreenModes);

    TemporaryFolder folder;
    OXObjectArray objects;
    script->Keep(objects);
    ASSERT_EQ(m_Context->Save((folder / "edited.olc").c_str(), &objects, 0xFFFFFFFF), OX_OK);
    m_Context->Reset();
    m_Context->ClearAll();
    OXObjectArray loaded;
    ASSERT_EQ(m_Context->Load((folder / "edited.olc").c_str(), &loaded), OX_OK);
    OXBehavior* reloaded = nullptr;
    for (loaded.Reset(); !loaded.EndOfList(); loaded.Next()) {
        OXObject* object = loaded.GetData(m_Context);
        if (object && object->GetClassID() == OXCID_BEHAVIOR && std::strcmp(object->GetName(), "Default Level") == 0)
            reloaded = OXBehavior::Cast(object);
    }
    ExpectEveryEdit(reloaded);
}

TEST_F(ScriptHotfixesTest, EachMissingPieceSkipsItsEditWithItsWarning)
{
    const auto with = [](auto change) {
        PlayerSettings settings;
        change(settings);
        return settings;
    };
    const PlayerSettings defaults;
    const PlayerSettings debug = with([](PlayerSettings& s) { s.Debug = true; });
    const PlayerSettings frameRate = with([](PlayerSettings& s) { s.UnlockFramerate = true; });
    const PlayerSettings widescreenAndHigh = with([](PlayerSettings& s) {
        s.UnlockWidescreen = true;
        s.UnlockHighResolution = true;
    });
    const PlayerSettings high = with([](PlayerSettings& s) { s.UnlockHighResolution = true; });
    const PlayerSettings opening = with([](PlayerSettings& s) { s.SkipOpening = true; });
    const struct {
        const char* what;
        PlayerSettings settings;
        std::set<std::string> omitted;
        int firstFrameRate;
        bool result;
        std::vector<std::string> warnings;
    } cases[] = {
        {"the game's script", defaults, {}, 2, true, {}},
        {"no Default Level", debug, {"Default Level"}, 2, false, {"Unable to find Default Level"}},
        {"debug off, no debug graph", defaults, {"set DebugMode"}, 2, true, {}},
        {"debug on, no debug graph", debug, {"set DebugMode"}, 2, true, {"Failed to set debug mode"}},
        {"debug on, no switch", debug, {"Binary Switch"}, 2, true, {"Failed to set debug mode"}},
        {"no language graph", defaults, {"Set Language"}, 2, true, {"Failed to set language id"}},
        {"no registry block", defaults, {"BF_ReadRegistry"}, 2, true, {"Failed to set language id"}},
        {"no cell lookup", defaults, {"Get Cell"}, 2, true, {"Failed to set language id"}},
        {"no Screen Modes", opening, {"Screen Modes"}, 2, false, {"Unable to find script Screen Modes"}},
        {"no driver list", defaults, {"BF List Driver"}, 2, false, {"Failed to set driver"}},
        {"no mode list", defaults, {"BF List ScreenModes"}, 2, false, {"Failed to set screen mode"}},
        {"no depth filter", defaults, {"16 filter"}, 2, true, {"Failed to correct the bbp filter"}},
        {"no column insertion", widescreenAndHigh, {"Insert Column"}, 2, true,
         {"Failed to unlock widescreen", "Failed to unlock high resolution"}},
        {"no 640 filter", widescreenAndHigh, {"640 filter"}, 2, true,
         {"Failed to unlock widescreen", "Failed to unlock high resolution"}},
        {"no 1600 filter", high, {"1600 filter"}, 2, true, {"Failed to unlock high resolution"}},
        {"no Synch to Screen", opening, {"Synch to Screen"}, 2, false, {"Unable to find script Synch to Screen"}},
        {"every frame rate at 1", frameRate, {}, 1, true, {"Failed to unlock frame rate limitation"}},
        {"no delayer", defaults, {"Delayer"}, 2, true, {"Failed to bypass 640x480 resolution test"}},
        {"no sound preloading", opening, {"Preload Sound"}, 2, true, {"Failed to skip opening animation"}},
        {"no script activation", opening, {"Activate Script"}, 2, true, {"Failed to skip opening animation"}},
    };
    for (const auto& entry : cases) {
        TearDown();
        SetUp();
        GameScript::Options options;
        options.omitted = entry.omitted;
        options.firstFrameRate = entry.firstFrameRate;
        std::unique_ptr<GameScript> script = Build(options);
        EXPECT_EQ(ApplyScriptHotfixes(script->level, entry.settings, Composition), entry.result) << entry.what;
        EXPECT_EQ(Warnings(), entry.warnings) << entry.what;
    }
}

TEST_F(ScriptHotfixesTest, HighResolutionAloneRelinksFromTheColumnRemoval)
{
    PlayerSettings settings;
    settings.UnlockHighResolution = true;
    std::unique_ptr<GameScript> script = Build();
    ASSERT_TRUE(ApplyScriptHotfixes(script->level, settings, Composition));
    OXBehavior* screenModes = Child(script->defaultLevel, "Screen Modes");
    OXBehavior* depth = Child(screenModes, "Remove Row If", 5);
    EXPECT_EQ(LinkDelay(screenModes, Child(screenModes, "Remove Column")->GetOutput(0), depth->GetInput(0)), 0);
    EXPECT_TRUE(Linked(screenModes, Child(screenModes, "Set Cell"), 0, Child(screenModes, "Insert Column", 1), 0));
    EXPECT_FALSE(Linked(screenModes, Child(screenModes, "Remove Row If", 4), 0, depth, 0));
    // The configured depth takes the place of the game's 16 bits.
    EXPECT_EQ(IntegerInput(depth, 2), 32);
}

TEST_F(ScriptHotfixesTest, AMissingLaterPieceKeepsTheEditsBeforeIt)
{
    PlayerSettings settings;
    settings.SkipOpening = true;
    GameScript::Options options;
    options.omitted = {"Wait For All"};
    std::unique_ptr<GameScript> script = Build(options);
    EXPECT_TRUE(ApplyScriptHotfixes(script->level, settings, Composition));
    OXBehavior* defaultLevel = script->defaultLevel;
    EXPECT_TRUE(Linked(defaultLevel, Child(defaultLevel, "Synch to Screen"), 0, Child(defaultLevel, "Main Loading"), 0));

    // A missing Screen Modes stops the whole after the edits before it.
    TearDown();
    SetUp();
    options.omitted = {"Screen Modes"};
    script = Build(options);
    EXPECT_FALSE(ApplyScriptHotfixes(script->level, EveryEdit(), Composition));
    EXPECT_EQ(IntegerInput(Child(Child(script->defaultLevel, "Set Language"), "Op"), 0), 3);
    OXBehavior* synch = Child(script->defaultLevel, "Synch to Screen");
    EXPECT_TRUE(Linked(synch, Child(synch, "Delayer"), 0, Child(synch, "BF Change ScreenMode"), 0));
}

TEST_F(ScriptHotfixesTest, NothingIsEditedWithoutALevelOrAPath)
{
    std::unique_ptr<GameScript> script = Build();
    EXPECT_FALSE(ApplyScriptHotfixes(nullptr, EveryEdit(), Composition));
    EXPECT_FALSE(ApplyScriptHotfixes(script->level, EveryEdit(), ""));
    EXPECT_FALSE(ApplyScriptHotfixes(script->level, EveryEdit(), nullptr));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(TextOf(Child(script->defaultLevel, "Player Active?")->GetLocalParameter(1)), "");
}

TEST_F(ScriptHotfixesTest, WidescreenLeadsTheFilledCellsToTheLast640Filter)
{
    PlayerSettings settings;
    settings.UnlockWidescreen = true;
    std::unique_ptr<GameScript> script = Build();
    ASSERT_TRUE(ApplyScriptHotfixes(script->level, settings, Composition));
    OXBehavior* screenModes = Child(script->defaultLevel, "Screen Modes");
    OXBehavior* setCell = Child(screenModes, "Set Cell");
    EXPECT_EQ(LinkDelay(screenModes, setCell->GetOutput(0), Child(screenModes, "Remove Row If", 3)->GetInput(0)), 0);
    EXPECT_FALSE(Linked(screenModes, setCell, 0, Child(screenModes, "Remove Row If", 1), 0));
    EXPECT_FALSE(Linked(screenModes, Child(screenModes, "Remove Column"), 0, Child(screenModes, "Remove Row If", 3), 0));
    // The width filters stay in the chain.
    EXPECT_TRUE(Linked(screenModes, Child(screenModes, "Remove Row If", 4), 0, Child(screenModes, "Remove Row If", 5), 0));
}
