/*
 * Opens sources and brings a page from a temporary file to its own name. start_page_file fills a
 * page_file, the caller writes to its stream, and finish_page_file or abandon_page_file ends it.
 * The in_place flag tells both of them whether there is a temporary file to rename or remove.
 * errno is cleared before the opens and the final close, and EIO stands in where a failure left it
 * at 0.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>

#include "platform/stdio_calls.h"

namespace morvel {

void take_arguments(int &argc, char **&argv) { take_utf8_arguments(argc, argv); }

std::FILE *open_source(const char *name) {
    errno = 0;
    std::FILE *stream = open_for_reading(name);
    if (stream == nullptr && errno == 0)
        errno = EIO;
    return stream;
}

bool start_page_file(page_file &file, const char *name) {
    file.stream = nullptr;
    file.in_place = false;
    file.temporary[0] = '\0';
    if (!resolve_links(name, file.target, sizeof file.target, file.refused))
        return false;
    switch (output_kind_of(file.target)) {
    case OUTPUT_FOLDER:
        errno = EISDIR;
        return false;
    case OUTPUT_IN_PLACE:
        errno = 0;
        file.stream = open_in_place(file.target);
        file.in_place = true;
        if (file.stream == nullptr && errno == 0)
            errno = EIO;
        return file.stream != nullptr;
    default:
        break;
    }
    const std::size_t length = std::strlen(file.target);
    const char *const slash = std::strrchr(file.target, '/');
    const std::size_t folder =
        slash == nullptr ? 0 : static_cast<std::size_t>(slash - file.target) + 1;
    // The page's name and 7 bytes, or where the folder takes no name that
    // long, a short one of its own there.
    constexpr char unique[] = ".XXXXXX";
    constexpr char short_name[] = ".morvel.XXXXXX";
    // For "out/a.html" the name takes 6 bytes and the ending 7, so a limit of 13 or more gives
    // "out/a.html.XXXXXX"; a lower one gives "out/.morvel.XXXXXX".
    const bool fits = length - folder + sizeof unique - 1 <= longest_base_name(file.target);
    const std::size_t kept = fits ? length : folder;
    const char *const added = fits ? unique : short_name;
    const std::size_t added_length = std::strlen(added);
    if (kept + added_length + 1 > sizeof file.temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(file.temporary, file.target, kept);
    std::memcpy(file.temporary + kept, added, added_length + 1);
    errno = 0;
    file.stream = create_exclusive(file.temporary, file.target);
    if (file.stream == nullptr && errno == 0)
        errno = EIO;
    return file.stream != nullptr;
}

bool is_standard_output(const char *name) { return names_standard_output(name); }

// Needs an open stream, which it hands to fclose untested; abandon_page_file also takes a null
// one.
int finish_page_file(page_file &file) {
    errno = 0;
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (file.in_place)
        return closed ? 0 : errno != 0 ? errno : EIO;
    // The rename is tried only after a good close, so a page whose last bytes failed to be written
    // does not replace the old file.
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
    // What went to a device or a FIFO is gone: there is nothing to remove.
    if (file.in_place)
        return;
    remove_file(file.temporary);
    stop_watching();
}

bool is_input_file(std::FILE *in, const char *name) { return is_same_file(in, name); }

bool reads_own_output(std::FILE *in, std::FILE *out) { return is_same_regular_file(in, out); }

} // namespace morvel
