// The recovery copy format and the edit files appended to a copy: any bytes
// either read as a copy that writes back and reads again as itself, or are
// refused; copies and edits built from the input read back as written; an
// edit file cut at any byte, or read as any bytes, applies whole edits only,
// in order (the text is the copy's with the first k edits made).
#include "FuzzCheck.h"

#include "core/uRecovery.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string applied(std::string text, const std::vector<TRecoveryEdit>& edits, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        text.replace(edits[i].offset, edits[i].removed, edits[i].inserted);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes as a copy's file.
    std::uint64_t generation = 0;
    if (const std::optional<TRecoveryCopy> copy = ParseRecoveryCopy(bytes, nullptr, &generation)) {
        FUZZ_CHECK(copy->caret <= copy->text.size(), FuzzShow(bytes));
        std::uint64_t again = 0;
        const std::string written = FormatRecoveryCopy(*copy, generation);
        const std::optional<TRecoveryCopy> back = ParseRecoveryCopy(written, nullptr, &again);
        FUZZ_CHECK(back.has_value() && *back == *copy && again == generation, FuzzShow(bytes) + "\n" + FuzzShow(written));
    }
    // Any bytes as an edit file of a small copy: nothing beyond whole edits.
    {
        TRecoveryCopy copy;
        copy.text = "0123456789";
        const std::string header = FormatRecoveryEditsHeader(1);
        ApplyRecoveryEdits(header + std::string(bytes), 1, copy);
        FUZZ_CHECK(copy.caret <= copy.text.size(), FuzzShow(bytes));
    }

    // A copy and edits made from the input.
    FuzzedDataProvider in(data, size);
    TRecoveryCopy copy;
    copy.path = in.ConsumeRandomLengthString(40);
    copy.untitledNo = in.ConsumeIntegralInRange(-1, 50);
    copy.format.encoding = in.ConsumeBool() ? TTextEncoding::Utf8 : TTextEncoding::Windows1251;
    copy.format.bom = in.ConsumeBool();
    copy.format.lineBreak = in.PickValueInArray({TLineBreak::CrLf, TLineBreak::Lf, TLineBreak::Cr});
    copy.format.finalLineBreak = in.ConsumeBool();
    copy.text = in.ConsumeRandomLengthString(200);
    copy.caret = in.ConsumeIntegralInRange<size_t>(0, copy.text.size());
    copy.firstLine = in.ConsumeIntegralInRange(0, 1000);
    const std::uint64_t gen = in.ConsumeIntegralInRange<std::uint64_t>(1, 1u << 20);
    const std::string copyFile = FormatRecoveryCopy(copy, gen);
    std::uint64_t readGen = 0;
    const std::optional<TRecoveryCopy> back = ParseRecoveryCopy(copyFile, nullptr, &readGen);
    FUZZ_CHECK(back.has_value() && *back == copy && readGen == gen, FuzzShow(copyFile));

    std::vector<TRecoveryEdit> edits;
    std::string file = FormatRecoveryEditsHeader(gen);
    size_t length = copy.text.size();
    const int batches = in.ConsumeIntegralInRange(0, 4);
    size_t lastCaret = copy.caret;
    int lastTop = copy.firstLine;
    for (int b = 0; b < batches; ++b) {
        TRecoveryEdits batch;
        const int count = in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < count; ++i) {
            TRecoveryEdit e;
            e.offset = in.ConsumeIntegralInRange<size_t>(0, length);
            e.removed = in.ConsumeIntegralInRange<size_t>(0, length - e.offset);
            e.inserted = in.ConsumeRandomLengthString(30);
            length = length - e.removed + e.inserted.size();
            batch.edits.push_back(e);
            edits.push_back(e);
        }
        batch.caret = in.ConsumeIntegralInRange<size_t>(0, length);
        batch.firstLine = in.ConsumeIntegralInRange(0, 1000);
        lastCaret = batch.caret;
        lastTop = batch.firstLine;
        file += FormatRecoveryEdits(batch);
    }
    TRecoveryCopy whole = copy;
    FUZZ_CHECK(ApplyRecoveryEdits(file, gen, whole) == edits.size(), FuzzShow(file));
    FUZZ_EQ(whole.text, applied(copy.text, edits, edits.size()));
    FUZZ_CHECK(whole.caret == lastCaret && whole.firstLine == lastTop, FuzzShow(file));
    TRecoveryCopy other = copy;
    FUZZ_CHECK(ApplyRecoveryEdits(file, gen + 1, other) == 0, FuzzShow(file));
    FUZZ_EQ(other.text, copy.text);
    // Cut where the input says: a prefix of the edits.
    const size_t cut = in.ConsumeIntegralInRange<size_t>(0, file.size());
    TRecoveryCopy part = copy;
    const size_t k = ApplyRecoveryEdits(std::string_view(file).substr(0, cut), gen, part);
    FUZZ_CHECK(k <= edits.size(), FuzzShow(file));
    FUZZ_EQ(part.text, applied(copy.text, edits, k));
    return 0;
}
