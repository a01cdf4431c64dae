/*
 * Splits profile text into lines, finds sections and entries by scanning those lines, and joins
 * them again on output. Nothing is indexed: each lookup first locates the header line, then walks
 * down to the next header, so duplicates and comments stay where they are. A change swaps or
 * inserts one line, or appends a header and an entry. Names and values taken apart here are views
 * into the stored lines and hold only until those lines change.
 */
#include "OxProfileDocument.h"

namespace OxPlatform {

namespace {

bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char character)
{
    // Bytes outside A to Z pass unchanged, so other letters must match exactly.
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool SameName(std::string_view first, std::string_view second)
{
    if (first.size() != second.size())
        return false;
    for (size_t index = 0; index < first.size(); ++index)
        if (LowerAscii(first[index]) != LowerAscii(second[index]))
            return false;
    return true;
}

// The name of a section header line, or false when the line is no header.
// A header without its closing bracket names the rest of the line.
bool SectionName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    const size_t close = line.find(']');
    name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

bool IsComment(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && line.front() == ';';
}

// Splits an entry line into its key and value; false for blank and comment
// lines.
bool EntryParts(std::string_view line, std::string_view& key, std::string_view& value)
{
    // A header line is not refused here, so callers test SectionName first.
    if (IsComment(line) || Trim(line).empty())
        return false;
    // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
    const size_t equals = line.find('=');
    key = Trim(equals == std::string_view::npos ? line : line.substr(0, equals));
    value = equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
    return true;
}

} // namespace

ProfileDocument::ProfileDocument(std::string_view text)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A CR on a last line without LF stays part of the line.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_Lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

long ProfileDocument::FindSection(std::string_view section) const
{
    const std::string_view wanted = Trim(section);
    std::string_view name;
    for (size_t index = 0; index < m_Lines.size(); ++index)
        if (SectionName(m_Lines[index], name) && SameName(name, wanted))
            return static_cast<long>(index);
    return -1;
}

long ProfileDocument::FindEntry(long header, std::string_view key, long& lastEntry) const
{
    const std::string_view wanted = Trim(key);
    lastEntry = header;
    long found = -1;
    std::string_view name;
    std::string_view entryKey;
    std::string_view value;
    for (size_t index = static_cast<size_t>(header) + 1; index < m_Lines.size(); ++index) {
        const std::string& line = m_Lines[index];
        if (SectionName(line, name))
            break;
        if (!EntryParts(line, entryKey, value))
            continue;
        // The scan goes on after a match, so lastEntry ends at the section's last entry; the first
        // match is kept.
        lastEntry = static_cast<long>(index);
        if (found < 0 && SameName(entryKey, wanted))
            found = static_cast<long>(index);
    }
    return found;
}

bool ProfileDocument::Find(std::string_view section, std::string_view key, std::string& value) const
{
    const long header = FindSection(section);
    if (header < 0)
        return false;
    long lastEntry = 0;
    const long entry = FindEntry(header, key, lastEntry);
    if (entry < 0)
        return false;
    std::string_view entryKey;
    std::string_view entryValue;
    // Cannot fail: FindEntry accepted this same line.
    EntryParts(m_Lines[static_cast<size_t>(entry)], entryKey, entryValue);
    value.assign(entryValue);
    return true;
}

void ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    // The key takes the caller's spelling; the value is not trimmed here, though Find drops its
    // outer blanks.
    std::string line(Trim(key));
    line += '=';
    line += value;
    const long header = FindSection(section);
    if (header < 0) {
        m_Lines.push_back("[" + std::string(Trim(section)) + "]");
        m_Lines.push_back(std::move(line));
        return;
    }
    long lastEntry = header;
    const long entry = FindEntry(header, key, lastEntry);
    // The first match is replaced and later duplicates stay. Otherwise the line goes in after
    // lastEntry, above blank or comment lines that close the section; with the header at index 2
    // and no entries it lands at index 3.
    if (entry >= 0)
        m_Lines[static_cast<size_t>(entry)] = std::move(line);
    else
        m_Lines.insert(m_Lines.begin() + lastEntry + 1, std::move(line));
}

std::string ProfileDocument::Text() const
{
    std::string text;
    for (const std::string& line : m_Lines) {
        text += line;
        // A file that used bare LF comes out with CR LF throughout, and its last line gains an
        // ending.
        text += "\r\n";
    }
    return text;
}

} // namespace OxPlatform
