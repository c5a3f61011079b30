/*
 * Gathers what Find and Replace in Files search and wires the two commands into the main window.
 * GatherRunSources lists the active quest's files and the project's files first, each reached once
 * by its canonical path and taken from an open document when one holds it, then appends the open
 * documents no file claimed. TFindInFiles creates the two actions, the hidden results dock and a
 * status-bar label that EditorServices().ShowSearchStatus writes to. Execute seeds the dialog with
 * a one-line selection, stores its settings, and hands the request and the sources to the panel.
 */
#include "shell/uFindInFilesCommands.h"

#include "core/uAsk.h"
#include "core/uHints.h"
#include "core/uPathCompare.h"
#include "core/uSameFile.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentQuest.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSaveAll.h"
#include "documents/uSynEditControl.h"
#include "shell/dlgFindInFiles.h"
#include "shell/uFindInFilesTexts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>

#include <algorithm>

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A file as a run names it: its absolute path with "." and ".." gone (the
// spelling shown). Whether two names are one file is SameFile's to say.
std::string runPath(const QString& path) { return LocalPath(QDir::cleanPath(QFileInfo(path).absoluteFilePath())); }

// Null when the document is not an editor.
TEditor* editorOf(const std::shared_ptr<IDocument>& doc) { return dynamic_cast<TEditor*>(doc.get()); }

} // namespace

std::vector<TRunSource> GatherRunSources()
{
    std::vector<TRunSource> sources;
    // Only documents with a window take part; one without a window is neither matched nor listed.
    std::vector<std::shared_ptr<IDocument>> documents;
    for (const std::shared_ptr<IDocument>& doc : OpenDocuments())
        if (doc && doc->HasWindow())
            documents.push_back(doc);
    // used marks documents already turned into a source, so no document is listed twice.
    std::vector<bool> used(documents.size(), false);
    auto documentSource = [&](size_t i) {
        TRunSource s;
        s.source.isDocument = true;
        // An unnamed document gets an empty path and its window title; a named one is titled by
        // its cleaned path.
        s.source.path = documents[i]->GetFileName().isEmpty() ? std::string() : runPath(documents[i]->GetFileName());
        s.source.title = s.source.path.empty() ? documents[i]->GetTitle().toStdString() : s.source.path;
        // The text stays where the editor holds it: the panel reads it there.
        s.document = documents[i];
        used[i] = true;
        return s;
    };
    // One file reached by two names (a linked folder, "..") is searched once.
    std::vector<std::string> seen;
    // The active quest's files (main file first, then the files it includes),
    // the project's files, then the other open documents.
    QStringList questFiles;
    // Both lists come from optional services, either of which may be absent; they are concatenated
    // and duplicates are dropped below.
    if (EditorServices().Quest)
        questFiles = EditorServices().Quest->QuestFiles();
    if (EditorServices().QuestFiles)
        questFiles += EditorServices().QuestFiles();
    {
        for (const QString& file : questFiles) {
            // Blank entries are skipped.
            if (file.trimmed().isEmpty())
                continue;
            const std::string path = runPath(file);
            // Duplicates are judged by the canonical identity while the source keeps the spelling
            // from runPath; "a/../b.txt" and "b.txt" in one folder give one identity, so only the
            // first is listed.
            const std::string identity = CanonicalPath(path);
            if (std::find(seen.begin(), seen.end(), identity) != seen.end())
                continue;
            seen.push_back(identity);
            size_t i = 0;
            for (; i < documents.size(); ++i)
                if (!used[i] && !documents[i]->GetFileName().isEmpty() && SameFile(documents[i]->GetFileName(), identity))
                    break;
            if (i < documents.size()) {
                sources.push_back(documentSource(i));
                continue;
            }
            // With no open document for it, the file on disk is searched: its path and title are
            // both the cleaned path, and isDocument keeps its default.
            TRunSource s;
            s.source.path = path;
            s.source.title = path;
            sources.push_back(std::move(s));
        }
    }
    // Remaining documents follow in OpenDocuments order, unnamed ones and files outside the quest
    // included.
    for (size_t i = 0; i < documents.size(); ++i)
        if (!used[i])
            sources.push_back(documentSource(i));
    return sources;
}

