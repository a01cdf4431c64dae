/*
 * Opens the configuration dialog and supplies what it shares with its procedure: texts by id,
 * message boxes and the Chinese font. Run records the instance first, because LoadText answers
 * only an error text without it, then resolves the settings' path, picks the language when
 * standalone and hands a procedure to the runner. Language, font and text buffer are static state
 * shared by every caller, so a LoadText result must be used or copied before the next lookup.
 */
#include "ConfigDialog.h"

#include "ConfigDialogProcedure.h"
#include "ConfigDialogTemplate.h"
#include "NuEnvironment.h"
#include "NuWindow.h"
#include "OxDialogText.h"
#include "OxDialogWindow.h"
#include "OxFont.h"
#include "OxMessageBox.h"
#include "OxProfile.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"
#include "PlayerStrings.h"
#include "XString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t TextBufferSize = 4096;
constexpr size_t NoticeTextSize = 512;
constexpr size_t NoticeCaptionSize = 128;
constexpr unsigned ChineseOffset = 1000;
constexpr int ChineseFontHeight = -16; // the character height
constexpr int ChineseCharSet = 134;    // GB2312

char textBuffer[TextBufferSize];

// At most size - 1 bytes of the text, never cutting a character in two.
std::string Truncated(const char* text, size_t size)
{
    std::string result = text ? text : "";
    if (result.size() < size)
        return result;
    size_t length = size - 1;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to a lead
    // byte: "ab€" (5 bytes) with size 4 starts at 3, steps to 2 and keeps "ab". The size must be
    // at least 1.
    while (length > 0 && (static_cast<unsigned char>(result[length]) & 0xC0) == 0x80)
        --length;
    result.resize(length);
    return result;
}

void CopyToBuffer(const char* text)
{
    const std::string copied = Truncated(text, TextBufferSize);
    std::memcpy(textBuffer, copied.c_str(), copied.size() + 1);
}

// The characters the font must draw: every one of the table's Chinese
// strings but the line breaks, which no face draws.
std::u32string ChineseTexts()
{
    std::u32string texts;
    // These are the ids 1000 to 1070 moved up by ChineseOffset; an id with no string is skipped.
    for (unsigned id = 2000; id <= 2070; ++id)
        if (const char* text = FindPlayerString(id))
            for (char32_t character : OxPlatform::DecodeUtf8(text))
                if (character >= U' ')
                    texts += character;
    return texts;
}

// The user's language for messages, by the POSIX order of the variables.
bool UserLanguageIsChinese()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        XString value;
        // The first variable that is set and not empty decides alone: LC_ALL=en_US with LANG=zh_CN
        // gives English.
        if (NuGetEnvironmentVariable(variable, value) && value.CStr() && value.CStr()[0])
            return std::strncmp(value.CStr(), "zh", 2) == 0;
    }
    return false;
}

int StandaloneUiLanguage(const std::string& file)
{
    if (!file.empty()) {
        // The default of -1 is neither language, so a missing key, like any other unknown number,
        // falls through to the environment.
        const int stored =
            OxPlatform::ReadProfileInt("Interface", "UILanguage", -1, PlayerPaths::Native(file).c_str());
        if (stored == ConfigDialog::English || stored == ConfigDialog::Chinese)
            return stored;
    }
    return UserLanguageIsChinese() ? ConfigDialog::Chinese : ConfigDialog::English;
}

} // namespace

const char* ConfigDialog::LoadText(unsigned id)
{
    if (!s_Instance) {
        CopyToBuffer("ERR: Uninitialized");
        return textBuffer;
    }
    // In Chinese, id 1004 is looked up as 2004 and, if that is missing, again as 1004. Ids outside
    // 1000 to 1999 are used as given.
    const bool shifted = s_UiLanguage == Chinese && id >= 1000 && id < 2000;
    const char* text = FindPlayerString(shifted ? id + ChineseOffset : id);
    if (!text && shifted)
        text = FindPlayerString(id);
    if (text) {
        CopyToBuffer(text);
    } else {
        char missing[32];
        std::snprintf(missing, sizeof(missing), "ERR: ID %u", id);
        CopyToBuffer(missing);
    }
    return textBuffer;
}

