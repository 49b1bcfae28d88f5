#include <cstddef>
#include <cstring>

#include "scan/scan_parts.h"

// C++'s module and import lines, as the preprocessing grammar has them: a
// line whose first token is import (before a header name, a name, a string
// or ":"), module (before a name, ":" or ";"), or export before either. The
// look past blanks, block comments and splices for the next token is
// bounded; past the bound the word stays a name.

namespace morvel {

namespace {

constexpr std::size_t most_looked_at = 4096;
constexpr std::size_t nowhere = static_cast<std::size_t>(-1);

bool is_name_start(int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == '$';
}

bool is_name_byte(int b) { return is_name_start(b) || (b >= '0' && b <= '9'); }

// Where the next token starts from k on, past what the line holds before it
// that is no token; nowhere where the look passes limit.
std::size_t next_token(source &in, int c, std::size_t k, std::size_t limit) {
    const auto past_splices = [&](std::size_t at) { return at + splices_at(in, c, at); };
    while (k < limit) {
        const int b = byte_ahead(in, c, k);
        if (is_splice_blank(b)) {
            ++k;
        } else if (b == '\\') {
            std::size_t j = k + 1;
            while (j < limit && is_splice_blank(byte_ahead(in, c, j)))
                ++j;
            const int end = byte_ahead(in, c, j);
            if (end != '\n' && end != '\r')
                return k; // a backslash that splices nothing is a token
            k = j + (end == '\r' && byte_ahead(in, c, j + 1) == '\n' ? 2 : 1);
        } else if (b == '/' && byte_ahead(in, c, past_splices(k + 1)) == '*') {
            // A block comment is a blank, also over lines; splices may part
            // its "/*" and its "*/".
            std::size_t j = past_splices(k + 1) + 1;
            while (j < limit && !(byte_ahead(in, c, j) == '*' &&
                                  byte_ahead(in, c, past_splices(j + 1)) == '/')) {
                if (byte_ahead(in, c, j) == EOF)
                    return k;
                ++j;
            }
            k = past_splices(j + 1) + 1;
        } else {
            return k;
        }
    }
    return nowhere;
}

bool is(const char *word, std::size_t length, const char *name) {
    return std::strlen(name) == length && std::memcmp(word, name, length) == 0;
}

// Whether the token at k lets the word before it open its line.
bool opens_with(const char *word, std::size_t length, source &in, int c, std::size_t k) {
    if (k == nowhere)
        return false;
    const int t = byte_ahead(in, c, k);
    // ":" alone: "::" and ":>", the digraph of "]", are other tokens.
    const int after = byte_ahead(in, c, k + 1);
    const bool colon = t == ':' && after != ':' && after != '>';
    // A name from U+0080 up, in UTF-8 or as a universal character name.
    const bool name =
        is_name_start(t) || ((t == '\\' || t >= 0x80) && look_at_name_char(in, c, k, false).starts);
    if (is(word, length, "import"))
        return name || t == '<' || t == '"' || colon;
    return name || colon || t == ';';
}

} // namespace

bool is_module_word(const char *word, std::size_t length) {
    return is(word, length, "import") || is(word, length, "module") || is(word, length, "export");
}

bool opens_module_line(source &in, const char *word, std::size_t length, int c, std::size_t at) {
    const std::size_t limit = at + most_looked_at;
    std::size_t k = next_token(in, c, at, limit);
    if (!is(word, length, "export"))
        return opens_with(word, length, in, c, k);
    // export: the line's import or module follows.
    if (k == nowhere)
        return false;
    char next[sizeof "import"];
    std::size_t next_length = 0;
    for (;;) {
        // Its name may go on over splices, as the compiler reads it.
        const std::size_t spliced = byte_ahead(in, c, k) == '\\' ? splices_at(in, c, k) : 0;
        // Past the limit the next token is nowhere: no module line.
        if (k + spliced >= limit)
            return false;
        if (!is_name_byte(byte_ahead(in, c, k + spliced)))
            break;
        if (next_length == sizeof next)
            return false;
        next[next_length++] = static_cast<char>(byte_ahead(in, c, k + spliced));
        k += spliced + 1;
    }
    return (is(next, next_length, "import") || is(next, next_length, "module")) &&
           opens_with(next, next_length, in, c, next_token(in, c, k, limit));
}

} // namespace morvel
