/*
 * Saving and the save question for a list of documents. A document reaches its editor form through
 * TEditor, and one with no such form counts as saved. AskSaveQuestions gathers the modified
 * documents last first, then asks each in turn under a mode that "Yes to all" and "No to all"
 * switch, and returns the declined ones; AskSaveDocuments marks those unmodified only once nothing
 * was cancelled. CloseDocumentsAsking asks the same question while it closes, so a Cancel spares
 * only that document. SaveAllDocuments and AnyDocumentModified scan in list order and skip null or
 * windowless entries.
 */
#include "documents/uSaveAll.h"

#include "core/uAsk.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"

#include <QApplication>

namespace {

TEditorForm* windowOf(const std::shared_ptr<IDocument>& doc)
{
    // Null when the document is not a TEditor; the cast of a null pointer also gives null.
    auto* editor = dynamic_cast<TEditor*>(doc.get());
    return editor ? editor->Window : nullptr;
}

bool saveDocument(const std::shared_ptr<IDocument>& doc)
{
    TEditorForm* window = windowOf(doc);
    // No form means nothing to save, so this counts as success and callers go on.
    return !window || window->SaveDocument();
}

} // namespace

std::optional<std::vector<std::shared_ptr<IDocument>>> AskSaveQuestions(
    const std::vector<std::shared_ptr<IDocument>>& documents)
{
    // Collected before any question, so the questions run last first and `several` is fixed by the
    // count at the start.
    std::vector<std::shared_ptr<IDocument>> modified;
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (*it && (*it)->HasWindow() && (*it)->GetModified())
            modified.push_back(*it);
    const bool several = modified.size() > 1;
    std::vector<std::shared_ptr<IDocument>> declined;
    enum { askEach, saveRest, declineRest } mode = askEach;
    for (const std::shared_ptr<IDocument>& doc : modified) {
        if (!doc->HasWindow() || !doc->GetModified())
            continue; // closed or saved while an earlier question was open
        if (mode == saveRest) {
            if (!saveDocument(doc))
                return std::nullopt;
            continue;
        }
        if (mode == declineRest) {
            declined.push_back(doc);
            continue;
        }
        doc->Activate();
        QApplication::beep();
        QString text = SaveQueryFormat;
        text.replace(QStringLiteral("%s"), doc->GetTitle());
        // With two or more modified documents gathered, the question shows all five buttons; with
        // one, only Yes, No and Cancel.
        const unsigned buttons = askYesNoCancel | (several ? askYesToAll | askNoToAll : 0u);
        switch (UserPrompts().question(QApplication::applicationDisplayName(), text, buttons)) {
        case TAskAnswer::YesToAll:
            mode = saveRest;
            // The current document is saved too; the mode then saves the later ones without
            // asking.
            [[fallthrough]];
        case TAskAnswer::Yes:
            if (!saveDocument(doc))
                return std::nullopt;
            break;
        case TAskAnswer::NoToAll:
            mode = declineRest;
            [[fallthrough]];
        case TAskAnswer::No:
            declined.push_back(doc);
            break;
        case TAskAnswer::Cancel:
            // Documents already saved stay saved; the declined list is dropped, so nothing gets
            // marked.
            return std::nullopt;
        }
    }
    return declined;
}

bool AskSaveDocuments(const std::vector<std::shared_ptr<IDocument>>& documents)
{
    const auto declined = AskSaveQuestions(documents);
    if (!declined)
        return false;
    // Marking waits until every question has passed, so a Cancel or a failed save leaves every
    // modified flag as it was.
    for (const std::shared_ptr<IDocument>& doc : *declined)
        doc->SetModified(false);
    return true;
}

void CloseDocumentsAsking(const std::vector<std::shared_ptr<IDocument>>& documents)
{
    // Counts down as each modified document is handled: with 3 modified, the third question sees 1
    // and drops the "to all" buttons.
    int modified = 0;
    for (const std::shared_ptr<IDocument>& doc : documents)
        if (doc && doc->HasWindow() && doc->GetModified())
            ++modified;
    enum { askEach, saveRest, declineRest } mode = askEach;
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        const std::shared_ptr<IDocument>& doc = *it;
        if (!doc || !doc->HasWindow())
            continue;
        if (doc->GetModified()) {
            // Set by Cancel or a failed save: the document stays open and the loop goes on with
            // the others.
            bool keep = false;
            if (mode == saveRest) {
                keep = !saveDocument(doc);
            } else if (mode == declineRest) {
                // "No to all" marks each later modified document unmodified without asking before
                // it is closed.
                doc->SetModified(false);
            } else {
                doc->Activate();
                QApplication::beep();
                QString text = SaveQueryFormat;
                text.replace(QStringLiteral("%s"), doc->GetTitle());
                const unsigned buttons = askYesNoCancel | (modified > 1 ? askYesToAll | askNoToAll : 0u);
                switch (UserPrompts().question(QApplication::applicationDisplayName(), text, buttons)) {
                case TAskAnswer::YesToAll:
                    mode = saveRest;
                    [[fallthrough]];
                case TAskAnswer::Yes: keep = !saveDocument(doc); break;
                case TAskAnswer::NoToAll:
                    mode = declineRest;
                    [[fallthrough]];
                case TAskAnswer::No: doc->SetModified(false); break;
                case TAskAnswer::Cancel: keep = true; break;
                }
            }
            --modified;
            if (keep)
                continue;
        }
        doc->Close();
    }
}

bool SaveAllDocuments(const std::vector<std::shared_ptr<IDocument>>& documents)
{
    for (const std::shared_ptr<IDocument>& doc : documents)
        if (doc && doc->HasWindow() && doc->GetModified() && !saveDocument(doc))
            return false;
    return true;
}

bool AnyDocumentModified(const std::vector<std::shared_ptr<IDocument>>& documents)
{
    for (const std::shared_ptr<IDocument>& doc : documents)
        if (doc && doc->HasWindow() && doc->GetModified())
            return true;
    return false;
}

std::vector<std::shared_ptr<IDocument>> OpenDocuments()
{
    std::vector<std::shared_ptr<IDocument>> documents;
    // With no registry the list is empty, so the callers above do nothing.
    if (!DocumentFactory)
        return documents;
    for (int i = 0; i < DocumentFactory->GetCount(); ++i)
        documents.push_back(DocumentFactory->GetDocument(i));
    return documents;
}
