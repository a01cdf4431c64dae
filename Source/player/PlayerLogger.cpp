#include "PlayerLogger.h"

#include "NuDataPath.h"

#include <ctime>
#include <string>

namespace {

PlayerLogTime SystemLocalTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    PlayerLogTime time;
    time.Year = local.tm_year + 1900;
    time.Month = local.tm_mon + 1;
    time.Day = local.tm_mday;
    time.Hour = local.tm_hour;
    time.Minute = local.tm_min;
    time.Second = local.tm_sec;
    time.Millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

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
    static PlayerLogger logger;
    return logger;
}

PlayerLogger::~PlayerLogger()
{
    Close();
}

void PlayerLogger::Open(const char* path, bool truncate, int level)
{
    m_Level = level;
    if (m_File || !path || !path[0])
        return;
    m_File = std::fopen(NuDataPath::Resolve(path).c_str(), truncate ? "w" : "a");
}

void PlayerLogger::Close()
{
    if (m_File)
        std::fclose(m_File);
    m_File = nullptr;
    m_Level = Nothing;
}

void PlayerLogger::SetClock(Clock clock)
{
    m_Clock = clock;
}

void PlayerLogger::Write(int lineLevel, const char* levelName, const char* format, va_list arguments)
{
    if (m_Level < lineLevel || !format)
        return;
    const PlayerLogTime time = m_Clock ? m_Clock() : SystemLocalTime();
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "[%02d/%02d/%d %02d:%02d:%02d.%03d] ", time.Month, time.Day, time.Year,
                  time.Hour, time.Minute, time.Second, time.Millisecond);
    if (m_Console) {
        va_list copy;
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
