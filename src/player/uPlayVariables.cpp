/*
 * Turns a play state into the debugger's variable rows and reads values typed into that list.
 * Variables are split into plain ones and count_ counters, and each group is sorted by name, with
 * counters after the plain ones. Held items follow as inv_ rows in inventory order. When an
 * earlier state is given, each row is compared with it.
 */
#include "player/uPlayVariables.h"

#include "player/uPlayExpr.h"
#include "quest/uTextCase.h"

#include <algorithm>

namespace {

bool passes(const std::string& name, const std::string& filter)
{
    // The caller folds the filter once, so only the name is folded on each call; an empty filter
    // passes every name.
    return filter.empty() || FoldLetterCase(name).find(filter) != std::string::npos;
}

const TPlayItem* itemOf(const TPlayState& s, const std::string& key)
{
    for (const TPlayItem& item : s.Items)
        if (item.Key == key)
            return &item;
    return nullptr;
}

} // namespace

std::vector<TPlayVariableRow> PlayVariableRows(const TPlayState& now, const TPlayState* before, std::string_view filter)
{
    const std::string folded = FoldLetterCase(filter);
    std::vector<TPlayVariableRow> vars, counters;
    for (const auto& [name, value] : now.Vars) {
        if (!passes(name, folded))
            continue;
        TPlayVariableRow row;
        row.Name = name;
        row.Value = value;
        row.Kind = name.starts_with("count_") ? TPlayVariableRow::Counter
                   : value.IsText           ? TPlayVariableRow::Text
                                            : TPlayVariableRow::Number;
        if (before) {
            const auto it = before->Vars.find(name);
            // A variable that is missing from the earlier state also counts as changed.
            row.Changed = it == before->Vars.end() || !(it->second == value);
        }
        (row.Kind == TPlayVariableRow::Counter ? counters : vars).push_back(std::move(row));
    }
    auto byName = [](const TPlayVariableRow& a, const TPlayVariableRow& b) { return a.Name < b.Name; };
    std::sort(vars.begin(), vars.end(), byName);
    std::sort(counters.begin(), counters.end(), byName);
    vars.insert(vars.end(), std::make_move_iterator(counters.begin()), std::make_move_iterator(counters.end()));
    for (const TPlayItem& item : now.Items) {
        TPlayVariableRow row;
        row.Kind = TPlayVariableRow::Item;
        row.Name = "inv_" + item.Name;
        // Items are filtered by their inv_ row name, so the filter "inv" keeps every item row.
        if (!passes(row.Name, folded))
            continue;
        row.Value = TPlayValue::Num(static_cast<double>(item.Count));
        if (before) {
            // Items are matched by folded key, and only a different count marks the row as
            // changed.
            const TPlayItem* old = itemOf(*before, item.Key);
            row.Changed = !old || old->Count != item.Count;
        }
        vars.push_back(std::move(row));
    }
    return vars;
}

TPlayValue ParseEditedPlayValue(std::string_view text)
{
    double n = 0;
    if (ParseNumericText(text, n))
        return TPlayValue::Num(n);
    // Only spaces are trimmed, and only for the quote test: 'abc' gives abc, while 'a gives the
    // whole untrimmed text.
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    const std::string_view t = text.substr(b, e - b);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        return TPlayValue::Str(std::string(t.substr(1, t.size() - 2)));
    return TPlayValue::Str(std::string(text));
}
