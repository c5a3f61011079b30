// Back and Forward along the jumps: every jump (to a definition, a line, a
// problem, a list entry, a map node) goes through ShowLineNearTop, which
// tells the history where the caret was before, so Back returns there, across
// files.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <vector>

class QsciScintillaBase;

class TJumpHistory {
public:
    // Follows which editor has the focus: a jump into another file moves the
    // focus there before it is made, and Back must return to the editor left.
    TJumpHistory();
    ~TJumpHistory();
    TJumpHistory(const TJumpHistory&) = delete;
    TJumpHistory& operator=(const TJumpHistory&) = delete;

    // A jump to `line` of `target` is about to be made: the place the user is
    // at (the focused editor's caret, else the target's own) goes on the Back
    // list and Forward is emptied. Jumps made by Back and Forward are not noted.
    void Jumped(QsciScintillaBase& target, int line);
    // Returns to the place before the last jump (opening its file again when
    // it was closed); false when there is none.
    bool Back();
    bool Forward();
    bool CanGoBack() const { return !m_back.empty(); }
    bool CanGoForward() const { return !m_forward.empty(); }
    void Clear();

    static constexpr size_t kMaxPlaces = 100;

private:
    struct Place {
        QPointer<QsciScintillaBase> editor;
        QString path; // the editor's file, to open it again once closed
        int line = 0;
    };
    Place here(QsciScintillaBase* fallback) const;
    bool go(std::vector<Place>& from, std::vector<Place>& to);
    static void push(std::vector<Place>& places, Place place);

    std::vector<Place> m_back;
    std::vector<Place> m_forward;
    void focused(QsciScintillaBase* editor);

    QPointer<QsciScintillaBase> m_last; // where the last jump went
    QPointer<QsciScintillaBase> m_current; // the editor that has (or last had) the focus
    QPointer<QsciScintillaBase> m_previous; // the one before it
    int m_previousLine = 0;
    bool m_arrived = false; // m_current got the focus and its caret has not moved since
    QMetaObject::Connection m_focus;
    QMetaObject::Connection m_caret;
    bool m_going = false;
};
