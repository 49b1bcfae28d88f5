#ifndef MORVEL_PROGRAM_H
#define MORVEL_PROGRAM_H

#include "profiles/markup_profile.h"

// One run of a program: the page from standard input to standard output.
// Gives the exit status: 0, or 1 after a read or write error, each reported
// on standard error as "program: what: reason".
int run_program(const char *program_name, const markup_profile &profile);

#endif
