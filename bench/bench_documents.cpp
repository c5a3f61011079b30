// Document window timings on big generated quests, offscreen.
//
// BM_EnterToListsCurrent: an Enter key press at the end of a line of a
// 100,000-line quest until the side lists are current (text-change handling
// and outline rescan included), and the same with the repaint of the editor.
// The reference is the same key press in a bare QScintilla editor.
//
// BM_OpenBigQuest: opening a 50 MB quest (read, decode, hand to the editor,
// first paint), with the process's peak memory before and after. The
// reference is reading the file's bytes alone. BM_FirstKeyAfterOpen: the
// first key typed after that open, far down the text.
//
// BM_BigQuest*: latencies on the 47 MB generated quest (QuestGenerator.h) in
// a document window, each key or command with the repaint that follows it:
// Enter in the middle of the text, a typed letter, the outline rescan and
// side lists once typing pauses, the search highlight marked again then,
// Ctrl+End from the top (the
// lines shown there coloured for the first time), Find of a word that only
// the last line holds, typing in and next to a line of 1 MB, End on that line
// without word wrap, and Replace All of a word on every 12th line.
// BM_OneLineQuestTypeLetter: a letter typed on a quest of 628 KB that is one
// line of varied text, with word wrap on as such a quest opens.
// The whole-process cost of opening (until idle) is bench/open_to_idle.sh's.
//
// Each timing reports its median in milliseconds as the counter median_ms
// (wall clock) and cpu_median_ms (this thread's CPU time, which a busy machine
// does not inflate).
#include "core/uAsk.h"
#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"
#include "documents/dlgSearchProgress.h"
#include "documents/frmEditor.h"
#include "documents/uEditorSearch.h"
#include "documents/uMatchHighlight.h"
#include "documents/uSynEditControl.h"

#include "QtBenchMain.h"
#include "QuestGenerator.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A quest of `lines` lines: locations of 20 lines with text, buttons, items.
std::string generateQuest(int lines)
{
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 40);
    int location = 0;
    for (int i = 0; i < lines; ++i) {
        switch (i % 20) {
        case 0: text += ":room" + std::to_string(++location); break;
        case 1: text += "pln You are in room " + std::to_string(location) + ". ; a comment"; break;
        case 5: text += "if a=" + std::to_string(i % 7) + " then inv+ item" + std::to_string(location % 500) + " & pln Taken"; break;
        case 10: text += "btn room" + std::to_string(location + 1) + ",Go on to #name$"; break;
        case 19: text += "end"; break;
        default: text += "  pln Some words of the story, line " + std::to_string(i); break;
        }
        text += "\r\n";
    }
    return text;
}

long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// CPU time of this thread: what a press costs, whatever else the machine runs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Answers nothing: a benchmark must never block on a box.
class TSilentPrompts final : public IUserPrompts {
public:
    // A progress window is driven a slice at a time, as its timer would;
    // `longestStallMs` is the longest the thread went without getting back to
    // the event loop (a slice, or the work before or after the windows), from
    // `since` on.
    QElapsedTimer since;
    double lastBreakMs = 0;
    double longestStallMs = 0;
    int execDialog(QDialog& dialog) override
    {
        auto* progress = dynamic_cast<TSearchProgressDialog*>(&dialog);
        if (!progress)
            return QDialog::Rejected;
        noteBreak();
        while (progress->result() != QDialog::Accepted) {
            progress->RunSlice();
            noteBreak();
        }
        return QDialog::Accepted;
    }
    void noteBreak()
    {
        if (!since.isValid())
            return;
        const double now = static_cast<double>(since.nsecsElapsed()) / 1e6;
        longestStallMs = std::max(longestStallMs, now - lastBreakMs);
        lastBreakMs = now;
    }
    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::Cancel; }
    void information(const QString&, const QString&) override {}
    void error(const QString&, const QString& text) override { qWarning("%s", qPrintable(text)); }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

