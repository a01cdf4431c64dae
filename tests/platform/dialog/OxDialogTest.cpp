/*
 * Drives dialogs built from templates with made-up keys, characters and mouse presses, and checks
 * the focus, the selections, the result and the notices the handler hears. The last two tests
 * paint a dialog into a bitmap and look at its pixels. A handler is set up first, with its entries
 * and its refusal of OK, then given to the Dialog; Start has to come before the input, as the
 * entries are put into the list during initialisation. The behaviour tests use fixed metrics, so
 * pixel positions don't hang on a font, while the painting tests measure a real one. Checks within
 * a test build on each other: the focus, caret, scroll position and notice log carry over from one
 * step to the next.
 */
#include "OxBitmap.h"
#include "OxDialog.h"
#include "OxDialogPainter.h"
#include "OxDialogWindow.h"
#include "OxFont.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace OxPlatform;

namespace {

// The tests find controls by these ids. The group box and the labels share -1 instead, so they
// can't be told apart by id.
constexpr int CheckBox = 10;
constexpr int Edit = 11;
constexpr int DropDown = 12;
constexpr int List = 13;
constexpr int DisabledButton = 14;

// Every control kind; the list shows four rows at the metrics below.
const ControlTemplate sampleControls[] = {
    {ControlKind::GroupBox, -1, "Options", 4, 4, 150, 60, 0},
    {ControlKind::Label, -1, "Count", 10, 16, 40, 8, 0},
    {ControlKind::CheckBox, CheckBox, "Windowed", 10, 30, 80, 10, 0},
    {ControlKind::EditBox, Edit, "", 60, 14, 40, 12, ControlStyle::DigitsOnly},
    {ControlKind::DropDownList, DropDown, "", 10, 70, 80, 60, ControlStyle::Sorted},
    {ControlKind::ListBox, List, "", 100, 70, 80, 35, ControlStyle::Sorted | ControlStyle::Notify},
    {ControlKind::PushButton, DisabledButton, "Apply", 10, 110, 40, 14, ControlStyle::Disabled},
    {ControlKind::PushButton, DialogOk, "OK", 60, 110, 40, 14, ControlStyle::DefaultButton},
    {ControlKind::PushButton, DialogCancel, "Cancel", 110, 110, 40, 14, 0},
};

// The count is taken from the array itself, so a control added to sampleControls is in every
// dialog made here. Adding one that takes the focus changes the Tab order expected below.
DialogTemplate SampleTemplate()
{
    DialogTemplate sample;
    sample.caption = "Sample";
    sample.width = 190;
    sample.height = 130;
    sample.controls = sampleControls;
    sample.controlCount = static_cast<int>(std::size(sampleControls));
    return sample;
}

// Horizontal units scale by 6/4 and vertical ones by 13/8, with rows 13 pixels high. The list's 35
// units become 56.875, rounded to 57 pixels, which holds four whole rows.
const DialogMetrics metrics{6, 13, 13};

// Notes every command and notice; OK can be refused.
class RecordingHandler : public DialogHandler
{
public:
    // Notes the initialisation as {-1, -1}, then fills the list. The data is counted up before
    // use, so the entries get 1, 2, 3 in the order they are added, whatever place sorting gives
    // them.
    void OnInitDialog(Dialog& dialog) override
    {
        Heard.emplace_back(-1, -1);
        for (const char* text : Entries)
            dialog.AddItem(List, text, ++m_Data);
    }
    // The command is noted before it can be refused, so a refused OK is still heard. The base
    // handler is what ends the dialog on OK or Cancel; returning before that call keeps it open.
    void OnCommand(Dialog& dialog, int id, int notice) override
    {
        Heard.emplace_back(id, notice);
        if (id == DialogOk && RefuseOk)
            return;
        DialogHandler::OnCommand(dialog, id, notice);
    }
    // Empties the log as it hands it over, so each check sees just what came since the previous
    // Take. Tests call it with the result dropped to forget the setup's notices.
    std::vector<std::pair<int, int>> Take()
    {
        std::vector<std::pair<int, int>> taken;
        taken.swap(Heard);
        return taken;
    }

