// The body of a profile that reads every token as the compiler does, worked
// out with the whole input in view: each token found by looking ahead as far
// as it needs, no state carried from byte to byte.
#include <cstring>
#include <set>
#include <string>

#include "fuzz/literal_scanner.h"

namespace {
// strchr would find a NUL byte in any set.
bool is_one_of(int c, const char *set) { return c > 0 && std::strchr(set, c) != nullptr; }

bool is_line_end(int c) { return c == '\n' || c == '\r'; }

struct reading {
    const markup_profile &profile;
    const std::uint8_t *data;
    std::size_t size;
    std::string out;
    unsigned long long line = 1;

    int at(std::size_t k) const { return k < size ? data[k] : -1; }

    void new_line(std::size_t k) {
        if (profile.line_anchors && k + 1 < size) {
            ++line;
            out += "<a id=\"L" + std::to_string(line) + "\" href=\"#L" + std::to_string(line) +
                   "\"></a>";
        }
    }

    // Input bytes, escaped, with the next line's anchor after each line end: a
    // line feed, or a carriage return that no line feed follows.
    void put(std::size_t start, std::size_t end) {
        for (std::size_t k = start; k < end; ++k) {
            switch (data[k]) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += static_cast<char>(data[k]);
            }
            if (data[k] == '\n' || (data[k] == '\r' && at(k + 1) != '\n'))
                new_line(k);
        }
    }

    void span(const char *open, const char *close, std::size_t start, std::size_t end) {
        out += open;
        put(start, end);
        out += close;
    }

    // Where the line splice that starts at k ends, or 0.
    std::size_t splice_end(std::size_t k) const {
        if (at(k) != '\\')
            return 0;
        ++k;
        while (is_one_of(at(k), " \t\f\v"))
            ++k;
        if (at(k) == '\r')
            return at(k + 1) == '\n' ? k + 2 : k + 1;
        return at(k) == '\n' ? k + 1 : 0;
    }

    // Where the literal ends; closed is set where its closing quote ended it.
    std::size_t literal_end(std::size_t quote_at, int quote, bool &closed) const {
        std::size_t k = quote_at + 1;
        bool escaped = false;
        closed = false;
        while (k < size) {
            if (const std::size_t end = splice_end(k)) {
                k = end;
                continue;
            }
            if (is_line_end(data[k]))
                break;
            if (data[k] == quote && !escaped) {
                closed = true;
                return k + 1;
            }
            escaped = data[k] == '\\' && !escaped;
            ++k;
        }
        return k;
    }

    // The end of the raw string whose quote is at quote_at; one whose
    // delimiter is bad runs through the next quote, over lines, and never
    // closes.
    std::size_t raw_end(std::size_t quote_at, bool &closed) const {
        std::size_t k = quote_at + 1;
        while (k < size && k - quote_at - 1 < 16 && data[k] >= 0x21 && data[k] <= 0x7e &&
               !is_one_of(data[k], "()\\$@`"))
            ++k;
        const std::string text(reinterpret_cast<const char *>(data), size);
        closed = false;
        if (at(k) != '(') {
            const std::size_t found = text.find('"', quote_at + 1);
            return found == std::string::npos ? size : found + 1;
        }
        const std::string closing = ")" + text.substr(quote_at + 1, k - quote_at - 1) + "\"";
        const std::size_t found = text.find(closing, k + 1);
        closed = found != std::string::npos;
        return closed ? found + closing.size() : size;
    }

    // Module and import lines: where the next token starts from k on, past
    // blanks, block comments and splices, looking no further than limit,
    // as far as the engine looks from the byte after the word; nowhere past.
    static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);
    std::size_t next_token(std::size_t k, std::size_t limit) const {
        while (k < limit) {
            const int b = at(k);
            if (is_one_of(b, " \t\f\v")) {
                ++k;
            } else if (b == '\\') {
                std::size_t j = k + 1;
                while (j < limit && is_one_of(at(j), " \t\f\v"))
                    ++j;
                if (!is_line_end(at(j)))
                    return k;
                k = j + (at(j) == '\r' && at(j + 1) == '\n' ? 2 : 1);
            } else if (b == '/' && at(k + 1) == '*') {
                std::size_t j = k + 2;
                while (j < limit && !(at(j) == '*' && at(j + 1) == '/')) {
                    if (at(j) == -1)
                        return k;
                    ++j;
                }
                k = j + 2;
            } else {
                return k;
            }
        }
        return nowhere;
    }

    bool opens_with(const std::string &word, std::size_t k) const {
        if (k == nowhere)
            return false;
        const int t = at(k);
        const bool name = (t >= 'a' && t <= 'z') || (t >= 'A' && t <= 'Z') || t == '_' || t == '$';
        const bool colon = t == ':' && at(k + 1) != ':';
        if (word == "import")
            return name || t == '<' || t == '"' || colon;
        return name || colon || t == ';';
    }

    // After a literal that closed, the name right after it that the compiler
    // takes for its suffix: one that starts with "_", or after a string one
    // of the standard library's.
    std::size_t suffix_end(std::size_t k, bool closed, bool string) const;
};

