// The menu: push buttons in the menu's texture font, their texts in the
// language the player chose, the high-score table the game's database
// keeps beside the game, the options list of screen modes, the demo run
// after a few seconds without a key, and the heads-up display while the
// level plays.
#include "BlockGuids.h"
#include "CompositionBuilder.h"
#include "ConsoleLine.h"
#include "GameParts.h"
#include "MenuFont.h"
#include "MenuParts.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXDataArray.h"
#include "OXInputManager.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXParameterOperation.h"
#include "OXParameterOperationGuids.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXTexture.h"

#include <string>
#include <utility>

namespace game {

namespace {

using compose::GraphBuilder;
// Engine key codes.
constexpr int EnterKey = 0x1C;
constexpr int HKey = 0x23;
constexpr int OKey = 0x18;
constexpr int QKey = 0x10;
constexpr int SpaceKey = 0x39;

// The table starts with this many rows, and it is also the index of the row dropped after a new
// score is added. TableText names its row outputs by hand, 0 to 4, so a change here needs a change
// there too.
constexpr int HighScoreRows = 5;
// Text in the engine's own time notation, here three seconds, since the delayer's time is set as
// text.
constexpr const char* IdleTime = "0m 3s 0ms";
constexpr int StartLives = 3;
constexpr int MillisecondsPerSecond = 1000;

// The order is shared: button frames, texts from PlayText on, messages, the first four entries of
// Keys in Entry and the actions there are all found by this index. Moving one button means moving
// it in all of them.
enum ButtonIndex { PlayButton = 0, ScoresButton, OptionsButton, QuitButton, ButtonCount };
// What a button's click sends the menu.
constexpr const char* ButtonMessages[ButtonCount] = { "Menu Play", "Menu High Scores", "Menu Options", "Menu Quit" };
// "PushButton"'s output of a click: the button released over it.
constexpr int ReleasedOutput = 1;
// Texts's columns after the language's name.
enum TextColumn {
    // These are column numbers of the array MakeData fills, so the order must match both its
    // column list and the row it writes. PlayText to QuitText must also stay in the order of
    // ButtonIndex: ReadTexts adds the button's index to PlayText, so Quit, button 3, reads column
    // 6.
    LanguageNameText = 0,
    TitleText, // as the console shows it
    ScreenTitleText,
    PlayText,
    ScoresText,
    OptionsText,
    QuitText,
    TimeText,
    ScoreText,
    LivesText,
    ModesText,
    DemoText,
};

// One row of the texts array. Name and Title go in as they stand, while the ten Screen texts pass
// through ScreenText first. Screen[n] lands in column n + 2: "Time" is Screen[5] and is read back
// as TimeText, 7.
struct Language
{
    const char* Name;
    const char* Title;
    const char* Screen[10];
};

// By the player's language number: the game speaks English and Chinese,
// Chinese as number 2.
const Language Languages[] = {
    { "English",
      "Tiltway",
      { "Tiltway", "Play", "High Scores", "Options", "Quit", "Time", "Score", "Lives", "Screen modes", "Demo" } },
    { "English",
      "Tiltway",
      { "Tiltway", "Play", "High Scores", "Options", "Quit", "Time", "Score", "Lives", "Screen modes", "Demo" } },
    { "Chinese",
      "\xE5\x80\xBE\xE6\x96\x9C\xE4\xB9\x8B\xE8\xB7\xAF",
      { "\xE5\x80\xBE\xE6\x96\x9C\xE4\xB9\x8B\xE8\xB7\xAF", "\xE5\xBC\x80\xE5\xA7\x8B",
        "\xE9\xAB\x98\xE5\x88\x86\xE6\xA6\x9C", "\xE9\x80\x89\xE9\xA1\xB9", "\xE9\x80\x80\xE5\x87\xBA",
        "\xE6\x97\xB6\xE9\x97\xB4", "\xE5\xBE\x97\xE5\x88\x86", "\xE7\x94\x9F\xE5\x91\xBD",
        "\xE5\xB1\x8F\xE5\xB9\x95\xE6\xA8\xA1\xE5\xBC\x8F", "\xE6\xBC\x94\xE7\xA4\xBA" } },
    { "English",
      "Tiltway",
      { "Tiltway", "Play", "High Scores", "Options", "Quit", "Time", "Score", "Lives", "Screen modes", "Demo" } },
    { "English",
      "Tiltway",
      { "Tiltway", "Play", "High Scores", "Options", "Quit", "Time", "Score", "Lives", "Screen modes", "Demo" } },
};

// Makes a 2D frame; material and parent are optional. Null means it could not be made, so callers
// test the result before they use it.
OX2dEntity* Frame(compose::CompositionBuilder& composition, const char* name, const NuRect& rect,
                  OXMaterial* material = nullptr, OX2dEntity* parent = nullptr)
{
    auto* frame = composition.Make<OX2dEntity>(OX2dEntity::ClassID, name);
    if (!frame)
        return nullptr;
    frame->SetRect(rect);
    if (material)
        frame->SetMaterial(material);
    if (parent)
        frame->SetParent(parent);
    return frame;
}

// Nothing here runs the menu. The methods make blocks and link them once, while the composition is
// built, and the linked blocks do the work later when the engine runs the scripts. The members
// just carry what one method made to the next, so the order of calls in Build matters.
class Menu
{
public:
    Menu(compose::CompositionBuilder& composition, Parts& parts)
        : m_Composition(composition), m_Parts(parts), m_Script(composition.Script(composition.Level(), MenuScriptName))
    {
        m_Script.Ordered(1000);
    }

