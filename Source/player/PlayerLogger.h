#pragma once
// The player's log: one line per call, stamped with the local time and the
// level, written to standard output and then to the log file, each flushed
// at once so that a crash loses nothing. Until it is opened the log drops
// every line.
#include <cstdarg>
#include <cstdio>

#include "NuLocalTime.h"

// A moment of local time, as the stamp shows it.
using PlayerLogTime = NuLocalTime;

class PlayerLogger
{
public:
    enum Level { Nothing = 0, Errors = 1, Warnings = 2, Information = 3, Debugging = 4 };
    typedef PlayerLogTime (*Clock)();

    // The one log of the program, made on first use.
    static PlayerLogger& Instance();

    // Sets the level; opens the file when none is open yet, emptied when
    // truncate is set, else appended to. A file that cannot be opened
    // leaves the log on standard output.
    void Open(const char* path, bool truncate, int level);
    // Closes the file and drops every line again, as at program exit.
    void Close();

    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetLevel() const { return m_Level; }
    bool HasFile() const { return m_File != nullptr; }
    // The local-time source; null puts the system clock back.
    void SetClock(Clock clock);
    // Where lines go besides the file; null for none. Standard output by default.
    void SetConsole(std::FILE* console) { m_Console = console; }

private:
    PlayerLogger() = default;
    ~PlayerLogger();
    PlayerLogger(const PlayerLogger&) = delete;
    PlayerLogger& operator=(const PlayerLogger&) = delete;

    void Write(int lineLevel, const char* levelName, const char* format, va_list arguments);

    int m_Level = Nothing;
    std::FILE* m_File = nullptr;
    std::FILE* m_Console = stdout;
    Clock m_Clock = nullptr;
};

inline PlayerLogger& PlayerLog() { return PlayerLogger::Instance(); }
