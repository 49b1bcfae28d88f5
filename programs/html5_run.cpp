#include "programs/html5_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"
#include "platform/stdio_calls.h"

namespace morvel {

namespace {

constexpr const char *program_name = "morvel-html5";

// A stream and the errno of its first failure.
struct file_stream {
    std::FILE *file;
    int error;
};

int reason() { return errno != 0 ? errno : EIO; }

// After a failed read nothing more is asked of the stream.
long read_file(void *context, char *buffer, std::size_t size) {
    file_stream &f = *static_cast<file_stream *>(context);
    if (f.error != 0)
        return -1;
    const std::size_t n = read_block(reinterpret_cast<unsigned char *>(buffer), size, f.file);
    if (n < size && std::ferror(f.file)) {
        f.error = reason();
        if (n == 0)
            return -1;
    }
    return static_cast<long>(n);
}

int write_file(void *context, const char *bytes, std::size_t length) {
    file_stream &f = *static_cast<file_stream *>(context);
    if (write_run(bytes, length, f.file) != length)
        f.error = reason();
    return f.error;
}

// The places of the source that the page shows otherwise than as text.
void say_places(const char *in_name, const morvel_report &report) {
    static const char *const why[] = {"ISO-2022-JP text where the compiler reads code",
                                      "bytes that are not ISO-2022-JP",
                                      "ISO-2022-JP text of more than 1024 bytes"};
    for (std::size_t i = 0; i < report.place_count; ++i) {
        const morvel_place &place = report.places[i];
        switch (place.kind) {
        case MORVEL_PLACE_BAD_BYTES:
            std::fprintf(stderr, "%s: %s:%llu:%llu: %s", program_name, in_name, place.line,
                         place.column, place.byte_count == 1 ? "byte" : "bytes");
            for (unsigned k = 0; k < place.byte_count; ++k)
                std::fprintf(stderr, " %02X", place.bytes[k]);
            std::fprintf(stderr, " %s not %s\n", place.byte_count == 1 ? "is" : "are",
                         place.encoding);
            break;
        case MORVEL_PLACE_BIDI:
            std::fprintf(stderr, "%s: %s:%llu:%llu: bidirectional control U+%04lX\n", program_name,
                         in_name, place.line, place.column, place.code_point);
            break;
        case MORVEL_PLACE_AS_BYTES:
            std::fprintf(stderr, "%s: %s:%llu:%llu: %s: the file is read as its bytes from here\n",
                         program_name, in_name, place.line, place.column,
                         why[place.why >= 0 && place.why <= 2 ? place.why : 0]);
            break;
        default:
            std::fprintf(stderr, "%s: %s: binary data (a NUL byte at line %llu): shown as text\n",
                         program_name, in_name, place.line);
            break;
        }
    }
    if (report.bidi_controls > 10)
        std::fprintf(stderr, "%s: %s: %llu more bidirectional controls\n", program_name, in_name,
                     report.bidi_controls - 10);
    if (report.bad_places > 10)
        std::fprintf(stderr, "%s: %s: %llu more places with bytes that are not %s\n", program_name,
                     in_name, report.bad_places - 10, report.encoding);
}

} // namespace

int run_html5(const html5_command &command) {
    // Its pages are the same bytes on every platform.
    use_bytes(stdin);
    use_bytes(stdout);
    std::FILE *in = stdin;
    const char *in_name = "standard input";
    if (command.input != nullptr && !command.style_sheet) {
        in = open_source(command.input);
        if (in == nullptr) {
            report_failure(program_name, command.input, std::strerror(errno));
            return 1;
        }
        in_name = command.input;
    }
    // A page over its own source would replace it: refused before anything
    // is written.
    if (command.output != nullptr && !command.style_sheet && is_input_file(in, command.output)) {
        report_failure(program_name, in_name, "input file is output file");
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
        command.output != nullptr && !is_standard_output(command.output) ? command.output : nullptr;
    if (output != nullptr) {
        if (!start_page_file(file, output)) {
            if (file.refused)
                report_failure(program_name, output,
                               "a symbolic link in a sticky folder that others may write, neither "
                               "the caller's nor the folder owner's: not followed");
            else
                report_failure(program_name, output, std::strerror(errno));
            return 1;
        }
        out = file.stream;
        out_name = output;
    }
    // Reading on would read the page back and grow the file until the disk
    // is full: write nothing, as cat does.
    if (!command.style_sheet && reads_own_output(in, out)) {
        report_failure(program_name, in_name, "input file is output file");
        if (output != nullptr)
            abandon_page_file(file);
        return 1;
    }

    file_stream source = {in, 0};
    file_stream page = {out, 0};
    morvel_report report;
    report.size = sizeof report;
    const int code = command.style_sheet ? morvel_write_style(&command.options, write_file, &page)
                                         : morvel_write_page(&command.options, read_file, &source,
                                                             write_file, &page, &report);
    if (in != stdin)
        std::fclose(in);
    if (!command.style_sheet) {
        quoted_name quoted_input;
        say_places(quote_name(in_name, quoted_input), report);
    }
    int read_error = source.error;
    int write_error = page.error;
    if (code != MORVEL_OK && code != MORVEL_ERROR_READ && code != MORVEL_ERROR_WRITE) {
        // Choices that the command line let through and the library did not.
        report_failure(program_name, "options", morvel_strerror(code));
        if (output != nullptr)
            abandon_page_file(file);
        return 2;
    }
    if (output != nullptr) {
        // A failed run leaves no cut page under the name, and an old one as it was.
        if (read_error != 0 || write_error != 0)
            abandon_page_file(file);
        else
            write_error = finish_page_file(file);
    } else if (write_error == 0) {
        // A short page reaches standard output only when it is closed, so a
        // write error may show only here; after a failed write nothing more
        // goes out, not even what stdio holds.
        errno = 0;
        if (std::fclose(stdout) != 0)
            write_error = reason();
    }
    if (read_error != 0)
        report_failure(program_name, in_name, std::strerror(read_error));
    if (write_error != 0)
        end_after_write_error(program_name, out_name, write_error);
    return read_error != 0 ? 1 : 0;
}

} // namespace morvel
