/*
 * Pins down XString, a text buffer holding at most 65534 characters plus a terminator, and the URL
 * helpers that write into one. Sizes and positions stay within 16 bits, with 0xFFFF serving both
 * as the largest allocation and as the not-found result. Several cases hand a string its own text,
 * because the buffer may move or be overwritten while it is still being read. Expected allocations
 * fix the growth policy as well as the content.
 */
#include "XString.h"
#include "NuEscapeURL.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// The text passes through a C string, so a zero character would give an empty result whatever the
// count.
XString Repeated(char character, int count)
{
    const std::string text(static_cast<size_t>(count), character);
    return XString(text.c_str());
}

// Takes the stored length instead of stopping at the first zero, so padding and embedded zeros
// take part in comparisons.
std::string Text(const XString& text) { return std::string(text.CStr(), text.Length()); }

// Switches the process to a locale with a decimal comma for one test.
class CommaLocale
{
public:
    CommaLocale()
    {
        // Systems spell the locale name differently. A failed setlocale returns null and leaves
        // the locale unchanged, so the next name can be tried.
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" }) {
            if (std::setlocale(LC_ALL, name)) {
                m_Installed = true;
                break;
            }
        }
    }
    // Runs on a skip or a failed assertion too, so the comma cannot leak into later tests. It
    // restores "C", the locale a program starts in.
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool Installed() const { return m_Installed; }

private:
    bool m_Installed = false;
};

} // namespace

TEST(XString, ConstructionSizesItsBuffer)
{
    XString fromText("hello");
    EXPECT_EQ(fromText.Length(), 5);
    // Construction from text allocates exactly: five characters plus the terminator.
    EXPECT_EQ(fromText.Allocated(), 6);

    XString copy(fromText);
    EXPECT_EQ(Text(copy), "hello");
    // A copy does not take over the exact size: the 6 bytes it needs are rounded up to 8.
    EXPECT_EQ(copy.Allocated(), 8);

    XString empty("");
    EXPECT_EQ(empty.Allocated(), 0);
    EXPECT_STREQ(empty.CStr(), "");
    XString copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.Allocated(), 0);

    XString reserved(10);
    EXPECT_EQ(reserved.Length(), 0);
    // An integer argument asks for room, not text; one byte is added for the terminator, and the
    // total is capped at 0xFFFF.
    EXPECT_EQ(reserved.Allocated(), 11);
    EXPECT_EQ(XString(70000).Allocated(), 0xFFFF);
}

TEST(XString, CountPastTheTextPadsWithZeros)
{
    // The count exceeds the three characters given, so the rest is filled with zeros that belong
    // to the length.
    XString padded("abc", 10);
    ASSERT_EQ(padded.Length(), 10);
    EXPECT_EQ(Text(padded), std::string("abc\0\0\0\0\0\0\0", 10));

    XString created;
    created.Create("xy", 4);
    EXPECT_EQ(Text(created), std::string("xy\0\0", 4));
}

TEST(XString, TextBeyondTheLimitIsCut)
{
    const std::string longText(70000, 'q');
    XString constructed(longText.c_str());
    EXPECT_EQ(constructed.Length(), 65534);
    EXPECT_EQ(constructed.Allocated(), 65535);
    // Index 65534 is the last byte of the largest buffer and holds the terminator.
    EXPECT_EQ(constructed[65534], 0);

    XString assigned;
    assigned = longText.c_str();
    EXPECT_EQ(assigned.Length(), 65534);
    EXPECT_EQ(assigned.Allocated(), 65535);

    XString formatted;
    formatted.Format("%s", longText.c_str());
    EXPECT_EQ(formatted.Length(), 65534);
    EXPECT_EQ(formatted[65533], 'q');

    XString reserved;
    // A terminator would bring this to 65536 bytes, which 16 bits cannot hold, so the allocation
    // stays at 65535.
    reserved.Reserve(65535);
    EXPECT_EQ(reserved.Allocated(), 65535);
}

TEST(XString, AppendStopsAtTheLimit)
{
    XString nearlyFull = Repeated('a', 65530);
    // Only four of the ten characters fit: 65530 + 4 = 65534.
    nearlyFull << "0123456789";
    EXPECT_EQ(nearlyFull.Length(), 65534);
    EXPECT_EQ(Text(nearlyFull).substr(65530), "0123");

    // On a full string every kind of append leaves the text as it was.
    nearlyFull << 'z' << 42 << 1.5 << true << nearlyFull;
    EXPECT_EQ(nearlyFull.Length(), 65534);
    EXPECT_EQ(nearlyFull[65533], '3');
    EXPECT_EQ(nearlyFull[65534], 0);
}

