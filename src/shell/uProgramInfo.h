// The program's own version and the addresses it links to.
#pragma once

#include <string>
#include <string_view>

// The program's version as three parts joined by dots (X.Y.Z); "0.0" until the
// main window applies its interface texts.
extern std::string CurrentVersion;

// The version the build compiled in, as four parts (for example 0.9.0.0).
std::string FileVersionText();
// The first three dot-separated parts of a version text joined by dots; a text
// with fewer parts gives the parts it has (the empty text gives the empty text).
std::string FirstThreeVersionParts(std::string_view fileVersion);

// Contact e-mail address, home page and forum page: build settings
// (ZAK_CONTACT_EMAIL, ZAK_HOME_PAGE, ZAK_FORUM_PAGE in CMake).
std::string ContactEmail();
std::string HomePageUrl();
std::string ForumUrl();
