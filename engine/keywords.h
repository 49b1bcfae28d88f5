#ifndef MORVEL_KEYWORDS_H
#define MORVEL_KEYWORDS_H

#include <cstddef>

// The length of "reinterpret_cast": no longer word is a keyword.
constexpr std::size_t longest_keyword = 16;

// The length of the longest keyword that starts with this byte; 0 when none does.
std::size_t longest_keyword_from(int byte);

// True when the word, of the given length, is a C++ keyword, letter case included.
bool is_keyword(const char *word, std::size_t length);

#endif
