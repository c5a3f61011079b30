// Search and replace in the editor control over a 100,000-line quest, on the
// offscreen platform, with the quest highlighter attached as in a document window.
//
// BM_EditorFindOnLastLine: a forward search from the start for a text that
// only the last line holds, so every line of the buffer is read.
// BM_EditorReplaceAll: a replace run over a word that occurs once on each of
// the 100,000 lines, its first question answered with All; the editor makes
// every replacement in its buffer, and the run is one undo step.
// BM_EditorUndoReplaceAll: that one Undo. BM_ReplaceInEditor: the same
// edits known beforehand, made as Replace in Files and the rename make them.
// BM_Reference*: the floor in the same run: a bare string_view::find over the
// editor's buffer, and the same edits made through QScintilla without the search.
#include "QtBenchMain.h"
#include "documents/uEditorReplace.h"
#include "documents/uEditorSearch.h"
#include "documents/uSynEditControl.h"
#include "quest/SynHighlighterZAK.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kLineCount = 100000;
using Sci = QsciScintillaBase;

// Every line holds "gold" once; only the last line holds "СОКРОВИЩЕ".
const std::string& QuestText()
{
    static const std::string text = [] {
        std::string result;
        result.reserve(static_cast<size_t>(kLineCount) * 40);
        for (int i = 0; i < kLineCount - 1; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 5) {
            case 0: result += ":room" + n + " ;gold"; break;
            case 1: result += "pln Здесь лежит gold и старый сундук номер " + n + "."; break;
            case 2: result += "btn room" + std::to_string(i + 1) + ",Взять gold"; break;
            case 3: result += "inv+ 1,gold & pln Ключ от двери " + n; break;
            default: result += "end ;gold"; break;
            }
            result += "\r\n";
        }
        result += "pln Вы нашли СОКРОВИЩЕ и gold!";
        return result;
    }();
    return text;
}

struct TEditorBench {
    TSynZAKSyn highlighter;
    TSynEditControl editor;

    TEditorBench()
    {
        editor.resize(800, 600);
        editor.setHighlighter(&highlighter);
        load();
        editor.show();
        QApplication::processEvents();
    }
    void load() { editor.loadText(QuestText(), TLineBreak::CrLf); }
};

// Made in main, after the application object and gone before it.
TEditorBench* g_bench = nullptr;

TEditorBench& Bench() { return *g_bench; }

void BM_EditorFindOnLastLine(benchmark::State& state)
{
    TEditorBench& b = Bench();
    b.load();
    for (auto _ : state) {
        b.editor.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
        const int count = FindAndReplace(b.editor, "сокровище", "", TSynSearchOption::EntireScope);
        const long caretLine = b.editor.SendScintilla(
            Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(b.editor.SendScintilla(Sci::SCI_GETCURRENTPOS)));
        if (count != 1 || caretLine != kLineCount - 1)
            state.SkipWithError("the last line was not found");
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_EditorFindOnLastLine)->Unit(benchmark::kMillisecond);

// A text of the most common letters, found nowhere: nearly every line holds
// its first letter, so the search reads them all.
void BM_EditorFindCommonLettersNowhere(benchmark::State& state)
{
    TEditorBench& b = Bench();
    b.load();
    for (auto _ : state) {
        b.editor.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
        if (FindAndReplace(b.editor, "tiniest", "", TSynSearchOption::EntireScope) != 0)
            state.SkipWithError("found");
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_EditorFindCommonLettersNowhere)->Unit(benchmark::kMillisecond);

void BM_ReferenceFindInBuffer(benchmark::State& state)
{
    TEditorBench& b = Bench();
    b.load();
    for (auto _ : state) {
        const std::string_view text = b.editor.textView();
        const size_t at = text.find("СОКРОВИЩЕ");
        if (at == std::string_view::npos)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(at);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_ReferenceFindInBuffer)->Unit(benchmark::kMillisecond);

// Replace All as the Replace command makes it: the first question answered
// with All, the rest replaced without questions.
int replaceAllAnswered(QsciScintilla& editor)
{
    return FindAndReplace(editor, "gold", "silver",
                          TSynSearchOption::EntireScope | TSynSearchOption::Replace | TSynSearchOption::ReplaceAll
                              | TSynSearchOption::Prompt,
                          [](const QString&, const QString&, int, int) { return TReplaceAction::ReplaceAll; });
}

void BM_EditorReplaceAll(benchmark::State& state)
{
    TEditorBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.load();
        b.editor.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
        state.ResumeTiming();
        const int count = replaceAllAnswered(b.editor);
        state.PauseTiming();
        if (count != kLineCount)
            state.SkipWithError("not every line was replaced");
        // One undo step takes the whole run back.
        b.editor.undo();
        if (b.editor.textView() != QuestText() || b.editor.isUndoAvailable())
            state.SkipWithError("one undo did not restore the text");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_EditorReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// The one Undo that takes a whole replace-all back.
void BM_EditorUndoReplaceAll(benchmark::State& state)
{
    TEditorBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.load();
        replaceAllAnswered(b.editor);
        state.ResumeTiming();
        b.editor.undo();
    }
}
BENCHMARK(BM_EditorUndoReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same 100,000 edits through the target, at positions known beforehand,
// with the change notifications, the undo history and word wrap held back as
// FindAndReplace does: what the buffer itself costs.
void BM_ReferenceReplaceByTarget(benchmark::State& state)
{
    TEditorBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.load();
        std::vector<long> at;
        at.reserve(kLineCount);
        const std::string_view text = b.editor.textView();
        for (size_t p = text.find("gold"); p != std::string_view::npos; p = text.find("gold", p + 4))
            at.push_back(static_cast<long>(p));
        const long mask = b.editor.SendScintilla(Sci::SCI_GETMODEVENTMASK);
        state.ResumeTiming();
        b.editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
        b.editor.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
        b.editor.SendScintilla(Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
        long shift = 0;
        for (const long p : at) {
            b.editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(p + shift), p + shift + 4);
            b.editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(6), "silver");
            shift += 2;
        }
        b.editor.SendScintilla(Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_WORD);
        b.editor.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
        b.editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_ReferenceReplaceByTarget)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same 100,000 edits made as one undo step as Replace in Files and the
// rename of a location make them (ReplaceInEditor), and the one Undo.
void BM_ReplaceInEditor(benchmark::State& state)
{
    TEditorBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.load();
        std::vector<TTextEdit> edits;
        edits.reserve(kLineCount);
        const std::string_view text = b.editor.textView();
        for (size_t p = text.find("gold"); p != std::string_view::npos; p = text.find("gold", p + 4))
            edits.push_back({p, 4, "silver"});
        state.ResumeTiming();
        ReplaceInEditor(b.editor, std::move(edits));
        state.PauseTiming();
        b.editor.undo();
        if (b.editor.textView() != QuestText() || b.editor.isUndoAvailable())
            state.SkipWithError("one undo did not restore the text");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_ReplaceInEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, [] {
        TEditorBench bench;
        g_bench = &bench;
        benchmark::RunSpecifiedBenchmarks();
        g_bench = nullptr;
    });
}
