#include "engine/scan.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "engine/escape.h"
#include "engine/keywords.h"

// Each state has its own loop, which runs until the state changes; the rows of
// a state's table are the cases of its switch over byte classes.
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
    BYTE_END,     // end of input
    BYTE_PLAIN,   // written unchanged
    BYTE_WORD,    // a word character; written unchanged outside ordinary text
    BYTE_ESCAPED, // tab, ampersand, less-than and greater-than sign
    BYTE_QUOTE,   // double quote, escaped too
    BYTE_SLASH,
};

// Indexed by what getc gives plus one, so that EOF has a class too.
constexpr std::array<unsigned char, 257> byte_class = [] {
    std::array<unsigned char, 257> table{};
    for (int b = 0; b < 256; ++b)
        table[b + 1] = escape_table[b] != nullptr ? BYTE_ESCAPED : BYTE_PLAIN;
    for (int b = 'a'; b <= 'z'; ++b)
        table[b + 1] = BYTE_WORD;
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

inline unsigned char class_of(int c) { return byte_class[static_cast<std::size_t>(c + 1)]; }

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

// Writes the word that starts with c, marked when it is a keyword, and gives
// back the byte that ended it, not yet handled. Only a word that may still be
// a keyword is held back; one that cannot be goes out as it comes.
int put_word(const measured_tags &tags, int c, std::FILE *in, std::FILE *out, int &previous_char) {
    char word_buffer[longest_keyword];
    std::size_t word_length = 0;
    if (starts_keyword(c)) {
        do {
            word_buffer[word_length++] = static_cast<char>(c);
            c = getc_unlocked(in);
        } while (class_of(c) == BYTE_WORD && word_length < longest_keyword);
        if (class_of(c) != BYTE_WORD) {
            previous_char = static_cast<unsigned char>(word_buffer[word_length - 1]);
            if (is_keyword(word_buffer, word_length))
                put_keyword(tags, word_buffer, word_length, out);
            else
                for (std::size_t i = 0; i < word_length; ++i)
                    putc_unlocked(word_buffer[i], out);
            return c;
        }
        // Longer than any keyword.
        for (std::size_t i = 0; i < word_length; ++i)
            putc_unlocked(word_buffer[i], out);
    }
    do {
        putc_unlocked(c, out);
        previous_char = c;
        c = getc_unlocked(in);
    } while (class_of(c) == BYTE_WORD);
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
    int c = getc_unlocked(in);
    for (;;) {
        switch (class_of(c)) {
        case BYTE_END:
            return SCAN_END;
        case BYTE_WORD:
            c = put_word(tags, c, in, out, previous_char);
            continue;
        case BYTE_QUOTE: {
            put_text("&quot;", out);
            // '"' is a character literal, not the start of a string.
            const bool opens_string = previous_char != '\'';
            previous_char = '"';
            if (opens_string)
                return SCAN_STRING;
            break;
        }
        case BYTE_SLASH: {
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
        case BYTE_ESCAPED:
            put_escaped(c, out);
            previous_char = c;
            break;
        default:
            // Runs of blanks and punctuation go in one loop, not one dispatch a byte.
            do {
                putc_unlocked(c, out);
                previous_char = c;
                c = getc_unlocked(in);
            } while (class_of(c) == BYTE_PLAIN);
            continue;
        }
        c = getc_unlocked(in);
    }
}

int scan_comment(const measured_tags &tags, std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        const int c = getc_unlocked(in);
        switch (class_of(c)) {
        case BYTE_END:
            return SCAN_END;
        case BYTE_SLASH:
            if (previous_char == '*') {
                putc_unlocked('/', out);
                put_tag(tags.comment_close, out);
                previous_char = '/';
                return SCAN_CODE;
            }
            putc_unlocked(c, out);
            break;
        case BYTE_ESCAPED:
        case BYTE_QUOTE:
            put_escaped(c, out);
            break;
        default:
            putc_unlocked(c, out);
            break;
        }
        previous_char = c;
    }
}

int scan_string(std::FILE *in, std::FILE *out, int &previous_char) {
    for (;;) {
        const int c = getc_unlocked(in);
        switch (class_of(c)) {
        case BYTE_END:
            return SCAN_END;
        case BYTE_QUOTE:
            put_text("&quot;", out);
            if (previous_char != '\\') {
                previous_char = '"';
                return SCAN_CODE;
            }
            break;
        case BYTE_ESCAPED:
            put_escaped(c, out);
            break;
        default:
            putc_unlocked(c, out);
            break;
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
