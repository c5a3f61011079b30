// Start-up of the editor, offscreen: from nothing to the main window shown,
// with no documents and with 10 documents named on the command line, and the
// memory in use once the window is up. A bare QMainWindow shown the same way is
// the reference.
#include "core/uAsk.h"
#include "documents/uEditAppIntfs.h"
#include "documents/frmEditor.h"
#include "shell/frmMainWorkbook.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

// Resident memory of this process in MiB, from /proc/self/statm.
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct ProgramFolder {
    QTemporaryDir dir;
    QStringList quests;

    ProgramFolder(int questCount, int locations)
    {
        const QString languages = dir.path() + QStringLiteral("/data/languages");
        QDir().mkpath(languages);
        for (const char* name : {"russian.lng", "english.lng"})
            QFile::copy(QStringLiteral(ZAK_DATA_DIR "/languages/") + QLatin1String(name),
                        languages + QLatin1Char('/') + QLatin1String(name));
        // A quest of `locations` locations, each with a few commands.
        QByteArray text;
        for (int loc = 0; loc < locations; ++loc) {
            text += ":loc" + QByteArray::number(loc) + "\r\n";
            text += "pln You are in room " + QByteArray::number(loc) + ".\r\n";
            text += "inv+ 1,item" + QByteArray::number(loc) + "\r\n";
            text += "btn loc" + QByteArray::number(loc + 1) + ",Go on\r\nend\r\n\r\n";
        }
        for (int i = 0; i < questCount; ++i) {
            const QString path = dir.path() + QStringLiteral("/quest%1.qst").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(text);
            quests << path;
        }
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void BM_StartupToWindowShown(benchmark::State& state)
{
    ProgramFolder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double memory = 0;
    for (auto _ : state) {
        DocumentFactory = MakeEditorFactory();
        TWorkbookMainForm* window = StartApplication(folder.dir.path(), folder.quests);
        ShowMainWindow(window);
        settle();
        state.PauseTiming();
        memory = residentMiB();
        ShutDownApplication();
        settle();
        state.ResumeTiming();
    }
    state.counters["documents"] = static_cast<double>(state.range(0));
    state.counters["locations"] = static_cast<double>(state.range(1));
    state.counters["rss_MiB"] = memory;
}
// Arguments: documents on the command line, locations per document (5 lines each).
BENCHMARK(BM_StartupToWindowShown)->Args({0, 0})->Args({10, 200})->Args({10, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReferenceBareWindowShown(benchmark::State& state)
{
    double memory = 0;
    for (auto _ : state) {
        auto* window = new QMainWindow;
        window->resize(600, 431);
        window->show();
        settle();
        state.PauseTiming();
        memory = residentMiB();
        delete window;
        settle();
        state.ResumeTiming();
    }
    state.counters["rss_MiB"] = memory;
}
BENCHMARK(BM_ReferenceBareWindowShown)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Configuration, settings and the snippet folders stay out of the real home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
