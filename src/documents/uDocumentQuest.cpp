#include "documents/uDocumentQuest.h"

#include "core/uCodePage.h"
#include "core/uPathCompare.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

namespace {

using Sci = QsciScintillaBase;

std::vector<std::shared_ptr<TEditor>> openEditors()
{
    std::vector<std::shared_ptr<TEditor>> editors;
    for (int i = 0; DocumentFactory && i < DocumentFactory->GetCount(); ++i)
        if (auto doc = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i)); doc && doc->Window)
            editors.push_back(std::move(doc));
    return editors;
}

} // namespace

std::string QuestPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString QuestPathName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// ================================================================ TEditorQuestLines

TEditorQuestLines::TEditorQuestLines(TSynEditControl* editor) : QObject(editor), m_editor(editor)
{
    setObjectName(QStringLiteral("QuestLines"));
    connect(m_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                onModified(position, type, length);
            });
}

TEditorQuestLines::~TEditorQuestLines() { emit destroying(this); }

int TEditorQuestLines::LineCount() const { return m_editor->lineCount(); }

std::string_view TEditorQuestLines::Line(int line) const
{
    const long start = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (start < 0 || end <= start)
        return {};
    const auto* p = reinterpret_cast<const char*>(static_cast<intptr_t>(
        m_editor->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
    return p ? std::string_view(p, static_cast<size_t>(end - start)) : std::string_view();
}

// The editor reports changes before they are made (its event mask holds
// those), so the lines a change adds or removes are counted here: the lines a
// deleted range spans; for an insert, whose bytes the report does not carry,
// the lines the text has more once it is made (at the next report or when the
// edits are taken), which also counts a CR and an LF it joins or parts. A
// miscount shows as a wrong line count when the edits are handed on, and the
// text is then read whole.
void TEditorQuestLines::onModified(int position, int modificationType, int length)
{
    const bool insert = modificationType & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_INSERTTEXT);
    const bool remove = modificationType & (Sci::SC_MOD_BEFOREDELETE | Sci::SC_MOD_DELETETEXT);
    // Only the reports before a change (the control may also ask for those after it).
    if (!(modificationType & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) || !(insert || remove))
        return;
    settleInsert();
    ++m_generation;
    const auto pos = static_cast<unsigned long>(position);
    const int line = static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos));
    if (insert) {
        m_insertLine = line;
        m_insertLineCount = static_cast<int>(m_editor->SendScintilla(Sci::SCI_GETLINECOUNT));
    } else {
        const int last = static_cast<int>(
            m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos + static_cast<unsigned long>(length)));
        noteEdit(line, line - last);
    }
    emit edited();
}

void TEditorQuestLines::settleInsert()
{
    if (m_insertLineCount < 0)
        return;
    const int added = static_cast<int>(m_editor->SendScintilla(Sci::SCI_GETLINECOUNT)) - m_insertLineCount;
    m_insertLineCount = -1;
    noteEdit(m_insertLine, added);
}

void TEditorQuestLines::noteEdit(int line, int k)
{
    if (!m_dirty) {
        m_dirty = true;
        m_first = line;
        m_end = line + std::max(k, 0) + 1;
        m_delta = k;
    } else {
        int end = m_end;
        if (k >= 0)
            end = std::max(end > line ? end + k : end, line + k + 1);
        else
            end = std::max(end > line ? std::max(end + k, line + 1) : end, line + 1);
        m_first = std::min(m_first, line);
        m_end = end;
        m_delta += k;
    }
}

bool TEditorQuestLines::TakeEdits(int& first, int& removed, int& added, bool& whole)
{
    settleInsert();
    if (!m_dirty && !m_whole)
        return false;
    first = m_first;
    removed = m_end - m_delta - m_first;
    added = m_end - m_first;
    whole = m_whole || removed < 0;
    DropEdits();
    return true;
}

void TEditorQuestLines::DropEdits()
{
    m_dirty = false;
    m_whole = false;
    m_insertLineCount = -1;
}

// ================================================================ TDocumentQuest

TDocumentQuest::TDocumentQuest(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("DocumentQuest")); }

TDocumentQuest::~TDocumentQuest()
{
    for (TEditorQuestLines* lines : m_lines)
        disconnect(lines, nullptr, this, nullptr);
}

std::string TDocumentQuest::FileKey(const std::string& path) const { return CanonicalPath(path); }

IQuestLineSource* TDocumentQuest::OpenLines(const std::string& path)
{
    const std::string key = FileKey(path);
    if (key.empty())
        return nullptr;
    for (const auto& doc : openEditors())
        if (!doc->FilePath.isEmpty() && FileKey(QuestPath(doc->FilePath)) == key)
            return LinesOf(doc->Window->SynEditor);
    return nullptr;
}

bool TDocumentQuest::ReadFile(const std::string& path, std::string& text)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    text = DecodeOwnedText(std::move(bytes)).text;
    return true;
}