TEST(XString, AppendGrowsByDoubling)
{
    XString text;
    text << "abc";
    // Sizes go up in powers of two: 3 + 1 bytes fit in 4, 4 + 1 need 8, and 11 + 1 need 16.
    EXPECT_EQ(text.Allocated(), 4);
    text << "d";
    EXPECT_EQ(text.Allocated(), 8);
    text << "efghijk";
    EXPECT_EQ(text.Allocated(), 16);
    EXPECT_EQ(Text(text), "abcdefghijk");
}

TEST(XString, AppendOfItsOwnTextDoublesIt)
{
    XString text("abc");
    // Both appends outgrow the buffer they read from: 7 bytes are needed where 4 exist, then 9
    // where 8 exist. The source must stay readable until it has been copied.
    text << text;
    EXPECT_EQ(Text(text), "abcabc");
    text << text.CStr() + 4;
    EXPECT_EQ(Text(text), "abcabcbc");
}

TEST(XString, NumbersAppendInTheirFormats)
{
    XString text;
    // A float prints six decimals while a double drops trailing zeros. The last integer exceeds
    // the signed 64-bit range, so it must be formatted as unsigned.
    text << -12 << ' ' << 7u << ' ' << 1.5f << ' ' << 0.1 << ' ' << -9000000000LL << ' ' << 18000000000000000000ULL
         << ' ' << false;
    EXPECT_EQ(Text(text), "-12 7 1.500000 0.1 -9000000000 18000000000000000000 false");

    // A float's "%f" text can reach 46 characters; none of it is lost.
    XString large;
    large << 3.0e38f;
    EXPECT_EQ(Text(large), "300000000549775575777803994281145270272.000000");
}

TEST(XString, NumbersUseAPointUnderADecimalCommaLocale)
{
    CommaLocale locale;
    if (!locale.Installed())
        GTEST_SKIP() << "no de_DE locale installed";
    char probe[32];
    std::snprintf(probe, sizeof(probe), "%.1f", 2.5);
    // Proves that the C library really prints a comma now; without this the checks below could
    // pass for the wrong reason.
    ASSERT_STREQ(probe, "2,5");

    XString text;
    text << 2.5 << ' ' << 0.25f;
    EXPECT_EQ(Text(text), "2.5 0.250000");
    XString formatted;
    formatted.Format("%.2f|%g", 3.25, 1e-3);
    EXPECT_EQ(Text(formatted), "3.25|0.001");
}

TEST(XString, SearchesReportNotFoundAs0xFFFF)
{
    const XString text("abcabc");
    // The second argument is the index where the search starts, so the match at 1 is passed over.
    EXPECT_EQ(text.Find('b', 2), 4);
    EXPECT_EQ(text.Find('b', 6), 0xFFFF);
    EXPECT_EQ(XString().Find('b'), 0xFFFF);
    EXPECT_EQ(text.Find(XString("ca")), 2);
    EXPECT_EQ(text.Find("bc", 2), 4);
    EXPECT_EQ(text.Find("x"), 0xFFFF);
    // An empty search text is never found, unlike with std::string::find.
    EXPECT_EQ(text.Find(""), 0xFFFF);

    const XString dotted("a.b.c");
    // A start beyond the end searches from the last character; a start of 2 looks backwards from
    // there and finds the dot at 1.
    EXPECT_EQ(dotted.RFind('.', 0xFFFF), 3);
    EXPECT_EQ(dotted.RFind('.', 2), 1);
    EXPECT_EQ(dotted.RFind('x'), 0xFFFF);
    EXPECT_EQ(XString().RFind('.'), 0xFFFF);

    EXPECT_EQ(text.IFind("CAB"), 2);
    EXPECT_EQ(text.IFind("BC", 5), 0xFFFF);
    EXPECT_EQ(text.IFind("abcabcd"), 0xFFFF);
}

TEST(XString, ComparisonsFollowTheEmptyStringRule)
{
    EXPECT_EQ(XString().ICompare(XString()), 0);
    // When one side is empty the result is the difference of the lengths: 0 - 2 here, 3 - 0 on the
    // next line.
    EXPECT_EQ(XString().ICompare(XString("ab")), -2);
    EXPECT_EQ(XString("abc").ICompare(XString()), 3);
    EXPECT_LT(XString("ABC").ICompare(XString("abd")), 0);
    EXPECT_EQ(XString("HeLLo").ICompare("hello"), 0);
    // Bytes of 128 and above lower to negative values.
    EXPECT_LT(XString("\xE9").ICompare("a"), 0);
    EXPECT_LT(XString("ab").ICompare("abc"), 0);

    EXPECT_EQ(XString().Compare(XString("xyz")), -3);
    EXPECT_EQ(XString("ab").Compare(""), 2);
    EXPECT_LT(XString("abc").Compare("abd"), 0);
    EXPECT_GT(XString("b").Compare("abc"), 0);
    EXPECT_NE(XString("Ab").Compare("ab"), 0);
    EXPECT_TRUE(XString("same") == XString("same"));
    EXPECT_TRUE(XString("same") != "Same");
}

