/*
 * Runs the interpreter as a child process and shows its output in a read-only dock at the bottom
 * of the main window. Start shows the dock, writes the command line as a "$ " line, and connects
 * the process's output, finish and start-failure signals before starting it; a normal or crashed
 * end and a failed start each remove the process from m_running and emit finished once. append
 * follows new text only when the view was already at the end. The destructor detaches processes
 * still running so they outlive the dock.
 */
#include "shell/uRunOutput.h"

#include "core/uHints.h"
#include "core/uUtils.h"
#include "core/untLang.h"

#include <QAction>
#include <QDockWidget>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

QString text(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

// Fills the %s of a numbered interface text with one argument.
QString format(int number, const char* fallback, const QString& argument)
{
    return QString::fromStdString(FormatText(LangTextOr(number, fallback), argument.toStdString()));
}

// An argument made only of the listed plain characters stays as it is; anything else goes in
// single quotes, each inner single quote written as '\'' (close, escaped quote, reopen). So it's
// becomes 'it'\''s', and an empty argument fails the pattern and becomes ''.
QString quoted(const QString& argument)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    QString inner = argument;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace

// Only for display: Start hands the process the program and the argument list, never this text.
QString DisplayCommandLine(const QString& program, const QStringList& arguments)
{
    QStringList parts{quoted(program)};
    for (const QString& argument : arguments)
        parts << quoted(argument);
    return parts.join(QLatin1Char(' '));
}

TRunOutputDock::TRunOutputDock(QMainWindow& window) : QObject(&window)
{
    m_dock = new QDockWidget(&window);
    m_dock->setObjectName(QStringLiteral("OutputDock"));
    m_text = new QPlainTextEdit(m_dock);
    m_text->setObjectName(QStringLiteral("OutputText"));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setMaximumBlockCount(20000); // a chatty interpreter cannot fill the memory
    m_dock->setWidget(m_text);
    window.addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    // Added hidden; the first Start shows it.
    m_dock->hide();
    // The dock's own toggle action is used as the View action, so its checked state follows the
    // dock's visibility.
    m_toggle = m_dock->toggleViewAction();
    m_toggle->setObjectName(QStringLiteral("actViewOutput"));
    ApplyLanguage();
}

TRunOutputDock::~TRunOutputDock()
{
    // Signals to this object are cut first, so a process ending later cannot call back into the
    // destroyed dock.
    for (QProcess* process : m_running) {
        process->disconnect(this);
        // Deleting it would end the game; the process outlives the editor.
        process->setParent(nullptr);
    }
}

void TRunOutputDock::ApplyLanguage()
{
    m_dock->setWindowTitle(text(3032, "Output"));
    m_toggle->setText(text(3036, "&Output"));
    SetHint(m_toggle, text(3035, "Show what the interpreter writes and how it ended"));
}

void TRunOutputDock::append(const QString& more)
{
    QScrollBar* bar = m_text->verticalScrollBar();
    // Read before inserting: a reader scrolled up stays in place, one at the bottom follows the
    // new text.
    const bool atEnd = bar->value() == bar->maximum();
    // Insertion happens at the cursor, which a click may have moved, so it is put at the end
    // first.
    m_text->moveCursor(QTextCursor::End);
    m_text->insertPlainText(more);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TRunOutputDock::Start(const QString& program, const QStringList& arguments, const QString& folder)
{
    m_dock->show();
    m_dock->raise();
    // Runs are separated by a blank line, except before the first.
    if (!m_text->document()->isEmpty())
        append(QStringLiteral("\n"));
    append(QStringLiteral("$ ") + DisplayCommandLine(program, arguments) + QLatin1Char('\n'));
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(folder);
    m_running << process;
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { append(QString::fromLocal8Bit(process->readAllStandardOutput())); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process] { append(QString::fromLocal8Bit(process->readAllStandardError())); });
    // Shared ending of a run for the finish and start-failure handlers; deleteLater is used
    // because the process is still emitting the signal that led here.
    const auto done = [this, process](int status) {
        m_running.removeOne(process);
        process->deleteLater();
        emit finished(status);
    };
    connect(process, &QProcess::finished, this, [this, process, done](int code, QProcess::ExitStatus how) {
        // Output still buffered when the process finished is read here, so the last lines are not
        // lost.
        append(QString::fromLocal8Bit(process->readAllStandardOutput()));
        append(QString::fromLocal8Bit(process->readAllStandardError()));
        // The closing status starts on a line of its own even when the program's output did not
        // end with a newline.
        if (!m_text->toPlainText().endsWith(QLatin1Char('\n')))
            append(QStringLiteral("\n"));
        if (how == QProcess::CrashExit)
            append(text(3034, "The interpreter stopped abnormally.") + QLatin1Char('\n'));
        else
            append(format(3033, "Exit status: %s", QString::number(code)) + QLatin1Char('\n'));
        // A crash is reported as -1, the same as a failed start; otherwise the program's own exit
        // code.
        done(how == QProcess::CrashExit ? -1 : code);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, done](QProcess::ProcessError error) {
        // Only a failed start is handled here; a crash is reported by the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        append(format(1059, "The interpreter \"%s\" could not be started.", process->program()) + QLatin1Char(' ') +
               process->errorString() + QLatin1Char('\n'));
        done(-1);
    });
    process->start();
}
