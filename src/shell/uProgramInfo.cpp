/*
 * Supplies the program's version texts and its contact and web addresses, each address taken from
 * a build setting with a built-in default when the build does not define it.
 */
#include "shell/uProgramInfo.h"

#include "core/uUtils.h"

#ifndef ZAK_CONTACT_EMAIL
#define ZAK_CONTACT_EMAIL "zakedit@example.org"
#endif
#ifndef ZAK_HOME_PAGE
#define ZAK_HOME_PAGE "https://zakedit.example.org/"
#endif
#ifndef ZAK_FORUM_PAGE
#define ZAK_FORUM_PAGE "https://zakedit.example.org/forum/"
#endif

// Holds "0.0" until something assigns it.
std::string CurrentVersion = "0.0";

std::string FileVersionText() { return ZAK_VERSION_TEXT; }

std::string FirstThreeVersionParts(std::string_view fileVersion)
{
    const TSplitResult parts = SplitBySeparator(fileVersion, ".");
    std::string result;
    for (size_t i = 0; i < parts.size() && i < 3; ++i) {
        if (i > 0)
            result += '.';
        result += parts[i];
    }
    return result;
}

std::string ContactEmail() { return ZAK_CONTACT_EMAIL; }
std::string HomePageUrl() { return ZAK_HOME_PAGE; }
std::string ForumUrl() { return ZAK_FORUM_PAGE; }
