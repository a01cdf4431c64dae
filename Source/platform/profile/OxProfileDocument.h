#pragma once
// The text of one profile file as its lines. Lookups and changes follow the
// Win32 profile rules: a section starts at a line "[name]", an entry is a
// line "key=value" below it, names compare without regard to ASCII case
// and with the blanks around them dropped, the first section and the first
// entry of a name win, and lines starting with ';' are comments. A change
// rewrites only the entry it names and keeps every other line as it was.
#include <string>
#include <string_view>
#include <vector>

namespace OxPlatform {

class ProfileDocument
{
public:
    ProfileDocument() = default;
    // Lines end at LF; a CR before the LF belongs to the line ending.
    explicit ProfileDocument(std::string_view text);

    // The entry's value with the blanks around it dropped; a line that
    // names the key without '=' holds an empty value. False when the
    // section or the entry is missing.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    // Rewrites the entry as "key=value"; a new entry goes after the last
    // entry of its section, a new section at the end of the file.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Every line ended with CR LF.
    std::string Text() const;

private:
    // Index of the section's header line, or -1.
    long FindSection(std::string_view section) const;
    // Index of the entry line within the section that starts after the
    // header, or -1; lastEntry gets the section's last entry line (the
    // header when it has none).
    long FindEntry(long header, std::string_view key, long& lastEntry) const;

    std::vector<std::string> m_Lines;
};

} // namespace OxPlatform
