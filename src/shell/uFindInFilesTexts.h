// The interface texts of Find and Replace in Files: the language file's
// wording, or the English one when the file lacks it.
#pragma once

#include <QString>

#include <initializer_list>

enum : int {
    kFindInFilesText = 1506,
    kReplaceInFilesText = 1508,
    kPanelTitle = 1510,
    kStopText = 1511,
    kReplaceCheckedText = 1512,
    kSearchingText = 1513,
    kFoundText = 1514,
    kStoppedText = 1515,
    kScopeText = 1516,
    kReplacedText = 1517,
    kNotReplacedText = 1518,
    kNothingToSearchText = 1519,
    kChangedText = 1520,
    kReadOnlyFileText = 1521,
    kReplacingFilesText = 1522,
    kReplaceStoppedText = 1523,
    kMatchCountText = 3201,   // "N matches", in the summaries
    kFileCountText = 3202,    // "N files" after "in"
    kOfFileCountText = 3203,  // "N files" after "of"
    kUnencodableText = 2112,
    kReadsAsUtf8Text = 2113,
};

// Text `number` of the list above.
QString FindInFilesText(int number);
// Language text `number`, or `fallback` when the language file lacks it.
QString FindInFilesText(int number, const char* fallback);
// The count in words with its plural form in the interface language (one of
// the count texts above).
QString CountText(int number, long long count);
// The format with each "%s" in turn taken by the next value.
QString FillInText(QString format, std::initializer_list<QString> values);