    std::vector<std::pair<int, int>> Heard;
    std::vector<const char*> Entries;
    bool RefuseOk = false;

private:
    intptr_t m_Data = 0;
};

using Notices = std::vector<std::pair<int, int>>;

// Gives -100 when nothing has the focus, which can't be mistaken for the -1 of labels and group
// boxes.
int FocusedId(const Dialog& dialog)
{
    const int index = dialog.GetFocusedControl();
    return index < 0 ? -100 : dialog.GetControls()[static_cast<size_t>(index)].id;
}

// Gives the first control with the id, or the dialog's first control when none has it, so a
// mistyped id shows up as a wrong control and not as a failure here. The reference is to the
// dialog's own control: tests keep it and read changing state such as dropped through it after
// later input.
const DialogControl& ControlOf(const Dialog& dialog, int id)
{
    for (const DialogControl& control : dialog.GetControls())
        if (control.id == id)
            return control;
    return dialog.GetControls().front();
}

// The middle of a control's (closed) field.
void ClickOn(Dialog& dialog, int id)
{
    // The field is used and not the control's rectangle, since for a drop-down list the click has
    // to land on the part that opens it.
    const DialogRectangle field = dialog.FieldArea(ControlOf(dialog, id));
    const int x = (field.left + field.right) / 2;
    const int y = (field.top + field.bottom) / 2;
    dialog.MouseDown(x, y);
    dialog.MouseUp(x, y);
}

} // namespace

TEST(OxDialogTest, DialogUnitsScaleByTheFontsBaseUnits)
{
    // Expected pixels are units * base / 4 across and units * base / 8 down. For 3 units at base
    // 13 that is 9.75 and 4.875, giving 10 and 5; for -2 at base 6 it is -3 and -1.5, giving -3
    // and -2.
    struct Case {
        int units;
        int base;
        int x;
        int y;
    };
    // MulDiv rounding: halves go away from zero.
    for (const Case& entry : {Case{10, 6, 15, 8}, Case{1, 6, 2, 1}, Case{3, 13, 10, 5}, Case{400, 6, 600, 300},
                              Case{-2, 6, -3, -2}}) {
        const DialogMetrics scaled{entry.base, entry.base, entry.base};
        EXPECT_EQ(DialogUnitsToPixelsX(entry.units, scaled), entry.x) << entry.units << " at " << entry.base;
        EXPECT_EQ(DialogUnitsToPixelsY(entry.units, scaled), entry.y) << entry.units << " at " << entry.base;
    }

    // The desktop's dialog face is replaced by its metric twin here.
    const DialogTemplate sample = SampleTemplate();
    void* font = CreateDialogFont(sample);
    ASSERT_NE(font, nullptr);
    FontDescription description;
    ASSERT_TRUE(DescribeFont(font, description));
    EXPECT_STREQ(description.faceName, "Liberation Sans");
    int ascent = 0;
    int descent = 0;
    ASSERT_TRUE(GetFontCell(font, ascent, descent));
    const DialogMetrics measured = MeasureDialogFont(font);
    // The vertical base unit is the whole character cell. The horizontal one comes from the widths
    // of the glyphs, so it is only held to a range.
    EXPECT_EQ(measured.baseUnitY, ascent + descent);
    EXPECT_GE(measured.baseUnitX, 4);
    EXPECT_LE(measured.baseUnitX, 8);
    DeleteFont(font);
}

