// The configuration dialog answered by a script in place of a user: its
// controls filled from a record and read back, the switch of its language,
// Defaults, OK and Cancel, the boxes it shows and the texts it looks up.
#include "ConfigDialog.h"
#include "ConfigDialogProcedure.h"
#include "ConfigDialogTemplate.h"
#include "NuWindow.h"
#include "OxDialog.h"
#include "OxDialogText.h"
#include "OxDialogWindow.h"
#include "OxFont.h"
#include "PlayerSettings.h"
#include "PlayerStrings.h"
#include "PlayerTestSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using OxPlatform::Dialog;

// What stands for the program's module in the text lookups.
int module;

// What the dialog asked a message box to show, kept so that a test can compare the text, caption
// and style flags afterwards.
struct Box {
    std::string Text;
    std::string Caption;
    unsigned Type;
};

// Runs the dialog without a screen: a script plays the user, message boxes are recorded and
// answered by the fixture, and the settings file lies in a temporary folder.
class ConfigDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language, the box function and the dialog runner belong to ConfigDialog itself and
        // not to one dialog, so they outlive a test and have to be set here and put back in
        // TearDown.
        ConfigDialog::SetUiLanguage(ConfigDialog::English);
        // The answer is read from the member when the box is shown, so a script can change it
        // between two boxes of the same run.
        ConfigDialog::SetMessageBoxFunction([this](void*, const char* text, const char* caption, unsigned type) {
            m_Boxes.push_back({text, caption, type});
            return m_BoxAnswer;
        });
        m_Settings.SetPath(PlayerPathConfig, Ini().c_str());
    }
    void TearDown() override
    {
        // The box function holds a pointer to this fixture and the runner holds the script, whose
        // references end with the test. Both must go before the next test.
        ConfigDialog::SetDialogRunner(nullptr);
        ConfigDialog::SetMessageBoxFunction(nullptr);
        ConfigDialog::SetUiLanguage(ConfigDialog::English);
    }

    // Runs the dialog in the game's way with the script as its user.
    bool Run(std::function<void(Dialog&)> user, bool standalone = false)
    {
        // The script is copied into the runner, which stays installed until the next Run or
        // TearDown replaces it.
        ConfigDialog::SetDialogRunner(
            [user](const OxPlatform::DialogTemplate& dialogTemplate, OxPlatform::DialogHandler& handler) {
                return OxPlatform::RunScriptedDialog(dialogTemplate, handler, user);
            });
        // Just the address of module matters here: a null one makes the dialog fail before it
        // starts.
        return ConfigDialog::Run(&module, &m_Settings, standalone);
    }
    std::string Ini() const { return m_Folder / "Player.ini"; }

    TemporaryFolder m_Folder;
    PlayerSettings m_Settings;
    std::vector<Box> m_Boxes;
    int m_BoxAnswer = NU_IDOK;
};

// The text every control and label of the table shows in that language.
void ExpectTextsOf(const Dialog& dialog, int language)
{
    // A Chinese text has the id of its English twin plus 1000, so 1001 is looked up as 2001.
    const unsigned shift = language == ConfigDialog::Chinese ? 1000 : 0;
    const std::vector<OxPlatform::DialogControl>& shown = dialog.GetControls();
    const std::vector<ConfigDialogControl>& table = ConfigDialogControls();
    // The shown controls and the table are compared index by index, so they must have the same
    // length and order.
    ASSERT_EQ(shown.size(), table.size());
    EXPECT_STREQ(dialog.GetCaption(), FindPlayerString(1000 + shift));
    for (size_t index = 0; index < table.size(); ++index) {
        // An id of 0 marks a control without a fixed text.
        if (table[index].TextId == 0)
            continue;
        EXPECT_EQ(OxPlatform::EncodeUtf8(shown[index].text), FindPlayerString(table[index].TextId + shift)) << "control " << index;
    }
}

} // namespace

