#ifndef MORVEL_PAGE_H
#define MORVEL_PAGE_H

#include <cstdio>

#include "profiles/markup_profile.h"
#include "scan/scan.h"

namespace morvel {

enum color_scheme : unsigned char {
    SCHEME_AUTO, // both, as the reader's system prefers
    SCHEME_LIGHT,
    SCHEME_DARK,
};

// What a run chooses of its page where the profile's head has parts for it;
// a head without parts is written as it stands.
struct page_choices {
    const char *title;     // escaped on the page; null: the profile's own
    const char *id_prefix; // before the L of each line anchor's id
    unsigned tab_size;     // 0: the profile's own
    bool fragment;         // the code block alone, for a page of the user's own
    bool lines;            // the code's lines alone, each closed on its own
    unsigned replace_tabs; // tabs become spaces to the next multiple; 0: tabs stay
    color_scheme scheme;
    const char *scope;        // what stands for the block in the sheet's rules; null: pre.code
    const char *lang;         // the page's language tag; null: the profile's own
    unsigned long first_line; // the first line's number; 0: 1
    const line_range *chosen; // the lines that stand out, as numbered
    std::size_t chosen_count;
    bool wrap; // long lines wrap at the block's width instead of scrolling
    decode_choices decoding;
    const class_range *classed = nullptr; // lines whose anchors carry line_class
    std::size_t classed_count = 0;
    const char *line_class = nullptr;
};

constexpr page_choices default_choices = {
    nullptr, "",      0, false,   false, 0,     SCHEME_AUTO,
    nullptr, nullptr, 0, nullptr, 0,     false, {ENCODING_UTF_8, nullptr}};

// Writes one whole page, or the code block alone, or its lines, for the
// source text that in reads, through out; after a read error the page is
// still completed. Stops at the first failed write. The profile reads
// every token as the compiler does.
stream_errors write_page(const markup_profile &profile, const page_choices &choices, page_reader in,
                         page_writer out);

// The page of a profile of the older rules, from stdio to stdio.
stream_errors write_older_page(const markup_profile &profile, std::FILE *in, std::FILE *out);

// Writes the style sheet of a head with parts, with the run's tab width,
// scheme and scope; for lines, only the marks' colours. Gives what stopped
// the writer, or 0.
int write_style_sheet(const markup_profile &profile, const page_choices &choices, page_writer out);

} // namespace morvel

#endif
