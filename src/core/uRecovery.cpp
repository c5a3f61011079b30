/*
 * Keeps crash-recovery copies of open documents in a session folder, one per run, under a recovery
 * folder, and recovers the copies that ended runs left behind. A full copy is a text header plus
 * the document's bytes, replaced atomically. The edits made after it are appended to a second file
 * that carries the copy's generation number, so recovery applies edits only to the copy they
 * follow. Store, Append and Drop only queue work. One writer thread, started by Open, performs it,
 * merging a document's waiting edits and letting a new copy replace whatever of that document
 * still waits. Sessions are locked with flock, or through the process id in their lock file.
 * ClaimEndedSessions locks and reads the sessions whose owners are gone, and DiscardClaimed
 * removes them through the same queue.
 */
#include "core/uRecovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The exact first line of a copy file; ParseRecoveryCopy rejects any file whose first line
// differs.
constexpr std::string_view kMagic = "ZAKEdit recovery 1";
// An edit file starts with this text, a space and the generation of the copy it continues.
constexpr std::string_view kEditsMagic = "ZAKEdit recovery edits 1";
constexpr std::string_view kCopySuffix = ".zrc";
constexpr std::string_view kEditsSuffix = ".zre";
// Each session folder holds this file. It is flock-ed by the owning process and contains that
// process's id.
constexpr const char* kLockName = "lock";
// A folder of the recovery folder where copies that cannot be parsed are moved, with one subfolder
// per session.
constexpr const char* kUnreadableFolder = "unreadable";

// Values may hold any byte but a line break must not end the header line.
std::string escapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Only the percent sign and the two break characters are written as a percent sign and two
        // upper-case hex digits. For example, a path containing "a%b" gets "a%25b", and a newline
        // becomes "%0A".
        if (c == '%' || c == '\n' || c == '\r') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool unescapeValue(std::string_view value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // The two hex digits must exist: a percent sign at index i needs indexes i+1 and i+2, so a
        // value ending in "%" or "%4" is rejected rather than read past its end.
        if (i + 2 >= value.size())
            return false;
        unsigned code = 0;
        const auto r = std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16);
        // The parse must use both digits: "%4g" stops after the "4" and is rejected.
        if (r.ec != std::errc() || r.ptr != value.data() + i + 3)
            return false;
        out += static_cast<char>(code);
        // Skips the two digits; the loop's own increment then passes the percent sign.
        i += 2;
    }
    return true;
}

const char* lineBreakName(TLineBreak lb)
{
    switch (lb) {
    case TLineBreak::Lf: return "lf";
    case TLineBreak::Cr: return "cr";
    // CrLf leaves the switch, so it, and any value outside the three enumerators, is written as
    // "crlf".
    case TLineBreak::CrLf: break;
    }
    return "crlf";
}

template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    // Succeeds only when the whole text is one number. An empty text, a sign or a space where
    // from_chars does not take one, trailing bytes and values out of T's range all fail.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The check of an edit record: FNV-1a over its numbers and bytes.
std::uint32_t recordCheck(std::string_view numbers, std::string_view bytes)
{
    std::uint32_t h = 2166136261u;
    // The numbers text is hashed before the bytes, so a change in either, such as a torn length,
    // breaks the check.
    for (const std::string_view part : {numbers, bytes})
        for (const char c : part) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
    return h;
}

