/*
 * Tests the recovery journal in three parts: the text format of a single copy, which
 * FormatRecoveryCopy and ParseRecoveryCopy must round-trip and which ParseRecoveryCopy must refuse
 * with a reason when damaged; the session folders under a recovery root, which each running
 * instance locks and which later instances claim, read and discard once their owner has ended; and
 * the edit records appended after a full copy, which are replayed up to the last intact one. A
 * crash is imitated by letting a TRecoveryJournal go out of scope without Finish, a dead owner by
 * a forked child that has already exited, and a live owner by a child holding flock on the lock
 * file.
 */
#include "core/uRecovery.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Lets gtest print a copy in failure messages field by field, with the text escaped by
// PrintToString; the encoding shows only as whether it is UTF-8.
void PrintTo(const TRecoveryCopy& c, std::ostream* os)
{
    *os << "{path=\"" << c.path << "\" untitled=" << c.untitledNo
        << " utf8=" << (c.format.encoding == TTextEncoding::Utf8) << " bom=" << c.format.bom
        << " lb=" << static_cast<int>(c.format.lineBreak) << " final=" << c.format.finalLineBreak
        << " caret=" << c.caret << " top=" << c.firstLine << " text=" << ::testing::PrintToString(c.text) << "}";
}

namespace {

// ---- the copy's file format ----

struct CopyCase {
    const char* name;
    TRecoveryCopy copy;
};

TRecoveryCopy makeCopy(std::string path, int untitled, TTextEncoding enc, bool bom, TLineBreak lb, bool final,
                       std::string text)
{
    // Caret and first line keep their defaults; cases that need them set them afterwards, as
    // CaretAndView does.
    TRecoveryCopy c;
    c.path = std::move(path);
    c.untitledNo = untitled;
    c.format = {enc, bom, lb, final};
    c.text = std::move(text);
    return c;
}

class RecoveryCopyFormat : public ::testing::TestWithParam<CopyCase> {};

TEST_P(RecoveryCopyFormat, ReadsBackWhatWasWritten)
{
    // The parsed copy must equal the original in every field, so the format has to carry each of
    // them.
    const TRecoveryCopy& copy = GetParam().copy;
    std::string error;
    const std::optional<TRecoveryCopy> back = ParseRecoveryCopy(FormatRecoveryCopy(copy), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, copy);
}

// PathWithLineBreaksAndPercent shows the path is escaped, with % as the escape sign (see
// BrokenEscape). In TextWithNul, "\x01" and "end" are separate literals so the hex escape does not
// swallow the e, and the explicit length 34 keeps the NUL; the text also holds a length line, a
// blank line and the format's own header line, so the parser must take the text by its length and
// not by scanning.
const CopyCase kCopies[] = {
    {"QuestInWindows1251WithCrLf",
     makeCopy("/home/a/quest.qst", -1, TTextEncoding::Windows1251, false, TLineBreak::CrLf, true,
              ":start\r\npln Привет\r\nend\r\n")},
    {"Utf8WithBomAndLf",
     makeCopy("/q/b.qst", -1, TTextEncoding::Utf8, true, TLineBreak::Lf, false, ":a\nend")},
    {"LoneCrBreaks", makeCopy("/q/c.qst", -1, TTextEncoding::Windows1251, false, TLineBreak::Cr, true, "a\rb\r")},
    {"UntitledDocument",
     makeCopy("", 3, TTextEncoding::Windows1251, false, TLineBreak::CrLf, true, "typed only\r\n")},
    {"PathWithLineBreaksAndPercent",
     makeCopy("/odd/100%\nname\r.qst", -1, TTextEncoding::Utf8, false, TLineBreak::Lf, true, "x\n")},
    {"TextWithNulAndHeaderLikeLines",
     makeCopy("/q/d.qst", -1, TTextEncoding::Utf8, false, TLineBreak::Lf, true,
              std::string("length=1\n\nZAKEdit recovery 1\n\0\x01" "end", 34))},
    {"EmptyText", makeCopy("/q/e.qst", -1, TTextEncoding::Windows1251, false, TLineBreak::CrLf, false, "")},
    {"CaretAndView", [] {
         TRecoveryCopy c = makeCopy("/q/f.qst", -1, TTextEncoding::Utf8, false, TLineBreak::Lf, true, "a\nb\nc\n");
         c.caret = 4;
         c.firstLine = 2;
         return c;
     }()},
};

INSTANTIATE_TEST_SUITE_P(All, RecoveryCopyFormat, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCopyCase {
    const char* name;
    std::string bytes;
};

class RecoveryCopyFormatErrors : public ::testing::TestWithParam<BadCopyCase> {};

TEST_P(RecoveryCopyFormatErrors, RefusesWithAReason)
{
    std::string error;
    EXPECT_FALSE(ParseRecoveryCopy(GetParam().bytes, &error).has_value());
    EXPECT_FALSE(error.empty());
}

// A well-formed copy whose prefixes and extensions make several of the damaged cases below.
const std::string kGood = FormatRecoveryCopy(
    makeCopy("/q/a.qst", -1, TTextEncoding::Windows1251, false, TLineBreak::CrLf, true, "abc\r\n"));

// HeaderCutOff ends before length=; TextCutOff drops the final CRLF, so the text is shorter than
// its length; TextTooLong adds bytes after the text, so the length must match exactly; the other
// cases have no length, an unknown line break name, a % escape missing its second digit and a word
// where a number belongs.
const BadCopyCase kBadCopies[] = {
    {"Empty", ""},
    {"SomeOtherFile", ":start\r\nend\r\n"},
    {"HeaderCutOff", kGood.substr(0, kGood.find("length="))},
    {"TextCutOff", kGood.substr(0, kGood.size() - 2)},
    {"TextTooLong", kGood + "more"},
    {"NoLength", "ZAKEdit recovery 1\npath=/a\n\nabc"},
    {"UnknownLineBreak", "ZAKEdit recovery 1\nlinebreak=nl\nlength=0\n\n"},
    {"BrokenEscape", "ZAKEdit recovery 1\npath=/a%2\nlength=0\n\n"},
    {"NumberNotANumber", "ZAKEdit recovery 1\nuntitled=two\nlength=0\n\n"},
};

INSTANTIATE_TEST_SUITE_P(All, RecoveryCopyFormatErrors, ::testing::ValuesIn(kBadCopies),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the journal's folders and locks ----

std::vector<fs::path> entries(const fs::path& folder)
{
    // The error_code overloads make a missing or unreadable folder give an empty list, and sorting
    // keeps comparisons independent of directory order.
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readAll(const fs::path& file)
{
    // Binary mode keeps CR bytes; a file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A process id that belonged to a process that has ended.
pid_t deadPid()
{
    // The child exits at once and waitpid reaps it, so the returned id names no running process
    // unless the system hands it out again; _exit skips the parent's exit handlers and test
    // teardown inside the child.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

class RecoveryJournal : public ::testing::Test {
protected:
    TempDir dir;
    // The folder is not made here; Open is expected to create it beneath the temporary folder.
    std::string root() const { return dir.File("recovery"); }

    // What a run that was killed leaves: its session with copies, lock free.
    std::string leaveEndedSession(const std::vector<TRecoveryCopy>& copies)
    {
        // Copies get ids 1 to n in order, and Flush puts them on disk before the journal is
        // destroyed.
        TRecoveryJournal run(root());
        EXPECT_TRUE(run.Open());
        for (size_t i = 0; i < copies.size(); ++i)
            run.Store(static_cast<int>(i) + 1, copies[i]);
        run.Flush();
        return run.SessionFolder(); // no Finish: the destructor leaves the session as a kill would
    }

    const TRecoveryCopy fileCopy =
        makeCopy("/q/a.qst", -1, TTextEncoding::Utf8, false, TLineBreak::Lf, false, ":a\nend");
    const TRecoveryCopy untitledCopy =
        makeCopy("", 2, TTextEncoding::Windows1251, false, TLineBreak::CrLf, true, "new text\r\n");
};

TEST_F(RecoveryJournal, SessionHoldsTheProcessIdInItsLock)
{
    TRecoveryJournal journal(root());
    std::string error;
    ASSERT_TRUE(journal.Open(&error)) << error;
    EXPECT_EQ(fs::path(journal.SessionFolder()).parent_path(), fs::path(root()));
    // The lock holds this process's id and a newline.
    EXPECT_EQ(readAll(fs::path(journal.SessionFolder()) / "lock"), std::to_string(::getpid()) + "\n");
    // Nothing but the finished session folder: no half-made one left behind.
    EXPECT_EQ(entries(root()), std::vector<fs::path>{fs::path(journal.SessionFolder())});
}

TEST_F(RecoveryJournal, StoredCopyIsWrittenReplacedAndDropped)
{
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    // The same id is stored twice before a Flush; the file ends up holding the later copy.
    journal.Store(7, untitledCopy);
    journal.Store(7, fileCopy); // the newer copy wins
    journal.Flush();
    const std::string file = journal.CopyFileName(7);
    EXPECT_EQ(ParseRecoveryCopy(readAll(file)), fileCopy);
    // Two entries, the lock and one copy file, show the write leaves no temporary file behind.
    EXPECT_EQ(entries(journal.SessionFolder()).size(), 2u) << "the lock and one copy, no temporary file";

    journal.Drop(7);
    journal.Flush();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecoveryJournal, AWrittenCopysRoomIsLentToTheNextCopyUntilADrop)
{
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    // The capacity of an empty std::string, which is what TakeSpareBuffer returns when it has
    // nothing to lend.
    const size_t small = std::string().capacity();
    EXPECT_EQ(journal.TakeSpareBuffer().capacity(), small) << "nothing written yet";

    TRecoveryCopy big = fileCopy;
    big.text.assign(100000, 'x');
    // Records where the moved text's buffer lives, so the test can see the journal hand that very
    // buffer back, emptied, once the copy is written.
    const char* room = big.text.data();
    journal.Store(1, std::move(big));
    journal.Flush();
    std::string spare = journal.TakeSpareBuffer();
    EXPECT_TRUE(spare.empty());
    EXPECT_EQ(spare.data(), room) << "the written copy's own memory";
    // The buffer is lent only once; a second take gets a fresh empty string.
    EXPECT_EQ(journal.TakeSpareBuffer().capacity(), small) << "lent once";
    const std::optional<TRecoveryCopy> written = ParseRecoveryCopy(readAll(journal.CopyFileName(1)));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->text, std::string(100000, 'x'));

    // Filled again with a shorter text: the file holds only that text.
    spare.assign("short");
    TRecoveryCopy again = fileCopy;
    again.text = std::move(spare);
    journal.Store(1, std::move(again));
    journal.Flush();
    EXPECT_EQ(ParseRecoveryCopy(readAll(journal.CopyFileName(1)))->text, "short");
    EXPECT_GE(journal.TakeSpareBuffer().capacity(), 100000u);

    // Once the only document is dropped, the journal keeps no buffer to lend.
    journal.Store(1, fileCopy);
    journal.Flush();
    journal.Drop(1);
    journal.Flush();
    EXPECT_EQ(journal.TakeSpareBuffer().capacity(), small) << "no unsaved document, no room kept";
}

TEST_F(RecoveryJournal, NormalEndDeletesTheSession)
{
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    journal.Store(1, fileCopy);
    journal.Flush();
    // Finish removes this run's session folder, leaving the root empty, and later Store and Flush
    // calls write nothing.
    journal.Finish();
    EXPECT_TRUE(entries(root()).empty());
    journal.Store(2, fileCopy); // after the end: nothing happens
    journal.Flush();
    EXPECT_TRUE(entries(root()).empty());
}

TEST_F(RecoveryJournal, EndedRunsAreClaimedOldestFirstAndDiscarded)
{
    const std::string first = leaveEndedSession({fileCopy});
    const std::string second = leaveEndedSession({untitledCopy, fileCopy});
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    // Copies come oldest session first, and within a session by id: the first session's copy, then
    // the second's copies 1 and 2.
    const std::vector<TRecoveredCopy> found = journal.ClaimEndedSessions();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].copy, fileCopy);
    EXPECT_EQ(fs::path(found[0].file).parent_path(), fs::path(first));
    EXPECT_EQ(found[1].copy, untitledCopy);
    EXPECT_EQ(found[2].copy, fileCopy);
    // Claimed: the lock names this process now.
    EXPECT_EQ(readAll(fs::path(second) / "lock"), std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(journal.ClaimEndedSessions().empty()) << "claimed sessions are not offered twice";

    // Discarding the claimed sessions and flushing removes both old folders but keeps this run's
    // own session.
    journal.DiscardClaimed();
    journal.Flush();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(journal.SessionFolder()));
}

TEST_F(RecoveryJournal, ReleasedSessionsAreOfferedAgainLater)
{
    const std::string ended = leaveEndedSession({fileCopy});
    {
        TRecoveryJournal journal(root());
        ASSERT_TRUE(journal.Open());
        ASSERT_EQ(journal.ClaimEndedSessions().size(), 1u);
        // ReleaseClaimed hands the sessions back, and Finish removes only this journal's own
        // session, so a later journal finds the ended one again.
        journal.ReleaseClaimed();
        journal.Finish();
    }
    TRecoveryJournal later(root());
    ASSERT_TRUE(later.Open());
    EXPECT_EQ(later.ClaimEndedSessions().size(), 1u);
}

TEST_F(RecoveryJournal, LiveInstanceKeepsItsCopies)
{
    TRecoveryJournal live(root());
    ASSERT_TRUE(live.Open());
    live.Store(1, fileCopy);
    live.Flush();

    TRecoveryJournal second(root());
    ASSERT_TRUE(second.Open());
    // The first journal is still open and holds its lock, so the second claims nothing, and its
    // DiscardClaimed and Finish must leave the live copy and lock untouched.
    EXPECT_TRUE(second.ClaimEndedSessions().empty());
    second.DiscardClaimed();
    second.Finish();
    EXPECT_EQ(ParseRecoveryCopy(readAll(live.CopyFileName(1))), fileCopy);
    EXPECT_EQ(readAll(fs::path(live.SessionFolder()) / "lock"), std::to_string(::getpid()) + "\n");
}

TEST_F(RecoveryJournal, StaleLockOfADeadProcessIsTakenOver)
{
    // A session as an older version or another machine's crash left it: a
    // lock naming a process that has ended, nobody holding it.
    const fs::path stale = fs::path(root()) / "s1-1";
    // The session is made by hand: a lock naming a process that has ended and that no one holds,
    // beside a valid copy d1.zrc.
    fs::create_directories(stale);
    { std::ofstream(stale / "lock") << deadPid() << "\n"; }
    { std::ofstream(stale / "d1.zrc", std::ios::binary) << FormatRecoveryCopy(fileCopy); }
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    const std::vector<TRecoveredCopy> found = journal.ClaimEndedSessions();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].copy, fileCopy);
}

TEST_F(RecoveryJournal, LockHeldByAnotherProcessIsLeftAlone)
{
    const std::string ended = leaveEndedSession({fileCopy});
    // A child process takes the lock, as a running instance holds it.
    int ready[2];
    int release[2];
    // The ready pipe tells the parent whether the child got the lock, and the release pipe keeps
    // the child, and so its lock, alive until the parent writes.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open((fs::path(ended) / "lock").c_str(), O_RDWR);
        // LOCK_NB makes the child report '0' instead of waiting if it cannot take the lock.
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        char c = locked ? '1' : '0';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
        n = ::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    // While the child holds the lock, the session counts as live and nothing is claimed.
    EXPECT_TRUE(journal.ClaimEndedSessions().empty());
    // Once that process has ended, its session is an ended run's.
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The same journal is asked again once the child has exited. The lock still names this test
    // process, which is alive, yet the session is now claimed, so whether the lock is held
    // decides, not the id written in it.
    EXPECT_EQ(journal.ClaimEndedSessions().size(), 1u);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST_F(RecoveryJournal, UnreadableCopyIsPutAsideNotDeleted)
{
    const std::string ended = leaveEndedSession({fileCopy});
    { std::ofstream(fs::path(ended) / "d9.zrc", std::ios::binary) << "ZAKEdit recovery 1\nlength=100\n\ncut"; }
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    EXPECT_EQ(journal.ClaimEndedSessions().size(), 1u);
    journal.DiscardClaimed();
    journal.Flush();
    // Discarding moves the bad copy, bytes unchanged, to unreadable/<session folder name>/d9.zrc
    // and then removes the session.
    const fs::path aside = fs::path(root()) / "unreadable" / fs::path(ended).filename() / "d9.zrc";
    EXPECT_EQ(readAll(aside), "ZAKEdit recovery 1\nlength=100\n\ncut");
    EXPECT_FALSE(fs::exists(ended));
}

// Two sessions whose name and copy name joined with a dash read the same.
TEST_F(RecoveryJournal, SetAsideNamesNeverCollide)
{
    // Joined with a dash, both pairs would read s5-6-d1.zrc; keeping a folder per session keeps
    // both files. Neither file parses, so nothing is claimed, yet both must be set aside.
    for (const auto& [session, file, bytes] : {std::tuple{"s5-6", "d1.zrc", "first"}, std::tuple{"s5", "6-d1.zrc", "second"}}) {
        fs::create_directories(fs::path(root()) / session);
        { std::ofstream(fs::path(root()) / session / "lock") << deadPid() << "\n"; }
        { std::ofstream(fs::path(root()) / session / file, std::ios::binary) << bytes; }
    }
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    EXPECT_TRUE(journal.ClaimEndedSessions().empty());
    journal.DiscardClaimed();
    journal.Flush();
    std::vector<std::string> kept;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(root()) / "unreadable"))
        if (e.is_regular_file())
            kept.push_back(readAll(e.path()));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

// "unreadable" cannot be made (a file holds its name, as after a full disk).
TEST_F(RecoveryJournal, UnreadableCopyThatCannotBeSetAsideKeepsItsSession)
{
    // With a regular file named unreadable in the root, setting aside fails: the broken copy stays
    // in its session while the valid copy that was offered is removed. Once the blocker is gone,
    // the next run moves the broken copy aside and removes the session.
    const std::string ended = leaveEndedSession({fileCopy});
    { std::ofstream(fs::path(ended) / "d9.zrc", std::ios::binary) << "broken"; }
    { std::ofstream(fs::path(root()) / "unreadable") << "in the way"; }
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    EXPECT_EQ(journal.ClaimEndedSessions().size(), 1u);
    journal.DiscardClaimed();
    journal.Flush();
    EXPECT_EQ(readAll(fs::path(ended) / "d9.zrc"), "broken");
    EXPECT_FALSE(fs::exists(fs::path(ended) / "d1.zrc")) << "the copy that was offered goes";
    // The next start finds only the broken copy and tries again.
    journal.Finish();
    fs::remove(fs::path(root()) / "unreadable");
    TRecoveryJournal later(root());
    ASSERT_TRUE(later.Open());
    EXPECT_TRUE(later.ClaimEndedSessions().empty());
    later.DiscardClaimed();
    later.Flush();
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_EQ(readAll(fs::path(root()) / "unreadable" / fs::path(ended).filename() / "d9.zrc"), "broken");
}

// A FIFO named like a copy would block a reader that opens it plainly.
TEST_F(RecoveryJournal, CopyThatIsNoRegularFileIsNotReadAndStartUpDoesNotWait)
{
    // The claim runs on another thread with a five second limit. If it hangs, opening the FIFO for
    // writing without blocking lets a reader stuck opening it return before the test fails. Only
    // the valid copy is offered.
    const std::string ended = leaveEndedSession({fileCopy});
    const fs::path fifo = fs::path(ended) / "d2.zrc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    std::future<size_t> claimed = std::async(std::launch::async, [&journal] { return journal.ClaimEndedSessions().size(); });
    if (claimed.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked reader go before failing.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << "the claim waited on a FIFO";
    }
    EXPECT_EQ(claimed.get(), 1u);
}

TEST_F(RecoveryJournal, CopyLargerThanTheLimitIsNotRead)
{
    const std::string ended = leaveEndedSession({fileCopy});
    const fs::path huge = fs::path(ended) / "d2.zrc";
    { std::ofstream(huge, std::ios::binary) << "ZAKEdit recovery 1\n"; }
    // One byte over kMaxRecoveryFileBytes; the file is set aside at its full size, so it is moved,
    // not read and rewritten.
    fs::resize_file(huge, kMaxRecoveryFileBytes + 1); // sparse: no room taken
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    EXPECT_EQ(journal.ClaimEndedSessions().size(), 1u);
    journal.DiscardClaimed();
    journal.Flush();
    EXPECT_EQ(fs::file_size(fs::path(root()) / "unreadable" / fs::path(ended).filename() / "d2.zrc"),
              kMaxRecoveryFileBytes + 1);
}

// Links inside the recovery folder pointing outside it.
class RecoveryFolderLinks : public RecoveryJournal {
protected:
    // A second temporary folder outside the recovery root; SetUp puts a valid copy there, so
    // reading it through a link would show up as a claimed copy and writing through one would
    // change its bytes.
    TempDir outside;
    std::string victim() const { return outside.File("victim"); }

