// Two-part hints: "short|long". The short part is an object's tool tip, the long
// part is what the main window's status bar shows while the mouse is over it.
#pragma once

#include <QString>

class QAction;

// Sets the action's hint; the tool tip shows the short part without its
// accelerator mark, the status tip is the long part.
void SetHint(QAction* action, const QString& hint);
// The hint as last set with SetHint (empty when none was set).
QString Hint(const QAction* action);
// A caption without its accelerator marks ("&Open..." gives "Open...", "&&" gives "&").
QString StripAccelerator(const QString& caption);
// A menu caption as a window's title: no accelerator mark, no "..." at the end.
QString DialogTitleOf(const QString& caption);