TEST(OxDialogTest, TabWalksTheControlsThatTakeTheFocus)
{
    RecordingHandler handler;
    Dialog dialog(SampleTemplate(), handler, metrics);
    dialog.Start();
    // The group box, the labels and the disabled button are passed over. The check box stands at
    // the end again because Tab wraps round after Cancel.
    const std::vector<int> order{CheckBox, Edit, DropDown, List, DialogOk, DialogCancel, CheckBox};
    for (size_t step = 0; step < order.size(); ++step) {
        EXPECT_EQ(FocusedId(dialog), order[step]) << "step " << step;
        dialog.PressKey(DialogKey::Tab);
    }
    // The loop pressed Tab once more after its last check, which left the focus on the edit box.
    // Two steps back, the first flag being the one that reverses Tab, go to the check box and then
    // round to Cancel.
    dialog.PressKey(DialogKey::Tab, DialogKeyModifiers{true, false});
    dialog.PressKey(DialogKey::Tab, DialogKeyModifiers{true, false});
    EXPECT_EQ(FocusedId(dialog), DialogCancel);
    // A disabled control neither takes the focus nor answers.
    EXPECT_FALSE(dialog.Focus(DisabledButton));
    ClickOn(dialog, DisabledButton);
    EXPECT_EQ(FocusedId(dialog), DialogCancel);
    // Only the initialisation was heard: moving the focus and clicking a disabled button send no
    // command.
    EXPECT_EQ(handler.Take(), (Notices{{-1, -1}}));
}

TEST(OxDialogTest, EnterPressesTheFocusedOrTheDefaultButtonAndEscapeCancels)
{
    struct Case {
        int focused;
        DialogKey key;
        bool refuseOk;
        int result;
    };
    // A check box leaves Enter to the default button, while a focused Cancel takes Enter for
    // itself. A result of -1 stands for a dialog that stays open, and GetResult is then not asked.
    for (const Case& entry : {Case{CheckBox, DialogKey::Enter, false, DialogOk},
                              Case{DialogCancel, DialogKey::Enter, false, DialogCancel},
                              Case{List, DialogKey::Escape, false, DialogCancel},
                              Case{Edit, DialogKey::Enter, true, -1}}) {
        RecordingHandler handler;
        handler.RefuseOk = entry.refuseOk;
        Dialog dialog(SampleTemplate(), handler, metrics);
        dialog.Start();
        ASSERT_TRUE(dialog.Focus(entry.focused));
        dialog.PressKey(entry.key);
        EXPECT_EQ(dialog.HasEnded(), entry.result >= 0) << entry.focused;
        if (entry.result >= 0) {
            EXPECT_EQ(dialog.GetResult(), entry.result) << entry.focused;
        }
    }

    // Without a screen: OK as the default button; a handler that keeps the
    // dialog open gets Cancel.
    RecordingHandler refusing;
    // Only OK is refused, so the Cancel that follows it reaches the base handler and ends the
    // dialog.
    refusing.RefuseOk = true;
    Dialog dialog(SampleTemplate(), refusing, metrics);
    dialog.Start();
    dialog.AnswerAsDefaultButton();
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), DialogCancel);
}

TEST(OxDialogTest, CheckBoxesToggleAndEditBoxesTakeTheirDigits)
{
    RecordingHandler handler;
    Dialog dialog(SampleTemplate(), handler, metrics);
    dialog.Start();
    handler.Take();
    // No Focus call is needed, as the check box is the first control to take the focus after
    // Start.
    dialog.PressKey(DialogKey::Space);
    EXPECT_TRUE(dialog.IsChecked(CheckBox));
    ClickOn(dialog, CheckBox);
    EXPECT_FALSE(dialog.IsChecked(CheckBox));
    // Released away from it, a press is no click.
    const DialogRectangle box = ControlOf(dialog, CheckBox).rectangle;
    dialog.MouseDown(box.left + 2, box.top + 2);
    dialog.MouseUp(box.right + 50, box.top + 2);
    EXPECT_FALSE(dialog.IsChecked(CheckBox));
    // Two notices for three presses: one from Space, one from the full click, none from the press
    // let go 50 pixels beyond the box.
    EXPECT_EQ(handler.Take(), (Notices{{CheckBox, ControlNotice::Clicked}, {CheckBox, ControlNotice::Clicked}}));

    ASSERT_TRUE(dialog.Focus(Edit));
    // The letter, the space and the minus sign are dropped without a notice, which leaves 4, 2 and
    // 9.
    for (char32_t character : std::u32string(U"4a2 -9"))
        dialog.TypeCharacter(character);
    EXPECT_EQ(dialog.GetText(Edit), "429");
    // Left puts the caret between 2 and 9, so Backspace takes the 2 and "429" becomes "49".
    dialog.PressKey(DialogKey::Left);
    dialog.PressKey(DialogKey::Backspace);
    EXPECT_EQ(dialog.GetText(Edit), "49");
    // Typing at the start gives "749" with the caret after the 7, so Delete takes the 4 and leaves
    // "79".
    dialog.PressKey(DialogKey::Home);
    dialog.TypeCharacter(U'7');
    dialog.PressKey(DialogKey::Delete);
    EXPECT_EQ(dialog.GetText(Edit), "79");
    dialog.PressKey(DialogKey::End);
    dialog.PressKey(DialogKey::Delete); // nothing after the caret
    EXPECT_EQ(handler.Take().size(), 6u); // three digits, a backspace, a digit, a deletion
    // Text set by the program sends no notice, unlike typed text.
    EXPECT_TRUE(dialog.SetText(Edit, "120"));
    EXPECT_TRUE(handler.Take().empty());
}