    void SetUp() override
    {
        fs::create_directories(root());
        { std::ofstream(victim(), std::ios::binary) << FormatRecoveryCopy(fileCopy); }
    }
    void claimAndDiscard(size_t expectedCopies)
    {
        // A whole start-up cycle: open, claim, discard, flush and finish.
        TRecoveryJournal journal(root());
        ASSERT_TRUE(journal.Open());
        EXPECT_EQ(journal.ClaimEndedSessions().size(), expectedCopies);
        journal.DiscardClaimed();
        journal.Flush();
        journal.Finish();
    }
};

TEST_F(RecoveryFolderLinks, ASessionThatIsALinkIsNeitherClaimedNorEmptied)
{
    fs::create_directories(outside.File("folder"));
    { std::ofstream(outside.File("folder/lock")) << deadPid() << "\n"; }
    { std::ofstream(outside.File("folder/d1.zrc"), std::ios::binary) << FormatRecoveryCopy(fileCopy); }
    { std::ofstream(outside.File("folder/d2.zrc"), std::ios::binary) << "broken"; }
    const std::string lockBefore = readAll(outside.File("folder/lock"));
    // The session folder is a link to a folder outside with a lock of an ended process, a valid
    // copy and a broken one; nothing is claimed, the lock is not rewritten, and both files stay
    // where they are.
    fs::create_directory_symlink(outside.File("folder"), fs::path(root()) / "s1-1");
    claimAndDiscard(0);
    EXPECT_EQ(readAll(outside.File("folder/lock")), lockBefore);
    EXPECT_EQ(readAll(outside.File("folder/d2.zrc")), "broken");
    EXPECT_TRUE(fs::exists(outside.File("folder/d1.zrc")));
}

TEST_F(RecoveryFolderLinks, ALockThatIsALinkIsNotWrittenThrough)
{
    const fs::path session = fs::path(root()) / "s1-1";
    fs::create_directories(session);
    // The lock is a link to the victim; the session is not claimed and the victim's bytes do not
    // change.
    fs::create_symlink(victim(), session / "lock");
    { std::ofstream(session / "d1.zrc", std::ios::binary) << FormatRecoveryCopy(fileCopy); }
    const std::string before = readAll(victim());
    claimAndDiscard(0);
    EXPECT_EQ(readAll(victim()), before);
}

TEST_F(RecoveryFolderLinks, ACopyThatIsALinkIsNotFollowed)
{
    const fs::path session = fs::path(root()) / "s1-1";
    fs::create_directories(session);
    { std::ofstream(session / "lock") << deadPid() << "\n"; }
    // The copy is a link to the victim, which holds a valid copy, yet nothing is claimed;
    // discarding moves the link itself into unreadable.
    fs::create_symlink(victim(), session / "d1.zrc");
    const std::string before = readAll(victim());
    claimAndDiscard(0);
    EXPECT_EQ(readAll(victim()), before);
    EXPECT_TRUE(fs::is_symlink(fs::path(root()) / "unreadable" / "s1-1" / "d1.zrc")) << "the link itself set aside";
}

TEST_F(RecoveryFolderLinks, AnUnreadableFolderThatIsALinkIsNotWrittenInto)
{
    fs::create_directories(outside.File("aside"));
    // The unreadable folder is a link to a folder outside; nothing is written there, and the
    // broken copy stays with its session instead.
    fs::create_directory_symlink(outside.File("aside"), fs::path(root()) / "unreadable");
    const fs::path session = fs::path(root()) / "s1-1";
    fs::create_directories(session);
    { std::ofstream(session / "lock") << deadPid() << "\n"; }
    { std::ofstream(session / "d1.zrc", std::ios::binary) << "broken"; }
    claimAndDiscard(0);
    EXPECT_TRUE(fs::is_empty(outside.File("aside")));
    EXPECT_EQ(readAll(session / "d1.zrc"), "broken") << "kept with its session";
}

// ---- the edits appended after a full copy ----

TRecoveryEdit edit(size_t offset, size_t removed, std::string inserted)
{
    // Offset and removed count are in bytes of the text as earlier edits have already changed it.
    return {offset, removed, std::move(inserted)};
}

std::string applied(std::string text, const std::vector<TRecoveryEdit>& edits, size_t count)
{
    // Applies the first count edits in order with std::string::replace; it is the model each
    // replay is compared against.
    for (size_t i = 0; i < count; ++i)
        text.replace(edits[i].offset, edits[i].removed, edits[i].inserted);
    return text;
}

TEST(RecoveryEdits, ACutAnywhereGivesTheEditsBeforeTheCut)
{
    TRecoveryCopy base;
    base.text = ":start\r\npln Hello\r\nend\r\n";
    // The base text is 24 bytes. Offset 17 lands after "pln Hello", before its CRLF; the second
    // edit removes ":start\r"; the third replaces " H" with text that looks like record lines; the
    // last inserts a NUL and a high byte.
    const std::vector<TRecoveryEdit> edits = {edit(17, 0, " world"), edit(0, 7, ""), edit(4, 2, "\nP 1 2\nE 0 0 0 0\n"),
                                              edit(2, 0, std::string("\0\xFF", 2))};
    // A batch carries its edits, then the caret and first line to restore; after the whole file
    // the second batch's 2 and 0 must win.
    const TRecoveryEdits first{{edits[0], edits[1]}, 5, 3};
    const TRecoveryEdits second{{edits[2], edits[3]}, 2, 0};
    const std::string file = FormatRecoveryEditsHeader(7) + FormatRecoveryEdits(first) + FormatRecoveryEdits(second);
    size_t last = 0;
    // Every prefix of the file is replayed, from empty to whole. The applied count must never
    // fall, and the text must equal the model for exactly that count, so a torn tail never applies
    // part of an edit.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        TRecoveryCopy copy = base;
        // Returns how many edits were applied and changes the copy in place.
        const size_t count = ApplyRecoveryEdits(std::string_view(file).substr(0, cut), 7, copy);
        ASSERT_GE(count, last) << "cut at " << cut;
        ASSERT_EQ(copy.text, applied(base.text, edits, count)) << "cut at " << cut;
        last = count;
    }
    EXPECT_EQ(last, edits.size());
    TRecoveryCopy whole = base;
    ApplyRecoveryEdits(file, 7, whole);
    EXPECT_EQ(whole.caret, 2u);
    EXPECT_EQ(whole.firstLine, 0);
}

