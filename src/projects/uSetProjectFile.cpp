/*
 * A modal Qt dialog edits the project in memory: the list widget holds the quest files in order,
 * and a hidden line edit holds the main file's path. Toolbar commands add files (from a file
 * picker or from the open documents), delete the selected entry, and set or clear the main file;
 * each one refreshes the actions and emits projectChanged. The global ProjectFileName names the
 * project file, and LoadProject and SaveProject move the list and the main file between the dialog
 * and that file. NewProject and OpenProject take a host of callbacks, ask to close the documents,
 * choose the file and then reopen the project's entries as documents.
 */
#include "projects/uSetProjectFile.h"

#include "core/uAsk.h"
#include "core/uSameFile.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "documents/uEditAppIntfs.h"
#include "core/uHints.h"
#include "core/uIdleUpdate.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// The project file's path, shared by every command. When it is empty, ConfigProjectEnabled is
// false and the file dialogs start with no folder or name.
QString ProjectFileName;
// The destructor clears this pointer only when it points at the dialog being destroyed.
TfSetProjectFile* fSetProjectFile = nullptr;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString lang(int number) { return qs(LangText(number)); }
QString trimmed(const QString& text) { return qs(Trim(text.toStdString())); }

void showError(const std::string& message)
{
    UserPrompts().error(QApplication::applicationDisplayName(), qs(message));
}

// The theme's picture, else one of the style's own.
QIcon toolIcon(const QWidget* widget, const char* themeName, QStyle::StandardPixmap fallback)
{
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    return icon.isNull() ? widget->style()->standardIcon(fallback) : icon;
}

// The main file's look in a list: bold, with a mark.
void markAsMain(QListWidgetItem* item, const QWidget* list, bool isMain)
{
    // The font comes from the list, not the item, so an entry that is no longer main gets the
    // plain font back. IsMainEntry checks both the bold font and the non-null icon that this sets.
    QFont font = list->font();
    font.setBold(isMain);
    item->setFont(font);
    item->setIcon(isMain ? toolIcon(list, "emblem-default", QStyle::SP_DialogApplyButton) : QIcon());
}

} // namespace

// ================================================================== dialog

TfSetProjectFile::TfSetProjectFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fSetProjectFile"));
    // A dialog frame without title-bar buttons: OK is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(18, 18));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The actions are parented to the dialog, so they are freed with it. Their captions are
    // Latin-1 defaults; FormShow later replaces actAddOpen's text and sets the hints.
    const auto makeAction = [this](const char* name, const char* caption, QIcon icon) {
        auto* action = new QAction(std::move(icon), QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    actAddProj = makeAction("actAddProj", "Add", toolIcon(this, "list-add", QStyle::SP_FileIcon));
    actDelProj = makeAction("actDelProj", "Del", toolIcon(this, "list-remove", QStyle::SP_TrashIcon));
    actSetProj = makeAction("actSetProj", "Set", toolIcon(this, "emblem-default", QStyle::SP_DialogApplyButton));
    actClearProj = makeAction("actClearProj", "Clear", toolIcon(this, "edit-clear", QStyle::SP_DialogResetButton));
    actAddOpen = makeAction("actAddOpen", "Add open quests", toolIcon(this, "document-open", QStyle::SP_DirOpenIcon));
    ToolBar1->addAction(actAddProj);
    ToolBar1->addAction(actAddOpen);
    ToolBar1->addAction(actDelProj);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actSetProj);
    ToolBar1->addAction(actClearProj);

    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    LB->setSelectionMode(QAbstractItemView::SingleSelection);
    LB->setUniformItemSizes(true);
    LB->setMinimumHeight(448);

    // This hidden field is the one place the main file is kept. Its textChanged handler re-marks
    // the list and refreshes the actions, so every setText or clear updates the look.
    ProjectMainFile = new QLineEdit(this);
    ProjectMainFile->setObjectName(QStringLiteral("ProjectMainFile"));
    ProjectMainFile->hide();

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(ToolBar1);
    layout->addWidget(LB, 1);
    layout->addLayout(buttons);
    resize(543, 505);

    connect(actAddProj, &QAction::triggered, this, &TfSetProjectFile::cmdAddClick);
    connect(actAddOpen, &QAction::triggered, this, &TfSetProjectFile::cmdAddOpenClick);
    connect(actDelProj, &QAction::triggered, this, &TfSetProjectFile::cmdDelClick);
    connect(actSetProj, &QAction::triggered, this, &TfSetProjectFile::cmdSetClick);
    connect(actClearProj, &QAction::triggered, this, &TfSetProjectFile::cmdClearClick);
    connect(bOK, &QPushButton::clicked, this, &TfSetProjectFile::bOKClick);
    // The rules run whenever the application is idle, and at once when what
    // they look at changes, so a command is never a step behind.
    OnIdleUpdate(actAddProj, [this] { UpdateActions(); });
    connect(LB, &QListWidget::itemSelectionChanged, this, &TfSetProjectFile::UpdateActions);
    connect(ProjectMainFile, &QLineEdit::textChanged, this, [this] {
        markMainFile();
        UpdateActions();
    });

    // FormCreate
    setWindowTitle(QString());
    ProjectMainFile->clear();
    UpdateActions();
}