TEST_F(ConfigDialogTest, FillsFromTheRecordAndReadsNumbersBackAsTheEditBoxesHoldThem)
{
    m_Settings.Width = 1024;
    m_Settings.Height = 768;
    m_Settings.X = -20;
    m_Settings.Y = 2147483647;
    // Neither 7 nor the 24 bits below has an entry in its list. Both are shown as entry 1, and OK
    // then stores what that entry stands for: language 1 and 32 bits.
    m_Settings.Language = 7;
    m_Settings.BitsPerPixel = 24;
    m_Settings.TextureVideoFormat = 5;
    m_Settings.FullScreen = true;
    m_Settings.Rookie = true;
    const bool saved = Run([](Dialog& dialog) {
        EXPECT_EQ(dialog.GetText(ConfigControl::Width), "1024");
        EXPECT_EQ(dialog.GetText(ConfigControl::PositionX), "-20");
        EXPECT_EQ(dialog.GetText(ConfigControl::PositionY), "") << "the default means centred";
        EXPECT_EQ(dialog.GetSelection(ConfigControl::Language), 1);
        EXPECT_EQ(dialog.GetSelection(ConfigControl::BitsPerPixel), 1);
        EXPECT_EQ(dialog.GetItemCount(ConfigControl::SpriteVideoFormat), 28);
        EXPECT_EQ(dialog.GetItemText(ConfigControl::SpriteVideoFormat, 0), "UNKNOWN_PF");
        // The format is checked through the data attached to the selected entry, which is what the
        // record holds, and not through its place in the list.
        const int texture = dialog.GetSelection(ConfigControl::TextureVideoFormat);
        EXPECT_EQ(dialog.GetItemData(ConfigControl::TextureVideoFormat, texture), 5);
        EXPECT_TRUE(dialog.IsChecked(ConfigControl::FullScreen));
        EXPECT_TRUE(dialog.IsChecked(2308));
        EXPECT_FALSE(dialog.IsChecked(ConfigControl::SkipOpening));

        // Each edit tries another way of reading a number. Leading blanks are skipped and a blank
        // ends the number, so "  600 x" gives 600, while 800abc is refused and the width stays at
        // 1024. An empty position means centred.
        dialog.SetText(ConfigControl::PositionX, "");
        dialog.SetText(ConfigControl::PositionY, " 35");
        dialog.SetText(ConfigControl::Width, "800abc");
        dialog.SetText(ConfigControl::Height, "  600 x");
        dialog.SetText(ConfigControl::Antialias, "");
        dialog.SetCheck(ConfigControl::SkipOpening, true);
        dialog.SetSelection(ConfigControl::TextureVideoFormat, 9);
        dialog.SendCommand(ConfigControl::Ok);
    });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_EQ(m_Settings.X, INT_MAX) << "an empty box reads back as the default, centred";
    EXPECT_EQ(m_Settings.Y, 35);
    EXPECT_EQ(m_Settings.Width, 1024);
    EXPECT_EQ(m_Settings.Height, 600);
    EXPECT_EQ(m_Settings.Antialias, 0);
    EXPECT_EQ(m_Settings.Language, 1); // shown as English, the entry for an unknown language
    EXPECT_EQ(m_Settings.BitsPerPixel, 32);
    EXPECT_EQ(m_Settings.TextureVideoFormat, 9);
    EXPECT_TRUE(m_Settings.SkipOpening);
    // The saved file is read back by a parser apart from the dialog, which checks the section and
    // key names as well as the values.
    const std::string parsed = ReadByConfigParser(Ini());
    for (const char* line : {"Window.X=2147483647", "Window.Y=35", "Graphics.Width=1024", "Graphics.Height=600",
                             "Interface.UILanguage=0"})
        EXPECT_TRUE(HasLine(parsed, line)) << line << "\n" << parsed;
}

TEST(ConfigDialogNumberTest, ANumberEndsAtTheEndOrAtWhiteSpace)
{
    // A number must be followed by the end or by white space, so 800abc fails where 800 x passes.
    // Values too large for an int are clamped to its limits and still count as read. After a
    // failure the result is 0.
    const struct {
        const char* Text;
        bool Read;
        int Value;
    } cases[] = {
        {"800", true, 800},           {"  800", true, 800},     {"800 x", true, 800},
        {"800\tabc", true, 800},      {"-5", true, -5},         {"+7", true, 7},
        {"800abc", false, 0},         {"", false, 0},           {"   ", false, 0},
        {"-", false, 0},              {"x800", false, 0},       {"99999999999", true, INT_MAX},
        {"-99999999999", true, INT_MIN},
    };
    for (const auto& entry : cases) {
        int value = 0;
        EXPECT_EQ(ConfigDialogProcedure::ReadNumber(entry.Text, value), entry.Read) << '"' << entry.Text << '"';
        EXPECT_EQ(value, entry.Value) << '"' << entry.Text << '"';
    }
    // Only the first 64 characters count: digits beyond them do not spoil the number.
    int value = 0;
    // The 63 blanks put the 4 at the 64th and last place that counts. Were abc seen as well, the
    // text would be refused like 800abc.
    EXPECT_TRUE(ConfigDialogProcedure::ReadNumber(std::string(63, ' ') + "4abc", value));
    EXPECT_EQ(value, 4);
}

