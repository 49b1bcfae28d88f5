/*
 * Tells whether a word is a C++ keyword, and how long a keyword starting with a given byte can be,
 * from tables built at compile time. The list of spellings gives the lengths, and both give the
 * buckets that is_keyword searches and the maxima that longest_keyword_from reads. The static
 * assertions stop the build when an edit breaks the list's order or what the index arithmetic
 * relies on.
 */
#include "engine/keywords.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// The keywords of ISO/IEC 14882:1998, table 3, in ascending byte order. No
// alternative operator spellings, no directive names, nothing C-only or newer.
// clang-format off
constexpr const char *keyword_table[] = {
    "asm", "auto",
    "bool", "break",
    "case", "catch", "char", "class", "const", "const_cast", "continue",
    "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern",
    "false", "float", "for", "friend",
    "goto",
    "if", "inline", "int",
    "long",
    "mutable",
    "namespace", "new",
    "operator",
    "private", "protected", "public",
    "register", "reinterpret_cast", "return",
    "short", "signed", "sizeof", "static", "static_cast", "struct", "switch",
    "template", "this", "throw", "true", "try", "typedef", "typeid", "typename",
    "union", "unsigned", "using",
    "virtual", "void", "volatile",
    "wchar_t", "while",
};
// clang-format on

constexpr std::size_t keyword_count = sizeof keyword_table / sizeof keyword_table[0];
static_assert(keyword_count == 63);

// A word passes before its own extension: for "const" and "const_cast" the terminator is compared
// with '_' and is lower. Duplicates meet at two terminators and fail.
constexpr bool is_sorted_table() {
    for (std::size_t i = 1; i < keyword_count; ++i) {
        const char *a = keyword_table[i - 1];
        const char *b = keyword_table[i];
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    return true;
}
static_assert(is_sorted_table(), "keyword_table must stay in ascending byte order");

constexpr std::size_t text_length(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

constexpr std::array<unsigned char, keyword_count> keyword_length = [] {
    std::array<unsigned char, keyword_count> lengths{};
    for (std::size_t i = 0; i < keyword_count; ++i)
        lengths[i] = static_cast<unsigned char>(text_length(keyword_table[i]));
    return lengths;
}();

// A longer keyword would be counted in a bucket of the next letter.
static_assert(*std::max_element(keyword_length.begin(), keyword_length.end()) == longest_keyword);

// The entries grouped by first letter and length, so that a word is compared
// only with the keywords it could be. Bucket b, for first letter f and length
// n at b = (f - 'a') * (longest_keyword + 1) + n, holds the entries
// bucket_entry[bucket_start[b]] up to bucket_entry[bucket_start[b + 1]].
constexpr std::size_t bucket_count = 26 * (longest_keyword + 1);

constexpr std::size_t bucket_of(std::size_t entry) {
    return static_cast<std::size_t>(keyword_table[entry][0] - 'a') * (longest_keyword + 1) +
           keyword_length[entry];
}

constexpr bool all_start_lower_case() {
    for (std::size_t entry = 0; entry < keyword_count; ++entry)
        if (keyword_table[entry][0] < 'a' || keyword_table[entry][0] > 'z')
            return false;
    return true;
}
static_assert(all_start_lower_case(), "the buckets hold keywords that start with a to z");

// Counts go one slot up and are then summed, so slot b holds the number of entries before bucket
// b. "asm" is in bucket 3 and "auto" in bucket 4, so buckets 3, 4 and 5 start at 0, 1 and 2. The
// extra slot gives the last bucket an end.
constexpr std::array<unsigned char, bucket_count + 1> bucket_start = [] {
    std::array<unsigned char, bucket_count + 1> start{};
    for (std::size_t entry = 0; entry < keyword_count; ++entry)
        ++start[bucket_of(entry) + 1];
    for (std::size_t b = 0; b < bucket_count; ++b)
        start[b + 1] = static_cast<unsigned char>(start[b + 1] + start[b]);
    return start;
}();

// The copy of the starts serves as write positions: "case" and "char" (entries 4 and 6) take slots
// 4 and 5, "catch" (entry 5) slot 6.
constexpr std::array<unsigned char, keyword_count> bucket_entry = [] {
    std::array<unsigned char, keyword_count> entries{};
    std::array<unsigned char, bucket_count + 1> next = bucket_start;
    for (std::size_t entry = 0; entry < keyword_count; ++entry)
        entries[next[bucket_of(entry)]++] = static_cast<unsigned char>(entry);
    return entries;
}();

constexpr std::array<unsigned char, 256> longest_from = [] {
    std::array<unsigned char, 256> longest{};
    for (std::size_t entry = 0; entry < keyword_count; ++entry) {
        unsigned char &value = longest[static_cast<unsigned char>(keyword_table[entry][0])];
        value = std::max(value, keyword_length[entry]);
    }
    return longest;
}();

} // namespace

std::size_t longest_keyword_from(int byte) {
    return longest_from[static_cast<unsigned char>(byte)];
}

bool is_keyword(const char *word, std::size_t length) {
    // Bytes below 'a' wrap to large values, so one comparison rejects both sides of the alphabet.
    // The read comes before the length test: word must point to a readable byte even for length 0.
    const auto first = static_cast<unsigned>(static_cast<unsigned char>(word[0]) - 'a');
    if (length == 0 || length > longest_keyword || first >= 26)
        return false;
    const std::size_t bucket = first * (longest_keyword + 1) + length;
    for (std::size_t i = bucket_start[bucket]; i < bucket_start[bucket + 1]; ++i) {
        const char *keyword = keyword_table[bucket_entry[i]];
        // The bucket has settled first letter and length, so comparing starts at the second byte
        // and stays inside the keyword.
        std::size_t same = 1;
        while (same < length && keyword[same] == word[same])
            ++same;
        if (same == length)
            return true;
    }
    return false;
}
