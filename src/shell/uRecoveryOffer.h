// The start-up offer of the recovery journal's copies.
#pragma once

class TMainForm;
class TRecoveryJournal;

// Claims the copies left by runs that did not end normally (never those of a
// running instance) and, when there are any, asks once: Restore all (the
// default) opens each as a modified document (a file already open takes its
// copy in its own window, as one undoable edit), in the order they were kept, the
// last one active with the keyboard focus; Discard deletes them. A question
// left unanswered keeps them for the next start. Runs after the main window is up.
void OfferRecoveredDocuments(TMainForm& window, TRecoveryJournal& journal);
