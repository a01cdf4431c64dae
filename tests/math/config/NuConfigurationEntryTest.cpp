/*
 * Checks how a configuration entry turns its text into numbers and numbers into text. The reading
 * tests run tables of texts through the typed getters, which return 1 or 0 and leave the variable
 * alone on failure. The writing test passes numbers to SetValue and compares the exact text, with
 * a comma locale active where one is installed.
 */
#include "NuConfigurationEntry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <string>

namespace {

TEST(NuConfigurationEntryTest, IntegersAreReadAsScanfReadsThem)
{
    // One text with the common return value of the four getters and the value each should deliver;
    // the figures assume a 32-bit int and a 64-bit long.
    struct Case
    {
        const char* text;
        int read;
        int asInteger;
        unsigned int asUnsigned;
        long asLong;
        unsigned long asUnsignedLong;
    };
    // Narrow types keep the low 32 bits of the 64-bit result: 4294967296 is 2^32 and gives 0, and
    // a value clamped to LONG_MAX gives -1. For -9223372036854775809 the signed result clamps to
    // LONG_MIN, while the unsigned one wraps to 2^63 - 1, whose low half is UINT_MAX.
    const Case cases[] = {
        { "12abc", 1, 12, 12u, 12L, 12ul },
        { "  \t-7", 1, -7, 4294967289u, -7L, ULONG_MAX - 6 },
        { "+5", 1, 5, 5u, 5L, 5ul },
        { "4294967296", 1, 0, 0u, 4294967296L, 4294967296ul },
        { "99999999999999999999", 1, -1, UINT_MAX, LONG_MAX, ULONG_MAX },
        { "-9223372036854775809", 1, 0, UINT_MAX, LONG_MIN, 9223372036854775807ul },
        { "abc", 0, 42, 42u, 42L, 42ul },
        { "", 0, 42, 42u, 42L, 42ul },
        { "-", 0, 42, 42u, 42L, 42ul },
        { "- 1", 0, 42, 42u, 42L, 42ul },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        NuConfigurationEntry entry("k", nullptr, test.text);
        // The rows that fail expect this 42 back, which shows that the variable was not written.
        int asInteger = 42;
        unsigned int asUnsigned = 42;
        long asLong = 42;
        unsigned long asUnsignedLong = 42;
        EXPECT_EQ(entry.GetValueAsInteger(asInteger), test.read);
        EXPECT_EQ(entry.GetValueAsUnsignedInteger(asUnsigned), test.read);
        EXPECT_EQ(entry.GetValueAsLong(asLong), test.read);
        EXPECT_EQ(entry.GetValueAsUnsignedLong(asUnsignedLong), test.read);
        EXPECT_EQ(asInteger, test.asInteger);
        EXPECT_EQ(asUnsigned, test.asUnsigned);
        EXPECT_EQ(asLong, test.asLong);
        EXPECT_EQ(asUnsignedLong, test.asUnsignedLong);
    }
}

TEST(NuConfigurationEntryTest, FloatsAreReadAsScanfReadsThem)
{
    struct Case
    {
        const char* text;
        int read;
        float value;
    };
    // The longest valid prefix counts: "1e" reads as 1 and "1,5" stops at the comma. Hexadecimal
    // works too, 0x1p-2 being 1 * 2^-2 = 0.25. Too large becomes infinity, too small becomes 0,
    // and both still report success.
    const Case cases[] = {
        { "1.5", 1, 1.5f },
        { " 2.5x", 1, 2.5f },
        { "-1e3", 1, -1000.0f },
        { ".25", 1, 0.25f },
        { "3.", 1, 3.0f },
        { "1e", 1, 1.0f },
        { "0x10", 1, 16.0f },
        { "0x1p-2", 1, 0.25f },
        { "1e50", 1, INFINITY },
        { "-1e50", 1, -INFINITY },
        { "1e-60", 1, 0.0f },
        { "inf", 1, INFINITY },
        { "1,5", 1, 1.0f },
        { "abc", 0, 7.0f },
        { "", 0, 7.0f },
        { "+-1", 0, 7.0f },
        { "1000000000000000000000000000000000000000000000000000", 1, INFINITY },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        NuConfigurationEntry entry("k", nullptr, test.text);
        float value = 7.0f;
        EXPECT_EQ(entry.GetValueAsFloat(value), test.read);
        EXPECT_EQ(value, test.value);
    }
}

TEST(NuConfigurationEntryTest, NumbersAreWrittenInTheCLocaleAtFullLength)
{
    // A user's locale with a decimal comma must not reach the text.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    NuConfigurationEntry entry("k", nullptr, nullptr);
    EXPECT_STREQ(entry.GetValue(), "");
    entry.SetValue(1.5f);
    EXPECT_STREQ(entry.GetValue(), "1.500000");
    float read = 0;
    // Reading has to ignore the locale as well: with a decimal comma it would stop at the point
    // and yield 1.
    EXPECT_EQ(entry.GetValueAsFloat(read), 1);
    EXPECT_EQ(read, 1.5f);
    entry.SetValue(FLT_MAX);
    // The longest float text: 39 digits, the point and six decimals, 46 characters in all.
    EXPECT_STREQ(entry.GetValue(), "340282346638528859811704183484516925440.000000");
    entry.SetValue(-3);
    EXPECT_STREQ(entry.GetValue(), "-3");
    entry.SetValue(4000000000u);
    EXPECT_STREQ(entry.GetValue(), "4000000000");
    entry.SetValue(LONG_MIN);
    EXPECT_STREQ(entry.GetValue(), "-9223372036854775808");
    entry.SetValue(ULONG_MAX);
    EXPECT_STREQ(entry.GetValue(), "18446744073709551615");
    // The cast selects the text overload; null is stored as an empty string.
    entry.SetValue(static_cast<const char*>(nullptr));
    EXPECT_STREQ(entry.GetValue(), "");
    if (commaLocale)
        std::setlocale(LC_NUMERIC, "C");
}

} // namespace
