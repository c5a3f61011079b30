/*
 * Supplies the version texts and the three configured addresses, and decides whether an address
 * names a real host. The addresses live in one function-local struct that tests may overwrite and
 * ResetProgramAddresses restores. The accessors read that struct on each call.
 */
#include "core/uProgramInfo.h"

#include "core/uUtils.h"

// The addresses come from the build settings (ZAK_HOME_PAGE and the others).
#if !defined(ZAK_CONTACT_EMAIL) || !defined(ZAK_HOME_PAGE) || !defined(ZAK_FORUM_PAGE)
#error "the program's addresses are set by the build"
#endif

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

TProgramAddresses& ProgramAddresses()
{
    // Built from the build's macros on first use and returned by reference, so an assignment
    // through it is seen by every accessor.
    static TProgramAddresses addresses{ZAK_CONTACT_EMAIL, ZAK_HOME_PAGE, ZAK_FORUM_PAGE};
    return addresses;
}

void ResetProgramAddresses() { ProgramAddresses() = TProgramAddresses{ZAK_CONTACT_EMAIL, ZAK_HOME_PAGE, ZAK_FORUM_PAGE}; }

std::string ContactEmail() { return ProgramAddresses().Email; }
std::string HomePageUrl() { return ProgramAddresses().HomePage; }
std::string ForumUrl() { return ProgramAddresses().Forum; }

namespace {

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The host of a web address ("scheme://[user@]host[:port]/...") or the domain
// of an e-mail address ("[mailto:]name@domain"), in lower case.
std::string hostOf(std::string_view address)
{
    std::string_view rest = address;
    // For a web address, the host ends at the first "/", "?" or "#". It starts after any "user@"
    // and ends before any port.
    if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        rest = rest.substr(0, rest.find_first_of("/?#"));
        if (const size_t at = rest.rfind('@'); at != std::string_view::npos)
            rest.remove_prefix(at + 1);
        // With no "]", find gives npos and npos + 1 wraps to 0, so the host comes out empty, which
        // AddressConfigured rejects.
        if (!rest.empty() && rest.front() == '[')
            rest = rest.substr(0, rest.find(']') + 1); // an IPv6 literal keeps its colons
        else
            rest = rest.substr(0, rest.find(':'));
    } else {
        if (const size_t at = rest.rfind('@'); at != std::string_view::npos)
            rest.remove_prefix(at + 1);
        rest = rest.substr(0, rest.find_first_of("?#"));
    }
    std::string host(rest);
    // Only ASCII letters are lowered. Trailing dots are removed, so a host written with a final
    // dot matches its plain form.
    for (char& c : host)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}

} // namespace

bool AddressConfigured(std::string_view address)
{
    const std::string trimmed = Trim(address);
    if (trimmed.empty())
        return false;
    const std::string host = hostOf(trimmed);
    if (host.empty())
        return false;
    // The dot before the reserved name lets subdomains match, while a host that merely ends in the
    // same letters passes.
    for (const std::string_view reserved : {"example.org", "example.com", "example.net"})
        if (host == reserved || endsWith(host, "." + std::string(reserved)))
            return false;
    for (const std::string_view tld : {"example", "invalid", "test", "localhost"})
        if (host == tld || endsWith(host, "." + std::string(tld)))
            return false;
    return true;
}
