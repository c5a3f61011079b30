/*
 * Reads and writes section Main of a TIniFile as a TMainSettings, gathering every unreadable
 * colour or language value into one warning, and picks a default language file from a locale name
 * by looking for matching files in the language folder.
 */
#include "core/uSettings.h"

#include "core/untLang.h"
#include "core/uUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

constexpr const char* kMain = "Main";

} // namespace

TMainSettings LoadMainSettings(const TIniFile& ini, std::string* warning, const std::string& defaultLanguage)
{
    TMainSettings s;
    s.Language = defaultLanguage;
    s.Left = ini.ReadInteger(kMain, "Left", 0);
    s.Top = ini.ReadInteger(kMain, "Top", 0);
    s.Width = ini.ReadInteger(kMain, "Width", 0);
    s.Height = ini.ReadInteger(kMain, "Height", 0);
    s.Maximized = ini.ReadBool(kMain, "Maximized", false);
    s.ShowStatusbar = ini.ReadBool(kMain, "ShowStatusbar", true);
    s.WordWrap = ini.ReadBool(kMain, "WordWrap", true);

    std::vector<std::string> problems;
    bool unreadable = false;
    s.BGColor = ini.ReadColor(kMain, "BGColor", clWhite, &unreadable);
    if (unreadable)
        problems.push_back("BGColor=" + ini.ReadString(kMain, "BGColor", "") +
                           " is not a colour; white is used");
    s.KWColor = ini.ReadColor(kMain, "KWColor", clBlack, &unreadable);
    if (unreadable)
        problems.push_back("KWColor=" + ini.ReadString(kMain, "KWColor", "") +
                           " is not a colour; black is used");

    // A missing key yields defaultLanguage, which is then checked like any other value; an empty
    // value is neither taken nor reported, so s.Language keeps the default set above.
    const std::string language = ini.ReadString(kMain, "Language", defaultLanguage);
    if (IsLanguageFileName(language))
        s.Language = language;
    else if (!language.empty())
        problems.push_back("Language=" + language + " is not a language file name; " +
                           defaultLanguage + " is used");

    if (warning) {
        // Cleared even when every key read well, so a reused string never carries an earlier
        // message; two bad colours give a heading line and two lines, each ending with a period.
        warning->clear();
        if (!problems.empty()) {
            *warning = "Some settings in " + ini.FileName() + " cannot be read:";
            for (const std::string& p : problems)
                *warning += "\n" + p + ".";
        }
    }
    return s;
}

TIniError SaveMainSettings(TIniFile& ini, const TMainSettings& s)
{
    // A set TIniError is returned at once, so the keys after a failed write stay as they were in
    // the file.
    if (auto e = ini.WriteInteger(kMain, "Left", s.Left)) return e;
    if (auto e = ini.WriteInteger(kMain, "Top", s.Top)) return e;
    if (auto e = ini.WriteInteger(kMain, "Width", s.Width)) return e;
    if (auto e = ini.WriteInteger(kMain, "Height", s.Height)) return e;
    if (auto e = ini.WriteBool(kMain, "Maximized", s.Maximized)) return e;
    if (auto e = ini.WriteBool(kMain, "ShowStatusbar", s.ShowStatusbar)) return e;
    if (auto e = ini.WriteBool(kMain, "WordWrap", s.WordWrap)) return e;
    if (auto e = ini.WriteColor(kMain, "BGColor", s.BGColor)) return e;
    if (auto e = ini.WriteColor(kMain, "KWColor", s.KWColor)) return e;
    if (s.Language.empty())
        return std::nullopt;
    return ini.WriteString(kMain, "Language", s.Language);
}

std::string LanguageForLocale(std::string_view localeName, const std::string& languageFolder)
{
    // "ll_CC.codeset@modifier": the codeset and modifier say nothing of the language.
    std::string name(localeName.substr(0, localeName.find_first_of(".@")));
    // Hyphenated names such as "de-AT" become "de_AT", so both spellings find the same file.
    std::replace(name.begin(), name.end(), '-', '_');
    // "de_AT.UTF-8" gives name "de_AT" and language "de"; a name without "_" such as "C" gives the
    // whole name for both.
    const std::string language = name.substr(0, name.find('_'));
    std::error_code ec;
    // The full locale name is tried before the bare language, so de_AT.lng wins over de.lng; the
    // error_code overload keeps a missing folder from throwing.
    for (const std::string& candidate : {name, language}) {
        const std::string file = candidate + ".lng";
        if (!candidate.empty() && IsLanguageFileName(file)
            && std::filesystem::is_regular_file(languageFolder + file, ec))
            return file;
    }
    std::string lower = language;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the language part is lowercased, so "RU_ru" also maps to russian.lng, while "C" becomes
    // "c" and gets english.lng.
    return lower == "ru" ? "russian.lng" : "english.lng";
}
