#ifndef MORVEL_PAGE_LINKS_H
#define MORVEL_PAGE_LINKS_H

#include <cstddef>

#include "page/sink.h"

namespace morvel {

// A link around a span of the code's text, in the characters that the
// page shows (as the token collector counts them).
struct text_link {
    std::size_t start;
    std::size_t length;
    const char *href;
};

// Put between the page writer and the run's writer: the page is read as it
// passes, its characters inside <code> counted, and each link's <a href>
// written before its first character and </a> after its last. A link that
// markup would cut (a line's anchor inside a spliced name, a control's
// mark) ends before that markup, so that every element stays balanced; one
// whose first character is no plain text is left out.
struct link_filter {
    page_writer next;
    const text_link *links;
    std::size_t count;
    std::size_t at_link; // the next link to open, or the open one
    bool open;
    bool in_code;
    unsigned char state;
    unsigned long long at; // characters of the code shown so far
    char markup[24];
    std::size_t markup_length;
    int error;
    std::size_t used;
    char bytes[sink_size];
};

void start_link_filter(link_filter &f, page_writer next, const text_link *links, std::size_t count);

// The writer to hand the page writer.
int write_through_links(void *context, const char *bytes, std::size_t length);

// What is held goes on; 0, or what the next writer gave when it stopped.
int finish_link_filter(link_filter &f);

// Links in order of their starts, apart, none empty, each with an href.
bool links_in_order(const text_link *links, std::size_t count);

} // namespace morvel

#endif
