// A document's text beside its file on disk: the file read quietly as the
// editor reads it, what identifies the version on disk, and a new text put
// into the editor as one undoable edit, keeping the caret and the view.
#pragma once

#include "core/uCodePage.h"

#include <cstdint>
#include <string>
#include <string_view>

class TSynEditControl;

// What tells one version of a file on disk from another: whether it exists,
// and its size, modification time and identity (device and inode), the link
// followed.
struct TFileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const std::string& path);

// A hash of a file's bytes, to tell a rewrite with the same bytes from a change.
std::uint64_t BytesHash(std::string_view bytes);

// The caret (byte offset) and the first document line shown.
struct TViewPlace {
    size_t caret = 0;
    int firstLine = 0;
};
TViewPlace ViewPlaceOf(const TSynEditControl& editor);
// Caret and view back where they were (clamped to the text), selection cleared.
void RestoreViewPlace(TSynEditControl& editor, const TViewPlace& place);

// Makes the editor's text `text` as one undoable edit that replaces only the
// stretch where the two differ (nothing when they are equal), even in a
// read-only editor. False when the texts were equal.
bool ReplaceTextAsOneEdit(TSynEditControl& editor, std::string_view text);
