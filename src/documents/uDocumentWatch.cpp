/*
 * Watches the file shown in a document window for changes made on disk by other programs. One
 * shared QFileSystemWatcher serves every window and counts how many watches asked for each path.
 * Each TDocumentWatch watches its file and the folders that hold it. A notice restarts a short
 * single-shot timer, so a burst of writes leads to one check. CheckNow then compares the file's
 * stamp and the hash of its bytes with those recorded by Known: a file that is gone marks the text
 * unsaved, a change is reloaded silently when there are no own edits, and otherwise the user is
 * asked. ConfirmOverwrite makes the same comparison before a save.
 */
#include "documents/uDocumentWatch.h"

#include "core/uAsk.h"
#include "core/uCodePage.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/dlgCompareText.h"
#include "documents/frmEditor.h"
#include "documents/uEditorText.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <map>

namespace {

// Interface texts.
constexpr int kReloadedText = 2100;
constexpr int kChangedQuestion = 2101;
constexpr int kReloadText = 2102;
constexpr int kKeepMineText = 2103;
constexpr int kCompareText = 2104;
constexpr int kMissingText = 2105;
constexpr int kCompareTitle = 2107;
constexpr int kBeforeSaveQuestion = 2110;
constexpr int kSaveMineText = 2111;
constexpr int kCancelText = 100;

QString langText(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

// The title goes into the `%s` place of the text, as in the fallback texts below.
QString fillIn(const QString& format, const QString& arg)
{
    return QString::fromStdString(FormatText(format.toStdString(), arg.toStdString()));
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    // The question window needs a title even when the application sets no display name.
    return title.isEmpty() ? QStringLiteral("ZAKEdit") : title;
}

// One watcher for every document (each watcher is a notification instance of
// the system's, of which a user has a limited number), with a count of the
// documents that asked for each path.
class TSharedWatcher final : public QFileSystemWatcher {
public:
    // The watcher is made on first use as a child of qApp, so it is deleted with the application
    // and the QPointer becomes null; Existing lets destructors that run later see that.
    static TSharedWatcher& Instance()
    {
        if (!instance())
            instance() = new TSharedWatcher(qApp);
        return *instance();
    }
    // The watcher if it still exists (it goes with the application).
    static TSharedWatcher* Existing() { return instance(); }

    // Every request is counted, but the path is given to the system watcher once, and only if it
    // exists. A path counted while missing is added later by Renew.
    void Add(const QString& path)
    {
        ++m_count[path];
        if (!watching(path) && QFileInfo::exists(path))
            addPath(path);
    }
    void Remove(const QString& path)
    {
        // An unknown path is ignored. The system watch goes only with the last request: two
        // windows on one file count 2, and closing one leaves it watched.
        const auto it = m_count.find(path);
        if (it == m_count.end())
            return;
        if (--it->second == 0) {
            m_count.erase(it);
            if (watching(path))
                removePath(path);
        }
    }
    // A file replaced by a rename is no longer watched under its name: asked again.
    void Renew(const QString& path)
    {
        // Only paths that some document still asks for are watched again.
        if (m_count.count(path) && !watching(path) && QFileInfo::exists(path))
            addPath(path);
    }

private:
    explicit TSharedWatcher(QObject* parent) : QFileSystemWatcher(parent) {}
    static QPointer<TSharedWatcher>& instance()
    {
        static QPointer<TSharedWatcher> watcher;
        return watcher;
    }
    // A path may be a file or a folder, so both lists are searched.
    bool watching(const QString& path) const { return files().contains(path) || directories().contains(path); }
    std::map<QString, int> m_count;
};

} // namespace

// The delay after the last notice before the disk is read, changeable through the reference.
int& DiskWatchSettleMs()
{
    static int ms = 200;
    return ms;
}

TDocumentWatch::TDocumentWatch(TEditorForm* form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("DocumentWatch"));
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &TDocumentWatch::settled);
    // The shared watcher signals every window, so each one keeps only its own paths. Restarting
    // the timer means notices 50 ms apart lead to one check, 200 ms after the last of them.
    const auto notice = [this](const QString& path) {
        if (m_paths.contains(path))
            m_settle.start(DiskWatchSettleMs());
    };
    TSharedWatcher& watcher = TSharedWatcher::Instance();
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, notice);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, notice);
}

TDocumentWatch::~TDocumentWatch()
{
    // At shutdown the watcher may already be gone with the application.
    if (TSharedWatcher* watcher = TSharedWatcher::Existing())
        for (const QString& path : std::as_const(m_paths))
            watcher->Remove(path);
}

std::string TDocumentWatch::nativePath() const
{
    return m_form->Document ? QFile::encodeName(m_form->Document->FilePath).toStdString() : std::string();
}

