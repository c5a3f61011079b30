// The recovery journal on a 47 MB quest, offscreen: what a store costs the
// typing thread and how long the background write takes, for the two kinds of
// store: a full copy of the text (what every store was before the edit
// journal, and still the first one after the text is first modified) and the
// edits made since the last store (every later store).
//
// BM_TypingWithJournal, per iteration (20 keys typed in the middle of the text):
//   key_ms            a key press, nothing stored (reference)
//   edits_store_ms    the store after the 20 keys: their edits handed to the journal
//   edits_write_ms    from that store to the edits being on the disk (append, fdatasync)
//   full_store_ms     a store that copies the whole text (TDocumentRecovery::StoreNow
//                     when a full copy is due: the buffer copied around its gap)
//   full_write_ms     from that store to the copy being on the disk (encoding, write,
//                     fsync, rename on the journal's thread)
//   first_key_ms      the first key press after the full copy
//   first_copy_cpu_ms the very first full copy (no room kept from an earlier
//                     one), the whole process's CPU from the store until it
//                     is on the disk: what a document's first modification costs
//   first_store_cpu_ms the typing thread's share of it
// Each counter is a median over the iterations, wall clock, in milliseconds;
// the *_cpu_ms counters are the typing thread's CPU time for the same steps,
// and plain_copy_cpu_ms (the reference) copying a std::string of the same size.
#include "BenchTempFolder.h"
#include "QuestGenerator.h"
#include "core/uAsk.h"
#include "core/uAtomicWrite.h"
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

// CPU time of the whole process, every thread (the journal's writer too).
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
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

    std::vector<double> key, keyCpu, editsStore, editsStoreCpu, editsWrite, fullStore, fullStoreCpu, fullWrite;
    std::vector<double> firstKey, referenceCpu;
    syn->setCaretPos({5, middle});
    QTest::keyClick(syn, Qt::Key_A); // modified, the gap at the caret
    const double firstCopyStart = processCpuMs();
    const double firstStoreStart = threadCpuMs();
    recovery->StoreNow(); // the first full copy
    const double firstStoreCpu = threadCpuMs() - firstStoreStart;
    journal.Flush();
    const double firstCopyCpu = processCpuMs() - firstCopyStart;
    for (auto _ : state) {
        // Typing: edits only.
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            const double cpu = threadCpuMs();
            t.start();
            QTest::keyClick(syn, i % 10 == 9 ? Qt::Key_Return : Qt::Key_A);
            key.push_back(msSince(t));
            keyCpu.push_back(threadCpuMs() - cpu);
        }
        if (recovery->FullCopyDue())
            state.SkipWithError("a full copy was due after a few keys");
        QElapsedTimer sinceStore;
        double cpu = threadCpuMs();
        sinceStore.start();
        recovery->StoreNow();
        editsStore.push_back(msSince(sinceStore));
        editsStoreCpu.push_back(threadCpuMs() - cpu);
        journal.Flush();
        editsWrite.push_back(msSince(sinceStore));

        // The reference: one plain copy of a string of the same size.
        cpu = threadCpuMs();
        {
            std::string plain;
            plain.reserve(text.size());
            plain.append(text);
            benchmark::DoNotOptimize(plain.data());
        }
        referenceCpu.push_back(threadCpuMs() - cpu);

        // A full copy, as every store took one before: saved state, then a key.
        doc->SetModified(false);
        QTest::keyClick(syn, Qt::Key_B);
        cpu = threadCpuMs();
        sinceStore.restart();
        recovery->StoreNow();
        fullStore.push_back(msSince(sinceStore));
        fullStoreCpu.push_back(threadCpuMs() - cpu);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(syn, Qt::Key_C);
        firstKey.push_back(msSince(t));
        journal.Flush();
        fullWrite.push_back(msSince(sinceStore));
        state.SetIterationTime(msSince(sinceStore) / 1000);
    }
    std::string bytes;
    if (!ReadFileBytes(journal.CopyFileName(recovery->DocumentId()), bytes) || bytes.size() < text.size())
        state.SkipWithError("the copy was not written whole");
    state.counters["text_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    state.counters["key_ms"] = median(key);
    state.counters["key_cpu_ms"] = median(keyCpu);
    state.counters["edits_store_ms"] = median(editsStore);
    state.counters["edits_store_cpu_ms"] = median(editsStoreCpu);
    state.counters["edits_write_ms"] = median(editsWrite);
    state.counters["full_store_ms"] = median(fullStore);
    state.counters["full_store_cpu_ms"] = median(fullStoreCpu);
    state.counters["full_write_ms"] = median(fullWrite);
    state.counters["first_key_ms"] = median(firstKey);
    state.counters["plain_copy_cpu_ms"] = median(referenceCpu);
    state.counters["first_copy_cpu_ms"] = firstCopyCpu;
    state.counters["first_store_cpu_ms"] = firstStoreCpu;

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
