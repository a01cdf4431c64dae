/*
 * Turns a command line into tokens once, at construction, and then lets callers consume options
 * from it through one cursor. Match tests just the token under the cursor and, on success, moves
 * past what it took, so repeated Match and Skip calls walk the line in order. Find builds on both
 * to search forward and then rewinds, which loses the caller's place. A MatchResult keeps its own
 * copies of the values, and quotes are stripped only when a value is read.
 */
#include "CommandLineArgs.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

bool IsWhiteSpace(char character)
{
    return std::isspace(static_cast<unsigned char>(character)) != 0;
}

bool IsLetterOrDigit(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) != 0;
}

bool IsValidLongName(const char* name)
{
    if (!name || !name[0])
        return false;
    for (const char* character = name; *character; ++character)
        if (!IsLetterOrDigit(*character) && *character != '-' && *character != '_')
            return false;
    return true;
}

// A token of two or more characters, '-' and then no digit: the next
// option, where taking values stops.
bool LooksLikeOption(const std::string& token)
{
    return token.size() >= 2 && token[0] == '-' && !std::isdigit(static_cast<unsigned char>(token[1]));
}

// A ';' at the start of a piece belongs to the piece.
std::vector<std::string> SplitValues(const std::string& text)
{
    std::vector<std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        // The search begins one past start, so a ';' in first place is kept: "a;;b" gives "a" and
        // ";b", while "a;" gives just "a".
        size_t end = text.find(';', start + 1);
        if (end == std::string::npos)
            end = text.size();
        values.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

} // namespace

bool CommandLineArgs::MatchResult::GetValue(int index, std::string& value) const
{
    if (index < 0 || index >= GetCount())
        return false;
    value.clear();
    for (char character : m_Values[static_cast<size_t>(index)])
        if (character != '"')
            value += character;
    return true;
}

bool CommandLineArgs::MatchResult::GetInt(int index, int& value) const
{
    std::string text;
    if (!GetValue(index, text))
        return false;
    const char* start = text.c_str();
    char* end = nullptr;
    // A long long can hold numbers beyond int even where long has 32 bits, so the clamps below
    // work; strtoll itself saturates, so a still longer number also ends at INT_MAX or INT_MIN.
    long long number = std::strtoll(start, &end, 10);
    if (end == start)
        return false;
    // The number is read as the 32-bit platforms read it: saturated.
    if (number > INT_MAX)
        number = INT_MAX;
    if (number < INT_MIN)
        number = INT_MIN;
    value = static_cast<int>(number);
    return true;
}

std::vector<std::string> CommandLineArgs::Tokenize(const char* commandLine)
{
    std::vector<std::string> tokens;
    if (!commandLine)
        return tokens;
    std::string token;
    bool inToken = false;
    bool quoted = false;
    for (const char* character = commandLine; *character; ++character) {
        if (*character == '"') {
            // A quote marks a token as begun even with nothing in it, so "" yields an empty token,
            // and a"b c"d yields ab cd as one.
            quoted = !quoted;
            inToken = true;
        } else if (!quoted && IsWhiteSpace(*character)) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += *character;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

CommandLineArgs::CommandLineArgs(const char* commandLine) : m_Tokens(Tokenize(commandLine)) {}

CommandLineArgs::CommandLineArgs(std::vector<std::string> tokens) : m_Tokens(std::move(tokens)) {}

bool CommandLineArgs::Skip()
{
    if (AtEnd())
        return false;
    ++m_Cursor;
    return true;
}

bool CommandLineArgs::Match(const char* longName, char shortLetter, int wanted, MatchResult& result)
{
    if (AtEnd())
        return false;
    const std::string& token = m_Tokens[m_Cursor];
    if (token.size() < 2 || token[0] != '-')
        return false;
    size_t nameLength = 0;
    // The letter must be the whole name: for 'w', "-w" and "-w=640" match here, but "-wide" goes
    // on to the long name.
    if (shortLetter && IsLetterOrDigit(shortLetter) && token[1] == shortLetter &&
        (token.size() == 2 || token[2] == '=')) {
        nameLength = 2;
    } else {
        if (!IsValidLongName(longName))
            return false;
        const std::string name(longName);
        // The compare starts at the token's first character, so the long name must include its
        // dashes. A token shorter than the name fails it, which keeps the index after it in range.
        if (token.compare(0, name.size(), name) != 0 || (token.size() != name.size() && token[name.size()] != '='))
            return false;
        nameLength = name.size();
    }

    result.m_Values.clear();
    ++m_Cursor;
    // With '=', wanted is ignored and the following tokens stay for the next match; "-w=" matches
    // with no values.
    if (nameLength < token.size()) {
        result.m_Values = SplitValues(token.substr(nameLength + 1));
        return true;
    }
    // A wanted of -1 is never counted down. Fewer values than wanted is still a match, so the
    // caller has to check GetCount.
    while (wanted != 0 && !AtEnd() && !LooksLikeOption(m_Tokens[m_Cursor])) {
        result.m_Values.push_back(m_Tokens[m_Cursor]);
        ++m_Cursor;
        if (wanted > 0)
            --wanted;
    }
    return true;
}

bool CommandLineArgs::Match(const char* longName, char shortLetter, int wanted)
{
    MatchResult result;
    return Match(longName, shortLetter, wanted, result);
}

bool CommandLineArgs::Find(const char* longName, char shortLetter, int wanted, MatchResult& result)
{
    bool found = false;
    while (!AtEnd()) {
        if (Match(longName, shortLetter, wanted, result)) {
            found = true;
            break;
        }
        Skip();
    }
    Rewind();
    return found;
}

bool CommandLineArgs::Find(const char* longName, char shortLetter, int wanted)
{
    MatchResult result;
    return Find(longName, shortLetter, wanted, result);
}
