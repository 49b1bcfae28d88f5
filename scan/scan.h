#ifndef MORVEL_SCAN_H
#define MORVEL_SCAN_H

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "decode/decode.h"
#include "decode/source.h"
#include "page/sink.h"
#include "profiles/markup_profile.h"

namespace morvel {

// The first failure on each stream of a run, as its errno; 0 for none.
struct stream_errors {
    int read_error;
    int write_error;
};

// The errno of the stdio call that has just failed; EIO where it left none.
inline int failure_reason() { return errno != 0 ? errno : EIO; }

// Lines first to last, both included.
struct line_range {
    unsigned long long first;
    unsigned long long last;
};

// A caller's range of lines, as the interface gives it.
struct class_range {
    unsigned long first;
    unsigned long last;
};

// What a run chooses of the code itself, where the profile reads every
// token as the compiler does.
struct scan_choices {
    const char *id_prefix; // before the L of each line anchor's id
    // Each line closes the marks it opened and opens them again on the
    // next, for hosts that put each line in an element of its own; no
    // line anchors, and a carriage return that ends no line is shown.
    bool lines;
    unsigned replace_tabs;    // tabs become spaces to the next multiple; 0: tabs stay
    unsigned long first_line; // the first line's number; 0: 1
    // Where lines are numbered, every so many lines go in a block of their
    // own: the text between two blocks, and the count that starts each (its
    // first # the digits of the widest number the block can show, its second
    // the number of the line before its first). Null: one block.
    const char *block_edge;
    const char *block_count;
    // Each line in an element of its own, for lines that wrap: its start
    // and end; null: none. Marks are closed and opened again around them.
    const char *line_open;
    const char *line_close;
    // The lines chosen to stand out, as numbered: their anchors carry the
    // class "chosen".
    const line_range *chosen;
    std::size_t chosen_count;
    decode_choices decoding; // how the input's bytes become text
    // Lines whose anchors carry line_class (a site's: the lines that its
    // configuration leaves out), in order and apart; none where null.
    const class_range *classed = nullptr;
    std::size_t classed_count = 0;
    const char *line_class = nullptr;
};

// Writes the body of the page: the source text from in, escaped, with the
// profile's tags around keywords and comments, and around the other tokens
// and at the start of lines. A read error ends the input as end of file
// does. The first failed write ends the scan: nothing more is read or
// written. The profile reads every token as the compiler does.
stream_errors scan_source(const markup_profile &profile, const scan_choices &choices,
                          page_reader in, sink &out);

// The same for a profile of the older rules, which reads and writes stdio.
stream_errors scan_older_source(const markup_profile &profile, std::FILE *in, std::FILE *out);

} // namespace morvel

#endif
