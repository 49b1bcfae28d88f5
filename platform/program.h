#ifndef MORVEL_PROGRAM_H
#define MORVEL_PROGRAM_H

#include "page/page.h"
#include "profiles/markup_profile.h"

// What one run reads and writes.
struct run_choices {
    const char *input;  // the source's name; null: standard input
    const char *output; // the page's name; null: standard output
    page_choices page;
    bool style_sheet; // the style sheet alone, for a site's own CSS file; reads nothing
    bool bytes;       // standard input and output as bytes, as files are (Windows: no text mode)
};

// One run of a program: the page from standard input to standard output.
// Gives the exit status: 0, or 1 after a read or write error, each reported
// on standard error as "program: what: reason".
int run_program(const char *program_name, const markup_profile &profile);

// The same for a run that names its files and chooses its page. A page
// written to a named file reaches that name only when the run succeeded.
int run_page(const char *program_name, const markup_profile &profile, const run_choices &choices);

#endif
