#pragma once
// printf-style formatting that always writes numbers in the C locale, so a
// user's locale (a decimal comma, for one) never reaches saved or shown text.
#include <cstdarg>
#include <cstddef>

// vsnprintf in the C locale: the number of characters the full text needs
// (without its terminator), or a negative value on a formatting error.
int FormatInCLocale(char* buffer, size_t size, const char* format, va_list arguments);
