/*
 * Turns a quest source into one that decodes itself. Each kept line is split at '&' and into
 * five-character pieces, and each piece is stored under a fresh random eight-letter name. The line
 * then becomes "#%name$" references, with the parts joined by '&' again. GromoletLines collects
 * the definitions in shared buffers, sorts them case-insensitively and puts them after "cls" on
 * the first output line. Names stay unique through the global UsedNames, which each GromoletLines
 * call empties first.
 */
#include "quest/uGromolet.h"

#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"
#include "core/uUtils.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr int kNameLength = 8;
constexpr int kPieceLength = 5;

// The name letters in an order of our own; each draw is uniform, so the order
// does not matter.
constexpr std::string_view kAlphabetText =
    "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm"
    "ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮйцукенгшщзхъфывапролджэячсмитьбю";

// The generator is made on first use; seed_seq mixes two random_device draws with both halves of
// the clock's tick count, so the seed varies between runs even if random_device repeats itself.
std::mt19937& engine()
{
    static std::mt19937 gen = [] {
        std::random_device device;
        const auto ticks = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
        std::seed_seq seq{device(), device(), static_cast<std::uint32_t>(ticks),
                          static_cast<std::uint32_t>(ticks >> 32)};
        return std::mt19937(seq);
    }();
    return gen;
}

// UTF-8 continuation bytes have the form 10xxxxxx; skipping them keeps each code point whole.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

TNameList UsedNames;

void TNameList::Clear()
{
    m_items.clear();
    m_index.clear();
}

void TNameList::Reserve(size_t count)
{
    m_items.reserve(count);
    m_index.reserve(count);
}

void TNameList::Add(const std::string& name)
{
    // The set decides: a name already present is not appended again, so m_items holds no
    // duplicates.
    if (m_index.insert(name).second)
        m_items.push_back(name);
}

TExplodeResult ExplodeByChar(char separator, std::string_view text)
{
    return SplitBySeparator(text, std::string_view(&separator, 1));
}

TExplodeResult ExplodeByLength(int size, std::string_view text)
{
    TExplodeResult pieces;
    if (size < 1) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        // Walk `size` characters from start; the rest is the last piece when
        // it holds no more than that.
        size_t end = start;
        int count = 0;
        // With size 5 and "abcdefg", the first pass stops at end 5 < 7 and gives "abcde"; the next
        // reaches the end, and "fg" is the last piece. A text of exactly five characters gives one
        // piece, never an empty trailing one.
        while (end < text.size() && count < size) {
            ++end;
            while (end < text.size() && isContinuation(text[end]))
                ++end;
            ++count;
        }
        if (end >= text.size()) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end;
    }
}

int RandomInRange(int low, int high)
{
    if (low > high)
        std::swap(low, high);
    return std::uniform_int_distribution<int>(low, high)(engine());
}

void SeedScrambler(std::uint32_t seed) { engine().seed(seed); }

const std::vector<std::string_view>& ScrambleAlphabet()
{
    static const std::vector<std::string_view> letters = [] {
        std::vector<std::string_view> v;
        // Steps over one lead byte plus its continuation bytes at a time, so each entry is one
        // letter: one byte for Latin, two for Cyrillic.
        for (size_t i = 0; i < kAlphabetText.size();) {
            size_t end = i + 1;
            while (end < kAlphabetText.size() && isContinuation(kAlphabetText[end]))
                ++end;
            v.push_back(kAlphabetText.substr(i, end - i));
            i = end;
        }
        return v;
    }();
    return letters;
}

std::string NewScrambleName()
{
    const auto& letters = ScrambleAlphabet();
    const int count = static_cast<int>(letters.size());
    std::string name;
    for (;;) {
        name.clear();
        for (int i = 0; i < kNameLength; ++i)
            name += letters[static_cast<size_t>(RandomInRange(1, count) - 1)];
        if (!UsedNames.Contains(name))
            break;
    }
    UsedNames.Add(name);
    return name;
}

