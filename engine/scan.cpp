#include "engine/scan.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "engine/escape.h"
#include "engine/keywords.h"

// Each state has its own loop, which runs until the state changes. Bytes that
// are written unchanged take the loop's short path; each other row of the
// state's table has a branch of its own after it.
//
// A backslash needs no row of its own: in every state the byte after it is
// handled with previous_char set to the backslash, which is what handling the
// backslash as an ordinary byte gives too.

namespace {

enum : int {
    SCAN_CODE,    // ordinary source text
    SCAN_COMMENT, // inside a block comment
    SCAN_STRING,  // inside a string literal
    SCAN_END,     // not a kind of text: the input is over
};

enum : unsigned char {
    BYTE_PLAIN,   // written unchanged
    BYTE_WORD,    // a word character other than a lower-case letter
    BYTE_LOWER,   // a lower-case letter: a word that starts with one may be a keyword
    BYTE_ESCAPED, // tab, ampersand, less-than and greater-than sign
    BYTE_QUOTE,   // double quote, escaped too
    BYTE_SLASH,
    BYTE_END, // end of input
};

// Indexed by what getc gives plus one, so that EOF has a class too.
constexpr std::array<unsigned char, 257> byte_class = [] {
    std::array<unsigned char, 257> table{};
    for (int b = 0; b < 256; ++b)
        table[b + 1] = escape_table[b] != nullptr ? BYTE_ESCAPED : BYTE_PLAIN;
    for (int b = 'a'; b <= 'z'; ++b)
        table[b + 1] = BYTE_LOWER;
    for (int b = 'A'; b <= 'Z'; ++b)
        table[b + 1] = BYTE_WORD;
    for (int b = '0'; b <= '9'; ++b)
        table[b + 1] = BYTE_WORD;
    table['_' + 1] = BYTE_WORD;
    table['"' + 1] = BYTE_QUOTE;
    table['/' + 1] = BYTE_SLASH;
    table[EOF + 1] = BYTE_END;
    return table;
}();

inline unsigned char class_of(int c) { return byte_class[static_cast<unsigned>(c + 1)]; }

// Written unchanged in comments and strings.
inline bool is_plain_text(unsigned char kind) { return kind <= BYTE_LOWER; }

inline bool is_word_class(unsigned char kind) { return kind == BYTE_WORD || kind == BYTE_LOWER; }

// Ordinary text as a machine of two rows, outside a word and inside one, so
// that one look-up a byte tells a word that may be a keyword from the rest.
// An entry is the row that follows a byte written unchanged, or a step for a
// byte that needs more. Indexed like byte_class, from the row's start.
enum : unsigned short {
    OUTSIDE_WORD = 0,
    INSIDE_WORD = 257,
    STEP_KEYWORD_CANDIDATE, // a lower-case letter that starts a word
    STEP_ESCAPED,
    STEP_QUOTE,
    STEP_SLASH,
    STEP_END,
};

constexpr std::array<unsigned short, 2 * 257> code_step = [] {
    std::array<unsigned short, 2 * 257> table{};
    for (std::size_t row : {OUTSIDE_WORD, INSIDE_WORD}) {
        for (std::size_t i = 0; i < 257; ++i) {
            unsigned short step = OUTSIDE_WORD;
            switch (byte_class[i]) {
            case BYTE_WORD:
                step = INSIDE_WORD;
                break;
            case BYTE_LOWER:
                step = row == INSIDE_WORD ? INSIDE_WORD : STEP_KEYWORD_CANDIDATE;
                break;
            case BYTE_ESCAPED:
                step = STEP_ESCAPED;
                break;
            case BYTE_QUOTE:
                step = STEP_QUOTE;
                break;
            case BYTE_SLASH:
                step = STEP_SLASH;
                break;
            case BYTE_END:
                step = STEP_END;
                break;
            }
            table[row + i] = step;
        }
    }
    return table;
}();

// The profile's tags with their lengths, measured once per page.
struct measured_tag {
    const char *text;
    std::size_t length;
};
struct measured_tags {
    measured_tag keyword_open, keyword_close, comment_open, comment_close;
};

measured_tag measure(const char *text) { return {text, std::strlen(text)}; }

inline void put_tag(const measured_tag &tag, std::FILE *out) {
    fwrite_unlocked(tag.text, 1, tag.length, out);
}

// A keyword goes out in one write, tags and word together, since a call into
// stdio costs more than the bytes. Tags too long for the buffer go apart.
constexpr std::size_t tag_room = 64;

void put_keyword(const measured_tags &tags, const char *word, std::size_t length, std::FILE *out) {
    const measured_tag &open = tags.keyword_open;
    const measured_tag &close = tags.keyword_close;
    if (open.length > tag_room || close.length > tag_room) {
        put_tag(open, out);
        fwrite_unlocked(word, 1, length, out);
        put_tag(close, out);
        return;
    }
    char marked[tag_room + longest_keyword + tag_room];
    std::memcpy(marked, open.text, open.length);
    std::memcpy(marked + open.length, word, length);
    std::memcpy(marked + open.length + length, close.text, close.length);
    fwrite_unlocked(marked, 1, open.length + length + close.length, out);
}

// Writes the word that starts with the lower-case letter c, marked when it is
// a keyword, and gives back the byte that ended it, not yet handled. The word
// is held back only while it may still be a keyword.
int put_word(const measured_tags &tags, int c, std::FILE *in, std::FILE *out, int &previous_char) {
    char word_buffer[longest_keyword];
    std::size_t word_length = 0;
    const std::size_t limit = longest_keyword_from(c);
    while (word_length < limit) {
        word_buffer[word_length++] = static_cast<char>(c);
        c = getc_unlocked(in);
        if (!is_word_class(class_of(c))) {
            previous_char = static_cast<unsigned char>(word_buffer[word_length - 1]);
            if (is_keyword(word_buffer, word_length))
                put_keyword(tags, word_buffer, word_length, out);
            else
                fwrite_unlocked(word_buffer, 1, word_length, out);
            return c;
        }
    }
    // No keyword starts like it, or it is longer than those that do.
    if (word_length != 0)
        fwrite_unlocked(word_buffer, 1, word_length, out);
    do {
        putc_unlocked(c, out);
        previous_char = c;
        c = getc_unlocked(in);
    } while (is_word_class(class_of(c)));
    return c;
}

// Writes the rest of a line comment, whose "//" and comment_open are out.
// Gives the line feed that ended it, or EOF.
int put_line_comment(const measured_tags &tags, std::FILE *in, std::FILE *out) {
    int c;
    while ((c = getc_unlocked(in)) != '\n' && c != EOF)
        put_escaped(c, out);
    // The line feed stands after the closing tag, also when the input ended.
    put_tag(tags.comment_close, out);
    putc_unlocked('\n', out);
    return c;
}

int scan_code(const measured_tags &tags, std::FILE *in, std::FILE *out, int &previous_char) {
    std::size_t row = OUTSIDE_WORD;
    int c = getc_unlocked(in);
    for (;;) {
        const unsigned step = code_step[row + static_cast<unsigned>(c + 1)];
        if (step <= INSIDE_WORD) {
            // Blanks, punctuation and words that cannot be keywords.
            putc_unlocked(c, out);
            previous_char = c;
            row = step;
            c = getc_unlocked(in);
            continue;
        }
        row = OUTSIDE_WORD;
        switch (step) {
        case STEP_KEYWORD_CANDIDATE:
            c = put_word(tags, c, in, out, previous_char);
            continue;
        case STEP_ESCAPED:
            put_escaped(c, out);
            previous_char = c;
            break;
        case STEP_QUOTE: {
            put_text("&quot;", out);
            // '"' is a character literal, not the start of a string.
            const bool opens_string = previous_char != '\'';
            previous_char = '"';
            if (opens_string)
                return SCAN_STRING;
            break;
        }
        case STEP_SLASH: {
            const int next = getc_unlocked(in);
            if (next == '*') {
                put_tag(tags.comment_open, out);
                put_text("/*", out);
                // So that "/*/" is a whole comment.
                previous_char = '*';
                return SCAN_COMMENT;
            }
            if (next == '/') {
                put_text("//", out);
                put_tag(tags.comment_open, out);
                if (put_line_comment(tags, in, out) == EOF)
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
        default: // STEP_END
            return SCAN_END;
        }
        c = getc_unlocked(in);
    }
}

int scan_comment(const measured_tags &tags, std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        const int c = getc_unlocked(in);
        const unsigned char kind = class_of(c);
        if (is_plain_text(kind)) {
            putc_unlocked(c, out);
        } else if (kind == BYTE_END) {
            return SCAN_END;
        } else if (kind == BYTE_SLASH && previous_char == '*') {
            putc_unlocked('/', out);
            put_tag(tags.comment_close, out);
            previous_char = '/';
            return SCAN_CODE;
        } else {
            put_escaped(c, out);
        }
        previous_char = c;
    }
}

int scan_string(std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        const int c = getc_unlocked(in);
        const unsigned char kind = class_of(c);
        if (is_plain_text(kind)) {
            putc_unlocked(c, out);
        } else if (kind == BYTE_END) {
            return SCAN_END;
        } else if (kind == BYTE_QUOTE && previous_char != '\\') {
            put_text("&quot;", out);
            previous_char = '"';
            return SCAN_CODE;
        } else {
            put_escaped(c, out);
        }
        previous_char = c;
    }
}

} // namespace

int scan_source(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    const measured_tags tags = {measure(profile.keyword_open), measure(profile.keyword_close),
                                measure(profile.comment_open), measure(profile.comment_close)};
    int scan_state = SCAN_CODE;
    int previous_char = 0;
    for (;;) {
        int next_state;
        switch (scan_state) {
        case SCAN_CODE:
            next_state = scan_code(tags, in, out, previous_char);
            break;
        case SCAN_COMMENT:
            next_state = scan_comment(tags, in, out, previous_char);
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
        put_tag(tags.comment_close, out);
    return read_error;
}
