// Changes of a text given as byte ranges, the form every many-place
// replacement takes before it is made: Replace in Files, the rename of a
// location, a replace run of the editor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One change of a text: `length` bytes at `offset` become `text`.
struct TTextEdit {
    size_t offset = 0;
    size_t length = 0;
    std::string text;
    bool operator==(const TTextEdit&) const = default;
};

// The text with the edits (ascending, not overlapping) made.
std::string ApplyEdits(std::string_view text, const std::vector<TTextEdit>& edits);
