#include "core/uRecovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "ZAKEdit recovery 1";
constexpr std::string_view kCopySuffix = ".zrc";
constexpr const char* kLockName = "lock";
constexpr const char* kUnreadableFolder = "unreadable";

// Values may hold any byte but a line break must not end the header line.
std::string escapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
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
        if (i + 2 >= value.size())
            return false;
        unsigned code = 0;
        const auto r = std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16);
        if (r.ec != std::errc() || r.ptr != value.data() + i + 3)
            return false;
        out += static_cast<char>(code);
        i += 2;
    }
    return true;
}

const char* lineBreakName(TLineBreak lb)
{
    switch (lb) {
    case TLineBreak::Lf: return "lf";
    case TLineBreak::Cr: return "cr";
    case TLineBreak::CrLf: break;
    }
    return "crlf";
}

template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool processAlive(long pid)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Takes a session's lock: its descriptor, or -1 when another process holds it.
// A file system without flock falls back to the process id written in it.
int takeLock(const std::string& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    const int err = errno;
    if (err == EWOULDBLOCK) {
        ::close(fd);
        return -1;
    }
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    long pid = 0;
    if (n > 0)
        parseNumber(std::string_view(buf, static_cast<size_t>(n)).substr(0, std::string_view(buf).find('\n')), pid);
    if (processAlive(pid) && pid != ::getpid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void writePid(int fd)
{
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

bool writeAtomic(const std::string& path, std::string_view bytes, std::string* error)
{
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The copy must be on the disk before it replaces the older one: a power
    // cut must leave one whole copy or the other.
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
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
    return "s" + std::to_string(::getpid()) + "-" + std::to_string(stamp);
}

bool isCopyFile(const fs::path& p)
{
    const std::string name = p.filename().string();
    return name.size() > kCopySuffix.size() && name.ends_with(kCopySuffix);
}

} // namespace

std::string FormatRecoveryCopy(const TRecoveryCopy& copy)
{
    std::string out;
    out.reserve(copy.text.size() + copy.path.size() + 160);
    out += kMagic;
    out += '\n';
    out += "path=" + escapeValue(copy.path) + '\n';
    out += "untitled=" + std::to_string(copy.untitledNo) + '\n';
    out += std::string("encoding=") + (copy.format.encoding == TTextEncoding::Utf8 ? "utf-8" : "windows-1251") + '\n';
    out += std::string("bom=") + (copy.format.bom ? "1" : "0") + '\n';
    out += std::string("linebreak=") + lineBreakName(copy.format.lineBreak) + '\n';
    out += std::string("finalbreak=") + (copy.format.finalLineBreak ? "1" : "0") + '\n';
    out += "length=" + std::to_string(copy.text.size()) + '\n';
    out += '\n';
    out += copy.text;
    return out;
}

std::optional<TRecoveryCopy> ParseRecoveryCopy(std::string_view bytes, std::string* error)
{
    const auto fail = [error](const std::string& why) -> std::optional<TRecoveryCopy> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    size_t pos = bytes.find('\n');
    if (pos == std::string_view::npos || bytes.substr(0, pos) != kMagic)
        return fail("not a recovery copy");
    ++pos;
    TRecoveryCopy copy;
    std::optional<size_t> length;
    for (;;) {
        const size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            return fail("the header is cut off");
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            break;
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
    if (bytes.size() - pos != *length)
        return fail("the text is cut off");
    copy.text.assign(bytes.substr(pos));
    return copy;
}

// ============================================================ TRecoveryJournal

TRecoveryJournal::TRecoveryJournal(std::string recoveryFolder) : m_root(std::move(recoveryFolder))
{
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

TRecoveryJournal::~TRecoveryJournal()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    ReleaseClaimed();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool TRecoveryJournal::Open(std::string* error)
{
    if (IsOpen())
        return true;
    std::error_code ec;
    fs::create_directories(m_root, ec);
    const std::string name = sessionName();
    const std::string building = m_root + "/." + name;
    const std::string final = m_root + "/" + name;
    int fd = -1;
    if (!ec && fs::create_directory(building, ec)) {
        fd = takeLock(building + "/" + kLockName);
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
    m_stop = false;
    m_writer = std::thread([this] { run(); });
    return true;
}

std::string TRecoveryJournal::CopyFileName(int documentId) const
{
    return m_session + "/d" + std::to_string(documentId) + std::string(kCopySuffix);
}

void TRecoveryJournal::Store(int documentId, TRecoveryCopy copy)
{
    enqueue({Op::StoreCopy, documentId, std::make_shared<TRecoveryCopy>(std::move(copy)), {}});
}

void TRecoveryJournal::Drop(int documentId) { enqueue({Op::DropCopy, documentId, nullptr, {}}); }

std::string TRecoveryJournal::TakeSpareBuffer()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_spare, std::string());
}

void TRecoveryJournal::enqueue(Op op)
{
    if (!IsOpen())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        // A document's waiting copy or removal is replaced by the newer call.
        const auto same = std::find_if(m_queue.begin(), m_queue.end(), [&op](const Op& o) {
            return o.kind != Op::RemoveFolder && o.id == op.id;
        });
        if (op.kind != Op::RemoveFolder && same != m_queue.end())
            *same = std::move(op);
        else
            m_queue.push_back(std::move(op));
    }
    m_wake.notify_one();
}

void TRecoveryJournal::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) {
            if (m_stop)
                break;
            continue;
        }
        Op op = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        perform(op);
        // A written copy's room is kept for the next one.
        std::string room;
        if (op.kind == Op::StoreCopy && op.copy && op.copy.use_count() == 1)
            room = std::move(op.copy->text);
        op = Op{};
        room.clear();
        lock.lock();
        if (room.capacity() > m_spare.capacity())
            m_spare = std::move(room);
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}