// The object is owned by the window, and the actions are added to the window so their shortcuts
// work even when menu is null.
TFindInFiles::TFindInFiles(QMainWindow* window, QMenu* menu) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("FindInFiles"));
    actFindInFiles = new QAction(window);
    actFindInFiles->setObjectName(QStringLiteral("actFindInFiles"));
    actFindInFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    actReplaceInFiles = new QAction(window);
    actReplaceInFiles->setObjectName(QStringLiteral("actReplaceInFiles"));
    actReplaceInFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    window->addAction(actFindInFiles);
    window->addAction(actReplaceInFiles);
    if (menu) {
        menu->addSeparator();
        menu->addAction(actFindInFiles);
        menu->addAction(actReplaceInFiles);
    }
    connect(actFindInFiles, &QAction::triggered, this, [this] { Execute(false); });
    connect(actReplaceInFiles, &QAction::triggered, this, [this] { Execute(true); });

    // The panel starts docked at the bottom and hidden; Execute shows it.
    Panel = new TFindResultsPanel(window);
    window->addDockWidget(Qt::BottomDockWidgetArea, Panel);
    Panel->hide();

    MatchStatus = new QLabel(window->statusBar());
    MatchStatus->setObjectName(QStringLiteral("MatchStatus"));
    window->statusBar()->addPermanentWidget(MatchStatus);
    // The QPointer makes the callback do nothing once the label is destroyed; the text is set only
    // when it differs.
    EditorServices().ShowSearchStatus = [label = QPointer<QLabel>(MatchStatus)](const QString& status) {
        if (label && label->text() != status)
            label->setText(status);
    };
    ApplyLanguage();
}

void TFindInFiles::ApplyLanguage()
{
    // Each command's hint is the language text numbered one above its caption, joined as
    // caption|hint: 1506 takes its hint from 1507.
    const std::pair<QAction*, int> rows[] = {{actFindInFiles, kFindInFilesText}, {actReplaceInFiles, kReplaceInFilesText}};
    for (const auto& [action, number] : rows) {
        const QString caption = FindInFilesText(number);
        action->setText(caption);
        const std::string hint = LangText(number + 1);
        SetHint(action, caption + QLatin1Char('|') + qs(hint));
    }
    Panel->ApplyLanguage();
    // Save All: its caption and hint from the language file, its design
    // caption when the file lacks them.
    if (CommandsDataModule) {
        const QString caption = FindInFilesText(1504, "Sa&ve All");
        CommandsDataModule->actSaveAll->setText(caption);
        SetHint(CommandsDataModule->actSaveAll, caption + QLatin1Char('|') + qs(LangText(1505)));
    }
}

void TFindInFiles::Execute(bool replace)
{
    QString selected;
    // The selection seeds the search only when it is non-empty, lies within the text and holds no
    // line break; otherwise an empty string is passed.
    if (const std::shared_ptr<IDocument> doc = ActiveDocument)
        if (TEditor* editor = editorOf(doc); editor && editor->Window) {
            // The bounds are byte offsets into the editor's UTF-8 text and are checked against its
            // size before slicing.
            const auto [from, to] = editor->Window->SynEditor->selectionBytes();
            const std::string_view text = editor->Window->SynEditor->textView();
            if (to > from && to <= text.size()) {
                const std::string_view sel = text.substr(from, to - from);
                if (sel.find_first_of("\r\n") == std::string_view::npos)
                    selected = QString::fromUtf8(sel);
            }
        }
    TFindInFilesDialog dialog(replace, m_window);
    dialog.LoadSettings(selected);
    // A cancelled dialog stores nothing and runs nothing.
    if (UserPrompts().execDialog(dialog) != QDialog::Accepted)
        return;
    // Settings are stored even when the search text then proves empty.
    dialog.StoreSettings();
    const TFindInFilesRequest request = dialog.Request();
    if (request.searchText.empty())
        return;
    // Sources are gathered after the dialog closed, from the documents open at that moment.
    std::vector<TRunSource> sources = GatherRunSources();
    if (sources.empty()) {
        UserPrompts().information(QApplication::applicationDisplayName(), FindInFilesText(kNothingToSearchText));
        return;
    }
    Panel->show();
    // raise brings the panel to the front when it shares a tabbed dock area.
    Panel->raise();
    Panel->Start(request, std::move(sources));
}
