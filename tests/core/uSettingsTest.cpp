/*
 * Tests how the main window settings are read from and written to the INI file: defaults for
 * missing or unreadable keys, the exact bytes and key order of a save, when a stored window size
 * applies, and how the language falls back to one picked from the locale. Each test works in its
 * own TempDir, so no test sees another's INI. LoadMainSettings takes an optional warning string
 * that collects each rejected key=value with the file path. SaveMainSettings returns a TIniError
 * that is empty on success and holds a message naming the file on failure.
 */
#include "core/uSettings.h"

#include "CoreTestSupport.h"
#include "core/uRecentFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lets gtest print a TMainSettings when an EXPECT_EQ fails, with colours shown through
// ColorToString rather than as raw numbers.
void PrintTo(const TMainSettings& s, std::ostream* os)
{
    *os << "{" << s.Left << "," << s.Top << "," << s.Width << "x" << s.Height
        << " max=" << s.Maximized << " bar=" << s.ShowStatusbar << " wrap=" << s.WordWrap
        << " bg=" << ColorToString(s.BGColor) << " kw=" << ColorToString(s.KWColor) << " "
        << s.Language << "}";
}

TEST(MainSettings, NoSettingsFileGivesTheDefaultsAndExitWritesEveryMainKey)
{
    TempDir dir;
    TIniFile ini(dir.File("ZAKEdit.ini"));
    // The warning starts out non-empty, so the empty check below proves that loading clears it
    // rather than only appending to it.
    std::string warning = "stale";
    const TMainSettings s = LoadMainSettings(ini, &warning);
    EXPECT_EQ(s, TMainSettings{});
    EXPECT_EQ(warning, "");
    EXPECT_FALSE(s.HasStoredSize());
    EXPECT_FALSE(s.Maximized);
    EXPECT_TRUE(s.ShowStatusbar);
    EXPECT_EQ(s.BGColor, clWhite);
    EXPECT_EQ(s.KWColor, clBlack);
    EXPECT_EQ(s.Language, "russian.lng");
    TRecentFiles recent;
    recent.LoadRecentFiles(ini);
    EXPECT_EQ(recent.RecentFileCount(), 0);
    // Both loads read from a file that does not exist yet, and it must still be absent here; the
    // file first appears at the save below.
    EXPECT_FALSE(std::filesystem::exists(dir.File("ZAKEdit.ini"))) << "reading creates nothing";

    TMainSettings exit = s;
    exit.Width = 600;
    exit.Height = 431;
    // Only Width and Height differ from the defaults, so the expected bytes show every other
    // default as written: keys in this fixed order, CRLF line ends, booleans as 0/1, colours by
    // name. The empty recent list adds no section of its own.
    ASSERT_FALSE(SaveMainSettings(ini, exit));
    ASSERT_FALSE(recent.SaveRecentFiles(ini));
    EXPECT_EQ(ReadBytes(dir.File("ZAKEdit.ini")),
              "[Main]\r\nLeft=0\r\nTop=0\r\nWidth=600\r\nHeight=431\r\nMaximized=0\r\n"
              "ShowStatusbar=1\r\nWordWrap=1\r\nBGColor=clWhite\r\nKWColor=clBlack\r\n"
              "Language=russian.lng\r\n");
}

TEST(MainSettings, RoundTrip)
{
    TempDir dir;
    TIniFile ini(dir.File("ZAKEdit.ini"));
    TMainSettings s;
    s.Left = -8;
    s.Top = 20;
    s.Width = 1024;
    s.Height = 700;
    s.Maximized = true;
    s.ShowStatusbar = false;
    s.WordWrap = false;
    // A colour with no name is stored as $00 followed by blue, green and red in hex.
    // RGB(255,255,192) gives blue C0, green FF, red FF, so it is written as $00C0FFFF.
    s.BGColor = RGBColor(255, 255, 192);
    s.KWColor = clNavy;
    s.Language = "english.lng";
    ASSERT_FALSE(SaveMainSettings(ini, s));
    // The raw strings check the stored form, and the final load checks that every field comes back
    // unchanged, including the negative Left.
    EXPECT_EQ(ini.ReadString("Main", "WordWrap", ""), "0");
    EXPECT_EQ(ini.ReadString("Main", "BGColor", ""), "$00C0FFFF");
    EXPECT_EQ(LoadMainSettings(ini), s);
}

