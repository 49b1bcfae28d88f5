#include <cstddef>

#include "engine/scan_parts.h"

namespace {

bool is_delimiter_byte(int c) {
    return c >= 0x21 && c <= 0x7e && c != '(' && c != ')' && c != '\\' && c != '"';
}

} // namespace

int scan_raw_string(const escapes &table, const measured_tag &string_close, bool line_anchors,
                    scanner &s, int c) {
    char closing[longest_delimiter + 2] = {')'};
    std::size_t delimiter_length = 0;
    while (c != '(') {
        if (delimiter_length == longest_delimiter || !is_delimiter_byte(c)) {
            if (!put_escaped_run(table, closing + 1, delimiter_length, s.out))
                return SCAN_FAILED;
            if (delimiter_length != 0)
                s.previous_char = static_cast<unsigned char>(closing[delimiter_length]);
            s.next_byte = c;
            return SCAN_STRING;
        }
        closing[++delimiter_length] = static_cast<char>(c);
        c = read_byte(s.in);
    }
    if (!put_escaped_run(table, closing + 1, delimiter_length, s.out) ||
        write_byte('(', s.out) == EOF)
        return SCAN_FAILED;
    closing[delimiter_length + 1] = '"';
    const std::size_t closing_length = delimiter_length + 2;

    // No rule but the closing one holds inside; the bytes go out escaped.
    std::size_t matched = 0;
    c = read_byte(s.in);
    for (;;) {
        if (c == EOF) {
            note_end_of_input(s);
            return SCAN_END;
        }
        if (c == '\n' && line_anchors) {
            if (write_byte('\n', s.out) == EOF)
                return SCAN_FAILED;
            matched = 0;
            c = next_line(line_anchors, s);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        }
        if (!put_escaped(table, c, s.out))
            return SCAN_FAILED;
        if (c == closing[matched]) {
            if (++matched == closing_length) {
                s.previous_char = '"';
                return put_tag(string_close, s.out) ? SCAN_CODE : SCAN_FAILED;
            }
        } else {
            // Only the first byte of the closing is a ")".
            matched = c == ')' ? 1 : 0;
        }
        c = read_byte(s.in);
    }
}
