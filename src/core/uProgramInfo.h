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

// The three addresses as the program uses them; the build's settings until a
// test puts others in their place.
struct TProgramAddresses {
    std::string Email;
    std::string HomePage;
    std::string Forum;
};
TProgramAddresses& ProgramAddresses();
// Back to the build's settings.
void ResetProgramAddresses();

// True when an address (a web address or an e-mail address) is a real one:
// not empty and not on a host reserved for examples (example.org, .com, .net
// and their subdomains, the .example, .invalid, .test and .localhost names).
// The commands that use an address are offered only when it is configured.
bool AddressConfigured(std::string_view address);
