#ifndef MORVEL_SOURCE_H
#define MORVEL_SOURCE_H

#include <cstddef>
#include <cstdio>

// The text that the token scanner reads: the input's bytes through a buffer
// of our own, refilled a block at a time, so that what a run changes in the
// text (tabs replaced by spaces) is done off the scanner's path, and so that
// the scanner may look a bounded way ahead before it decides.

constexpr std::size_t source_block = 4096;
constexpr unsigned most_tab_columns = 16;
// How far ahead of the next byte the scanner may look.
constexpr std::size_t source_lookahead = 8192;

struct source {
    const unsigned char *next;
    const unsigned char *end;
    std::FILE *file;
    int read_error;     // the errno of the read that failed, or 0
    bool ended;         // nothing more comes from file
    unsigned tab_width; // tabs become spaces to the next multiple; 0: tabs stay
    unsigned column;    // where the next character stands, modulo tab_width
    unsigned char block[source_block];
    // What is left to read of the last blocks, and a block whose every byte
    // may have become a tab's spaces.
    unsigned char text[source_lookahead + source_block * most_tab_columns];
};

void start_source(source &in, std::FILE *file, unsigned tab_width);

// Reads on until count bytes, at most source_lookahead, stand from next on,
// or the input is over; false when fewer than count are left.
bool fill_source(source &in, std::size_t count);

inline int refill_source(source &in) { return fill_source(in, 1) ? *in.next++ : EOF; }

inline int read_byte(source &in) { return in.next != in.end ? *in.next++ : refill_source(in); }

// The byte ahead bytes after the next one (0: the next), or EOF; reads nothing.
inline int peek_byte(source &in, std::size_t ahead) {
    if (static_cast<std::size_t>(in.end - in.next) > ahead || fill_source(in, ahead + 1))
        return in.next[ahead];
    return EOF;
}

// The byte k places on from c, the one in hand: c itself at 0.
inline int byte_ahead(source &in, int c, std::size_t k) {
    return k == 0 ? c : peek_byte(in, k - 1);
}

#endif
