// Saving and the save question for several documents at once.
#pragma once

#include <memory>
#include <optional>
#include <vector>

class IDocument;

// Asks the save question of every modified document, last first. With more
// than one modified document the question also offers "Yes to all" and "No
// to all", which answer it for the documents still to come. True when every
// document may close: those answered No are then marked unmodified, so that
// closing them asks nothing more. False at Cancel or at a save that did not
// happen; nothing is marked then.
bool AskSaveDocuments(const std::vector<std::shared_ptr<IDocument>>& documents);

// The same questions, for a command that has more to ask before it goes ahead:
// documents answered Yes are saved, those answered No are returned still
// modified, for the caller to mark once it really closes them. Nullopt at
// Cancel or at a save that did not happen.
std::optional<std::vector<std::shared_ptr<IDocument>>> AskSaveQuestions(
    const std::vector<std::shared_ptr<IDocument>>& documents);

// Closes every document, last first. A modified one is asked first (with
// "Yes to all" and "No to all" while more than one is modified); Cancel, or a
// save that does not happen, keeps that document open and goes on with the
// others.
void CloseDocumentsAsking(const std::vector<std::shared_ptr<IDocument>>& documents);

// Saves every modified document in order (an untitled one asks for a name).
// False at the first one that is not saved; the later ones are left alone.
bool SaveAllDocuments(const std::vector<std::shared_ptr<IDocument>>& documents);

// Whether any of the documents is modified (Save All is enabled).
bool AnyDocumentModified(const std::vector<std::shared_ptr<IDocument>>& documents);

// The registry's documents, in order of creation.
std::vector<std::shared_ptr<IDocument>> OpenDocuments();
