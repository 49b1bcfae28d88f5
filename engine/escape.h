#ifndef MORVEL_ESCAPE_H
#define MORVEL_ESCAPE_H

#include <array>
#include <cstdio>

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

// Short texts go out byte by byte: cheaper than a call into stdio for a few bytes.
inline void put_text(const char *text, std::FILE *out) {
    for (; *text != '\0'; ++text)
        putc_unlocked(*text, out);
}

inline void put_escaped(int byte, std::FILE *out) {
    if (const char *replacement = escape_table[static_cast<unsigned char>(byte)])
        put_text(replacement, out);
    else
        putc_unlocked(byte, out);
}

#endif
