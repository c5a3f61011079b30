#include "documents/uDocumentRecovery.h"

#include "core/uRecovery.h"
#include "documents/frmEditor.h"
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
    text.reserve(parts[0].size() + parts[1].size());
    text.append(parts[0]).append(parts[1]);
    return text;
}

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
    TRecoveryCopy copy;
    copy.path = QFile::encodeName(document->FilePath).toStdString();
    copy.untitledNo = document->FilePath.isEmpty() ? document->UntitledNo : -1;
    copy.format = m_form->FileFormat;
    copy.format.lineBreak = m_form->SynEditor->newLineBreak();
    // One copy of the buffer here; encoding and writing happen on the
    // journal's own thread.
    copy.text = copyOfText(*m_form->SynEditor, *target);
    target->Store(m_id, std::move(copy));
    m_stored = true;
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
    if (!m_stored)
        return;
    m_stored = false;
    if (IRecoveryJournal* target = journal())
        target->Drop(m_id);
}

bool RestoreRecoveryCopy(IDocument& document, const TRecoveryCopy& copy)
{
    auto* editor = dynamic_cast<TEditor*>(&document);
    TEditorForm* form = editor ? editor->Window : nullptr;
    if (!form)
        return false;
    editor->SetFileName(QFile::decodeName(QByteArray::fromStdString(copy.path)));
    form->UpdateHighlighter(); // before the text, as for a file being opened
    form->FileFormat = copy.format;
    form->SynEditor->loadText(copy.text, copy.format.lineBreak);
    form->SynEditor->setModifiedState(true);
    form->SynEditorChange();
    form->UpdateCaption();
    if (TDocumentRecovery* recovery = TDocumentRecovery::Of(form))
        recovery->StoreNow();
    return true;
}
