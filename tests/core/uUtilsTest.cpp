/*
 * Tests the string helpers. LeftPart and RightPart count UTF-8 characters rather than bytes and
 * clamp counts that are too large or below one. The separator helpers cut at the first occurrence.
 * SplitBySeparator keeps empty pieces. Trim removes only ASCII controls and blanks, and case
 * folding touches only ASCII letters.
 */
#include "core/uUtils.h"

#include <gtest/gtest.h>

TEST(Utils, LeftAndRightPartCountCharacters)
{
    EXPECT_EQ(LeftPart("abcdef", 3), "abc");
    EXPECT_EQ(LeftPart("abc", 10), "abc");
    EXPECT_EQ(LeftPart("abc", 0), "");
    // A negative count gives an empty string, as zero does.
    EXPECT_EQ(LeftPart("abc", -2), "");
    EXPECT_EQ(RightPart("abcdef", 2), "ef");
    EXPECT_EQ(RightPart("abc", 7), "abc");
    EXPECT_EQ(RightPart("abc", 0), "");
    // Cyrillic letters are two bytes each in UTF-8 and count as one character.
    EXPECT_EQ(LeftPart("привет", 2), "пр");
    EXPECT_EQ(RightPart("привет", 3), "вет");
}

TEST(Utils, Separators)
{
    EXPECT_EQ(BeforeSeparator("key=value=x", "="), "key");
    EXPECT_EQ(BeforeSeparator("novalue", "="), "novalue");
    // An empty separator is never found, so the whole text comes back.
    EXPECT_EQ(BeforeSeparator("abc", ""), "abc");
    EXPECT_EQ(AfterSeparator("key=value=x", "=", "def"), "value=x");
    EXPECT_EQ(AfterSeparator("key=", "=", "def"), "");
    // The default is used only when the separator is missing; "key=" has it and so yields an empty
    // value.
    EXPECT_EQ(AfterSeparator("key", "=", "def"), "def");
}

TEST(Utils, SplitKeepsEmptyPieces)
{
    EXPECT_EQ(SplitBySeparator("a,b,,c", ","), (TSplitResult{"a", "b", "", "c"}));
    EXPECT_EQ(SplitBySeparator("a,", ","), (TSplitResult{"a", ""}));
    // An empty input gives one empty piece, not an empty list.
    EXPECT_EQ(SplitBySeparator("", ","), (TSplitResult{""}));
    EXPECT_EQ(SplitBySeparator("abc", ","), (TSplitResult{"abc"}));
    EXPECT_EQ(SplitBySeparator("a<>b", "<>"), (TSplitResult{"a", "b"}));
}

TEST(Utils, TrimRemovesControlsAndBlanks)
{
    // The \x01 control character is trimmed along with the blanks, but the inner space is kept.
    EXPECT_EQ(Trim(" \t\x01 abc d \r\n"), "abc d");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim("\xc2\xa0x"), "\xc2\xa0x"); // a non-breaking space is not trimmed
}

TEST(Utils, AsciiCase)
{
    EXPECT_EQ(LowerAscii("INV+ Lamp Ж"), "inv+ lamp Ж");
    EXPECT_TRUE(SameTextAscii("C:/Quests/A.QST", "c:/quests/a.qst"));
    // Cyrillic letters differ in case here, so the ASCII-only comparison treats them as different.
    EXPECT_FALSE(SameTextAscii("Ж", "ж"));
}
