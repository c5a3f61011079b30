// Saving a file: links are followed, the file keeps what it was (mode, owner,
// attributes, its other names), and a folder that cannot take a temporary file
// still lets a writable file be saved.
#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link is described itself and not its target; on failure the test fails and the
// zeroed struct comes back.
struct stat statOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Sorted names only, so a whole listing can be compared with a fixed vector and a left-over
// temporary or backup file shows up.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The user that runs the checks that need a folder the process cannot write:
// root writes anywhere, so as root the check runs in a child process that has
// given up root for "nobody".
constexpr uid_t kNobody = 65534;

// Runs the check here when not root. As root it forks; the child drops the group before the user,
// since after setuid it could no longer change its group, and leaves through _exit so the parent's
// exit handlers do not run. Only the exit status comes back, so a failed setgid, setuid or check
// each give false.
bool runWithoutRoot(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes a path usable by the user the check runs as.
void hand(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // As root the path also goes to "nobody", the account the forked check runs as; a failed
    // ASSERT here ends only this helper.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
}

} // namespace

TEST(AtomicWrite, ReplacesAndFailsCleanly)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "zak_codepage_test";
    // Cleared first, so a run that stopped midway leaves nothing that would change the entry count
    // below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "a.qst").string();
    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    ASSERT_TRUE(WriteFileAtomic(file, "second"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, "second");
    // One entry after two saves: no temporary or backup file was left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "b.qst").string(), "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadFileBytes((dir / "none.qst").string(), bytes, &error));
    // Only the results are checked here, as error may still hold the message from above: a missing
    // file and a folder both fail to read.
    EXPECT_FALSE(ReadFileBytes(dir.string(), bytes, &error));
    fs::remove_all(dir);
}

TEST(AtomicWrite, SymbolicLinkIsFollowedAndStaysALink)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    WriteBytes(dir.File("real/a.qst"), "old");
    fs::create_symlink("real/a.qst", dir.File("relative.qst"));
    // relative.qst holds a target resolved from its own folder, and chain.qst is an absolute link
    // to it, so the second save follows two links.
    fs::create_symlink(dir.File("relative.qst"), dir.File("chain.qst"));

    ASSERT_TRUE(WriteFileAtomic(dir.File("relative.qst"), "one"));
    EXPECT_EQ(ReadBytes(dir.File("real/a.qst")), "one");
    ASSERT_TRUE(WriteFileAtomic(dir.File("chain.qst"), "two"));
    EXPECT_EQ(ReadBytes(dir.File("real/a.qst")), "two");

    EXPECT_TRUE(fs::is_symlink(dir.File("relative.qst")));
    EXPECT_TRUE(fs::is_symlink(dir.File("chain.qst")));
    EXPECT_EQ(fs::read_symlink(dir.File("relative.qst")), "real/a.qst");
    EXPECT_EQ(entries(dir.File("real")), std::vector<std::string>{"a.qst"});
}

