#ifndef MORVEL_API_OPTIONS_H
#define MORVEL_API_OPTIONS_H

#include <cstddef>

#include "api/morvel.h"
#include "page/links.h"
#include "page/page.h"
#include "profiles/markup_profile.h"

namespace morvel {

// The marked lines that one run may ask for.
constexpr std::size_t most_ranges = 256;

// A run's choices as the page writer takes them, with the room they need.
struct choices_of_run {
    page_choices page;
    const markup_profile *profile;
    line_range ranges[most_ranges];
    const text_link *links;
    std::size_t link_count;
};

// "3", "7-9", "3,7-9,12": numbers from 1, each range in order; the count
// of ranges, or 0 for a list that cannot be read.
std::size_t line_ranges_of(const char *text, line_range (&chosen_lines)[most_ranges]);

// MORVEL_OK and the choices, or the code of the first bad one.
int check_options(const morvel_options &options, choices_of_run &run);

} // namespace morvel

#endif
