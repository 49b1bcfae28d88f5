#include "engine/scan.h"

#include <array>
#include <cerrno>
#include <cstddef>

#include "engine/escape.h"
#include "engine/keywords.h"

// A backslash needs no rule of its own: in every state the byte after it is
// handled with previous_char set to the backslash, which is what handling the
// backslash as an ordinary byte gives too.

namespace {

enum : int {
    SCAN_CODE,    // ordinary source text
    SCAN_COMMENT, // inside a block comment
    SCAN_STRING,  // inside a string literal
    SCAN_END,     // not a kind of text: the input is over
};

constexpr std::size_t word_capacity = 255;

constexpr std::array<bool, 256> word_bytes = [] {
    std::array<bool, 256> table{};
    for (int b = 'a'; b <= 'z'; ++b)
        table[b] = true;
    for (int b = 'A'; b <= 'Z'; ++b)
        table[b] = true;
    for (int b = '0'; b <= '9'; ++b)
        table[b] = true;
    table['_'] = true;
    return table;
}();

// Also false for EOF.
inline bool is_word_byte(int c) { return static_cast<unsigned>(c) < 256 && word_bytes[c]; }

// Collects the word that starts with first and writes it, marked when it is a
// keyword. Gives back the byte that ended the word.
int put_word(const markup_profile &profile, int first, std::FILE *in, std::FILE *out,
             int &previous_char) {
    char word_buffer[word_capacity + 1];
    std::size_t word_length = 0;
    int c = first;
    do {
        if (word_length == word_capacity) {
            // Longer than any keyword: the run goes out unmarked, as it comes.
            fwrite_unlocked(word_buffer, 1, word_length, out);
            do {
                putc_unlocked(c, out);
                previous_char = c;
                c = getc_unlocked(in);
            } while (is_word_byte(c));
            return c;
        }
        word_buffer[word_length++] = static_cast<char>(c);
        c = getc_unlocked(in);
    } while (is_word_byte(c));
    word_buffer[word_length] = '\0';
    previous_char = static_cast<unsigned char>(word_buffer[word_length - 1]);

    if (is_keyword(word_buffer)) {
        fputs_unlocked(profile.keyword_open, out);
        fwrite_unlocked(word_buffer, 1, word_length, out);
        fputs_unlocked(profile.keyword_close, out);
    } else {
        fwrite_unlocked(word_buffer, 1, word_length, out);
    }
    return c;
}

// Writes the rest of a line comment, whose "//" and comment_open are out.
// Gives the line feed that ended it, or EOF.
int put_line_comment(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    int c;
    while ((c = getc_unlocked(in)) != '\n' && c != EOF)
        put_escaped(c, out);
    // The line feed stands after the closing tag, also when the input ended.
    fputs_unlocked(profile.comment_close, out);
    putc_unlocked('\n', out);
    return c;
}

int scan_code(const markup_profile &profile, std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        int c = getc_unlocked(in);
        if (is_word_byte(c))
            c = put_word(profile, c, in, out, previous_char);
        switch (c) {
        case EOF:
            return SCAN_END;
        case '"': {
            put_text("&quot;", out);
            // '"' is a character literal, not the start of a string.
            const bool opens_string = previous_char != '\'';
            previous_char = '"';
            if (opens_string)
                return SCAN_STRING;
            break;
        }
        case '/': {
            const int next = getc_unlocked(in);
            if (next == '*') {
                fputs_unlocked(profile.comment_open, out);
                put_text("/*", out);
                // So that "/*/" is a whole comment.
                previous_char = '*';
                return SCAN_COMMENT;
            }
            if (next == '/') {
                put_text("//", out);
                fputs_unlocked(profile.comment_open, out);
                if (put_line_comment(profile, in, out) == EOF)
                    return SCAN_END;
                previous_char = '\n';
                break;
            }
            putc_unlocked('/', out);
            if (next == EOF)
                return SCAN_END;
            // Written, not examined: it starts no word and opens no string.
            put_escaped(next, out);
            previous_char = next;
            break;
        }
        default:
            put_escaped(c, out);
            previous_char = c;
            break;
        }
    }
}

int scan_comment(const markup_profile &profile, std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        const int c = getc_unlocked(in);
        if (c == EOF)
            return SCAN_END;
        if (c == '/' && previous_char == '*') {
            putc_unlocked('/', out);
            fputs_unlocked(profile.comment_close, out);
            previous_char = '/';
            return SCAN_CODE;
        }
        put_escaped(c, out);
        previous_char = c;
    }
}

int scan_string(std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        const int c = getc_unlocked(in);
        if (c == EOF)
            return SCAN_END;
        if (c == '"' && previous_char != '\\') {
            put_text("&quot;", out);
            previous_char = '"';
            return SCAN_CODE;
        }
        put_escaped(c, out);
        previous_char = c;
    }
}

} // namespace

int scan_source(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    int scan_state = SCAN_CODE;
    int previous_char = 0;
    for (;;) {
        int next_state;
        switch (scan_state) {
        case SCAN_CODE:
            next_state = scan_code(profile, in, out, previous_char);
            break;
        case SCAN_COMMENT:
            next_state = scan_comment(profile, in, out, previous_char);
            break;
        default:
            next_state = scan_string(in, out, previous_char);
            break;
        }
        if (next_state == SCAN_END)
            break;
        scan_state = next_state;
    }
    const int read_error = std::ferror(in) ? errno : 0;
    // Without its closing tag the page would not be well-formed.
    if (scan_state == SCAN_COMMENT)
        fputs_unlocked(profile.comment_close, out);
    return read_error;
}
