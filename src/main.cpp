#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAKEdit"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZAKEdit"));
    window.resize(600, 431);
    window.show();
    return app.exec();
}
