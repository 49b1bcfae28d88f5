#include "engine/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/page.h"

namespace {

void report(const char *program_name, const char *what, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", program_name, what, std::strerror(error));
}

// Write errors may surface only when the buffer goes out, so every step of
// shutting standard output counts. Gives the errno of the first failure, or 0.
int close_output() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno != 0 ? errno : EIO;
        std::fclose(stdout);
        return error;
    }
    return std::fclose(stdout) != 0 ? errno : 0;
}

} // namespace

int run_program(const char *program_name, const markup_profile &profile) {
    const int read_error = write_page(profile, stdin, stdout);
    const int write_error = close_output();
    if (read_error != 0)
        report(program_name, "standard input", read_error);
    if (write_error != 0)
        report(program_name, "standard output", write_error);
    return read_error != 0 || write_error != 0 ? 1 : 0;
}
