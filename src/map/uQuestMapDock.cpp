/*
 * Builds the map's dock in the main window and wires it to the rest of the program. The
 * constructor makes the dock, the panel inside it and a controller that drives the panel. It
 * connects the dock's visibility and the application's focus changes to the controller, so the
 * controller follows documents only while the map is shown. ProgramQuestMapHost fills the
 * controller's host with lambdas over the program's global document list and editor services.
 * Through them the controller finds the active editor or a file's editor, or opens a file, without
 * knowing the document classes.
 */
#include "map/uQuestMapDock.h"

#include "core/uAppFolder.h"
#include "core/uIniFile.h"
#include "core/uSameFile.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapSync.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>

// Members are initialised in declaration order. The panel needs the dock as parent and the
// controller needs the panel, so m_dock, m_panel and m_controller must stay declared in that
// order. The toggle is the dock's own toggleViewAction, so checking it shows or hides the dock.
TQuestMapDock::TQuestMapDock(QMainWindow& window, TQuestMapHost host)
    : QObject(&window)
    , m_dock(new QDockWidget(&window))
    , m_panel(new TQuestMapPanel(m_dock))
    , m_controller(new TQuestMapController(m_panel, std::move(host), this))
    , m_toggle(m_dock->toggleViewAction())
{
    m_dock->setObjectName(QStringLiteral("QuestMapDock"));
    m_dock->setWidget(m_panel);
    m_dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
    // Starts hidden; the visibilityChanged handler below activates the controller once the user
    // shows it.
    m_dock->hide();
    m_toggle->setObjectName(QStringLiteral("actViewMap"));
    m_toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // WindowShortcut lets Ctrl+M work whichever widget of the window has the focus.
    m_toggle->setShortcutContext(Qt::WindowShortcut);

    connect(m_dock, &QDockWidget::visibilityChanged, m_controller, [this, &window](bool visible) {
        // Shown for the first time in a wide window, the map takes a third of it.
        if (visible && !m_sized && !m_dock->isFloating()) {
            // Set before the width test, so the width is chosen at most once even when the window
            // is too narrow to resize. For example, a 1500-wide window asks for 500 when the dock
            // is narrower.
            m_sized = true;
            const int wanted = window.width() / 3;
            if (window.width() >= 900 && m_dock->width() < wanted)
                window.resizeDocks({m_dock}, {wanted}, Qt::Horizontal);
        }
        // Every show and hide reaches the controller; hidden, it stops its pending rebuild.
        m_controller->setActive(visible);
    });
    // The neighbourhood view is remembered from one session to the next.
    QAction* neighbourhood = m_panel->neighbourhoodAction();
    // The controller already listens to this action from its own constructor, but it is not active
    // yet, so restoring the state rebuilds nothing. The write-back connection is made afterwards,
    // so the restored value is not written again.
    neighbourhood->setChecked(TIniFile(SettingsFileName()).ReadBool("Map", "Neighbourhood", false));
    connect(neighbourhood, &QAction::toggled, this, [](bool on) {
        TIniFile ini(SettingsFileName());
        (void)ini.WriteBool("Map", "Neighbourhood", on);
    });
    // The active document changes with the focus (a click into another tab's
    // editor, a tab switch, a file opened): look once the change has settled.
    connect(qApp, &QApplication::focusChanged, m_controller, [this] {
        // The zero-delay timer runs after the focus change has finished. The controller returns
        // early when the active editor did not change, so frequent focus changes cost little.
        QTimer::singleShot(0, m_controller, [c = m_controller] { c->activeDocumentChanged(); });
    });
    ApplyLanguage();
}

TQuestMapDock::~TQuestMapDock() = default;

void TQuestMapDock::ApplyLanguage()
{
    const QString caption = MapText(1600, "Map");
    // The caption may hold an '&' mnemonic for the menu, which a dock title would show literally.
    m_dock->setWindowTitle(QString(caption).remove(QLatin1Char('&')));
    m_toggle->setText(caption);
    m_toggle->setStatusTip(MapText(1601, "Show the map of the quest's locations and links"));
    m_panel->ApplyLanguage();
}

namespace {

std::shared_ptr<TEditor> activeEditorDocument()
{
    return std::dynamic_pointer_cast<TEditor>(ActiveDocument);
}

// A linear search over the open documents for the first editor document whose path names the same
// file. It gives none for an empty path or when there is no document factory.
TSynEditControl* editorOf(const QString& path)
{
    if (path.isEmpty() || !DocumentFactory)
        return nullptr;
    for (int i = 0; i < DocumentFactory->GetCount(); ++i) {
        const auto doc = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i));
        if (doc && doc->Window && !doc->FilePath.isEmpty() && SameFile(doc->FilePath, path))
            return doc->Window->SynEditor;
    }
    return nullptr;
}

} // namespace

TQuestMapHost ProgramQuestMapHost(TDocumentQuest* quest)
{
    TQuestMapHost host;
    host.Quest = quest;
    host.ActiveEditor = []() -> QsciScintilla* {
        const auto doc = activeEditorDocument();
        return doc && doc->Window ? doc->Window->SynEditor : nullptr;
    };
    host.EditorOf = [](const QString& path) -> QsciScintilla* { return editorOf(path); };
    // Gives none when the program has no opener. Otherwise the file is opened and its editor is
    // then searched like any other, so a failed open also gives none.
    host.OpenFile = [](const QString& path) -> QsciScintilla* {
        if (!EditorServices().OpenDocumentFile)
            return nullptr;
        EditorServices().OpenDocumentFile(path);
        return editorOf(path);
    };
    return host;
}