TEST(RecoveryEdits, EditsOfAnotherCopyOrOutsideTheTextAreNotApplied)
{
    TRecoveryCopy copy;
    copy.text = "abc";
    const std::string file = FormatRecoveryEditsHeader(3) + FormatRecoveryEdits({{edit(1, 1, "X")}, 0, 0});
    std::string error;
    // The edits name copy 3, so replaying them onto copy 4 applies none and gives a reason.
    EXPECT_EQ(ApplyRecoveryEdits(file, 4, copy, &error), 0u);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ApplyRecoveryEdits(file, 0, copy), 0u) << "a copy that names no edits";
    EXPECT_EQ(copy.text, "abc");

    const std::string outside = FormatRecoveryEditsHeader(3) + FormatRecoveryEdits({{edit(1, 1, "X"), edit(3, 1, "Y"), edit(0, 0, "Z")}, 0, 0});
    // On "aXc", offset 3 with one byte removed reaches past the end, so replay stops there and the
    // valid edit after it is not applied either.
    EXPECT_EQ(ApplyRecoveryEdits(outside, 3, copy), 1u) << "stops at the edit beyond the text";
    EXPECT_EQ(copy.text, "aXc");

    // A flipped byte in an edit's text stops there too.
    TRecoveryCopy again;
    again.text = "abc";
    std::string damaged = FormatRecoveryEditsHeader(3) + FormatRecoveryEdits({{edit(0, 0, "12"), edit(0, 0, "34")}, 0, 0});
    // Turning "34" into "54" damages the second record; it is detected and only "12" is applied.
    damaged[damaged.rfind("34")] = '5';
    EXPECT_EQ(ApplyRecoveryEdits(damaged, 3, again), 1u);
    EXPECT_EQ(again.text, "12abc");
}