TEST(OxDialogTest, SortedListsKeepTheirItemDataAndTellOnlyTheUsersChoices)
{
    RecordingHandler handler;
    handler.Entries = {"b", "A", "a", "C"};
    Dialog dialog(SampleTemplate(), handler, metrics);
    dialog.Start();
    // Case is ignored in sorting, and entries equal but for case stay in the order they were
    // added: "A" (2) before "a" (3). The data moves along with its text.
    const std::vector<std::pair<std::string, intptr_t>> sorted{{"A", 2}, {"a", 3}, {"b", 1}, {"C", 4}};
    ASSERT_EQ(dialog.GetItemCount(List), 4);
    for (int position = 0; position < 4; ++position) {
        EXPECT_EQ(dialog.GetItemText(List, position), sorted[static_cast<size_t>(position)].first);
        EXPECT_EQ(dialog.GetItemData(List, position), sorted[static_cast<size_t>(position)].second);
    }
    // The chosen entry stays chosen as others are put before it; no notice
    // for what the program chooses.
    ASSERT_TRUE(dialog.SetSelection(List, 2));
    // "aa" goes in behind "A" and "a" and before the chosen "b", which moves from 2 to 3 with the
    // selection following it.
    EXPECT_EQ(dialog.AddItem(List, "aa", 9), 2);
    EXPECT_EQ(dialog.GetSelection(List), 3);
    // A position past the end fails and also clears the selection; it does not leave the old one
    // standing.
    EXPECT_FALSE(dialog.SetSelection(List, 7));
    EXPECT_EQ(dialog.GetSelection(List), -1);
    handler.Take();

    ASSERT_TRUE(dialog.Focus(List));
    // The list is now A, a, aa, b, C. End chooses C, Down changes nothing, 'a' searches on from
    // the end and wraps round to "A", 'A' goes on to "a", and Home returns to "A". Four changes
    // make four notices.
    dialog.PressKey(DialogKey::End);
    dialog.PressKey(DialogKey::Down); // already the last
    dialog.TypeCharacter(U'a');       // the next entry beginning so, from the start again
    dialog.TypeCharacter(U'A');
    dialog.PressKey(DialogKey::Home);
    EXPECT_EQ(dialog.GetSelection(List), 0);
    EXPECT_EQ(handler.Take(), (Notices{{List, 1}, {List, 1}, {List, 1}, {List, 1}}));
    EXPECT_EQ(dialog.GetItemData(List, dialog.GetSelection(List)), 2);

    // The drop-down list reports its choices without being asked to.
    dialog.AddItem(DropDown, "two", 2);
    dialog.AddItem(DropDown, "one", 1);
    ASSERT_TRUE(dialog.Focus(DropDown));
    // With nothing chosen yet, Down takes the first entry, which is "one" after sorting. Adding
    // the two entries sent no notice.
    dialog.PressKey(DialogKey::Down);
    EXPECT_EQ(dialog.GetItemText(DropDown, dialog.GetSelection(DropDown)), "one");
    EXPECT_EQ(handler.Take(), (Notices{{DropDown, 1}}));
    EXPECT_TRUE(dialog.ResetItems(DropDown));
    EXPECT_EQ(dialog.GetSelection(DropDown), -1);
    // An edit box has no items, and -1 tells that apart from an empty list.
    EXPECT_EQ(dialog.GetItemCount(Edit), -1);
}

