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

// True for a plain file name: not empty, no folder part, not "." or "..". The
// name comes from the settings file, so one that could reach outside the
// language folder is treated as a missing file.
bool IsLanguageFileName(std::string_view name);
