// The snippet editor: a name and the code, saved as a snippet file.
#pragma once

#include "core/uCodePage.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TEditorForm;
class TfSnippets;
class TSynEditControl;

class TfAddSnippet : public QDialog {
    Q_OBJECT
public:
    // Saves into `library`'s folder and refreshes it; becomes its editor. While
    // it exists, Add Snippet of the document windows' popup menus opens it.
    explicit TfAddSnippet(TfSnippets* library, QWidget* parent = nullptr);
    ~TfAddSnippet() override;

    QLabel* lName;
    QLineEdit* Edit1;
    QLabel* lCode;
    TSynEditControl* RE;
    QPushButton* cmdOK;
    QPushButton* cmdClose;

    // Empties the name and the code; the snippet is new (Windows-1251).
    void Clear();
    // The name and the code of an existing snippet file; false (after showing
    // the reason) when it cannot be read.
    bool LoadSnippet(const QString& name, const std::string& path);
    // Empty name; the code is the document's selected text with its lines
    // intact, except that a line break at its very end is left off.
    void SetCodeFromSelection(const QString& selected);

    void FormShow();
    // Saves under the trimmed name and closes; a snippet loaded for editing
    // and saved under another name is renamed (its old file goes). An empty name saves nothing. A
    // name that is not one plain file name, or a file that cannot be written,
    // gives a message and the editor stays open with the text as it was.
    void cmdOKClick();
    // Add Snippet of a document window's popup menu.
    void mAddSnippetClick(TEditorForm& window);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfSnippets* m_library;
    TTextFormat m_format;
    QString m_loadedName; // the snippet being edited; empty for a new one
};

// The one snippet editor; made at start-up.
extern TfAddSnippet* fAddSnippet;