void ConfigDialog::MakeDialogFont()
{
    // The old font is deleted first, so no dialog may still be using it; OnCommand detaches it
    // with UseFont before calling this.
    DeleteDialogFont();
    static const std::u32string texts = ChineseTexts();
    for (const char* face : {"SimSun", "NSimSun", "Microsoft YaHei", "MS Sans Serif"}) {
        OxPlatform::FontRequest request;
        request.faceName = face;
        request.height = ChineseFontHeight;
        request.charSet = ChineseCharSet;
        void* font = OxPlatform::CreateFont(request);
        // A face is kept only if it covers the collected texts; a rejected font is deleted before
        // the next is tried, so at most one is held.
        if (font && OxPlatform::FontCoversText(font, texts.data(), static_cast<int>(texts.size()))) {
            s_DialogFont = font;
            return;
        }
        if (font)
            OxPlatform::DeleteFont(font);
    }
}

void ConfigDialog::DeleteDialogFont()
{
    if (s_DialogFont)
        OxPlatform::DeleteFont(s_DialogFont);
    s_DialogFont = nullptr;
}

int ConfigDialog::ShowBox(void* owner, const char* text, const char* caption, unsigned type)
{
    if (s_MessageBox)
        return s_MessageBox(owner, text, caption, type);
    return OxPlatform::ShowMessageBox(owner, text, caption, type);
}

int ConfigDialog::ShowBox(void* owner, unsigned textId, unsigned captionId, unsigned type)
{
    // Copied into strings because the second LoadText overwrites the buffer that the first one
    // returned.
    const std::string text = LoadText(textId);
    const std::string caption = LoadText(captionId);
    return ShowBox(owner, text.c_str(), caption.c_str(), type);
}

void ConfigDialog::ShowRestartNotice(void* owner)
{
    const std::string text = Truncated(LoadText(1069), NoticeTextSize);
    const std::string caption = Truncated(LoadText(1070), NoticeCaptionSize);
    ShowBox(owner, text.c_str(), caption.c_str(), NU_MB_OK | NU_MB_ICONINFORMATION);
}

bool ConfigDialog::Run(void* instance, PlayerSettings* settings, bool standalone)
{
    s_Instance = instance;
    if (!instance) {
        ShowBox(nullptr, "Critical Error: Failed to initialize string resources.", "Configuration Tool Error",
                NU_MB_OK | NU_MB_ICONERROR);
        return false;
    }
    // Null settings are let through: the procedure reports them and ends the dialog in
    // OnInitDialog.
    if (settings && !settings->ResolveConfigPath()) {
        ShowBox(nullptr, 1067, 1068, NU_MB_OK | NU_MB_ICONWARNING);
        return false;
    }
    if (standalone && settings) {
        settings->Load();
        s_UiLanguage = StandaloneUiLanguage(settings->GetPath(PlayerPathConfig));
    }
    ConfigDialogProcedure procedure(settings);
    const int result = s_Runner ? s_Runner(ConfigDialogTemplate(), procedure)
                                : OxPlatform::RunModalDialog(ConfigDialogTemplate(), procedure, nullptr);
    if (result == OxPlatform::DialogNotCreated) {
        // Read before LoadText and the box, since later library calls may change errno.
        const unsigned long code = static_cast<unsigned long>(errno);
        // The table's string is used as the format, so it must take exactly one unsigned long.
        const std::string format = LoadText(1065);
        char text[TextBufferSize];
        std::snprintf(text, sizeof(text), format.c_str(), code);
        const std::string caption = LoadText(1066);
        ShowBox(nullptr, text, caption.c_str(), NU_MB_OK | NU_MB_ICONERROR);
        return false;
    }
    return result == OxPlatform::DialogOk;
}