TEST(OxDialogTest, ListsScrollToKeepTheChoiceInView)
{
    RecordingHandler handler;
    handler.Entries = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    Dialog dialog(SampleTemplate(), handler, metrics);
    dialog.Start();
    const DialogControl& list = ControlOf(dialog, List);
    ASSERT_EQ(dialog.VisibleRows(list), 4);
    ASSERT_TRUE(dialog.HasScrollBar(list));
    ASSERT_TRUE(dialog.Focus(List));
    // The first Down chooses entry 0, so six of them reach 5. With four rows shown, the top moves
    // just far enough to keep it last in view: 5 - 3 = 2.
    for (int step = 0; step < 6; ++step)
        dialog.PressKey(DialogKey::Down);
    EXPECT_EQ(dialog.GetSelection(List), 5);
    EXPECT_EQ(dialog.GetTopIndex(List), 2);
    // A page is one row less than the rows shown, so the choice goes from 5 to 8 and the top
    // follows to 5.
    dialog.PressKey(DialogKey::PageDown);
    EXPECT_EQ(dialog.GetSelection(List), 8);
    EXPECT_EQ(dialog.GetTopIndex(List), 5);

    // Ten entries in four rows allow a top of at most 6, so 9 is accepted and cut down to that. 10
    // names no entry and is refused, leaving the top at 6.
    EXPECT_TRUE(dialog.SetTopIndex(List, 9)); // no further than a full last page
    EXPECT_EQ(dialog.GetTopIndex(List), 6);
    EXPECT_FALSE(dialog.SetTopIndex(List, 10));
    const DialogRectangle rows = dialog.RowsArea(list);
    // One wheel step forward scrolls up three rows, from 6 to 3, wherever the choice is.
    dialog.MouseWheel(rows.left + 5, rows.top + 5, 1);
    EXPECT_EQ(dialog.GetTopIndex(List), 3);

    const DialogRectangle bar = dialog.ScrollBarArea(list);
    dialog.MouseDown(bar.left + 3, bar.bottom - 3); // the lower arrow
    EXPECT_EQ(dialog.GetTopIndex(List), 4);
    dialog.MouseDown(bar.left + 3, bar.top + 3); // the upper arrow
    dialog.MouseDown(bar.left + 3, bar.top + 3);
    EXPECT_EQ(dialog.GetTopIndex(List), 2);
    const DialogRectangle thumb = dialog.ScrollThumbArea(list);
    EXPECT_GT(thumb.bottom, thumb.top);
    // A press in the track just under the thumb pages down by three rows, from 2 to 5. It is tried
    // only if the thumb leaves some track above the lower arrow, as the press would otherwise hit
    // the arrow.
    if (thumb.bottom < bar.bottom - Dialog::ScrollBarWidth) {
        dialog.MouseDown(bar.left + 3, thumb.bottom);
        EXPECT_EQ(dialog.GetTopIndex(List), 5);
    }

    // A click on the second row shown chooses it.
    handler.Take();
    // The offset of one line and 2 pixels falls within the second row. Pressing is enough to
    // choose; no release is needed.
    dialog.MouseDown(rows.left + 5, rows.top + metrics.lineHeight + 2);
    EXPECT_EQ(dialog.GetSelection(List), dialog.GetTopIndex(List) + 1);
    EXPECT_EQ(handler.Take(), (Notices{{List, 1}}));
}

