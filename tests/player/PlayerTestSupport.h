#pragma once
// Folders, files and outside tools the player's tests share.
#include "PlayerLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// The build's program folder, with the plug-ins and base.olc.
inline const std::string runtime = PLAYER_RUNTIME_DIR;

// A fresh folder below the temporary folder, removed with its contents.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/PlayerTest-XXXXXX";
        if (char* made = mkdtemp(pattern.data()))
            m_Path = made;
    }
    ~TemporaryFolder()
    {
        std::error_code error;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& leaf) const { return m_Path + "/" + leaf; }

private:
    std::string m_Path;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs a shell command and gives its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

// Every "section.key=value" of an ini file as Python's configparser reads
// it, strictly (a duplicate section or key is an error), one per line.
inline std::string ReadByConfigParser(const std::string& path)
{
    return CommandOutput("python3 -c '"
                         "import configparser, sys\n"
                         "parser = configparser.ConfigParser(strict=True, interpolation=None)\n"
                         "parser.optionxform = str\n"
                         "parser.read_file(open(sys.argv[1], newline=\"\"))\n"
                         "for section in parser.sections():\n"
                         "    for key, value in parser[section].items():\n"
                         "        print(section + \".\" + key + \"=\" + value)\n"
                         "' '" + path + "' 2>&1");
}

inline bool HasLine(const std::string& text, const std::string& line)
{
    std::istringstream lines(text);
    std::string current;
    while (std::getline(lines, current))
        if (current == line)
            return true;
    return false;
}

// The player's log at its most verbose, into a file of its own for reading,
// from construction to destruction.
class CapturedPlayerLog
{
public:
    CapturedPlayerLog() : m_Console(std::tmpfile())
    {
        PlayerLog().SetConsole(m_Console);
        PlayerLog().Open(nullptr, true, PlayerLogger::Debugging);
    }
    ~CapturedPlayerLog()
    {
        PlayerLog().Close();
        PlayerLog().SetConsole(stdout);
        if (m_Console)
            std::fclose(m_Console);
    }
    CapturedPlayerLog(const CapturedPlayerLog&) = delete;
    CapturedPlayerLog& operator=(const CapturedPlayerLog&) = delete;

    std::string Text() const
    {
        std::fflush(m_Console);
        std::rewind(m_Console);
        std::string text;
        for (int character = 0; (character = std::fgetc(m_Console)) != EOF;)
            text += static_cast<char>(character);
        return text;
    }
    bool Holds(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::FILE* m_Console;
};