bool processAlive(long pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only tests whether the process exists. EPERM means it exists but cannot be
    // signalled, so it counts as alive. A pid of zero or below would address a process group,
    // which is why it is refused first.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Opens a regular file of a folder without following a link, without
// waiting on a pipe and without opening a device: -1 otherwise.
int openRegular(int dirFd, const char* name, int flags)
{
    struct stat st {};
    // Checking before the open keeps a FIFO from blocking it and a device from being opened. A
    // name that does not exist passes here, so O_CREAT can make it.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::openat(dirFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Checking again on the open descriptor catches a name that was replaced between the fstatat
    // and the openat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// A folder of a folder, never through a link: -1 otherwise.
int openFolder(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Reads a regular file of a folder (see openRegular), up to kMaxRecoveryFileBytes.
bool readRegular(int dirFd, const std::string& name, std::string& bytes, std::string& error)
{
    const int fd = openRegular(dirFd, name.c_str(), O_RDONLY);
    if (fd < 0) {
        // openRegular reports its own refusals as EINVAL, so that errno is shown as the file not
        // being regular.
        error = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // The size is checked before the buffer is sized, so an oversized file never gets a buffer of
    // its length.
    if (ok && static_cast<unsigned long long>(st.st_size) > kMaxRecoveryFileBytes) {
        error = "larger than the recovery folder's files may be";
        ok = false;
    }
    bytes.clear();
    if (ok)
        bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // Reading stops when the file ends early (n is 0) or fails. bytes is then cut to what arrived,
    // and a shortened file still returns true with fewer bytes.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = std::strerror(errno);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return ok && error.empty();
}

// The names in a folder (without "." and "..").
std::vector<std::string> folderNames(int dirFd)
{
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // passed and the caller's dirFd stays open.
    const int fd = ::dup(dirFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    // Sorted so that callers can look names up with binary_search, as ClaimEndedSessions does.
    std::sort(names.begin(), names.end());
    return names;
}

// Takes a session's lock: its descriptor, or -1 when another process holds
// it or it is not a regular file of the session's own. A file system without
// flock falls back to the process id written in it.
int takeLock(int sessionFd)
{
    const int fd = openRegular(sessionFd, kLockName, O_RDWR | O_CREAT);
    if (fd < 0)
        return -1;
    // With LOCK_NB, a lock that is held fails at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    const int err = errno;
    // EWOULDBLOCK means another open of the file holds the lock.
    if (err == EWOULDBLOCK) {
        ::close(fd);
        return -1;
    }
    // Any other flock failure falls back to the process id. The buffer keeps a zero byte at its
    // end, so the search for the newline stays inside the buffer.
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    long pid = 0;
    if (n > 0)
        parseNumber(std::string_view(buf, static_cast<size_t>(n)).substr(0, std::string_view(buf).find('\n')), pid);
    // A lock file that names this process is taken as free.
    if (processAlive(pid) && pid != ::getpid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void writePid(int fd)
{
    const std::string text = std::to_string(::getpid()) + "\n";
    // Truncating first keeps a shorter pid from leaving the trailing digits of a longer old one.
    // The write's result is not checked, and takeLock reads the pid only when flock fails.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `head` then `body` as the file's whole content, replacing it at once.
// Two parts, so a large text is written from where it is, never copied
// behind a header first.
bool writeAtomic(const std::string& path, std::string_view head, std::string_view body, std::string* error)
{
    // The temporary file sits beside the target, so the rename stays on one file system and
    // replaces the target in a single step.
    const std::string temp = path + ".tmp";
    // O_TRUNC clears any temporary file left by an earlier failed attempt.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && writeAll(fd, head) && writeAll(fd, body);
    // The copy must be on the disk before it replaces the older one: a power
    // cut must leave one whole copy or the other.
    ok = ok && ::fsync(fd) == 0;
    // A failed close also counts as a failed write, since write errors can first be reported
    // there.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    // The message shows errno from whichever call failed last. The temporary file is unlinked, so
    // only the older copy, if any, remains.
    if (!ok) {
        if (error)
            *error = "Cannot write the recovery copy \"" + path + "\": " + std::strerror(errno);
        ::unlink(temp.c_str());
    }
    return ok;
}

std::string sessionName()
{
    const auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Gives names such as "s<pid>-<microseconds>". ClaimEndedSessions looks for the leading "s"
    // and sorts sessions by the number after the dash. The pid and the time together make the
    // names of two runs differ.
    return "s" + std::to_string(::getpid()) + "-" + std::to_string(stamp);
}

bool hasSuffix(std::string_view name, std::string_view suffix)
{
    // The name must be longer than the suffix, so a file named only ".zrc" is not taken as a copy.
    return name.size() > suffix.size() && name.ends_with(suffix);
}

// Moves a file of a session into unreadable/<session>/ under a name no other
// file there has. False when it could not be moved (it stays where it was).
bool setAside(int rootFd, const std::string& session, int sessionFd, const std::string& name)
{
    // EEXIST is accepted, so later files set aside reuse the folders already made.
    if (::mkdirat(rootFd, kUnreadableFolder, 0700) != 0 && errno != EEXIST)
        return false;
    const int asideFd = openFolder(rootFd, kUnreadableFolder);
    if (asideFd < 0)
        return false;
    if (::mkdirat(asideFd, session.c_str(), 0700) != 0 && errno != EEXIST) {
        ::close(asideFd);
        return false;
    }
    const int targetFd = openFolder(asideFd, session.c_str());
    ::close(asideFd);
    if (targetFd < 0)
        return false;
    bool moved = false;
    // Tries name, then name.1, name.2 and so on, up to 999. Any failure other than an existing
    // name ends the search.
    for (int n = 0; n < 1000 && !moved; ++n) {
        const std::string target = n == 0 ? name : name + "." + std::to_string(n);
        // A link of the new name that fails when it exists, then the old
        // name goes: nothing already set aside is ever replaced.
        if (::linkat(sessionFd, name.c_str(), targetFd, target.c_str(), 0) == 0) {
            // If the old name cannot be removed, the new link is removed again, so the file stays
            // only where it was and false is returned.
            moved = ::unlinkat(sessionFd, name.c_str(), 0) == 0;
            if (!moved)
                ::unlinkat(targetFd, target.c_str(), 0);
            break;
        }
        if (errno != EEXIST)
            break;
    }
    ::close(targetFd);
    return moved;
}

// The text with the edit made, on a text kept with a gap where the last edit
// was: edits near each other (typing) move few bytes.
class TGapText {
public:
    // m_buf holds the text before the gap, then the gap, then the text after it. The gap starts
    // empty at the end.
    explicit TGapText(std::string text) : m_buf(std::move(text)), m_gapStart(m_buf.size()), m_gapEnd(m_buf.size()) {}

    // The text's length is the buffer's length without the gap's bytes.
    size_t size() const { return m_buf.size() - (m_gapEnd - m_gapStart); }

    void Apply(const TRecoveryEdit& e)
    {
        // Once the gap is at the offset, removing bytes only widens the gap over them. The caller
        // must make sure that offset plus removed is within size(); ApplyRecoveryEdits checks
        // this. For example, in "abcdef", offset 2 with 1 removed and "XY" inserted gives
        // "abXYdef".
        moveGap(e.offset);
        m_gapEnd += e.removed;
        // The buffer grows only when the gap cannot hold the inserted bytes.
        if (m_gapEnd - m_gapStart < e.inserted.size())
            grow(e.inserted.size());
        std::memcpy(m_buf.data() + m_gapStart, e.inserted.data(), e.inserted.size());
        m_gapStart += e.inserted.size();
    }

    std::string Take()
    {
        // Closing the gap puts the text back in order; the object is left with an empty gap.
        m_buf.erase(m_gapStart, m_gapEnd - m_gapStart);
        m_gapStart = m_gapEnd = m_buf.size();
        return std::move(m_buf);
    }

private:
    void moveGap(size_t at)
    {
        // Moving the gap left shifts the n bytes just before it to its far end. Offsets here are
        // positions in the text, not in the buffer.
        if (at < m_gapStart) {
            const size_t n = m_gapStart - at;
            std::memmove(m_buf.data() + m_gapEnd - n, m_buf.data() + at, n);
            m_gapStart -= n;
            m_gapEnd -= n;
        } else if (at > m_gapStart) {
            const size_t n = at - m_gapStart;
            std::memmove(m_buf.data() + m_gapStart, m_buf.data() + m_gapEnd, n);
            m_gapStart += n;
            m_gapEnd += n;
        }
    }

    void grow(size_t needed)
    {
        // The buffer grows by at least 4096 bytes or an eighth of its size, so a run of inserts
        // seldom has to grow it again.
        const size_t extra = std::max(needed, std::max<size_t>(4096, m_buf.size() / 8));
        const size_t tail = m_buf.size() - m_gapEnd;
        m_buf.resize(m_buf.size() + extra);
        // The text after the gap moves to the new end of the buffer. memmove is used because the
        // two ranges can overlap.
        std::memmove(m_buf.data() + m_gapEnd + extra, m_buf.data() + m_gapEnd, tail);
        m_gapEnd += extra;
    }

    std::string m_buf;
    size_t m_gapStart;
    size_t m_gapEnd;
};

} // namespace

// Generation 0 writes no edits line, so an edit file is never applied to such a copy.
std::string FormatRecoveryCopy(const TRecoveryCopy& copy) { return FormatRecoveryCopy(copy, 0); }

std::string FormatRecoveryCopy(const TRecoveryCopy& copy, std::uint64_t generation)
{
    std::string out = FormatRecoveryCopyHeader(copy, generation);
    out += copy.text;
    return out;
}

std::string FormatRecoveryCopyHeader(const TRecoveryCopy& copy, std::uint64_t generation)
{
    std::string out;
    // The 200 extra bytes cover the fixed keys and the numbers.
    out.reserve(copy.path.size() + 200);
    out += kMagic;
    out += '\n';
    out += "path=" + escapeValue(copy.path) + '\n';
    out += "untitled=" + std::to_string(copy.untitledNo) + '\n';
    // Any encoding other than Utf8 is written as windows-1251.
    out += std::string("encoding=") + (copy.format.encoding == TTextEncoding::Utf8 ? "utf-8" : "windows-1251") + '\n';
    out += std::string("bom=") + (copy.format.bom ? "1" : "0") + '\n';
    out += std::string("linebreak=") + lineBreakName(copy.format.lineBreak) + '\n';
    out += std::string("finalbreak=") + (copy.format.finalLineBreak ? "1" : "0") + '\n';
    out += "caret=" + std::to_string(copy.caret) + '\n';
    out += "top=" + std::to_string(copy.firstLine) + '\n';
    // ParseRecoveryCopy reads a missing edits line as 0.
    if (generation != 0)
        out += "edits=" + std::to_string(generation) + '\n';
    // The length lets a reader tell whether the text was cut short. The empty line that follows
    // ends the header; only the path is escaped, as every other value is a number or a fixed word.
    out += "length=" + std::to_string(copy.text.size()) + '\n';
    out += '\n';
    return out;
}

std::optional<TRecoveryCopy> ParseRecoveryCopy(std::string_view bytes, std::string* error, std::uint64_t* generation)
{
    const auto fail = [error](const std::string& why) -> std::optional<TRecoveryCopy> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The first line must equal kMagic exactly; a trailing carriage return or space fails.
    size_t pos = bytes.find('\n');
    if (pos == std::string_view::npos || bytes.substr(0, pos) != kMagic)
        return fail("not a recovery copy");
    ++pos;
    TRecoveryCopy copy;
    std::optional<size_t> length;
    std::uint64_t edits = 0;
    for (;;) {
        const size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            return fail("the header is cut off");
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // An empty line ends the header, and pos is then the first byte of the text. A key that
        // appears twice keeps its last value.
        if (line.empty())
            break;
        // The line is split at its first '=', so an '=' inside a path stays part of the value.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return fail("a header line has no value");
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        bool ok = true;
        if (key == "path") {
            ok = unescapeValue(value, copy.path);
        } else if (key == "untitled") {
            ok = parseNumber(value, copy.untitledNo);
        } else if (key == "encoding") {
            ok = value == "utf-8" || value == "windows-1251";
            copy.format.encoding = value == "utf-8" ? TTextEncoding::Utf8 : TTextEncoding::Windows1251;
        } else if (key == "bom" || key == "finalbreak") {
            ok = value == "0" || value == "1";
            (key == "bom" ? copy.format.bom : copy.format.finalLineBreak) = value == "1";
        } else if (key == "linebreak") {
            ok = value == "crlf" || value == "lf" || value == "cr";
            copy.format.lineBreak = value == "lf" ? TLineBreak::Lf
                                  : value == "cr" ? TLineBreak::Cr
                                                  : TLineBreak::CrLf;
        } else if (key == "caret") {
            ok = parseNumber(value, copy.caret);
        } else if (key == "top") {
            ok = parseNumber(value, copy.firstLine) && copy.firstLine >= 0;
        } else if (key == "edits") {
            ok = parseNumber(value, edits);
        } else if (key == "length") {
            size_t n = 0;
            ok = parseNumber(value, n);
            length = n;
        } // other keys belong to later versions and are skipped
        if (!ok)
            return fail("the value of " + std::string(key) + " cannot be read");
    }
    if (!length)
        return fail("the text's length is missing");
    // The text must be exactly length bytes long, neither fewer nor more. For example, "length=5"
    // followed by 3 bytes fails.
    if (bytes.size() - pos != *length)
        return fail("the text is cut off");
    copy.text.assign(bytes.substr(pos));
    // A caret past the text's end is moved to the end.
    copy.caret = std::min(copy.caret, copy.text.size());
    // The generation is set only when parsing succeeds.
    if (generation)
        *generation = edits;
    return copy;
}

std::string FormatRecoveryEditsHeader(std::uint64_t generation)
{
    // For example, generation 7 gives kEditsMagic followed by " 7" and a newline.
    return std::string(kEditsMagic) + " " + std::to_string(generation) + "\n";
}

std::string FormatRecoveryEdits(const TRecoveryEdits& edits)
{
    // The 48 bytes per record are room for its "E" line of numbers.
    size_t size = 40;
    for (const TRecoveryEdit& e : edits.edits)
        size += e.inserted.size() + 48;
    std::string out;
    out.reserve(size);
    for (const TRecoveryEdit& e : edits.edits) {
        // A record is an "E <offset> <removed> <length> <check>" line followed by exactly length
        // raw bytes with no line break after them. The length, not a line break, bounds the bytes,
        // so inserted text may contain newlines.
        const std::string numbers =
            std::to_string(e.offset) + " " + std::to_string(e.removed) + " " + std::to_string(e.inserted.size());
        out += "E " + numbers + " " + std::to_string(recordCheck(numbers, e.inserted)) + "\n";
        out += e.inserted;
    }
    // Each batch ends with a P line that holds the caret and the first visible line after its
    // edits.
    out += "P " + std::to_string(edits.caret) + " " + std::to_string(edits.firstLine) + "\n";
    return out;
}

size_t ApplyRecoveryEdits(std::string_view file, std::uint64_t generation, TRecoveryCopy& copy, std::string* error)
{
    const auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return size_t(0);
    };
    size_t pos = file.find('\n');
    if (pos == std::string_view::npos || !file.substr(0, pos).starts_with(kEditsMagic))
        return fail("not an edit file");
    std::uint64_t fileGeneration = 0;
    const std::string_view first = file.substr(0, pos);
    // The magic must be followed by one space and then a number that fills the rest of the line.
    if (first.size() <= kEditsMagic.size() + 1 || first[kEditsMagic.size()] != ' '
        || !parseNumber(first.substr(kEditsMagic.size() + 1), fileGeneration))
        return fail("not an edit file");
    // A copy with no generation never takes edits. A different generation means the edits followed
    // a copy that has since been replaced.
    if (generation == 0 || fileGeneration != generation)
        return fail("the edits belong to another copy");
    ++pos;
    // The copy's text is moved into the gap buffer and moved back after the loop, even when the
    // loop stops early.
    TGapText text(std::move(copy.text));
    size_t caret = copy.caret;
    int firstLine = copy.firstLine;
    size_t applied = 0;
    // Reading stops at the first record that is cut off, cannot be parsed, fails its check or does
    // not fit the text. Every record before that stays applied, so a file torn in the middle of a
    // write still gives back its whole records.
    while (pos < file.size()) {
        const size_t end = file.find('\n', pos);
        if (end == std::string_view::npos)
            break; // cut off
        const std::string_view line = file.substr(pos, end - pos);
        // A P line changes only the caret and the first visible line and is not counted as an
        // edit.
        if (line.starts_with("P ")) {
            const std::string_view rest = line.substr(2);
            const size_t space = rest.find(' ');
            size_t c = 0;
            int top = 0;
            if (space == std::string_view::npos || !parseNumber(rest.substr(0, space), c)
                || !parseNumber(rest.substr(space + 1), top) || top < 0)
                break;
            caret = c;
            firstLine = top;
            pos = end + 1;
            continue;
        }
        if (!line.starts_with("E "))
            break;
        const std::string_view fields = line.substr(2);
        // The check is the last field. Splitting there leaves numbers exactly as the text the
        // check was computed over.
        const size_t last = fields.rfind(' ');
        if (last == std::string_view::npos)
            break;
        const std::string_view numbers = fields.substr(0, last);
        TRecoveryEdit e;
        size_t length = 0;
        std::uint32_t check = 0;
        const size_t s1 = numbers.find(' ');
        // If there is no first space, s2 is npos too, so a single check covers both.
        const size_t s2 = s1 == std::string_view::npos ? s1 : numbers.find(' ', s1 + 1);
        if (s2 == std::string_view::npos || !parseNumber(numbers.substr(0, s1), e.offset)
            || !parseNumber(numbers.substr(s1 + 1, s2 - s1 - 1), e.removed)
            || !parseNumber(numbers.substr(s2 + 1), length) || !parseNumber(fields.substr(last + 1), check))
            break;
        // Comparing with the bytes left after the newline, instead of adding end, 1 and length,
        // keeps a huge length from overflowing the sum.
        if (length > file.size() - end - 1)
            break; // cut off
        const std::string_view inserted = file.substr(end + 1, length);
        if (recordCheck(numbers, inserted) != check)
            break;
        // The edit must lie inside the current text. Written as a subtraction, the test cannot
        // overflow; for example, a 5-byte text accepts offset 5 with removed 0 but not offset 4
        // with removed 2.
        if (e.offset > text.size() || e.removed > text.size() - e.offset)
            break;
        e.inserted.assign(inserted);
        text.Apply(e);
        ++applied;
        // The next record starts right after the inserted bytes.
        pos = end + 1 + length;
    }
    copy.text = text.Take();
    copy.caret = std::min(caret, copy.text.size());
    copy.firstLine = firstLine;
    // Counts only the E records applied; every failure at the file's first line returns 0 and sets
    // error.
    return applied;
}

// ============================================================ TRecoveryJournal

// A session of an ended run that this instance holds.
struct TRecoveryJournal::Claimed {
    std::string folder;
    // The session folder, opened so its files are read and unlinked through this descriptor rather
    // than by path.
    int dirFd = -1;
    // The held session lock; closing it in the destructor lets another instance claim the session.
    int lockFd = -1;
    // Copies in it that could not be set aside: the folder stays, and only
    // the files below go when the session is discarded.
    bool keep = false;
    // The names of the copy and edit files that were read, unlinked one by one when keep is set.
    std::vector<std::string> readNames;

    ~Claimed()
    {
        if (dirFd >= 0)
            ::close(dirFd);
        if (lockFd >= 0)
            ::close(lockFd);
    }
};

TRecoveryJournal::TRecoveryJournal(std::string recoveryFolder) : m_root(std::move(recoveryFolder))
{
    // Trailing slashes are dropped, so that joining with "/" gives single slashes. A root of "/"
    // is kept as it is.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

TRecoveryJournal::~TRecoveryJournal()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so that the writer's wait sees it. The writer still
        // performs everything queued before it exits.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    // Unlike Finish, the destructor leaves the session folder on the disk; closing the lock lets a
    // later ClaimEndedSessions take it.
    for (auto& entry : m_editsFiles)
        if (entry.second.fd >= 0)
            ::close(entry.second.fd);
    ReleaseClaimed();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool TRecoveryJournal::Open(std::string* error)
{
    // Calling Open again on an open journal does nothing.
    if (IsOpen())
        return true;
    std::error_code ec;
    fs::create_directories(m_root, ec);
    const std::string name = sessionName();
    // The session is built under a name that starts with a dot. ClaimEndedSessions takes only
    // names that start with "s", so a half-made session is never claimed. The rename then
    // publishes it already locked.
    const std::string building = m_root + "/." + name;
    const std::string final = m_root + "/" + name;
    int fd = -1;
    if (!ec && fs::create_directory(building, ec)) {
        const int dirFd = openFolder(AT_FDCWD, building.c_str());
        // The lock file is made and locked inside the building folder, and the lock descriptor
        // stays valid across the folder's rename.
        fd = dirFd >= 0 ? takeLock(dirFd) : -1;
        if (dirFd >= 0)
            ::close(dirFd);
        if (fd >= 0) {
            writePid(fd);
            if (::rename(building.c_str(), final.c_str()) != 0) {
                ec = std::error_code(errno, std::generic_category());
                ::close(fd);
                fd = -1;
            }
        }
    }
    if (fd < 0) {
        fs::remove_all(building, ec);
        if (error)
            *error = "Cannot make the recovery folder \"" + final + "\"" + (ec ? ": " + ec.message() : "");
        return false;
    }
    m_lockFd = fd;
    m_session = final;
    // The writer thread starts last, after m_session is set, because it builds file names from it.
    m_stop = false;
    m_writer = std::thread([this] { run(); });
    return true;
}

std::string TRecoveryJournal::CopyFileName(int documentId) const
{
    // For example, document 3 gives "<session>/d3.zrc".
    return m_session + "/d" + std::to_string(documentId) + std::string(kCopySuffix);
}

std::string TRecoveryJournal::EditsFileName(int documentId) const
{
    return m_session + "/d" + std::to_string(documentId) + std::string(kEditsSuffix);
}

void TRecoveryJournal::Store(int documentId, TRecoveryCopy copy)
{
    // The copy is held by a shared pointer, so the writer can tell when it holds the copy alone
    // and keep its text's buffer.
    enqueue({Op::StoreCopy, documentId, std::make_shared<TRecoveryCopy>(std::move(copy)), nullptr, nullptr});
}

void TRecoveryJournal::Append(int documentId, TRecoveryEdits edits)
{
    enqueue({Op::AppendEdits, documentId, nullptr, std::make_shared<TRecoveryEdits>(std::move(edits)), nullptr});
}

void TRecoveryJournal::Drop(int documentId) { enqueue({Op::DropCopy, documentId, nullptr, nullptr, nullptr}); }

std::string TRecoveryJournal::TakeSpareBuffer()
{
    std::lock_guard lock(m_mutex);
    // Hands over the largest buffer kept by the writer and leaves none behind, so a new copy can
    // be built in room that is already allocated.
    return std::exchange(m_spare, std::string());
}

void TRecoveryJournal::enqueue(Op op)
{
    // Nothing is queued while IsOpen is false, or once stopping has begun.
    if (!IsOpen())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        // A folder removal belongs to no document, so it is never merged with or replaced by a
        // document's operations.
        const auto ofDocument = [&op](const Op& o) { return o.kind != Op::RemoveFolder && o.id == op.id; };
        if (op.kind == Op::AppendEdits) {
            // Behind the document's waiting edits, in one write.
            const auto last = std::find_if(m_queue.rbegin(), m_queue.rend(), ofDocument);
            // Edits merge only when the document's newest waiting operation is a batch of edits.
            // Edits behind a waiting copy are queued after it.
            if (last != m_queue.rend() && last->kind == Op::AppendEdits) {
                auto& into = last->edits->edits;
                into.insert(into.end(), std::make_move_iterator(op.edits->edits.begin()),
                            std::make_move_iterator(op.edits->edits.end()));
                // The merged batch takes the newer caret and first visible line.
                last->edits->caret = op.edits->caret;
                last->edits->firstLine = op.edits->firstLine;
            } else {
                m_queue.push_back(std::move(op));
            }
        } else {
            // A new copy or a removal makes whatever of the document still
            // waits needless; it takes the place of the first.
            const auto first = std::find_if(m_queue.begin(), m_queue.end(), ofDocument);
            // A copy or drop takes the place of the document's first waiting operation and erases
            // its later ones, so the document keeps its place in the queue. For example, [Store
            // d1, Append d1, Store d2] plus Drop d1 becomes [Drop d1, Store d2].
            if (op.kind != Op::RemoveFolder && first != m_queue.end()) {
                *first = std::move(op);
                const Op& kept = *first;
                m_queue.erase(std::remove_if(std::next(first), m_queue.end(),
                                             [&kept](const Op& o) { return o.kind != Op::RemoveFolder && o.id == kept.id; }),
                              m_queue.end());
            } else {
                m_queue.push_back(std::move(op));
            }
        }
    }
    m_wake.notify_one();
}

void TRecoveryJournal::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The thread wakes for new work or for stopping.
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Work still queued is performed after stopping; the thread exits only once the queue is
        // empty.
        if (m_queue.empty()) {
            if (m_stop)
                break;
            continue;
        }
        Op op = std::move(m_queue.front());
        m_queue.pop_front();
        // m_busy lets Flush see an operation in progress while the queue already looks empty.
        m_busy = true;
        // The file work runs without the mutex, so enqueue is never held up by disk writes.
        lock.unlock();
        perform(op);
        // A written copy's room is kept for the next one.
        std::string room;
        // The text's buffer is taken only when this thread holds the copy's last reference.
        if (op.kind == Op::StoreCopy && op.copy && op.copy.use_count() == 1)
            room = std::move(op.copy->text);
        // The operation is released before the mutex is taken again, so its memory is freed
        // outside the lock; clear keeps room's capacity.
        op = Op{};
        room.clear();
        lock.lock();
        // Only the larger of the two buffers is kept.
        if (room.capacity() > m_spare.capacity())
            m_spare = std::move(room);
        m_busy = false;
        // Wakes Flush when the queue has drained.
        if (m_queue.empty())
            m_idle.notify_all();
    }
    // The final wake lets a Flush that waits on stopping see that the thread is no longer busy.
    m_idle.notify_all();
}

void TRecoveryJournal::closeEdits(int documentId)
{
    // Removing the entry makes later batches of the document's edits be skipped until a new copy
    // is stored.
    const auto it = std::find_if(m_editsFiles.begin(), m_editsFiles.end(),
                                 [documentId](const auto& e) { return e.first == documentId; });
    if (it == m_editsFiles.end())
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    m_editsFiles.erase(it);
}

void TRecoveryJournal::appendEdits(int documentId, const TRecoveryEdits& edits)
{
    const auto it = std::find_if(m_editsFiles.begin(), m_editsFiles.end(),
                                 [documentId](const auto& e) { return e.first == documentId; });
    if (it == m_editsFiles.end())
        return; // no copy on the disk for the edits to continue
    EditsFile& file = it->second;
    const std::string path = EditsFileName(documentId);
    std::string bytes;
    // The edit file is opened on the first batch after a copy. O_TRUNC clears any leftovers, and
    // the header names the copy's generation.
    if (file.fd < 0) {
        file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        bytes = FormatRecoveryEditsHeader(file.generation);
    }
    bytes += FormatRecoveryEdits(edits);
    // fdatasync after each batch puts the appended edits on the disk before the next operation
    // runs.
    if (file.fd < 0 || !writeAll(file.fd, bytes) || ::fdatasync(file.fd) != 0) {
        std::fprintf(stderr, "Cannot write the recovery edits \"%s\": %s\n", path.c_str(), std::strerror(errno));
        // The edits that did reach the file stay readable up to the first
        // broken record; what follows is lost until the next full copy.
        if (file.fd >= 0)
            ::close(file.fd);
        // Without the entry, later batches are skipped until the next copy is stored.
        m_editsFiles.erase(it);
    }
}

void TRecoveryJournal::perform(const Op& op)
{
    std::error_code ec;
    switch (op.kind) {
    case Op::StoreCopy: {
        // A new copy starts a new chain of edits, so the open edit file is closed first.
        closeEdits(op.id);
        std::string error;
        // Each stored copy gets a number that earlier copies of this journal have not used,
        // whichever document they belong to.
        const std::uint64_t generation = ++m_generation;
        if (!writeAtomic(CopyFileName(op.id), FormatRecoveryCopyHeader(*op.copy, generation), op.copy->text, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            // When the write fails, the older copy and its edit file stay as they were. Since
            // closeEdits already removed the entry, the document's later edits are skipped.
            break;
        }
        // The older edits name the older copy: even left behind by a crash
        // right here they are never applied to this one.
        ::unlink(EditsFileName(op.id).c_str());
        // A descriptor of -1 makes appendEdits open the edit file on the next batch.
        m_editsFiles.push_back({op.id, {generation, -1}});
        break;
    }
    case Op::AppendEdits:
        appendEdits(op.id, *op.edits);
        break;
    case Op::DropCopy: {
        closeEdits(op.id);
        fs::remove(CopyFileName(op.id), ec);
        fs::remove(EditsFileName(op.id), ec);
        // freed is destroyed after the guard, so the spare buffer's memory is released outside the
        // lock.
        std::string freed;
        std::lock_guard lock(m_mutex);
        freed.swap(m_spare);
        break;
    }
    case Op::RemoveFolder:
        removeClaimed(*op.claimed);
        break;
    }
}

void TRecoveryJournal::removeClaimed(const Claimed& claimed)
{
    // Without keep, the whole session folder goes, lock file included.
    if (!claimed.keep) {
        std::error_code ec;
        fs::remove_all(claimed.folder, ec); // removes links, never what they name
        return;
    }
    // The copies that could not be set aside stay with their session.
    for (const std::string& name : claimed.readNames)
        ::unlinkat(claimed.dirFd, name.c_str(), 0);
}

void TRecoveryJournal::Flush()
{
    std::unique_lock lock(m_mutex);
    // Without a writer thread there is nothing to wait for.
    if (!m_writer.joinable())
        return;
    // Waits until the queue is empty and no operation runs, or, once stopping, only until no
    // operation runs.
    m_idle.wait(lock, [this] { return (m_queue.empty() && !m_busy) || (m_stop && !m_busy); });
}

void TRecoveryJournal::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Nothing of this run needs keeping any more; claimed sessions that
        // were discarded still go.
        std::erase_if(m_queue, [](const Op& o) { return o.kind != Op::RemoveFolder; });
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    for (auto& entry : m_editsFiles)
        if (entry.second.fd >= 0)
            ::close(entry.second.fd);
    m_editsFiles.clear();
    // A clean end leaves nothing to recover, so the session folder is removed before its lock is
    // released.
    if (!m_session.empty()) {
        std::error_code ec;
        fs::remove_all(m_session, ec);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    ReleaseClaimed();
}

std::vector<TRecoveredCopy> TRecoveryJournal::ClaimEndedSessions()
{
    std::vector<TRecoveredCopy> found;
    const int rootFd = openFolder(AT_FDCWD, m_root.c_str());
    if (rootFd < 0)
        return found;
    // This run's own session is never claimed.
    const std::string own = fs::path(m_session).filename().string();
    std::vector<std::string> sessions;
    for (const std::string& name : folderNames(rootFd)) {
        struct stat st {};
        // A session is a folder of the recovery folder itself, never a link.
        if (name[0] != 's' || name == own || ::fstatat(rootFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(st.st_mode))
            continue;
        const std::string folder = m_root + "/" + name;
        // A session this instance has already claimed is not read again.
        if (std::any_of(m_claimed.begin(), m_claimed.end(), [&folder](const auto& c) { return c->folder == folder; }))
            continue;
        sessions.push_back(name);
    }
    // Oldest first: the session names carry their start time after the pid.
    const auto stamp = [](const std::string& name) {
        long long value = 0;
        const size_t dash = name.find('-');
        if (dash != std::string::npos)
            parseNumber(std::string_view(name).substr(dash + 1), value);
        return value;
    };
    std::stable_sort(sessions.begin(), sessions.end(),
                     [&stamp](const std::string& a, const std::string& b) { return stamp(a) < stamp(b); });

    for (const std::string& session : sessions) {
        auto claimed = std::make_shared<Claimed>();
        claimed->folder = m_root + "/" + session;
        claimed->dirFd = openFolder(rootFd, session.c_str());
        if (claimed->dirFd < 0)
            continue;
        claimed->lockFd = takeLock(claimed->dirFd);
        if (claimed->lockFd < 0)
            continue; // a live instance's, or a lock that is no file of the session's own
        // Writing this process's id makes the pid fallback of other instances see this session as
        // taken.
        writePid(claimed->lockFd);
        // The session is kept even if it holds no readable copy, so DiscardClaimed still removes
        // it.
        m_claimed.push_back(claimed);
        const std::vector<std::string> names = folderNames(claimed->dirFd);
        for (const std::string& name : names) {
            if (!hasSuffix(name, kCopySuffix))
                continue;
            std::string bytes;
            std::string error;
            std::optional<TRecoveryCopy> copy;
            std::uint64_t generation = 0;
            if (readRegular(claimed->dirFd, name, bytes, error))
                copy = ParseRecoveryCopy(bytes, &error, &generation);
            if (copy) {
                // For example, "d3.zrc" pairs with "d3.zre".
                const std::string editsName = name.substr(0, name.size() - kCopySuffix.size()) + std::string(kEditsSuffix);
                // Edits are applied only to a copy with a generation and an edit file that exists.
                // names is sorted, which binary_search needs. If the edits cannot be read or
                // applied, the copy is used as written.
                if (generation != 0 && std::binary_search(names.begin(), names.end(), editsName)
                    && readRegular(claimed->dirFd, editsName, bytes, error))
                    ApplyRecoveryEdits(bytes, generation, *copy);
                // Recorded so that a session with keep set still deletes this copy later.
                claimed->readNames.push_back(name);
                found.push_back({claimed->folder + "/" + name, std::move(*copy)});
                continue;
            }
            // Kept for a person to look at rather than deleted with the session;
            // when that cannot be done, the session stays as it is.
            if (!setAside(rootFd, session, claimed->dirFd, name)) {
                std::fprintf(stderr, "Cannot set the unreadable recovery copy \"%s/%s\" aside: %s\n",
                             claimed->folder.c_str(), name.c_str(), std::strerror(errno));
                // The session is then not removed as a whole, so the copy that could not be moved
                // is not lost.
                claimed->keep = true;
            }
        }
        // Every edit file is recorded, whether it was read or not, so it goes with the copies.
        for (const std::string& name : names)
            if (hasSuffix(name, kEditsSuffix))
                claimed->readNames.push_back(name);
    }
    ::close(rootFd);
    return found;
}

void TRecoveryJournal::DiscardClaimed()
{
    for (auto& claimed : m_claimed) {
        if (IsOpen()) {
            // In order behind the restored documents' own copies; the lock is
            // held until the folder is gone.
            std::lock_guard lock(m_mutex);
            // Moving the claim into the operation keeps its descriptors open until the writer has
            // removed the folder.
            m_queue.push_back({Op::RemoveFolder, 0, nullptr, nullptr, std::move(claimed)});
        } else {
            // Without a writer thread, the folder is removed right here.
            removeClaimed(*claimed);
        }
    }
    // Clearing releases the claims not moved into the queue, which closes their locks.
    m_claimed.clear();
    m_wake.notify_one();
}

// Clearing closes the claims' descriptors and releases their locks but leaves their folders for a
// later run.
void TRecoveryJournal::ReleaseClaimed() { m_claimed.clear(); }

void ReserveTextRoom(std::string& text, size_t size)
{
    // The buffer is never shrunk; enough room means nothing is done.
    if (text.capacity() >= size)
        return;
    text.reserve(size);
    // Room this large comes fresh from the kernel, untouched: asking for huge
    // pages before it is filled makes filling it cost a few page faults
    // instead of one per 4 KB (most of a large copy's time otherwise).
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    // Only buffers of at least four huge pages, 8 MiB, get the advice.
    if (size < 4 * kHuge)
        return;
    const auto start = reinterpret_cast<uintptr_t>(text.data());
    // The start is rounded up and the end down to 2 MiB boundaries, so only whole huge pages
    // inside the buffer are advised. For example, data at 1 MiB with 10 MiB of capacity advises
    // the 8 MiB from 2 MiB to 10 MiB.
    const uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (start + text.capacity()) & ~(kHuge - 1);
    // madvise only gives advice, and its result is not checked.
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
