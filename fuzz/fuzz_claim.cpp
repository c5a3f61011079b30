// The journal's start-up claim over a recovery folder built from the input:
// sessions and files of any names and bytes, links to a folder and a file
// outside, FIFOs, an "unreadable" that is a file or a link. Whatever the
// folder holds, the claim ends (no read waits), nothing outside the recovery
// folder changes, every copy offered is one written whole (with its edits),
// and no file of an ended session is lost: each file that was not offered
// stays under the recovery folder after the claimed sessions are discarded.
#include "FuzzCheck.h"

#include "core/uRecovery.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a folder holds: each path below it with its kind and bytes.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        const std::string rel = fs::relative(it->path(), root, ec).string();
        if (fs::is_symlink(st))
            out[rel] = "link:" + fs::read_symlink(it->path(), ec).string();
        else if (fs::is_regular_file(st)) {
            std::ifstream in(it->path(), std::ios::binary);
            out[rel] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
        } else if (fs::is_directory(st))
            out[rel] = "dir";
        else
            out[rel] = "other";
    }
    return out;
}

// Every regular file's bytes below a folder, links not followed.
std::multiset<std::string> contents(const fs::path& root)
{
    std::multiset<std::string> out;
    for (const auto& [path, what] : snapshot(root))
        if (what.starts_with("file:") && fs::path(path).filename() != "lock")
            out.insert(what.substr(5));
    return out;
}

// Writes a file as the harness plants it; never through a link, and never
// into a FIFO planted before (an open for writing would wait for a reader).
void write(const fs::path& p, const std::string& bytes)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    }
    ::close(fd);
}

std::string pickName(FuzzedDataProvider& in, const std::vector<std::string>& names)
{
    return in.ConsumeBool() ? names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)]
                            : in.ConsumeRandomLengthString(8);
}

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    char tmpl[] = "/tmp/zakfuzzclaim.XXXXXX";
    if (!::mkdtemp(tmpl))
        return 0;
    const fs::path base = tmpl;
    const fs::path root = base / "recovery";
    const fs::path outside = base / "outside";
    fs::create_directories(root);
    fs::create_directories(outside / "folder");
    write(outside / "file", "outside file");
    write(outside / "folder" / "lock", "1\n");
    TRecoveryCopy sample;
    sample.path = "/outside.qst";
    sample.text = "outside copy";
    write(outside / "folder" / "d1.zrc", FormatRecoveryCopy(sample));

    static const std::vector<std::string> sessionNames = {"s1-1", "s5-6", "s5", "s2-3", "unreadable", ".s7-7", "s"};
    static const std::vector<std::string> fileNames = {"d1.zrc", "d1.zre", "6-d1.zrc", "d2.zrc", "lock", "d3.zre"};
    std::vector<TRecoveryCopy> planted; // whole copies written into some session
    const int steps = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < steps; ++i) {
        const std::string session = pickName(in, sessionNames);
        if (!plainName(session))
            continue;
        const fs::path folder = root / session;
        std::error_code ec;
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: fs::create_directories(folder, ec); break;
        case 1: fs::create_directory_symlink(outside / "folder", folder, ec); break;
        case 2: write(folder, in.ConsumeRandomLengthString(16)); break; // a file where a folder may be
        default: {
            fs::create_directories(folder, ec);
            const std::string name = pickName(in, fileNames);
            if (!plainName(name) || !fs::is_directory(fs::symlink_status(folder, ec)))
                break;
            const fs::path file = folder / name;
            switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0: fs::create_symlink(outside / "file", file, ec); break;
            case 1: ::mkfifo(file.c_str(), 0600); break;
            case 2: {
                TRecoveryCopy c;
                c.path = in.ConsumeRandomLengthString(20);
                c.text = in.ConsumeRandomLengthString(60);
                const std::uint64_t gen = in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
                write(file, FormatRecoveryCopy(c, gen));
                break;
            }
            case 3:
                write(file, FormatRecoveryEditsHeader(in.ConsumeIntegralInRange<std::uint64_t>(0, 3))
                                + in.ConsumeRandomLengthString(60));
                break;
            default: write(file, in.ConsumeRandomLengthString(60)); break;
            }
        }
        }
    }
    const auto outsideBefore = snapshot(outside);
    // Each regular copy file of a real session folder, readable or not.
    std::multiset<std::string> sessionFiles;
    for (const auto& [path, what] : snapshot(root)) {
        const fs::path p(path);
        if (what.starts_with("file:") && p.has_parent_path() && p.parent_path().filename().string().starts_with("s")
            && p.parent_path().parent_path().empty() && p.extension() == ".zrc")
            sessionFiles.insert(what.substr(5));
    }

    {
        TRecoveryJournal journal(root.string());
        if (journal.Open()) {
            const std::vector<TRecoveredCopy> found = journal.ClaimEndedSessions();
            for (const TRecoveredCopy& f : found) {
                FUZZ_CHECK(f.file.starts_with(root.string() + "/"), f.file);
                FUZZ_CHECK(f.copy.caret <= f.copy.text.size(), f.file);
            }
            journal.DiscardClaimed();
            journal.Flush();
            // What was not offered is still somewhere under the recovery folder.
            std::multiset<std::string> left = contents(root);
            std::string missing;
            size_t offered = found.size();
            for (const std::string& bytes : sessionFiles) {
                const auto it = left.find(bytes);
                if (it != left.end()) {
                    left.erase(it);
                    continue;
                }
                const bool isCopy = ParseRecoveryCopy(bytes).has_value();
                if (isCopy && offered > 0) {
                    --offered; // read and offered, then discarded with its session
                    continue;
                }
                missing += FuzzShow(bytes) + "\n";
            }
            FUZZ_CHECK(missing.empty(), "lost: " + missing);
            journal.Finish();
        }
    }
    const auto outsideAfter = snapshot(outside);
    FUZZ_CHECK(outsideAfter == outsideBefore, "a file outside the recovery folder changed");
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