TEST_F(RecoveryJournal, EditsAppendedToACopyAreReadBackAfterACrash)
{
    TRecoveryCopy withPlace = fileCopy;
    withPlace.caret = 2;
    withPlace.firstLine = 1;
    std::string session;
    {
        TRecoveryJournal run(root());
        ASSERT_TRUE(run.Open());
        run.Store(1, withPlace);
        // Each Append records the caret and first line as of that batch; the recovered copy takes
        // the last batch's 19 and 0.
        run.Append(1, {{edit(2, 0, "\npln typed")}, 12, 1});
        run.Append(1, {{edit(0, 0, "; note\n")}, 19, 0});
        run.Flush();
        session = run.SessionFolder();
        // Appending leaves the copy file as stored, and the edits go to their own file.
        EXPECT_EQ(ParseRecoveryCopy(readAll(run.CopyFileName(1)))->text, fileCopy.text) << "the full copy is not written again";
        EXPECT_TRUE(fs::exists(run.EditsFileName(1)));
    } // no Finish: as a kill leaves it
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    const std::vector<TRecoveredCopy> found = journal.ClaimEndedSessions();
    ASSERT_EQ(found.size(), 1u);
    // Traced: ":a\nend" with "\npln typed" inserted at 2 gives ":a\npln typed\nend", and ";
    // note\n" at 0 prepends the note.
    EXPECT_EQ(found[0].copy.text, "; note\n:a\npln typed\nend");
    EXPECT_EQ(found[0].copy.caret, 19u);
    EXPECT_EQ(found[0].copy.firstLine, 0);
    EXPECT_EQ(found[0].copy.path, fileCopy.path);
    journal.DiscardClaimed();
    journal.Flush();
    EXPECT_FALSE(fs::exists(session));
}

