#ifndef MORVEL_SOURCE_H
#define MORVEL_SOURCE_H

#include <cstddef>
#include <cstdio>

// The text that the token scanner reads: the input's bytes through a buffer
// of our own, refilled a block at a time, so that what a run changes in the
// text (tabs replaced by spaces) is done off the scanner's path.

constexpr std::size_t source_block = 4096;
constexpr unsigned most_tab_columns = 16;

struct source {
    const unsigned char *next;
    const unsigned char *end;
    std::FILE *file;
    int read_error;     // the errno of the read that failed, or 0
    bool ended;         // nothing more comes from file
    unsigned tab_width; // tabs become spaces to the next multiple; 0: tabs stay
    unsigned column;    // where the next character stands, modulo tab_width
    unsigned char block[source_block];
    // Each byte of a block becomes at most a tab's spaces.
    unsigned char text[source_block * most_tab_columns];
};

void start_source(source &in, std::FILE *file, unsigned tab_width);

// The next block's first byte, or EOF once the input is over or unreadable.
int refill_source(source &in);

inline int read_byte(source &in) { return in.next != in.end ? *in.next++ : refill_source(in); }

#endif
