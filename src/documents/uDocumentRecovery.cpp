#include "documents/uDocumentRecovery.h"

#include "core/uRecovery.h"
#include "documents/frmEditor.h"
#include "documents/uDiskText.h"
#include "documents/uDocumentWatch.h"
#include "documents/uSynEditControl.h"

#include <QFile>

#include <limits>
#include <utility>

namespace {

IRecoveryJournal* journal() { return EditorServices().Recovery; }

// The editor's text copied out in the two parts around the buffer's gap, so
// the gap stays where the typing is and no part of the text is moved first;
// into the room of an earlier copy when the journal has one.
std::string copyOfText(const TSynEditControl& editor, IRecoveryJournal& target)
{
    const auto parts = editor.textAroundGap(0, std::numeric_limits<size_t>::max());
    std::string text = target.TakeSpareBuffer();
    text.clear();
    ReserveTextRoom(text, parts[0].size() + parts[1].size());
    text.append(parts[0]).append(parts[1]);
    return text;
}

// Edits waiting for a store beyond this size are written as a full copy instead.
constexpr size_t kMaxPendingBytes = 4u * 1024 * 1024;
// A full copy is taken again once the edits appended since the last one pass
// this size or a quarter of the text, whichever is larger: reading a copy back
// then replays a bounded journal, and a full copy's cost is spread over at
// least that much typing.
constexpr size_t kMinJournalBytes = 1024 * 1024;
// What a record costs in the journal besides its bytes.
constexpr size_t kRecordBytes = 40;

int nextDocumentId()
{
    static int last = 0;
    return ++last;
}

} // namespace

TRecoveryTiming& RecoveryTiming()
{
    static TRecoveryTiming timing;
    return timing;
}

TDocumentRecovery::TDocumentRecovery(TEditorForm* form) : QObject(form), m_form(form), m_id(nextDocumentId())
{
    setObjectName(QStringLiteral("DocumentRecovery"));
    m_idle.setSingleShot(true);
    m_max.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &TDocumentRecovery::StoreNow);
    connect(&m_max, &QTimer::timeout, this, &TDocumentRecovery::StoreNow);
    connect(form->SynEditor, &TSynEditControl::contentChanged, this, &TDocumentRecovery::edited);
    connect(form->SynEditor, &TSynEditControl::statusChanged, this, &TDocumentRecovery::modifiedChanged);
    connect(form->SynEditor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                recordEdit(position, type, text, length);
            });
}

void TDocumentRecovery::recordEdit(int position, int type, const char*, int length)
{
    // Only what a full copy already holds is continued by edits. The editor
    // tells of each change before it is made, without the inserted bytes:
    // those are read once the insert is done, when the next change is told
    // or at the next store.
    if (!m_stored || length <= 0 || !(type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE)))
        return;
    fillLastInsert();
    TRecoveryEdit edit;
    edit.offset = static_cast<size_t>(position);
    if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT)
        m_unfilled = static_cast<size_t>(length);
    else
        edit.removed = static_cast<size_t>(length);
    m_pendingBytes += m_unfilled + kRecordBytes;
    m_pending.push_back(std::move(edit));
    if (m_pendingBytes > kMaxPendingBytes) {
        // A change this large (a replace over the whole text) is cheaper as a copy.
        m_stored = false;
        m_pending.clear();
        m_pendingBytes = 0;
        m_unfilled = 0;
    }
}

void TDocumentRecovery::fillLastInsert()
{
    if (m_unfilled == 0 || m_pending.empty())
        return;
    TRecoveryEdit& last = m_pending.back();
    const auto parts = m_form->SynEditor->textAroundGap(last.offset, last.offset + m_unfilled);
    last.inserted.reserve(m_unfilled);
    last.inserted.append(parts[0]).append(parts[1]);
    m_unfilled = 0;
}

TDocumentRecovery::~TDocumentRecovery() { drop(); }

