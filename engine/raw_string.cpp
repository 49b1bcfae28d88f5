/*
 * Scans what follows the opening quote of a possible raw string, escaping it on the way out. It
 * gathers the delimiter first, then copies bytes until the closing sequence has matched, and
 * returns the state to go on with.
 */
#include <cstddef>

#include "engine/scan_parts.h"

namespace {

bool is_delimiter_byte(int c) {
    return c >= 0x21 && c <= 0x7e && c != '(' && c != ')' && c != '\\' && c != '"';
}

} // namespace

int scan_raw_string(const mark_tags &string, scanner &s, int c) {
    const escapes &table = tab_keeping_escape_table;
    source &in = *s.in;
    char closing[longest_delimiter + 2] = {')'};
    std::size_t delimiter_length = 0;
    while (c != '(') {
        // The length test comes before the store, which keeps closing in bounds. EOF is no
        // delimiter byte, so it also leaves here, in hand for the string state.
        if (delimiter_length == longest_delimiter || !is_delimiter_byte(c)) {
            if (!put_escaped_run(table, closing + 1, delimiter_length, s.out))
                return SCAN_FAILED;
            s.next_byte = c;
            return SCAN_STRING;
        }
        closing[++delimiter_length] = static_cast<char>(c);
        c = read_byte(in);
    }
    if (!put_escaped_run(table, closing + 1, delimiter_length, s.out) ||
        write_byte('(', s.out) == EOF)
        return SCAN_FAILED;
    closing[delimiter_length + 1] = '"';
    const std::size_t closing_length = delimiter_length + 2;

    // No rule but the closing one holds inside; the bytes go out escaped.
    std::size_t matched = 0;
    c = read_byte(in);
    for (;;) {
        if (c == EOF)
            return SCAN_END;
        if (c == '\n' || c == '\r') {
            // No delimiter holds a line end, so a partial match cannot continue across it.
            matched = 0;
            c = put_line_end(s, c, &string);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        }
        if (!put_escaped(table, c, s.out))
            return SCAN_FAILED;
        // With delimiter ab, the input )a)ab" drops to one matched byte at the second parenthesis
        // and still closes.
        if (c == closing[matched]) {
            if (++matched == closing_length)
                return put_tag(string.close, s.out) ? SCAN_CODE : SCAN_FAILED;
        } else {
            // Only the first byte of the closing is a ")".
            matched = c == ')' ? 1 : 0;
        }
        c = read_byte(in);
    }
}
