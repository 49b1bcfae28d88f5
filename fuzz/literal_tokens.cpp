// The body of a profile that reads every token as the compiler does, worked
// out with the whole input in view: each token found by looking ahead as far
// as it needs, no state carried from byte to byte.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/literal_scanner.h"

namespace morvel {

// The engine's table of the characters that may start a name: data, not a rule.
bool is_name_start(std::uint32_t cp, bool c_rules);

namespace {
// strchr would find a NUL byte in any set.
bool is_one_of(int c, const char *set) { return c > 0 && std::strchr(set, c) != nullptr; }

bool is_line_end(int c) { return c == '\n' || c == '\r'; }

bool is_word_byte(int c);

// The text that the scanner reads from UTF-8 input: each part that breaks
// off a sequence, and each C1 control and noncharacter, one byte 0xFF or
// 0xFE (which UTF-8 never holds), with the span that shows it; a
// byte-order mark is no text. A control but NEL goes on with a name, as
// every character from U+0080 up but the spaces: it is 0xFC, or 0xFB
// where C's names may start with it.
char control_marker(std::uint32_t cp) {
    if (cp == 0x85)
        return '\xFE';
    return is_name_start(cp, true) ? '\xFB' : '\xFC';
}

struct utf_8_text {
    std::string text;
    std::vector<std::string> spans;
};

// The controls that reorder text: each its abbreviation, a space, its name.
const char *bidi_control(std::uint32_t cp) {
    switch (cp) {
    case 0x061C:
        return "ALM ARABIC LETTER MARK";
    case 0x200E:
        return "LRM LEFT-TO-RIGHT MARK";
    case 0x200F:
        return "RLM RIGHT-TO-LEFT MARK";
    case 0x202A:
        return "LRE LEFT-TO-RIGHT EMBEDDING";
    case 0x202B:
        return "RLE RIGHT-TO-LEFT EMBEDDING";
    case 0x202C:
        return "PDF POP DIRECTIONAL FORMATTING";
    case 0x202D:
        return "LRO LEFT-TO-RIGHT OVERRIDE";
    case 0x202E:
        return "RLO RIGHT-TO-LEFT OVERRIDE";
    case 0x2066:
        return "LRI LEFT-TO-RIGHT ISOLATE";
    case 0x2067:
        return "RLI RIGHT-TO-LEFT ISOLATE";
    case 0x2068:
        return "FSI FIRST STRONG ISOLATE";
    case 0x2069:
        return "PDI POP DIRECTIONAL ISOLATE";
    default:
        return nullptr;
    }
}

utf_8_text read_utf_8(const std::uint8_t *data, std::size_t size) {
    utf_8_text r;
    std::size_t k = size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    char title[24];
    while (k < size) {
        const int b = data[k];
        if (b < 0x80) {
            r.text += static_cast<char>(b);
            ++k;
            continue;
        }
        std::size_t length = 0;
        int low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t good = 1;
        while (length != 0 && good < length && k + good < size &&
               data[k + good] >= (good == 1 ? low : 0x80) &&
               data[k + good] <= (good == 1 ? high : 0xBF))
            ++good;
        if (good != length) {
            std::string span = "<span class=\"bad\" title=\"";
            for (std::size_t j = 0; j < good; ++j) {
                std::snprintf(title, sizeof title, j == 0 ? "%02X" : " %02X", data[k + j]);
                span += title;
            }
            r.spans.push_back(span + "\">\xEF\xBF\xBD</span>");
            r.text += '\xFF';
            k += good;
            continue;
        }
        std::uint32_t cp = static_cast<std::uint32_t>(b) & (0x7Fu >> length);
        for (std::size_t j = 1; j < length; ++j)
            cp = cp << 6 | (data[k + j] & 0x3Fu);
        if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
            (cp & 0xFFFE) == 0xFFFE) {
            std::snprintf(title, sizeof title, "U+%04X", static_cast<unsigned>(cp));
            r.spans.push_back(std::string("<span class=\"control\" title=\"") + title +
                              "\">\xEF\xBF\xBD</span>");
            r.text += control_marker(cp);
        } else if (const char *const bidi = bidi_control(cp)) {
            // Shown and named, never obeyed.
            std::snprintf(title, sizeof title, "U+%04X ", static_cast<unsigned>(cp));
            r.spans.push_back(std::string("<span class=\"control\" title=\"") + title + (bidi + 4) +
                              "\">" + std::string(bidi, 3) + "</span>");
            r.text += control_marker(cp);
        } else {
            r.text.append(reinterpret_cast<const char *>(data + k), length);
        }
        k += length;
    }
    return r;
}

struct reading {
    const markup_profile &profile;
    const std::uint8_t *data;
    std::size_t size;
    std::vector<std::string> spans; // for the bytes from 0xFB up, in order
    std::size_t spans_put = 0;
    std::string out;
    unsigned long long line = 1;
    unsigned long long line_ends = 0;
    // The mark whose bytes go out, which a block's last line closes and the
    // next block opens again; and whether the input ended right there.
    const char *open_tag = nullptr;
    const char *close_tag = nullptr;
    bool closed_at_end = false;