TEST(OxDialogTest, DropDownListsOpenChooseAndClose)
{
    RecordingHandler handler;
    Dialog dialog(SampleTemplate(), handler, metrics);
    dialog.Start();
    for (const char* text : {"c", "a", "b"})
        dialog.AddItem(DropDown, text);
    dialog.SetSelection(DropDown, 0);
    ASSERT_TRUE(dialog.Focus(DropDown));
    handler.Take();
    const DialogControl& dropDown = ControlOf(dialog, DropDown);

    dialog.PressKey(DialogKey::F4);
    ASSERT_TRUE(dropDown.dropped);
    // In an open list the keys move only a highlight. The selection stays at 0 and nothing is sent
    // until Enter takes entry 2, "c".
    dialog.PressKey(DialogKey::Down);
    dialog.PressKey(DialogKey::Down);
    EXPECT_EQ(dialog.GetSelection(DropDown), 0);
    EXPECT_TRUE(handler.Take().empty());
    dialog.PressKey(DialogKey::Enter);
    EXPECT_FALSE(dropDown.dropped);
    EXPECT_FALSE(dialog.HasEnded()); // Enter went to the open list
    EXPECT_EQ(dialog.GetItemText(DropDown, dialog.GetSelection(DropDown)), "c");
    EXPECT_EQ(handler.Take(), (Notices{{DropDown, 1}}));

    // Down with the second modifier flag opens the list, as F4 does. Escape then closes it and
    // discards the highlight that Home had moved, so "c" stays chosen and the dialog stays open.
    dialog.PressKey(DialogKey::Down, DialogKeyModifiers{false, true});
    ASSERT_TRUE(dropDown.dropped);
    dialog.PressKey(DialogKey::Home);
    dialog.PressKey(DialogKey::Escape);
    EXPECT_FALSE(dropDown.dropped);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetSelection(DropDown), 2);

    // A click opens it, a click on an entry takes it, a click elsewhere
    // only closes it.
    ClickOn(dialog, DropDown);
    ASSERT_TRUE(dropDown.dropped);
    // Asked for while the list is open, so that the press lands on its first entry.
    const DialogRectangle rows = dialog.RowsArea(dropDown);
    dialog.MouseDown(rows.left + 4, rows.top + 2);
    EXPECT_FALSE(dropDown.dropped);
    EXPECT_EQ(dialog.GetSelection(DropDown), 0);
    ClickOn(dialog, DropDown);
    dialog.MouseDown(dialog.GetWidth() - 2, dialog.GetHeight() - 2);
    EXPECT_FALSE(dropDown.dropped);
    EXPECT_EQ(dialog.GetSelection(DropDown), 0);
    // The one notice is for the entry clicked. Opening the list, leaving it with Escape and
    // closing it by a click elsewhere send none.
    EXPECT_EQ(handler.Take(), (Notices{{DropDown, 1}}));
}

TEST(OxDialogTest, ClicksPassThroughLabelsToTheButtonBelow)
{
    // The About box's last line overlaps its OK button.
    const ControlTemplate controls[] = {
        {ControlKind::Label, -1, "Version 0.1.0.0", 0, 30, 150, 8, ControlStyle::Centered},
        {ControlKind::PushButton, DialogOk, "OK", 60, 35, 30, 15, ControlStyle::DefaultButton},
    };
    DialogTemplate about;
    about.width = 150;
    about.height = 60;
    about.controls = controls;
    about.controlCount = 2;
    DialogHandler handler;
    Dialog dialog(about, handler, metrics);
    dialog.Start();
    // The label covers rows 30 to 38 and the button 35 to 50, so the point (75, 36) lies in both.
    // In pixels it is (113, 59), from 112.5 and 58.5. The label comes first in the template, so a
    // hit test that stopped at it would never reach OK.
    const int x = DialogUnitsToPixelsX(75, metrics);
    const int y = DialogUnitsToPixelsY(36, metrics);
    dialog.MouseDown(x, y);
    dialog.MouseUp(x, y);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), DialogOk);
}