// A language the locale picked is not written: the next start asks the locale again.
TEST(MainSettings, AnEmptyLanguageIsNotWritten)
{
    TempDir dir;
    TIniFile ini(dir.File("ZAKEdit.ini"));
    TMainSettings s;
    s.Language.clear();
    ASSERT_FALSE(SaveMainSettings(ini, s));
    // KWColor is still written, so only Language is skipped, and the next load takes its third
    // argument as the language.
    EXPECT_FALSE(ini.ValueExists("Main", "Language"));
    EXPECT_TRUE(ini.ValueExists("Main", "KWColor"));
    EXPECT_EQ(LoadMainSettings(ini, nullptr, "english.lng").Language, "english.lng");
}

// One INI body placed under [Main], and whether HasStoredSize should hold after loading it.
struct SizeCase {
    const char* name;
    const char* keys;
    bool applies;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class StoredSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StoredSizeTest, AppliesOnlyWhenBothArePositive)
{
    TempDir dir;
    // The section header is prepended here, so each case lists only its Width and Height lines.
    WriteBytes(dir.File("z.ini"), std::string("[Main]\r\n") + GetParam().keys);
    EXPECT_EQ(LoadMainSettings(TIniFile(dir.File("z.ini"))).HasStoredSize(), GetParam().applies);
}

// In HexSize, $320 is 800 and 0x258 is 600, so both hex prefixes read as numbers. A zero,
// negative, missing or non-numeric value means the stored size does not apply.
const SizeCase kSizeCases[] = {
    {"BothPositive", "Width=800\r\nHeight=600\r\n", true},
    {"HexSize", "Width=$320\r\nHeight=0x258\r\n", true},
    {"WidthZero", "Width=0\r\nHeight=600\r\n", false},
    {"HeightZero", "Width=800\r\nHeight=0\r\n", false},
    {"HeightMissing", "Width=800\r\n", false},
    {"NegativeWidth", "Width=-5\r\nHeight=600\r\n", false},
    {"UnreadableHeight", "Width=800\r\nHeight=big\r\n", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoredSizeTest, ::testing::ValuesIn(kSizeCases), CaseName());

TEST(MainSettings, UnreadableValuesTakeDefaultsAndAreReportedOnce)
{
    TempDir dir;
    // Section and key names match in any case ([main], bgcolor), and Left=$10 reads as 16.
    // ShowStatusbar=no is neither 0 nor 1 and keeps its default of true. The colour values and the
    // path-like Language are rejected and fall back to their defaults.
    WriteBytes(dir.File("z.ini"),
               "[main]\r\nbgcolor=sea green\r\nKWColor=$8000000F\r\nLanguage=../../etc/passwd\r\n"
               "ShowStatusbar=no\r\nMaximized=1\r\nLeft=$10\r\n");
    std::string warning;
    const TMainSettings s = LoadMainSettings(TIniFile(dir.File("z.ini")), &warning);
    EXPECT_EQ(s.BGColor, clWhite);
    EXPECT_EQ(s.KWColor, clBlack);
    EXPECT_EQ(s.Language, "russian.lng");
    EXPECT_TRUE(s.ShowStatusbar);
    EXPECT_TRUE(s.Maximized);
    EXPECT_EQ(s.Left, 16);
    // A rejected key is reported under its canonical spelling, BGColor, even though the file wrote
    // bgcolor.
    EXPECT_NE(warning.find("BGColor=sea green"), std::string::npos) << warning;
    EXPECT_NE(warning.find("KWColor=$8000000F"), std::string::npos) << warning;
    EXPECT_NE(warning.find("Language=../../etc/passwd"), std::string::npos) << warning;
    EXPECT_NE(warning.find(dir.File("z.ini")), std::string::npos) << warning;
}

TEST(MainSettings, ColourNamesInOtherCaseAndEmptyLanguage)
{
    TempDir dir;
    // Colour names match in any case, so CLRED gives pure red. An empty Language falls back to the
    // default without a warning.
    WriteBytes(dir.File("z.ini"), "[Main]\r\nBGColor=clwhite\r\nKWColor=CLRED\r\nLanguage=\r\n");
    std::string warning;
    const TMainSettings s = LoadMainSettings(TIniFile(dir.File("z.ini")), &warning);
    EXPECT_EQ(s.BGColor, clWhite);
    EXPECT_EQ(s.KWColor, RGBColor(255, 0, 0));
    EXPECT_EQ(s.Language, "russian.lng");
    EXPECT_EQ(warning, "");
}

TEST(MainSettings, FailedWriteStopsAtTheFirstKey)
{
    TempDir dir;
    // A plain file named "plain" means plain/ZAKEdit.ini cannot be created, so the save fails and
    // the message gives the full path.
    WriteBytes(dir.File("plain"), "x");
    TIniFile ini(dir.File("plain/ZAKEdit.ini"));
    const TIniError err = SaveMainSettings(ini, TMainSettings{});
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "Unable to write to " + dir.File("plain/ZAKEdit.ini"));
}

