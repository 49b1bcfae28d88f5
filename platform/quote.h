#ifndef MORVEL_QUOTE_H
#define MORVEL_QUOTE_H

#include <cstddef>

// A name or an option's value as standard error shows it: control
// characters, the bidirectional ones and bytes that are no UTF-8 written as
// escapes (\n, \033, \xff, \u202e), as GNU tools quote names, so that no
// file name can move the terminal's cursor, retitle it or forge a line.

namespace morvel {

// Writes the quoted name into out, which holds room bytes, cut short where
// it would not fit; gives out.
const char *quote_name(const char *name, char *out, std::size_t room);

// Room for a name of 4096 bytes, each of which may take four.
struct quoted_name {
    char text[4 * 4096 + 1];
};
const char *quote_name(const char *name, quoted_name &out);

} // namespace morvel

#endif