    // The data comes first because the screen's title script already reads the settings and texts
    // arrays, then the frames and the font, then the menu's own script, which refers to all of
    // these.
    bool Build(std::vector<std::string>& faults)
    {
        // Every run starts by writing the state array and is watched by reading it, so it has to
        // be made before the menu.
        if (!m_Parts.state) {
            faults.push_back("the menu needs the game state");
            return false;
        }
        MakeData();
        MakeScreen(faults);
        if (!m_Font || !m_Composition.IsComplete())
            return false;
        // Entry is made first although it runs second: Database needs its first block as the place
        // to go on to once the scores are loaded. The script itself starts with the database.
        OXBehavior* entry = Entry();
        m_Script.Start(Database(entry));
        if (!m_Script.IsComplete()) {
            faults.insert(faults.end(), m_Script.Faults().begin(), m_Script.Faults().end());
            return false;
        }
        // Handed over just when the script is complete, so a failed build leaves the shared field
        // as it was.
        m_Parts.menu = m_Script.Graph();
        return true;
    }

private:
    void MakeData()
    {
        // One row with the player's choices. The language number doubles as the row number in the
        // texts array, so the initial 1 selects the second entry of Languages, which is English.
        m_Settings =
            m_Composition.Array(SettingsName, { { "Language", OX_ARRAYTYPE_INT }, { "Mode", OX_ARRAYTYPE_INT } });
        m_Composition.Row(m_Settings, { "1", "0" });
        m_Texts = m_Composition.Array(TextsName, { { "Language", OX_ARRAYTYPE_STRING },
                                                   { "Title", OX_ARRAYTYPE_STRING },
                                                   { "Screen Title", OX_ARRAYTYPE_STRING },
                                                   { "Play", OX_ARRAYTYPE_STRING },
                                                   { "High Scores", OX_ARRAYTYPE_STRING },
                                                   { "Options", OX_ARRAYTYPE_STRING },
                                                   { "Quit", OX_ARRAYTYPE_STRING },
                                                   { "Time", OX_ARRAYTYPE_STRING },
                                                   { "Score", OX_ARRAYTYPE_STRING },
                                                   { "Lives", OX_ARRAYTYPE_STRING },
                                                   { "Screen Modes", OX_ARRAYTYPE_STRING },
                                                   { "Demo", OX_ARRAYTYPE_STRING } });
        for (const Language& language : Languages) {
            // The converted texts need storage of their own that lives until the row is written,
            // because the row is given plain pointers into these strings.
            std::string screen[10];
            for (int index = 0; index < 10; ++index)
                screen[index] = ScreenText(language.Screen[index]);
            m_Composition.Row(m_Texts, { language.Name, language.Title, screen[0].c_str(), screen[1].c_str(),
                                         screen[2].c_str(), screen[3].c_str(), screen[4].c_str(), screen[5].c_str(),
                                         screen[6].c_str(), screen[7].c_str(), screen[8].c_str(), screen[9].c_str() });
        }
        // Filled with zeros so that TableText finds a cell for each of its rows before any score
        // was made.
        m_Scores = m_Composition.Array(HighScoresName, { { "Score", OX_ARRAYTYPE_INT } });
        for (int row = 0; row < HighScoreRows; ++row)
            m_Composition.Row(m_Scores, { "0" });
    }

