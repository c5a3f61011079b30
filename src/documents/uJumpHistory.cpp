#include "documents/uJumpHistory.h"

#include "core/uPathCompare.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QFile>

namespace {

// The document window an editor belongs to, or null.
TEditorForm* formOf(QsciScintillaBase* editor)
{
    for (QObject* o = editor; o; o = o->parent())
        if (auto* form = qobject_cast<TEditorForm*>(o))
            return form;
    return nullptr;
}

QString pathOf(QsciScintillaBase* editor)
{
    const TEditorForm* form = formOf(editor);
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
            if (doc && doc->Window && SamePath(QFile::encodeName(doc->FilePath).toStdString(),
                                               QFile::encodeName(path).toStdString()))
                return doc->Window->SynEditor;
        }
        return nullptr;
    };
    if (QsciScintillaBase* open = find())
        return open;
    if (EditorServices().OpenDocumentFile)
        EditorServices().OpenDocumentFile(path);
    return find();
}

} // namespace

TJumpHistory::Place TJumpHistory::here(QsciScintillaBase* fallback) const
{
    QsciScintillaBase* editor = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && !editor; w = w->parentWidget())
        editor = qobject_cast<QsciScintillaBase*>(w);
    if (!editor)
        editor = fallback ? fallback : m_last.data();
    if (!editor)
        return {};
    return {editor, pathOf(editor), caretLine(editor)};
}

void TJumpHistory::push(std::vector<Place>& places, Place place)
{
    if (!place.editor && place.path.isEmpty())
        return;
    if (!places.empty() && places.back().editor == place.editor && places.back().line == place.line)
        return;
    places.push_back(std::move(place));
    if (places.size() > kMaxPlaces)
        places.erase(places.begin());
}

void TJumpHistory::Jumped(QsciScintillaBase& target, int line)
{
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
        QsciScintillaBase* editor = place.editor ? place.editor.data() : editorFor(place.path);
        if (!editor)
            continue; // closed untitled document, or a file gone: the next place
        push(to, here(m_last.data()));
        if (TEditorForm* form = formOf(editor); form && form->Document)
            form->Document->Activate();
        m_going = true;
        ShowLineNearTop(*editor, place.line);
        m_going = false;
        editor->setFocus();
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
    m_last.clear();
}
