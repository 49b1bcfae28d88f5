#ifndef MORVEL_HTML5_OPTIONS_H
#define MORVEL_HTML5_OPTIONS_H

#include "engine/program.h"

// What morvel-html5's command line asks for.
struct html5_command {
    run_choices run;
    bool help;
    bool version;
};

// Reads the options in the GNU style: short and long, "--opt=value" and
// "--opt value", options and FILE in any order, "--" ends the options.
// Gives 0, or 2 after writing what is wrong to standard error.
int parse_html5_options(int argc, char **argv, html5_command &command);

extern const char html5_usage[];

#endif
