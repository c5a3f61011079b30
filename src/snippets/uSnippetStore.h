// The snippet library on disk: one text file per snippet in
// <documents>/ZAKEdit/Snippets/, named after the snippet with ".txt" added.
//
// A snippet file holds the code's lines separated by line breaks, with no line
// break after the last line (code that ends with a line break ends with an
// empty last line). Files are Windows-1251 unless they are UTF-8 (DetectUtf8);
// a snippet is written in the code page it was read in when that code page can
// hold its text and reads back as it, else in UTF-8.
//
// Errors are values: functions that can fail return false and put the message
// to show into *error.
#pragma once

#include "core/uCodePage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kSnippetExtension = ".txt";

// <documents>/ZAKEdit/ and <documents>/ZAKEdit/Snippets/, each ending with "/".
std::string SnippetsProgramFolder(const std::string& documentsFolder);
std::string SnippetsFolderOf(const std::string& documentsFolder);

// Creates the folder when it does not exist and returns true; returns false
// when it exists already or cannot be created, in which case *error holds the
// reason (it is emptied otherwise).
bool ForceFolder(const std::string& path, std::string* error = nullptr);

// The snippet folder of a documents folder, after making the program folder
// and the snippet folder when they are missing. The path is returned also when
// a folder cannot be made; *error then says why (and is empty otherwise).
// *made tells whether the snippet folder was made just now.
std::string GetSnippetsFolder(const std::string& documentsFolder, std::string* error = nullptr,
                              bool* made = nullptr);

// Copies the ".txt" files of `startersFolder` (the starter snippets shipped
// with the program) into a snippet folder, leaving any snippet of the same
// name alone. Returns the number copied; a missing folder copies nothing.
int CopyStarterSnippets(const std::string& startersFolder, const std::string& folder);

// folder + name + ".txt"; folder ends with "/".
std::string SnippetFileName(const std::string& folder, std::string_view name);

// The names of the snippets in a folder: every entry whose name ends with
// ".txt" in any letter case (folders included), trimmed, with the last four
// characters cut off; entries whose name trims to nothing are left out. Sorted
// without regard to letter case. A missing or unreadable folder gives no names
// and the reason in *error.
std::vector<std::string> ListSnippetNames(const std::string& folder, std::string* error = nullptr);

// Why a (trimmed) name cannot be used as a snippet's file name, or nothing when
// it can: the name must be one plain file name, so it may not be empty, hold a
// path separator ("/" or "\"), NUL or another control character, or be "." or
// "..".
std::optional<std::string> SnippetNameError(std::string_view name);

// A snippet's code as the editor holds it (UTF-8, line breaks as read) and the
// way its file was stored.
struct TSnippet {
    std::string text;
    TTextFormat format;
};

// The format of a snippet that has not been read from a file: Windows-1251,
// CR LF, no line break after the last line.
TTextFormat NewSnippetFormat();

// Reads a snippet file; a file that ends with a line break gives a text that
// ends with one (an empty last line).
bool ReadSnippet(const std::string& path, TSnippet& snippet, std::string* error = nullptr);

// The text's lines (split at CR LF, lone CR and lone LF; a final line break
// gives an empty last line) joined with `lineBreak`, none after the last line.
std::string JoinSnippetLines(std::string_view text, TLineBreak lineBreak);

// The bytes of a snippet file for the text: every line break (CR LF, lone CR,
// lone LF) becomes format.lineBreak and nothing is added after the last line;
// the code page is format's when it can hold the text and its bytes read back
// as that text, else UTF-8 (a UTF-8 file keeps its byte-order mark).
std::string SnippetBytes(std::string_view text, const TTextFormat& format);

// Writes the snippet `name` (trimmed by the caller) into the folder, replacing
// a file of that name. A name refused by SnippetNameError writes nothing. The
// file is replaced only once the new one has been written completely.
bool WriteSnippet(const std::string& folder, std::string_view name, std::string_view text,
                  const TTextFormat& format, std::string* error = nullptr);

// Deletes a snippet file. A file that does not exist counts as deleted.
bool DeleteSnippet(const std::string& path, std::string* error = nullptr);
