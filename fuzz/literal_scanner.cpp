#include "fuzz/literal_scanner.h"

#include <set>
#include <sstream>

namespace {

enum { CODE, COMMENT, STRING };

bool is_cxx98_keyword(const std::string &word) {
    static const std::set<std::string> keywords = [] {
        std::istringstream list(
            "asm auto bool break case catch char class const const_cast continue default delete do "
            "double dynamic_cast else enum explicit export extern false float for friend goto if "
            "inline int long mutable namespace new operator private protected public register "
            "reinterpret_cast return short signed sizeof static static_cast struct switch template "
            "this throw true try typedef typeid typename union unsigned using virtual void "
            "volatile "
            "wchar_t while");
        std::set<std::string> set;
        for (std::string keyword; list >> keyword;)
            set.insert(keyword);
        return set;
    }();
    return keywords.count(word) != 0;
}

bool is_word_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::string literal_body(const markup_profile &profile, const std::uint8_t *data,
                         std::size_t size) {
    std::string out;
    std::size_t position = 0;
    auto read = [&]() -> int { return position < size ? data[position++] : -1; };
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
    };
    std::string word;
    auto end_word = [&] {
        if (is_cxx98_keyword(word))
            out += profile.keyword_open + word + profile.keyword_close;
        else
            out += word;
        word.clear();
    };

    int state = CODE;
    int previous = 0;
    for (;;) {
        int c = read();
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
        }
        if (state == CODE) {
            if (is_word_char(c)) {
                word += static_cast<char>(c);
                previous = c;
            } else if (c == '"') {
                end_word();
                out += "&quot;";
                state = previous == '\'' ? CODE : STRING;
                previous = '"';
            } else if (c == '/') {
                end_word();
                const int next = read();
                if (next == '*') {
                    out += profile.comment_open;
                    out += "/*";
                    state = COMMENT;
                    previous = '*';
                } else if (next == '/') {
                    out += "//";
                    out += profile.comment_open;
                    int d;
                    while ((d = read()) >= 0 && d != '\n')
                        put_escaped(d);
                    out += profile.comment_close;
                    out += '\n';
                    if (d < 0)
                        break;
                    previous = '\n';
                } else if (next < 0) {
                    out += '/';
                    break;
                } else {
                    out += '/';
                    put_escaped(next);
                    previous = next;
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
            if (c == '"' && previous != '\\') {
                out += "&quot;";
                state = CODE;
            } else {
                put_escaped(c);
            }
            previous = c;
        }
    }
    // An open block comment is closed at the end.
    if (state == COMMENT)
        out += profile.comment_close;
    return out;
}
