/*
 * Holds the language table: numbered interface texts read from a language file, looked up by key,
 * plus a keyword list taken from the lines after a marker. LoadLanguage fills LangLines, or leaves
 * it empty with LangLoaded false when the file name, the file or the read fails; every lookup then
 * returns the empty text. The free functions go through the global LanguageTable and fall back to
 * given wording. PluralText picks one of up to three "|"-separated forms by the count and fills in
 * the number.
 */
#include "core/untLang.h"

#include "core/uAppFolder.h"
#include "core/uCodePage.h"
#include "core/uUtils.h"

#include <filesystem>

TLang* LanguageTable = nullptr;
std::string LanguageFileName = "russian.lng";

TLang::TLang() { LoadLanguage(); }

void TLang::LoadLanguage()
{
    // Cleared first, so a failed reload leaves no texts of the previous language behind.
    LangLines.clear();
    if (!IsLanguageFileName(LanguageFileName)) {
        LangLoaded = false;
        return;
    }
    const std::string path = LanguageFolder() + LanguageFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        LangLoaded = false;
        return;
    }
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines)) {
        LangLoaded = false;
        return;
    }
    LangLines = std::move(lines);
    LangLoaded = true;
}

// The first line whose text before "=" (or whole text, if it has none) trims to the key wins, and
// its trimmed remainder is returned; for example " 321 = Select " under key "321" gives "Select".
// A matching line without "=" gives the empty text, as no match does.
std::string TLang::LookupKey(std::string_view key) const
{
    const std::string_view wanted = TrimView(key);
    if (!LangLoaded || wanted.empty())
        return {};
    for (const std::string& line : LangLines) {
        const size_t eq = line.find('=');
        const std::string_view lineKey =
            TrimView(std::string_view(line).substr(0, eq == std::string::npos ? line.size() : eq));
        if (lineKey == wanted)
            return eq == std::string::npos ? std::string() : Trim(std::string_view(line).substr(eq + 1));
    }
    return {};
}

std::string TLang::LangText(int number) const { return LookupKey(std::to_string(number)); }

void TLang::BuildKeywordList()
{
    // Lines after the first "[ZAKL]" line, each trimmed, become the keywords; the marker line
    // itself is left out.
    size_t first = 0; // every line when there is no marker
    for (size_t i = 0; i < LangLines.size(); ++i) {
        if (SameTextAscii(LangLines[i], "[ZAKL]")) {
            first = i + 1;
            break;
        }
    }
    LangKeywords.clear();
    for (size_t i = first; i < LangLines.size(); ++i)
        LangKeywords.push_back(Trim(LangLines[i]));
}

std::string LangText(int number)
{
    return LanguageTable ? LanguageTable->LangText(number) : std::string();
}

std::string LangTextOr(int number, std::string_view fallback)
{
    std::string text = LangText(number);
    return text.empty() ? std::string(fallback) : text;
}

bool IsLanguageFileName(std::string_view name)
{
    // The 3-character view includes the NUL byte, so a name containing a slash, a backslash or NUL
    // is refused, as is "../x.lng".
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string PluralText(std::string_view forms, long long count)
{
    // An empty forms text still gives one empty form, so form[which] always exists.
    std::vector<std::string_view> form;
    for (size_t start = 0;;) {
        const size_t bar = forms.find('|', start);
        form.push_back(forms.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // Negating in unsigned arithmetic gives the magnitude even for the most negative count; the
    // shown number keeps its sign.
    const unsigned long long n = count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    size_t which = 0;
    // Two forms: 1 takes the first, anything else, 0 included, the second. One form leaves which
    // at 0.
    if (form.size() == 2) {
        which = n == 1 ? 0 : 1;
    } else if (form.size() >= 3) {
        // Worked cases: 22 gives last 2, lastTwo 22, form 1; 12 gives lastTwo 12, form 2; 111
        // gives lastTwo 11, form 2. Forms beyond the third are never chosen.
        const unsigned long long last = n % 10, lastTwo = n % 100;
        which = last == 1 && lastTwo != 11                                   ? 0
                : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? 1
                                                                            : 2;
    }
    return FormatText(form[which], std::to_string(count));
}

std::string PluralTextOr(int number, std::string_view fallback, long long count)
{
    return PluralText(LangTextOr(number, fallback), count);
}