    int at(std::size_t k) const { return k < size ? data[k] : -1; }

    bool blocks() const { return profile.parts != nullptr && profile.parts->block_edge != nullptr; }

    void new_line(std::size_t k) {
        if (profile.line_anchors && k + 1 < size) {
            if (blocks() && line_ends % 1000 == 0)
                out += profile.parts->block_edge + block_count_of(*profile.parts, line);
            ++line;
            out += "<a id=\"L" + std::to_string(line) + "\" href=\"#L" + std::to_string(line) +
                   "\" tabindex=\"-1\" aria-hidden=\"true\"></a>";
        }
    }

    // Input bytes, escaped, with the next line's anchor after each line end: a
    // line feed, or a carriage return that no line feed follows.
    void put(std::size_t start, std::size_t end) {
        for (std::size_t k = start; k < end; ++k) {
            if (data[k] == '\r' && at(k + 1) == '\n' && k + 1 == end) {
                out += '\r'; // the line end is the LF to come
                continue;
            }
            if (data[k] == '\n' || data[k] == '\r') {
                // CR LF is one line end; a mark that closes closes before it.
                const bool cr_lf = data[k] == '\r' && at(k + 1) == '\n';
                ++line_ends;
                const bool edge = blocks() && line_ends % 1000 == 0 && open_tag != nullptr;
                if (edge)
                    out += close_tag;
                if (cr_lf)
                    out += data[k++];
                out += static_cast<char>(data[k]);
                new_line(k);
                if (edge && k + 1 < size)
                    out += open_tag;
                closed_at_end = edge && k + 1 == size;
                continue;
            }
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
                if (data[k] >= 0xFB) {
                    out += spans[spans_put++];
                    break;
                }
                // A control character a page may not hold: its picture.
                if ((data[k] < 0x20 && data[k] != '\t') || data[k] == 0x7F) {
                    out += "<span class=\"control\">\xE2\x90";
                    out += static_cast<char>(data[k] == 0x7F ? 0xA1 : 0x80 + data[k]);
                    out += "</span>";
                } else {
                    out += static_cast<char>(data[k]);
                }
            }
        }
    }

    void span(const char *open, const char *close, std::size_t start, std::size_t end) {
        out += open;
        open_tag = open;
        close_tag = close;
        put(start, end);
        open_tag = close_tag = nullptr;
        if (!closed_at_end)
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
        // LF CR is one line end, but for a CR LF after the LF.
        if (at(k) == '\n')
            return at(k + 1) == '\r' && at(k + 2) != '\n' ? k + 2 : k + 1;
        return 0;
    }

    // Past the splices that start at k, one after another; k where none does.
    std::size_t splices_end(std::size_t k) const {
        while (const std::size_t end = splice_end(k))
            k = end;
        return k;
    }

    // The bytes from start to end as the compiler reads them: no splices.
    std::string logical(std::size_t start, std::size_t end) const {
        std::string text;
        for (std::size_t k = start; k < end;) {
            if (const std::size_t past = splice_end(k)) {
                k = past;
                continue;
            }
            text += static_cast<char>(data[k++]);
        }
        return text;
    }

    // After a word that names a header: writes the blanks from i on, and
    // the splices among them; i is left where the next token starts. Gives
    // where the splices right before a "<" start (its first bytes), or
    // nowhere.
    std::size_t header_lead(std::size_t &i) {
        for (;;) {
            const std::size_t past = splices_end(i);
            if (at(i) == ' ' || at(i) == '\t') {
                put(i, i + 1);
                ++i;
            } else if (past != i && at(past) == '<') {
                const std::size_t lead = i;
                i = past;
                return lead;
            } else if (past != i && (at(past) == ' ' || at(past) == '\t')) {
                put(i, past);
                i = past;
            } else {
                return nowhere;
            }
        }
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
            } else if (b == '/' && at(splices_end(k + 1)) == '*') {
                // Splices may part its "/*" and its "*/".
                std::size_t j = splices_end(k + 1) + 1;
                while (j < limit && !(at(j) == '*' && at(splices_end(j + 1)) == '/')) {
                    if (at(j) == -1)
                        return k;
                    ++j;
                }
                k = splices_end(j + 1) + 1;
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
        const bool name = (t >= 'a' && t <= 'z') || (t >= 'A' && t <= 'Z') || t == '_' ||
                          t == '$' || name_char_at(k).starts;
        const bool colon = t == ':' && at(k + 1) != ':' && at(k + 1) != '>';
        if (word == "import")
            return name || t == '<' || t == '"' || colon;
        return name || colon || t == ';';
    }

