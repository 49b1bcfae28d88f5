/*
 * Renders source code as an HTML body, with the profile's marks round keywords, comments and
 * strings and, if asked, anchors for its lines. A profile with token marks is handed on whole to
 * literal_token_body. Otherwise one loop reads byte by byte, steered by a state, the byte before
 * and at most one byte handed back. Word characters gather in a pending word that must be flushed
 * before anything else is written, since only the whole word shows whether it is a keyword.
 */
#include "fuzz/literal_scanner.h"

#include <set>
#include <sstream>

namespace morvel {

namespace {

// A line comment has no state of its own, as the branch that finds it reads the line to its end. A
// raw string is read by an inner loop under STRING, so that one left open still gets its closing
// mark.
enum { CODE, COMMENT, STRING };

// Splits on white space, so a list built from adjacent literals needs a space at each join, or two
// words would fuse into one. The empty word is never in the set.
std::set<std::string> word_set(const char *list) {
    std::istringstream words(list);
    std::set<std::string> set;
    for (std::string word; words >> word;)
        set.insert(word);
    return set;
}

bool is_cxx98_keyword(const std::string &word) {
    static const std::set<std::string> keywords = word_set(
        "asm auto bool break case catch char class const const_cast continue default delete do "
        "double dynamic_cast else enum explicit export extern false float for friend goto if "
        "inline int long mutable namespace new operator private protected public register "
        "reinterpret_cast return short signed sizeof static static_cast struct switch template "
        "this throw true try typedef typeid typename union unsigned using virtual void volatile "
        "wchar_t while");
    return keywords.count(word) != 0;
}

bool is_later_keyword(const std::string &word) {
    static const std::set<std::string> keywords = word_set(
        "alignas alignof char16_t char32_t constexpr decltype noexcept nullptr static_assert "
        "thread_local char8_t concept consteval constinit co_await co_return co_yield requires "
        "and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq override final restrict "
        "_Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 "
        "_Generic _Imaginary _Noreturn _Static_assert _Thread_local typeof typeof_unqual");
    return keywords.count(word) != 0;
}

// False for -1 and for bytes from 0x80 up, which therefore end a word.
bool is_word_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of input, -1, fails the range test too, which stops the delimiter loop there.
bool is_delimiter_char(int c) {
    return c >= 0x21 && c <= 0x7e && c != '(' && c != ')' && c != '\\' && c != '"';
}

} // namespace

std::string literal_body(const markup_profile &profile, const std::uint8_t *data,
                         std::size_t size) {
    if (profile.tokens != nullptr)
        return literal_token_body(profile, data, size);
    // Compares addresses, not contents: an equal table stored elsewhere would not switch the later
    // keywords on.
    const bool modern = profile.keywords == &modern_keywords;
    std::string out;
    std::size_t position = 0;
    auto read = [&]() -> int { return position < size ? data[position++] : -1; };
    unsigned long long line = 1;
    auto anchor = [&] {
        // The line feed is already read here, so one that ends the input opens no line: "a\n" has
        // only L1, "a\nb" has L1 and L2.
        if (profile.line_anchors && position < size) {
            ++line;
            out += "<a id=\"L" + std::to_string(line) + "\" href=\"#L" + std::to_string(line) +
                   "\" tabindex=\"-1\" aria-hidden=\"true\"></a>";
        }
    };
    // Every byte written, and after a line feed the next line's anchor.
    auto put_escaped = [&](int c) {
        switch (c) {
        case '\t':
            out += "    ";
            break;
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
            out += static_cast<char>(c);
        }
        if (c == '\n')
            anchor();
    };
    std::string word;
    std::string last_word; // the word that the byte in hand ended
    // Also runs with no word pending. That clears last_word, so in R "x" the space ends the R, the
    // quote then ends an empty word, and the string is not taken for a raw one.
    auto end_word = [&] {
        if (is_cxx98_keyword(word) || (modern && is_later_keyword(word)))
            out += profile.keyword_open + word + profile.keyword_close;
        else
            out += word;
        last_word = word;
        word.clear();
    };

    if (profile.line_anchors && size > 0)
        out += "<a id=\"L1\" href=\"#L1\" tabindex=\"-1\" aria-hidden=\"true\"></a>";
    int state = CODE;
    // Set to 0 where the byte just written must not pair with the next one.
    int previous = 0;
    // The end of input can be handed back as well, so "none" needs a value other than -1.
    int in_hand = -2; // a byte to handle before reading on; -2 for none
    for (;;) {
        int c = in_hand != -2 ? in_hand : read();
        in_hand = -2;
        if (c < 0) {
            end_word();
            break;
        }
        if (c == '\\') {
            if (state == CODE)
                end_word();
            out += '\\';
            previous = '\\';
            c = read();
            if (c < 0)
                break;
            if (c == '\\') {
                out += '\\';
                previous = 0;
                continue;
            }
            if (c == '"' && state == CODE) {
                out += "&quot;";
                previous = '"';
                continue;
            }
        }
        if (state == CODE) {
            if (is_word_char(c)) {
                word += static_cast<char>(c);
                previous = c;
            } else if (c == '"') {
                end_word();
                // Keeps the character literal '"' from opening a string.
                if (previous == '\'') {
                    out += "&quot;";
                    previous = '"';
                    continue;
                }
                out += profile.string_open;
                out += "&quot;";
                previous = '"';
                state = STRING;
                const bool may_be_raw = last_word == "R" || last_word == "LR" ||
                                        last_word == "uR" || last_word == "UR" ||
                                        last_word == "u8R";
                if (!profile.raw_strings || !may_be_raw)
                    continue;
                std::string delimiter;
                int d;
                // Takes at most 16 bytes; the byte that stops the loop is already read and stays
                // in d.
                while ((d = read()) != '(' && delimiter.size() < 16 && is_delimiter_char(d))
                    delimiter += static_cast<char>(d);
                if (d != '(') {
                    // An ordinary string, these bytes its first.
                    for (char b : delimiter)
                        put_escaped(static_cast<unsigned char>(b));
                    if (!delimiter.empty())
                        previous = static_cast<unsigned char>(delimiter.back());
                    // This byte may be the closing quote, a backslash or the end of input, so the
                    // main loop has to judge it.
                    in_hand = d;
                    continue;
                }
                for (char b : delimiter)
                    put_escaped(static_cast<unsigned char>(b));
                out += '(';
                // For R"x(a)x" this is )x" and the text read ends as a)x", whose last three bytes
                // match. Backslashes and lone quotes before that are plain text.
                const std::string closing = ")" + delimiter + "\"";
                std::string text;
                bool closed = false;
                while ((d = read()) >= 0) {
                    put_escaped(d);
                    text += static_cast<char>(d);
                    if (text.size() >= closing.size() &&
                        text.compare(text.size() - closing.size(), closing.size(), closing) == 0) {
                        closed = true;
                        break;
                    }
                }
                if (!closed)
                    break;
                out += profile.string_close;
                state = CODE;
            } else if (c == '/') {
                end_word();
                const int next = read();
                if (next == '*') {
                    out += profile.comment_open;
                    out += "/*";
                    state = COMMENT;
                    previous = 0;
                } else if (next == '/') {
                    out += "//";
                    out += profile.comment_open;
                    int d;
                    while ((d = read()) >= 0 && d != '\n')
                        put_escaped(d);
                    out += profile.comment_close;
                    // Written even where the input ends without a line feed. It bypasses
                    // put_escaped so that the mark closes before it, which is why the anchor is
                    // then called for directly.
                    out += '\n';
                    if (d < 0)
                        break;
                    anchor();
                    previous = '\n';
                } else {
                    out += '/';
                    previous = '/';
                    in_hand = next;
                }
            } else {
                end_word();
                put_escaped(c);
                previous = c;
            }
        } else if (state == COMMENT) {
            if (c == '/' && previous == '*') {
                out += '/';
                out += profile.comment_close;
                state = CODE;
            } else {
                put_escaped(c);
            }
            previous = c;
        } else {
            // An escaping backslash is the only one that leaves previous at '\\', since a pair
            // resets it.
            if (c == '"' && previous != '\\') {
                out += "&quot;";
                out += profile.string_close;
                state = CODE;
            } else {
                put_escaped(c);
            }
            previous = c;
        }
    }
    // What is open at the end is closed there.
    if (state == COMMENT)
        out += profile.comment_close;
    if (state == STRING)
        out += profile.string_close;
    return out;
}

} // namespace morvel
