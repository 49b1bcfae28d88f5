#ifndef MORVEL_PAGE_H
#define MORVEL_PAGE_H

#include <cstdio>

#include "profiles/markup_profile.h"

// Writes one whole page for the source text on in. Returns the errno of a
// read error on in, or 0; the page is complete either way.
int write_page(const markup_profile &profile, std::FILE *in, std::FILE *out);

#endif
