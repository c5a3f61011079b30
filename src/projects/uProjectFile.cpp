#include "projects/uProjectFile.h"

#include "core/uAtomicWrite.h"
#include "core/uUtils.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

constexpr const char* kProjectSection = "Project";
constexpr const char* kMainFileKey = "MainFile";
constexpr const char* kFilesSection = "Files";

// The entry number of a key of "Files": plain decimal without leading zeros
// ("0", "17", "1000"), as the program writes them; anything else is no entry.
int entryNumber(std::string_view key)
{
    if (key.empty() || key.size() > 4 || (key.size() > 1 && key.front() == '0'))
        return -1;
    int n = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= kProjectMaxEntry ? n : -1;
}

std::string writeError(const std::string& path) { return "Unable to write to " + path; }

} // namespace

void PrintTo(const TProject& project, std::ostream* os)
{
    *os << "{MainFile=\"" << project.MainFile << "\", Files=[";
    for (size_t i = 0; i < project.Files.size(); ++i)
        *os << (i ? ", \"" : "\"") << project.Files[i] << "\"";
    *os << "]}";
}

TProject ProjectFromIni(const TIniDocument& doc)
{
    TProject project;
    project.MainFile = doc.Value(kProjectSection, kMainFileKey).value_or(std::string());

    // Asking for each of the 1001 keys would scan the file 1001 times; the keys
    // that are there give the same list.
    std::vector<int> numbers;
    for (const std::string& key : doc.Keys(kFilesSection))
        if (const int n = entryNumber(key); n >= 0)
            numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers) {
        std::string value = Trim(doc.Value(kFilesSection, std::to_string(n)).value_or(std::string()));
        if (!value.empty())
            project.Files.push_back(std::move(value));
    }
    return project;
}

TIniError ProjectToIni(const TProject& project, TIniDocument& doc)
{
    TIniDocument changed = doc;
    if (TIniError refused = changed.SetValue(kProjectSection, kMainFileKey, project.MainFile))
        return refused;
    for (size_t i = 0; i < project.Files.size(); ++i)
        if (TIniError refused = changed.SetValue(kFilesSection, std::to_string(i), project.Files[i]))
            return refused;
    for (size_t n = project.Files.size(); n <= static_cast<size_t>(kProjectMaxEntry); ++n)
        changed.DeleteKey(kFilesSection, std::to_string(n));
    doc = std::move(changed);
    return std::nullopt;
}

TProject LoadProjectFile(const std::string& fileName)
{
    std::string bytes;
    if (fileName.empty() || !ReadFileBytes(fileName, bytes))
        return TProject();
    return ProjectFromIni(TIniDocument::FromBytes(bytes));
}

TIniError SaveProjectFile(const std::string& fileName, const TProject& project)
{
    if (fileName.empty())
        return writeError(fileName);
    // What the file holds besides the project is kept, so a file that exists
    // but cannot be read is not replaced by the project alone.
    TIniDocument doc;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec) || ec) {
        std::string bytes;
        std::string error;
        if (!ReadFileBytes(fileName, bytes, &error))
            return error.empty() ? writeError(fileName) : error;
        doc = TIniDocument::FromBytes(bytes);
    }
    if (TIniError refused = ProjectToIni(project, doc))
        return refused;
    std::string error;
    if (!WriteFileAtomic(fileName, doc.ToBytes(), &error))
        return error;
    return std::nullopt;
}

TIniError CreateEmptyProjectFile(const std::string& fileName)
{
    if (fileName.empty())
        return writeError(fileName);
    std::string error;
    if (!WriteFileAtomic(fileName, std::string_view(), &error))
        return error;
    return std::nullopt;
}
