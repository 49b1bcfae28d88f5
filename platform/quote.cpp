/*
 * Copies a name into the caller's buffer one UTF-8 sequence at a time, with printable escapes in
 * place of what a terminal would act on. Each pass decodes at p, builds an escape where one is
 * needed, and appends that or the source bytes. It stops at the first piece that does not fit, so
 * no escape or sequence is cut in half.
 */
#include "platform/quote.h"

#include <cstdint>
#include <cstring>

#include "decode/decode.h"

namespace morvel {

namespace {

// The characters that the terminal obeys or that reorder what it draws:
// controls, and the bidirectional marks, embeddings, overrides and isolates.
bool is_shown_escaped(std::uint32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

const char *quote_name(const char *name, char *out, std::size_t room) {
    static const char hex[] = "0123456789abcdef";
    std::size_t made = 0;
    // The strict comparison keeps a byte for the terminator: with room 5, four bytes fit and five
    // do not. With room 0 nothing is written at all.
    const auto fits = [&](std::size_t n) { return made + n < room; };
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
    while (*p != '\0') {
        const int b = *p;
        // A UTF-8 sequence whole, or a byte that breaks one.
        const utf_8_unit u = utf_8_at(p, std::strlen(reinterpret_cast<const char *>(p)));
        const std::uint32_t cp = u.cp;
        std::size_t length = u.valid ? u.length : 0;
        char escape[12];
        std::size_t escape_length = 0;
        // Length 0 marks a byte that is not valid UTF-8; it is escaped alone, and length becomes 1
        // so that the loop moves on.
        if (length == 0) {
            escape_length = 4;
            std::memcpy(escape, "\\x", 2);
            escape[2] = hex[b >> 4];
            escape[3] = hex[b & 0xF];
            length = 1;
        } else if (is_shown_escaped(cp)) {
            static const char letters[] = "abtnvfr";
            if (cp >= 7 && cp <= 13) {
                escape[0] = '\\';
                // Line feed, 10, takes letters[3], n.
                escape[1] = letters[cp - 7];
                escape_length = 2;
            } else if (cp < 0x80) {
                escape[0] = '\\';
                // Three octal digits: ESC, 27, gives 033.
                escape[1] = static_cast<char>('0' + (cp >> 6));
                escape[2] = static_cast<char>('0' + (cp >> 3 & 7));
                escape[3] = static_cast<char>('0' + (cp & 7));
                escape_length = 4;
            } else {
                std::memcpy(escape, "\\u", 2);
                // Four digits are enough, as the highest code point escaped is U+2069.
                for (int i = 0; i < 4; ++i)
                    escape[2 + i] = hex[cp >> (12 - 4 * i) & 0xF];
                escape_length = 6;
            }
        }
        if (escape_length != 0) {
            if (!fits(escape_length))
                break;
            std::memcpy(out + made, escape, escape_length);
            made += escape_length;
        } else {
            if (!fits(length))
                break;
            std::memcpy(out + made, p, length);
            made += length;
        }
        p += length;
    }
    if (room != 0)
        out[made] = '\0';
    return out;
}

const char *quote_name(const char *name, quoted_name &out) {
    return quote_name(name, out.text, sizeof out.text);
}

} // namespace morvel
