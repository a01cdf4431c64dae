// Random key streams and "Max Size" changes fed to the text input's editing
// rules over a working-text buffer sized as its callback sizes it: the text
// with its marker and terminator must always fit that buffer, and the caret
// must stay within the text.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "TextInputEditor.h"

namespace {

constexpr int MaxSizeLimit = 600;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes bytes(data, size);
    int setting = bytes.Next() % 40 + 1;
    std::vector<char> buffer(static_cast<size_t>(setting + 2), 0);
    const bool multiline = bytes.Next() & 1;
    const int sections = bytes.Next() & 3;
    int caret = 0;
    while (!bytes.AtEnd()) {
        const uint8_t choice = bytes.Next();
        if (choice == 0xFF) {
            // "Max Size" edited: read at the next execution, applied to the buffer only by a callback.
            setting = bytes.NextInt() % MaxSizeLimit;
            if (bytes.Next() & 1) {
                buffer.assign(static_cast<size_t>(std::max(setting, 1) + 2), 0);
                caret = 0;
            }
            continue;
        }
        const int capacity = static_cast<int>(buffer.size()) - 2;
        const int maxSize = std::min(std::max(setting, 1), capacity);
        const std::string working(buffer.data(), strnlen(buffer.data(), buffer.size()));
        TextInputEditor editor = TextInputEditor::FromWorkingText(working, caret, maxSize, multiline);
        const unsigned key = choice;
        const char typed = static_cast<char>(bytes.Next());
        editor.Apply(key, typed, sections);
        const std::string marked = editor.WithMarker();
        Check(static_cast<int>(editor.Text().size()) <= maxSize);
        Check(editor.Caret() >= 0 && editor.Caret() <= static_cast<int>(editor.Text().size()));
        Check(marked.size() + 1 <= buffer.size());
        std::fill(buffer.begin(), buffer.end(), 0);
        std::memcpy(buffer.data(), marked.data(), marked.size());
        caret = editor.Caret();
    }
    return 0;
}
