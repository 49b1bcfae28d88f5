#ifndef MORVEL_SCAN_PARTS_H
#define MORVEL_SCAN_PARTS_H

// What the scanner's two sets of loops share: the scan's state, the writes
// that stop at the first failure, and the line anchors. Only the scanner's
// own files include this.

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/escape.h"
#include "engine/keywords.h"
#include "engine/scan.h"
#include "engine/stdio_calls.h"

enum : int {
    SCAN_CODE,       // ordinary source text
    SCAN_COMMENT,    // inside a block comment
    SCAN_STRING,     // inside a string literal
    SCAN_RAW_STRING, // just after the quote that may open a raw string
    SCAN_CHAR,       // inside a character literal
    SCAN_END,        // not a kind of text: the input is over
    SCAN_FAILED,     // nor this: a write failed
};

// Indexed by what getc gives plus one, so that EOF has a class too.
constexpr std::size_t class_count = 257;

// Given where a write failed; no byte of input has this value.
constexpr int WRITE_FAILED = EOF - 1;
// The next state has no byte in hand and reads its first.
constexpr int NO_BYTE = EOF - 2;

// The longest raw string delimiter, and the longest raw string prefix (u8R).
constexpr std::size_t longest_delimiter = 16;
constexpr std::size_t longest_raw_prefix = 3;

// An id prefix's most bytes, as the page's options allow.
constexpr std::size_t longest_id_prefix = 32;

// A profile's tag with its length, measured once per page.
struct measured_tag {
    const char *text;
    std::size_t length;
};

inline measured_tag measure(const char *text) { return {text, std::strlen(text)}; }

// Where one page's scan is; local to one call of scan_source.
struct scanner {
    std::FILE *in;
    std::FILE *out;
    stream_errors errors;
    int previous_char;
    int next_byte; // the byte in hand for the next state, or NO_BYTE
    unsigned long long line;
    // The line's anchor, <a id="PLN" href="#PLN"></a>: room for a prefix
    // of the longest kind twice and a 20-digit number twice.
    char anchor[2 * (longest_id_prefix + 20) + 32];
    std::size_t anchor_length;
    std::size_t digit_count;                 // of N
    bool line_start;                         // nothing but blanks and comments yet on this line
    const char *id_prefix;                   // before the L of each anchor's id
    std::size_t first_number, second_number; // where N stands
};

// Every write below gives false when it failed, and its caller stops there:
// the first failed write ends the scan, so nothing is written after it.
inline bool put_run(const char *bytes, std::size_t length, std::FILE *out) {
    return write_run(bytes, length, out) == length;
}

inline bool put_tag(const measured_tag &tag, std::FILE *out) {
    return tag.length == 0 || put_run(tag.text, tag.length, out);
}

using escapes = std::array<const char *, 256>;

inline bool put_escaped_run(const escapes &table, const char *bytes, std::size_t length,
                            std::FILE *out) {
    for (std::size_t i = 0; i < length; ++i)
        if (!put_escaped(table, static_cast<unsigned char>(bytes[i]), out))
            return false;
    return true;
}

// How much of a word that starts with b is held back, as it may still be
// one of those words (and so also u8, u, U or L, which they start with).
inline std::size_t raw_prefix_hold(int b) {
    switch (b) {
    case 'R':
        return 1; // R
    case 'L':
    case 'U':
        return 2; // LR, UR
    case 'u':
        return longest_raw_prefix; // uR, u8R
    default:
        return 0;
    }
}

// R, LR, uR, UR or u8R: the words that may open a raw string.
inline bool is_raw_prefix(const char *word, std::size_t length) {
    switch (length) {
    case 1:
        return word[0] == 'R';
    case 2:
        return (word[0] == 'L' || word[0] == 'u' || word[0] == 'U') && word[1] == 'R';
    case 3:
        return word[0] == 'u' && word[1] == '8' && word[2] == 'R';
    default:
        return false;
    }
}

// Called where the input ends, before anything more is written, so that a
// read error's reason is the failed read's own and not a later write's.
inline void note_end_of_input(scanner &s) {
    if (s.errors.read_error == 0 && std::ferror(s.in))
        s.errors.read_error = failure_reason();
}

// Writes out line s.line's anchor whole, at the start and where the number
// grows a digit; in between, counting the lines changes its digits in place.
void make_anchor(scanner &s);

// After a line feed has been written: the next byte, and before it the next
// line's anchor where lines are numbered and more input follows. Gives EOF
// or WRITE_FAILED too. Out of line: it runs once a line, and inlined it
// would crowd the registers of the loops that call it.
int next_line(bool line_anchors, scanner &s);

// Sets s up for a page and writes the first line's anchor where lines are
// numbered and there is input; false when that write failed.
inline bool start_scan(scanner &s, std::FILE *in, std::FILE *out, bool line_anchors,
                       const char *id_prefix) {
    s.in = in;
    s.id_prefix = id_prefix;
    s.out = out;
    s.errors = {0, 0};
    s.previous_char = 0;
    s.line_start = true;
    s.line = 1;
    s.next_byte = read_byte(in);
    make_anchor(s);
    if (s.next_byte != EOF && line_anchors && !put_run(s.anchor, s.anchor_length, out)) {
        s.errors.write_error = failure_reason();
        return false;
    }
    return true;
}

// A keyword goes out in one write, tags and word together, since a call into
// stdio costs more than the bytes. Tags too long for the buffer go apart.
constexpr std::size_t tag_room = 64;

inline bool put_keyword(const measured_tag &open, const measured_tag &close, const scanner &s,
                        const char *word, std::size_t length) {
    if (open.length > tag_room || close.length > tag_room)
        return put_tag(open, s.out) && put_run(word, length, s.out) && put_tag(close, s.out);
    char marked[tag_room + longest_keyword + tag_room];
    std::memcpy(marked, open.text, open.length);
    std::memcpy(marked + open.length, word, length);
    std::memcpy(marked + open.length + length, close.text, close.length);
    return put_run(marked, open.length + length + close.length, s.out);
}

// After the quote of R" (or LR", uR", UR", u8R"), which is out: a delimiter
// and "(" make a raw string, which ends at the first ")", delimiter, quote;
// anything else makes an ordinary string, and the bytes looked at are its
// first (the one that ended them left in s.next_byte).
int scan_raw_string(const escapes &table, const measured_tag &string_close, bool line_anchors,
                    scanner &s, int c);

// The scan of a profile that keeps the older rules; its lines' anchors, if
// it numbers them, have no id prefix.
stream_errors scan_older(const markup_profile &profile, std::FILE *in, std::FILE *out);

// The scan of a profile that reads every token as the compiler does.
stream_errors scan_tokens(const markup_profile &profile, const char *id_prefix, std::FILE *in,
                          std::FILE *out);

#endif