    void MakeScreen(std::vector<std::string>& faults)
    {
        m_Camera =
            m_Composition.Camera(MenuCameraName, NuVector(MenuCameraFrom[0], MenuCameraFrom[1], MenuCameraFrom[2]),
                                 NuVector(0.0f, 0.0f, 0.0f));
        m_FontPicture = DrawMenuFont(m_Composition, faults);
        // The order released, pressed, over is the order in which MakeButtons hands these to
        // inputs 0 to 2 of the button block.
        m_ButtonMaterials[0] = m_Composition.Flat("Button Released", NuColor(0.10f, 0.18f, 0.45f), 0.85f);
        m_ButtonMaterials[1] = m_Composition.Flat("Button Pressed", NuColor(0.90f, 0.60f, 0.10f), 0.95f);
        m_ButtonMaterials[2] = m_Composition.Flat("Button Over", NuColor(0.20f, 0.35f, 0.80f), 0.90f);
        OXMaterial* panel = m_Composition.Flat("Panel", NuColor(0.02f, 0.04f, 0.10f), 0.65f);

        m_Title = Frame(m_Composition, TitleFrameName, NuRect(120.0f, 170.0f, 520.0f, 250.0f));
        m_Panel = Frame(m_Composition, MenuPanelName, NuRect(40.0f, 110.0f, 600.0f, 440.0f), panel);
        m_Heading = Frame(m_Composition, "Menu Heading", NuRect(60.0f, 120.0f, 580.0f, 170.0f), nullptr, m_Panel);
        const char* names[ButtonCount] = { "Play Button", "High Scores Button", "Options Button", "Quit Button" };
        for (int index = 0; index < ButtonCount; ++index) {
            // Tops at 190, 250, 310 and 370; each button is 46 high, which leaves a gap of 14. The
            // last one ends at 416, inside the panel's 440, and a fifth would end at 476, below
            // it.
            const float top = 190.0f + 60.0f * static_cast<float>(index);
            m_Buttons[index] =
                Frame(m_Composition, names[index], NuRect(70.0f, top, 290.0f, top + 46.0f), nullptr, m_Panel);
        }
        // Children of the panel, so that they are drawn over it.
        m_Table = Frame(m_Composition, HighScoreFrameName, NuRect(320.0f, 190.0f, 580.0f, 420.0f), nullptr, m_Panel);
        // The same rectangle as the high-score table: the two take turns, and whatever shows one
        // hides the other.
        m_Options = Frame(m_Composition, OptionsFrameName, NuRect(320.0f, 190.0f, 580.0f, 420.0f), nullptr, m_Panel);
        m_Hud = Frame(m_Composition, HudFrameName, NuRect(10.0f, 8.0f, 630.0f, 48.0f), panel);
        // All but the title, which is up from the start, begin hidden. Later on the panel, table,
        // options list and display have blocks of their own to show and hide them; the heading and
        // buttons have none and rely on the panel's.
        for (OX2dEntity* hidden :
             { m_Panel, m_Heading, m_Buttons[0], m_Buttons[1], m_Buttons[2], m_Buttons[3], m_Table, m_Options, m_Hud })
            if (hidden)
                hidden->Show(OX_HIDE);
        // Leaving here means the font block is not made, so m_Font stays null and Build returns
        // false.
        if (!m_Title || !m_Panel || !m_Hud || !m_Table || !m_Options || !m_Camera)
            return;

        // The font is made by the title's script, which runs from the start.
        GraphBuilder title = m_Composition.Script(m_Title, "Title Script");
        title.Ordered(100);
        // Has to come before any call of Text or MakeButtons, since both connect m_Font while they
        // make their blocks. The block's output carries the font to all of them.
        OXBehavior* font = title.Block(CreateFontGuid, "Create Font");
        title.Text(font, 0, "Menu Font");
        title.Object(font, 1, m_FontPicture);
        // How many characters the font picture holds across and down, from the same constants the
        // menu font defines.
        title.Value(font, 2, Nu2DVector(static_cast<float>(FontColumns), static_cast<float>(FontRows)));
        title.Start(font);
        // The output itself is kept, not a font: blocks connected to it read whatever the font
        // block has put there by the time they run.
        m_Font = font ? font->GetOutputParameter(0) : nullptr;
        m_TitleText = Text(title, ScreenTitleText);
        // A frame later, once "Default Level" has kept the language.
        OXBehavior* language = LanguageCell(title);
        // The title text is not started with the script. It is triggered after this cell was read,
        // so it first draws in the language chosen.
        OXBehavior* text = TextCell(title, language, ScreenTitleText);
        if (text && m_TitleText.Block)
            m_TitleText.Block->GetInputParameter(1)->SetDirectSource(text->GetOutputParameter(0));
        // The last argument is the delay in frames. The two links out of each cell further down
        // let the title appear even when the language or its text is not found.
        title.Link(font, 0, language, 0, 1);
        title.Link(language, 0, text, 0);
        title.Link(language, 1, text, 0);
        title.Link(text, 0, m_TitleText.Block, 0);
        title.Link(text, 1, m_TitleText.Block, 0);
        // The heading shows the same text as the title, and ReadTexts fills it in on each return
        // to the menu. The other three get -1, as their lines are joined from several values by
        // TableText, OptionsList and Playing.
        m_HeadingText = TextScript(m_Heading, "Heading Script", ScreenTitleText);
        m_TableText = TextScript(m_Table, "High Scores Script", -1);
        m_OptionsText = TextScript(m_Options, "Options Script", -1);
        m_HudText = TextScript(m_Hud, "HUD Script", -1);
    }

    // A text block together with the column its words come from. The block is null when it could
    // not be made, and those who connect a source to it test for that first.
    struct ShownText
    {
        OXBehavior* Block = nullptr;
        int Column = -1; // of Texts, or -1 for a text the menu builds
    };

    // Makes the text block and connects the font, but neither starts it nor gives it words: input
    // 1 is left for the caller to connect.
    ShownText Text(GraphBuilder& graph, int column)
    {
        ShownText shown{ graph.Block(Text2dGuid, "2D Text"), column };
        if (shown.Block && m_Font)
            shown.Block->GetInputParameter(0)->SetDirectSource(m_Font);
        graph.Value(shown.Block, 2, 0); // centred both ways
        return shown;
    }

    // For a frame whose text block runs from the script's start. The words arrive later through
    // input 1, so the menu's script changes what is shown without a link into this one.
    ShownText TextScript(OX2dEntity* frame, const char* name, int column)
    {
        GraphBuilder graph = m_Composition.Script(frame, name);
        ShownText shown = Text(graph, column);
        graph.Start(shown.Block);
        return shown;
    }

    // A cell of the state.
    OXBehavior* GetState(GraphBuilder& graph, int column)
    {
        // Reads row 0, the state's one row. Each call makes a new block, so the same column can be
        // read at different points of the flow without the readers sharing links.
        OXBehavior* cell = graph.Block(GetCellGuid, "Get State");
        graph.Target(cell, m_Parts.state);
        graph.Value(cell, 0, 0);
        graph.Value(cell, 1, column);
        return cell;
    }

    // Writes a value fixed when the script is built, not one computed while the game runs.
    OXBehavior* SetState(GraphBuilder& graph, int column, int value)
    {
        OXBehavior* cell = graph.Block(SetCellGuid, "Set State");
        graph.Target(cell, m_Parts.state);
        graph.Value(cell, 0, 0);
        graph.Value(cell, 1, column);
        graph.Value(cell, 2, value);
        return cell;
    }

