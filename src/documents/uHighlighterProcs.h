// Collecting the highlighters an owner holds and building the file-dialog filter
// they offer.
#pragma once

#include <string>
#include <vector>

class TSynCustomHighlighter;

// One highlighter under the language name it is known by.
struct THighlighterItem {
    std::string LanguageName;
    TSynCustomHighlighter* Highlighter = nullptr;
};
using THighlighterList = std::vector<THighlighterItem>;

// Adds the highlighters of `components` to `list`, visiting them from the last
// to the first and skipping a language name the list already holds (ASCII
// letter case ignored); the list is cleared first unless append is true and is
// sorted by name at the end. Nothing happens when either pointer is null.
void CollectHighlighters(const THighlighterList* components, THighlighterList* list, bool append);

// The DefaultFilter of every listed highlighter that has one, in list order,
// each followed by "|" unless the text already ends with one.
std::string HighlighterFilters(const THighlighterList& list);
