// Section Main of the settings file: the main window's placement, its two
// colours, the status bar and the language file.
#pragma once

#include "core/uColor.h"
#include "core/uIniFile.h"

#include <string>
#include <string_view>

struct TMainSettings {
    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 431;

    int Left = 0;
    int Top = 0;
    int Width = 0;  // right minus left of the normal placement; 0 when unknown
    int Height = 0;
    bool Maximized = false;
    bool ShowStatusbar = true;
    bool WordWrap = true; // whether documents open with word wrap on
    TColor BGColor = clWhite;
    TColor KWColor = clBlack;
    // Empty when the user never chose one: the locale decides, and nothing is
    // written (see SaveMainSettings).
    std::string Language = "russian.lng";

    // The stored bounds apply only when both width and height are positive.
    bool HasStoredSize() const { return Width > 0 && Height > 0; }

    bool operator==(const TMainSettings&) const = default;
};

// Reads section Main; missing or unreadable keys take their defaults. When a
// colour text cannot be read, or the language file name is not a plain file
// name, the default is used and *warning (when passed) gets one message that
// names every such key, for the user interface to show once.
// A missing Language key gives `defaultLanguage` (see LanguageForLocale).
TMainSettings LoadMainSettings(const TIniFile& ini, std::string* warning = nullptr,
                               const std::string& defaultLanguage = "russian.lng");

// Writes every key of section Main in the order Left, Top, Width, Height,
// Maximized, ShowStatusbar, WordWrap, BGColor, KWColor, Language (Language
// only when not empty: a language the locale picked is not pinned). Stops at
// the first failed write and returns its error; the keys after it are not
// written.
[[nodiscard]] TIniError SaveMainSettings(TIniFile& ini, const TMainSettings& settings);

// The language file to use when no settings file names one, for a locale name
// such as "ru_RU", "de_AT.UTF-8" or "C": "<ll_CC>.lng" or "<ll>.lng" when the
// language folder holds such a file (a file per locale can be dropped in),
// else russian.lng for Russian and english.lng for every other locale.
std::string LanguageForLocale(std::string_view localeName, const std::string& languageFolder);
