#ifndef MORVEL_ESCAPE_H
#define MORVEL_ESCAPE_H

#include <array>
#include <cstdio>

#include "engine/stdio_calls.h"

// What each byte becomes on the page; null for the bytes written unchanged.
// Tabs have no stops here: each is four spaces wherever it stands.
inline constexpr std::array<const char *, 256> escape_table = [] {
    std::array<const char *, 256> table{};
    table['\t'] = "    ";
    table['"'] = "&quot;";
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    return table;
}();

// The same for pages that keep tabs as tabs.
inline constexpr std::array<const char *, 256> tab_keeping_escape_table = [] {
    std::array<const char *, 256> table = escape_table;
    table['\t'] = nullptr;
    return table;
}();

// Short texts go out byte by byte: cheaper than a call into stdio for a few
// bytes. False when a write failed; nothing is written after the failure.
inline bool put_text(const char *text, std::FILE *out) {
    for (; *text != '\0'; ++text)
        if (write_byte(static_cast<unsigned char>(*text), out) == EOF)
            return false;
    return true;
}

inline bool put_escaped(const std::array<const char *, 256> &table, int byte, std::FILE *out) {
    if (const char *replacement = table[static_cast<unsigned char>(byte)])
        return put_text(replacement, out);
    return write_byte(byte, out) != EOF;
}

inline bool put_escaped(int byte, std::FILE *out) { return put_escaped(escape_table, byte, out); }

#endif
