#include "engine/keywords.h"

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

// first_keyword[b] is the index of the first entry whose first byte is b or
// greater, so the entries that start with b are [first_keyword[b], first_keyword[b + 1]).
// Built from the table itself; it relies on the table's order.
constexpr std::array<unsigned char, 257> first_keyword = [] {
    std::array<unsigned char, 257> first{};
    std::size_t entry = 0;
    for (std::size_t byte = 0; byte < 257; ++byte) {
        while (entry < keyword_count && static_cast<unsigned char>(keyword_table[entry][0]) < byte)
            ++entry;
        first[byte] = static_cast<unsigned char>(entry);
    }
    return first;
}();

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

bool same_text(const char *a, const char *b) {
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

} // namespace

bool is_keyword(const char *word) {
    const auto first = static_cast<unsigned char>(word[0]);
    for (std::size_t entry = first_keyword[first]; entry < first_keyword[first + 1]; ++entry)
        if (same_text(keyword_table[entry], word))
            return true;
    return false;
}