TfSetProjectFile::~TfSetProjectFile()
{
    if (fSetProjectFile == this)
        fSetProjectFile = nullptr;
}

void TfSetProjectFile::showEvent(QShowEvent* event)
{
    // Only shows the application makes run FormShow; spontaneous ones from the window system do
    // not. Captions and hints are therefore refreshed each time exec shows the dialog.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// This override is empty, so Escape and every other route to reject leave the dialog open, and
// bOKClick is the only way out.
void TfSetProjectFile::reject() {}

void TfSetProjectFile::FormShow()
{
    // The menu's accelerator mark has no place in a window title.
    QString caption = StripAccelerator(lang(270));
    // If ProjectFileName is "/q/a.qsproj", the title is the stripped caption followed by ":
    // /q/a.qsproj".
    if (!ProjectFileName.isEmpty())
        caption += QStringLiteral(": ") + ProjectFileName;
    setWindowTitle(caption);
    SetHint(actAddProj, lang(271));
    SetHint(actDelProj, lang(272));
    SetHint(actSetProj, lang(273));
    SetHint(actClearProj, lang(274));
    actAddOpen->setText(qs(LangTextOr(3001, "Add open quests")));
    SetHint(actAddOpen, qs(LangTextOr(3002, "Add the files of the open quests that the project does not hold yet")));
    UpdateActions();
}

void TfSetProjectFile::bOKClick()
{
    // The file is written on every way out; a failure is shown and the project
    // stays in memory as it is.
    SaveProject(ProjectFileName);
    // The dialog is accepted even when the save failed.
    accept();
}

// ---- the project in memory ----

QStringList TfSetProjectFile::Files() const
{
    // Entries are returned exactly as they are listed; AddFiles has already trimmed them.
    QStringList files;
    for (int i = 0; i < LB->count(); ++i)
        files << LB->item(i)->text();
    return files;
}

// Only this accessor trims the main file. Project() stores the text as it stands, so blanks in an
// absolute main path survive a load and save.
QString TfSetProjectFile::MainFile() const { return trimmed(ProjectMainFile->text()); }

TProject TfSetProjectFile::Project() const
{
    TProject project;
    for (const QString& file : Files())
        project.Files.push_back(file.toStdString());
    project.MainFile = ProjectMainFile->text().toStdString();
    return project;
}

void TfSetProjectFile::setProject(const TProject& project)
{
    // The list is rebuilt before the main text is set. The explicit markMainFile call also covers
    // the case where the text is unchanged but the list is new, because then textChanged does not
    // fire.
    LB->clear();
    for (const std::string& file : project.Files)
        LB->addItem(qs(file));
    ProjectMainFile->setText(qs(project.MainFile));
    markMainFile();
    // No entry is selected afterwards, so Del and Set start disabled.
    select(-1);
    UpdateActions();
    emit projectChanged();
}

void TfSetProjectFile::clearProject()
{
    // This empties only the list and the main file; the project file on disk is untouched.
    setProject(TProject());
    UpdateActions();
}

void TfSetProjectFile::markMainFile()
{
    // The main file stands out by a bold name and a mark, in any colour scheme.
    const QString main = ProjectMainFile->text();
    // Paths are compared with SameFile rather than as plain strings. An empty main file marks no
    // entry.
    for (int i = 0; i < LB->count(); ++i)
        markAsMain(LB->item(i), LB, !main.isEmpty() && SameFile(LB->item(i)->text(), main));
}

bool TfSetProjectFile::IsMainEntry(int row) const
{
    const QListWidgetItem* item = LB->item(row);
    // The check is true only when the path matches and the entry also has the main-file look that
    // markAsMain gives it.
    return item && SameFile(item->text(), ProjectMainFile->text()) && item->font().bold() && !item->icon().isNull();
}

void TfSetProjectFile::LoadProject(const QString& fileName)
{
    setProject(LoadProjectFile(fileName.toStdString()));
}

bool TfSetProjectFile::SaveProject(const QString& fileName)
{
    if (const TIniError error = SaveProjectFile(fileName.toStdString(), Project())) {
        showError(*error);
        return false;
    }
    return true;
}

bool TfSetProjectFile::NotInList(const QString& text) const
{
    for (int i = 0; i < LB->count(); ++i)
        if (SameFile(LB->item(i)->text(), text))
            return false;
    return true;
}

bool TfSetProjectFile::Holds(const QString& file) const
{
    for (int i = 0; i < LB->count(); ++i)
        if (SameFile(LB->item(i)->text(), file))
            return true;
    return false;
}

QStringList TfSetProjectFile::OpenQuestFiles() const
{
    QStringList files;
    // Without a document factory no files are offered, so actAddOpen stays disabled.
    if (!DocumentFactory)
        return files;
    for (int i = 0; i < DocumentFactory->GetCount(); ++i) {
        const std::shared_ptr<IDocument> document = DocumentFactory->GetDocument(i);
        // Documents whose trimmed file name is empty are skipped.
        const QString name = document ? trimmed(document->GetFileName()) : QString();
        if (!name.isEmpty())
            files << name;
    }
    return files;
}

int TfSetProjectFile::AddFiles(const QStringList& files)
{
    int added = 0;
    for (const QString& file : files) {
        const QString name = trimmed(file);
        // Blank names and files already held are skipped. This includes repeats within the same
        // call, because each added file is held from then on: adding "a", "b", "a" adds 2.
        if (name.isEmpty() || Holds(name))
            continue;
        LB->addItem(name);
        ++added;
    }
    // The last row is selected, which is the last file added.
    if (added > 0)
        select(LB->count() - 1);
    // This re-marks the list so that an added file matching the main file gets the mark.
    markMainFile();
    UpdateActions();
    if (added > 0)
        emit projectChanged();
    return added;
}

int TfSetProjectFile::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = LB->selectedItems();
    // In single-selection mode, the first selected item is the only one.
    return selected.isEmpty() ? -1 : LB->row(selected.constFirst());
}

