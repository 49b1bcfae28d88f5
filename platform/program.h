#ifndef MORVEL_PROGRAM_H
#define MORVEL_PROGRAM_H

#include "profiles/markup_profile.h"

namespace morvel {

// One run of a program of the older rules: the page from standard input to
// standard output. Gives the exit status: 0, or 1 after a read or write
// error, each reported on standard error as "program: what: reason".
int run_program(const char *program_name, const markup_profile &profile);

// After a failed write: the report on standard error, and the end of the
// run with status 1, nothing more written.
[[noreturn]] void end_after_write_error(const char *program_name, const char *what, int error);

// The report of a failure on standard error, the name quoted.
void report_failure(const char *program_name, const char *what, const char *reason);

} // namespace morvel

#endif
