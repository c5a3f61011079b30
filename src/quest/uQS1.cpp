/*
 * Maps quest text byte by byte into the qs1 form and writes it out. ExportQs1 reads the source,
 * sends every byte of each line through EncodeQs1Char, ends each line with CR LF and hands the
 * whole result to an atomic write under the .qs1 name.
 */
#include "quest/uQS1.h"

#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"

std::uint8_t EncodeQs1Char(std::uint8_t b)
{
    // Bytes below 32 stay as they are. 32 becomes 255 and 255 becomes 32, so mapping twice
    // restores the byte.
    return b < 32 ? b : static_cast<std::uint8_t>(287 - b);
}

std::string EncodeQs1Line(std::string_view line)
{
    std::string out(line.size(), '\0');
    for (size_t i = 0; i < line.size(); ++i)
        out[i] = static_cast<char>(EncodeQs1Char(static_cast<std::uint8_t>(line[i])));
    return out;
}

std::string Qs1TargetName(const std::string& sourceName)
{
    return ChangeFileExtension(sourceName, ".qs1");
}

TExportResult ExportQs1(const std::string& fileName)
{
    TExportResult result;
    result.targetPath = Qs1TargetName(fileName);
    std::string source;
    if (!ReadExportSource(fileName, source, result.error))
        return result;
    std::string out;
    out.reserve(source.size() + source.size() / 16 + 2);
    for (std::string_view line : SplitLines(source)) {
        for (char c : line)
            out.push_back(static_cast<char>(EncodeQs1Char(static_cast<std::uint8_t>(c))));
        out += "\r\n";
    }
    result.ok = WriteFileAtomic(result.targetPath, out, &result.error);
    return result;
}
