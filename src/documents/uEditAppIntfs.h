// The editor interfaces: how the rest of the program reaches a document.
//
// Documents are reference-counted (std::shared_ptr); a document lives while any
// interface reference to it exists. Once its window is gone a document is
// inert: queries answer false (or the neutral value noted) and commands do
// nothing; GetFileName and GetTitle keep answering.
#pragma once

#include "core/uColor.h"

#include <QString>

#include <memory>

class QTabWidget;
class QWidget;

// A caret position, both counted from 1; (-1, -1) when there is none.
struct TCaretPos {
    int column = -1;
    int line = -1;
    bool operator==(const TCaretPos&) const = default;
};

// Whether an editor starts with word wrap on, before the settings say otherwise
// (TEditorServices::WordWrap).
constexpr bool NewDocumentWordWrap = true;

class IDocument {
public:
    virtual ~IDocument() = default;

    // Brings the document's window into view (its tab becomes the current one).
    virtual void Activate() = 0;
    // The save question; true when the document may close. Without a window: true.
    virtual bool AskSaveChanges() = 0;
    virtual bool HasWindow() = 0;
    // Closes the window (after the save question); the path goes to the recent
    // files and the untitled number back to the pool once the window really closes.
    virtual void Close() = 0;
    // Re-texts the window from the language table and reloads the keywords.
    virtual void ApplyLanguage() = 0;
    // Inserts a snippet's text at the caret, replacing the selection.
    virtual void InsertSnippetText(const QString& text) = 0;
    virtual TCaretPos GetCaretPos() = 0;
    // "Insert", "Overwrite" or "Read Only" in the current language; empty without a window.
    virtual QString GetEditorState() = 0;
    virtual QString GetFileName() = 0;
    virtual QString GetTitle() = 0;
    virtual bool GetModified() = 0;
    virtual void SetModified(bool value) = 0;
    // Loads the file (or starts empty when the path is empty or missing) and
    // applies the two colours.
    virtual void OpenFile(const QString& path, TColor backgroundColor, TColor keywordColor) = 0;
    virtual void SetBackgroundColor(TColor color) = 0;
    virtual void SetKeywordColor(TColor color) = 0;
    // Keywords coloured only where they are statements (on) or wherever they stand.
    virtual void SetStatementKeywords(bool on) = 0;
    virtual void ToggleWordWrap() = 0;
};

class IEditActions {
public:
    virtual ~IEditActions() = default;

    virtual bool CopyEnabled() = 0;
    virtual bool CutEnabled() = 0;
    virtual bool DeleteEnabled() = 0;
    virtual bool PasteEnabled() = 0;
    virtual bool RedoEnabled() = 0;
    virtual bool SelectAllEnabled() = 0;
    virtual bool UndoEnabled() = 0;
    virtual bool IsWordWrap() = 0;
    virtual void DoCopy() = 0;
    virtual void DoCut() = 0;
    virtual void DoDelete() = 0;
    virtual void DoPaste() = 0;
    virtual void DoRedo() = 0;
    virtual void DoSelectAll() = 0;
    virtual void DoUndo() = 0;
};

class IFileActions {
public:
    virtual ~IFileActions() = default;

    virtual bool CloseEnabled() = 0;
    virtual bool PrintEnabled() = 0; // always false
    virtual bool SaveEnabled() = 0;
    virtual bool SaveAsEnabled() = 0;
    virtual void DoClose() = 0;
    virtual void DoPrint() = 0; // does nothing
    virtual void DoSave() = 0;
    virtual void DoSaveAs() = 0;
};

class ISearchActions {
public:
    virtual ~ISearchActions() = default;

    virtual bool FindEnabled() = 0;
    virtual bool FindNextEnabled() = 0;
    virtual bool FindPrevEnabled() = 0;
    virtual bool ReplaceEnabled() = 0;
    virtual void DoFind() = 0;
    virtual void DoFindNext() = 0;
    virtual void DoFindPrev() = 0;
    virtual void DoReplace() = 0;
};

// The registry of open documents, in order of creation.
class IDocumentFactory {
public:
    virtual ~IDocumentFactory() = default;

    // Asks every document, last first, whether it may close; false at the first refusal.
    virtual bool AskSaveAll() = 0;
    // Closes every document, last first.
    virtual void CloseAll() = 0;
    // A document window filling `parent`, without border.
    virtual std::shared_ptr<IDocument> CreateEmbedded(QWidget* parent) = 0;
    // Not offered by this program (there are no MDI windows): returns nullptr.
    virtual std::shared_ptr<IDocument> CreateMdiWindow(QWidget* owner) = 0;
    // A new tab page in `pages` holding a document window; the page becomes current.
    virtual std::shared_ptr<IDocument> CreateInTab(QTabWidget* pages) = 0;
    virtual int GetCount() = 0;
    // The document at `index` (from 0); an index outside the registry is the
    // caller's error (std::out_of_range).
    virtual std::shared_ptr<IDocument> GetDocument(int index) = 0;
    virtual void RemoveDocument(const std::shared_ptr<IDocument>& document) = 0;
};

// The one registry, made when the program starts.
extern std::shared_ptr<IDocumentFactory> DocumentFactory;
// The document whose editor last had the focus; kept after its window closes.
extern std::shared_ptr<IDocument> ActiveDocument;
// The same document's actions while its editor has the focus, else none.
extern std::shared_ptr<IEditActions> ActiveEditActions;
extern std::shared_ptr<IFileActions> ActiveFileActions;
extern std::shared_ptr<ISearchActions> ActiveSearchActions;
