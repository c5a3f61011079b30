/*
 * Keeps the quest's file list and its single index in step with open documents and the disk, and
 * tells listeners after each change. SetFiles, SetSource, LinesChanged and Reload update m_files
 * and use load to refill a file's lines in m_index. Where they change something, they then call
 * joinIncludes to append files named by includes behind the given ones, and finally notify, which
 * counts the change. Files are matched by the access's key for a path, or by the line source
 * pointer when edits arrive. Given files hold indices below m_given and joined files follow them,
 * so the same index is used in both m_files and m_index.
 */
#include "quest/uQuestWorkspace.h"

#include <algorithm>

std::string TQuestWorkspace::keyOf(const std::string& path) const
{
    // An empty path is never passed to FileKey and stays its own key, as does every path when
    // there is no access.
    return m_access && !path.empty() ? m_access->FileKey(path) : path;
}

void TQuestWorkspace::load(int file)
{
    // file must be an index into m_files, matching the same file in m_index.
    const TFile& f = m_files[static_cast<size_t>(file)];
    if (f.Lines) {
        const IQuestLineSource& source = *f.Lines;
        m_index.ReplaceLines(file, 0, m_index.LineCount(file), source.LineCount(),
                             [&source](int line) { return source.Line(line); });
        return;
    }
    // A file that cannot be read adds nothing; its document reports why
    // where it is opened.
    std::string text;
    // With no access, no path or a failed read, the file is indexed as empty text.
    if (m_access && !f.Path.empty() && m_access->ReadFile(f.Path, text))
        m_index.SetText(file, text);
    else
        m_index.SetText(file, std::string_view());
}

bool TQuestWorkspace::SetFiles(const std::vector<TQuestWorkspaceFile>& files)
{
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const TQuestWorkspaceFile& f : files)
        keys.push_back(keyOf(f.Path));
    // Only the given files are compared, by key and in order; joined include files past m_given
    // are not. For example, with given [a, b] and included c, m_files holds 3 entries but
    // SetFiles([a, b]) compares just the first two and keeps c.
    bool sameFiles = static_cast<int>(files.size()) == m_given;
    for (size_t i = 0; sameFiles && i < files.size(); ++i)
        sameFiles = m_files[i].Key == keys[i];
    if (sameFiles) {
        // Only documents opened or closed: those files alone are read again.
        bool changed = false;
        for (size_t i = 0; i < files.size(); ++i) {
            // Only a changed source pointer triggers a reread; a different spelling of the same
            // file counts as the same file.
            if (m_files[i].Lines == files[i].Lines)
                continue;
            m_files[i].Lines = files[i].Lines;
            load(static_cast<int>(i));
            changed = true;
        }
        if (changed) {
            // A newly opened or closed document can name includes the old text did not.
            joinIncludes();
            notify(TQuestWorkspaceChange{true});
        }
        return changed;
    }

    // Any other list rebuilds everything, adding the files in the given order so m_files and
    // m_index keep the same indices.
    m_index.Clear();
    m_files.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        m_files.push_back(TFile{files[i].Path, keys[i], files[i].Lines});
        m_index.AddFile(files[i].Path);
        load(static_cast<int>(i));
    }
    m_given = static_cast<int>(files.size());
    joinIncludes();
    notify(TQuestWorkspaceChange{true});
    return true;
}

void TQuestWorkspace::LinesChanged(const IQuestLineSource* source, int first, int removed, int added)
{
    const int file = FileOf(source);
    if (file < 0)
        return;
    const int count = source->LineCount();
    // Only lines the source has now are read. For example, first 5 with added 3 on a source of 6
    // lines gives end 6 and from 5, so one line is read instead of three, and the count check
    // below then rereads the file.
    const int end = std::clamp(first + added, 0, count);
    const int from = std::clamp(first, 0, end);
    m_index.ReplaceLines(file, first, removed, end - from, [source, from](int line) { return source->Line(from + line); });
    TQuestWorkspaceChange change{false, file, first, removed, added};
    // After a correct edit the index must hold exactly as many lines as the source.
    if (m_index.LineCount(file) != count) {
        // An edit was missed: the file is read whole once.
        change = TQuestWorkspaceChange{false, file, 0, m_index.LineCount(file), count};
        load(file);
    }
    // Files turns true when an include joined, so listeners also treat the quest as a whole as
    // changed.
    change.Files = joinIncludes();
    notify(change);
}

