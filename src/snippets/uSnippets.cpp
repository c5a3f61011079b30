/*
 * Builds the snippet library dialog: a list of the snippet files in the snippet folder beside a
 * preview editor, with buttons to delete, create, edit and insert. The constructor lays out the
 * widgets, connects the list and button signals, and makes the snippet folder, copying the starter
 * snippets into it when it was just made; any failure is kept in m_folderError and shown under the
 * splitter. Each show that the program asks for re-applies the language texts and re-reads the
 * list. The preview remembers which snippet it shows through m_previewName and m_previewFormat, so
 * askSavePreview can write edits back before another snippet, a delete or the editor replaces
 * them. SnippetSaved is how the editor hands a saved snippet back to the list.
 */
#include "snippets/uSnippets.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/untLang.h"
#include "documents/uEditorText.h"
#include "documents/uSynEditControl.h"
#include "snippets/uAddSnippet.h"
#include "snippets/uSnippetStore.h"
#include "core/uHints.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <filesystem>

// The destructor resets this to null only when it still points at the dialog being destroyed.
TfSnippets* fSnippets = nullptr;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString langText(int number) { return qs(LangText(number)); }

void showError(const std::string& message)
{
    // The title is the application's display name; every read, write and delete failure this
    // dialog reports goes through here.
    UserPrompts().error(QApplication::applicationDisplayName(), qs(message));
}

// Texts of this program's own, English when the language file lacks them.
constexpr int kDeleteQuestionText = 1120;
const char* const kDeleteQuestionDefault = "Delete the snippet \"%s\"?";
constexpr int kSavePreviewText = 1121;
const char* const kSavePreviewDefault = "The code of the snippet \"%s\" was changed. Save the changes?";

// FormatText fills the looked-up text with arg, which is the snippet name in both uses here.
QString ownText(int number, const char* fallback, const QString& arg)
{
    return qs(FormatText(LangTextOr(number, fallback), arg.toStdString()));
}

} // namespace