TEST(OxDialogTest, WithoutAScreenADialogAnswersAsItsDefaultButtonWithoutAWindow)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    // The test ends here under another video driver, before the modal call is made.
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    // SDL numbers its windows one after another.
    SDL_Window* before = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    RecordingHandler handler;
    handler.Entries = {"first"};
    EXPECT_EQ(RunModalDialog(SampleTemplate(), handler, nullptr), DialogOk);
    SDL_Window* after = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    // Ids that follow directly on one another show that no window was made in between.
    EXPECT_EQ(SDL_GetWindowID(after), SDL_GetWindowID(before) + 1);
    SDL_DestroyWindow(before);
    SDL_DestroyWindow(after);
    // The handler hears the same as from a user's click: first the initialisation, then OK.
    EXPECT_EQ(handler.Take(), (Notices{{-1, -1}, {DialogOk, ControlNotice::Clicked}}));
}

TEST(OxDialogTest, APaintedDialogShowsItsControls)
{
    const DialogTemplate sample = SampleTemplate();
    void* font = CreateDialogFont(sample);
    ASSERT_NE(font, nullptr);
    RecordingHandler handler;
    handler.Entries = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
    Dialog dialog(sample, handler, MeasureDialogFont(font));
    dialog.Start();
    dialog.SetCheck(CheckBox, true);
    dialog.SetText(Edit, "640");
    dialog.AddItem(DropDown, "Windowed");
    dialog.SetSelection(DropDown, 0);
    dialog.SetSelection(List, 1);
    // The negative height asks for rows stored from the top down, so row y of the bitmap is row y
    // of the dialog.
    void* bitmap = CreateDibSection(dialog.GetWidth(), -dialog.GetHeight(), 32);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(DialogPainter(bitmap, font).Paint(dialog));
    BitmapLayout layout;
    ASSERT_TRUE(DescribeBitmap(bitmap, layout));

    // The bytes of a pixel lie in memory as blue, green, red and one unused here. They are packed
    // into 0xRRGGBB to compare with the colours below.
    const auto pixel = [&layout](int x, int y) {
        const unsigned char* at = layout.bits + static_cast<size_t>(y) * layout.pitch + static_cast<size_t>(x) * 4;
        return (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[1]) << 8) | at[0];
    };
    // The picture is for looking at. It is written below the working directory, and whether that
    // worked is not checked.
    std::filesystem::create_directories("pictures");
    std::vector<unsigned char> rgb;
    for (int y = 0; y < dialog.GetHeight(); ++y)
        for (int x = 0; x < dialog.GetWidth(); ++x)
            for (int shift : {16, 8, 0})
                rgb.push_back(static_cast<unsigned char>(pixel(x, y) >> shift));
    stbi_write_png("pictures/DialogControls.png", dialog.GetWidth(), dialog.GetHeight(), 3, rgb.data(),
                   dialog.GetWidth() * 3);

    const uint32_t face = 0xF0F0F0;
    const uint32_t accent = 0x0078D7;
    // The bottom right corner belongs to no control, so it shows the dialog's bare face.
    EXPECT_EQ(pixel(dialog.GetWidth() - 2, dialog.GetHeight() - 2), face);
    const DialogRectangle ok = ControlOf(dialog, DialogOk).rectangle;
    EXPECT_EQ(pixel(ok.left, (ok.top + ok.bottom) / 2), accent); // the default button
    const DialogRectangle cancel = ControlOf(dialog, DialogCancel).rectangle;
    EXPECT_NE(pixel(cancel.left, (cancel.top + cancel.bottom) / 2), accent);
    const DialogControl& list = ControlOf(dialog, List);
    const DialogRectangle rows = dialog.RowsArea(list);
    // Sampled close to the right edge, clear of the short texts, so it is the row's background
    // that is compared. Choosing the second entry doesn't scroll the list, so the first row above
    // it is still white.
    EXPECT_EQ(pixel(rows.right - 2, rows.top + dialog.GetMetrics().lineHeight + 1), accent); // "Beta" chosen
    EXPECT_EQ(pixel(rows.right - 2, rows.top + 1), 0xFFFFFFu);
    // Some ink in the label's text and a tick in the checked box.
    const auto darkIn = [&pixel](const DialogRectangle& area) {
        // Counts by the packed value, in which red weighs most: the accent 0x0078D7 counts as
        // dark, the face 0xF0F0F0 does not.
        int dark = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                dark += pixel(x, y) < 0x404040u ? 1 : 0;
        return dark;
    };
    // Taken by position, since searching for -1 would find the group box.
    const DialogControl& label = dialog.GetControls()[1];
    EXPECT_GT(darkIn(label.rectangle), 10);
    const DialogRectangle box = ControlOf(dialog, CheckBox).rectangle;
    // The 13 pixel square is centred in the height of its control. Only its inner 9 by 9 pixels
    // are counted, so the frame can't pass for a tick.
    const int boxTop = box.top + (box.Height() - 13) / 2;
    EXPECT_GT(darkIn(DialogRectangle{box.left + 2, boxTop + 2, box.left + 11, boxTop + 11}), 5);
    DeleteBitmap(bitmap);
    DeleteFont(font);
}

