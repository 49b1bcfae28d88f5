#include "engine/program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/page.h"

namespace {

void report(const char *program_name, const char *what, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", program_name, what, std::strerror(error));
}

// A short page reaches standard output only when it is closed, so a write
// error may show only here. fclose flushes and closes, and fails if either
// does. Returns the errno of the failure, or 0.
int close_output() {
    errno = 0;
    if (std::fclose(stdout) != 0)
        return failure_reason();
    return 0;
}

} // namespace

int run_program(const char *program_name, const markup_profile &profile) {
    stream_errors errors = write_page(profile, stdin, stdout);
    // After a failed write nothing more goes out, not even what stdio holds.
    if (errors.write_error == 0)
        errors.write_error = close_output();
    if (errors.read_error != 0)
        report(program_name, "standard input", errors.read_error);
    if (errors.write_error != 0) {
        report(program_name, "standard output", errors.write_error);
        // BSD stdio keeps what a failed write left in the buffer and tries it
        // again at exit; leaving without that keeps the failure the last word.
        // Standard error may be buffered (redirected, on some platforms), and
        // _Exit flushes nothing.
        std::fflush(stderr);
        std::_Exit(1);
    }
    return errors.read_error != 0 ? 1 : 0;
}
