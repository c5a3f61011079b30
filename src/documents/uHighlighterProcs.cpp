/*
 * Merges the highlighters of a component list into a name-sorted list without duplicate language
 * names, and joins their default filters into one file-dialog filter string.
 */
#include "documents/uHighlighterProcs.h"

#include "core/uUtils.h"
#include "quest/SynHighlighterZAK.h"

#include <algorithm>

void CollectHighlighters(const THighlighterList* components, THighlighterList* list, bool append)
{
    if (!components || !list)
        return;
    if (!append)
        list->clear();
    // Walking from the back keeps the last of several components sharing a name; an entry already
    // in the list outranks them all.
    for (auto it = components->rbegin(); it != components->rend(); ++it) {
        if (!it->Highlighter)
            continue;
        const bool known = std::any_of(list->begin(), list->end(), [&](const THighlighterItem& item) {
            return SameTextAscii(item.LanguageName, it->LanguageName);
        });
        if (!known)
            list->push_back(*it);
    }
    // Names are compared lowercased; the sort is stable, so names equal but for case keep their
    // order.
    std::stable_sort(list->begin(), list->end(), [](const THighlighterItem& a, const THighlighterItem& b) {
        return LowerAscii(a.LanguageName) < LowerAscii(b.LanguageName);
    });
}

std::string HighlighterFilters(const THighlighterList& list)
{
    std::string result;
    for (const THighlighterItem& item : list) {
        if (!item.Highlighter || item.Highlighter->DefaultFilter.empty())
            continue;
        result += item.Highlighter->DefaultFilter;
        // A non-empty filter was just appended, so back() is valid here.
        if (result.back() != '|')
            result += '|';
    }
    return result;
}