    // A character from U+0080 up at k, in UTF-8 or as a universal character
    // name: its length (0: none starts at k), whether it goes on with a name
    // and whether it may start one.
    struct name_char {
        std::size_t length;
        bool goes_on;
        bool starts;
    };
    name_char name_char_at(std::size_t k) const {
        std::uint32_t cp = 0;
        std::size_t length = 0;
        const int b = at(k);
        if (b == 0xFB || b == 0xFC)
            return {1, true, b == 0xFB && !profile.raw_strings};
        if (b == '\\') {
            const int kind = at(splices_end(k + 1));
            const auto hex = [](int h) {
                return (h >= '0' && h <= '9')   ? h - '0'
                       : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                       : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                : -1;
            };
            // Its bytes as the compiler reads them, over the splices among them.
            std::size_t j = splices_end(splices_end(k + 1) + 1);
            if (kind == 'u' && at(j) == '{') {
                std::size_t digits = 0;
                for (j = splices_end(j + 1); hex(at(j)) >= 0; j = splices_end(j + 1), ++digits) {
                    if ((cp & 0xF0000000u) != 0)
                        return {0, false, false}; // past 32 bits: none
                    cp = cp * 16 + static_cast<std::uint32_t>(hex(at(j)));
                }
                if (digits == 0 || at(j) != '}')
                    return {0, false, false};
                length = j + 1 - k;
            } else if (kind == 'u' || kind == 'U') {
                const std::size_t digits = kind == 'u' ? 4 : 8;
                for (std::size_t d = 0; d < digits; ++d) {
                    if (d != 0)
                        j = splices_end(j + 1);
                    if (hex(at(j)) < 0)
                        return {0, false, false};
                    cp = cp * 16 + static_cast<std::uint32_t>(hex(at(j)));
                }
                length = j + 1 - k;
            } else {
                return {0, false, false};
            }
            if (cp < 0xA0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                return {length, false, false};
        } else if (b >= 0x80) {
            // Strict UTF-8: no overlong form, surrogate or value past U+10FFFF.
            if (b >= 0xC2 && b <= 0xDF)
                length = 2;
            else if (b >= 0xE0 && b <= 0xEF)
                length = 3;
            else if (b >= 0xF0 && b <= 0xF4)
                length = 4;
            else
                return {1, false, false};
            cp = static_cast<std::uint32_t>(b) & (length == 2   ? 0x1Fu
                                                  : length == 3 ? 0x0Fu
                                                                : 0x07u);
            for (std::size_t j = 1; j < length; ++j) {
                if (at(k + j) < 0x80 || at(k + j) > 0xBF)
                    return {1, false, false};
                cp = cp << 6 | (static_cast<std::uint32_t>(at(k + j)) & 0x3F);
            }
            const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (cp < least[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                return {1, false, false};
        } else {
            return {0, false, false};
        }
        const bool space = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || cp == 0x180E ||
                           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
                           cp == 0x202F || cp == 0x205F || cp == 0x3000;
        if (space)
            return {length, false, false};
        return {length, true, is_name_start(cp, !profile.raw_strings)};
    }

    // Past the rest of a name from k on.
    std::size_t name_end(std::size_t k) const;

    // Whether a literal's prefix (over splices) and its quote start at k.
    bool opens_literal(std::size_t k) const {
        std::string word;
        for (;;) {
            k = splices_end(k);
            const int b = at(k);
            if (!is_word_byte(b) || word.size() == 3)
                break;
            word += static_cast<char>(b);
            ++k;
        }
        const int quote = at(k);
        const bool encoding = word == "u8" || word == "u" || word == "U" || word == "L";
        if (quote == '\'')
            return encoding && (profile.raw_strings || word.size() == 1);
        const bool raw =
            word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
        return quote == '"' && (encoding || (profile.raw_strings && raw));
    }

    // After a literal that closed, the name right after it that the compiler
    // takes for its suffix: one that starts with "_", or after a string one
    // of the standard library's.
    std::size_t suffix_end(std::size_t k, bool closed, bool string, bool spliced = false) const;
};

// How far past its splices a word is read for a keyword: a keyword's
// bytes and 4 KiB.
constexpr std::size_t most_spliced = 4096 + 16;

bool is_word_byte(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

std::size_t reading::name_end(std::size_t k) const {
    for (;;) {
        if (is_word_byte(at(k))) {
            ++k;
            continue;
        }
        // Over the splices that a letter, digit, "_" or "$" follows, as far
        // as a word is read past them.
        if (is_word_byte(at(splices_end(k))) && splices_end(k) - k <= most_spliced) {
            k = splices_end(k);
            continue;
        }
        // A universal character name goes on with it past splices; a
        // character in UTF-8 there does not.
        if (splices_end(k) != k && splices_end(k) - k <= most_spliced &&
            at(splices_end(k)) == '\\' && name_char_at(splices_end(k)).goes_on) {
            k = splices_end(k);
            continue;
        }
        const name_char more = name_char_at(k);
        if (!more.goes_on)
            return k;
        k += more.length;
    }
}

std::size_t reading::suffix_end(std::size_t k, bool closed, bool string, bool spliced) const {
    // Over splices right after the quote, where a suffix follows them.
    if (closed && profile.raw_strings && splices_end(k) != k) {
        const std::size_t past = suffix_end(splices_end(k), closed, string, true);
        if (past != splices_end(k))
            return past;
    }
    if (closed && profile.raw_strings && name_char_at(k).goes_on && (!spliced || at(k) == '\\'))
        return name_end(k);
    if (!closed || !profile.raw_strings || !is_word_byte(at(k)) || is_digit(at(k)))
        return k;
    const std::size_t end = name_end(k);
    std::string name;
    for (std::size_t j = k; j < end && is_word_byte(at(j)) && at(j) != '$'; ++j)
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

std::string literal_token_body(const markup_profile &profile, const std::uint8_t *input,
                               std::size_t input_size) {
    utf_8_text decoded = read_utf_8(input, input_size);
    const std::uint8_t *const data = reinterpret_cast<const std::uint8_t *>(decoded.text.data());
    const std::size_t size = decoded.text.size();
    reading r{profile, data, size, std::move(decoded.spans), 0, {}};
    const token_marks &marks = *profile.tokens;
    if (profile.line_anchors && size > 0)
        r.out += "<a id=\"L1\" href=\"#L1\" tabindex=\"-1\" aria-hidden=\"true\"></a>";
    std::size_t i = 0;
    bool line_start = true;
    bool export_first = false; // export opened the line; its import or module is next
    // Where the splices right before the token at i start: they are its
    // first bytes where it is a word, a number, a literal or a comment.
    std::size_t lead = reading::nowhere;
    const auto starts_marked = [&](std::size_t k) {
        const int b = r.at(k);
        const int after = r.at(r.splices_end(k + 1));
        return is_word_byte(b) || b == '"' || b == '\'' ||
               (b == '/' && (after == '*' || after == '/')) || (b == '.' && is_digit(after)) ||
               (line_start && (b == '#' || (b == '%' && after == ':')));
    };
    while (i < size) {
        const int c = data[i];
        if (r.splice_end(i) != 0) { // ends no line and starts none
            const std::size_t past = r.splices_end(i);
            if (!starts_marked(past))
                r.put(i, past);
            else if (lead == reading::nowhere)
                lead = i;
            i = past;
            continue;
        }
        const std::size_t start = lead != reading::nowhere ? lead : i;
        lead = reading::nowhere;
        if (is_line_end(c) || is_one_of(c, " \t\f\v")) {
            r.put(i, i + 1);
            line_start = line_start || is_line_end(c);
            ++i;
            continue;
        }
        if (c == '/' && r.at(r.splices_end(i + 1)) == '*') {
            // Its "*/" may stand apart over splices too.
            std::size_t end = r.splices_end(i + 1) + 1;
            while (end < size && !(data[end] == '*' && r.at(r.splices_end(end + 1)) == '/'))
                ++end;
            end = end < size ? r.splices_end(end + 1) + 1 : size;
            r.span(profile.comment_open, profile.comment_close, start, end);
            i = end;
            continue;
        }
        if (c == '/' && r.at(r.splices_end(i + 1)) == '/') {
            std::size_t k = r.splices_end(i + 1) + 1;
            while (k < size && !is_line_end(data[k])) {
                const std::size_t end = r.splice_end(k);
                k = end != 0 ? end : k + 1;
            }
            r.span(profile.comment_open, profile.comment_close, start, k);
            // At the end of input the comment's line still ends.
            if (k == size && !r.closed_at_end)
                r.out += '\n';
            i = k;
            line_start = true;
            continue;
        }
        // The introducer over splices: #, %:, and ## and %:%:, which are none.
        const std::size_t second_at = r.splices_end(i + 1);
        if (line_start && (c == '#' || (c == '%' && r.at(second_at) == ':'))) {
            line_start = false;
            const bool digraph = c == '%';
            const std::size_t third_at = r.splices_end(second_at + 1);
            const std::size_t fourth_at = r.splices_end(third_at + 1);
            if ((!digraph && r.at(second_at) == '#') ||
                (digraph && r.at(third_at) == '%' && r.at(fourth_at) == ':')) {
                const std::size_t end = digraph ? fourth_at + 1 : second_at + 1;
                r.put(start, end);
                i = end;
                continue;
            }
            std::size_t k = digraph ? second_at + 1 : i + 1;
            // Blanks, and the splices among them or before the name.
            const auto name_or_blank = [&](std::size_t at) {
                const int b = r.at(at);
                return b == ' ' || b == '\t' || (is_word_byte(b) && !is_digit(b)) ||
                       r.name_char_at(at).starts;
            };
            // Splices before a literal's prefix are the literal's.
            while (r.at(k) == ' ' || r.at(k) == '\t' ||
                   (r.splices_end(k) != k && name_or_blank(r.splices_end(k)) &&
                    !r.opens_literal(r.splices_end(k))))
                k = r.splices_end(k) != k ? r.splices_end(k) : k + 1;
            const std::size_t name_at = k;
            // A literal's prefix and its quote are a literal, no name.
            if (((is_word_byte(r.at(k)) && !is_digit(r.at(k))) || r.name_char_at(k).starts) &&
                !r.opens_literal(k))
                k = r.name_end(k);
            r.span(marks.directive_open, marks.directive_close, start, k);
            i = k;
            const std::string name = r.logical(name_at, k);
            if (name != "include" && name != "include_next" && name != "import")
                continue;
            const std::size_t lead_at = r.header_lead(i);
            if (r.at(i) != '<')
                continue;
            std::size_t end = i + 1;
            // Over the splices in it, as the compiler reads it.
            while (end < size && !is_line_end(data[end]) && data[end] != '>')
                end = r.splice_end(end) != 0 ? r.splice_end(end) : end + 1;
            if (r.at(end) == '>') {
                ++end;
            } else {
                // At most 64 blanks at its end stay outside.
                const std::size_t line_end = end;
                while (end > i + 1 && line_end - end < 64 && is_one_of(data[end - 1], " \t"))
                    --end;
            }
            r.span(profile.string_open, profile.string_close,
                   lead_at != reading::nowhere ? lead_at : i, end);
            i = end;
            continue;
        }
        const bool first = line_start || export_first;
        line_start = export_first = false;
        // "..." is one token, over splices too: a digit after it starts a
        // number of its own.
        if (const std::size_t second = r.splices_end(i + 1), third = r.splices_end(second + 1);
            c == '.' && r.at(second) == '.' && r.at(third) == '.') {
            r.put(i, third + 1);
            i = third + 1;
            continue;
        }
        if (is_digit(c) || (c == '.' && is_digit(r.at(r.splices_end(i + 1))))) {
            std::size_t k = i + 1;
            bool signs = false; // the byte before k is an exponent's letter that takes a sign
            for (;;) {
                const int b = r.at(k);
                const reading::name_char more = r.name_char_at(k);
                if (more.goes_on) {
                    k += more.length;
                    signs = false;
                } else if ((is_word_byte(b) && b != '$') || b == '.' ||
                           ((b == '+' || b == '-') && signs)) {
                    ++k;
                    signs = is_one_of(b, "eEpP");
                } else if (const std::size_t digit_at = r.splices_end(k + 1);
                           b == '\'' && is_word_byte(r.at(digit_at)) && r.at(digit_at) != '$') {
                    k = digit_at + 1; // a digit separator, splices after it too
                    signs = false;
                } else if (const std::size_t past = r.splices_end(k);
                           past != k &&
                           ((is_word_byte(r.at(past)) && r.at(past) != '$') || r.at(past) == '.' ||
                            ((r.at(past) == '+' || r.at(past) == '-') && signs) ||
                            (r.at(past) == '\'' && is_word_byte(r.at(r.splices_end(past + 1))) &&
                             r.at(r.splices_end(past + 1)) != '$') ||
                            (r.at(past) == '\\' && r.name_char_at(past).goes_on))) {
                    k = past; // a splice inside the number
                } else {
                    break;
                }
            }
            r.span(marks.number_open, marks.number_close, start, k);
            i = k;
            continue;
        }
        const reading::name_char here = r.name_char_at(i);
        if (here.length != 0 && !here.starts) { // no part of a name here: alone
            r.put(i, i + here.length);
            i += here.length;
            continue;
        }
        if (is_word_byte(c) || here.starts) {
            const std::size_t k = r.name_end(i);
            // The word as the compiler reads it, and the quote that it may
            // prefix past the splices after it.
            const std::string word = r.logical(i, k);
            std::size_t quote_at = r.splices_end(k);
            // Held past its bound, it is ordinary text.
            std::size_t first_splice = start;
            while (first_splice < quote_at && r.splice_end(first_splice) == 0)
                ++first_splice;
            const bool held = first_splice == quote_at || quote_at - first_splice <= most_spliced;
            if (!held)
                quote_at = size; // no quote: no literal that it prefixes
            const bool encoding = word == "u8" || word == "u" || word == "U" || word == "L";
            const bool raw = profile.raw_strings && (word == "R" || word == "LR" || word == "uR" ||
                                                     word == "UR" || word == "u8R");
            std::size_t end = 0;
            bool closed = false;
            bool string = true;
            if (r.at(quote_at) == '\'' && encoding) {
                end = r.literal_end(quote_at, '\'', closed);
                r.span(marks.char_open, marks.char_close, start, end);
                string = false;
                closed = closed && r.logical(quote_at, end) != "''";
            } else if (r.at(quote_at) == '"' && raw) {
                end = r.raw_end(quote_at, closed);
                r.span(profile.string_open, profile.string_close, start, end);
            } else if (r.at(quote_at) == '"' && encoding) {
                end = r.literal_end(quote_at, '"', closed);
                r.span(profile.string_open, profile.string_close, start, end);
            } else {
                bool keyword = is_keyword_word(word) && held;
                bool header = false;
                if (profile.raw_strings && first && held &&
                    (word == "import" || word == "module" || word == "export")) {
                    if (word == "export") {
                        const std::size_t limit = k + 4096;
                        const std::size_t next = r.next_token(k, limit);
                        std::size_t after = next;
                        // Its name may go on over splices.
                        while (after != r.nowhere && is_word_byte(r.at(r.splices_end(after))))
                            after = r.splices_end(after) + 1;
                        const std::string following =
                            next == r.nowhere ? "" : r.logical(next, after);
                        export_first = (following == "import" || following == "module") &&
                                       r.opens_with(following, r.next_token(after, limit));
                    } else {
                        keyword = r.opens_with(word, r.next_token(k, k + 4096));
                        header = keyword && word == "import";
                    }
                }
                if (keyword)
                    r.span(profile.keyword_open, profile.keyword_close, start, k);
                else
                    r.put(start, k);
                i = k;
                // After import, a header name as after #include.
                const std::size_t lead_at = header ? r.header_lead(i) : reading::nowhere;
                if (header && r.at(i) == '<') {
                    std::size_t stop = i + 1;
                    while (stop < size && !is_line_end(data[stop]) && data[stop] != '>')
                        stop = r.splice_end(stop) != 0 ? r.splice_end(stop) : stop + 1;
                    if (r.at(stop) == '>') {
                        ++stop;
                    } else {
                        const std::size_t line_end = stop;
                        while (stop > i + 1 && line_end - stop < 64 &&
                               is_one_of(data[stop - 1], " \t"))
                            --stop;
                    }
                    r.span(profile.string_open, profile.string_close,
                           lead_at != reading::nowhere ? lead_at : i, stop);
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
                r.span(profile.string_open, profile.string_close, start, end);
            else
                r.span(marks.char_open, marks.char_close, start, end);
            // An empty character literal is none: a name after it no suffix.
            closed = closed && !(c == '\'' && r.logical(i, end) == "''");
            i = r.suffix_end(end, closed, c == '"');
            r.put(end, i);
            continue;
        }
        r.put(i, i + 1);
        ++i;
    }
    return r.out;
}

} // namespace morvel