TDocumentRecovery* TDocumentRecovery::Of(TEditorForm* form)
{
    return form ? form->findChild<TDocumentRecovery*>(QStringLiteral("DocumentRecovery"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void TDocumentRecovery::edited()
{
    // A window being destroyed has no document any more; its editor may be half gone.
    if (!journal() || !m_form->Document || !m_form->SynEditor->modifiedState())
        return;
    m_idle.start(RecoveryTiming().idleMs);
    if (!m_max.isActive())
        m_max.start(RecoveryTiming().maxMs);
}

void TDocumentRecovery::StoreNow()
{
    m_idle.stop();
    m_max.stop();
    IRecoveryJournal* target = journal();
    const TEditor* document = m_form->Document;
    if (!target || !document || !m_form->SynEditor->modifiedState())
        return;
    TSynEditControl* editor = m_form->SynEditor;
    fillLastInsert();
    const TViewPlace place = ViewPlaceOf(*editor);
    const size_t due = std::max(kMinJournalBytes, static_cast<size_t>(editor->length()) / 4);
    if (m_stored && m_appendedBytes + m_pendingBytes <= due) {
        // Only what changed since the last store: the cost of a key does not
        // grow with the size of the text.
        TRecoveryEdits edits;
        edits.edits = std::move(m_pending);
        edits.caret = place.caret;
        edits.firstLine = place.firstLine;
        m_appendedBytes += m_pendingBytes + kRecordBytes;
        m_pending.clear();
        m_pendingBytes = 0;
        target->Append(m_id, std::move(edits));
        return;
    }
    TRecoveryCopy copy;
    copy.path = QFile::encodeName(document->FilePath).toStdString();
    copy.untitledNo = document->FilePath.isEmpty() ? document->UntitledNo : -1;
    copy.format = m_form->FileFormat;
    copy.format.lineBreak = m_form->SynEditor->newLineBreak();
    // One copy of the buffer here; encoding and writing happen on the
    // journal's own thread.
    copy.text = copyOfText(*editor, *target);
    copy.caret = place.caret;
    copy.firstLine = place.firstLine;
    target->Store(m_id, std::move(copy));
    m_stored = true;
    m_pending.clear();
    m_pendingBytes = 0;
    m_unfilled = 0;
    m_appendedBytes = 0;
}

void TDocumentRecovery::modifiedChanged(unsigned changes)
{
    if (m_form->Document && (changes & (scAll | scModified)) && !m_form->SynEditor->modifiedState())
        drop();
}

void TDocumentRecovery::drop()
{
    m_idle.stop();
    m_max.stop();
    m_pending.clear();
    m_pendingBytes = 0;
    m_unfilled = 0;
    m_appendedBytes = 0;
    if (!m_stored)
        return;
    m_stored = false;
    if (IRecoveryJournal* target = journal())
        target->Drop(m_id);
}

namespace {

// The copy's text as one undoable edit over what the editor holds, with the
// copy's caret and view.
void bringBack(TEditorForm& form, const TRecoveryCopy& copy)
{
    form.FileFormat = copy.format;
    ReplaceTextAsOneEdit(*form.SynEditor, copy.text);
    RestoreViewPlace(*form.SynEditor, {copy.caret, copy.firstLine});
    form.SynEditorChange();
    form.UpdateCaption();
    if (TDocumentRecovery* recovery = TDocumentRecovery::Of(&form))
        recovery->StoreNow();
}

} // namespace

bool RestoreRecoveryCopy(IDocument& document, const TRecoveryCopy& copy)
{
    auto* editor = dynamic_cast<TEditor*>(&document);
    TEditorForm* form = editor ? editor->Window : nullptr;
    if (!form)
        return false;
    editor->SetFileName(QFile::decodeName(QByteArray::fromStdString(copy.path)));
    form->UpdateHighlighter(); // before the text, as for a file being opened
    // The file's text as the disk holds it now (none when it is gone or
    // cannot be read: the copy is all there is), unmodified.
    std::string bytes;
    TDecodedText disk;
    const TFileStamp stamp = FileStampOf(copy.path);
    if (!copy.path.empty() && ReadFileBytes(copy.path, bytes)) {
        form->DiskWatch->Known(stamp, bytes);
        disk = DecodeOwnedText(std::move(bytes));
    } else if (!copy.path.empty()) {
        form->DiskWatch->Known(stamp, {});
    }
    form->SynEditor->loadText(disk.text, copy.format.lineBreak);
    bringBack(*form, copy);
    return true;
}

bool ApplyRecoveryCopy(IDocument& document, const TRecoveryCopy& copy)
{
    auto* editor = dynamic_cast<TEditor*>(&document);
    if (!editor || !editor->Window)
        return false;
    bringBack(*editor->Window, copy);
    return true;
}