QString writeQuest(const QString& name, const std::string& text)
{
    const QString path = QDir::temp().filePath(name);
    WriteFileAtomic(path.toStdString(), text);
    return path;
}

void BM_EnterToListsCurrent(benchmark::State& state, bool repaint)
{
    const QString path = writeQuest(QStringLiteral("zak_bench_100k.qst"), generateQuest(100000));
    QTabWidget tabs;
    tabs.resize(1000, 700);
    tabs.show();
    auto doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(&tabs));
    doc->OpenFile(path, clWhite, clBlack);
    TEditorForm* form = doc->Window;
    TSynEditControl* syn = form->SynEditor;
    QCoreApplication::processEvents();

    std::vector<double> times;
    std::vector<double> cpu;
    int line = 50000;
    for (auto _ : state) {
        syn->setCaretPos({1000, line}); // end of the line
        syn->repaint();
        const int before = form->LocationsBox->model()->rowCount();
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        QTest::keyClick(syn, Qt::Key_Return);
        if (repaint)
            syn->repaint();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpu0);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        if (form->LocationsBox->model()->rowCount() != before || form->Outline().Locations.empty())
            state.SkipWithError("lists lost entries");
        line += 7;
    }
    state.counters["median_ms"] = median(times);
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["lines"] = syn->lineCount();
    doc->SetModified(false);
    EditorServices().ShuttingDown = true;
    doc->Close();
    EditorServices().ShuttingDown = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(path);
}

void BM_EnterPlainScintilla(benchmark::State& state, bool repaint)
{
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.resize(800, 700);
    editor.show();
    const std::string text = generateQuest(100000);
    editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    std::vector<double> times;
    std::vector<double> cpu;
    int line = 50000;
    for (auto _ : state) {
        editor.setCursorPosition(line, editor.text(line).size());
        editor.repaint();
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        QTest::keyClick(&editor, Qt::Key_Return);
        if (repaint)
            editor.repaint();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpu0);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        line += 7;
    }
    state.counters["median_ms"] = median(times);
    state.counters["cpu_median_ms"] = median(cpu);
}

void BM_OpenBigQuest(benchmark::State& state)
{
    const std::string text = generateQuest(1250000);
    const QString path = writeQuest(QStringLiteral("zak_bench_50mb.qst"), text);
    state.counters["file_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    const long peakBefore = peakKilobytes();
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        QTabWidget tabs;
        tabs.resize(1000, 700);
        tabs.show();
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        auto doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(&tabs));
        doc->OpenFile(path, clWhite, clBlack);
        QCoreApplication::processEvents(); // lays the window out
        doc->Window->repaint();            // the first paint, styling of the visible lines included
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpu0);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        if (doc->Window->SynEditor->textView().size() != text.size())
            state.SkipWithError("text not loaded whole");
        EditorServices().ShuttingDown = true;
        doc->Close();
        EditorServices().ShuttingDown = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["median_ms"] = median(times);
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["peak_mb_before"] = static_cast<double>(peakBefore) / 1024.0;
    state.counters["peak_mb_after"] = static_cast<double>(peakKilobytes()) / 1024.0;
    QFile::remove(path);
}

// The first key typed after opening the 50 MB quest, far down the text (with
// its repaint): the editor's buffer may have to make room for it.
void BM_FirstKeyAfterOpen(benchmark::State& state)
{
    const std::string text = generateQuest(1250000);
    const QString path = writeQuest(QStringLiteral("zak_bench_50mb_key.qst"), text);
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        QTabWidget tabs;
        tabs.resize(1000, 700);
        tabs.show();
        auto doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(&tabs));
        doc->OpenFile(path, clWhite, clBlack);
        TSynEditControl* syn = doc->Window->SynEditor;
        QCoreApplication::processEvents();
        syn->setCaretPos({3, 1000000});
        syn->repaint();
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        QTest::keyClick(syn, Qt::Key_X);
        syn->repaint();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpu0);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        doc->SetModified(false);
        EditorServices().ShuttingDown = true;
        doc->Close();
        EditorServices().ShuttingDown = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["median_ms"] = median(times);
    state.counters["cpu_median_ms"] = median(cpu);
    QFile::remove(path);
}