TEST(XString, EditingKeepsTheRequestedCharacters)
{
    XString text("abcdef");
    // A count of zero leaves nothing here, whereas Substring below takes zero to mean everything
    // up to the end.
    text.Crop(2, 0);
    EXPECT_EQ(Text(text), "");
    EXPECT_STREQ(text.CStr(), "");

    text = "abcdef";
    EXPECT_EQ(Text(text.Crop(1, 3)), "bcd");
    text = "abcdef";
    EXPECT_EQ(Text(text.Crop(4, 10)), "ef");
    text = "abcdef";
    EXPECT_EQ(Text(text.Crop(6, 1)), "");

    text = "abcdef";
    EXPECT_EQ(Text(text.Cut(1, 2)), "adef");
    // Works on the "adef" left by the previous call. A count past the end is shortened, and a
    // start past the end removes nothing.
    EXPECT_EQ(Text(text.Cut(2, 100)), "ad");
    EXPECT_EQ(Text(text.Cut(5, 1)), "ad");

    const XString source("abcdef");
    EXPECT_EQ(Text(source.Substring(2, 0)), "cdef");
    EXPECT_EQ(Text(source.Substring(2, 3)), "cde");
    EXPECT_EQ(Text(source.Substring(4, 9)), "ef");
    EXPECT_EQ(Text(source.Substring(6, 1)), "");

    text = "Mixed Case";
    EXPECT_EQ(Text(text.ToUpper()), "MIXED CASE");
    EXPECT_EQ(Text(text.ToLower()), "mixed case");
}

TEST(XString, ReplaceCountsNonOverlappingOccurrences)
{
    XString text("aaaa");
    // The scan resumes after each match, so "aaaa" holds two pairs, not three. The result gets a
    // buffer of exactly 2 + 1 bytes.
    EXPECT_EQ(text.Replace("aa", "b"), 2);
    EXPECT_EQ(Text(text), "bb");
    EXPECT_EQ(text.Allocated(), 3);

    text = "a-b-c";
    EXPECT_EQ(text.Replace('-', '+'), 2);
    EXPECT_EQ(Text(text), "a+b+c");
    // The next calls cover a replacement that is longer, shorter and of equal length.
    EXPECT_EQ(text.Replace("+", "::"), 2);
    EXPECT_EQ(Text(text), "a::b::c");
    EXPECT_EQ(text.Replace("::", "#"), 2);
    EXPECT_EQ(Text(text), "a#b#c");
    EXPECT_EQ(text.Replace("#", "+"), 2);
    EXPECT_EQ(Text(text), "a+b+c");
    EXPECT_EQ(text.Replace("x", "y"), 0);
    EXPECT_EQ(text.Replace("", "y"), 0);
    EXPECT_EQ(text.Replace(XString("a+b+c"), XString()), 1);
    EXPECT_EQ(Text(text), "");

    XString full = Repeated('x', 65534);
    // The result would need 131068 characters, so the whole replacement is refused: the count is 0
    // despite the matches, and the text is untouched.
    EXPECT_EQ(full.Replace("x", "yy"), 0);
    EXPECT_EQ(full.Length(), 65534);
    EXPECT_EQ(full[0], 'x');
}

TEST(XString, ReplaceReadsItsOwnTextSafely)
{
    XString text("ab");
    // The search text, and below it the replacement, is the string being changed, so its old
    // content must outlast the rebuilding.
    EXPECT_EQ(text.Replace(text, XString("[ab]")), 1);
    EXPECT_EQ(Text(text), "[ab]");
    XString other("xx");
    EXPECT_EQ(other.Replace(XString("xx"), other), 1);
    EXPECT_EQ(Text(other), "xx");
}

TEST(XString, WhitespaceIsTrimmedOrStripped)
{
    XString stripped("  a \t b  ");
    // Strip reduces each run of whitespace to one space, even at the ends; Trim removes only the
    // ends and keeps the inner tab.
    EXPECT_EQ(Text(stripped.Strip()), " a b ");
    XString trimmed("  a \t b  ");
    EXPECT_EQ(Text(trimmed.Trim()), "a \t b");
    XString blank(" \t\n");
    EXPECT_EQ(Text(blank.Trim()), "");
}

