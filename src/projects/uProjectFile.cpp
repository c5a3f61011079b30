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

// The folder a project file's relative entries start from.
std::string folderOf(const std::string& projectFile)
{
    return std::filesystem::absolute(std::filesystem::path(projectFile)).parent_path().lexically_normal().string();
}

TProject storedForm(const TProject& project, const std::string& folder)
{
    TProject stored;
    for (const std::string& file : project.Files)
        stored.Files.push_back(StoredProjectPath(folder, file));
    stored.MainFile = StoredProjectPath(folder, project.MainFile);
    return stored;
}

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

std::string StoredProjectPath(const std::string& projectFolder, const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file(path);
    if (path.empty() || projectFolder.empty() || !file.is_absolute())
        return path;
    const fs::path relative = file.lexically_normal().lexically_relative(fs::path(projectFolder).lexically_normal());
    // Only a file inside the folder (never one reached by going up) is
    // stored relative to it.
    if (relative.empty() || *relative.begin() == "..")
        return path;
    return relative.string();
}

std::string ProjectPathFromStored(const std::string& projectFolder, const std::string& stored)
{
    namespace fs = std::filesystem;
    if (stored.empty() || projectFolder.empty() || fs::path(stored).is_absolute())
        return stored;
    return (fs::path(projectFolder) / stored).lexically_normal().string();
}

TProject LoadProjectFile(const std::string& fileName)
{
    std::string bytes;
    if (fileName.empty() || !ReadFileBytes(fileName, bytes))
        return TProject();
    TProject project = ProjectFromIni(TIniDocument::FromBytes(bytes));
    const std::string folder = folderOf(fileName);
    for (std::string& file : project.Files)
        file = ProjectPathFromStored(folder, file);
    // The main file is kept as stored (blanks and all) unless it is relative.
    if (const std::string main = Trim(project.MainFile); !std::filesystem::path(main).is_absolute())
        project.MainFile = ProjectPathFromStored(folder, main);
    return project;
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
    if (TIniError refused = ProjectToIni(storedForm(project, folderOf(fileName)), doc))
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
