/*
 * Runs the dialog that edits one snippet's name and code and saves it into the library's folder.
 * The constructor registers the dialog as its library's editor and as the documents' Add Snippet
 * handler, and the destructor undoes both and clears fAddSnippet. The caller fills the fields with
 * Clear, LoadSnippet or SetCodeFromSelection before showing the dialog. cmdOKClick then checks the
 * name, writes the file, deletes the old file on a rename and tells the library through
 * SnippetSaved. m_format carries the file's code page and line-break style from the load to the
 * save, and m_loadedName marks a save as an edit of an existing snippet.
 */
#include "snippets/uAddSnippet.h"

#include "core/uAsk.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"
#include "snippets/uSnippetStore.h"
#include "snippets/uSnippets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <filesystem>

// Set elsewhere; the destructor resets it only when it points at the dialog being destroyed.
TfAddSnippet* fAddSnippet = nullptr;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString langText(int number) { return qs(LangText(number)); }

void showError(const std::string& message)
{
    UserPrompts().error(QApplication::applicationDisplayName(), qs(message));
}

} // namespace

TfAddSnippet::TfAddSnippet(TfSnippets* library, QWidget* parent)
    : QDialog(parent), m_library(library), m_format(NewSnippetFormat())
{
    setObjectName(QStringLiteral("fAddSnippet"));
    setWindowTitle(QStringLiteral("Add Snippet"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    setMinimumSize(480, 480);

    lName = new QLabel(QStringLiteral("Name"), this);
    lName->setObjectName(QStringLiteral("lName"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    lName->setBuddy(Edit1);
    lCode = new QLabel(QStringLiteral("Code"), this);
    lCode->setObjectName(QStringLiteral("lCode"));
    RE = new TSynEditControl(this);
    RE->setObjectName(QStringLiteral("RE"));
    RE->setWordWrap(true);
    lCode->setBuddy(RE);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter pressed in the name field presses OK; Close is kept from becoming the default so Enter
    // never discards the edit.
    cmdOK->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lName);
    layout->addWidget(Edit1);
    layout->addWidget(lCode);
    // Stretch factor 1 gives all extra height to the code, while the labels, the name field and
    // the buttons keep their size.
    layout->addWidget(RE, 1);
    layout->addLayout(buttons);
    resize(480, 480);

    connect(cmdOK, &QPushButton::clicked, this, &TfAddSnippet::cmdOKClick);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // Both hooks point back at this dialog, so the destructor must remove them before the library
    // or a document window can reach a destroyed object.
    if (m_library)
        m_library->AddSnippetForm = this;
    EditorServices().AddSnippet = [this](TEditorForm& window) { mAddSnippetClick(window); };
}

TfAddSnippet::~TfAddSnippet()
{
    if (m_library && m_library->AddSnippetForm == this)
        m_library->AddSnippetForm = nullptr;
    EditorServices().AddSnippet = nullptr;
    if (fAddSnippet == this)
        fAddSnippet = nullptr;
}

void TfAddSnippet::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as a restore from minimised; only a show
    // by the program refreshes the captions and puts the focus on the name.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfAddSnippet::FormShow()
{
    // Captions are read from the language table at every show, so a changed language applies the
    // next time the dialog opens.
    setWindowTitle(langText(652));
    lName->setText(langText(653));
    lCode->setText(langText(654));
    cmdClose->setText(langText(100));
    Edit1->setFocus();
}

void TfAddSnippet::Clear()
{
    Edit1->clear();
    RE->clearLines();
    // Without this reset, a new snippet would be saved in the format of the last snippet loaded.
    m_format = NewSnippetFormat();
    // An empty name means the next save is not a rename, so cmdOKClick deletes no old file.
    m_loadedName.clear();
}

bool TfAddSnippet::LoadSnippet(const QString& name, const std::string& path)
{
    TSnippet snippet;
    std::string error;
    if (!ReadSnippet(path, snippet, &error)) {
        showError(error);
        // On failure the fields keep what they held before.
        return false;
    }
    Edit1->setText(name);
    RE->loadText(snippet.text, snippet.format.lineBreak);
    m_format = snippet.format;
    // Remembering the name is what lets cmdOKClick treat a save under another name as a rename.
    m_loadedName = name;
    return true;
}

void TfAddSnippet::SetCodeFromSelection(const QString& selected)
{
    // Only one trailing break goes: "a\r\n" loses '\n' and then '\r', giving "a", but "a\n\n"
    // becomes "a\n" because the second check finds '\n', not '\r'.
    std::string code = selected.toStdString();
    // A line break at the very end starts no empty line.
    if (!code.empty() && code.back() == '\n')
        code.pop_back();
    if (!code.empty() && code.back() == '\r')
        code.pop_back();
    Edit1->clear();
    // The code is not read from a file, so new line breaks keep the editor's style.
    RE->loadText(code, RE->newLineBreak());
    m_format = NewSnippetFormat();
    m_loadedName.clear();
}

void TfAddSnippet::mAddSnippetClick(TEditorForm& window)
{
    // start and end are byte offsets into textView; equal offsets give empty code.
    const std::string_view text = window.SynEditor->textView();
    const auto [start, end] = window.SynEditor->selectionBytes();
    SetCodeFromSelection(qs(std::string(text.substr(start, end - start))));
    // Modal: this returns once OK or Close has ended the dialog.
    exec();
}

void TfAddSnippet::cmdOKClick()
{
    const std::string name = Trim(Edit1->text().toStdString());
    if (name.empty()) {
        // An empty trimmed name closes the dialog as accepted without writing anything.
        accept();
        return;
    }
    // The editor stays open on a refused name or a failed write, so that the
    // name can be corrected and nothing typed is lost.
    if (const std::optional<std::string> refused = SnippetNameError(name)) {
        showError(*refused);
        Edit1->setFocus();
        return;
    }
    // The code page stays the one the file was read in, but the line break is whatever the editor
    // currently uses for new lines.
    TTextFormat format = m_format;
    format.lineBreak = RE->newLineBreak();
    const std::string code = RE->wholeText();
    std::string error;
    if (!m_library || !WriteSnippet(m_library->SnippetsFolder, name, code, format, &error)) {
        showError(m_library ? error : std::string("There is no snippet library to save into."));
        return;
    }
    // Saved under another name: the old file goes, unless both names lead
    // to the same file (a file system that ignores letter case).
    if (!m_loadedName.isEmpty()) {
        const std::string oldPath = SnippetFileName(m_library->SnippetsFolder, m_loadedName.toStdString());
        const std::string newPath = SnippetFileName(m_library->SnippetsFolder, name);
        std::error_code ec;
        if (oldPath != newPath && !std::filesystem::equivalent(oldPath, newPath, ec)
            && !DeleteSnippet(oldPath, &error))
            showError(error);
    }
    // Cleared before the library is told, so the dialog no longer counts as editing the old name.
    m_loadedName.clear();
    accept();
    m_library->SnippetSaved(qs(name), code, format.lineBreak);
}
