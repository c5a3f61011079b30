// Version texts of the new-version check: reading a version as a number and
// finding the published version on the home page. The program's own version,
// CurrentVersion, lives in uProgramInfo.h.
#pragma once

#include <string>
#include <string_view>

// The home page carries this text followed by the published version.
inline constexpr std::string_view kVersionMarker = "ZAKEdit v.";

// A version text X.Y.Z as one number that orders versions part by part: each
// part counts fully, so 0.10.1 is above 0.9.9. Missing parts count as 0 (0.9
// equals 0.9.0), as does an empty part ("0.10." reads as 0.10.0); parts after
// the third are ignored. A text with anything but digits and dots (after
// trimming), or a part above 999999, reads as 0.
long long VersionNumber(std::string_view text);

// The published version on a page: the five characters right after the first
// "ZAKEdit v.", or, without a marker, the five characters from the tenth
// character of the page on (fewer when the page ends sooner). When those five
// are all digits and dots, the digits and dots that follow them are taken too,
// so a version with a two-digit part (0.10.1) is read whole.
std::string PublishedVersion(std::string_view page);

// True when the published version is above the current one.
bool IsNewerVersion(std::string_view published, std::string_view current);

// Fills a message format: the first "%s" takes `first`, the second `second`,
// later ones nothing; "%%" gives "%".
std::string FormatTwo(std::string_view format, std::string_view first, std::string_view second);
