// Handing files and addresses to the desktop's opener.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The desktop's default opener (QDesktopServices::openUrl). Tests put their own
// in its place; an empty function restores the desktop's. Returns the previous one.
using TDesktopOpener = std::function<bool(const QUrl& url)>;
TDesktopOpener SetDesktopOpener(TDesktopOpener opener);
// Hands an address to the desktop's opener; false when it could not open it.
bool OpenOnDesktop(const QUrl& url);
// The message that the desktop could not open what (a path or an address).
void ReportCannotOpen(const QString& what);
