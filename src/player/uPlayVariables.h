// The rows of the debugger's variables list: every variable with its value,
// the visit counters and the inventory, filtered by name, with the values
// changed since an earlier state marked.
#pragma once

#include "player/uPlayer.h"

#include <string>
#include <string_view>
#include <vector>

struct TPlayVariableRow {
    enum TKind : std::uint8_t { Number, Text, Counter, Item };
    TKind Kind = Number;
    std::string Name; // items: "inv_" and the name as it arrived; others: the folded name
    TPlayValue Value;
    bool Changed = false; // differs from (or is missing in) the earlier state
};

// Variables first (by name), then counters, then items in arrival order. A
// name passes the filter when it holds the filter's text, letter case ignored.
// Without an earlier state nothing is marked changed.
std::vector<TPlayVariableRow> PlayVariableRows(const TPlayState& now, const TPlayState* before, std::string_view filter);

// Reads an edited value: a text that reads whole as a number becomes that
// number, text in quotes the text inside them, anything else text.
TPlayValue ParseEditedPlayValue(std::string_view text);
