/*
 * Keeps Back and Forward stacks of places (editor, file path, caret line) for jumps. The
 * constructor routes application focus changes into focused, which notes the editor left and
 * watches the new editor's selection updates to tell whether its caret has moved since it got the
 * focus. Jumped uses that to choose the place to push onto Back. go pops a place, reopens its file
 * by path when the editor is gone, pushes the current place onto the other stack and shows the
 * line, setting m_going so that this jump is not recorded again.
 */
#include "documents/uJumpHistory.h"

#include "core/uPathCompare.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

namespace {

// The document window an editor belongs to, or null.
TEditorForm* formOf(QsciScintillaBase* editor)
{
    // Walks up the QObject parents, so an editor nested anywhere inside a form is found.
    for (QObject* o = editor; o; o = o->parent())
        if (auto* form = qobject_cast<TEditorForm*>(o))
            return form;
    return nullptr;
}

QString pathOf(QsciScintillaBase* editor)
{
    const TEditorForm* form = formOf(editor);
    // An editor outside any form, or in a form with no document, gives an empty path.
    return form && form->Document ? form->Document->FilePath : QString();
}

int caretLine(QsciScintillaBase* editor)
{
    using Sci = QsciScintillaBase;
    return static_cast<int>(editor->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                                  static_cast<unsigned long>(editor->SendScintilla(Sci::SCI_GETCURRENTPOS))));
}

// The editor of the open document showing `path`, opening it when needed.
QsciScintillaBase* editorFor(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const auto find = [&path]() -> QsciScintillaBase* {
        for (int i = 0; DocumentFactory && i < DocumentFactory->GetCount(); ++i) {
            const auto doc = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i));
            // Paths are compared through SamePath in their file-system encoding.
            if (doc && doc->Window && SamePath(QFile::encodeName(doc->FilePath).toStdString(),
                                               QFile::encodeName(path).toStdString()))
                return doc->Window->SynEditor;
        }
        return nullptr;
    };
    if (QsciScintillaBase* open = find())
        return open;
    // A file that is not open is opened through the editor services and looked for again; null
    // results when opening is not available or does not produce an editor.
    if (EditorServices().OpenDocumentFile)
        EditorServices().OpenDocumentFile(path);
    return find();
}

QsciScintillaBase* editorAround(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* editor = qobject_cast<QsciScintillaBase*>(w))
            return editor;
    return nullptr;
}

} // namespace

TJumpHistory::TJumpHistory()
{
    // When the application is not a QApplication, focus is not followed and m_current stays null.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_focus = QObject::connect(app, &QApplication::focusChanged, app,
                                   [this](QWidget*, QWidget* now) { focused(editorAround(now)); });
}

TJumpHistory::~TJumpHistory()
{
    QObject::disconnect(m_focus);
    QObject::disconnect(m_caret);
}

void TJumpHistory::focused(QsciScintillaBase* editor)
{
    // Focus moving to a widget outside any editor is ignored, so m_current keeps the last editor
    // that had the focus.
    if (!editor || editor == m_current)
        return;
    m_previous = m_current;
    m_previousLine = m_current ? caretLine(m_current) : 0;
    m_current = editor;
    m_arrived = true;
    // Only the current editor's caret is watched: the connection to the previous editor is dropped
    // first.
    QObject::disconnect(m_caret);
    m_caret = QObject::connect(editor, &QsciScintillaBase::SCN_UPDATEUI, editor, [this](int updated) {
        // A selection or caret change clears m_arrived: the user is now working in this editor.
        if (updated & QsciScintillaBase::SC_UPDATE_SELECTION)
            m_arrived = false;
    });
}

TJumpHistory::Place TJumpHistory::here(QsciScintillaBase* target) const
{
    // A jump into another file gives that file's editor the focus before it
    // is made: the place left is the editor focused before.
    if (m_current && m_current == target && m_arrived && m_previous && m_previous != target)
        return {m_previous, pathOf(m_previous), caretLine(m_previous)};
    // Otherwise the focused editor, else the target, else the last jump's editor; with none of
    // them an empty place results, which push ignores.
    QsciScintillaBase* editor = m_current ? m_current.data() : (target ? target : m_last.data());
    if (!editor)
        return {};
    return {editor, pathOf(editor), caretLine(editor)};
}

void TJumpHistory::push(std::vector<Place>& places, Place place)
{
    if (!place.editor && place.path.isEmpty())
        return;
    // Consecutive duplicates (same editor and line) are stored once.
    if (!places.empty() && places.back().editor == place.editor && places.back().line == place.line)
        return;
    places.push_back(std::move(place));
    // Once a list grows past kMaxPlaces its oldest entry is dropped, so each list holds at most
    // 100 places.
    if (places.size() > kMaxPlaces)
        places.erase(places.begin());
}

void TJumpHistory::Jumped(QsciScintillaBase& target, int line)
{
    // go sets this while it shows a place, so its own jump is not recorded.
    if (m_going)
        return;
    Place from = here(&target);
    if (from.editor == &target && from.line == line)
        return; // no move: nothing to come back to
    push(m_back, std::move(from));
    m_forward.clear();
    m_last = &target;
}

bool TJumpHistory::go(std::vector<Place>& from, std::vector<Place>& to)
{
    while (!from.empty()) {
        Place place = from.back();
        from.pop_back();
        // A null QPointer means the editor was destroyed; the file is then found or reopened by
        // its path.
        QsciScintillaBase* editor = place.editor ? place.editor.data() : editorFor(place.path);
        // A place whose editor is gone and whose file cannot be opened is discarded, and the next
        // older one is tried.
        if (!editor)
            continue; // closed untitled document, or a file gone: the next place
        // The current place goes onto the other list first, so Forward can undo a Back.
        push(to, here(nullptr));
        if (TEditorForm* form = formOf(editor); form && form->Document)
            form->Document->Activate();
        m_going = true;
        ShowLineNearTop(*editor, place.line);
        m_going = false;
        editor->setFocus();
        // Called directly so that m_current and m_previous name the new editor at once.
        focused(editor);
        m_arrived = false; // the caret is where Back put it
        m_last = editor;
        return true;
    }
    return false;
}

bool TJumpHistory::Back() { return go(m_back, m_forward); }

bool TJumpHistory::Forward() { return go(m_forward, m_back); }

void TJumpHistory::Clear()
{
    m_back.clear();
    m_forward.clear();
    // m_current and m_previous are kept: they follow the focus, not the history.
    m_last.clear();
}