void BM_ReadBigQuestBytes(benchmark::State& state)
{
    const QString path = writeQuest(QStringLiteral("zak_bench_50mb_read.qst"), generateQuest(1250000));
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        std::string bytes;
        ReadFileBytes(path.toStdString(), bytes);
        benchmark::DoNotOptimize(bytes.data());
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpu0);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(times);
    state.counters["cpu_median_ms"] = median(cpu);
    QFile::remove(path);
}


// The 47 MB quest in a document window, opened once for the BM_BigQuest* runs.
struct TBigQuest {
    QString path;
    QTabWidget tabs;
    std::shared_ptr<TEditor> doc;
    TSynEditControl* syn = nullptr;

    // Another quest in a document window, opened with the default settings.
    TBigQuest(const QString& name, const std::string& text)
    {
        path = writeQuest(name, text);
        open();
    }
    TBigQuest()
    {
        std::string text = GenerateQuest(1300000);
        // A line of 1 MB near the end: a "pln" with sentences that differ
        // (each has its number), as real text does.
        std::string longLine = "pln ";
        for (int n = 1; longLine.size() < 1024 * 1024; ++n)
            longLine += "Длинная строка " + std::to_string(n) + " текста с #name$ и словами. ";
        text += longLine + "\r\npln after the long line\r\n";
        text += "pln ПОСЛЕДНЯЯ строка\r\n";
        path = writeQuest(QStringLiteral("zak_bench_47mb.qst"), text);
        open();
    }
    void open()
    {
        tabs.resize(1000, 700);
        tabs.show();
        doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(&tabs));
        doc->OpenFile(path, clWhite, clBlack);
        syn = doc->Window->SynEditor;
        QCoreApplication::processEvents();
        syn->repaint();
    }
    ~TBigQuest()
    {
        doc->SetModified(false);
        EditorServices().ShuttingDown = true;
        doc->Close();
        EditorServices().ShuttingDown = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(path);
    }
    int longLine() const { return syn->lineCount() - 4; } // from 0
};

TBigQuest* g_big = nullptr;
TBigQuest& Big()
{
    if (!g_big)
        g_big = new TBigQuest;
    return *g_big;
}

// A quest of 628 KB that is one "pln" line of varied text (words, numbers,
// strings, commands, as text pasted from elsewhere can be): small enough to
// open with word wrap on, and with more different pieces than repeating text.
TBigQuest* g_oneLine = nullptr;
TBigQuest& OneLine()
{
    if (!g_oneLine) {
        std::string line = "pln ";
        for (int n = 0; line.size() < 628 * 1024; ++n)
            line += "слово" + std::to_string(n) + " #s" + std::to_string(n) + "$ goto x" + std::to_string(n) + ", ";
        g_oneLine = new TBigQuest(QStringLiteral("zak_bench_oneline.qst"), line + "\r\n");
    }
    return *g_oneLine;
}

// Times `run` followed by a repaint of the editor; `prepare` goes before, untimed.
template <typename Prepare, typename Run>
void timeWithRepaint(benchmark::State& state, Prepare prepare, Run run, TBigQuest& (*quest)() = Big)
{
    TBigQuest& b = quest();
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        prepare(b);
        b.syn->repaint();
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        run(b);
        b.syn->repaint();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpu0);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(times);
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["file_mb"] = static_cast<double>(b.syn->textView().size()) / (1024.0 * 1024.0);
}

void BM_BigQuestEnter(benchmark::State& state)
{
    int line = 600000;
    timeWithRepaint(
        state, [&](TBigQuest& b) { b.syn->setCaretPos({1000, line += 7}); },
        [](TBigQuest& b) { QTest::keyClick(b.syn, Qt::Key_Return); });
}