QString TDocumentWatch::title() const { return m_form->Document ? m_form->Document->GetTitle() : QString(); }

void TDocumentWatch::showStatus(int number, const char* fallback)
{
    if (EditorServices().ShowStatusMessage)
        EditorServices().ShowStatusMessage(fillIn(langText(number, fallback), title()));
}

// Called with what the document was read or saved from. The stamp and the hash of the bytes become
// the reference for later checks. An earlier answer, a missing mark and a mark set by the watch
// are all cleared, and the watched paths are set for the current path.
void TDocumentWatch::Known(const TFileStamp& stamp, std::string_view bytes)
{
    m_known = stamp;
    m_knownHash = BytesHash(bytes);
    m_knownSet = true;
    m_shown = {};
    m_missing = false;
    m_markedModified = false;
    rewatch();
}

// With nothing known there is nothing to compare, so rewatch drops every path and pending checks
// stop.
void TDocumentWatch::Forget()
{
    m_knownSet = false;
    m_missing = false;
    m_markedModified = false;
    m_settle.stop();
    rewatch();
}

void TDocumentWatch::rewatch()
{
    // With no known file, or no path, nothing is wanted and every watched path is released.
    const QString path = m_knownSet && m_form->Document ? m_form->Document->FilePath : QString();
    QStringList wanted;
    if (!path.isEmpty()) {
        // The folders too: a file replaced by a rename, or made again after
        // it went, is noticed there.
        const QFileInfo info(path);
        wanted << path << info.absolutePath();
        // For a symlink `/a/link` to `/b/f`, the wanted paths are `/a/link`, `/a` and `/b`.
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty() && QFileInfo(target).absolutePath() != info.absolutePath())
            wanted << QFileInfo(target).absolutePath();
    }
    TSharedWatcher& watcher = TSharedWatcher::Instance();
    // Paths no longer wanted are released before new ones are added. Paths that are kept are
    // renewed, since a rename may have dropped them from the system watch.
    for (const QString& p : std::as_const(m_paths))
        if (!wanted.contains(p))
            watcher.Remove(p);
    for (const QString& p : std::as_const(wanted)) {
        if (!m_paths.contains(p))
            watcher.Add(p);
        else
            watcher.Renew(p);
    }
    m_paths = wanted;
}

bool TDocumentWatch::readDisk(TFileStamp& stamp, std::string& bytes) const
{
    const std::string path = nativePath();
    // False when the file is gone or cannot be read. The stamp is taken before the read, so the
    // caller can tell whether the file changed meanwhile.
    stamp = FileStampOf(path);
    return stamp.exists && ReadFileBytes(path, bytes);
}

void TDocumentWatch::settled()
{
    // A question or dialog of this program is open: the notice waits for it.
    if (m_asking || QApplication::activeModalWidget()) {
        // The check is put off by another delay, so no second question opens over the first.
        m_settle.start(DiskWatchSettleMs());
        return;
    }
    CheckNow();
}

void TDocumentWatch::CheckNow()
{
    if (!m_knownSet || m_asking || !m_form->Document || m_form->Document->FilePath.isEmpty())
        return;
    rewatch();
    TSynEditControl* editor = m_form->SynEditor;
    const TFileStamp stamp = FileStampOf(nativePath());
    // Nothing to do when the stamp is the one recorded by Known, or the one the user already
    // answered about.
    if (stamp == m_known || (m_shown.exists && stamp == m_shown))
        return;
    if (!stamp.exists) {
        // A missing file is reported once per disappearance.
        if (m_missing)
            return;
        // Deleted or renamed: the text stays, and is unsaved now, so Save
        // writes the file back and closing asks.
        m_missing = true;
        // Records whether the unsaved mark comes only from the file going, so its return with the
        // same bytes can clear it.
        m_markedModified = !editor->modifiedState();
        editor->setModifiedState(true);
        showStatus(kMissingText,
                   "\"%s\" is no longer on disk (deleted or renamed). The document keeps its text; Save writes it back.");
        return;
    }
    TFileStamp read;
    std::string bytes;
    // If the stamp differs from the one read just before, a writer is still busy.
    if (!readDisk(read, bytes) || !(read == stamp))
        return; // still being written: the next notice reads it
    // Edits of the author's own, as opposed to a mark set when the file went.
    const bool ownEdits = editor->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) != 0
        || (editor->modifiedState() && !m_markedModified);
    if (BytesHash(bytes) == m_knownHash) {
        // The same bytes (touched, or written back unchanged).
        const bool wasMissing = m_missing;
        // Only the stamp is new; the mark set when the file went is cleared when no edits of the
        // author's own were made.
        Known(stamp, bytes);
        if (wasMissing && !ownEdits)
            editor->setModifiedState(false);
        return;
    }
    if (!ownEdits) {
        reload(std::move(bytes), stamp);
        return;
    }
    switch (ask(false, bytes)) {
    case Answer::Reload: reload(std::move(bytes), stamp); break;
    case Answer::KeepMine:
    case Answer::Cancel:
        // The same disk change is not asked about again; only a newer stamp asks.
        m_shown = stamp;
        m_missing = false;
        break;
    }
}

