// Plays quests held in memory and shows the screen in one line of text.
#pragma once

#include "player/uPlayer.h"

#include <map>
#include <string>
#include <vector>

namespace playtest {

// Files by path; the player reads them from here.
struct TMemoryQuest {
    std::map<std::string, std::string> Files;

    bool Load(TPlayer& player, const std::vector<std::string>& paths, TPlayOptions options = {}) const
    {
        return player.Load(
            paths,
            [this](const std::string& path, std::string& bytes, std::string& error) {
                const auto it = Files.find(path);
                if (it == Files.end()) {
                    error = "no such file";
                    return false;
                }
                bytes = it->second;
                return true;
            },
            options);
    }
};

inline std::string rtrim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The whole text (lines joined with " / ", trailing blanks dropped), then the
// buttons as " [n] caption".
inline std::string Screen(const TPlayer& player)
{
    const TPlayState& s = player.State();
    std::vector<std::string> lines;
    std::string cur;
    bool open = false;
    for (const TPlayPiece& p : s.Text) {
        cur += p.Image.empty() ? p.Text : "[image: " + p.Image + "]";
        open = true;
        if (p.LineEnd) {
            lines.push_back(rtrim(cur));
            cur.clear();
            open = false;
        }
    }
    if (open && !cur.empty())
        lines.push_back(rtrim(cur));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? " / " : "") + lines[i];
    for (size_t i = 0; i < s.Buttons.size(); ++i)
        out += " [" + std::to_string(i + 1) + "] " + s.Buttons[i].Caption;
    return out;
}

inline TPlayState StartQuest(TPlayer& player, const std::string& text, TPlayOptions options = {})
{
    TMemoryQuest q;
    q.Files["_quest.qst"] = text;
    q.Load(player, {"_quest.qst"}, options);
    player.Start();
    return player.State();
}

} // namespace playtest