TEST(AtomicWrite, DanglingLinkCreatesItsTargetAndALoopIsAnError)
{
    TempDir dir;
    fs::create_symlink("new.qst", dir.File("link.qst"));
    ASSERT_TRUE(WriteFileAtomic(dir.File("link.qst"), "made"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.qst")));
    EXPECT_EQ(ReadBytes(dir.File("new.qst")), "made");

    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    std::string error;
    // Links that point at each other reach no file: the save fails, names the path in its error
    // and leaves loop1 as it was.
    EXPECT_FALSE(WriteFileAtomic(dir.File("loop1"), "x", &error));
    EXPECT_NE(error.find("loop1"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(dir.File("loop1")));
}

TEST(AtomicWrite, HardLinkedFileIsWrittenInPlaceAndLeavesNoBackup)
{
    TempDir dir;
    WriteBytes(dir.File("a.qst"), "old text");
    fs::create_hard_link(dir.File("a.qst"), dir.File("b.qst"));
    const ino_t inode = statOf(dir.File("a.qst")).st_ino;

    ASSERT_TRUE(WriteFileAtomic(dir.File("a.qst"), "new"));
    EXPECT_EQ(ReadBytes(dir.File("a.qst")), "new");
    EXPECT_EQ(ReadBytes(dir.File("b.qst")), "new");
    // Same inode and two links: the data went into the existing file, so b.qst sees it; renaming a
    // new file over a.qst would have split the two names.
    EXPECT_EQ(statOf(dir.File("a.qst")).st_ino, inode);
    EXPECT_EQ(statOf(dir.File("a.qst")).st_nlink, 2u);
    EXPECT_EQ(entries(dir.Folder()), (std::vector<std::string>{"a.qst", "b.qst"}));
}

TEST(AtomicWrite, ModeIsKept)
{
    TempDir dir;
    // 0444 is a file its owner cannot write, yet it is saved and keeps the mode; 07777 masks out
    // the file-type bits.
    for (const mode_t mode : {0640, 0755, 0600, 0444}) {
        const std::string file = dir.File("m" + std::to_string(mode));
        WriteBytes(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(WriteFileAtomic(file, "new")) << std::oct << mode;
        EXPECT_EQ(statOf(file).st_mode & 07777, mode) << std::oct << mode;
    }
}

TEST(AtomicWrite, OwnerGroupAndExtendedAttributesAreKept)
{
    TempDir dir;
    const std::string file = dir.File("a.qst");
    WriteBytes(file, "old");
    // setxattr fails where the file system takes no user attributes, and chown needs root, so each
    // part is checked only when it could be set up.
    const bool attributes = ::setxattr(file.c_str(), "user.zak", "kept", 4, 0) == 0;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    const struct stat before = statOf(file);

    ASSERT_TRUE(WriteFileAtomic(file, "new"));
    EXPECT_EQ(ReadBytes(file), "new");
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (attributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(file.c_str(), "user.zak", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    // Skipping after the checks keeps any failure already recorded and marks the run when part of
    // it could not be set up.
    if (::geteuid() != 0 || !attributes)
        GTEST_SKIP() << "owner or extended attributes could not be set up here";
}

TEST(AtomicWrite, WritableFileInAFolderThatTakesNoNewFileIsSaved)
{
    TempDir dir;
    hand(dir.Folder(), 0755);
    fs::create_directory(dir.File("ro"));
    fs::create_directory(dir.File("tmp"));
    const std::string writable = dir.File("ro/a.qst");
    const std::string readOnly = dir.File("ro/b.qst");
    WriteBytes(writable, "old");
    WriteBytes(readOnly, "kept");
    hand(writable, 0664);
    hand(readOnly, 0444);
    hand(dir.File("tmp"), 0700);
    // ro at 0555 takes no new entry; a.qst stays writable, b.qst is read-only and tmp is private
    // to the checking account.
    hand(dir.File("ro"), 0555);

    const bool ok = runWithoutRoot([&] {
        // Backups that cannot go beside the file go to the temporary folder.
        ::setenv("TMPDIR", dir.File("tmp").c_str(), 1);
        std::string error;
        // The writable file must be saved; the read-only one and a new file in ro must be refused.
        return WriteFileAtomic(writable, "new text", &error) &&
               !WriteFileAtomic(readOnly, "lost", &error) && !error.empty() &&
               !WriteFileAtomic(dir.File("ro/c.qst"), "x", &error);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadBytes(writable), "new text");
    EXPECT_EQ(ReadBytes(readOnly), "kept");
    EXPECT_EQ(statOf(writable).st_mode & 07777, 0664u);
    EXPECT_EQ(entries(dir.File("ro")), (std::vector<std::string>{"a.qst", "b.qst"}));
    // Mode and listing unchanged and tmp empty: the save went into the existing file and its
    // backup was removed.
    EXPECT_TRUE(entries(dir.File("tmp")).empty()) << "the backup is removed";
    ::chmod(dir.File("ro").c_str(), 0755);
}

TEST(AtomicWrite, LongestFileNamesCanBeSaved)
{
    TempDir dir;
    // Whole names of 248, 251 and 255 bytes, four of them ".qst"; 255 is the usual name limit on
    // Linux file systems. The second save replaces a file whose name is already that long.
    for (const size_t length : {248u, 251u, 255u}) {
        const std::string file = dir.File(std::string(length - 4, 'n') + ".qst");
        ASSERT_TRUE(WriteFileAtomic(file, "first")) << length;
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(file, "second", &error)) << length << ": " << error;
        EXPECT_EQ(ReadBytes(file), "second");
    }
    EXPECT_EQ(entries(dir.Folder()).size(), 3u);
}
