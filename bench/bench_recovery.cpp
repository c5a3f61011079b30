// The recovery journal on a 47 MB quest, offscreen: what a copy costs the
// typing thread and how long the background write takes.
//
// BM_TypingWithJournal, per iteration:
//   key_ms            a key press in the middle of the text, no copy pending (reference)
//   copy_ms           taking the copy on the typing thread (TDocumentRecovery::StoreNow:
//                     the buffer made contiguous and copied once)
//   first_key_ms      the first key press after the copy (the editor moves its gap back)
//   key_writing_ms    key presses while the journal's thread writes the copy
//   write_ms          from the copy to the file being on the disk (encoding, write,
//                     fsync, rename on the journal's thread)
// Each counter is a median over the iterations, wall clock, in milliseconds;
// the *_cpu_ms counters are the typing thread's CPU time for the same steps, and
// plain_copy_cpu_ms (the reference) copying a std::string of the same size.
#include "BenchTempFolder.h"
#include "QuestGenerator.h"
#include "core/uAsk.h"
#include "core/uCodePage.h"
#include "core/uRecovery.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentRecovery.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class TSilentPrompts final : public IUserPrompts {
public:
    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::Cancel; }
    void information(const QString&, const QString&) override {}
    void error(const QString&, const QString& text) override { qWarning("%s", qPrintable(text)); }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

// The generated quest grown to at least 47 MB of UTF-8.
std::string quest47()
{
    constexpr size_t wanted = 47u * 1024 * 1024;
    std::string text = GenerateQuest(100000);
    const size_t lines = 100000 * wanted / text.size() + 1000;
    text = GenerateQuest(lines);
    return text;
}

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// CPU time of this thread: what the typing thread spends, whatever else the machine runs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_TypingWithJournal(benchmark::State& state)
{
    const std::string folder = BenchTempFolder();
    const std::string path = folder + "big.qst";
    const std::string text = quest47();
    WriteFileAtomic(path, text);
    TRecoveryJournal journal(folder + "recovery");
    if (!journal.Open()) {
        state.SkipWithError("no journal");
        return;
    }
    EditorServices().Recovery = &journal;
    RecoveryTiming() = {600000, 600000}; // only the benchmark takes copies

    QTabWidget tabs;
    tabs.resize(1000, 700);
    tabs.show();
    auto doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(&tabs));
    doc->OpenFile(QString::fromStdString(path), clWhite, clBlack);
    TEditorForm* form = doc->Window;
    TSynEditControl* syn = form->SynEditor;
    TDocumentRecovery* recovery = TDocumentRecovery::Of(form);
    QCoreApplication::processEvents();
    const int middle = syn->lineCount() / 2;

    std::vector<double> key, copy, firstKey, keyWriting, write;
    std::vector<double> keyCpu, copyCpu, firstKeyCpu, referenceCpu;
    for (auto _ : state) {
        syn->setCaretPos({5, middle});
        QTest::keyClick(syn, Qt::Key_A); // the gap is at the caret now
        QElapsedTimer t;
        double cpu = threadCpuMs();
        t.start();
        QTest::keyClick(syn, Qt::Key_A);
        key.push_back(msSince(t));
        keyCpu.push_back(threadCpuMs() - cpu);

        // The reference: one plain copy of a string of the same size.
        cpu = threadCpuMs();
        {
            std::string plain;
            plain.reserve(text.size());
            plain.append(text);
            benchmark::DoNotOptimize(plain.data());
        }
        referenceCpu.push_back(threadCpuMs() - cpu);

        QElapsedTimer sinceCopy;
        cpu = threadCpuMs();
        sinceCopy.start();
        recovery->StoreNow();
        copy.push_back(msSince(sinceCopy));
        copyCpu.push_back(threadCpuMs() - cpu);
        cpu = threadCpuMs();
        t.restart();
        QTest::keyClick(syn, Qt::Key_B);
        firstKey.push_back(msSince(t));
        firstKeyCpu.push_back(threadCpuMs() - cpu);
        for (int i = 0; i < 5; ++i) {
            t.restart();
            QTest::keyClick(syn, Qt::Key_C);
            keyWriting.push_back(msSince(t));
        }
        journal.Flush();
        write.push_back(msSince(sinceCopy));
        state.SetIterationTime(msSince(sinceCopy) / 1000);
    }
    std::string bytes;
    if (!ReadFileBytes(journal.CopyFileName(recovery->DocumentId()), bytes) || bytes.size() < text.size())
        state.SkipWithError("the copy was not written whole");
    state.counters["text_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    state.counters["key_ms"] = median(key);
    state.counters["copy_ms"] = median(copy);
    state.counters["first_key_ms"] = median(firstKey);
    state.counters["key_writing_ms"] = median(keyWriting);
    state.counters["write_ms"] = median(write);
    state.counters["key_cpu_ms"] = median(keyCpu);
    state.counters["copy_cpu_ms"] = median(copyCpu);
    state.counters["first_key_cpu_ms"] = median(firstKeyCpu);
    state.counters["plain_copy_cpu_ms"] = median(referenceCpu);

    doc->SetModified(false);
    EditorServices().ShuttingDown = true;
    doc->Close();
    EditorServices().ShuttingDown = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EditorServices().Recovery = nullptr;
    journal.Finish();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace

BENCHMARK(BM_TypingWithJournal)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSilentPrompts prompts;
    SetUserPrompts(&prompts);
    DocumentFactory = MakeEditorFactory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetUserPrompts(nullptr);
    return 0;
}
