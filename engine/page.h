#ifndef MORVEL_PAGE_H
#define MORVEL_PAGE_H

#include <cstdio>

#include "engine/scan.h"
#include "profiles/markup_profile.h"

// What a run chooses of its page where the profile's head has parts for it;
// a head without parts is written as it stands.
struct page_choices {
    const char *title;     // escaped on the page; null: the profile's own
    const char *id_prefix; // before the L of each line anchor's id
    unsigned tab_size;     // 0: the profile's own
    bool fragment;         // the code block alone, for a page of the user's own
};

constexpr page_choices default_choices = {nullptr, "", 0, false};

// Writes one whole page, or the code block alone, for the source text on in;
// after a read error the page is still completed. Stops at the first failed
// write.
stream_errors write_page(const markup_profile &profile, const page_choices &choices, std::FILE *in,
                         std::FILE *out);

inline stream_errors write_page(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    return write_page(profile, default_choices, in, out);
}

// Writes the style sheet of a head with parts, with the given tab width (0:
// the profile's own). Gives the errno of a failed write, or 0.
int write_style_sheet(const markup_profile &profile, unsigned tab_size, std::FILE *out);

#endif