bool is_word_byte(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

std::size_t reading::suffix_end(std::size_t k, bool closed, bool string) const {
    if (!closed || !profile.raw_strings || !is_word_byte(at(k)) || is_digit(at(k)))
        return k;
    std::size_t end = k;
    while (is_word_byte(at(end)))
        ++end;
    std::string name;
    for (std::size_t j = k; j < end && at(j) != '$'; ++j)
        name += static_cast<char>(at(j));
    static const std::set<std::string> standard = {"s",   "sv", "if", "i",  "il", "h",
                                                   "min", "ms", "us", "ns", "y",  "d"};
    return at(k) == '_' || (string && standard.count(name) != 0) ? end : k;
}

bool is_keyword_word(const std::string &candidate) {
    static const std::set<std::string> keywords = [] {
        std::set<std::string> all;
        const char *const lists[] = {
            "asm auto bool break case catch char class const const_cast continue default delete "
            "do double dynamic_cast else enum explicit export extern false float for friend goto "
            "if inline int long mutable namespace new operator private protected public register "
            "reinterpret_cast return short signed sizeof static static_cast struct switch "
            "template this throw true try typedef typeid typename union unsigned using virtual "
            "void volatile wchar_t while",
            "alignas alignof char16_t char32_t constexpr decltype noexcept nullptr static_assert "
            "thread_local char8_t concept consteval constinit co_await co_return co_yield "
            "requires and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq override final "
            "restrict _Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 "
            "_Decimal64 _Generic _Imaginary _Noreturn _Static_assert _Thread_local typeof "
            "typeof_unqual"};
        for (const char *list : lists) {
            std::string word;
            for (const char *p = list;; ++p) {
                if (*p == ' ' || *p == '\0') {
                    all.insert(word);
                    word.clear();
                    if (*p == '\0')
                        break;
                } else {
                    word += *p;
                }
            }
        }
        return all;
    }();
    return keywords.count(candidate) != 0;
}

} // namespace

