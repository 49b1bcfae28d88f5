#ifndef MORVEL_SCAN_H
#define MORVEL_SCAN_H

#include <cstdio>

#include "profiles/markup_profile.h"

// Writes the body of the page: the source text from in, escaped, with the
// profile's tags around keywords and comments. Returns the errno of a read
// error, which ends the input like end of file does, or 0.
int scan_source(const markup_profile &profile, std::FILE *in, std::FILE *out);

#endif
