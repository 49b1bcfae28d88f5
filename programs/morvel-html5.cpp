/*
 * Turns the command line into an exit status: a nonzero one from parsing ends the run, --help wins
 * over --version, and otherwise run_html5 decides.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "programs/html5_options.h"
#include "programs/html5_run.h"

using namespace morvel;

namespace {

// --help and --version: their text, and a failed write said as a page's is.
int put_text_and_exit(const char *text) {
    errno = 0;
    // fclose writes out what is still buffered, so a full disk is noticed here and not after main.
    if (std::fputs(text, stdout) != EOF && std::fclose(stdout) == 0)
        return 0;
    std::fprintf(stderr, "morvel-html5: standard output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    take_arguments(argc, argv);
    html5_command command;
    if (const int status = parse_html5_options(argc, argv, command))
        return status;
    if (command.help)
        return put_text_and_exit(html5_usage);
    if (command.version)
        return put_text_and_exit("morvel-html5 " MORVEL_VERSION "\n");
    return run_html5(command);
}
