/*
 * Fills the Navigate menu with back and forward jumps, quest navigation commands and line edits,
 * all acting on the active editor. One helper creates, connects and adds each action; navigation
 * commands run through the active form's Navigator, line commands through its editor control, both
 * after focusing the editor. ApplyLanguage sets every caption and hint from the language table
 * with English fallbacks, and an idle hook keeps the enabled states current.
 */
#include "shell/uNavigateMenu.h"

#include "core/uHints.h"
#include "core/uIdleUpdate.h"
#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uJumpHistory.h"
#include "documents/uLineEdits.h"
#include "documents/uQuestNavigation.h"
#include "documents/uSynEditControl.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// Null when there is no active document or it is not an editor.
TEditorForm* activeForm()
{
    const auto doc = std::dynamic_pointer_cast<TEditor>(ActiveDocument);
    return doc ? doc->Window : nullptr;
}

// The editor binds these keys itself (they act where the focus is); the
// menu shows them beside the caption without taking them.
QString withKeys(const QString& caption, const QKeySequence& keys)
{
    // QMenu shows the text after the tab as the shortcut column; NativeText gives the key names in
    // the platform's spelling.
    return caption + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
}

} // namespace

// The object is owned by the menu. A null history leaves Back and Forward disabled and inert; the
// actions in `more` are appended after a separator.
TNavigateMenu::TNavigateMenu(QMenu* menu, TJumpHistory* history, const QList<QAction*>& more)
    : QObject(menu), m_menu(menu), m_history(history)
{
    menu->setObjectName(QStringLiteral("mNavigate"));
    // The menu owns each action, and `this` is the connection's context, so the connection ends
    // when this object is destroyed.
    const auto make = [this, menu](const char* name, auto run) {
        auto* a = new QAction(menu);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, run);
        menu->addAction(a);
        return a;
    };
    // Wraps a navigator member function; the result does nothing without an active editor form or
    // without its Navigator.
    const auto navigator = [](void (TQuestNavigator::*fn)()) {
        return [fn] {
            if (TEditorForm* form = activeForm(); form && form->Navigator) {
                // Focus goes to the editor before the command runs.
                form->SynEditor->setFocus();
                (form->Navigator->*fn)();
            }
        };
    };
    // The same for the free line-edit functions, which take the editor control itself.
    const auto lines = [](auto fn) {
        return [fn] {
            if (TEditorForm* form = activeForm()) {
                form->SynEditor->setFocus();
                fn(*form->SynEditor);
            }
        };
    };
    actBack = make("actNavigateBack", [this] {
        if (m_history)
            m_history->Back();
    });
    actForward = make("actNavigateForward", [this] {
        if (m_history)
            m_history->Forward();
    });
    menu->addSeparator();
    actDefinition = make("actGoToDefinition", navigator(&TQuestNavigator::GoToDefinition));
    actReferences = make("actFindReferences", navigator(&TQuestNavigator::FindReferences));
    actRename = make("actRenameLocation", navigator(&TQuestNavigator::RenameLocation));
    actComplete = make("actComplete", navigator(&TQuestNavigator::Complete));
    actGoToLine = make("actGoToLine", navigator(&TQuestNavigator::GoToLine));
    menu->addSeparator();
    actNextProblem = make("actNextProblem", navigator(&TQuestNavigator::NextProblem));
    actPreviousProblem = make("actPreviousProblem", navigator(&TQuestNavigator::PreviousProblem));
    menu->addSeparator();
    actComment = make("actToggleComment", lines([](TSynEditControl& e) { ToggleLineComment(e); }));
    actDuplicate = make("actDuplicateLine", lines([](TSynEditControl& e) { DuplicateSelectionOrLine(e); }));
    actMoveUp = make("actMoveLineUp", lines([](TSynEditControl& e) { MoveSelectedLines(e, true); }));
    actMoveDown = make("actMoveLineDown", lines([](TSynEditControl& e) { MoveSelectedLines(e, false); }));
    if (!more.isEmpty()) {
        menu->addSeparator();
        for (QAction* a : more)
            menu->addAction(a);
    }
    // UpdateActions is registered for idle updates with actBack.
    OnIdleUpdate(actBack, [this] { UpdateActions(); });
    ApplyLanguage();
}

void TNavigateMenu::ApplyLanguage()
{
    const auto set = [](QAction* a, int number, const char* caption, const QKeySequence& keys, int hint,
                        const char* hintText) {
        a->setText(withKeys(QString::fromStdString(LangTextOr(number, caption)), keys));
        SetHint(a, QString::fromStdString(LangTextOr(hint, hintText)));
    };
    // Each caption gets its key text appended, and hint numbers run 20 above their captions: 3051
    // with 3071.
    m_menu->setTitle(QString::fromStdString(LangTextOr(3050, "&Navigate")));
    set(actBack, 3051, "&Back", QKeySequence(Qt::ALT | Qt::Key_Left), 3071, "Return to where you were before the last jump");
    set(actForward, 3052, "&Forward", QKeySequence(Qt::ALT | Qt::Key_Right), 3072, "Go again where Back came from");
    set(actDefinition, 3053, "Go to &Definition", QKeySequence(Qt::Key_F12), 3073,
        "Jump to the head of the location named at the caret");
    set(actReferences, 3054, "Find &References", QKeySequence(Qt::SHIFT | Qt::Key_F12), 3074,
        "List every place that names the location at the caret");
    set(actRename, 3055, "&Rename Location...", QKeySequence(Qt::Key_F2), 3075,
        "Rename the location at the caret everywhere in the quest");
    set(actComplete, 3056, "&Complete", QKeySequence(Qt::CTRL | Qt::Key_Space), 3076,
        "Offer the locations and keywords that complete the word at the caret");
    set(actGoToLine, 3057, "Go to &Line...", QKeySequence(Qt::CTRL | Qt::Key_G), 3077, "Jump to a line by its number");
    set(actNextProblem, 3058, "&Next Problem", QKeySequence(Qt::Key_F8), 3078, "Jump to the next problem of the quest");
    set(actPreviousProblem, 3059, "&Previous Problem", QKeySequence(Qt::SHIFT | Qt::Key_F8), 3079,
        "Jump to the previous problem of the quest");
    set(actComment, 3060, "Toggle Co&mment", QKeySequence(Qt::CTRL | Qt::Key_Slash), 3080,
        "Comment or uncomment the selected lines");
    set(actDuplicate, 3061, "D&uplicate", QKeySequence(Qt::CTRL | Qt::Key_D), 3081,
        "Duplicate the selection or the caret's line");
    set(actMoveUp, 3062, "Move Line U&p", QKeySequence(Qt::ALT | Qt::Key_Up), 3082, "Move the selected lines up");
    set(actMoveDown, 3063, "Move Line Do&wn", QKeySequence(Qt::ALT | Qt::Key_Down), 3083, "Move the selected lines down");
}

void TNavigateMenu::UpdateActions()
{
    // Every command but Back and Forward needs an editor; those two depend only on the history.
    const bool editor = activeForm() != nullptr;
    for (QAction* a : {actDefinition, actReferences, actRename, actComplete, actGoToLine, actNextProblem,
                       actPreviousProblem, actComment, actDuplicate, actMoveUp, actMoveDown})
        a->setEnabled(editor);
    // A null history disables both.
    actBack->setEnabled(m_history && m_history->CanGoBack());
    actForward->setEnabled(m_history && m_history->CanGoForward());
}
