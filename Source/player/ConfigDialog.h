#pragma once
// The configuration dialog: all 39 settings of a record edited and saved to
// its file, as the standalone tool, at the first start and in the game. Its
// texts come from the program's string table in the user interface's
// language, English or Chinese, which the dialog switches while it is open.
#include <functional>

class PlayerSettings;

namespace OxPlatform {
class DialogHandler;
struct DialogTemplate;
} // namespace OxPlatform

class ConfigDialog
{
public:
    static constexpr int English = 0;
    static constexpr int Chinese = 1;

    // True when the user saved with OK. Standalone, the record is loaded
    // from its file and the file's "UILanguage" chooses the language.
    static bool Run(void* instance, PlayerSettings* settings, bool standalone);
    // The text of a string in the interface's language, in a buffer that
    // the next lookup replaces.
    static const char* LoadText(unsigned id);
    // The information box after a save in the game.
    static void ShowRestartNotice(void* owner);

    // The module whose strings LoadText reads; null before any is known.
    static void SetInstance(void* instance) { s_Instance = instance; }
    static int GetUiLanguage() { return s_UiLanguage; }
    static void SetUiLanguage(int language) { s_UiLanguage = language; }

    // The Chinese interface's font: made anew, the previous one deleted;
    // null when no face with the interface's Chinese glyphs is installed,
    // and then the dialog keeps its own.
    static void MakeDialogFont();
    static void* GetDialogFont() { return s_DialogFont; }
    static void DeleteDialogFont();

    // A box of the window layer (owner, UTF-8 text and caption, Win32 type)
    // answering the Win32 code of its button.
    using MessageBoxFunction = std::function<int(void* owner, const char* text, const char* caption, unsigned type)>;
    static int ShowBox(void* owner, const char* text, const char* caption, unsigned type);
    // A box of two strings of the table.
    static int ShowBox(void* owner, unsigned textId, unsigned captionId, unsigned type);
    // Who shows the boxes; by default the window layer. Empty puts it back.
    static void SetMessageBoxFunction(MessageBoxFunction function) { s_MessageBox = std::move(function); }

    // Who runs the dialog: answers the dialog's result, or the dialog
    // layer's DialogNotCreated; by default a modal window of the layer.
    using DialogRunner =
        std::function<int(const OxPlatform::DialogTemplate& dialogTemplate, OxPlatform::DialogHandler& handler)>;
    static void SetDialogRunner(DialogRunner runner) { s_Runner = std::move(runner); }

private:
    static inline void* s_Instance = nullptr;
    static inline int s_UiLanguage = English;
    static inline void* s_DialogFont = nullptr;
    static inline MessageBoxFunction s_MessageBox;
    static inline DialogRunner s_Runner;
};
