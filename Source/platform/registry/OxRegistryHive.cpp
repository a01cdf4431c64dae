/*
 * Keeps a registry tree as a flat list of keys sorted by path, and converts it to and from a
 * line-based text. The first record is the root with an empty path; sorting by components puts
 * each key directly before its descendants, which lookup, removal and listing rely on. Paths are
 * split and checked first, then looked up by binary search, and Create adds missing ancestors so
 * that no key lacks its parent. Values sit in their key's record. Format and Parse share the
 * quoting and hex rules, and inserting or erasing keys makes earlier pointers to records stale.
 */
#include "OxRegistryHive.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace OxPlatform {

namespace {

char FoldCase(char character)
{
    // ASCII only: names are compared the same way whatever the user's locale.
    return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

int CompareNames(std::string_view left, std::string_view right)
{
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        // Unsigned bytes put non-ASCII text after ASCII whether or not char is signed, so the sort
        // order does not depend on the platform.
        const unsigned char a = static_cast<unsigned char>(FoldCase(left[i]));
        const unsigned char b = static_cast<unsigned char>(FoldCase(right[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

bool PathLess(const std::vector<std::string>& left, const std::vector<std::string>& right)
{
    // Compares component by component, not as joined text, so a subtree stays in one run: "a",
    // "a\b", "a0". As joined text "a0" would fall between the other two, since '0' sorts before
    // '\'.
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        const int order = CompareNames(left[i], right[i]);
        if (order != 0)
            return order < 0;
    }
    return left.size() < right.size();
}

bool PathEqual(const std::vector<std::string>& left, const std::vector<std::string>& right)
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (CompareNames(left[i], right[i]) != 0)
            return false;
    return true;
}

bool IsBelow(const std::vector<std::string>& path, const std::vector<std::string>& ancestor)
{
    if (path.size() <= ancestor.size())
        return false;
    for (size_t i = 0; i < ancestor.size(); ++i)
        if (CompareNames(path[i], ancestor[i]) != 0)
            return false;
    return true;
}

// Accepts one path component. Control characters are refused because Format writes key names
// unquoted, where a line feed would break the line; a backslash needs no test since SplitPath has
// already cut there. Length is counted in bytes.
bool IsValidComponent(std::string_view component)
{
    if (component.empty() || component.size() > RegistryLimits::KeyNameLength)
        return false;
    if (component == "." || component == "..")
        return false;
    for (char character : component) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

constexpr char hexDigits[] = "0123456789abcdef";

// Writes bytes so that ReadQuoted gives back the same ones. Escaping quotes, backslashes and
// control characters keeps a value on one line; bytes from 0x80 up go out unchanged.
void AppendQuoted(std::string& out, std::string_view bytes)
{
    out += '"';
    for (char character : bytes) {
        const unsigned char byte = static_cast<unsigned char>(character);
        switch (byte) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case 0: out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += hexDigits[byte >> 4];
                out += hexDigits[byte & 15];
            } else {
                out += character;
            }
        }
    }
    out += '"';
}

int HexValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

// Reads a quoted text at the start of `line` and consumes it.
bool ReadQuoted(std::string_view& line, std::string& out)
{
    // On success the view starts after the closing quote; on failure the line is left whole, but
    // out may hold a partial text.
    if (line.empty() || line.front() != '"')
        return false;
    out.clear();
    size_t position = 1;
    while (position < line.size()) {
        const char character = line[position++];
        if (character == '"') {
            line.remove_prefix(position);
            return true;
        }
        if (character != '\\') {
            out += character;
            continue;
        }
        if (position >= line.size())
            return false;
        const char escape = line[position++];
        switch (escape) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '0': out += '\0'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            if (position + 2 > line.size())
                return false;
            const int high = HexValue(line[position]);
            const int low = HexValue(line[position + 1]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            position += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool ConsumePrefix(std::string_view& line, std::string_view prefix)
{
    // A line shorter than the prefix just compares unequal. The view moves only on a match, so
    // callers can try one prefix after another.
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    line.remove_prefix(prefix.size());
    return true;
}

// Parses a name, a type word and data, and touches the key only after all checks pass. A name that
// occurs twice in a key ends with the later value.
bool ParseValueLine(std::string_view line, RegistryKeyRecord& key)
{
    std::string name;
    if (!ReadQuoted(line, name) || !ConsumePrefix(line, " ") || name.size() > RegistryLimits::ValueNameLength)
        return false;
    std::vector<uint8_t> data;
    RegistryValueType type = RegistryValueType::None;
    if (ConsumePrefix(line, "string ")) {
        std::string text;
        if (!ReadQuoted(line, text) || !line.empty())
            return false;
        type = RegistryValueType::String;
        data.assign(text.begin(), text.end());
    } else if (ConsumePrefix(line, "integer ")) {
        uint32_t number = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
        // from_chars takes no sign or leading blank for an unsigned number and reports overflow,
        // so "-1" and "4294967296" fail; the end test refuses trailing characters.
        if (error != std::errc() || end != line.data() + line.size() || line.empty())
            return false;
        type = RegistryValueType::Integer;
        // Stored low byte first whatever the machine: 258 becomes 02 01 00 00, which Format puts
        // together again.
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(static_cast<uint8_t>(number >> shift));
    } else if (ConsumePrefix(line, "binary ")) {
        if (line.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < line.size(); i += 2) {
            const int high = HexValue(line[i]);
            const int low = HexValue(line[i + 1]);
            if (high < 0 || low < 0)
                return false;
            data.push_back(static_cast<uint8_t>(high * 16 + low));
        }
        type = RegistryValueType::Binary;
    } else {
        return false;
    }
    if (data.size() > RegistryLimits::ValueDataSize)
        return false;
    RegistryHive::SetValue(key, name, type, data.data(), data.size());
    return true;
}

} // namespace

RegistryHive::RegistryHive()
{
    keys.emplace_back();
}

bool RegistryHive::NamesEqual(std::string_view left, std::string_view right)
{
    return CompareNames(left, right) == 0;
}

// Cuts a path at backslashes; null or empty names the root and gives no components. One trailing
// backslash is dropped, so "a\b\" gives "a" and "b", but a leading or doubled one fails. After a
// failure components may hold the parts read so far.
bool RegistryHive::SplitPath(const char* path, std::vector<std::string>& components)
{
    components.clear();
    if (!path || !*path)
        return true;
    std::string_view rest(path);
    if (rest.front() == '\\')
        return false;
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    while (true) {
        const size_t separator = rest.find('\\');
        const std::string_view component = rest.substr(0, separator);
        if (!IsValidComponent(component))
            return false;
        components.emplace_back(component);
        if (components.size() > RegistryLimits::KeyDepth)
            return false;
        if (separator == std::string_view::npos)
            return true;
        rest.remove_prefix(separator + 1);
    }
}

// Index of the first key not sorted before the path, which is also where a missing key has to be
// inserted.
size_t RegistryHive::LowerBound(const std::vector<std::string>& components) const
{
    const auto found = std::lower_bound(keys.begin(), keys.end(), components,
        [](const RegistryKeyRecord& key, const std::vector<std::string>& path) { return PathLess(key.components, path); });
    return static_cast<size_t>(found - keys.begin());
}

RegistryKeyRecord* RegistryHive::Find(const std::vector<std::string>& components)
{
    const size_t index = LowerBound(components);
    if (index < keys.size() && PathEqual(keys[index].components, components))
        return &keys[index];
    return nullptr;
}

// Walks from the topmost component down and inserts each missing level at its sorted place. Sets
// created to true if it adds something and never resets it, so the caller has to clear it first.
// An empty path returns the root.
RegistryKeyRecord& RegistryHive::Create(const std::vector<std::string>& components, bool& created)
{
    std::vector<std::string> prefix;
    for (size_t depth = 1; depth <= components.size(); ++depth) {
        prefix.assign(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(depth));
        const size_t index = LowerBound(prefix);
        if (index < keys.size() && PathEqual(keys[index].components, prefix))
            continue;
        // The pass before made sure the parent exists, so Find gives no null below. With "Soft"
        // stored, creating "SOFT\App" stores "Soft\App".
        RegistryKeyRecord record;
        // Keep the case the existing ancestors were created with.
        if (depth > 1)
            record.components = Find(std::vector<std::string>(prefix.begin(), prefix.end() - 1))->components;
        record.components.push_back(prefix.back());
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(index), std::move(record));
        created = true;
    }
    return *Find(components);
}

bool RegistryHive::Remove(const std::vector<std::string>& components)
{
    // The root must stay as the first record.
    if (components.empty())
        return false;
    const size_t first = LowerBound(components);
    if (first >= keys.size() || !PathEqual(keys[first].components, components))
        return false;
    size_t last = first + 1;
    // Descendants directly follow their key: removing "a" from root, "a", "a\b", "a\b\c", "b"
    // erases indexes 1 to 3.
    while (last < keys.size() && IsBelow(keys[last].components, components))
        ++last;
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
}

// Lists the direct children in sorted order and as spelled when created. A missing key gives an
// empty list, just like a key without children.
std::vector<std::string> RegistryHive::SubKeyNames(const std::vector<std::string>& components) const
{
    std::vector<std::string> names;
    for (size_t index = LowerBound(components); index < keys.size(); ++index) {
        const RegistryKeyRecord& key = keys[index];
        if (key.components.size() == components.size())
            continue;
        if (!IsBelow(key.components, components))
            break;
        if (key.components.size() == components.size() + 1)
            names.push_back(key.components.back());
    }
    return names;
}

RegistryValueRecord* RegistryHive::FindValue(RegistryKeyRecord& key, std::string_view name)
{
    for (RegistryValueRecord& value : key.values)
        if (NamesEqual(value.name, name))
            return &value;
    return nullptr;
}

// Replaces type and data of an existing value, which keeps its first spelling of the name, or adds
// a new one at the end. Sizes are not checked here, and data must not point into the value being
// replaced.
void RegistryHive::SetValue(RegistryKeyRecord& key, std::string_view name, RegistryValueType type,
                            const uint8_t* data, size_t size)
{
    RegistryValueRecord* value = FindValue(key, name);
    if (!value) {
        key.values.emplace_back();
        value = &key.values.back();
        value->name = name;
    }
    value->type = type;
    value->data.assign(data, data + size);
}

bool RegistryHive::RemoveValue(RegistryKeyRecord& key, std::string_view name)
{
    for (auto value = key.values.begin(); value != key.values.end(); ++value) {
        if (NamesEqual(value->name, name)) {
            key.values.erase(value);
            return true;
        }
    }
    return false;
}

// Replaces the whole content; a single bad line leaves just the empty root. Values before the
// first key line belong to the root, which is how Format writes them.
bool RegistryHive::Parse(std::string_view text)
{
    keys.clear();
    keys.emplace_back();
    RegistryKeyRecord* current = &keys.front();
    bool ok = true;
    while (ok && !text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A hive edited by hand may have gained line ends of two characters.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (ConsumePrefix(line, "key ")) {
            const std::string path(line);
            std::vector<std::string> components;
            // c_str() would cut the path at a zero byte, so that is tested on the line itself.
            if (line.find('\0') != std::string_view::npos || !SplitPath(path.c_str(), components) || components.empty()) {
                ok = false;
                break;
            }
            bool created = false;
            // Create may move the records, so current has to be taken from its result.
            current = &Create(components, created);
        } else if (ConsumePrefix(line, "value ")) {
            ok = ParseValueLine(line, *current);
        } else {
            ok = false;
        }
    }
    if (!ok) {
        keys.clear();
        keys.emplace_back();
    }
    return ok;
}

std::string RegistryHive::Format() const
{
    std::string out = "# Registry hive of the current user; rewritten whole on every change.\n";
    for (const RegistryKeyRecord& key : keys) {
        // The root gets no key line: it comes first, and Parse starts on it.
        if (!key.components.empty()) {
            out += "key ";
            for (size_t i = 0; i < key.components.size(); ++i) {
                if (i > 0)
                    out += '\\';
                out += key.components[i];
            }
            out += '\n';
        } else if (key.values.empty()) {
            continue;
        }
        for (const RegistryValueRecord& value : key.values) {
            out += "value ";
            AppendQuoted(out, value.name);
            switch (value.type) {
            case RegistryValueType::String:
                out += " string ";
                AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
                break;
            case RegistryValueType::Integer: {
                uint32_t number = 0;
                // Takes at most four bytes, low one first; missing ones count as zero, so 01 02
                // gives 513.
                for (size_t i = 0; i < 4 && i < value.data.size(); ++i)
                    number |= static_cast<uint32_t>(value.data[i]) << (8 * i);
                out += " integer ";
                out += std::to_string(number);
                break;
            }
            // Types other than string and integer go out as hex and are read back as Binary. The
            // blank after the word stays even without data, as the parser expects it.
            default:
                out += " binary ";
                for (uint8_t byte : value.data) {
                    out += hexDigits[byte >> 4];
                    out += hexDigits[byte & 15];
                }
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace OxPlatform
