// The Navigate menu: the jumps and line commands that work on the quest being
// edited, with the keys they have in the editor.
#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TJumpHistory;

class TNavigateMenu final : public QObject {
    Q_OBJECT

public:
    // Fills `menu`; `history` is the program's Back and Forward; `more` are
    // actions of other windows added at the end (Find and Replace in Files).
    TNavigateMenu(QMenu* menu, TJumpHistory* history, const QList<QAction*>& more);

    void ApplyLanguage();
    // Enabled as the active document and the history allow.
    void UpdateActions();

    QAction* actBack;
    QAction* actForward;
    QAction* actDefinition;
    QAction* actReferences;
    QAction* actRename;
    QAction* actComplete;
    QAction* actGoToLine;
    QAction* actNextProblem;
    QAction* actPreviousProblem;
    QAction* actComment;
    QAction* actDuplicate;
    QAction* actMoveUp;
    QAction* actMoveDown;

private:
    QMenu* m_menu;
    TJumpHistory* m_history;
};
