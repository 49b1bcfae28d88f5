#include "platform/program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "page/page.h"
#include "platform/files.h"
#include "platform/quote.h"

namespace morvel {

void report_failure(const char *program_name, const char *what, const char *reason) {
    // What is a name or a value of the user's: quoted, so that it cannot
    // speak to the terminal.
    quoted_name quoted;
    std::fprintf(stderr, "%s: %s: %s\n", program_name, quote_name(what, quoted), reason);
}

void end_after_write_error(const char *program_name, const char *what, int error) {
    report_failure(program_name, what, std::strerror(error));
    // BSD stdio keeps what a failed write left in the buffer and tries it
    // again at exit; leaving without that keeps the failure the last word.
    // Standard error may be buffered (redirected, on some platforms), and
    // _Exit flushes nothing.
    std::fflush(stderr);
    std::_Exit(1);
}

int run_program(const char *program_name, const markup_profile &profile) {
    // Reading on would read the page back and grow the file until the disk
    // is full: write nothing, as cat does.
    if (reads_own_output(stdin, stdout)) {
        report_failure(program_name, "standard input", "input file is output file");
        return 1;
    }
    stream_errors errors = write_older_page(profile, stdin, stdout);
    // A short page reaches standard output only when it is closed, so a
    // write error may show only here.
    if (errors.write_error == 0) {
        errno = 0;
        if (std::fclose(stdout) != 0)
            errors.write_error = failure_reason();
    }
    if (errors.read_error != 0)
        report_failure(program_name, "standard input", std::strerror(errors.read_error));
    if (errors.write_error != 0)
        end_after_write_error(program_name, "standard output", errors.write_error);
    return errors.read_error != 0 ? 1 : 0;
}

} // namespace morvel
