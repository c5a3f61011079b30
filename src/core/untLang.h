// The language table: numbered interface texts and the quest keywords, read
// from data/languages/<LanguageFileName> under the program folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TLang {
public:
    TLang(); // loads LanguageFileName at once

    bool LangLoaded = false;
    std::vector<std::string> LangLines;    // every line of the file, UTF-8
    std::vector<std::string> LangKeywords; // filled by BuildKeywordList

    void LoadLanguage();
    std::string LookupKey(std::string_view key) const;
    std::string LangText(int number) const;
    void BuildKeywordList();
};

// The one language table of the program; null before start-up creates it.
extern TLang* LanguageTable;
// File name (no folder) of the current language file; "russian.lng" by default.
extern std::string LanguageFileName;

// Language text N of LanguageTable, or the empty text when there is no table.
std::string LangText(int number);
// Language text N, or `fallback` (the English wording) when the table has none.
std::string LangTextOr(int number, std::string_view fallback);

// A count in words of the interface language. `forms` is a text of the
// language file: its forms separated by "|", each with "%s" where the number
// goes. The number of forms gives the language's rule: one form is taken for
// every count; two are one and many ("%s file|%s files"); three are one, few
// and many as in Russian (1, 21 file; 2-4, 22-24 "файла"; 0, 5-20, 25 "файлов").
std::string PluralText(std::string_view forms, long long count);
// PluralText of language text `number`, or of `fallback` when the table has none.
std::string PluralTextOr(int number, std::string_view fallback, long long count);

// True for a plain file name: not empty, no folder part, not "." or "..". The
// name comes from the settings file, so one that could reach outside the
// language folder is treated as a missing file.
bool IsLanguageFileName(std::string_view name);
