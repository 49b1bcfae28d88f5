#ifndef MORVEL_SCAN_PARTS_H
#define MORVEL_SCAN_PARTS_H

// What the scanner's two sets of loops share, the writes that stop at the
// first failure, and the token loops' state and line ends. Only the
// scanner's own files include this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "decode/source.h"
#include "page/escape.h"
#include "page/sink.h"
#include "platform/stdio_calls.h"
#include "scan/keywords.h"
#include "scan/scan.h"

namespace morvel {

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

// A mark's two tags, for the line ends that close it and open it again.
struct mark_tags {
    measured_tag open;
    measured_tag close;
};

// The room for a tag that goes out in one write with its keyword.
constexpr std::size_t tag_room = 64;

// Where one page's token scan is; local to one call of scan_tokens.
struct scanner {
    source *in;
    sink *out;
    stream_errors errors;
    int next_byte; // the byte in hand for the next state, or NO_BYTE
    bool lines;    // each line closes what it opened, and no anchors
    bool anchors;  // an anchor starts each line
    // The input ended right after a line end that closed a mark.
    bool mark_closed;
    const char *block_edge; // between blocks of lines, up to the count's start; null: no blocks
    const char *block_count;
    unsigned block_lines; // lines ended in the block so far
    const line_range *chosen;
    std::size_t chosen_count;
    const class_range *classed; // lines of the caller's class, and the next to reach
    std::size_t classed_count;
    std::size_t classed_next;
    const char *line_class;
    bool marked_lines;     // chosen or classed lines: anchors are looked at, one by one
    const char *line_open; // each line's element, where lines wrap; null: none
    const char *line_close;
    bool line_element_open; // the last line's element waits for its end
    bool plain_ends;        // line ends need no element or mark closed, but at a block's end
    bool binary_said;       // a NUL byte was named
    // A keyword's open tag, once a page, with room for the word and its
    // close after it: one write a keyword, and one copy fewer.
    char keyword[tag_room + longest_keyword + tag_room];
    std::size_t keyword_open_length; // 0: the tags are too long for the room
    bool after_literal;      // a literal has just closed: a name right after it may be its suffix
    bool after_string;       // and it was a string
    bool export_first;       // export opened the line, and its import or module comes next
    unsigned long long line; // the number of this line, where anchors count
    unsigned long long first_line; // the first line's number
    unsigned long long lines_seen; // lines before this one, where no anchors count
    // The line's anchor, <a id="PLN" href="#PLN" tabindex="-1"
    // aria-hidden="true"></a>: room for a prefix of the longest kind twice,
    // a 20-digit number three times (past a counter's reach, data-n="N"
    // too) and the rest.
    char anchor[2 * (longest_id_prefix + 20) + 20 + 96];
    std::size_t anchor_length;
    std::size_t digit_count;                 // of N
    bool line_start;                         // nothing but blanks and comments yet on this line
    const char *id_prefix;                   // before the L of each anchor's id
    std::size_t first_number, second_number; // where N stands
};

// Every write below gives false when it failed, and its caller stops there:
// the first failed write ends the scan, so nothing is written after it.
// (out a FILE for the older loops, a sink for the token loops).
template <typename Out> inline bool put_run(const char *bytes, std::size_t length, Out out) {
    return write_run(bytes, length, out) == length;
}

template <typename Out> inline bool put_tag(const measured_tag &tag, Out out) {
    return tag.length == 0 || put_run(tag.text, tag.length, out);
}

using escapes = std::array<const char *, 256>;

template <typename Out>
inline bool put_escaped_run(const escapes &table, const char *bytes, std::size_t length, Out out) {
    for (std::size_t i = 0; i < length; ++i)
        if (!put_escaped(table, static_cast<unsigned char>(bytes[i]), out))
            return false;
    return true;
}

// A byte of the text as the page shows it, escaped; a decoder's marker as
// the span of what it stands for.
// place: where c stands, as the compiler reads the text.
bool put_mark(scanner &s, int c, text_place place);

// Says once that the input holds a NUL byte, as no source does: a binary
// file (an object file named .cpp) shown as text.
void say_binary(scanner &s);

inline bool put_kept(scanner &s, int c, text_place place = IN_CODE) {
    if (is_decoded_mark(c))
        return put_mark(s, c, place);
    if (c == 0 && !s.binary_said)
        say_binary(s);
    return put_escaped(token_escape_table, c, s.out);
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

// Makes line s.line's anchor whole, at the start and where the number grows
// a digit; in between, counting the lines changes its digits in place.
void make_anchor(scanner &s);

// Writes the anchor of line s.line, with its class where the line is chosen.
bool put_anchor(scanner &s);

// Lines go in blocks of this many, each of which a browser may leave
// unpainted while it is out of view.
constexpr unsigned lines_per_block = 1000;

// The largest number that browsers' counters hold (a signed 32-bit one).
constexpr unsigned long long most_counted = 2147483647;

// The picture of a carriage return that ends no line where lines are
// written one by one: U+240D.
constexpr const char cr_picture[] = "\xE2\x90\x8D";

// At a line's end: c, its line feed or carriage return, is read and not
// yet written. Writes the line end and gives the byte after it (or EOF, or
// WRITE_FAILED). A lone CR and CR LF end a line as LF does; before the next
// line comes its anchor where lines are numbered. In lines, the mark open
// (null: none) is closed before the line feed and opened again after it,
// and a lone CR is shown as its picture. Out of line: it runs once a line,
// and inlined it would crowd the registers of the loops that call it.
int put_line_end(scanner &s, int c, const mark_tags *open);

// Sets s up for a page and writes the first line's anchor where lines are
// numbered and there is input; false when that write failed.
bool start_scan(scanner &s, source &in, sink &out, const scan_choices &choices, bool anchors);

// A keyword goes out in one write, tags and word together, since a call into
// stdio costs more than the bytes. Tags too long for the buffer go apart.

template <typename Out>
inline bool put_keyword(const measured_tag &open, const measured_tag &close, Out out,
                        const char *word, std::size_t length) {
    if (open.length > tag_room || close.length > tag_room)
        return put_tag(open, out) && put_run(word, length, out) && put_tag(close, out);
    char marked[tag_room + longest_keyword + tag_room];
    std::memcpy(marked, open.text, open.length);
    std::memcpy(marked + open.length, word, length);
    std::memcpy(marked + open.length + length, close.text, close.length);
    return put_run(marked, open.length + length + close.length, out);
}

// After the quote of R" (or LR", uR", UR", u8R"), which is out: a delimiter
// and "(" make a raw string, which ends at the first ")", delimiter, quote;
// anything else makes an ordinary string, and the bytes looked at are its
// first (the one that ended them left in s.next_byte).
int scan_raw_string(const mark_tags &string, scanner &s, int c);

// What a character from U+0080 up, or a universal character name, is to a
// name: its bytes (0: c starts no such thing), whether it goes on with a
// name or number, and whether it may start a name.
struct name_char {
    std::size_t length;
    bool goes_on;
    bool starts;
};

// At the byte at places on from c, the byte in hand (0: c itself), a byte
// from 0x80 up or a backslash, and the bytes after it, which are looked at
// and not read; by C's rules or C++'s.
name_char look_at_name_char(source &in, int c, std::size_t at, bool c_rules);

// Whether the character cp, from U+0080 up, may start a name.
bool is_name_start(std::uint32_t cp, bool c_rules);

// The Unicode spaces, which end a name as blanks do.
bool is_unicode_space(std::uint32_t cp);

// A hex digit's value, or -1.
int hex_value(int b);

// Whether a universal character name's value may be part of a name.
bool is_name_value(std::uint32_t cp);

// The suffixes that the standard library gives string literals: "x"sv.
bool is_standard_suffix(const char *name, std::size_t length);

// Writes c and the length - 1 bytes after it, which it reads.
bool put_name_char(scanner &s, int c, std::size_t length);

// The blanks that may stand between a splice's backslash and its line end,
// as between tokens.
inline bool is_splice_blank(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// How far a word held back, or a token, may look past the line splices
// in it: a keyword's bytes and at least 4 KiB of splices.
constexpr std::size_t most_spliced = 4096 + longest_keyword;

// The bytes of the one line splice that starts k places on from c (c at
// 0): a backslash, the blanks before a line end, and the line end; 0 where
// none starts there, or where it would end past most_spliced from k.
std::size_t splice_at(source &in, int c, std::size_t k);

// The bytes of the line splices in a row from k on, as far as most_spliced
// from k; 0 where none starts there.
std::size_t splices_at(source &in, int c, std::size_t k);

// import, module and export: the words that may open a module or import line.
bool is_module_word(const char *word, std::size_t length);

// At the start of a logical line (C++), after one of those words, the byte
// at places on from c, the byte in hand, the one after it: whether the word opens a module or
// import line, as the preprocessing grammar has it; for export, whether such a line follows. Reads
// nothing: it looks ahead.
bool opens_module_line(source &in, const char *word, std::size_t length, int c, std::size_t at = 0);

// The scan of a profile that keeps the older rules.
stream_errors scan_older(const markup_profile &profile, std::FILE *in, std::FILE *out);

// The scan of a profile that reads every token as the compiler does.
stream_errors scan_tokens(const markup_profile &profile, const scan_choices &choices,
                          page_reader in, sink &out);

} // namespace morvel

#endif
