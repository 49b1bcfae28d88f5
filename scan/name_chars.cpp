#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan/name_tables.h"
#include "scan/scan_parts.h"

// Names and numbers take what the compiler takes: a character from U+0080
// up, in UTF-8 or as a universal character name, goes on with a name or a
// number, but the Unicode spaces; one that may start a name starts one.

namespace morvel {

namespace {

template <std::size_t size> bool within(const name_range (&table)[size], std::uint32_t cp) {
    std::size_t low = 0, high = size;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (cp < table[middle].first)
            high = middle;
        else if (cp > table[middle].last)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

// A UTF-8 sequence from lead byte c on, as strictly as the compiler decodes.
name_char look_at_utf8(source &in, int c, std::size_t at, bool c_rules) {
    // A control that a page may not hold goes on with a name; C's names may
    // also start with some (its bidirectional embeddings and isolates).
    if (byte_ahead(in, c, at) == MARK_NAME_CONTROL)
        return {1, true, is_name_start(marked_character_at(in, c, at), c_rules)};
    const utf_8_lead lead = utf_8_lead_of(byte_ahead(in, c, at));
    if (lead.length == 0)
        return {1, false, false}; // no lead byte
    std::uint32_t cp = lead.bits;
    for (std::size_t k = 1; k < lead.length; ++k) {
        const int b = byte_ahead(in, c, at + k);
        if (b < (k == 1 ? lead.low : 0x80) || b > (k == 1 ? lead.high : 0xBF))
            return {1, false, false};
        cp = cp << 6 | static_cast<std::uint32_t>(b & 0x3F);
    }
    if (is_unicode_space(cp))
        return {lead.length, false, false};
    return {lead.length, true, is_name_start(cp, c_rules)};
}

// After a backslash: \u and four hex digits, \U and eight, or \u{...}, as
// the compiler reads them, over the splices among their bytes: its length
// counts them.
name_char look_at_ucn(source &in, int c, std::size_t at, bool c_rules) {
    // The place of the byte after the one at k, past the splices there.
    const auto next = [&](std::size_t k) { return k + 1 + splices_at(in, c, k + 1); };
    std::size_t k = next(at);
    const int kind = byte_ahead(in, c, k);
    if (kind != 'u' && kind != 'U')
        return {0, false, false};
    k = next(k);
    std::uint32_t cp = 0;
    if (kind == 'u' && byte_ahead(in, c, k) == '{') {
        // Delimited: hex digits and its closing brace; one whose value
        // passes 32 bits is none, and the compiler reads the backslash alone.
        std::size_t digits = 0;
        for (k = next(k); hex_value(byte_ahead(in, c, k)) >= 0; k = next(k), ++digits) {
            if ((cp & 0xF0000000u) != 0)
                return {0, false, false};
            cp = cp << 4 | static_cast<std::uint32_t>(hex_value(byte_ahead(in, c, k)));
        }
        if (digits == 0 || byte_ahead(in, c, k) != '}')
            return {0, false, false};
    } else {
        const std::size_t digits = kind == 'u' ? 4 : 8;
        for (std::size_t d = 0; d < digits; ++d) {
            if (d != 0)
                k = next(k);
            const int value = hex_value(byte_ahead(in, c, k));
            if (value < 0)
                return {0, false, false};
            cp = cp << 4 | static_cast<std::uint32_t>(value);
        }
    }
    // Past its last byte.
    k = k + 1 - at;
    if (!is_name_value(cp))
        return {k, false, false};
    return {k, true, is_name_start(cp, c_rules)};
}

} // namespace

int hex_value(int b) {
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

bool is_name_value(std::uint32_t cp) {
    // One that names a basic or control character, a surrogate, a space or
    // no character is no part of a name: the compiler reads it alone.
    return cp >= 0xA0 && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF && !is_unicode_space(cp);
}

bool is_standard_suffix(const char *name, std::size_t length) {
    static constexpr const char *suffixes[] = {"s",   "sv", "if", "i",  "il", "h",
                                               "min", "ms", "us", "ns", "y",  "d"};
    for (const char *suffix : suffixes)
        if (std::strlen(suffix) == length && std::memcmp(suffix, name, length) == 0)
            return true;
    return false;
}

bool is_unicode_space(std::uint32_t cp) {
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || cp == 0x180E ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

bool is_name_start(std::uint32_t cp, bool c_rules) {
    return c_rules ? within(c_name_starts, cp) : within(cxx_name_starts, cp);
}

name_char look_at_name_char(source &in, int c, std::size_t at, bool c_rules) {
    if (byte_ahead(in, c, at) == '\\')
        return look_at_ucn(in, c, at, c_rules);
    return look_at_utf8(in, c, at, c_rules);
}

bool put_name_char(scanner &s, int c, std::size_t length) {
    if (c == MARK_NAME_CONTROL)
        return put_mark(s, c, IN_CODE);
    if (write_byte(c, s.out) == EOF)
        return false;
    for (std::size_t k = 1; k < length; ++k)
        if (write_byte(read_byte(*s.in), s.out) == EOF)
            return false;
    return true;
}

} // namespace morvel
