#ifndef MORVEL_HTML5_OPTIONS_H
#define MORVEL_HTML5_OPTIONS_H

#include "api/morvel.h"

namespace morvel {

// What morvel-html5's command line asks for: the library's choices, and
// what only a command has.
struct html5_command {
    morvel_options options;
    const char *input;  // the source's name; null: standard input
    const char *output; // the page's name; null: standard output
    const char *name;   // standard input's, from --name; null: none
    int language;       // from --language, or -1 until FILE or --name says
    bool lines;
    bool style_sheet; // the style sheet alone, for a site's own CSS file; reads nothing
    bool help;
    bool version;
};

// The language that a file's name says: .c is C, the C++ and CUDA names
// are C++, anything else text.
int language_for_name(const char *name);

// Reads the options in the GNU style: short and long, "--opt=value" and
// "--opt value", options and FILE in any order, "--" ends the options.
// Gives 0, or 2 after writing what is wrong to standard error.
int parse_html5_options(int argc, char **argv, html5_command &command);

extern const char html5_usage[];

} // namespace morvel

#endif