    // True when the cell read equals the value.
    OXBehavior* Equals(GraphBuilder& graph, OXBehavior* cell, int value)
    {
        OXBehavior* test = graph.Block(TestGuid, "Test");
        // Without a cell the test is returned unconnected, so callers can go on linking.
        if (!test || !cell)
            return test;
        graph.Text(test, 0, "Equal");
        // Both operands are set to integers before a source or value is given to them, since the
        // test block serves more than one type.
        test->GetInputParameter(1)->SetGUID(OXTYPE_INT);
        test->GetInputParameter(2)->SetGUID(OXTYPE_INT);
        graph.Wire(test, 1, cell, 0);
        graph.Value(test, 2, value);
        // Starting the cell therefore runs the test as well, and callers trigger the cell, not the
        // test. Output 0 of the test fires when the values are equal, output 1 when they are not.
        graph.Link(cell, 0, test, 0);
        return test;
    }

    OXBehavior* Visibility(GraphBuilder& graph, OX2dEntity* frame, bool shown)
    {
        OXBehavior* block = graph.Block(shown ? ShowGuid : HideGuid, shown ? "Show" : "Hide");
        graph.Target(block, frame);
        graph.Value(block, 0, 1);
        return block;
    }

    // Blocks run one after the other; the last. A cell not found leads on
    // as well: its text shows empty.
    OXBehavior* Chain(GraphBuilder& graph, OXBehavior* from, std::initializer_list<OXBehavior*> blocks)
    {
        // The last block of the list is returned, so a caller can append to a flow piece by piece.
        // The links go into the graph given; the other Chain links in the menu's own script.
        for (OXBehavior* block : blocks) {
            if (from && block) {
                graph.Link(from, 0, block, 0);
                if (from->GetPrototypeGuid() == GetCellGuid)
                    graph.Link(from, 1, block, 0);
            }
            from = block;
        }
        return from;
    }

    // The texts of the language set, read into the texts shown.
    OXBehavior* ReadTexts(GraphBuilder& graph, OXBehavior* from)
    {
        // One read of the language serves every text below: each text cell takes its row number
        // from this block's output. It must therefore run before them, which is why it leads the
        // chain.
        OXBehavior* language = LanguageCell(graph);
        from = Chain(graph, from, { language });
        std::vector<std::pair<ShownText, OXBehavior*>> texts = { { m_HeadingText, nullptr } };
        // Needs the blocks MakeButtons left in m_ButtonBlocks. Button 1, for example, gets column
        // PlayText + 1, which is ScoresText.
        for (int index = 0; index < ButtonCount; ++index)
            texts.push_back({ ShownText{ m_ButtonBlocks[index], PlayText + index }, m_ButtonBlocks[index] });
        for (auto& [shown, button] : texts) {
            if (!shown.Block || shown.Column < 0)
                continue;
            OXBehavior* cell = TextCell(graph, language, shown.Column);
            // A button block takes its words on input 4, after three materials and the font; a
            // plain text block takes them on input 1, after the font.
            if (cell)
                shown.Block->GetInputParameter(button ? 4 : 1)->SetDirectSource(cell->GetOutputParameter(0));
            from = Chain(graph, from, { cell });
        }
        // Kept in m_Labels for lines that mix words with numbers. TableText and Playing look them
        // up there, so they have to be built after this.
        for (TextColumn column : { ScoresText, TimeText, ScoreText, LivesText, ModesText, DemoText }) {
            m_Labels[column] = TextCell(graph, language, column);
            from = Chain(graph, from, { m_Labels[column] });
        }
        return from;
    }

    // Not linked to anything yet. Its output is a row number of the texts array.
    OXBehavior* LanguageCell(GraphBuilder& graph)
    {
        OXBehavior* language = graph.Block(GetCellGuid, "Get Language");
        graph.Target(language, m_Settings);
        graph.Value(language, 0, 0);
        graph.Value(language, 1, 0);
        return language;
    }

    // Only the row is connected to the language cell; the caller must link the flow so that the
    // language is read first.
    OXBehavior* TextCell(GraphBuilder& graph, OXBehavior* language, int column)
    {
        OXBehavior* cell = graph.Block(GetCellGuid, "Get Text");
        if (!cell)
            return nullptr;
        graph.Target(cell, m_Texts);
        graph.Wire(cell, 0, language, 0);
        graph.Value(cell, 1, column);
        // Set to a string at once, because Join copies the type of a source to the input it makes
        // for it.
        cell->GetOutputParameter(0)->SetGUID(OXTYPE_STRING);
        return cell;
    }

    // Null for a column ReadTexts has not read, or whose cell could not be made.
    OXParameterOut* Label(TextColumn column)
    {
        return m_Labels[column] ? m_Labels[column]->GetOutputParameter(0) : nullptr;
    }

