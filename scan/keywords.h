#ifndef MORVEL_KEYWORDS_H
#define MORVEL_KEYWORDS_H

#include <cstddef>

namespace morvel {

// The length of "reinterpret_cast": no longer word is a keyword.
constexpr std::size_t longest_keyword = 16;

// Room for the largest table, and for the bytes that start its entries.
constexpr std::size_t most_keywords = 128;
constexpr std::size_t most_first_bytes = 32;

// One table of keywords, grouped by first byte and length, so that a word is
// compared only with the entries it could be. Built at compile time.
struct keyword_set {
    unsigned char longest_from[256]; // the longest entry that starts with the byte; 0: none
    unsigned char first_slot[256];   // the byte's group of entries, from 1; 0: none
    unsigned char bucket_start[most_first_bytes * (longest_keyword + 1) + 1];
    const char *bucket_entry[most_keywords];
};

// The 63 keywords of C++98, the Shift_JIS pages' table.
extern const keyword_set cxx98_keywords;
// Those and the 48 that C++11 to C++23 and C23 added: the UTF-8 page's table.
extern const keyword_set modern_keywords;
// C23's keywords and asm: the UTF-8 page's table for C.
extern const keyword_set c_keywords;
// None: for text that is no code.
extern const keyword_set no_keywords;

// True when the word, of the given length, is an entry of the set, letter
// case included. Inline: the scanner calls it once a word.
inline bool is_keyword(const keyword_set &keywords, const char *word, std::size_t length) {
    if (length == 0 || length > longest_keyword)
        return false;
    const unsigned slot = keywords.first_slot[static_cast<unsigned char>(word[0])];
    if (slot == 0)
        return false;
    const std::size_t bucket = (slot - 1) * (longest_keyword + 1) + length;
    for (std::size_t i = keywords.bucket_start[bucket]; i < keywords.bucket_start[bucket + 1];
         ++i) {
        const char *keyword = keywords.bucket_entry[i];
        std::size_t same = 1;
        while (same < length && keyword[same] == word[same])
            ++same;
        if (same == length)
            return true;
    }
    return false;
}

} // namespace morvel

#endif