std::string literal_token_body(const markup_profile &profile, const std::uint8_t *data,
                               std::size_t size) {
    reading r{profile, data, size, {}};
    const token_marks &marks = *profile.tokens;
    if (profile.line_anchors && size > 0)
        r.out += "<a id=\"L1\" href=\"#L1\"></a>";
    std::size_t i = 0;
    bool line_start = true;
    bool export_first = false; // export opened the line; its import or module is next
    if (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0) {
        r.put(0, 3);
        i = 3;
    }
    while (i < size) {
        const int c = data[i];
        if (const std::size_t end = r.splice_end(i)) { // ends no line and starts none
            r.put(i, end);
            i = end;
            continue;
        }
        if (is_line_end(c) || is_one_of(c, " \t\f\v")) {
            r.put(i, i + 1);
            line_start = line_start || is_line_end(c);
            ++i;
            continue;
        }
        if (c == '/' && r.at(i + 1) == '*') {
            const std::string text(reinterpret_cast<const char *>(data), size);
            const std::size_t found = text.find("*/", i + 2);
            const std::size_t end = found == std::string::npos ? size : found + 2;
            r.span(profile.comment_open, profile.comment_close, i, end);
            i = end;
            continue;
        }
        if (c == '/' && r.at(i + 1) == '/') {
            std::size_t k = i + 2;
            while (k < size && !is_line_end(data[k])) {
                const std::size_t end = r.splice_end(k);
                k = end != 0 ? end : k + 1;
            }
            r.span(profile.comment_open, profile.comment_close, i, k);
            // At the end of input the comment's line still ends.
            if (k == size)
                r.out += '\n';
            i = k;
            line_start = true;
            continue;
        }
        if (line_start && (c == '#' || (c == '%' && r.at(i + 1) == ':'))) {
            line_start = false;
            const bool digraph = c == '%';
            if ((!digraph && r.at(i + 1) == '#') ||
                (digraph && r.at(i + 2) == '%' && r.at(i + 3) == ':')) {
                const std::size_t length = digraph ? 4 : 2;
                r.put(i, i + length);
                i += length;
                continue;
            }
            std::size_t k = i + (digraph ? 2 : 1);
            while (r.at(k) == ' ' || r.at(k) == '\t')
                ++k;
            const std::size_t name_at = k;
            if (is_word_byte(r.at(k)) && !is_digit(r.at(k)))
                while (is_word_byte(r.at(k)))
                    ++k;
            r.span(marks.directive_open, marks.directive_close, i, k);
            i = k;
            const std::string name(reinterpret_cast<const char *>(data) + name_at, k - name_at);
            if (name != "include" && name != "include_next" && name != "import")
                continue;
            while (r.at(i) == ' ' || r.at(i) == '\t') {
                r.put(i, i + 1);
                ++i;
            }
            if (r.at(i) != '<')
                continue;
            std::size_t end = i + 1;
            while (end < size && !is_line_end(data[end]) && data[end] != '>')
                ++end;
            if (r.at(end) == '>') {
                ++end;
            } else {
                // At most 64 blanks at its end stay outside.
                const std::size_t line_end = end;
                while (end > i + 1 && line_end - end < 64 && is_one_of(data[end - 1], " \t"))
                    --end;
            }
            r.span(profile.string_open, profile.string_close, i, end);
            i = end;
            continue;
        }
        const bool first = line_start || export_first;
        line_start = export_first = false;
        if (is_digit(c) || (c == '.' && is_digit(r.at(i + 1)))) {
            std::size_t k = i + 1;
            for (;;) {
                const int b = r.at(k);
                if ((is_word_byte(b) && b != '$') || b == '.' ||
                    ((b == '+' || b == '-') && is_one_of(data[k - 1], "eEpP") &&
                     !(k >= 2 && data[k - 2] == '\'')))
                    ++k;
                else if (b == '\'' && is_word_byte(r.at(k + 1)) && r.at(k + 1) != '$')
                    k += 2;
                else
                    break;
            }
            r.span(marks.number_open, marks.number_close, i, k);
            i = k;
            continue;
        }
        if (is_word_byte(c)) {
            std::size_t k = i;
            while (is_word_byte(r.at(k)))
                ++k;
            const std::string word(reinterpret_cast<const char *>(data) + i, k - i);
            const bool encoding = word == "u8" || word == "u" || word == "U" || word == "L";
            const bool raw = profile.raw_strings && (word == "R" || word == "LR" || word == "uR" ||
                                                     word == "UR" || word == "u8R");
            std::size_t end = 0;
            bool closed = false;
            bool string = true;
            if (r.at(k) == '\'' && encoding) {
                end = r.literal_end(k, '\'', closed);
                r.span(marks.char_open, marks.char_close, i, end);
                string = false;
            } else if (r.at(k) == '"' && raw) {
                end = r.raw_end(k, closed);
                r.span(profile.string_open, profile.string_close, i, end);
            } else if (r.at(k) == '"' && encoding) {
                end = r.literal_end(k, '"', closed);
                r.span(profile.string_open, profile.string_close, i, end);
            } else {
                bool keyword = is_keyword_word(word);
                bool header = false;
                if (profile.raw_strings && first &&
                    (word == "import" || word == "module" || word == "export")) {
                    if (word == "export") {
                        const std::size_t limit = k + 4096;
                        const std::size_t next = r.next_token(k, limit);
                        std::size_t after = next;
                        while (after != r.nowhere && is_word_byte(r.at(after)))
                            ++after;
                        const std::string following =
                            next == r.nowhere
                                ? ""
                                : std::string(reinterpret_cast<const char *>(data) + next,
                                              after - next);
                        export_first = (following == "import" || following == "module") &&
                                       r.opens_with(following, r.next_token(after, limit));
                    } else {
                        keyword = r.opens_with(word, r.next_token(k, k + 4096));
                        header = keyword && word == "import";
                    }
                }
                r.out += keyword ? profile.keyword_open + word + profile.keyword_close : word;
                i = k;
                // After import, a header name as after #include.
                while (header && (r.at(i) == ' ' || r.at(i) == '\t')) {
                    r.put(i, i + 1);
                    ++i;
                }
                if (header && r.at(i) == '<') {
                    std::size_t stop = i + 1;
                    while (stop < size && !is_line_end(data[stop]) && data[stop] != '>')
                        ++stop;
                    if (r.at(stop) == '>') {
                        ++stop;
                    } else {
                        const std::size_t line_end = stop;
                        while (stop > i + 1 && line_end - stop < 64 &&
                               is_one_of(data[stop - 1], " \t"))
                            --stop;
                    }
                    r.span(profile.string_open, profile.string_close, i, stop);
                    i = stop;
                }
                continue;
            }
            i = r.suffix_end(end, closed, string);
            r.put(end, i);
            continue;
        }
        if (c == '"' || c == '\'') {
            bool closed = false;
            const std::size_t end = r.literal_end(i, c, closed);
            if (c == '"')
                r.span(profile.string_open, profile.string_close, i, end);
            else
                r.span(marks.char_open, marks.char_close, i, end);
            i = r.suffix_end(end, closed, c == '"');
            r.put(end, i);
            continue;
        }
        r.put(i, i + 1);
        ++i;
    }
    return r.out;
}