    // A text made of the labels and values given, joined by the delimiter;
    // sources are outputs of blocks, texts are constants.
    OXBehavior* Join(GraphBuilder& graph, const char* name, const char* delimiter,
                     std::initializer_list<std::pair<OXParameterOut*, const char*>> parts)
    {
        // Only the connections are made here. The string is put together each time the block runs,
        // from what its sources hold then, so the cells it reads must come earlier in the flow.
        OXBehavior* join = graph.Block(CreateStringGuid, name);
        if (!join)
            return nullptr;
        graph.Text(join, 0, delimiter);
        // Input 0 is the delimiter, so the parts start at 1, one new input for each in the order
        // given.
        int input = 1;
        for (const auto& [source, text] : parts) {
            // A connected part takes the type of its source, so an integer cell needs no
            // conversion first; a constant is a string.
            join->CreateInputParameter("Part", source ? source->GetGUID() : OXTYPE_STRING);
            if (source)
                join->GetInputParameter(input)->SetDirectSource(source);
            else
                graph.Text(join, input, text);
            ++input;
        }
        return join;
    }

    // The table of the five best scores.
    OXBehavior* TableText(GraphBuilder& graph, OXBehavior* from)
    {
        // The cells are read again on every return to the menu, so a score added after the last
        // run shows at once. They run in order before the join, which then puts the heading and
        // the five values on a line each.
        OXBehavior* rows[HighScoreRows] = {};
        for (int row = 0; row < HighScoreRows; ++row) {
            rows[row] = graph.Block(GetCellGuid, "Get High Score");
            graph.Target(rows[row], m_Scores);
            graph.Value(rows[row], 0, row);
            graph.Value(rows[row], 1, 0);
            from = Chain(graph, from, { rows[row] });
        }
        const auto out = [&rows](int row) { return rows[row] ? rows[row]->GetOutputParameter(0) : nullptr; };
        OXBehavior* join = Join(graph, "High Score Table", "\n",
                                { { m_Labels[ScoresText] ? m_Labels[ScoresText]->GetOutputParameter(0) : nullptr, "" },
                                  { out(0), nullptr },
                                  { out(1), nullptr },
                                  { out(2), nullptr },
                                  { out(3), nullptr },
                                  { out(4), nullptr } });
        if (join && m_TableText.Block)
            m_TableText.Block->GetInputParameter(1)->SetDirectSource(join->GetOutputParameter(0));
        return Chain(graph, from, { join });
    }

    // The screen modes the filters left, a line each.
    void OptionsList(GraphBuilder& graph, OXBehavior* from)
    {
        // The array may already be in the composition under this name. If it is not, an empty one
        // is made, so that the iterator has a target and finds no rows.
        auto* modes = dynamic_cast<OXDataArray*>(
            m_Composition.Context()->GetObjectByNameAndClass(ScreenModesName, OXCID_DATAARRAY));
        if (!modes)
            modes = m_Composition.Array(ScreenModesName, {});
        OXBehavior* width = graph.Block(GetCellGuid, "Get Width");
        OXBehavior* height = graph.Block(GetCellGuid, "Get Height");
        OXBehavior* rows = graph.Block(IteratorGuid, "Iterator");
        graph.Target(rows, modes);
        // The parts carry their own separator, so the delimiter is empty: cells holding 800 and
        // 600 give "800 x 600".
        OXBehavior* list = Join(graph, "Options List", "",
                                { { width ? width->GetOutputParameter(0) : nullptr, nullptr },
                                  { nullptr, " x " },
                                  { height ? height->GetOutputParameter(0) : nullptr, nullptr } });
        if (!width || !height || !rows || !list)
            return;
        // Width and height come from columns 1 and 2 of the row the iterator is on, so the row
        // input follows it round the loop.
        for (auto [cell, column] : { std::pair{ width, 1 }, std::pair{ height, 2 } }) {
            graph.Target(cell, modes);
            graph.Wire(cell, 0, rows, 0);
            graph.Value(cell, 1, column);
        }
        if (m_OptionsText.Block)
            m_OptionsText.Block->GetInputParameter(1)->SetDirectSource(list->GetOutputParameter(0));
        // Cleared, then a line added for each mode.
        graph.Link(from, 0, list, 2);
        // The loop goes from the iterator to width, height and the list, and from the list back to
        // the iterator's second input for the next row. Both cells have to run before the list,
        // which joins whatever they hold. Nothing follows the last row, so this is a side branch
        // and the menu does not wait on it.
        graph.Link(list, 2, rows, 0);
        graph.Link(rows, 1, width, 0);
        graph.Link(width, 0, height, 0);
        graph.Link(height, 0, list, 1);
        graph.Link(list, 1, rows, 1);
    }

    // The two ends of a chain: First is where to trigger it, Last is where to go on from. Both
    // stay null when no block could be made.
    struct Run
    {
        OXBehavior* First = nullptr;
        OXBehavior* Last = nullptr;
    };

    // Blocks run one after the other, linked from their first output.
    Run Chain(std::initializer_list<OXBehavior*> blocks)
    {
        Run run;
        for (OXBehavior* block : blocks) {
            // A missing block is passed over and its neighbours are linked to each other.
            // StartLevel relies on this, as its camera and level blocks are optional.
            if (!block)
                continue;
            if (run.Last)
                m_Script.Link(run.Last, 0, block, 0);
            else
                run.First = block;
            run.Last = block;
        }
        return run;
    }