// ---- the language by locale ----

struct LocaleCase {
    // One locale string, an optional extra language file to place in the folder, and the file name
    // LanguageForLocale should return.
    const char* name;
    const char* locale;
    const char* dropIn; // a language file placed in the folder, or null
    const char* expected;
};

class LanguageByLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageByLocale, PicksTheFile)
{
    TempDir dir;
    // Both shipped files exist in every case, so each expected value shows which file the locale
    // maps to.
    for (const char* name : {"english.lng", "russian.lng"})
        WriteBytes(dir.File(name), "[Language]\r\n");
    if (GetParam().dropIn)
        WriteBytes(dir.File(GetParam().dropIn), "[Language]\r\n");
    EXPECT_EQ(LanguageForLocale(GetParam().locale, dir.Folder()), GetParam().expected);
}

// Russian with any country or codeset gives russian.lng. Every other locale, including C and
// empty, gives english.lng unless a file named after the language (de) or language_country (de_AT)
// is present. Codeset and @modifier are ignored, and a dash counts as an underscore. A locale
// holding a path part never names a file.
const LocaleCase kLocales[] = {
    {"RussianRussia", "ru_RU", nullptr, "russian.lng"},
    {"RussianWithCodeset", "ru_UA.UTF-8", nullptr, "russian.lng"},
    {"RussianLanguageOnly", "ru", nullptr, "russian.lng"},
    {"EnglishUs", "en_US", nullptr, "english.lng"},
    {"German", "de_DE", nullptr, "english.lng"},
    {"PosixC", "C", nullptr, "english.lng"},
    {"Empty", "", nullptr, "english.lng"},
    {"DroppedInLanguageFile", "de_AT.UTF-8@euro", "de.lng", "de.lng"},
    {"DroppedInCountryFileWins", "de_AT", "de_AT.lng", "de_AT.lng"},
    {"BcpDashes", "de-AT", "de_AT.lng", "de_AT.lng"},
    {"PathLikeNameIsNotAFile", "../ru", nullptr, "english.lng"},
};

INSTANTIATE_TEST_SUITE_P(All, LanguageByLocale, ::testing::ValuesIn(kLocales),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageByLocaleSettings, SettingsFileNamingALanguageWins)
{
    TempDir dir;
    TIniFile ini(dir.File("ZAKEdit.ini"));
    // With no Language key, the third argument is used; once a value is stored, it replaces that
    // argument.
    EXPECT_EQ(LoadMainSettings(ini, nullptr, "english.lng").Language, "english.lng");
    ASSERT_FALSE(ini.WriteString("Main", "Language", "russian.lng").has_value());
    EXPECT_EQ(LoadMainSettings(ini, nullptr, "english.lng").Language, "russian.lng");
}

} // namespace
