#ifndef MORVEL_HTML5_OPTIONS_H
#define MORVEL_HTML5_OPTIONS_H

#include "platform/program.h"

// What morvel-html5's command line asks for.
struct html5_command {
    run_choices run;
    const markup_profile *profile; // the language's: C, C++ or text
    const char *name;              // standard input's, from --name; null: none
    bool inline_style;             // the colours in each mark, no sheet
    bool help;
    bool version;
};

// The language that a file's name says: .c is C, the C++ and CUDA names
// are C++, anything else text.
const markup_profile &profile_for_name(const char *name);

// Reads the options in the GNU style: short and long, "--opt=value" and
// "--opt value", options and FILE in any order, "--" ends the options.
// Gives 0, or 2 after writing what is wrong to standard error.
int parse_html5_options(int argc, char **argv, html5_command &command);

extern const char html5_usage[];

#endif
