// The Output dock: what the interpreter started by Run writes (standard output
// and error output), the command line that was run and how it ended.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QDockWidget;
class QMainWindow;
class QPlainTextEdit;
class QProcess;

// Where Run hands the interpreter to be started and watched.
class IRunOutput {
public:
    virtual ~IRunOutput() = default;
    // Starts the program in `folder` without a shell; what it writes and its
    // exit status are shown as they come. The start's failure is shown too.
    virtual void Start(const QString& program, const QStringList& arguments, const QString& folder) = 0;
};

// A command line as a person would type it: arguments with blanks or shell
// characters in single quotes.
QString DisplayCommandLine(const QString& program, const QStringList& arguments);

class TRunOutputDock final : public QObject, public IRunOutput {
    Q_OBJECT

public:
    // Makes the dock (hidden, at the bottom) and its View action in `window`.
    explicit TRunOutputDock(QMainWindow& window);
    // A game still running goes on after the editor has closed.
    ~TRunOutputDock() override;

    void Start(const QString& program, const QStringList& arguments, const QString& folder) override;

    QAction* ToggleAction() const { return m_toggle; }
    QDockWidget* Dock() const { return m_dock; }
    QPlainTextEdit* Text() const { return m_text; }
    void ApplyLanguage();

signals:
    // A run has ended (exit status, or -1 when it could not start or crashed).
    void finished(int exitStatus);

private:
    void append(const QString& text);

    QDockWidget* m_dock;
    QPlainTextEdit* m_text;
    QAction* m_toggle;
    QList<QProcess*> m_running;
};
