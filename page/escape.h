#ifndef MORVEL_ESCAPE_H
#define MORVEL_ESCAPE_H

#include <array>
#include <cstdio>

#include "platform/stdio_calls.h"

namespace morvel {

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

// The same for pages that read every token as the compiler does, where a
// control character that a page may not hold (all below the space but tab,
// line feed and carriage return, and DEL) is shown as its picture, U+2400
// and on, in a span of its own: the page stays valid whatever the bytes.
inline constexpr std::array<const char *, 256> token_escape_table = [] {
    std::array<const char *, 256> table = tab_keeping_escape_table;
    table[0x00] = "<span class=\"control\">\xE2\x90\x80</span>";
    table[0x01] = "<span class=\"control\">\xE2\x90\x81</span>";
    table[0x02] = "<span class=\"control\">\xE2\x90\x82</span>";
    table[0x03] = "<span class=\"control\">\xE2\x90\x83</span>";
    table[0x04] = "<span class=\"control\">\xE2\x90\x84</span>";
    table[0x05] = "<span class=\"control\">\xE2\x90\x85</span>";
    table[0x06] = "<span class=\"control\">\xE2\x90\x86</span>";
    table[0x07] = "<span class=\"control\">\xE2\x90\x87</span>";
    table[0x08] = "<span class=\"control\">\xE2\x90\x88</span>";
    table[0x0B] = "<span class=\"control\">\xE2\x90\x8B</span>";
    table[0x0C] = "<span class=\"control\">\xE2\x90\x8C</span>";
    table[0x0E] = "<span class=\"control\">\xE2\x90\x8E</span>";
    table[0x0F] = "<span class=\"control\">\xE2\x90\x8F</span>";
    table[0x10] = "<span class=\"control\">\xE2\x90\x90</span>";
    table[0x11] = "<span class=\"control\">\xE2\x90\x91</span>";
    table[0x12] = "<span class=\"control\">\xE2\x90\x92</span>";
    table[0x13] = "<span class=\"control\">\xE2\x90\x93</span>";
    table[0x14] = "<span class=\"control\">\xE2\x90\x94</span>";
    table[0x15] = "<span class=\"control\">\xE2\x90\x95</span>";
    table[0x16] = "<span class=\"control\">\xE2\x90\x96</span>";
    table[0x17] = "<span class=\"control\">\xE2\x90\x97</span>";
    table[0x18] = "<span class=\"control\">\xE2\x90\x98</span>";
    table[0x19] = "<span class=\"control\">\xE2\x90\x99</span>";
    table[0x1A] = "<span class=\"control\">\xE2\x90\x9A</span>";
    table[0x1B] = "<span class=\"control\">\xE2\x90\x9B</span>";
    table[0x1C] = "<span class=\"control\">\xE2\x90\x9C</span>";
    table[0x1D] = "<span class=\"control\">\xE2\x90\x9D</span>";
    table[0x1E] = "<span class=\"control\">\xE2\x90\x9E</span>";
    table[0x1F] = "<span class=\"control\">\xE2\x90\x9F</span>";
    table[0x7F] = "<span class=\"control\">\xE2\x90\xA1</span>";
    // The decoder's markers, which no UTF-8 text holds: the scanner writes
    // what each stands for.
    table[0xFC] = "";
    table[0xFD] = "";
    table[0xFE] = "";
    table[0xFF] = "";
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

// (out a FILE, or the token scanner's own buffer).
template <typename Out>
inline bool put_escaped(const std::array<const char *, 256> &table, int byte, Out out) {
    if (const char *replacement = table[static_cast<unsigned char>(byte)])
        return put_text(replacement, out);
    return write_byte(byte, out) != EOF;
}

inline bool put_escaped(int byte, std::FILE *out) { return put_escaped(escape_table, byte, out); }

} // namespace morvel

#endif