// A face taller than the dialog's own (the Chinese one of the player's
// configuration) shows whole in a label laid out for the dialog's face:
// the label grows about its middle to one line of the face.
TEST(OxDialogTest, ALabelShowsWholeInAFaceTallerThanItsBox)
{
    const ControlTemplate controls[] = {{ControlKind::Label, -1, "Qgjy", 10, 20, 60, 8, 0}};
    DialogTemplate labelled;
    labelled.caption = "Label";
    labelled.width = 80;
    labelled.height = 40;
    labelled.controls = controls;
    labelled.controlCount = 1;
    void* own = CreateDialogFont(labelled);
    ASSERT_NE(own, nullptr);
    FontRequest request;
    request.faceName = "DejaVu Sans";
    // Twice the line height of the dialog's own face, to make a line of this one taller than the
    // label's 8 units.
    request.height = -2 * MeasureDialogFont(own).lineHeight;
    void* tall = CreateFont(request);
    ASSERT_NE(tall, nullptr);
    DialogHandler handler;
    Dialog dialog(labelled, handler, MeasureDialogFont(own));
    dialog.Start();
    const int lineHeight = MeasureDialogFont(tall).lineHeight;
    // The dialog is laid out with its own face first and only then given the tall one. The label's
    // rectangle keeps its size, which the check below makes sure of.
    dialog.UseFont(tall, lineHeight);
    const DialogRectangle box = dialog.GetControls()[0].rectangle;
    ASSERT_LT(box.Height(), lineHeight) << "the label's box is shorter than a line of the face";
    void* bitmap = CreateDibSection(dialog.GetWidth(), -dialog.GetHeight(), 32);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(DialogPainter(bitmap, tall).Paint(dialog));
    BitmapLayout layout;
    ASSERT_TRUE(DescribeBitmap(bitmap, layout));
    // Starts as an empty range, with top below bottom, which the first dark pixel closes. If
    // nothing was painted, bottom stays at -1 and the first check on it fails.
    int top = layout.height < 0 ? -layout.height : layout.height;
    int bottom = -1;
    // Every row of the bitmap is searched, though only across the label's width, so ink above or
    // below the box is found too.
    for (int y = 0; y < (layout.height < 0 ? -layout.height : layout.height); ++y)
        for (int x = box.left; x < box.right; ++x) {
            const unsigned char* at = layout.bits + static_cast<size_t>(y) * layout.pitch + static_cast<size_t>(x) * 4;
            if (at[0] < 0x80 && at[1] < 0x80 && at[2] < 0x80) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // The capital and the descenders, not cut at the box's bottom, and
    // centred on the box's middle.
    EXPECT_GT(bottom, box.bottom) << "the descenders below the box";
    EXPECT_GT(bottom - top, lineHeight / 2);
    // A quarter of a line is allowed, because the ink of the capital and the descenders doesn't
    // fill the line evenly about its middle.
    EXPECT_NEAR((top + bottom) / 2, (box.top + box.bottom) / 2, lineHeight / 4);
    DeleteBitmap(bitmap);
    DeleteFont(tall);
    DeleteFont(own);
}