void BM_BigQuestTypeLetter(benchmark::State& state)
{
    int line = 700000;
    timeWithRepaint(
        state, [&](TBigQuest& b) { b.syn->setCaretPos({3, line += 7}); },
        [](TBigQuest& b) { QTest::keyClick(b.syn, Qt::Key_X); });
}

// What runs once typing pauses after a key that changed the line count: the
// outline brought up to date (the changed lines scanned again) and the side
// lists, then the repaint.
void BM_BigQuestListsAfterPause(benchmark::State& state)
{
    int line = 650000;
    timeWithRepaint(
        state,
        [&](TBigQuest& b) {
            b.syn->setCaretPos({1000, line += 7});
            QTest::keyClick(b.syn, Qt::Key_Return);
        },
        [](TBigQuest& b) { b.doc->Window->RescanOutline(); });
}

// The search highlight brought up to date once typing pauses after a letter
// typed far below the view: the matches of a word that is on every 12th line
// (108,334 matches) counted and the view marked again.
// A letter typed where `place` puts the caret, with `word` highlighted; timed:
// the highlight brought up to date as it is once typing pauses.
template <typename Place>
void timeHighlightAfterKey(benchmark::State& state, const char* word, Place place)
{
    timeWithRepaint(
        state,
        [&](TBigQuest& b) {
            TMatchHighlight& highlight = TMatchHighlight::For(*b.syn);
            if (!highlight.IsActive())
                highlight.Show(word, TSynSearchOptions(TSynSearchOption::MatchCase));
            place(b);
            QTest::keyClick(b.syn, Qt::Key_X);
        },
        [&](TBigQuest& b) {
            TMatchHighlight& highlight = TMatchHighlight::For(*b.syn);
            highlight.Refresh();
            state.counters["matches"] = highlight.Count();
        });
    TMatchHighlight::For(*Big().syn).Clear();
}

void BM_BigQuestHighlightAfterPause(benchmark::State& state)
{
    int line = 660000;
    timeHighlightAfterKey(state, "дальше", [&](TBigQuest& b) { b.syn->setCaretPos({3, line += 7}); });
}

// A new search text highlighted (Find): every match of the whole text
// counted, those in view marked. The options change every time, so each run
// searches everything.
void BM_BigQuestHighlightShow(benchmark::State& state)
{
    bool matchCase = false;
    timeWithRepaint(
        state, [&](TBigQuest&) { matchCase = !matchCase; },
        [&](TBigQuest& b) {
            TMatchHighlight& highlight = TMatchHighlight::For(*b.syn);
            highlight.Show("дальше", matchCase ? TSynSearchOptions(TSynSearchOption::MatchCase) : TSynSearchOptions());
            state.counters["matches"] = highlight.Count();
        });
    TMatchHighlight::For(*Big().syn).Clear();
}

void BM_BigQuestScrollToEnd(benchmark::State& state)
{
    timeWithRepaint(
        state,
        [](TBigQuest& b) {
            QTest::keyClick(b.syn, Qt::Key_Home, Qt::ControlModifier);
            // Typing at the top: the text below counts as not coloured again.
            QTest::keyClick(b.syn, Qt::Key_Space);
        },
        [](TBigQuest& b) { QTest::keyClick(b.syn, Qt::Key_End, Qt::ControlModifier); });
}

void BM_BigQuestFindOnLastLine(benchmark::State& state)
{
    timeWithRepaint(
        state, [](TBigQuest& b) { b.syn->setCaretPos({1, 1}); },
        [&](TBigQuest& b) {
            if (FindAndReplace(*b.syn, "последняя", "", {}) != 1)
                state.SkipWithError("not found");
        });
}

void BM_BigQuestTypeOnLongLine(benchmark::State& state, int lineOffset, bool wrap)
{
    Big().syn->setWordWrap(wrap);
    int column = 1000;
    timeWithRepaint(
        state, [&](TBigQuest& b) { b.syn->setCaretPos({column += 500, b.longLine() + 1 + lineOffset}); },
        [](TBigQuest& b) { QTest::keyClick(b.syn, Qt::Key_X); });
    Big().syn->setWordWrap(false);
}

