#ifndef MORVEL_API_NAMES_H
#define MORVEL_API_NAMES_H

#include <cstddef>
#include <cstdint>

namespace morvel {

// The names and punctuators of the code that a page shows unmarked: the
// text outside comments, literals, numbers, header names, keywords and
// directive names, read a character at a time as the compiler reads it
// (a name goes on over line splices and universal character names, and
// over every character from U+0080 up but the Unicode spaces; punctuators
// by the longest that fits). Each span is told, in the order of its start,
// to found(context, kind, start) when it starts and closed(context) when
// it ends; places count characters as the page shows them.

// What a character of the page is, besides its code point.
enum : unsigned char {
    SHOWN_TEXT,    // itself
    SHOWN_CONTROL, // a control's span that names its character (a page may not hold it)
    SHOWN_OTHER,   // a control picture, or bad bytes' U+FFFD
};

enum : unsigned char { CODE_NAME_SPAN, CODE_PUNCTUATION_SPAN };

struct code_reader {
    void (*found)(void *context, unsigned kind, unsigned long long start);
    void (*closed)(void *context, unsigned long long end);
    void *context;
    bool c_rules;
    unsigned char state;
    // A backslash waiting to be read as a splice, a universal character
    // name or neither; whether a name was open before it.
    unsigned long long backslash_at;
    bool name_before;
    // Splices after a name: it goes on only where a name's character follows
    // them, and else ends before the first of them.
    bool after_splice;
    unsigned long long splice_from;
    // A universal character name's characters after its backslash, to be
    // read again where they turn out to be none.
    unsigned digits_left; // 0 for \u{...}
    std::uint32_t value;
    unsigned char kept[16];
    unsigned long long kept_at[16];
    std::size_t kept_count;
    // Right after a string or character literal (C++): a name there that
    // the compiler takes for the literal's suffix ("_" or a character from
    // U+0080 first, or after a string a standard one: "x"sv) is none of the
    // code's. literal_end is where the literal ended (-1: none).
    unsigned long long literal_end;
    bool literal_string;
    bool after_literal_splice; // splices after it: it ends where they do
    bool silent;               // the name open is a suffix: nothing is told of it
    bool undecided;            // it may be a standard suffix: its start is told later
    unsigned long long name_start;
    char first[4];
    std::size_t first_length;
    // A punctuator's characters so far, to be told the longest that fits.
    char punctuation[4];
    unsigned long long punctuation_at;
    std::size_t punctuation_length;
};

// The character cp at place at, shown as how says.
void read_code_character(code_reader &r, std::uint32_t cp, unsigned how, unsigned long long at);

// The code text stops at place at (a mark opens, the text ends): what is
// open ends, what waits is read.
void end_code_text(code_reader &r, unsigned long long at);

} // namespace morvel

#endif