void TRecoveryJournal::perform(const Op& op)
{
    std::error_code ec;
    switch (op.kind) {
    case Op::StoreCopy: {
        std::string error;
        if (!writeAtomic(CopyFileName(op.id), FormatRecoveryCopy(*op.copy), &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        break;
    }
    case Op::DropCopy: {
        fs::remove(CopyFileName(op.id), ec);
        std::string freed;
        std::lock_guard lock(m_mutex);
        freed.swap(m_spare);
        break;
    }
    case Op::RemoveFolder:
        fs::remove_all(op.folder, ec);
        ::close(op.id); // the claimed session's lock
        break;
    }
}

void TRecoveryJournal::Flush()
{
    std::unique_lock lock(m_mutex);
    if (!m_writer.joinable())
        return;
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
    std::error_code ec;
    std::vector<fs::path> sessions;
    for (fs::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        const std::string name = p.filename().string();
        if (name.empty() || name[0] != 's' || p.string() == m_session || !it->is_directory(ec))
            continue;
        if (std::any_of(m_claimed.begin(), m_claimed.end(), [&p](const auto& c) { return c.first == p.string(); }))
            continue;
        sessions.push_back(p);
    }
    // Oldest first: the session names carry their start time after the pid.
    const auto stamp = [](const fs::path& p) {
        const std::string name = p.filename().string();
        long long value = 0;
        const size_t dash = name.find('-');
        if (dash != std::string::npos)
            parseNumber(std::string_view(name).substr(dash + 1), value);
        return value;
    };
    std::sort(sessions.begin(), sessions.end(),
              [&stamp](const fs::path& a, const fs::path& b) { return stamp(a) < stamp(b); });

    for (const fs::path& session : sessions) {
        const int fd = takeLock((session / kLockName).string());
        if (fd < 0)
            continue; // a live instance's
        writePid(fd);
        m_claimed.emplace_back(session.string(), fd);
        std::vector<fs::path> files;
        for (fs::directory_iterator it(session, ec), end; !ec && it != end; it.increment(ec))
            if (isCopyFile(it->path()))
                files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string bytes;
            std::string error;
            std::optional<TRecoveryCopy> copy;
            if (ReadFileBytes(file.string(), bytes, &error))
                copy = ParseRecoveryCopy(bytes, &error);
            if (copy) {
                found.push_back({file.string(), std::move(*copy)});
                continue;
            }
            // Kept for a person to look at rather than deleted with the session.
            const fs::path aside = fs::path(m_root) / kUnreadableFolder;
            fs::create_directories(aside, ec);
            fs::rename(file, aside / (session.filename().string() + "-" + file.filename().string()), ec);
        }
    }
    return found;
}

void TRecoveryJournal::DiscardClaimed()
{
    for (const auto& [folder, fd] : m_claimed) {
        if (IsOpen()) {
            // In order behind the restored documents' own copies; the lock is
            // held until the folder is gone.
            std::lock_guard lock(m_mutex);
            m_queue.push_back({Op::RemoveFolder, fd, nullptr, folder});
        } else {
            std::error_code ec;
            fs::remove_all(folder, ec);
            ::close(fd);
        }
    }
    m_claimed.clear();
    m_wake.notify_one();
}

void TRecoveryJournal::ReleaseClaimed()
{
    for (const auto& entry : m_claimed)
        ::close(entry.second);
    m_claimed.clear();
}
