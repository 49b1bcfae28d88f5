/*
 * A page goes through a page_file: start resolves the name's links and creates a temporary file,
 * the caller writes to its stream, and finish or abandon ends it. Both close the stream before
 * they rename or remove the file. Failures come back through errno, cleared beforehand so that an
 * old value is not taken for the cause.
 */
#include "engine/files.h"

#include <cerrno>
#include <cstring>

#include "engine/stdio_calls.h"

void take_arguments(int &argc, char **&argv) { take_utf8_arguments(argc, argv); }

std::FILE *open_source(const char *name) {
    errno = 0;
    std::FILE *stream = open_for_reading(name);
    // A failed open that sets no errno would look like no error, so EIO stands in.
    if (stream == nullptr && errno == 0)
        errno = EIO;
    return stream;
}

bool start_page_file(page_file &file, const char *name) {
    file.stream = nullptr;
    file.temporary[0] = '\0';
    if (!resolve_links(name, file.target, sizeof file.target))
        return false;
    const std::size_t length = std::strlen(file.target);
    constexpr char unique[] = ".XXXXXX";
    // sizeof unique is 8 with its terminator, so a target of 4095 characters takes 4103 of the
    // 4112 bytes.
    if (length + sizeof unique > sizeof file.temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(file.temporary, file.target, length);
    std::memcpy(file.temporary + length, unique, sizeof unique);
    errno = 0;
    file.stream = create_exclusive(file.temporary, file.target);
    if (file.stream == nullptr && errno == 0)
        errno = EIO;
    return file.stream != nullptr;
}

int finish_page_file(page_file &file) {
    errno = 0;
    const bool closed = std::fclose(file.stream) == 0;
    // fclose ends the stream even when it fails, so the pointer is dropped either way.
    file.stream = nullptr;
    if (closed && replace_file(file.temporary, file.target)) {
        stop_watching();
        return 0;
    }
    // Taken before remove_file, which may change errno.
    const int error = errno != 0 ? errno : EIO;
    remove_file(file.temporary);
    stop_watching();
    return error;
}

void abandon_page_file(page_file &file) {
    if (file.stream != nullptr)
        std::fclose(file.stream);
    file.stream = nullptr;
    remove_file(file.temporary);
    stop_watching();
}

bool is_input_file(std::FILE *in, const char *name) { return is_same_file(in, name); }

bool reads_own_output(std::FILE *in, std::FILE *out) { return is_same_regular_file(in, out); }