    // Each time the menu comes back: its camera, its screen, its texts, and
    // the wait for a key or for the demo.
    OXBehavior* Entry()
    {
        GraphBuilder& graph = m_Script;
        OXBehavior* camera = graph.Block(SetActiveCameraGuid, "Set As Active Camera");
        graph.Target(camera, m_Camera);
        OXBehavior* unfilter = graph.Block(CameraColorFilterGuid, "Camera Color Filter");
        graph.Target(unfilter, m_Camera);
        // Where the intro leaves it, also when the intro was skipped.
        OXBehavior* place = graph.Block(SetPositionGuid, "Set Position");
        graph.Target(place, m_Camera);
        graph.Value(place, 0, NuVector(MenuCameraTo[0], MenuCameraTo[1], MenuCameraTo[2]));
        // Before ReadTexts, which connects the language's words to these button blocks.
        MakeButtons();
        // The phase is written first, so by the time the keys and buttons are listened to the
        // state already says menu, which StartLevel asks for. This block is also the one returned,
        // and every way back to the menu triggers it. The panel is shown before the options are
        // hidden and the table shown, so the screen comes up with the table whatever was open
        // before.
        const Run screen = Chain({ SetState(graph, PhaseColumn, MenuPhase), Say(graph, "Say", "Tiltway: menu"), place, camera,
                                   Visibility(graph, m_Title, false), Visibility(graph, m_Hud, false),
                                   Visibility(graph, m_Panel, true), Visibility(graph, m_Options, false),
                                   Visibility(graph, m_Table, true) });
        // Hangs beside the chain: the camera filter is triggered on its second input once the
        // camera is active, and nothing waits for it.
        if (unfilter)
            graph.Link(camera, 0, unfilter, 1);
        // The texts go first, because the table's heading is one of the labels read there.
        OXBehavior* last = ReadTexts(graph, screen.Last);
        last = TableText(graph, last);
        OptionsList(graph, last);
        // The demo starts after a while without a key; each key waits anew.
        OXBehavior* idle = graph.Block(DelayerGuid, "Idle");
        graph.Text(idle, 0, IdleTime);
        OXBehavior* keys = graph.Block(SwitchOnKeyGuid, "Switch On Key");
        // The first four stand in the order of ButtonIndex, so key n does what button n does.
        // Space is the extra fifth, linked by hand at the end.
        constexpr int Keys[] = { EnterKey, HKey, OKey, QKey, SpaceKey };
        constexpr int KeyCount = static_cast<int>(sizeof(Keys) / sizeof(Keys[0]));
        if (!idle || !keys)
            return screen.First;
        // The block may come with fewer inputs and outputs than there are keys, so both are added
        // until each key has a pair: input n holds the key and output n fires for it.
        while (keys->GetInputParameterCount() < KeyCount)
            keys->CreateInputParameter("Key", OXTYPE_KEYBOARDKEY);
        while (keys->GetOutputCount() < KeyCount)
            keys->CreateOutput("Out");
        for (int index = 0; index < KeyCount; ++index) {
            graph.Value(keys, index, Keys[index]);
            graph.Link(keys, index, idle, 0);
        }
        // The waiting starts only after the texts and the table are in place.
        graph.Link(last, 0, idle, 0);
        graph.Link(last, 0, keys, 0);
        OXBehavior* clicks = graph.Block(SwitchOnMessageGuid, "Switch On Message");
        if (clicks) {
            while (clicks->GetInputParameterCount() < ButtonCount)
                clicks->CreateInputParameter("Message", OXTYPE_MESSAGE);
            while (clicks->GetOutputCount() < ButtonCount)
                clicks->CreateOutput("Received");
            // The same texts the buttons send, at the same index, so output n of this block
            // belongs to button n.
            for (int index = 0; index < ButtonCount; ++index)
                graph.Text(clicks, index, ButtonMessages[index]);
            graph.Link(last, 0, clicks, 0);
        }
        // One watcher serves both play and demo. It is made first because each StartLevel ends by
        // triggering it.
        OXBehavior* playing = Playing(graph, screen.First);
        graph.Link(idle, 0, StartLevel(graph, true, playing), 0);
        // Each button's key and click: play, the table, the options, quit.
        OXBehavior* actions[ButtonCount] = {
            StartLevel(graph, false, playing),
            Chain({ Visibility(graph, m_Options, false), Visibility(graph, m_Table, true) }).First,
            Chain({ Visibility(graph, m_Table, false), Visibility(graph, m_Options, true) }).First,
            graph.Block(ExitToSystemGuid, "BF Exit to System"),
        };
        // A click also restarts the wait for the demo, as the loop over the keys did for them;
        // reading the options by mouse is thus not cut short three seconds after the menu opened.
        for (int index = 0; index < ButtonCount; ++index) {
            graph.Link(keys, index, actions[index], 0);
            if (clicks) {
                graph.Link(clicks, index, actions[index], 0);
                graph.Link(clicks, index, idle, 0);
            }
        }
        // Space plays too.
        graph.Link(keys, 4, actions[PlayButton], 0);
        return screen.First;
    }

    // Each button gets a script on its own frame that starts by itself. The menu's script is
    // reached by message alone, so the two have no links between them.
    void MakeButtons()
    {
        for (int index = 0; index < ButtonCount; ++index) {
            if (!m_Buttons[index])
                continue;
            GraphBuilder graph = m_Composition.Script(m_Buttons[index], "Button Script");
            OXBehavior* button = graph.Block(PushButtonGuid, "PushButton");
            if (!button)
                continue;
            for (int input = 0; input < 3; ++input)
                graph.Object(button, input, m_ButtonMaterials[input]);
            if (m_Font)
                button->GetInputParameter(3)->SetDirectSource(m_Font);
            // A click tells the menu, which does what the button's key does.
            OXBehavior* tell = graph.Block(SendMessageGuid, "Send Message");
            graph.Text(tell, 0, ButtonMessages[index]);
            // The message goes to the level because the menu's script, where the messages are
            // waited for, sits on the level.
            graph.Object(tell, 1, m_Composition.Level());
            graph.Start(button);
            graph.Link(button, ReleasedOutput, tell, 0);
            // Kept so that ReadTexts can connect the words; a button that was not made stays null
            // and is passed over there.
            m_ButtonBlocks[index] = button;
        }
    }

