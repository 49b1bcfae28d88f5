#ifndef MORVEL_PAGE_H
#define MORVEL_PAGE_H

#include <cstdio>

#include "engine/scan.h"
#include "profiles/markup_profile.h"

// Writes one whole page for the source text on in; after a read error the
// page is still completed. Stops at the first failed write.
stream_errors write_page(const markup_profile &profile, std::FILE *in, std::FILE *out);

#endif
