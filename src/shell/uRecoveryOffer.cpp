/*
 * Runs the start-up offer of recovered copies: it claims the copies of ended sessions, lists them
 * in one question, then restores, discards or keeps them. Restoring applies a copy to a document
 * already showing its file, or else opens a new document window for it, and the last document
 * restored gets the focus. The journal's claim is settled on every path: DiscardClaimed when
 * nothing was found and after restoring or discarding, ReleaseClaimed when the question is
 * cancelled.
 */
#include "shell/uRecoveryOffer.h"

#include "core/uAsk.h"
#include "core/uSameFile.h"
#include "core/uRecovery.h"
#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentRecovery.h"
#include "documents/uEditorText.h"
#include "documents/uSynEditControl.h"
#include "shell/frmMain.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>

namespace {

// Interface texts of the offer.
constexpr int kFoundText = 1400;
constexpr int kQuestionText = 1401;
constexpr int kRestoreAllText = 1402;
constexpr int kDiscardText = 1403;
constexpr int kMoreText = 1404;
// At most this many documents are named in the question.
constexpr int kListedCopies = 15;

// Looks up an interface text by number, using the English fallback when the language has none.
QString text(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

// The name shown in the list: the file path decoded by Qt's file-name rule, or for an untitled
// copy the untitled text with its number appended when that number is positive (number 3 gives the
// untitled text followed by 3).
QString copyName(const TRecoveryCopy& copy)
{
    if (!copy.path.empty())
        return QFile::decodeName(QByteArray::fromStdString(copy.path));
    const QString untitled = UntitledText;
    return copy.untitledNo > 0 ? untitled + QString::number(copy.untitledNo) : untitled;
}

// The open document of a file, by the file system's own rule of identity.
std::shared_ptr<IDocument> openDocumentOf(const std::string& path)
{
    // An empty path is an untitled copy and never matches an open document.
    if (path.empty() || !DocumentFactory)
        return nullptr;
    for (int i = 0; i < DocumentFactory->GetCount(); ++i) {
        std::shared_ptr<IDocument> document = DocumentFactory->GetDocument(i);
        if (document && document->HasWindow() && !document->GetFileName().isEmpty()
            && SameFile(document->GetFileName(), path))
            return document;
    }
    return nullptr;
}

} // namespace

void OfferRecoveredDocuments(TMainForm& window, TRecoveryJournal& journal)
{
    const std::vector<TRecoveredCopy> found = journal.ClaimEndedSessions();
    if (found.empty()) {
        journal.DiscardClaimed(); // sessions of ended runs with nothing unsaved
        return;
    }
    QStringList lines;
    for (size_t i = 0; i < found.size() && i < kListedCopies; ++i)
        lines << QStringLiteral("    ") + copyName(found[i].copy);
    // With 20 copies kept, the first 15 are named and one more line says the other 5 remain.
    if (found.size() > kListedCopies)
        lines << QStringLiteral("    ")
                     + QString::fromStdString(FormatText(text(kMoreText, "and %s more").toStdString(),
                                                         std::to_string(found.size() - kListedCopies)));
    const QString question =
        text(kFoundText, "ZAKEdit did not end normally last time. Unsaved changes of these documents were kept:")
        + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
        + text(kQuestionText, "Restore them as modified documents? Nothing is written to their files until you "
                              "save. Discard deletes the kept copies.");
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        title = QStringLiteral("ZAKEdit");
    const TAskAnswer answer = UserPrompts().choice(title, question, text(kRestoreAllText, "Restore all"),
                                                   text(kDiscardText, "Discard"));
    // Cancel releases the claim without deleting, so the same copies are offered again on the next
    // start.
    if (answer == TAskAnswer::Cancel) {
        journal.ReleaseClaimed();
        return;
    }
    if (answer == TAskAnswer::Yes) {
        std::shared_ptr<IDocument> last;
        for (const TRecoveredCopy& entry : found) {
            // A file already open takes its copy in its own window, no second one.
            if (const std::shared_ptr<IDocument> open = openDocumentOf(entry.copy.path);
                open && ApplyRecoveryCopy(*open, entry.copy)) {
                last = open;
                continue;
            }
            // A copy with no open document, or one that could not be applied there, gets a new
            // window; when no window can be made or the restore fails, the copy is skipped, and
            // the DiscardClaimed call below still runs.
            const std::shared_ptr<IDocument> document = window.CreateDocumentWindow();
            if (!document || !RestoreRecoveryCopy(*document, entry.copy))
                continue;
            // Only a new window takes the main window's colours; a document already open keeps its
            // own.
            document->SetBackgroundColor(window.BackgroundColor);
            document->SetKeywordColor(window.KeywordColor);
            last = document;
        }
        // Only the last document that took a copy is activated and focused, and only when it is an
        // editor with a window.
        if (auto* editor = dynamic_cast<TEditor*>(last.get()); editor && editor->Window) {
            editor->Activate();
            editor->Window->SynEditor->setFocus();
        }
    }
    // The restored documents' new copies are written first, then the old go.
    journal.DiscardClaimed();
}
