/*
 * Sends addresses to the desktop through a replaceable function that tests can swap, and reports
 * failures through the UserPrompts seam.
 */
#include "core/uDesktopOpen.h"

#include "core/uAsk.h"
#include "core/uUtils.h"
#include "core/untLang.h"

#include <QApplication>
#include <QDesktopServices>

namespace {

constexpr int kCannotOpenText = 1054;

TDesktopOpener& desktopOpener()
{
    // One opener shared by every call; it is empty until SetDesktopOpener sets one.
    static TDesktopOpener opener;
    return opener;
}

} // namespace

TDesktopOpener SetDesktopOpener(TDesktopOpener opener)
{
    TDesktopOpener previous = std::move(desktopOpener());
    desktopOpener() = std::move(opener);
    return previous;
}

bool OpenOnDesktop(const QUrl& url)
{
    // An empty function converts to false, so QDesktopServices takes over.
    if (const TDesktopOpener& opener = desktopOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void ReportCannotOpen(const QString& what)
{
    UserPrompts().error(QApplication::applicationDisplayName(),
                        QString::fromStdString(FormatText(LangText(kCannotOpenText), what.toStdString())));
}