void TDocumentWatch::reload(std::string&& bytes, const TFileStamp& stamp)
{
    TSynEditControl* editor = m_form->SynEditor;
    const TCaretPos caret = editor->caretPos();
    const TViewPlace place = ViewPlaceOf(*editor);
    // DecodeOwnedText consumes the bytes, and Known needs them undecoded for the hash.
    const std::string kept = bytes;
    TDecodedText decoded = DecodeOwnedText(std::move(bytes));
    // One undoable edit: Undo brings the text held before the reload back.
    ReplaceTextAsOneEdit(*editor, decoded.text);
    m_form->FileFormat = decoded.format;
    editor->setModifiedState(false);
    // The caret is put back by its position, and the view's top line by the caret's byte in the
    // new text.
    editor->setCaretPos(caret);
    RestoreViewPlace(*editor, {editor->caretByte(), place.firstLine});
    Known(stamp, kept);
    m_form->SynEditorChange();
    m_form->UpdateCaption();
    showStatus(kReloadedText, "\"%s\" was changed on disk and has been reloaded.");
}

TDocumentWatch::Answer TDocumentWatch::ask(bool beforeSave, std::string_view bytes)
{
    // While set, CheckNow and settled do not start a second question during this modal one.
    m_asking = true;
    if (m_form->Document)
        m_form->Document->Activate();
    const QString text = beforeSave
        ? fillIn(langText(kBeforeSaveQuestion,
                          "\"%s\" has been changed on disk by another program since it was read or saved. "
                          "Saving now would overwrite that change. Reload the file (Undo brings your "
                          "changes back), keep your text and save it, or compare the two?"),
                 title())
        : fillIn(langText(kChangedQuestion,
                          "\"%s\" has been changed on disk by another program, and the document has unsaved "
                          "changes. Reload the file (Undo brings your changes back), keep your text, or "
                          "compare the two?"),
                 title());
    QStringList answers{beforeSave ? langText(kSaveMineText, "Save mine") : langText(kKeepMineText, "Keep mine"),
                        langText(kReloadText, "Reload"), langText(kCompareText, "Compare...")};
    // Before a save, closing the question cancels the save; otherwise it
    // keeps the document's text as it is.
    if (beforeSave)
        answers << langText(kCancelText, "Cancel");
    // The default answer is Cancel (index 3) before a save and Keep mine (index 0) otherwise.
    // Index 2 maps to Cancel only until the compare dialog decides.
    const int chosen = UserPrompts().choose(applicationTitle(), text, answers, beforeSave ? 3 : 0);
    Answer answer = chosen == 0 ? Answer::KeepMine : chosen == 1 ? Answer::Reload : Answer::Cancel;
    if (chosen == 2) {
        const TDecodedText disk = DecodeText(bytes);
        TfrmCompareText dialog(fillIn(langText(kCompareTitle, "Compare: %s"), title()),
                               m_form->SynEditor->textView(), disk.text, DialogParent());
        const int result = UserPrompts().execDialog(dialog);
        // A compare dialog closed without a choice cancels a save, and otherwise keeps the
        // document's text.
        answer = result == TfrmCompareText::kReload     ? Answer::Reload
               : result == TfrmCompareText::kKeepMine ? Answer::KeepMine
               : beforeSave                             ? Answer::Cancel
                                                        : Answer::KeepMine;
    }
    m_asking = false;
    return answer;
}

// True lets the save go on. Reload returns false because the document now holds the disk's text,
// and Cancel returns false too.
bool TDocumentWatch::ConfirmOverwrite()
{
    if (!m_knownSet || !m_form->Document || m_form->Document->FilePath.isEmpty())
        return true;
    TFileStamp stamp;
    std::string bytes;
    if (!readDisk(stamp, bytes))
        return true; // nothing there to overwrite (or nothing readable: the write reports it)
    // Same bytes under a new stamp are not a change that a save would lose.
    if (stamp == m_known || (m_shown.exists && stamp == m_shown) || BytesHash(bytes) == m_knownHash)
        return true;
    switch (ask(true, bytes)) {
    case Answer::Reload: reload(std::move(bytes), stamp); return false;
    case Answer::KeepMine: return true;
    case Answer::Cancel: break;
    }
    return false;
}
