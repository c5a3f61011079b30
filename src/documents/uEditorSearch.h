// Search and replace in a document window: the editor control's
// FindAndReplace over a QScintilla buffer, and the window's search operations
// with their dialogs and the replace confirmation.
#pragma once

#include "documents/uSearchEngine.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QsciScintilla;
class QWidget;

// The replace confirmation for one match: the search text, the replacement
// text as given, and the match's line and column, both from 1 (the column in
// characters). Answers what to do with the match.
using TReplaceTextEvent = std::function<TReplaceAction(const QString& searchText, const QString& replaceText,
                                                       int line, int column)>;

// The editor control's search and replace: the search engine run over the
// editor's lines with its caret and selection. Each match taken is selected,
// with the caret at its end (forwards) or start (backwards), and its line is
// scrolled to the middle of the view when it is out of view. Replacements are
// made in the buffer as they are decided, all inside one undo action. While
// Prompt is set, onReplaceText decides each replacement (none: replace).
// Returns the number of matches handled; a pattern that does not compile or
// cannot be matched leaves its message in `error`.
// A run that lasts longer than the progress delay (time spent in
// confirmations aside) goes on under a progress dialog with a Cancel button
// (TSearchProgressDialog, shown through UserPrompts().execDialog); a run
// that spends more than the time limit matching stops with its outcome's
// `stopped` set. `scope`: see TSearchRequest::scope. `outcome`: when given,
// receives the whole outcome.
int FindAndReplace(QsciScintilla& editor, std::string_view searchText, std::string_view replaceText,
                   TSynSearchOptions options, const TReplaceTextEvent& onReplaceText = {},
                   std::string* error = nullptr, const TSearchSelection* scope = nullptr,
                   TSearchOutcome* outcome = nullptr);

// How long a run goes on before it shows its progress, and how long it may
// spend matching in all. Tests shorten them; each returns the value it replaces.
std::chrono::milliseconds SetSearchProgressDelay(std::chrono::milliseconds delay);
std::chrono::milliseconds SetSearchTimeLimit(std::chrono::milliseconds limit);

// Shows a short message about a search in the main window's status bar (as a
// status tip sent to `window`, which passes it on to its top-level window).
void ShowSearchStatus(QWidget* window, const QString& text);

// The sound of a search that finds nothing (QApplication::beep). Tests put
// their own here; returns the one it replaces. An empty function restores the default.
std::function<void()> SetSearchBeep(std::function<void()> beep);

// What a window remembers between the runs of a "Selected text only" series:
// the selection the series started in, and the match the last run selected.
// A run whose selection is still that match keeps to the remembered selection.
struct TSearchSeries {
    std::optional<TSearchSelection> scope;
    std::optional<TSearchSelection> lastFound;
};

// The search operations of one document window. The window keeps the
// ContinueFromCaret flag; everything else lives in SearchSettings.
class TEditorSearch {
public:
    // window: owns the dialogs and gives the rectangle the confirmation is
    // placed in; editor: the window's editor control.
    // series: the window's memory of a "Selected text only" series (none:
    // every run takes the selection as it finds it).
    TEditorSearch(QWidget* window, QsciScintilla* editor, bool& continueFromCaret,
                  TSearchSeries* series = nullptr);

    // The search or replace dialog, filled from SearchSettings; after OK the
    // settings take its values and the search runs.
    void ShowSearchDialog(bool replace);
    // One run with the stored settings. Afterwards the window continues from
    // the caret, so repeated runs move on from match to match.
    void RunSearch(bool replace, bool backwards);
    // Searches for `text` with the other settings as stored; the history stays.
    void SearchForText(const QString& text);
    // The replace confirmation: skips without asking when the texts are
    // equal, otherwise asks next to the match.
    TReplaceAction SynEditorReplaceText(const QString& searchText, const QString& replaceText, int line,
                                        int column);

private:
    QWidget* m_window;
    QsciScintilla* m_editor;
    bool& m_continueFromCaret;
    bool m_regularExpression = false; // of the run in progress
    TSearchSeries m_ownSeries;
    TSearchSeries& m_series;
};

// The message shown for a regular expression that cannot be used.
QString SearchErrorText(const std::string& error);
