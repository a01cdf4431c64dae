#pragma once
// The player's command line as tokens, with a cursor that option matching
// moves past the options and values it takes.
#include <string>
#include <vector>

class CommandLineArgs
{
public:
    // Where a match found its values and how many it found.
    class MatchResult
    {
    public:
        int GetCount() const { return static_cast<int>(m_Values.size()); }
        // The value with every double quote removed; false outside the range.
        bool GetValue(int index, std::string& value) const;
        // The value read as a base-10 number: at least one character must be
        // used, any rest is ignored (so "800x" is 800).
        bool GetInt(int index, int& value) const;

    private:
        friend class CommandLineArgs;
        std::vector<std::string> m_Values;
    };

    // White space separates tokens; a double quote switches quoting on and
    // off and belongs to no token, and inside quotes white space belongs to
    // the token.
    explicit CommandLineArgs(const char* commandLine);
    // Tokens as a shell or the tokenizer gave them.
    explicit CommandLineArgs(std::vector<std::string> tokens);

    bool AtEnd() const { return m_Cursor >= m_Tokens.size(); }
    // False at the end.
    bool Skip();
    void Rewind() { m_Cursor = 0; }
    size_t GetCursor() const { return m_Cursor; }
    const std::vector<std::string>& GetTokens() const { return m_Tokens; }

    // Matches the token at the cursor against the option: its short form
    // ("-w", "-w=...") when a letter or digit is given, else its long form
    // (the name, or the name and '='). Values come after '=' split at ';',
    // or are taken from the following tokens (wanted: 0, that many, or -1
    // for all) up to one that looks like an option; a negative number is a
    // value. On a match the cursor moves past the option and its values.
    bool Match(const char* longName, char shortLetter, int wanted, MatchResult& result);
    bool Match(const char* longName, char shortLetter, int wanted);
    // Match at every position from the cursor; the cursor is rewound after.
    bool Find(const char* longName, char shortLetter, int wanted, MatchResult& result);
    bool Find(const char* longName, char shortLetter, int wanted);

    static std::vector<std::string> Tokenize(const char* commandLine);

private:
    std::vector<std::string> m_Tokens;
    size_t m_Cursor = 0;
};
