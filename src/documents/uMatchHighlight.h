// Every match of the current search text marked in a document's editor with
// an indicator, and the number of matches and of the current one for the
// status bar. The marks follow edits until they are cleared (Escape).
#pragma once

// moc cannot read the C++20 library headers the model pulls in.
#ifndef Q_MOC_RUN
#include "documents/uSearchEngine.h"
#endif

#include <QObject>
#include <QString>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QTimer;
class TSynEditControl;

class TMatchHighlight : public QObject {
    Q_OBJECT

public:
    // The indicator number the marks use.
    static constexpr int kIndicator = 18;

    // The editor's highlight, made on first use and owned by the editor.
    static TMatchHighlight& For(TSynEditControl& editor);

    // Marks every match of `text` (MatchCase, WholeWord and RegularExpression
    // of the options count). An empty text, or a regular expression that
    // does not compile, clears the marks.
    void Show(const std::string& text, TSynSearchOptions options);
    // Marks the matches of the program's current search settings.
    void ShowSearchSettings();
    void Clear();

    bool IsActive() const { return m_active; }
    int Count() const { return static_cast<int>(m_matches.size()); }
    // The match the selection or caret stands on, from 1; 0 when none.
    int CurrentNumber() const;
    // The matches as byte ranges [start, end) of the text, in order.
    const std::vector<std::pair<size_t, size_t>>& Matches() const { return m_matches; }
    // "Match 3 of 12", "12 matches", or empty while nothing is marked.
    QString StatusText() const;

private:
    explicit TMatchHighlight(TSynEditControl* editor);
    void recompute();
    void report();

    TSynEditControl* m_editor;
    QTimer* m_refresh;
    bool m_active = false;
    std::string m_text;
    TSynSearchOptions m_options;
    std::vector<std::pair<size_t, size_t>> m_matches;
};
