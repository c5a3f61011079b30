#include "core/uAtomicWrite.h"

#include "core/uCodePage.h" // ReadFileBytes

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string writeError(const std::string& path, int err)
{
    return "Cannot write \"" + path + "\": " + std::strerror(err);
}

// Writes every byte at the descriptor's position; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// The file a path names after following symbolic links (it need not exist).
bool resolveLinks(const std::string& path, std::string& target, int& err)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) {
            err = errno;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        if (!link.empty() && link.front() == '/')
            current = link;
        else
            current = (std::filesystem::path(current).parent_path() / link).string();
    }
    err = ELOOP;
    return false;
}

std::string folderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A new file in the folder with a short name (a long target name must not make
// the temporary name too long). Returns the descriptor, or -1 with errno set.
int makeTempFile(const std::string& folder, std::string& name)
{
    name = folder + "/.zak.XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
}

// Copies the extended attributes of a file (access lists, labels, user data)
// to a descriptor, as far as the process may.
void copyXattrs(const std::string& from, int fd)
{
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<size_t>(size), '\0');
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0)
        return;
    names.resize(static_cast<size_t>(got));
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const ssize_t len = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (len < 0)
            continue;
        std::string value(static_cast<size_t>(len), '\0');
        const ssize_t vlen = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (vlen < 0)
            continue;
        ::fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(vlen), 0);
    }
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A backup copy of the old bytes, in the file's folder or else in the
// temporary folder. Returns its path, or "" when none could be made.
std::string writeBackup(const std::string& target, std::string_view old)
{
    std::error_code ec;
    const std::string tempFolder = std::filesystem::temp_directory_path(ec).string();
    for (const std::string& folder : {folderOf(target), tempFolder}) {
        if (folder.empty())
            continue;
        std::string name;
        const int fd = makeTempFile(folder, name);
        if (fd < 0)
            continue;
        const bool ok = writeAll(fd, old) && ::fsync(fd) == 0;
        if (::close(fd) == 0 && ok)
            return name;
        ::unlink(name.c_str());
    }
    return std::string();
}

// Rewrites the file itself (same inode: links, owner and attributes stay),
// after a backup copy that is removed once the new bytes are safely written.
bool writeInPlace(const std::string& path, const std::string& target, std::string_view bytes,
                  std::string* error)
{
    std::string old;
    std::string readError;
    if (!ReadFileBytes(target, old, &readError)) {
        if (error)
            *error = readError;
        return false;
    }
    const std::string backup = writeBackup(target, old);
    if (backup.empty()) {
        if (error)
            *error = "Cannot write \"" + path + "\": no backup copy of it can be made";
        return false;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ::unlink(backup.c_str());
        if (error)
            *error = writeError(path, err);
        return false;
    }
    const auto put = [fd](std::string_view data) {
        return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, data) &&
               ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
    };
    if (!put(bytes)) {
        const int err = errno;
        const bool restored = put(old);
        ::close(fd);
        if (restored)
            ::unlink(backup.c_str());
        if (error) {
            *error = writeError(path, err);
            if (!restored)
                *error += "; its previous content is kept in \"" + backup + "\"";
        }
        return false;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        if (error)
            *error = writeError(path, err) + "; its previous content is kept in \"" + backup + "\"";
        return false;
    }
    ::unlink(backup.c_str());
    return true;
}

} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error)
{
    std::string target;
    if (int err = 0; !resolveLinks(path, target, err)) {
        if (error)
            *error = writeError(path, err);
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    // Renaming a new file over one of several hard links would split them.
    if (regular && st.st_nlink > 1)
        return writeInPlace(path, target, bytes, error);

    const std::string folder = folderOf(target);
    std::string temp;
    const int fd = makeTempFile(folder, temp);
    if (fd < 0) {
        const int err = errno;
        if (regular) // e.g. a writable file in a folder that is not
            return writeInPlace(path, target, bytes, error);
        if (error)
            *error = writeError(path, err);
        return false;
    }
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        if (error)
            *error = writeError(path, err);
        return false;
    };
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return fail(errno);
    if (exists) {
        // Owner and group first: changing them may clear the set-id bits.
        struct stat made {};
        if (::fstat(fd, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid)) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0)
                ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
            if (::fstat(fd, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
                regular && ::access(target.c_str(), W_OK) == 0) {
                // Another user's file that we may write: keep it theirs.
                ::close(fd);
                ::unlink(temp.c_str());
                return writeInPlace(path, target, bytes, error);
            }
        }
        ::fchmod(fd, st.st_mode & 07777);
        copyXattrs(target, fd);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        if (error)
            *error = writeError(path, err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        if (error)
            *error = writeError(path, err);
        return false;
    }
    syncFolder(folder);
    return true;
}
