#ifndef MORVEL_FILES_H
#define MORVEL_FILES_H

#include <cstddef>
#include <cstdio>

namespace morvel {

// The program's arguments as UTF-8: on Windows taken from the system's wide
// form, so that a name may hold any character; elsewhere as they came.
void take_arguments(int &argc, char **&argv);

// The named source, read as standard input is; null with errno set where it
// cannot be opened or is a directory.
std::FILE *open_source(const char *name);

// A page written under a temporary name in its file's folder, which reaches
// its own name only when it is whole and closed, replacing a regular file
// or none. Any other kind of file (a device, a FIFO) is written in place,
// as the shell's > would. Through a symbolic link the page goes to the file
// that the link names, and the link stays, but never through one that the
// kernel's protected-links rule would not follow. A signal that ends the
// run early removes the temporary file.
struct page_file {
    std::FILE *stream;
    bool in_place; // no temporary file: the page goes straight to its file
    bool refused;  // a link that is not followed stood in the way
    char target[4096];
    char temporary[4096 + 16];
};

// Opens the temporary file, or the file itself; false with errno set where
// it cannot, and refused set where a planted link stood.
bool start_page_file(page_file &file, const char *name);

// Whether name is where standard output already goes (/dev/stdout).
bool is_standard_output(const char *name);

// Closes the temporary file and gives it the page's name, replacing an old
// file of that name. Gives 0, or the errno of the failure, after which the
// temporary file is gone.
int finish_page_file(page_file &file);

// Closes and removes the temporary file: the old file of the name stays.
void abandon_page_file(page_file &file);

// True when in reads the file that name names, by any path.
bool is_input_file(std::FILE *in, const char *name);

// True when reading in would read back what is written to out: both the
// same regular file, the input's place before its end. Not known on Windows.
bool reads_own_output(std::FILE *in, std::FILE *out);

} // namespace morvel

#endif
