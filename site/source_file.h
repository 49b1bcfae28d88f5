#ifndef MORVEL_SITE_SOURCE_FILE_H
#define MORVEL_SITE_SOURCE_FILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "api/morvel.h"
#include "site/site.h"

// One file of the tree as the site reads it: whole, up to a size past
// which it is streamed to its page with no names read, so that no file's
// size sets the run's memory.

namespace morvel {

constexpr unsigned long long most_linked_size = 32ull << 20; // and so a file's lines fit 32 bits

struct source_bytes {
    std::vector<unsigned char> bytes; // empty where too_large
    std::size_t size = 0;
    unsigned long long lines = 0;
    bool too_large = false;
    bool binary = false; // a NUL in its first 8000 bytes, and no UTF-16 mark
    bool utf_16 = false; // a UTF-16 mark: lines are not counted by bytes
    const unsigned char *data() const { return bytes.data(); }
};

// Files from this size are read a few at a time: a file's spans and names
// take some twenty times its size while it is read.
constexpr unsigned long long large_file_size = 4ull << 20;
constexpr unsigned large_files_at_once = 3;

// Held while a large file is read; nothing for a small one.
struct large_file_turn {
    bool large;
    explicit large_file_turn(unsigned long long size);
    ~large_file_turn();
    large_file_turn(const large_file_turn &) = delete;
    large_file_turn &operator=(const large_file_turn &) = delete;
};

// Reads path, never through a link; 0 or an errno.
int read_source_file(const std::string &path, source_bytes &out);

// The library's spans (names and punctuators too), in offsets; false where
// it refused.
bool tokens_of(const source_bytes &bytes, int language, unsigned offsets,
               std::vector<morvel_token> &tokens);

// The line that holds offset, at most 160 bytes of it, as it stands.
std::string line_text(const source_bytes &bytes, std::size_t offset);

// A source file's includes and definitions, from its bytes in f.language.
void read_file_facts(site_file &f, const source_bytes &bytes, condition_context &conditions);

} // namespace morvel

#endif
