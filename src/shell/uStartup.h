// The program's start-up and shut-down sequences, shared by the program, the
// GUI tests and the start-up benchmark.
#pragma once

#include <QString>
#include <QStringList>

class TRecoveryJournal;
class TWorkbookMainForm;

// Everything up to the main window being ready: the program folder, the
// language table, the document registry, the application title, the main
// window (which reads the settings and opens the files named on the command
// line, in order) and the dialogs that live for the whole run. The window is
// not shown yet.
TWorkbookMainForm* StartApplication(const QString& programFolder, const QStringList& files);

// The recovery journal of this run (null before start-up and after shut-down).
// StartApplication opens it in the application's data folder ("recovery") and
// hands it to the documents; a normal shut-down deletes its copies.
TRecoveryJournal* RecoveryJournal();
// Once the main window is up: offers the copies of runs that did not end
// normally (see OfferRecoveredDocuments).
void OfferRecovery(TWorkbookMainForm* window);

// Shows the main window as at start: centred on the desktop with its size, or
// maximised when the settings say so.
void ShowMainWindow(TWorkbookMainForm* window);

// Destroys the main window (which closes every document without asking, writes
// the settings and frees the command module), the dialogs, the registry and the
// language table.
void ShutDownApplication();
