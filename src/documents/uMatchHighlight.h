// Every match of the current search text counted, and marked with an
// indicator in the part of a document's editor that is in view, with the
// number of matches and of the current one for the status bar. The marks and
// the count follow edits until they are cleared (Escape).
//
// Matches never cross a line break, so after an edit only the lines it
// touched are searched again; the matches behind them move by the edit's
// length. Only the lines in view (and a margin around them) carry marks;
// more are marked as the view scrolls or grows.
//
// With a scope (the selection "Selected text only" keeps to), only the
// matches inside it are counted and marked; the scope moves and grows with
// the edits made before and inside it.
#pragma once

// moc cannot read the C++20 library headers the model pulls in.
#ifndef Q_MOC_RUN
#include "documents/uSearchEngine.h"
#endif
#include "documents/uChangedStretch.h"

#include <QObject>
#include <QString>

#include <optional>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTimer;
class TSynEditControl;

class TMatchHighlight : public QObject {
    Q_OBJECT

public:
    // The indicator number the marks use.
    static constexpr int kIndicator = 18;
    // Lines above and below the view that are marked with it.
    static constexpr int kMarginLines = 200;

    // The editor's highlight, made on first use and owned by the editor.
    static TMatchHighlight& For(TSynEditControl& editor);

    // Finds every match of `text` (MatchCase, WholeWord and RegularExpression
    // of the options count) and marks those in view. An empty text, or a
    // regular expression that does not compile, clears the marks. The same
    // text and options again only bring the matches up to date (Refresh).
    // A scope limits the matches to those inside it.
    void Show(const std::string& text, TSynSearchOptions options,
              const std::optional<TSearchSelection>& scope = std::nullopt);
    // Shows the matches of the program's current search settings: with
    // "Selected text only", those inside `scope` (none: the whole text).
    void ShowSearchSettings(const std::optional<TSearchSelection>& scope = std::nullopt);
    void Clear();
    // Searches again the lines changed since the last search and marks the
    // view anew; done on its own once typing pauses.
    void Refresh();

    bool IsActive() const { return m_active; }
    int Count() const { return static_cast<int>(shown().size()); }
    // The match the selection or caret stands on, from 1; 0 when none.
    int CurrentNumber() const;
    // The matches as byte ranges [start, end) of the text, in order.
    const std::vector<std::pair<size_t, size_t>>& Matches() const { return shown(); }
    // "Match 3 of 12", "12 matches", or empty while nothing is marked.
    QString StatusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Finds the places in a text where a match may start or stand: lines
    // without one are not searched.
    struct TCandidates {
        std::string needle;             // the text, when every match is it
        std::string bytes;              // else bytes each line with a match holds
        std::vector<size_t> nextByte;   // per byte, its next place in the part
        void startPart();
        // A place in [pos, limit) of a line that may hold a match, at or
        // before every match from pos on; npos when there is none.
        size_t next(std::string_view text, size_t pos, size_t limit);
    };
    TCandidates candidatesFor() const;

    // The part of the text the matches are kept to: bytes [from, to), or with
    // columns, characters [leftChar, rightChar) of lines firstLine..lastLine.
    struct TScope {
        size_t from = 0;
        size_t to = 0;
        bool columns = false;
        int firstLine = 0;
        int lastLine = 0;
        int leftChar = 0;
        int rightChar = 0;
    };

    explicit TMatchHighlight(TSynEditControl* editor);
    const std::vector<std::pair<size_t, size_t>>& shown() const { return m_scope ? m_inScope : m_matches; }
    std::optional<TScope> scopeOf(const TSearchSelection& selection) const;
    // The scope after an edit at `position` that removes `removed` bytes
    // holding `removedLines` line breaks and inserts `inserted` bytes holding
    // `insertedLines`.
    void moveScope(size_t position, size_t removed, size_t inserted, int removedLines, int insertedLines);
    // The matches inside the scope, from all of them.
    void applyScope();
    void searchAll();
    void searchChanged();
    // Appends the matches of the lines in [from, to) of the text (from at a
    // line start, to at a line end or the text's end) to `out`.
    void search(size_t from, size_t to, std::vector<std::pair<size_t, size_t>>& out);
    bool editsReported() const;
    // Marks the matches in and around the view; `always`: also when the view
    // lies inside the lines marked last.
    void markView(bool always);
    void clearMarks();
    void report();

    TSynEditControl* m_editor;
    QTimer* m_refresh;
    bool m_active = false;
    std::string m_text;
    TSynSearchOptions m_options;
    TSearchPattern m_pattern;
    std::vector<std::pair<size_t, size_t>> m_matches; // every match of the text
    std::optional<TScope> m_scope;
    std::optional<TSearchSelection> m_scopeSelection; // as given, to tell a new one
    std::vector<std::pair<size_t, size_t>> m_inScope;
    // The lines that carry marks, or -1 when none do.
    int m_markedFirst = -1;
    int m_markedLast = -1;
    // What edits changed since the text the matches were found in.
    TChangedStretch m_changed;
};
