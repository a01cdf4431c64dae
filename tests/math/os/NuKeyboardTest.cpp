/*
 * Checks the translation of keyboard keys: key codes to platform scan codes and back, a key with
 * its held modifiers to a character, and a key to its name. Keys are given as PC scan codes, with
 * 0x80 added for the extended ones, so Return is 0x1C and the keypad's Enter 0x9C. The fixture
 * fixes the layout through the environment before each test body runs, because the expected
 * characters are those of a US keyboard.
 */
#include "NuKeyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A known layout, whatever the machine's keyboard settings say.
class NuKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The final 1 overwrites a value the machine already has. Variant and options are removed
        // instead, since either could still change which character a key types.
        setenv("XKB_DEFAULT_RULES", "evdev", 1);
        setenv("XKB_DEFAULT_MODEL", "pc105", 1);
        setenv("XKB_DEFAULT_LAYOUT", "us", 1);
        unsetenv("XKB_DEFAULT_VARIANT");
        unsetenv("XKB_DEFAULT_OPTIONS");
    }
};

const unsigned keyA = 0x1E;
const unsigned leftShift = 42;
const unsigned rightShift = 54;
const unsigned leftControl = 29;

} // namespace

TEST_F(NuKeyboardTest, KeyCodeTableRoundTrips)
{
    int mapped = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const int scanCode = NuKeyCodeToPlatformScanCode(code);
        // Zero means that the code has no platform key, so there is nothing to translate back.
        if (scanCode == 0)
            continue;
        ++mapped;
        // This also shows that no two key codes share a scan code: the way back could return just
        // one of them, and the other would fail here.
        EXPECT_EQ(NuPlatformScanCodeToKeyCode(scanCode), code) << "key code " << code;
    }
    // Without a lower bound, a table that mapped nothing would skip each code and still pass.
    EXPECT_GE(mapped, 110);
    // Platform scan codes are USB usage numbers.
    EXPECT_EQ(NuKeyCodeToPlatformScanCode(keyA), 4);
    EXPECT_EQ(NuKeyCodeToPlatformScanCode(0x1C), 40); // Return
    EXPECT_EQ(NuKeyCodeToPlatformScanCode(0x9C), 88); // keypad Enter, extended
    EXPECT_EQ(NuKeyCodeToPlatformScanCode(0xC8), 82); // up arrow, extended
    EXPECT_EQ(NuKeyCodeToPlatformScanCode(0x48), 96); // keypad 8
    EXPECT_EQ(NuKeyCodeToPlatformScanCode(0x00), 0);
    EXPECT_EQ(NuPlatformScanCodeToKeyCode(0), 0u);
    EXPECT_EQ(NuPlatformScanCodeToKeyCode(-5), 0u);
}

TEST_F(NuKeyboardTest, ModifierStatesChooseTheCharacter)
{
    const struct
    {
        unsigned key;
        unsigned heldKey; // 0: none
        char expected;
    } cases[] = {
        { keyA, 0, 'a' },         { keyA, leftShift, 'A' },      { keyA, rightShift, 'A' },
        { 0x03, 0, '2' },         { 0x03, leftShift, '@' },      { 0x27, rightShift, ':' },
        { 0x35, leftShift, '?' }, { 0x29, leftShift, '~' },      { 0x39, 0, ' ' },
        { 0x1C, 0, '\r' },        { keyA, leftControl, '\x01' }, { 0x3B, 0, 0 }, // F1 types nothing
        { 0xC8, 0, 0 },                                                          // nor does the up arrow
        { 0x2A, 0, 0 },                                                          // nor Shift alone
        { 0xFF, 0, 0 },                                                          // no such key
    };
    for (const auto& testCase : cases) {
        // The array is indexed by key code, and 0x80 marks a key as held. It starts at zero for
        // each case, so no modifier carries over.
        unsigned char states[256] = {};
        if (testCase.heldKey)
            states[testCase.heldKey] = 0x80;
        EXPECT_EQ(NuScanCodeToAscii(testCase.key, states), testCase.expected)
            << "key " << testCase.key << " held " << testCase.heldKey;
    }
}

TEST_F(NuKeyboardTest, KeyNamesFitTheirBuffer)
{
    char name[32];
    // The result counts the closing zero: "Up" gives 3, and an empty name gives 1.
    EXPECT_EQ(NuScanCodeToName(0xC8, name), 3);
    EXPECT_STREQ(name, "Up");
    // 0x148 is 0x48 with 0x100 added and 0xC8 is 0x48 with 0x80 added; both mean the up arrow.
    EXPECT_EQ(NuScanCodeToName(0x148, name), 3) << "codes above 0xFF are extended keys too";
    EXPECT_STREQ(name, "Up");
    EXPECT_EQ(NuScanCodeToName(keyA, name), 2);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(NuScanCodeToName(0x00, name), 1);
    EXPECT_STREQ(name, "");
    for (unsigned code = 0; code < 256; ++code) {
        // Overwrites the previous name, so that a call which wrote nothing could not pass with old
        // text.
        std::memset(name, 'x', sizeof(name));
        const int result = NuScanCodeToName(code, name);
        ASSERT_LT(std::strlen(name), sizeof(name));
        EXPECT_EQ(result, static_cast<int>(std::strlen(name)) + 1);
    }
}