// A letter typed on the one-line quest, word wrap on as it opens.
void BM_OneLineQuestTypeLetter(benchmark::State& state)
{
    int column = 1000;
    timeWithRepaint(
        state, [&](TBigQuest& b) { b.syn->setCaretPos({column += 700, 1}); },
        [](TBigQuest& b) { QTest::keyClick(b.syn, Qt::Key_X); }, OneLine);
    state.counters["wrapped"] = OneLine().syn->wordWrap();
}

// The highlight once typing pauses after a letter typed on the 1 MB line,
// with a word that stands in every sentence of that line (some 17,000 times)
// and the line in view.
void BM_BigQuestHighlightLongLine(benchmark::State& state)
{
    Big().syn->setWordWrap(false);
    int column = 1000;
    timeHighlightAfterKey(state, "строка", [&](TBigQuest& b) { b.syn->setCaretPos({column += 500, b.longLine() + 1}); });
}

void BM_BigQuestEndOnLongLine(benchmark::State& state)
{
    Big().syn->setWordWrap(false);
    timeWithRepaint(
        state, [](TBigQuest& b) { b.syn->setCaretPos({1, b.longLine() + 1}); },
        [](TBigQuest& b) { QTest::keyClick(b.syn, Qt::Key_End); });
}

// Replace All as the Replace command makes it: the first question answered
// with All, the rest replaced without questions. longest_stall_ms: the longest
// stretch without a return to the event loop (the progress window's slices
// included).
void BM_BigQuestReplaceAllAnswered(benchmark::State& state)
{
    bool toggle = false;
    std::vector<double> stalls;
    timeWithRepaint(
        state, [](TBigQuest& b) { b.syn->setCaretPos({1, 1}); },
        [&](TBigQuest& b) {
            toggle = !toggle;
            auto& prompts = static_cast<TSilentPrompts&>(UserPrompts());
            prompts.since.start();
            prompts.lastBreakMs = 0;
            prompts.longestStallMs = 0;
            const int n = FindAndReplace(
                *b.syn, toggle ? "дальше" : "дальшЕ", toggle ? "дальшЕ" : "дальше",
                TSynSearchOptions(TSynSearchOption::Replace) | TSynSearchOption::ReplaceAll | TSynSearchOption::Prompt
                    | TSynSearchOption::EntireScope | TSynSearchOption::MatchCase,
                [](const QString&, const QString&, int, int) { return TReplaceAction::ReplaceAll; });
            prompts.noteBreak();
            prompts.since.invalidate();
            stalls.push_back(prompts.longestStallMs);
            state.counters["replacements"] = n;
        });
    std::sort(stalls.begin(), stalls.end());
    state.counters["longest_stall_ms"] = stalls.empty() ? 0 : stalls[stalls.size() / 2];
}

} // namespace

BENCHMARK_CAPTURE(BM_EnterToListsCurrent, lists, false)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EnterToListsCurrent, lists_and_paint, true)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EnterPlainScintilla, reference, false)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EnterPlainScintilla, reference_and_paint, true)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBigQuest)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKeyAfterOpen)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBigQuestBytes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestEnter)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestTypeLetter)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestListsAfterPause)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestHighlightAfterPause)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestHighlightShow)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestScrollToEnd)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestFindOnLastLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigQuestTypeOnLongLine, on_it, 0, false)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigQuestTypeOnLongLine, on_it_wrapped, 0, true)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigQuestTypeOnLongLine, next_to_it, 1, false)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLineQuestTypeLetter)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestHighlightLongLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestEndOnLongLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigQuestReplaceAllAnswered)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, [] {
        TSilentPrompts prompts;
        SetUserPrompts(&prompts);
        benchmark::RunSpecifiedBenchmarks();
        delete g_big;
        g_big = nullptr;
        delete g_oneLine;
        g_oneLine = nullptr;
        SetUserPrompts(nullptr);
    });
}
