// Property checks for the fuzz harnesses: a broken property prints what was
// expected and aborts, so libFuzzer keeps the input as a crash artifact.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/uCodePage.h"

[[noreturn]] inline void FuzzFail(const char* file, int line, const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

// The bytes of a text with every non-printable byte as \xNN, for messages.
inline std::string FuzzShow(std::string_view s)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
    }
    return out + "\"";
}

#define FUZZ_CHECK(cond, detail)                                                                   \
    do {                                                                                           \
        if (!(cond))                                                                               \
            FuzzFail(__FILE__, __LINE__, #cond, (detail));                                         \
    } while (0)

#define FUZZ_EQ(a, b)                                                                              \
    do {                                                                                           \
        const auto& fuzzA = (a);                                                                   \
        const auto& fuzzB = (b);                                                                   \
        if (!(fuzzA == fuzzB))                                                                     \
            FuzzFail(__FILE__, __LINE__, #a " == " #b, FuzzShow(fuzzA) + "\nvs\n" + FuzzShow(fuzzB)); \
    } while (0)

// True when `at` is the start of a UTF-8 character or the end of the text.
inline bool AtCharBoundary(std::string_view text, size_t at)
{
    return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}
