#ifndef MORVEL_HTML5_RUN_H
#define MORVEL_HTML5_RUN_H

#include "programs/html5_options.h"

namespace morvel {

// The run that the command line asked for, through the library: the page
// from FILE or standard input to -o's file or standard output. Gives the
// exit status: 0, or 1 after a read or write error, each reported on
// standard error, as are the places of the source that a reader should
// know of.
int run_html5(const html5_command &command);

} // namespace morvel

#endif
