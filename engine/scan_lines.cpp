/*
 * Builds a line's anchor in the scanner's buffer and notes where both copies of the number stand.
 * Later lines count up in those places, so make_anchor has to run before the first next_line.
 */
#include <cstddef>

#include "engine/scan_parts.h"

// The line anchors: <a id="PLN" href="#PLN"></a> at the start of each line,
// P the page's id prefix and N the line's number.

void make_anchor(scanner &s) {
    char digits[20];
    std::size_t count = 0;
    // Digits come out lowest first, so put_number copies them backwards; the test of count gives 0
    // its one digit.
    for (unsigned long long n = s.line; n != 0 || count == 0; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    std::size_t length = 0;
    const auto put = [&](const char *text) {
        while (*text != '\0')
            s.anchor[length++] = *text++;
    };
    const auto put_number = [&] {
        for (std::size_t i = count; i > 0; --i)
            s.anchor[length++] = digits[i - 1];
    };
    put("<a id=\"");
    put(s.id_prefix);
    put("L");
    s.first_number = length;
    put_number();
    put("\" href=\"#");
    put(s.id_prefix);
    put("L");
    s.second_number = length;
    put_number();
    put("\"></a>");
    s.anchor_length = length;
    s.digit_count = count;
}

namespace {

bool put_next_anchor(scanner &s) {
    ++s.line;
    char *first = s.anchor + s.first_number;
    char *second = s.anchor + s.second_number;
    std::size_t i = s.digit_count;
    // Trailing nines become zeros and the digit before them goes up: 199 gives 200. From 99 no
    // digit is left, i reaches 0, and the anchor is rebuilt from s.line, already 100.
    while (i > 0 && first[i - 1] == '9') {
        first[i - 1] = second[i - 1] = '0';
        --i;
    }
    if (i > 0)
        second[i - 1] = ++first[i - 1];
    else
        make_anchor(s);
    return put_run(s.anchor, s.anchor_length, s.out);
}

} // namespace

int next_line(bool line_anchors, scanner &s) {
    const int c = read_byte(s.in);
    // The byte is read first, as an anchor is due only if one follows; a failed write drops it.
    if (c != EOF && line_anchors && !put_next_anchor(s))
        return WRITE_FAILED;
    return c;
}
