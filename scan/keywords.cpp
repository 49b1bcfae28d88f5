/*
 * Builds the keyword sets at compile time, so that a lookup at run time only reads finished
 * arrays. Each word list is first checked for its count and strict order, then make_set sorts its
 * entries into buckets by first byte and length with a counting sort. is_keyword in the header
 * repeats the bucket formula used here, so the two must change together. The scanner also reads
 * longest_from, to know how many bytes of a word to hold back before it can be ruled out.
 */
#include "scan/keywords.h"

#include <cstddef>

namespace morvel {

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

// What the UTF-8 page knows beyond those, in ascending byte order: C++11's
// and C++20's keywords, the alternative operator spellings, the identifiers
// with a special meaning (final, override) and C23's keywords.
constexpr const char *later_keyword_table[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex",
    "_Decimal128", "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn",
    "_Static_assert", "_Thread_local",
    "alignas", "alignof", "and", "and_eq",
    "bitand", "bitor",
    "char16_t", "char32_t", "char8_t", "co_await", "co_return", "co_yield", "compl",
    "concept", "consteval", "constexpr", "constinit",
    "decltype",
    "final",
    "noexcept", "not", "not_eq", "nullptr",
    "or", "or_eq", "override",
    "requires", "restrict",
    "static_assert",
    "thread_local", "typeof", "typeof_unqual",
    "xor", "xor_eq",
};

// C's own: C23's keywords and GNU C's asm, in ascending byte order. The C++
// names (class, new, this, wchar_t, and, not) are ordinary names in C.
constexpr const char *c_keyword_table[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex",
    "_Decimal128", "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn",
    "_Static_assert", "_Thread_local",
    "alignas", "alignof", "asm", "auto",
    "bool", "break",
    "case", "char", "const", "constexpr", "continue",
    "default", "do", "double",
    "else", "enum", "extern",
    "false", "float", "for",
    "goto",
    "if", "inline", "int",
    "long",
    "nullptr",
    "register", "restrict", "return",
    "short", "signed", "sizeof", "static", "static_assert", "struct", "switch",
    "thread_local", "true", "typedef", "typeof", "typeof_unqual",
    "union", "unsigned",
    "void", "volatile",
    "while",
};
// clang-format on

constexpr std::size_t count_of_c = sizeof c_keyword_table / sizeof c_keyword_table[0];
// The fixed counts catch a lost comma: "asm" "auto" would join into one entry, "asmauto", which
// still sorts correctly and fits the length limit.
static_assert(count_of_c == 60);

constexpr std::size_t count_of_cxx98 = sizeof keyword_table / sizeof keyword_table[0];
constexpr std::size_t count_of_later = sizeof later_keyword_table / sizeof later_keyword_table[0];
static_assert(count_of_cxx98 == 63);
static_assert(count_of_later == 48);

// Strict order, so a duplicate fails too: both words reach their terminator together, and 0 >= 0
// returns false. A prefix sorts first, as "do" before "double", because its terminator is the
// smaller byte.
constexpr bool is_sorted_table(const char *const *table, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
        const char *a = table[i - 1];
        const char *b = table[i];
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        // Compared as unsigned, so that the order doesn't depend on whether plain char is signed.
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    return true;
}
static_assert(is_sorted_table(keyword_table, count_of_cxx98),
              "keyword_table must stay in ascending byte order");
static_assert(is_sorted_table(later_keyword_table, count_of_later),
              "later_keyword_table must stay in ascending byte order");
static_assert(is_sorted_table(c_keyword_table, count_of_c),
              "c_keyword_table must stay in ascending byte order");

// std::strlen is not constexpr in standard C++, and make_set needs the length during constant
// evaluation.
constexpr std::size_t text_length(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// The keyword's first byte must already have its slot, since slot 0 would wrap around in the
// subtraction. In the C++98 set "b" gets slot 2, so "bool" lands in bucket 1 * 17 + 4 = 21.
constexpr std::size_t bucket_of(const keyword_set &set, const char *keyword) {
    return (set.first_slot[static_cast<unsigned char>(keyword[0])] - 1u) * (longest_keyword + 1) +
           text_length(keyword);
}

// The set of the entries of one or two tables. A table that does not fit
// stops the build here.
constexpr keyword_set make_set(const char *const *first, std::size_t first_count,
                               const char *const *second, std::size_t second_count) {
    keyword_set set{};
    std::size_t slots = 0;
    std::size_t entries = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const char *const *table = pass == 0 ? first : second;
        const std::size_t count = pass == 0 ? first_count : second_count;
        for (std::size_t i = 0; i < count; ++i) {
            const char *keyword = table[i];
            const auto lead = static_cast<unsigned char>(keyword[0]);
            const std::size_t length = text_length(keyword);
            // A throw reached during constant evaluation is a compile error. The length limit also
            // keeps a word out of the next slot's buckets, and longest_from within the scanner's
            // word buffer of longest_keyword bytes.
            if (length == 0 || length > longest_keyword || entries == most_keywords)
                throw "a keyword table does not fit its set";
            if (set.first_slot[lead] == 0) {
                if (slots == most_first_bytes)
                    throw "a keyword table does not fit its set";
                // Slots are numbered from 1 in order of first appearance, which leaves 0 to mean
                // that no entry starts with the byte.
                set.first_slot[lead] = static_cast<unsigned char>(++slots);
            }
            if (length > set.longest_from[lead])
                set.longest_from[lead] = static_cast<unsigned char>(length);
            // Counted one place further on, so that the running sum below turns counts into
            // starts. The highest index is 31 * 17 + 16 + 1 = 544, the last element of the array.
            ++set.bucket_start[bucket_of(set, keyword) + 1];
            ++entries;
        }
    }
    constexpr std::size_t bucket_count = most_first_bytes * (longest_keyword + 1);
    // Afterwards bucket b holds the entries from bucket_start[b] up to, not including,
    // bucket_start[b + 1]. With "asm" in bucket 3 and "auto" in bucket 4, the starts at 3, 4 and 5
    // are 0, 1 and 2. No sum passes most_keywords, so unsigned char is wide enough.
    for (std::size_t b = 0; b < bucket_count; ++b)
        set.bucket_start[b + 1] =
            static_cast<unsigned char>(set.bucket_start[b + 1] + set.bucket_start[b]);
    // A separate cursor for each bucket, because filling advances it while bucket_start must keep
    // the starts for lookups.
    unsigned char next[bucket_count + 1]{};
    for (std::size_t b = 0; b <= bucket_count; ++b)
        next[b] = set.bucket_start[b];
    for (int pass = 0; pass < 2; ++pass) {
        const char *const *table = pass == 0 ? first : second;
        const std::size_t count = pass == 0 ? first_count : second_count;
        for (std::size_t i = 0; i < count; ++i)
            set.bucket_entry[next[bucket_of(set, table[i])]++] = table[i];
    }
    return set;
}

} // namespace

// The extern declarations in the header give these constants external linkage; without them
// constexpr would make each one local to this file.
constexpr keyword_set cxx98_keywords = make_set(keyword_table, count_of_cxx98, nullptr, 0);
constexpr keyword_set modern_keywords =
    make_set(keyword_table, count_of_cxx98, later_keyword_table, count_of_later);
constexpr keyword_set c_keywords = make_set(c_keyword_table, count_of_c, nullptr, 0);
// Null tables are fine with a count of 0, as the loops never touch them. Every first_slot stays 0,
// so is_keyword rejects each word.
constexpr keyword_set no_keywords = make_set(nullptr, 0, nullptr, 0);
// make_set refuses anything longer, so this equality shows that longest_keyword is exactly the
// longest entry's length.
static_assert(cxx98_keywords.longest_from[static_cast<unsigned char>('r')] == longest_keyword);

} // namespace morvel