TEST_F(RecoveryJournal, ANewCopyMakesTheOlderEditsVoidEvenIfTheyStay)
{
    std::string session;
    std::string staleEdits;
    {
        TRecoveryJournal run(root());
        ASSERT_TRUE(run.Open());
        run.Store(1, fileCopy);
        run.Append(1, {{edit(0, 0, "old ")}, 0, 0});
        run.Flush();
        staleEdits = readAll(run.EditsFileName(1));
        TRecoveryCopy newer = fileCopy;
        newer.text = "newer";
        run.Store(1, newer);
        run.Flush();
        // Storing a newer copy removes the edits made on the older one.
        EXPECT_FALSE(fs::exists(run.EditsFileName(1)));
        session = run.SessionFolder();
    }
    // As a crash between the new copy and the removal of the old edits leaves it.
    { std::ofstream(fs::path(session) / "d1.zre", std::ios::binary) << staleEdits; }
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    const std::vector<TRecoveredCopy> found = journal.ClaimEndedSessions();
    ASSERT_EQ(found.size(), 1u);
    // The stale edits are not replayed onto the newer copy; the recovered text is the newer copy's
    // alone.
    EXPECT_EQ(found[0].copy.text, "newer");
}

TEST_F(RecoveryJournal, DropRemovesTheEditsToo)
{
    TRecoveryJournal journal(root());
    ASSERT_TRUE(journal.Open());
    journal.Store(1, fileCopy);
    journal.Append(1, {{edit(0, 0, "x")}, 0, 0});
    journal.Flush();
    ASSERT_TRUE(fs::exists(journal.EditsFileName(1)));
    journal.Drop(1);
    journal.Flush();
    // Dropping removes the copy and its edits file alike.
    EXPECT_FALSE(fs::exists(journal.CopyFileName(1)));
    EXPECT_FALSE(fs::exists(journal.EditsFileName(1)));
}

TEST_F(RecoveryJournal, FolderThatCannotBeMadeIsReported)
{
    { std::ofstream(dir.File("file")) << "x"; }
    // The root would lie beneath a regular file, so Open fails with a reason; the calls after it
    // must then do nothing instead of failing.
    TRecoveryJournal journal(dir.File("file") + "/recovery");
    std::string error;
    EXPECT_FALSE(journal.Open(&error));
    EXPECT_FALSE(error.empty());
    journal.Store(1, fileCopy); // ignored, no crash
    journal.Flush();
    journal.Finish();
}

} // namespace