TEditorQuestLines* TDocumentQuest::LinesOf(TSynEditControl* editor)
{
    if (!editor)
        return nullptr;
    auto* lines = editor->findChild<TEditorQuestLines*>(QString(), Qt::FindDirectChildrenOnly);
    if (!lines)
        lines = new TEditorQuestLines(editor);
    if (std::find(m_lines.begin(), m_lines.end(), lines) == m_lines.end()) {
        m_lines.push_back(lines);
        connect(lines, &TEditorQuestLines::destroying, this, &TDocumentQuest::linesGone);
    }
    return lines;
}

void TDocumentQuest::linesGone(TEditorQuestLines* lines)
{
    std::erase(m_lines, lines);
    // Its file, when it stays in the quest, is read from the disk from now on;
    // a document that was a quest of its own takes its quest with it.
    const int file = m_workspace.FileOf(lines);
    if (file < 0)
        return;
    if (EditorServices().ShuttingDown || (file == 0 && m_workspace.GivenCount() == 1))
        m_workspace.Clear();
    else
        m_workspace.SetSource(m_workspace.FilePath(file), nullptr);
}

TEditorForm* TDocumentQuest::FormOf(int file) const
{
    if (file < 0 || file >= m_workspace.FileCount())
        return nullptr;
    // By its lines, or by its path when its document opened since the last Sync.
    const auto* lines = dynamic_cast<const TEditorQuestLines*>(m_workspace.FileLines(file));
    const std::string key = lines ? std::string() : FileKey(m_workspace.FilePath(file));
    for (const auto& doc : openEditors()) {
        if (lines ? doc->Window->SynEditor == lines->Editor()
                  : !key.empty() && !doc->FilePath.isEmpty() && FileKey(QuestPath(doc->FilePath)) == key)
            return doc->Window;
    }
    return nullptr;
}

void TDocumentQuest::Sync(const TEditor* document)
{
    if (!document)
        document = dynamic_cast<const TEditor*>(ActiveDocument.get());
    if (document && document->Window)
        syncTo(QuestPath(document->FilePath), LinesOf(document->Window->SynEditor));
    else
        syncTo(std::string(), nullptr);
}

void TDocumentQuest::SyncEditor(TSynEditControl* editor)
{
    for (const auto& doc : openEditors())
        if (doc->Window->SynEditor == editor) {
            Sync(doc.get());
            return;
        }
    syncTo(std::string(), LinesOf(editor));
}

void TDocumentQuest::SyncFile(const QString& path)
{
    const std::string p = QuestPath(path);
    syncTo(p, OpenLines(p));
}

QStringList TDocumentQuest::QuestFiles(const TEditor* document)
{
    Sync(document);
    return QuestFilePaths();
}

void TDocumentQuest::syncTo(const std::string& path, IQuestLineSource* lines)
{
    std::vector<TQuestWorkspaceFile> files;
    if (lines || !path.empty()) {
        const std::string self = FileKey(path);
        std::vector<std::string> project;
        if (EditorServices().QuestFiles && !self.empty())
            for (const QString& p : EditorServices().QuestFiles())
                if (!p.trimmed().isEmpty())
                    project.push_back(FileKey(QuestPath(p.trimmed())));
        if (std::find(project.begin(), project.end(), self) != project.end()) {
            for (const std::string& p : project)
                if (std::none_of(files.begin(), files.end(), [&p](const TQuestWorkspaceFile& f) { return f.Path == p; }))
                    files.push_back(TQuestWorkspaceFile{p, OpenLines(p)});
        } else {
            files.push_back(TQuestWorkspaceFile{self, lines});
        }
    }
    // The edits so far reach the files they were made in; what is read anew
    // below is read whole.
    Flush();
    if (m_workspace.SetFiles(files))
        return;
    // A document of an included file may have opened or closed.
    for (int f = m_workspace.GivenCount(); f < m_workspace.FileCount(); ++f) {
        IQuestLineSource* open = OpenLines(m_workspace.FilePath(f));
        if (open != m_workspace.FileLines(f))
            m_workspace.SetSource(m_workspace.FilePath(f), open);
    }
}

void TDocumentQuest::Flush()
{
    const std::vector<TEditorQuestLines*> all = m_lines; // a notice may open a document
    for (TEditorQuestLines* lines : all) {
        int first = 0, removed = 0, added = 0;
        bool whole = false;
        if (!lines->TakeEdits(first, removed, added, whole))
            continue;
        if (whole)
            m_workspace.Reload(lines);
        else
            m_workspace.LinesChanged(lines, first, removed, added);
    }
}

QStringList TDocumentQuest::QuestFilePaths() const
{
    QStringList paths;
    for (const std::string& p : m_workspace.FilePaths())
        paths.append(QuestPathName(p));
    return paths;
}
