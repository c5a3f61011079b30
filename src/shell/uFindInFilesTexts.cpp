/*
 * Supplies the texts of Find and Replace in Files. Each number of the list maps to an English
 * wording used when the language file lacks that entry; other numbers go straight to the language
 * table. CountText picks the plural form of a count text, and FillInText fills "%s" placeholders
 * in order.
 */
#include "shell/uFindInFilesTexts.h"

#include "core/untLang.h"

// LangTextOr gives `fallback` when the language file has no entry for `number`.
QString FindInFilesText(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

QString FindInFilesText(int number)
{
    switch (number) {
    case kFindInFilesText: return FindInFilesText(number, "Find &in Files...");
    case kReplaceInFilesText: return FindInFilesText(number, "Replace in File&s...");
    case kPanelTitle: return FindInFilesText(number, "Search results");
    case kStopText: return FindInFilesText(number, "Stop");
    case kReplaceCheckedText: return FindInFilesText(number, "Replace checked");
    case kSearchingText: return FindInFilesText(number, "Searching... %s in %s");
    case kFoundText: return FindInFilesText(number, "%s in %s");
    case kStoppedText: return FindInFilesText(number, "Stopped: %s in %s");
    case kScopeText: return FindInFilesText(number, "Searches the project's files and every open document.");
    case kReplacedText: return FindInFilesText(number, "Replaced %s in %s.");
    case kNotReplacedText: return FindInFilesText(number, "Not replaced:");
    case kNothingToSearchText: return FindInFilesText(number, "There is nothing to search: no project files and no open documents.");
    case kChangedText: return FindInFilesText(number, "\"%s\" has changed since it was searched");
    case kReadOnlyFileText: return FindInFilesText(number, "\"%s\" is read-only");
    case kReplacingFilesText: return FindInFilesText(number, "Replacing... %s of %s");
    case kMatchCountText: return FindInFilesText(number, "%s match|%s matches");
    // Both file counts share one English wording; the language file can word them differently.
    case kFileCountText:
    case kOfFileCountText: return FindInFilesText(number, "%s file|%s files");
    case kReplaceStoppedText: return FindInFilesText(number, "\"%s\": stopped before it was replaced");
    case kUnencodableText:
        return FindInFilesText(number, "\"%s\": a replacement holds characters that Windows-1251 cannot store; the file was left alone");
    case kReadsAsUtf8Text:
        return FindInFilesText(number, "\"%s\": stored in Windows-1251, the new text would read back as other characters "
                            "(its bytes pass for UTF-8); the file was left alone");
    default: break;
    }
    // Numbers outside the list get no fallback.
    return QString::fromStdString(LangText(number));
}

QString CountText(int number, long long count)
{
    // A count text holds its singular and plural forms separated by "|", as in "%s match|%s
    // matches"; PluralText picks the form for `count`.
    return QString::fromStdString(PluralText(FindInFilesText(number).toStdString(), count));
}

QString FillInText(QString format, std::initializer_list<QString> values)
{
    for (const QString& v : values) {
        // Each pass takes the first "%s" left. Surplus values are ignored once none remain, and
        // placeholders beyond the values stay as they are: "%s in %s" with "3 matches" and "2
        // files" gives "3 matches in 2 files".
        const qsizetype at = format.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        format.replace(at, 2, v);
    }
    return format;
}