std::vector<std::string> GromoletLines(const std::vector<std::string_view>& sourceLines)
{
    UsedNames.Clear();
    std::vector<std::string> output(1); // line 1 is filled at the end

    // The definitions live in one buffer and their case-folded sort keys in
    // another, so a large export does not allocate per piece.
    struct TDefinition {
        size_t textAt, textSize, keyAt, keySize;
    };
    std::vector<TDefinition> definitions;
    std::string texts, keys;
    size_t sourceSize = 0;
    for (std::string_view source : sourceLines)
        sourceSize += source.size();
    // One name per five-character piece plus one per line is only a capacity estimate; the set
    // still grows past it when a line has many '&' parts.
    UsedNames.Reserve(sourceSize / kPieceLength + sourceLines.size());
    // Each piece gains its name, '&', '=' and two quotes, so four times the source is a guess for
    // the reserve only; the buffers grow further if needed.
    texts.reserve(sourceSize * 4);
    keys.reserve(sourceSize * 4);

    for (std::string_view source : sourceLines) {
        std::string_view t = TrimView(source);
        if (t.empty() || t.front() == ';')
            continue; // empty lines and whole-line comments are dropped
        if (const size_t semi = t.find(';'); semi != std::string_view::npos)
            t = t.substr(0, semi); // not trimmed again: blanks before ";" stay
        // Location heads starting with ':' and a bare "end" are copied as they stand, after the
        // comment has been cut, and get no definitions.
        if (t.front() == ':' || t == "end") {
            output.emplace_back(t);
            continue;
        }
        std::string line;
        const TExplodeResult parts = ExplodeByChar('&', t);
        for (size_t p = 0; p < parts.size(); ++p) {
            for (const std::string& piece : ExplodeByLength(kPieceLength, parts[p])) {
                const std::string name = NewScrambleName();
                // The '&' between parts is added back only after the pieces of every part but the
                // last, so "a&b" keeps exactly one separator.
                line += "#%";
                line += name;
                line += '$';
                // Offsets rather than views are kept, because texts and keys keep growing and may
                // move their storage.
                TDefinition d{texts.size(), 0, keys.size(), 0};
                texts += '&';
                texts += name;
                texts += "=\"";
                texts += piece;
                texts += '"';
                d.textSize = texts.size() - d.textAt;
                // The sort key is the folded form of the whole definition, "&name=" included, so
                // the order depends on the random names.
                AppendFoldedLetterCase(std::string_view(texts).substr(d.textAt, d.textSize), keys);
                d.keySize = keys.size() - d.keyAt;
                definitions.push_back(d);
            }
            if (p + 1 < parts.size())
                line += '&';
        }
        output.push_back(std::move(line));
    }

    const std::string_view allTexts(texts), allKeys(keys);
    auto text = [&](const TDefinition& d) { return allTexts.substr(d.textAt, d.textSize); };
    auto key = [&](const TDefinition& d) { return allKeys.substr(d.keyAt, d.keySize); };
    // Case-insensitive order; the exact text breaks ties so a seed fixes the file.
    std::sort(definitions.begin(), definitions.end(), [&](const TDefinition& a, const TDefinition& b) {
        const int byKey = key(a).compare(key(b));
        return byKey != 0 ? byKey < 0 : text(a) < text(b);
    });
    std::string& first = output.front();
    first.reserve(3 + texts.size());
    first = "cls";
    for (const TDefinition& d : definitions)
        first += text(d);
    return output;
}

std::string GromoletTargetName(const std::string& sourceName)
{
    return ChangeFileExtension(sourceName, ".enc") + ".qst";
}

TExportResult ExportGromolet(const std::string& fileName)
{
    TExportResult result;
    result.targetPath = GromoletTargetName(fileName);
    std::string bytes;
    if (!ReadExportSource(fileName, bytes, result.error))
        return result;

    // Work in UTF-8 and write back in the source's own code page (and BOM).
    const TDecodedText source = DecodeText(bytes);
    std::string utf8;
    for (const std::string& line : GromoletLines(SplitLines(source.text))) {
        utf8 += line;
        utf8 += "\r\n";
    }
    std::string out;
    // Nothing is written when the UTF-8 result holds characters that the source's code page cannot
    // store.
    if (!EncodeText(utf8, source.format, out)) {
        result.error = "Cannot store the export of \"" + fileName + "\" in its code page";
        return result;
    }
    result.ok = WriteFileAtomic(result.targetPath, out, &result.error);
    return result;
}
