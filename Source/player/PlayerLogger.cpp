/*
 * Formats each message once for the console and once for the file, both behind the same level
 * test. The four level methods only pack their arguments and hand them to one writer, which takes
 * the time, builds the stamp and sends the line out. Opening and closing change the level as well
 * as the file, so the level alone decides whether a line is dropped.
 */
#include "PlayerLogger.h"

#include "NuDataPath.h"

#include <string>

namespace {

void WriteLine(std::FILE* stream, const char* stamp, const char* levelName, const char* format, va_list arguments)
{
    std::fprintf(stream, "%s[%s]: ", stamp, levelName);
    std::vfprintf(stream, format, arguments);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

PlayerLogger& PlayerLogger::Instance()
{
    // Constructed on the first call and destroyed at program exit, when the destructor closes a
    // file still open.
    static PlayerLogger logger;
    return logger;
}

PlayerLogger::~PlayerLogger() { Close(); }

void PlayerLogger::Open(const char* path, bool truncate, int level)
{
    // Set before the early return, so a second call can change the level while the file already
    // open stays in use, whatever its path and truncate say.
    m_Level = level;
    if (m_File || !path || !path[0])
        return;
    m_File = std::fopen(NuDataPath::Resolve(path).c_str(), truncate ? "w" : "a");
}

void PlayerLogger::Close()
{
    if (m_File)
        std::fclose(m_File);
    // Cleared so that closing again, as the destructor does, finds nothing to close.
    m_File = nullptr;
    m_Level = Nothing;
}

void PlayerLogger::SetClock(Clock clock) { m_Clock = clock; }

void PlayerLogger::Write(int lineLevel, const char* levelName, const char* format, va_list arguments)
{
    // A level lets through its own lines and the graver ones: at Warnings (2), an error (1) is
    // written and an information line (3) is dropped.
    if (m_Level < lineLevel || !format)
        return;
    // Read once per message, so both outputs carry the same stamp.
    const PlayerLogTime time = m_Clock ? m_Clock() : NuGetLocalTime();
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "[%02d/%02d/%d %02d:%02d:%02d.%03d] ", time.Month, time.Day, time.Year,
                  time.Hour, time.Minute, time.Second, time.Millisecond);
    if (m_Console) {
        va_list copy;
        // Formatting uses up an argument list, so the console gets a copy and the original stays
        // fresh for the file.
        va_copy(copy, arguments);
        WriteLine(m_Console, stamp, levelName, format, copy);
        va_end(copy);
    }
    if (m_File)
        WriteLine(m_File, stamp, levelName, format, arguments);
}

void PlayerLogger::Error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Errors, "ERROR", format, arguments);
    va_end(arguments);
}

void PlayerLogger::Warn(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Warnings, "WARN", format, arguments);
    va_end(arguments);
}

void PlayerLogger::Info(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Information, "INFO", format, arguments);
    va_end(arguments);
}

void PlayerLogger::Debug(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Debugging, "DEBUG", format, arguments);
    va_end(arguments);
}
