#pragma once
// printf-style formatting that always writes numbers in the C locale, so a
// user's locale (a decimal comma, for one) never reaches saved or shown text,
// and scanf-style reading of files by the same rule.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

// vsnprintf in the C locale: the number of characters the full text needs
// (without its terminator), or a negative value on a formatting error.
int FormatInCLocale(char* buffer, size_t size, const char* format, va_list arguments);

// fscanf in the C locale: the number of conversions made, or EOF when the
// input ended before the first one.
int ScanFileInCLocale(std::FILE* file, const char* format, ...) __attribute__((format(scanf, 2, 3)));