void TfSetProjectFile::select(int row)
{
    if (row < 0) {
        LB->clearSelection();
        LB->setCurrentRow(-1);
    } else {
        LB->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
}

// ---- the four commands ----

void TfSetProjectFile::UpdateActions()
{
    const int selected = SelectedIndex();
    // Add is always on. Add open quests is on only while some open quest is not in the list. Del
    // needs a selection. Set needs a selected entry that is not already the main file. Clear needs
    // a main file.
    actAddProj->setEnabled(true);
    bool unlisted = false;
    for (const QString& file : OpenQuestFiles())
        unlisted = unlisted || !Holds(file);
    actAddOpen->setEnabled(unlisted);
    actDelProj->setEnabled(selected >= 0);
    actSetProj->setEnabled(selected >= 0 && !SameFile(LB->item(selected)->text(), ProjectMainFile->text()));
    actClearProj->setEnabled(!ProjectMainFile->text().isEmpty());
}

void TfSetProjectFile::cmdAddClick()
{
    // Several files at once, starting in the project's folder (else the
    // active quest's).
    QString start = m_addFolder;
    // m_addFolder, which ConfigProject fills, wins; otherwise the project file's folder is used.
    // If both are empty, the picker gets an empty start folder.
    if (start.isEmpty() && !ProjectFileName.isEmpty())
        start = QFileInfo(ProjectFileName).absolutePath();
    QStringList chosen;
    const QString filter = QtFileFilter(lang(112) + QLatin1Char('|') + lang(111));
    // A cancelled picker returns false, and nothing is added.
    if (!UserPrompts().openFileNames(StripAccelerator(qs(LangTextOr(3003, "Add files to the project"))), filter,
                                     start, chosen))
        return;
    AddFiles(chosen);
}

void TfSetProjectFile::cmdAddOpenClick() { AddFiles(OpenQuestFiles()); }

void TfSetProjectFile::cmdDelClick()
{
    const int selected = SelectedIndex();
    if (selected >= 0) {
        // Deleting the main file's entry clears the main file first, so the main file never names
        // an entry that has left the list.
        if (SameFile(LB->item(selected)->text(), ProjectMainFile->text()))
            ProjectMainFile->clear();
        delete LB->takeItem(selected);
        // As after deleting from a list box: no entry is selected.
        select(-1);
    }
    // Emptying the list also clears the main file through cmdClearClick, which emits
    // projectChanged as well, so the signal fires twice.
    if (LB->count() == 0)
        cmdClearClick();
    UpdateActions();
    emit projectChanged();
}

void TfSetProjectFile::cmdSetClick()
{
    const int selected = SelectedIndex();
    if (selected >= 0)
        ProjectMainFile->setText(LB->item(selected)->text());
    UpdateActions();
    emit projectChanged();
}

void TfSetProjectFile::cmdClearClick()
{
    ProjectMainFile->clear();
    UpdateActions();
    emit projectChanged();
}

// ---- the commands of the Project menu ----

void TfSetProjectFile::prepareDialog(TFileDialog& dialog) const
{
    // The filter joins language texts 127 and 111 with '|'.
    dialog.Filter = lang(127) + QLatin1Char('|') + lang(111);
    if (!ProjectFileName.isEmpty()) {
        const QFileInfo current(ProjectFileName);
        // The dialog opens in the current project's folder, with its name already filled in.
        dialog.InitialDir = current.absolutePath();
        dialog.FileName = current.fileName();
    } else {
        dialog.InitialDir.clear();
        dialog.FileName.clear();
    }
}

bool TfSetProjectFile::chooseQuestFiles(const QStringList& offered, QStringList& chosen) const
{
    // The const_cast is there only to parent the child dialog; the layout then owns the label, the
    // list and the buttons.
    QDialog dialog(const_cast<TfSetProjectFile*>(this));
    dialog.setObjectName(QStringLiteral("QuestFilesOffer"));
    dialog.setWindowTitle(StripAccelerator(qs(LangTextOr(3204, "Files of the Quest"))));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(qs(LangTextOr(3205, "The quest includes other files. The new project takes the checked "
                                                  "ones, with the quest as its main file:")),
                             &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("QuestFiles"));
    for (const QString& file : offered) {
        auto* item = new QListWidgetItem(file, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // Only the first offered file, the quest itself, gets the main-file look, because count()
        // is 1 only right after the first item is added.
        markAsMain(item, list, list->count() == 1);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(520, 300);
    if (UserPrompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    // chosen is filled only on OK. On Cancel it is left as it was, and the caller returns.
    chosen.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen << list->item(i)->text();
    return true;
}

void TfSetProjectFile::NewProject(TFileDialog& dialog, const TProjectHost& host)
{
    // Taken before the documents close: the quest they were editing.
    const QStringList offered = host.IncludedQuestFiles ? host.IncludedQuestFiles() : QStringList();
    // The documents' save questions come first: Cancel there ends the command
    // before anything is asked or changed.
    if (host.AskToCloseAll && !host.AskToCloseAll())
        return;
    prepareDialog(dialog);
    // A cancelled save dialog returns before anything has been closed.
    if (!dialog.ExecuteSave())
        return;
    const QString chosen = dialog.FileName;
    // An existing file is replaced only when the user says so.
    if (QFileInfo::exists(chosen)) {
        QString text = lang(900);
        text.replace(QStringLiteral("%s"), chosen);
        if (UserPrompts().question(QApplication::applicationDisplayName(), text, askYes | askNo) !=
            TAskAnswer::Yes)
            return;
    }
    QStringList questFiles;
    // The offer is made only when the quest includes other files. With one file or none,
    // questFiles stays empty and the new project starts empty.
    if (offered.size() > 1 && !chooseQuestFiles(offered, questFiles))
        return;
    // Documents are closed only after every question has been answered.
    if (host.CloseAll)
        host.CloseAll();
    // The empty file is written first. If that fails, ProjectFileName and the list keep their old
    // values.
    if (const TIniError error = CreateEmptyProjectFile(chosen.toStdString())) {
        showError(*error);
        return;
    }
    ProjectFileName = chosen;
    clearProject();
    if (questFiles.isEmpty())
        return;
    // The quest's files make the project, and open again as an opened project's do.
    AddFiles(questFiles);
    // The quest becomes the main file only if the user kept it checked.
    if (Holds(offered.constFirst()))
        ProjectMainFile->setText(offered.constFirst());
    select(-1);
    // Saving writes files inside the project's folder as relative paths.
    SaveProject(ProjectFileName);
    if (host.OpenDocumentFile)
        for (const QString& entry : Files())
            if (QFileInfo(entry).isFile())
                host.OpenDocumentFile(entry);
    if (host.RebuildRecentDropDown)
        host.RebuildRecentDropDown();
}

void TfSetProjectFile::OpenProject(TFileDialog& dialog, const TProjectHost& host)
{
    prepareDialog(dialog);
    if (!dialog.ExecuteOpen())
        return;
    // A name of no existing file changes nothing, the current project included.
    if (!QFileInfo(dialog.FileName).isFile())
        return;
    // Closed documents leave the registry at once, so a project file that was
    // open is opened afresh. Cancel in a save question cancels the command
    // before any document is closed.
    if (host.AskToCloseAll && !host.AskToCloseAll())
        return;
    if (host.CloseAll)
        host.CloseAll();
    ProjectFileName = dialog.FileName;
    LoadProject(ProjectFileName);
    if (host.OpenDocumentFile)
        for (const QString& entry : Files())
            if (!entry.isEmpty() && QFileInfo(entry).isFile())
                host.OpenDocumentFile(entry);
    if (host.RebuildRecentDropDown)
        host.RebuildRecentDropDown();
}

bool TfSetProjectFile::ConfigProjectEnabled() { return !ProjectFileName.isEmpty(); }

void TfSetProjectFile::ConfigProject()
{
    m_addFolder.clear();
    // Because ProjectFileName's folder is assigned afterwards and wins, the active document's
    // folder is used only when no project file is set.
    if (DocumentFactory && ActiveDocument && !trimmed(ActiveDocument->GetFileName()).isEmpty())
        m_addFolder = QFileInfo(trimmed(ActiveDocument->GetFileName())).absolutePath();
    if (!ProjectFileName.isEmpty())
        m_addFolder = QFileInfo(ProjectFileName).absolutePath();
    UpdateActions();
    // exec runs modally, and only bOKClick, after saving, ends it.
    exec();
}
