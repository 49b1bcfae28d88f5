#include <cstddef>

#include "scan/scan_parts.h"

namespace morvel {

namespace {

// What the compiler takes into a raw string's delimiter: not a space, a
// parenthesis, a backslash, $, @, `, a control byte or one from 0x80 up.
bool is_delimiter_byte(int c) {
    return c >= 0x21 && c <= 0x7e && c != '(' && c != ')' && c != '\\' && c != '$' && c != '@' &&
           c != '`';
}

// The rest of a raw string's body from c on, over line ends, through
// closing (no rule but that one holds inside: the bytes go out escaped);
// a suffix may follow where suffixed.
int scan_raw_body(const mark_tags &string, scanner &s, int c, const char *closing,
                  std::size_t closing_length, bool suffixed) {
    std::size_t matched = 0;
    for (;;) {
        if (c == EOF)
            return SCAN_END;
        if (c == '\n' || c == '\r') {
            matched = 0;
            c = put_line_end(s, c, &string);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        }
        if (!put_kept(s, c, IN_RAW_STRING))
            return SCAN_FAILED;
        if (c == closing[matched]) {
            if (++matched == closing_length) {
                s.after_literal = s.after_string = suffixed;
                return put_tag(string.close, s.out) ? SCAN_CODE : SCAN_FAILED;
            }
        } else {
            // Only the first byte of the closing is a ")" (or, a bad one's, the quote).
            matched = c == closing[0] ? 1 : 0;
        }
        c = read_byte(*s.in);
    }
}

} // namespace

int scan_raw_string(const mark_tags &string, scanner &s, int c) {
    const escapes &table = token_escape_table;
    source &in = *s.in;
    // The delimiter is looked at before any of it is read: c, then the bytes
    // after it, up to the "(" that makes it good.
    char closing[longest_delimiter + 2] = {')'};
    std::size_t delimiter_length = 0;
    int b = c;
    while (delimiter_length < longest_delimiter && is_delimiter_byte(b)) {
        closing[++delimiter_length] = static_cast<char>(b);
        b = peek_byte(in, delimiter_length - 1);
    }
    // A bad delimiter: what the compiler takes for the string, from the
    // prefix through the next quote, over line ends, or to the end of input.
    if (b != '(')
        return scan_raw_body(string, s, c, "\"", 1, false);
    if (!put_escaped_run(table, closing + 1, delimiter_length, s.out) ||
        write_byte('(', s.out) == EOF)
        return SCAN_FAILED;
    // What was looked at is read: the delimiter after c, and the "(".
    for (std::size_t i = 0; i < delimiter_length; ++i)
        read_byte(in);
    closing[delimiter_length + 1] = '"';
    return scan_raw_body(string, s, read_byte(in), closing, delimiter_length + 2, true);
}

} // namespace morvel