    // Play or demo: the state of a new run, the level's camera and script
    // when the level has them, then the run watched while it plays.
    OXBehavior* StartLevel(GraphBuilder& graph, bool demo, OXBehavior* playing)
    {
        // The returned block is the one to trigger. It reads the phase and the test lets the run
        // start only from the menu. An Enter at one second starts a run and also restarts the
        // demo's wait; when that runs out the phase is PlayingPhase, so the test fails and the
        // demo does not break into the game.
        OXBehavior* phase = GetState(graph, PhaseColumn);
        OXBehavior* inMenu = Equals(graph, phase, MenuPhase);
        OXBehavior* camera = nullptr;
        // Without a level camera the menu's camera stays active, and the block is left out of the
        // chain.
        if (m_Parts.camera) {
            camera = graph.Block(SetActiveCameraGuid, "Set As Active Camera");
            graph.Target(camera, m_Parts.camera);
        }
        OXBehavior* activate = nullptr;
        if (m_Parts.level) {
            activate = graph.Block(ActivateScriptGuid, "Activate Level");
            graph.Value(activate, 0, 1);
            graph.Object(activate, 1, m_Parts.level);
        }
        // The order matters: the whole state is written first, with three lives and all counters
        // at 0, and the level is activated last, so its script finds the new run's values. The
        // demo flag is set on every start, also to 0, or a game after a demo would still count as
        // one.
        const Run run = Chain(
            { SetState(graph, LivesColumn, StartLives), SetState(graph, ScoreColumn, 0), SetState(graph, TimeColumn, 0),
              SetState(graph, CheckpointColumn, 0), SetState(graph, ExtrasColumn, 0),
              SetState(graph, DemoColumn, demo ? 1 : 0), SetState(graph, PhaseColumn, PlayingPhase),
              Say(graph, "Say", demo ? "Tiltway: demo start" : "Tiltway: level start"), Visibility(graph, m_Panel, false),
              Visibility(graph, m_Table, false), Visibility(graph, m_Options, false), Visibility(graph, m_Hud, true),
              camera, activate });
        graph.Link(inMenu, 0, run.First, 0);
        // From the chain's last block that exists, so the watcher starts even when there is no
        // level to activate.
        graph.Link(run.Last, 0, playing, 0);
        return phase;
    }

    // Once a frame while the level plays: the heads-up display; at the goal
    // outside the demo the score joins the table and the database; then
    // the menu.
    OXBehavior* Playing(GraphBuilder& graph, OXBehavior* entry)
    {
        // Returned as the place to trigger and as the head of the loop: while the phase is
        // PlayingPhase the display is refreshed and the phase read again. Any other phase leaves
        // the loop through the goal test.
        OXBehavior* phase = GetState(graph, PhaseColumn);
        OXBehavior* playing = Equals(graph, phase, PlayingPhase);
        OXBehavior* time = GetState(graph, TimeColumn);
        OXBehavior* score = GetState(graph, ScoreColumn);
        OXBehavior* lives = GetState(graph, LivesColumn);
        const auto out = [](OXBehavior* block) { return block ? block->GetOutputParameter(0) : nullptr; };
        // The time in whole seconds.
        OXParameterOperation* seconds =
            time ? graph.Operation(OXOP_DIVISION, OXTYPE_INT, time->GetOutputParameter(0),
                                   graph.LocalValue("Milliseconds", OXTYPE_INT, MillisecondsPerSecond))
                 : nullptr;
        // With three spaces between the parts a line reads, for example, "Time   12   Score   300
        // Lives   3". The labels were read when the menu came up and keep their values during
        // play.
        OXBehavior* hud = Join(graph, "HUD Line", "   ",
                               { { Label(TimeText), nullptr },
                                 { seconds ? seconds->GetResult() : nullptr, nullptr },
                                 { Label(ScoreText), nullptr },
                                 { out(score), nullptr },
                                 { Label(LivesText), nullptr },
                                 { out(lives), nullptr } });
        if (hud && m_HudText.Block)
            m_HudText.Block->GetInputParameter(1)->SetDirectSource(hud->GetOutputParameter(0));
        const Run display = Chain({ time, score, lives, hud });
        graph.Link(playing, 0, display.First, 0);
        // The delay of one frame is what makes this run once a frame; without it the blocks would
        // go round without an end inside a single frame.
        graph.Link(display.Last, 0, phase, 0, 1);

        // Not made with Equals, which would also link the phase cell to this test. It would then
        // run in every frame of play, find no goal and send the player back to the menu at once.
        // It only borrows the cell's value and is triggered when the playing test fails.
        OXBehavior* goal = graph.Block(TestGuid, "Test Goal");
        if (goal && phase) {
            graph.Text(goal, 0, "Equal");
            goal->GetInputParameter(1)->SetGUID(OXTYPE_INT);
            goal->GetInputParameter(2)->SetGUID(OXTYPE_INT);
            graph.Wire(goal, 1, phase, 0);
            graph.Value(goal, 2, static_cast<int>(GoalPhase));
        }
        graph.Link(playing, 1, goal, 0);
        // A phase that is neither playing nor goal, such as LostPhase, goes straight to the menu
        // without a score being kept.
        graph.Link(goal, 1, entry, 0);
        OXBehavior* demo = GetState(graph, DemoColumn);
        // Equal to 0 means a person played and the score is kept; a demo that reached the goal
        // takes the other output to the menu.
        OXBehavior* played = Equals(graph, demo, 0);
        graph.Link(goal, 0, demo, 0);
        graph.Link(played, 1, entry, 0);

        // Read anew, so the value added to the table is the one the state holds at the goal.
        OXBehavior* final = GetState(graph, ScoreColumn);
        OXBehavior* add = graph.Block(AddRowGuid, "Add Row");
        graph.Target(add, m_Scores);
        if (add && final) {
            if (add->GetInputParameterCount() < 1)
                add->CreateInputParameter("Score", OXTYPE_INT);
            graph.Wire(add, 0, final, 0);
        }
        // Add, sort, drop in this order: the table grows from five rows to six, is sorted by its
        // score column, and loses row index 5, the sixth. Dropping before the sort would throw out
        // the new score whatever it was. Saving follows, so the database gets the trimmed table.
        OXBehavior* sort = graph.Block(SortRowsGuid, "Sort Rows");
        graph.Target(sort, m_Scores);
        graph.Value(sort, 0, 0);
        graph.Value(sort, 1, 0);
        OXBehavior* drop = graph.Block(RemoveRowGuid, "Remove Row");
        graph.Target(drop, m_Scores);
        graph.Value(drop, 0, HighScoreRows);
        OXBehavior* save = graph.Block(SaveDatabaseGuid, "BF Save Database");
        OXBehavior* line = Join(graph, "Saved Line", " ",
                                { { nullptr, "Tiltway: high score" }, { out(final), nullptr }, { nullptr, "saved" } });
        OXBehavior* say = graph.Block(OutputToConsoleGuid, "Say Saved");
        if (say && line)
            graph.Wire(say, 0, line, 0);
        const Run keep = Chain({ final, add, sort, drop, save, line, say });
        graph.Link(played, 0, keep.First, 0);
        graph.Link(keep.Last, 0, entry, 0);
        // A save that fails skips the console line but still returns to the menu.
        if (save)
            graph.Link(save, 1, entry, 0);
        return phase;
    }

