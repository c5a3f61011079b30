// Start-up and shut-down of zakedit: every argument is a quest file to open.
#include "shell/frmMainWorkbook.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAKEdit"));

    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    TWorkbookMainForm* window = StartApplication(QCoreApplication::applicationDirPath(), files);
    ShowMainWindow(window);
    // Copies of unsaved work from a run that did not end normally are offered
    // once the window is up.
    QTimer::singleShot(0, window, [window] { OfferRecovery(window); });
    const int result = app.exec();
    ShutDownApplication();
    return result;
}
