/*
 * Keeps the snippet library on disk as one file per snippet in the snippet folder. It builds the
 * folder paths, creates the folders when missing and copies the shipped starter snippets into
 * them. It also lists the snippet names, checks names and reads, writes and deletes snippet files.
 * On a save, the text's line breaks are normalised and the whole is encoded by EncodeOwnText. A
 * text that ends with a line break gains an extra empty line first, so the file has no break after
 * its last line yet still ends with that break.
 */
#include "snippets/uSnippetStore.h"

#include "core/uAtomicWrite.h"
#include "core/uUtils.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string folder)
{
    // An empty folder becomes "/" too.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool endsWithTxt(std::string_view name)
{
    // The extension compares in any ASCII letter case, so "A.TXT" counts as a snippet.
    return name.size() >= kSnippetExtension.size()
        && SameTextAscii(name.substr(name.size() - kSnippetExtension.size()), kSnippetExtension);
}

// Lines of a text split at CR LF, lone CR and lone LF; a final line break
// gives an empty last line.
std::vector<std::string> textLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(text))
        lines.emplace_back(line);
    // A text ending in a break gets one more empty line here; joining with no break after the last
    // line then still ends the bytes with that break.
    if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        lines.emplace_back();
    return lines;
}

} // namespace

std::string SnippetsProgramFolder(const std::string& documentsFolder)
{
    return withSlash(documentsFolder) + "ZAKEdit/";
}

std::string SnippetsFolderOf(const std::string& documentsFolder)
{
    return SnippetsProgramFolder(documentsFolder) + "Snippets/";
}

bool ForceFolder(const std::string& folder, std::string* error)
{
    if (error)
        error->clear();
    // "a/b/" names the same folder as "a/b"; without the slash a file "b" is
    // seen as what stands in the way.
    std::string path = folder;
    // The size > 1 check keeps the root "/" from being stripped to nothing.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return false;
    if (fs::exists(path, ec)) {
        if (error)
            *error = "Cannot create the folder \"" + path + "\": a file of that name exists";
        return false;
    }
    if (!fs::create_directory(path, ec) || ec) {
        if (error)
            *error = "Cannot create the folder \"" + path + "\": " + ec.message();
        return false;
    }
    return true;
}

std::string GetSnippetsFolder(const std::string& documentsFolder, std::string* error, bool* made)
{
    const std::string folder = SnippetsFolderOf(documentsFolder);
    std::string reason;
    bool madeNow = false;
    if (documentsFolder.empty()) {
        reason = "There is no documents folder to keep the snippets in";
    } else {
        // The return value is ignored: an empty reason means the program folder exists, whether it
        // was made now or before, and only then is the snippet folder tried.
        ForceFolder(SnippetsProgramFolder(documentsFolder), &reason);
        if (reason.empty())
            madeNow = ForceFolder(folder, &reason);
    }
    if (error)
        *error = reason;
    if (made)
        *made = madeNow;
    return folder;
}

int CopyStarterSnippets(const std::string& startersFolder, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    int copied = 0;
    for (fs::directory_iterator it(startersFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path source = it->path();
        // Unlike ListSnippetNames, this compares the extension exactly, so only lower-case ".txt"
        // starters are copied.
        if (!it->is_regular_file(ec) || source.extension() != kSnippetExtension)
            continue;
        const fs::path target = fs::path(folder) / source.filename();
        // A snippet the user has already is never replaced.
        if (fs::exists(target, ec))
            continue;
        if (fs::copy_file(source, target, fs::copy_options::none, ec))
            ++copied;
    }
    return copied;
}

std::string SnippetFileName(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    path.append(name);
    path.append(kSnippetExtension);
    return path;
}

std::vector<std::string> ListSnippetNames(const std::string& folder, std::string* error)
{
    if (error)
        error->clear();
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!endsWithTxt(entry))
            continue;
        // Trimming happens after the extension test: " a.txt" lists as "a", and ".txt" alone trims
        // to a name no longer than the extension and is skipped.
        const std::string name = Trim(entry);
        if (name.size() > kSnippetExtension.size())
            names.push_back(name.substr(0, name.size() - kSnippetExtension.size()));
    }
    if (ec) {
        if (error)
            *error = "Cannot read the snippet folder \"" + folder + "\": " + ec.message();
        names.clear();
        return names;
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // Sorts pairs of case-folded key and original, so names differing only in case sort by their
    // original bytes: "Banana" comes before "banana", and both come after "apple".
    for (std::string& n : names)
        keyed.emplace_back(FoldLetterCase(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& k : keyed)
        names.push_back(std::move(k.second));
    return names;
}

std::optional<std::string> SnippetNameError(std::string_view name)
{
    if (name.empty())
        return "The snippet has no name.";
    if (name == "." || name == "..")
        return "\"" + std::string(name) + "\" cannot be the name of a snippet.";
    for (const char c : name) {
        // Bytes of 128 and above pass, so UTF-8 letters are allowed; below 32 covers NUL and tab,
        // and 127 is DEL.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\')
            return "The name of a snippet may not hold \"/\" or \"\\\": it must be one plain file name.";
        if (u < 32 || u == 127)
            return std::string("The name of a snippet may not hold control characters.");
    }
    return std::nullopt;
}

TTextFormat NewSnippetFormat()
{
    TTextFormat format;
    // The other fields keep TTextFormat's defaults.
    format.finalLineBreak = false;
    return format;
}

bool ReadSnippet(const std::string& path, TSnippet& snippet, std::string* error)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes, error))
        return false;
    TDecodedText decoded = DecodeText(bytes);
    snippet.text = std::move(decoded.text);
    snippet.format = decoded.format;
    // The final break stays in the text as an empty last line, so the format must not add another
    // on save.
    snippet.format.finalLineBreak = false; // a final break is an empty last line
    return true;
}

std::string JoinSnippetLines(std::string_view text, TLineBreak lineBreak)
{
    TTextFormat format = NewSnippetFormat();
    format.lineBreak = lineBreak;
    return JoinLines(textLines(text), format);
}

std::string SnippetBytes(std::string_view text, const TTextFormat& format)
{
    TTextFormat out = format;
    // Forced off whatever the caller passes, because JoinSnippetLines already reproduces a final
    // break as an empty last line.
    out.finalLineBreak = false;
    const std::string joined = JoinSnippetLines(text, out.lineBreak);
    // UTF-8 when Windows-1251 cannot hold the text or its bytes would read back
    // as other text; a file that becomes UTF-8 gets no byte-order mark.
    return EncodeOwnText(joined, out);
}

bool WriteSnippet(const std::string& folder, std::string_view name, std::string_view text,
                  const TTextFormat& format, std::string* error)
{
    // Checked again here, so that a name holding "/" cannot make SnippetFileName point outside the
    // folder, even for callers that skip the check.
    if (const std::optional<std::string> refused = SnippetNameError(name)) {
        if (error)
            *error = *refused;
        return false;
    }
    return WriteFileAtomic(SnippetFileName(folder, name), SnippetBytes(text, format), error);
}

bool DeleteSnippet(const std::string& path, std::string* error)
{
    std::error_code ec;
    fs::remove(path, ec);
    // A missing file counts as deleted, so removing the old file of a rename that is already gone
    // raises no message.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        if (error)
            *error = "Cannot delete \"" + path + "\": " + ec.message();
        return false;
    }
    return true;
}