TEST_F(ConfigDialogTest, SwitchingTheLanguageRetextsEveryControlAndLabelAndKeepsWhatWasTyped)
{
    const bool saved = Run([](Dialog& dialog) {
        ExpectTextsOf(dialog, ConfigDialog::English);
        // These four edits differ from what the record filled in or are set outright, so a switch
        // that refilled the controls from the record would lose them.
        dialog.SetText(ConfigControl::Width, "1280");
        dialog.SetCheck(ConfigControl::DisableMipmap, true);
        dialog.SetSelection(ConfigControl::LogMode, 0);
        dialog.SetSelection(ConfigControl::SpriteVideoFormat, 12);

        dialog.SetSelection(ConfigControl::UiLanguage, 1);
        // The script sends the selection notice itself after choosing the entry, since it is this
        // notice that the dialog answers by changing its texts.
        dialog.SendCommand(ConfigControl::UiLanguage, OxPlatform::ControlNotice::SelectionChanged);
        ExpectTextsOf(dialog, ConfigDialog::Chinese);
        // List entries are texts too and must change along with the labels, while the selected
        // entry stays the same.
        EXPECT_EQ(dialog.GetItemText(ConfigControl::LogMode, 1), FindPlayerString(2013));
        EXPECT_EQ(dialog.GetItemText(ConfigControl::Language, 4), FindPlayerString(2053));
        EXPECT_EQ(dialog.GetItemText(ConfigControl::UiLanguage, 1), FindPlayerString(2055));
        EXPECT_EQ(dialog.GetText(ConfigControl::Width), "1280");
        EXPECT_TRUE(dialog.IsChecked(ConfigControl::DisableMipmap));
        EXPECT_EQ(dialog.GetSelection(ConfigControl::LogMode), 0);
        EXPECT_EQ(dialog.GetItemData(ConfigControl::SpriteVideoFormat,
                                     dialog.GetSelection(ConfigControl::SpriteVideoFormat)),
                  12);
        EXPECT_EQ(dialog.GetSelection(ConfigControl::UiLanguage), 1);

        // Going back to English and then to Chinese again shows that the switch works in both
        // directions and can be repeated. The run ends in Chinese, which is what OK must save.
        dialog.SetSelection(ConfigControl::UiLanguage, 0);
        dialog.SendCommand(ConfigControl::UiLanguage, OxPlatform::ControlNotice::SelectionChanged);
        ExpectTextsOf(dialog, ConfigDialog::English);
        dialog.SetSelection(ConfigControl::UiLanguage, 1);
        dialog.SendCommand(ConfigControl::UiLanguage, OxPlatform::ControlNotice::SelectionChanged);
        dialog.SendCommand(ConfigControl::Ok);
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(ConfigDialog::GetUiLanguage(), ConfigDialog::Chinese);
    EXPECT_EQ(m_Settings.Width, 1280);
    EXPECT_TRUE(HasLine(ReadByConfigParser(Ini()), "Interface.UILanguage=1"));
}

TEST_F(ConfigDialogTest, DefaultsAsksWithNoAsItsDefaultAndCancelKeepsRecordAndFile)
{
    m_Settings.Width = 1024;
    m_Settings.Verbose = true;
    WriteText(Ini(), "[Startup]\r\nVerbose=1\r\n");
    // The first Defaults is answered with No and must change nothing. The script then sets the
    // answer to Yes, so the second one resets the controls.
    m_BoxAnswer = NU_IDNO;
    bool answeredNo = false;
    const bool saved = Run([&](Dialog& dialog) {
        dialog.SendCommand(ConfigControl::Defaults);
        // This is taken between the two boxes, as the second reset overwrites the width. It starts
        // out false, so a script that did not get this far fails the test.
        answeredNo = dialog.GetText(ConfigControl::Width) == "1024";
        m_BoxAnswer = NU_IDYES;
        dialog.SendCommand(ConfigControl::Defaults);
        // The reset touches the controls but not the record: after Cancel the width there is still
        // 1024 and the file keeps its bytes.
        EXPECT_EQ(dialog.GetText(ConfigControl::Width), "640");
        EXPECT_FALSE(dialog.IsChecked(ConfigControl::Verbose));
        EXPECT_EQ(dialog.GetText(ConfigControl::PositionX), "");
        dialog.SendCommand(ConfigControl::Cancel);
    });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(answeredNo);
    // One box for each Defaults, so Cancel does not ask anything.
    ASSERT_EQ(m_Boxes.size(), 2u);
    EXPECT_EQ(m_Boxes[0].Text, "Reset all settings to default values?");
    EXPECT_EQ(m_Boxes[0].Caption, "Confirm Reset");
    // The second button, No, is the default one, so that pressing Enter by habit does not throw
    // the settings away.
    EXPECT_EQ(m_Boxes[0].Type, unsigned(NU_MB_YESNO | NU_MB_ICONQUESTION | NU_MB_DEFBUTTON2));
    EXPECT_EQ(m_Settings.Width, 1024);
    EXPECT_TRUE(m_Settings.Verbose);
    EXPECT_EQ(ReadText(Ini()), "[Startup]\r\nVerbose=1\r\n");
}

TEST_F(ConfigDialogTest, AFailedSaveKeepsTheDialogOpenWithItsErrorBox)
{
    // A folder cannot be opened for writing as a file, so saving fails whatever rights the user
    // has.
    std::filesystem::create_directory(Ini()); // a folder where the file should be
    int stillOpen = 0;
    const bool saved = Run([&](Dialog& dialog) {
        dialog.SendCommand(ConfigControl::Ok);
        // Adds 1 if the dialog is still open after the failed OK. Both attempts together must give
        // 2.
        stillOpen += !dialog.HasEnded();
        // Changes the language the texts are looked up in without going through the list, so the
        // second error box must come in Chinese.
        ConfigDialog::SetUiLanguage(ConfigDialog::Chinese);
        dialog.SendCommand(ConfigControl::Ok);
        stillOpen += !dialog.HasEnded();
        dialog.SendCommand(ConfigControl::Cancel);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(stillOpen, 2);
    ASSERT_EQ(m_Boxes.size(), 2u);
    EXPECT_EQ(m_Boxes[0].Text, "Cannot save configuration: Configuration data unavailable.");
    EXPECT_EQ(m_Boxes[0].Caption, "Configuration Error");
    EXPECT_EQ(m_Boxes[0].Type, unsigned(NU_MB_OK | NU_MB_ICONERROR));
    EXPECT_EQ(m_Boxes[1].Text, FindPlayerString(2064)); // in the language shown
}

TEST_F(ConfigDialogTest, ADialogThatCannotBeMadeTellsItsSystemErrorCode)
{
    ConfigDialog::SetDialogRunner([](const OxPlatform::DialogTemplate&, OxPlatform::DialogHandler&) {
        // The code in the message is taken from errno, so the runner sets a known value right
        // before it reports the failure.
        errno = 12;
        return OxPlatform::DialogNotCreated;
    });
    EXPECT_FALSE(ConfigDialog::Run(&module, &m_Settings, false));
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Text, "Failed to create configuration dialog! Error code: 12\n"
                               "Please check that the dialog resource exists.");
    EXPECT_EQ(m_Boxes[0].Caption, "Configuration Error");

    // The boxes are cleared between the steps, so that each count covers one failing start.
    m_Boxes.clear();
    EXPECT_FALSE(ConfigDialog::Run(nullptr, &m_Settings, false));
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Text, "Critical Error: Failed to initialize string resources.");
    EXPECT_EQ(m_Boxes[0].Caption, "Configuration Tool Error");

    m_Boxes.clear();
    // A missing record is noticed by the dialog's own handler as it starts, so this step needs a
    // runner that really calls it. The script has nothing to do.
    ConfigDialog::SetDialogRunner(
        [](const OxPlatform::DialogTemplate& dialogTemplate, OxPlatform::DialogHandler& handler) {
            return OxPlatform::RunScriptedDialog(dialogTemplate, handler, [](Dialog&) {});
        });
    EXPECT_FALSE(ConfigDialog::Run(&module, nullptr, false));
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Text, "Failed to initialize configuration dialog: No configuration data provided.");
}

TEST_F(ConfigDialogTest, TheStandaloneToolTakesItsLanguageFromTheFileElseFromTheUsersLocale)
{
    // The language in the file comes first: 0 gives English even under a Chinese locale, and 1
    // gives Chinese under C. Without a file the locale decides. The last row has a value that
    // names neither language and ends as Chinese under zh_TW.
    const struct {
        const char* File;
        const char* Locale;
        int Language;
    } cases[] = {
        {"", "zh_CN.UTF-8", ConfigDialog::Chinese},
        {"", "de_DE.UTF-8", ConfigDialog::English},
        {"[Interface]\r\nUILanguage=0\r\n", "zh_CN.UTF-8", ConfigDialog::English},
        {"[Interface]\r\nUILanguage=1\r\n", "C", ConfigDialog::Chinese},
        {"[Interface]\r\nUILanguage=2\r\n", "zh_TW.UTF-8", ConfigDialog::Chinese},
    };
    // LC_ALL belongs to the whole process, so its value is kept and put back at the end. An unset
    // variable is remembered as an empty text.
    const std::string saved = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    for (const auto& entry : cases) {
        // The OK of the round before has written a file, which would decide the language of a row
        // meant to have none.
        std::filesystem::remove(Ini());
        if (entry.File[0])
            WriteText(Ini(), entry.File);
        setenv("LC_ALL", entry.Locale, 1);
        // Starts from the other language, 0 for 1 and 1 for 0, so the expected one cannot simply
        // be left over.
        ConfigDialog::SetUiLanguage(1 - entry.Language);
        // No entry has the index -1, so a dialog that did not run cannot pass.
        int shown = -1;
        Run([&](Dialog& dialog) {
            shown = dialog.GetSelection(ConfigControl::UiLanguage);
            dialog.SendCommand(ConfigControl::Ok);
        }, true);
        EXPECT_EQ(shown, entry.Language) << entry.File << entry.Locale;
        EXPECT_TRUE(HasLine(ReadByConfigParser(Ini()), "Interface.UILanguage=" + std::to_string(entry.Language)));
    }
    // In the game the language stays what it was in this run.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    // The last row left a file with UILanguage=1 and the locale is Chinese as well, so both would
    // call for Chinese. English must stay, because this run is not the standalone one.
    ConfigDialog::SetUiLanguage(ConfigDialog::English);
    int shown = -1;
    Run([&](Dialog& dialog) { shown = dialog.GetSelection(ConfigControl::UiLanguage); });
    EXPECT_EQ(shown, ConfigDialog::English);
    if (saved.empty())
        unsetenv("LC_ALL");
    else
        setenv("LC_ALL", saved.c_str(), 1);
}

TEST(ConfigDialogTextTest, ChineseTextsLieAThousandAboveAndFallBackToTheAskedId)
{
    ConfigDialog::SetInstance(nullptr);
    EXPECT_STREQ(ConfigDialog::LoadText(1001), "ERR: Uninitialized");
    ConfigDialog::SetInstance(&module);
    // In Chinese the id plus 1000 is tried first and then the id itself. So 1001 finds 2001, while
    // 2002 finds no 3002 and falls back to its own text. If both are missing, the message names
    // the id that was asked for and not the shifted one.
    const struct {
        int Language;
        unsigned Id;
        const char* Text;
    } cases[] = {
        {ConfigDialog::English, 1001, "OK"},
        {ConfigDialog::Chinese, 1001, "确定"},
        {ConfigDialog::Chinese, 2002, "取消"},
        {ConfigDialog::English, 2002, "取消"},
        {ConfigDialog::English, 1016, "ERR: ID 1016"},
        {ConfigDialog::Chinese, 1016, "ERR: ID 1016"},
        {ConfigDialog::Chinese, 3000, "ERR: ID 3000"},
    };
    for (const auto& entry : cases) {
        ConfigDialog::SetUiLanguage(entry.Language);
        EXPECT_STREQ(ConfigDialog::LoadText(entry.Id), entry.Text) << entry.Id;
    }
    // The language outlives this test, which has no fixture to put it back.
    ConfigDialog::SetUiLanguage(ConfigDialog::English);
    // Every id of the table has its twin.
    for (unsigned id = 1000; id <= 1070; ++id)
        EXPECT_EQ(FindPlayerString(id) == nullptr, FindPlayerString(id + 1000) == nullptr) << id;
}

TEST(ConfigDialogFontTest, TheChineseFontDrawsEveryChineseText)
{
    // Asks fontconfig for a face that covers Chinese. Without one the glyph check below would
    // judge the machine and not the code.
    if (CommandOutput("fc-list :lang=zh-cn family").empty())
        GTEST_SKIP() << "no face with Chinese glyphs is installed";
    ConfigDialog::MakeDialogFont();
    void* font = ConfigDialog::GetDialogFont();
    ASSERT_NE(font, nullptr);
    for (unsigned id = 2000; id <= 2070; ++id) {
        const char* text = FindPlayerString(id);
        // The ids have gaps, and a gap has nothing to draw.
        if (!text)
            continue;
        std::u32string characters = OxPlatform::DecodeUtf8(text);
        // Line breaks are laid out and not drawn, so a face need not have a glyph for them.
        std::erase(characters, U'\n');
        EXPECT_TRUE(OxPlatform::FontCoversText(font, characters.data(), static_cast<int>(characters.size()))) << id;
    }
    ConfigDialog::DeleteDialogFont();
    // Deleting must also clear the stored handle, or later users would get a font that is gone.
    EXPECT_EQ(ConfigDialog::GetDialogFont(), nullptr);
}
