#include <cstddef>

#include "engine/scan_parts.h"

// The line anchors: "<a id="LN" href="#LN"></a>" at the start of each line.

namespace {

constexpr char anchor_start[] = "<a id=\"L";
constexpr char anchor_middle[] = "\" href=\"#L";
constexpr char anchor_end[] = "\"></a>";
constexpr std::size_t anchor_start_length = sizeof anchor_start - 1;
constexpr std::size_t anchor_middle_length = sizeof anchor_middle - 1;

bool put_next_anchor(scanner &s);

} // namespace

void make_anchor(scanner &s) {
    char digits[20];
    std::size_t count = 0;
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
    put(anchor_start);
    put_number();
    put(anchor_middle);
    put_number();
    put(anchor_end);
    s.anchor_length = length;
    s.digit_count = count;
}

namespace {

bool put_next_anchor(scanner &s) {
    ++s.line;
    char *first = s.anchor + anchor_start_length;
    char *second = first + s.digit_count + anchor_middle_length;
    std::size_t i = s.digit_count;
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
    if (c != EOF && line_anchors && !put_next_anchor(s))
        return WRITE_FAILED;
    return c;
}
