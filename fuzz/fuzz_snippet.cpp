// The snippet files: a snippet's bytes read back as its text with the chosen
// line break, in any code page it was given; what is read and written back
// unchanged keeps its bytes; a name the store accepts is one plain file name.
#include "FuzzCheck.h"

#include "snippets/uSnippetStore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TTextFormat format = NewSnippetFormat();
    format.encoding = in.ConsumeBool() ? TTextEncoding::Utf8 : TTextEncoding::Windows1251;
    format.bom = in.ConsumeBool();
    format.lineBreak = in.PickValueInArray({TLineBreak::CrLf, TLineBreak::Lf, TLineBreak::Cr});
    const std::string name = in.ConsumeRandomLengthString(16);
    const std::string text = in.ConsumeRemainingBytesAsString();

    if (!SnippetNameError(name)) {
        const std::string file = SnippetFileName("/snippets/", name);
        const std::filesystem::path p(file);
        FUZZ_EQ(p.filename().string(), name + ".txt");
        FUZZ_EQ(p.parent_path().string(), std::string("/snippets"));
    }

    if (!IsValidUtf8(text))
        return 0; // the editor holds UTF-8 only
    const std::string bytes = SnippetBytes(text, format);
    const TDecodedText read = DecodeText(bytes);
    FUZZ_EQ(read.text, JoinSnippetLines(text, format.lineBreak));

    // Read as a snippet and written back unchanged: the same bytes.
    TTextFormat readFormat = read.format;
    readFormat.finalLineBreak = false;
    FUZZ_EQ(SnippetBytes(read.text, readFormat), bytes);
    return 0;
}
