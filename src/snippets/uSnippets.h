// The snippet library dialog: lists the snippets of the snippet folder,
// previews one, and creates, edits, deletes and inserts them.
#pragma once

#include "core/uCodePage.h"

#include <QDialog>
#include <QString>

#include <functional>

#include <string>
#include <string_view>

class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class TfAddSnippet;
class TSynEditControl;

// The starter snippets shipped for the interface language (English when
// there are none for it).
std::string StarterSnippetsFolder();

class TfSnippets : public QDialog {
    Q_OBJECT
public:
    // Makes the snippet folders under the documents folder when they are
    // missing. When they cannot be made the dialog still works: its list stays
    // empty and shows the reason.
    explicit TfSnippets(const QString& documentsFolder, QWidget* parent = nullptr);
    ~TfSnippets() override;

    QListWidget* LB;
    QSplitter* Splitter1;
    TSynEditControl* RE; // the preview; edits are kept until another snippet is chosen
    QLabel* lblFolderError;
    QPushButton* cmdDel;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdOK;
    QPushButton* cmdClose;
    // The snippet editor that New and Edit open; set by the editor itself.
    TfAddSnippet* AddSnippetForm = nullptr;

    // Ends with "/".
    std::string SnippetsFolder;
    // The name under which the editor last saved a snippet; the list selects it.
    QString LastSnippetName;

    void FormShow();
    // Re-reads the folder and selects LastSnippetName (without loading it).
    void RefreshSnippetList();
    // SnippetsFolder, the list entry at `index`, ".txt".
    std::string SnippetFileName(int index) const;
    void ClearSnippetPreview();
    // The preview's lines joined by CR LF, no line break after the last one.
    QString SnippetText() const;
    // OK puts the preview's text into the active document through this (the
    // main window hands it in).
    std::function<void()> InsertIntoActiveDocument;
    // Why the snippet folder cannot be used, or empty.
    QString FolderError() const { return m_folderError; }

    // After the editor saved a snippet: the list is re-read with that name
    // selected, Insert, Del and Edit are enabled and the preview shows the code.
    void SnippetSaved(const QString& name, std::string_view code, TLineBreak lineBreak);

    // Loads the chosen snippet into the preview. Edits typed into the
    // preview stay while the same snippet stays chosen; choosing another one
    // first asks whether to save them into the snippet they were made in.
    void LBClick();
    void cmdAddClick();
    void cmdEditClick();
    // Asks first; deletes the chosen snippet on Yes.
    void cmdDelClick();
    void cmdOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setButtons(bool enabled);
    void selectRow(int row);
    void showFolderError();

    // Offers to save the preview's edits into the snippet it shows; true
    // unless saving failed.
    bool askSavePreview();

    std::string m_documentsFolder;
    QString m_folderError;
    // The snippet the preview shows (empty: none) and its file format.
    QString m_previewName;
    TTextFormat m_previewFormat;
};

// The one snippet library; made at start-up.
extern TfSnippets* fSnippets;

// The documents folder of the platform, or the home folder when there is none
// or it does not exist.
QString SnippetDocumentsFolder();
