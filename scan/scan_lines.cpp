#include <cstddef>
#include <cstring>

#include "scan/scan_parts.h"

// The line anchors, <a id="PLN" href="#PLN" tabindex="-1" aria-hidden="true"></a>
// at the start of each line, P the page's id prefix and N the line's number:
// out of the keyboard's way and hidden from assistive technology, which
// would meet an empty link, or a number read aloud, before every line.

namespace morvel {

namespace {

// n's decimal digits, the last first; gives how many.
std::size_t digits_of(unsigned long long n, char (&digits)[20]) {
    std::size_t count = 0;
    do
        digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    return count;
}

} // namespace

void make_anchor(scanner &s) {
    char digits[20];
    const std::size_t count = digits_of(s.line, digits);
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
    put("\" tabindex=\"-1\" aria-hidden=\"true\"");
    // Past what a browser's counter holds, the anchor carries its number.
    if (s.line > most_counted) {
        put(" data-n=\"");
        put_number();
        put("\"");
    }
    put("></a>");
    s.anchor_length = length;
    s.digit_count = count;
}

namespace {

// A block's count: the numbers go on from before, the line before its
// first, in a column as wide as the widest number that the block can show.
bool put_block_count(scanner &s, unsigned long long before) {
    char digits[20];
    char widest[20];
    char dummy[20];
    // A count that a browser's counter cannot hold starts nothing: the
    // anchors past it carry their numbers.
    std::size_t holes[2] = {digits_of(digits_of(before + lines_per_block, dummy), widest),
                            digits_of(before <= most_counted ? before : 0, digits)};
    const char *filling[2] = {widest, digits};
    const char *text = s.block_count;
    for (int hole = 0; hole < 2; ++hole) {
        const char *at = std::strchr(text, '#');
        const std::size_t length = static_cast<std::size_t>(at - text);
        if (write_run(text, length, s.out) != length)
            return false;
        for (std::size_t k = holes[hole]; k > 0; --k)
            if (write_byte(filling[hole][k - 1], s.out) == EOF)
                return false;
        text = at + 1;
    }
    return write_text(text, s.out) != EOF;
}

// The end of a block of lines and the start of the next.
bool put_block_edge(scanner &s) {
    s.block_lines = 0;
    return write_text(s.block_edge, s.out) != EOF && put_block_count(s, s.line);
}

} // namespace

void say_binary(scanner &s) {
    s.binary_said = true;
    decode_note note = {};
    note.kind = NOTE_BINARY;
    note.line = s.anchors ? s.line - s.first_line + 1 : s.lines_seen + 1;
    add_note(s.in->decoding.report, note);
}

bool put_mark(scanner &s, int c, text_place place) {
    // Warnings count the file's lines from 1, whatever the page's numbers.
    const unsigned long long line = s.anchors ? s.line - s.first_line + 1 : s.lines_seen + 1;
    if (c == MARK_STRETCH)
        return put_stretch(*s.in, place, line, s.out);
    return put_decoded_mark(*s.in, c, line, s.out);
}

bool put_anchor(scanner &s) {
    bool chosen = false;
    for (std::size_t i = 0; i < s.chosen_count && !chosen; ++i)
        chosen = s.line >= s.chosen[i].first && s.line <= s.chosen[i].last;
    // The caller's ranges come in order: one look a line.
    while (s.classed_next < s.classed_count && s.classed[s.classed_next].last < s.line)
        ++s.classed_next;
    const bool classed =
        s.classed_next < s.classed_count && s.classed[s.classed_next].first <= s.line;
    if (!chosen && !classed)
        return put_run(s.anchor, s.anchor_length, s.out);
    // After the quote that ends the href.
    const std::size_t at = s.second_number + s.digit_count + 1;
    return put_run(s.anchor, at, s.out) && put_text(" class=\"", s.out) &&
           (!chosen || put_text(classed ? "chosen " : "chosen", s.out)) &&
           (!classed || put_text(s.line_class, s.out)) && put_text("\"", s.out) &&
           put_run(s.anchor + at, s.anchor_length - at, s.out);
}

namespace {

bool put_next_anchor(scanner &s) {
    ++s.line;
    char *first = s.anchor + s.first_number;
    char *second = s.anchor + s.second_number;
    std::size_t i = s.digit_count;
    while (i > 0 && first[i - 1] == '9') {
        first[i - 1] = second[i - 1] = '0';
        --i;
    }
    if (i > 0 && s.line <= most_counted)
        second[i - 1] = ++first[i - 1];
    else
        make_anchor(s);
    if (!s.marked_lines)
        return put_run(s.anchor, s.anchor_length, s.out);
    return put_anchor(s);
}

} // namespace

namespace {

// Any line end but the common one.
MORVEL_NOINLINE int put_other_line_end(scanner &s, int c, const mark_tags *open) {
    sink *const out = s.out;
    bool lone_cr = false;
    bool cr_lf = false;
    if (c == '\r') {
        c = read_byte(*s.in);
        // CR LF: the CR stays on the line, as text of the mark that is open,
        // but where the mark closes: then it closes before the CR, which
        // a host or a browser would take for a line end of its own.
        if (c == '\n') {
            cr_lf = true;
        } else if (s.lines) {
            ++s.lines_seen; // a line to the compiler, and to warnings
            return put_text(cr_picture, out) ? c : WRITE_FAILED;
        } else {
            lone_cr = true; // c is the next line's first byte
        }
    }
    // In lines, in lines that wrap, each in an element of its own, and
    // where a block of lines ends, the mark that is open is closed before
    // the line end and opened again after it.
    if (!s.anchors)
        ++s.lines_seen;
    const bool edge = s.block_edge != nullptr && ++s.block_lines == lines_per_block;
    const bool closes = open != nullptr && (s.lines || edge || s.line_open != nullptr);
    if (closes && !put_tag(open->close, out))
        return WRITE_FAILED;
    if (cr_lf && write_byte('\r', out) == EOF)
        return WRITE_FAILED;
    // A line's element ends before its line end, which stands between the
    // elements: so the text of the block is the source's, line for line.
    if (s.line_open != nullptr && write_text(s.line_close, out) == EOF)
        return WRITE_FAILED;
    if (write_byte(lone_cr ? '\r' : '\n', out) == EOF)
        return WRITE_FAILED;
    s.line_element_open = false;
    if (!lone_cr)
        c = read_byte(*s.in);
    if (c == EOF) {
        s.mark_closed = closes;
        return c;
    }
    if (edge && !put_block_edge(s))
        return WRITE_FAILED;
    if (s.line_open != nullptr && write_text(s.line_open, out) == EOF)
        return WRITE_FAILED;
    s.line_element_open = s.line_open != nullptr;
    if (s.anchors && !put_next_anchor(s))
        return WRITE_FAILED;
    return !closes || put_tag(open->open, out) ? c : WRITE_FAILED;
}

} // namespace

int put_line_end(scanner &s, int c, const mark_tags *open) {
    // The common line end: a line feed in no mark, not a block's last, where
    // lines have no elements of their own.
    if (c == '\n' && open == nullptr && s.plain_ends && s.block_lines + 1 != lines_per_block) {
        ++s.block_lines;
        if (write_byte('\n', s.out) == EOF)
            return WRITE_FAILED;
        c = read_byte(*s.in);
        return c == EOF || !s.anchors || put_next_anchor(s) ? c : WRITE_FAILED;
    }
    return put_other_line_end(s, c, open);
}

bool start_scan(scanner &s, source &in, sink &out, const scan_choices &choices, bool anchors) {
    s.in = &in;
    s.anchors = anchors && !choices.lines;
    s.id_prefix = choices.id_prefix;
    s.out = &out;
    s.errors = {0, 0};
    s.lines = choices.lines;
    s.mark_closed = false;
    s.block_edge = s.anchors ? choices.block_edge : nullptr;
    s.block_count = choices.block_count;
    s.block_lines = 0;
    s.chosen = choices.chosen;
    s.chosen_count = choices.chosen_count;
    s.classed = choices.classed;
    s.classed_count = choices.line_class != nullptr ? choices.classed_count : 0;
    s.classed_next = 0;
    s.line_class = choices.line_class;
    s.marked_lines = s.chosen_count != 0 || s.classed_count != 0;
    s.line_open = s.anchors ? choices.line_open : nullptr;
    s.line_close = choices.line_close;
    s.plain_ends = !s.lines && s.line_open == nullptr;
    s.binary_said = false;
    s.after_literal = false;
    s.after_string = false;
    s.export_first = false;
    s.line_start = true;
    s.line = choices.first_line != 0 ? choices.first_line : 1;
    s.first_line = s.line;
    s.lines_seen = 0;
    s.next_byte = read_byte(in);
    make_anchor(s);
    // The first block, as every other.
    if (s.block_edge != nullptr && !put_block_count(s, s.line - 1)) {
        s.errors.write_error = out.error != 0 ? out.error : EIO;
        return false;
    }
    s.line_element_open = s.next_byte != EOF && s.line_open != nullptr;
    if (s.line_element_open && write_text(s.line_open, &out) == EOF) {
        s.errors.write_error = out.error != 0 ? out.error : EIO;
        return false;
    }
    if (s.next_byte != EOF && s.anchors && !put_anchor(s)) {
        s.errors.write_error = out.error != 0 ? out.error : EIO;
        return false;
    }
    return true;
}

} // namespace morvel