    // The high scores are loaded from the game's database at the start, or
    // the database made when there is none yet.
    OXBehavior* Database(OXBehavior* entry)
    {
        GraphBuilder& graph = m_Script;
        // The database's properties, its file name among them, are set before the load, and this
        // is the block the menu's script starts with.
        OXBehavior* properties = graph.Block(SetDatabasePropertiesGuid, "BF Set Database Properties");
        graph.Text(properties, 0, DatabaseFileName);
        graph.Value(properties, 1, 1);
        OXBehavior* load = graph.Block(LoadDatabaseGuid, "BF Load Database");
        graph.Value(load, 0, 1);
        graph.Text(load, 1, HighScoresName);
        OXBehavior* registerArray = graph.Block(RegisterArrayGuid, "BF Register Array");
        graph.Object(registerArray, 0, m_Scores);
        OXBehavior* save = graph.Block(SaveDatabaseGuid, "BF Save Database");
        graph.Link(properties, 0, load, 0);
        // Each way out of the load, the registering and the save that is linked here ends at the
        // menu, so a database that cannot be read or written does not keep the menu from coming
        // up; the table then shows what the array holds.
        graph.Link(load, 0, entry, 0);
        graph.Link(load, 1, registerArray, 0);
        // Saved right after registering, so the database exists with the starting scores before
        // the first run is over.
        graph.Link(registerArray, 0, save, 0);
        graph.Link(registerArray, 1, entry, 0);
        graph.Link(save, 0, entry, 0);
        graph.Link(save, 1, entry, 0);
        return properties;
    }

    compose::CompositionBuilder& m_Composition;
    Parts& m_Parts;
    GraphBuilder m_Script;
    OXDataArray* m_Settings = nullptr;
    OXDataArray* m_Texts = nullptr;
    OXDataArray* m_Scores = nullptr;
    OXCamera* m_Camera = nullptr;
    OXTexture* m_FontPicture = nullptr;
    // Output of the font block in the title's script, which all texts and buttons read; null until
    // that block is made.
    OXParameterOut* m_Font = nullptr;
    OX2dEntity* m_Title = nullptr;
    OX2dEntity* m_Panel = nullptr;
    OX2dEntity* m_Heading = nullptr;
    OX2dEntity* m_Buttons[ButtonCount] = {};
    OX2dEntity* m_Table = nullptr;
    OX2dEntity* m_Options = nullptr;
    OX2dEntity* m_Hud = nullptr;
    ShownText m_TitleText, m_HeadingText, m_TableText, m_OptionsText, m_HudText;
    OXMaterial* m_ButtonMaterials[3] = {};
    OXBehavior* m_ButtonBlocks[ButtonCount] = {};
    // Indexed by TextColumn, hence the size. Only the columns ReadTexts lists as labels are
    // filled; the rest stay null.
    OXBehavior* m_Labels[DemoText + 1] = {};
};

} // namespace

bool BuildMenu(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults)
{
    // The object is needed only while building; the blocks it made belong to the composition's
    // scripts, and the one thing passed on to the other parts is parts.menu.
    Menu menu(composition, parts);
    return menu.Build(faults);
}

} // namespace game