QString SnippetDocumentsFolder()
{
    // A documents folder that the desktop names but that does not exist counts
    // as none.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder, so an empty result from writableLocation never reaches the
    // caller.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The widgets are built before the folder work so that showFolderError can already use
// lblFolderError at the end of construction.
TfSnippets::TfSnippets(const QString& documentsFolder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fSnippets"));
    setWindowTitle(QStringLiteral("Snippets"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    setMinimumSize(700, 400);

    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    LB->setSelectionMode(QAbstractItemView::SingleSelection);
    RE = new TSynEditControl(this);
    RE->setObjectName(QStringLiteral("RE"));
    RE->setWordWrap(true);
    // Stays disabled until the first RefreshSnippetList, which enables it.
    RE->setEnabled(false);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(LB);
    Splitter1->addWidget(RE);
    // The preview takes any extra width when the dialog grows; the list starts 185 pixels wide and
    // neither pane can be dragged down to nothing.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, 500});
    Splitter1->setChildrenCollapsible(false);

    lblFolderError = new QLabel(this);
    lblFolderError->setObjectName(QStringLiteral("lblFolderError"));
    lblFolderError->setWordWrap(true);
    // Plain text, so a path or system message holding markup characters is shown as written.
    lblFolderError->setTextFormat(Qt::PlainText);
    lblFolderError->setStyleSheet(QStringLiteral("color: maroon"));
    lblFolderError->hide();

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // No button turns default when it gets focus, so Enter goes to cmdOK, the one default
        // button, rather than to whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    cmdDel = button("cmdDel", QStringLiteral("Del"));
    cmdAdd = button("cmdAdd", QStringLiteral("New"));
    cmdEdit = button("cmdEdit", QStringLiteral("Edit"));
    cmdOK = button("cmdOK", QStringLiteral("Insert in text"));
    cmdOK->setDefault(true);
    cmdClose = button("cmdClose", QStringLiteral("Close"));
    // Insert, Del and Edit stay off until a snippet is chosen.
    setButtons(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDel);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(lblFolderError);
    layout->addLayout(buttons);
    resize(700, 400);

    // A selection changed by mouse or keyboard loads the preview; a click on
    // the selected entry loads it again.
    connect(LB, &QListWidget::currentRowChanged, this, &TfSnippets::LBClick);
    connect(LB, &QListWidget::itemClicked, this, &TfSnippets::LBClick);
    connect(cmdDel, &QPushButton::clicked, this, &TfSnippets::cmdDelClick);
    connect(cmdAdd, &QPushButton::clicked, this, &TfSnippets::cmdAddClick);
    connect(cmdEdit, &QPushButton::clicked, this, &TfSnippets::cmdEditClick);
    connect(cmdOK, &QPushButton::clicked, this, &TfSnippets::cmdOKClick);
    // Close rejects while Insert accepts, so the dialog's result tells the two apart.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the folders exist from program start on, when they can be made.
    m_documentsFolder = documentsFolder.toStdString();
    std::string error;
    bool made = false;
    // error is filled when the folder cannot be used; made tells whether the folder was created by
    // this call.
    SnippetsFolder = GetSnippetsFolder(m_documentsFolder, &error, &made);
    // A new library starts with a few snippets in the interface language.
    if (made)
        CopyStarterSnippets(StarterSnippetsFolder(), SnippetsFolder);
    // An empty error leaves m_folderError empty; while it is non-empty, RefreshSnippetList tries
    // the folder again.
    m_folderError = qs(error);
    showFolderError();
}

// Strips the last extension from LanguageFileName, e.g. "de.lng" gives "de", and uses
// DataFolder()/snippets/de/ when that is a directory; otherwise the english folder. An error from
// is_directory is caught in ec and counts as no directory.
std::string StarterSnippetsFolder()
{
    std::string language = LanguageFileName;
    if (const size_t dot = language.rfind('.'); dot != std::string::npos)
        language.erase(dot);
    const std::string folder = DataFolder() + "snippets/";
    std::error_code ec;
    if (!language.empty() && std::filesystem::is_directory(folder + language, ec))
        return folder + language + "/";
    return folder + "english/";
}

TfSnippets::~TfSnippets()
{
    if (fSnippets == this)
        fSnippets = nullptr;
}

void TfSnippets::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring a minimised window; only
    // shows that the program requests re-read the texts and the list, so restoring keeps the
    // current selection and preview.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfSnippets::FormShow()
{
    // The texts are set on every show, so a language change made between shows takes effect.
    setWindowTitle(StripAccelerator(langText(650)));
    cmdClose->setText(langText(100));
    cmdDel->setText(langText(655));
    cmdAdd->setText(langText(656));
    cmdEdit->setText(langText(657));
    cmdOK->setText(langText(658));
    // The list is reloaded with LastSnippetName selected; the preview is left as it was.
    RefreshSnippetList();
}

void TfSnippets::showFolderError()
{
    lblFolderError->setText(m_folderError);
    lblFolderError->setVisible(!m_folderError.isEmpty());
}

void TfSnippets::RefreshSnippetList()
{
    {
        // Cleared with signals blocked, so emptying the list does not fire currentRowChanged and
        // call LBClick, which would ask about saving the preview.
        const QSignalBlocker quiet(LB);
        LB->clear();
    }
    // A folder that could not be made is tried again: the cause may be gone.
    std::string error;
    if (!m_folderError.isEmpty())
        SnippetsFolder = GetSnippetsFolder(m_documentsFolder, &error);
    std::vector<std::string> names;
    // While the folder is still unusable it is not listed, and the list stays empty.
    if (error.empty())
        names = ListSnippetNames(SnippetsFolder, &error);
    // A success clears the earlier message.
    m_folderError = qs(error);
    showFolderError();

    int selected = -1;
    // Case is ignored and the first match wins, e.g. LastSnippetName "Loop" selects an entry
    // listed as "loop".
    const QString wanted = LastSnippetName.toCaseFolded();
    {
        const QSignalBlocker quiet(LB);
        for (const std::string& name : names) {
            const QString text = qs(name);
            if (selected < 0 && !wanted.isEmpty() && text.toCaseFolded() == wanted)
                selected = LB->count();
            LB->addItem(text);
        }
    }
    // selectRow blocks signals, so the selected snippet is not loaded here; -1 leaves no row
    // current.
    selectRow(selected);
    RE->setEnabled(true);
}

std::string TfSnippets::SnippetFileName(int index) const
{
    const QListWidgetItem* item = LB->item(index);
    // An index outside the list gives an empty string instead of a path.
    return item ? ::SnippetFileName(SnippetsFolder, item->text().toStdString()) : std::string();
}

void TfSnippets::ClearSnippetPreview()
{
    RE->clearLines();
    m_previewName.clear();
    setButtons(false);
}

QString TfSnippets::SnippetText() const
{
    return qs(JoinSnippetLines(RE->textView(), TLineBreak::CrLf));
}

void TfSnippets::setButtons(bool enabled)
{
    cmdOK->setEnabled(enabled);
    cmdDel->setEnabled(enabled);
    cmdEdit->setEnabled(enabled);
}

void TfSnippets::selectRow(int row)
{
    const QSignalBlocker quiet(LB);
    // A row past the end becomes -1, no current row; signals are blocked, so the caller decides
    // whether to load the preview.
    LB->setCurrentRow(row < LB->count() ? row : -1);
    // Removes any highlight left over when no row is current.
    if (LB->currentRow() < 0)
        LB->clearSelection();
}

// Runs for both currentRowChanged and itemClicked, so one click on a new row can arrive twice; the
// second call reloads the same snippet from its file.
void TfSnippets::LBClick()
{
    const int row = LB->currentRow();
    const QString name = row >= 0 ? LB->item(row)->text() : QString();
    // The snippet being edited in the preview stays as it is.
    if (row >= 0 && name == m_previewName && RE->modifiedState()) {
        setButtons(true);
        return;
    }
    // Must come before clearLines, which would throw away the edits offered for saving.
    askSavePreview();
    RE->clearLines();
    m_previewName.clear();
    if (row >= 0) {
        TSnippet snippet;
        std::string error;
        if (ReadSnippet(SnippetFileName(row), snippet, &error)) {
            RE->loadText(snippet.text, snippet.format.lineBreak);
            m_previewName = name;
            // Kept so that askSavePreview writes the file back in the same format, apart from the
            // line break, which it takes from the editor.
            m_previewFormat = snippet.format;
        } else {
            showError(error);
        }
    }
    // Del stays possible for a snippet that cannot be read.
    setButtons(row >= 0);
}

bool TfSnippets::askSavePreview()
{
    // Nothing to ask when no snippet is shown or its text is unchanged.
    if (m_previewName.isEmpty() || !RE->modifiedState())
        return true;
    const QString name = m_previewName;
    if (UserPrompts().question(StripAccelerator(langText(650)), ownText(kSavePreviewText, kSavePreviewDefault, name),
                               askYes | askNo)
        != TAskAnswer::Yes) {
        RE->setModifiedState(false); // discarded: the next load replaces them
        return true;
    }
    TTextFormat format = m_previewFormat;
    format.lineBreak = RE->newLineBreak();
    std::string error;
    if (!WriteSnippet(SnippetsFolder, name.toStdString(), RE->wholeText(), format, &error)) {
        showError(error);
        // The modified flag stays set on failure, so the edits remain and a later choice asks
        // again.
        return false;
    }
    RE->setModifiedState(false);
    return true;
}

void TfSnippets::cmdAddClick()
{
    // Does nothing until AddSnippetForm has been set.
    if (!AddSnippetForm)
        return;
    // Cleared before exec, so New never opens with the fields of an earlier edit.
    AddSnippetForm->Clear();
    AddSnippetForm->exec();
}

void TfSnippets::cmdEditClick()
{
    const int row = LB->currentRow();
    if (row < 0 || !AddSnippetForm)
        return;
    // The editor reads the file: edits in the preview are saved or dropped first.
    if (RE->modifiedState()) {
        if (!askSavePreview())
            return;
        // Reloads the row from its file so the preview matches what the editor reads, whether the
        // edits were saved or dropped.
        LBClick();
    }
    // The editor opens only if LoadSnippet succeeds.
    if (AddSnippetForm->LoadSnippet(LB->item(row)->text(), SnippetFileName(row)))
        AddSnippetForm->exec();
}

void TfSnippets::cmdDelClick()
{
    const int position = LB->currentRow();
    // With no row chosen, the preview is cleared and nothing is deleted.
    if (position < 0) {
        ClearSnippetPreview();
        return;
    }
    const QString name = LB->item(position)->text();
    if (UserPrompts().question(StripAccelerator(langText(650)), ownText(kDeleteQuestionText, kDeleteQuestionDefault, name),
                               askYes | askNo)
        != TAskAnswer::Yes)
        return;
    // Clearing the preview state first keeps the LBClick below from offering to save into the
    // deleted file.
    if (name == m_previewName) {
        RE->setModifiedState(false); // its edits go with it
        m_previewName.clear();
    }
    std::string error;
    // The list is re-read even when deleting failed.
    if (!DeleteSnippet(SnippetFileName(position), &error))
        showError(error);
    RefreshSnippetList();
    // Selects the row above the deleted one, e.g. deleting row 3 selects row 2; deleting row 0
    // gives -1, no selection. This replaces the selection RefreshSnippetList made.
    selectRow(position - 1);
    LB->setFocus();
    // selectRow blocked signals, so LBClick is called directly to load that row's preview.
    LBClick();
    if (position - 1 < 0)
        ClearSnippetPreview();
}

void TfSnippets::cmdOKClick()
{
    // The insert callback is optional; the dialog is accepted either way.
    if (InsertIntoActiveDocument)
        InsertIntoActiveDocument();
    accept();
}

void TfSnippets::SnippetSaved(const QString& name, std::string_view code, TLineBreak lineBreak)
{
    askSavePreview(); // a new snippet takes the preview
    LastSnippetName = name;
    // Selects the saved name through LastSnippetName without loading it; the code shown comes from
    // the arguments instead.
    RefreshSnippetList();
    setButtons(true);
    RE->loadText(code, lineBreak);
    // Takes the list's spelling of the name when a row was found, since that match ignores case;
    // otherwise the name as saved.
    m_previewName = LB->currentRow() >= 0 ? LB->currentItem()->text() : name;
    TSnippet saved;
    // The format comes from the file just written; when that file cannot be read, the previous
    // m_previewFormat stays.
    if (ReadSnippet(::SnippetFileName(SnippetsFolder, m_previewName.toStdString()), saved))
        m_previewFormat = saved.format;
}