TEST(XString, CreateAndFormatAcceptTheirOwnText)
{
    XString text("hello world");
    // The source points into the buffer being refilled, so it must not be freed or cleared before
    // the copy.
    text.Create(text.CStr() + 6);
    EXPECT_EQ(Text(text), "world");
    text.Create(text.CStr() + 1, 3);
    EXPECT_EQ(Text(text), "orl");

    XString grown("abc");
    // The 15-character result outgrows the buffer its four arguments point into.
    grown.Format("%s-%s-%s-%s", grown.CStr(), grown.CStr(), grown.CStr(), grown.CStr());
    EXPECT_EQ(Text(grown), "abc-abc-abc-abc");
    // Same size: the text is formatted in place of its own argument.
    XString shifted("12345678");
    // With this much room the result needs no new buffer, so output and argument share memory, an
    // overlap that the standard printf functions leave undefined.
    shifted.Reserve(64);
    shifted.Format("<%s>", shifted.CStr() + 2);
    EXPECT_EQ(Text(shifted), "<345678>");

    XString assigned("abcdef");
    assigned = assigned.CStr() + 3;
    EXPECT_EQ(Text(assigned), "def");
}

TEST(XString, FormatWithoutResultLeavesItEmpty)
{
    XString text("keep");
    text.Format("%s", "");
    EXPECT_EQ(text.Length(), 0);
    EXPECT_STREQ(text.CStr(), "");
    text = "keep";
    text.Format(nullptr);
    EXPECT_EQ(text.Length(), 0);
}

TEST(XString, AssignmentKeepsTheBuffer)
{
    XString text("a fairly long text");
    const uint16_t allocated = text.Allocated();
    // Null empties the text but keeps the buffer for the next assignment.
    text = static_cast<const char*>(nullptr);
    EXPECT_EQ(text.Length(), 0);
    EXPECT_EQ(text.Allocated(), allocated);
    text = "short";
    EXPECT_EQ(text.Allocated(), allocated);
    EXPECT_EQ(Text(text), "short");

    XString none;
    // The const CStr allocates nothing for an empty string; the non-const one below creates a
    // one-byte buffer for the terminator.
    EXPECT_STREQ(static_cast<const XString&>(none).CStr(), "");
    EXPECT_EQ(none.Allocated(), 0);
    EXPECT_STREQ(none.CStr(), "");
    EXPECT_EQ(none.Allocated(), 1);
}

TEST(NuEscapeURL, EscapesPathsAndURLs)
{
    struct Case
    {
        const char* source;
        const char* escaped;
    };
    const Case cases[] = {
        { "C:\\My Files\\a.txt", "file://C%3A%5CMy%20Files%5Ca.txt" },
        { "readme", "file://readme" },
        { "", "file://" },
        { "/home/user/a b#1.txt", "file:///home/user/a%20b%231.txt" },
        { "file://a b", "file://a%20b" },
        { "FILE:///tmp/x y", "FILE:///tmp/x%20y" },
        { "abc://x/a", "abc://x/a" },
        { "http://host:80/a b?q=1", "http://host%3A80/a%20b%3Fq%3D1" },
        { "svn+ssh://h/p", "svn+ssh://h/p" },
        { "://x y", "://x%20y" },
        // Not a scheme: the text before "://" holds a space.
        { "a b://c", "file://a%20b%3A//c" },
        { "1x://c", "file://1x%3A//c" },
    };
    for (const Case& c : cases) {
        // The old text must vanish, showing that the result is replaced and not appended to.
        XString result("stale");
        EXPECT_EQ(NuEscapeURL(c.source, result), 0u) << c.source;
        EXPECT_EQ(Text(result), c.escaped) << c.source;
    }
}

TEST(NuEscapeURL, NullSourceFailsWithEmptyResult)
{
    XString result("stale");
    EXPECT_EQ(NuEscapeURL(nullptr, result), 0xFFFFFFFFu);
    EXPECT_EQ(result.Length(), 0);
}

TEST(NuEscapeURL, SourceMayBeTheResultItself)
{
    XString text("a b/c");
    // The source lies in the result's own buffer, so it must be read before the result is
    // overwritten.
    EXPECT_EQ(NuEscapeURL(text.CStr(), text), 0u);
    EXPECT_EQ(Text(text), "file://a%20b/c");
}

TEST(NuUnEscapeUrl, DecodesOnlyCompletePercentSequences)
{
    struct Case
    {
        const char* escaped;
        const char* decoded;
    };
    // Incomplete or non-hex sequences stay as they are. In "%2%41" the first percent lacks a
    // second hex digit and is kept, "%41" gives "A", and the resulting "%2A" is not decoded again.
    const Case cases[] = {
        { "a%20b%2", "a b%2" }, { "%zz", "%zz" },   { "%4a%4A%", "JJ%" },
        { "100%", "100%" },     { "%2%41", "%2A" }, { "file://C%3A%5CMy%20Files", "file://C:\\My Files" },
    };
    for (const Case& c : cases) {
        XString text(c.escaped);
        NuUnEscapeUrl(text);
        EXPECT_EQ(Text(text), c.decoded) << c.escaped;
    }
    XString empty;
    NuUnEscapeUrl(empty);
    // Decoding an empty string must not create even the one-byte buffer.
    EXPECT_EQ(empty.Allocated(), 0);
}