void TQuestWorkspace::Reload(const IQuestLineSource* source)
{
    const int file = FileOf(source);
    if (file < 0)
        return;
    // The old count is taken before load so the notice reports the whole old text as replaced.
    const int before = m_index.LineCount(file);
    load(file);
    TQuestWorkspaceChange change{false, file, 0, before, m_index.LineCount(file)};
    change.Files = joinIncludes();
    notify(change);
}

void TQuestWorkspace::SetSource(const std::string& path, IQuestLineSource* lines)
{
    const int file = FindFile(path);
    // An unknown path or an unchanged source does nothing and sends no notice.
    if (file < 0 || m_files[static_cast<size_t>(file)].Lines == lines)
        return;
    m_files[static_cast<size_t>(file)].Lines = lines;
    load(file);
    joinIncludes();
    notify(TQuestWorkspaceChange{true});
}

void TQuestWorkspace::Clear()
{
    // Clearing an empty quest sends no notice and leaves the generation unchanged.
    if (m_files.empty())
        return;
    m_files.clear();
    m_given = 0;
    m_index.Clear();
    notify(TQuestWorkspaceChange{true});
}

bool TQuestWorkspace::joinIncludes()
{
    // A joined file may include more: look again until none joins. A file
    // that is not there is tried once per change and stays a missing include.
    bool joined = false;
    // Missing paths are remembered for this call only, so they are tried again at the next change.
    std::vector<std::string> absent;
    for (;;) {
        bool added = false;
        for (const TQuestInclude& inc : m_index.Includes()) {
            // Skips includes that already resolve to a file, name a file already in the quest by
            // key, or were found missing during this call.
            if (inc.Target >= 0 || FindFile(inc.Path) >= 0
                || std::find(absent.begin(), absent.end(), inc.Path) != absent.end())
                continue;
            const std::string path = inc.Path; // the index's lists change below
            // An open document showing the file is preferred to reading it from the disk.
            IQuestLineSource* lines = m_access ? m_access->OpenLines(path) : nullptr;
            std::string text;
            if (!lines && !(m_access && m_access->ReadFile(path, text))) {
                absent.push_back(path);
                continue;
            }
            // New files go at the end so the indices of the earlier files stay the same.
            const int file = static_cast<int>(m_files.size());
            m_files.push_back(TFile{path, keyOf(path), lines});
            m_index.AddFile(path);
            if (lines)
                load(file);
            else
                m_index.SetText(file, text);
            added = joined = true;
            // The include list has just changed, so the scan starts again from its beginning; the
            // outer loop ends after a full pass that joins nothing.
            break;
        }
        if (!added)
            return joined;
    }
}

std::vector<std::string> TQuestWorkspace::FilePaths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_files.size());
    for (const TFile& f : m_files)
        paths.push_back(f.Path);
    return paths;
}

int TQuestWorkspace::FindFile(const std::string& path) const
{
    // The path is compared through its key, and the first matching file wins.
    const std::string key = keyOf(path);
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].Key == key)
            return static_cast<int>(i);
    return -1;
}

int TQuestWorkspace::FileOf(const IQuestLineSource* source) const
{
    if (!source)
        return -1;
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].Lines == source)
            return static_cast<int>(i);
    return -1;
}

int TQuestWorkspace::Listen(TListener listener)
{
    // Ids start at 1 and only increase, so a removed id is never handed out again.
    const int id = m_nextListener++;
    m_listeners.push_back(TListenerRec{id, std::move(listener)});
    return id;
}

void TQuestWorkspace::Unlisten(int id)
{
    // An unknown id removes nothing.
    std::erase_if(m_listeners, [id](const TListenerRec& l) { return l.Id == id; });
}

void TQuestWorkspace::notify(const TQuestWorkspaceChange& change)
{
    // The count is raised before any listener runs, so listeners already see the new generation.
    ++m_generation;
    // A listener may add or remove listeners: the ones of this moment are called.
    const std::vector<TListenerRec> listeners = m_listeners;
    for (const TListenerRec& l : listeners)
        if (std::any_of(m_listeners.begin(), m_listeners.end(), [&l](const TListenerRec& r) { return r.Id == l.Id; }))
            l.Call(change);
}
