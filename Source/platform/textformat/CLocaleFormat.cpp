#include "CLocaleFormat.h"

#include <cstdio>
#include <locale.h>

namespace {

locale_t CLocale()
{
    // Built once and never freed: formatting may run during static destruction.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

int FormatInCLocale(char* buffer, size_t size, const char* format, va_list arguments)
{
    const locale_t locale = CLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return vsnprintf(buffer, size, format, arguments);
    // The thread's own locale is switched, so other threads are not disturbed.
    const locale_t previous = uselocale(locale);
    const int result = vsnprintf(buffer, size, format, arguments);
    uselocale(previous);
    return result;
}

int ScanFileInCLocale(std::FILE* file, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const locale_t locale = CLocale();
    const locale_t previous = locale != static_cast<locale_t>(nullptr) ? uselocale(locale) : nullptr;
    const int result = vfscanf(file, format, arguments);
    if (previous)
        uselocale(previous);
    va_end(arguments);
    return result;
}
