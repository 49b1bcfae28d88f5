#include "platform/program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/quote.h"
#include "platform/stdio_calls.h"

namespace {

// what is a name or a value of the user's: quoted, so that it cannot
// speak to the terminal.
void report(const char *program_name, const char *what, const char *reason) {
    quoted_name quoted;
    std::fprintf(stderr, "%s: %s: %s\n", program_name, quote_name(what, quoted), reason);
}

void report(const char *program_name, const char *what, int error) {
    report(program_name, what, std::strerror(error));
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
    return run_page(program_name, profile, {nullptr, nullptr, default_choices, false, false});
}

int run_page(const char *program_name, const markup_profile &profile, const run_choices &choices) {
    std::FILE *in = stdin;
    const char *in_name = "standard input";
    if (choices.bytes) {
        use_bytes(stdin);
        use_bytes(stdout);
    }
    if (choices.input != nullptr && !choices.style_sheet) {
        in = open_source(choices.input);
        if (in == nullptr) {
            report(program_name, choices.input, errno);
            return 1;
        }
        in_name = choices.input;
    }
    // A page over its own source would replace it: refused before anything
    // is written.
    if (choices.output != nullptr && !choices.style_sheet && is_input_file(in, choices.output)) {
        report(program_name, in_name, "input file is output file");
        if (in != stdin)
            std::fclose(in);
        return 1;
    }
    page_file file;
    std::FILE *out = stdout;
    const char *out_name = "standard output";
    // A name for standard output itself is standard output: a pipe, or the
    // shell's >> that a new file would empty.
    const char *const output =
        choices.output != nullptr && !is_standard_output(choices.output) ? choices.output : nullptr;
    if (output != nullptr) {
        if (!start_page_file(file, output)) {
            if (file.refused)
                report(program_name, output,
                       "a symbolic link in a sticky folder that others may write, neither the "
                       "caller's nor the folder owner's: not followed");
            else
                report(program_name, output, errno);
            return 1;
        }
        out = file.stream;
        out_name = output;
    }
    // Reading on would read the page back and grow the file until the disk
    // is full: write nothing, as cat does.
    if (!choices.style_sheet && reads_own_output(in, out)) {
        report(program_name, in_name, "input file is output file");
        if (output != nullptr)
            abandon_page_file(file);
        return 1;
    }

    stream_errors errors = {0, 0};
    page_choices page = choices.page;
    // Bad bytes are named on standard error, with the input's name.
    page.decoding.program_name = program_name;
    quoted_name quoted_input;
    page.decoding.input_name = quote_name(in_name, quoted_input);
    if (choices.style_sheet)
        errors.write_error = write_style_sheet(profile, page, out);
    else
        errors = write_page(profile, page, in, out);
    if (in != stdin)
        std::fclose(in);
    if (output != nullptr) {
        // A failed run leaves no cut page under the name, and an old one as it was.
        if (errors.read_error != 0 || errors.write_error != 0)
            abandon_page_file(file);
        else
            errors.write_error = finish_page_file(file);
    } else if (errors.write_error == 0) {
        // After a failed write nothing more goes out, not even what stdio holds.
        errors.write_error = close_output();
    }
    if (errors.read_error != 0)
        report(program_name, in_name, errors.read_error);
    if (errors.write_error != 0) {
        report(program_name, out_name, errors.write_error);
        // BSD stdio keeps what a failed write left in the buffer and tries it
        // again at exit; leaving without that keeps the failure the last word.
        // Standard error may be buffered (redirected, on some platforms), and
        // _Exit flushes nothing.
        std::fflush(stderr);
        std::_Exit(1);
    }
    return errors.read_error != 0 ? 1 : 0;
}
