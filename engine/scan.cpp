#include "engine/scan.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "engine/escape.h"
#include "engine/keywords.h"
#include "engine/stdio_calls.h"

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
    SCAN_FAILED,  // nor this: a write failed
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
constexpr std::size_t class_count = 257;
constexpr std::array<unsigned char, class_count> byte_class = [] {
    std::array<unsigned char, class_count> table{};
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
    INSIDE_WORD = class_count,
    STEP_KEYWORD_CANDIDATE, // a lower-case letter that starts a word
    STEP_ESCAPED,
    STEP_QUOTE,
    STEP_SLASH,
    STEP_END,
};

constexpr std::array<unsigned short, class_count * 2> code_step = [] {
    std::array<unsigned short, class_count * 2> table{};
    for (std::size_t row : {OUTSIDE_WORD, INSIDE_WORD}) {
        for (std::size_t i = 0; i < class_count; ++i) {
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

// Every write below gives false when it failed, and its caller stops there:
// the first failed write ends the scan, so nothing is written after it.
inline bool put_run(const char *bytes, std::size_t length, std::FILE *out) {
    return write_run(bytes, length, out) == length;
}

inline bool put_tag(const measured_tag &tag, std::FILE *out) {
    return put_run(tag.text, tag.length, out);
}

// Called where the input ends, before anything more is written, so that a
// read error's reason is the failed read's own and not a later write's.
void note_end_of_input(std::FILE *in, stream_errors &errors) {
    if (std::ferror(in))
        errors.read_error = failure_reason();
}

// A keyword goes out in one write, tags and word together, since a call into
// stdio costs more than the bytes. Tags too long for the buffer go apart.
constexpr std::size_t tag_room = 64;

bool put_keyword(const measured_tags &tags, const char *word, std::size_t length, std::FILE *out) {
    const measured_tag &open = tags.keyword_open;
    const measured_tag &close = tags.keyword_close;
    if (open.length > tag_room || close.length > tag_room)
        return put_tag(open, out) && put_run(word, length, out) && put_tag(close, out);
    char marked[tag_room + longest_keyword + tag_room];
    std::memcpy(marked, open.text, open.length);
    std::memcpy(marked + open.length, word, length);
    std::memcpy(marked + open.length + length, close.text, close.length);
    return put_run(marked, open.length + length + close.length, out);
}

// Given by put_word when a write failed; no byte of input has this value.
constexpr int WRITE_FAILED = EOF - 1;

// Writes the word that starts with the lower-case letter c, marked when it is
// a keyword, and gives back the byte that ended it, not yet handled, or
// WRITE_FAILED. The word is held back only while it may still be a keyword.
int put_word(const measured_tags &tags, int c, std::FILE *in, std::FILE *out, int &previous_char,
             stream_errors &errors) {
    char word_buffer[longest_keyword];
    std::size_t word_length = 0;
    const std::size_t limit = longest_keyword_from(c);
    while (word_length < limit) {
        word_buffer[word_length++] = static_cast<char>(c);
        c = read_byte(in);
        if (!is_word_class(class_of(c))) {
            if (c == EOF)
                note_end_of_input(in, errors);
            previous_char = static_cast<unsigned char>(word_buffer[word_length - 1]);
            const bool written = is_keyword(word_buffer, word_length)
                                     ? put_keyword(tags, word_buffer, word_length, out)
                                     : put_run(word_buffer, word_length, out);
            return written ? c : WRITE_FAILED;
        }
    }
    // No keyword starts like it, or it is longer than those that do.
    if (word_length != 0 && !put_run(word_buffer, word_length, out))
        return WRITE_FAILED;
    do {
        if (write_byte(c, out) == EOF)
            return WRITE_FAILED;
        previous_char = c;
        c = read_byte(in);
    } while (is_word_class(class_of(c)));
    return c;
}

// Writes the rest of a line comment, whose "//" and comment_open are out.
// Gives the line feed that ended it, EOF, or WRITE_FAILED.
int put_line_comment(const measured_tags &tags, std::FILE *in, std::FILE *out,
                     stream_errors &errors) {
    int c;
    while ((c = read_byte(in)) != '\n' && c != EOF)
        if (!put_escaped(c, out))
            return WRITE_FAILED;
    if (c == EOF)
        note_end_of_input(in, errors);
    // The line feed stands after the closing tag, also when the input ended.
    if (!put_tag(tags.comment_close, out) || write_byte('\n', out) == EOF)
        return WRITE_FAILED;
    return c;
}

int scan_code(const measured_tags &tags, std::FILE *in, std::FILE *out, int &previous_char,
              stream_errors &errors) {
    std::size_t row = OUTSIDE_WORD;
    int c = read_byte(in);
    for (;;) {
        const unsigned step = code_step[row + static_cast<unsigned>(c + 1)];
        if (step <= INSIDE_WORD) {
            // Blanks, punctuation and words that cannot be keywords.
            if (write_byte(c, out) == EOF)
                return SCAN_FAILED;
            previous_char = c;
            row = step;
            c = read_byte(in);
            continue;
        }
        row = OUTSIDE_WORD;
        switch (step) {
        case STEP_KEYWORD_CANDIDATE:
            c = put_word(tags, c, in, out, previous_char, errors);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        case STEP_ESCAPED:
            if (!put_escaped(c, out))
                return SCAN_FAILED;
            previous_char = c;
            break;
        case STEP_QUOTE: {
            if (!put_text("&quot;", out))
                return SCAN_FAILED;
            // '"' is a character literal, not the start of a string.
            const bool opens_string = previous_char != '\'';
            previous_char = '"';
            if (opens_string)
                return SCAN_STRING;
            break;
        }
        case STEP_SLASH: {
            const int next = read_byte(in);
            if (next == '*') {
                if (!put_tag(tags.comment_open, out) || !put_text("/*", out))
                    return SCAN_FAILED;
                // So that "/*/" is a whole comment.
                previous_char = '*';
                return SCAN_COMMENT;
            }
            if (next == '/') {
                if (!put_text("//", out) || !put_tag(tags.comment_open, out))
                    return SCAN_FAILED;
                const int end = put_line_comment(tags, in, out, errors);
                if (end == WRITE_FAILED)
                    return SCAN_FAILED;
                if (end == EOF)
                    return SCAN_END;
                previous_char = '\n';
                break;
            }
            if (next == EOF)
                note_end_of_input(in, errors);
            if (write_byte('/', out) == EOF)
                return SCAN_FAILED;
            if (next == EOF)
                return SCAN_END;
            // Written, not examined: it starts no word and opens no string.
            if (!put_escaped(next, out))
                return SCAN_FAILED;
            previous_char = next;
            break;
        }
        default: // STEP_END
            note_end_of_input(in, errors);
            return SCAN_END;
        }
        c = read_byte(in);
    }
}

int scan_comment(const measured_tags &tags, std::FILE *in, std::FILE *out, int &previous_char,
                 stream_errors &errors) {
    for (;;) {
        const int c = read_byte(in);
        const unsigned char kind = class_of(c);
        if (is_plain_text(kind)) {
            if (write_byte(c, out) == EOF)
                return SCAN_FAILED;
        } else if (kind == BYTE_END) {
            note_end_of_input(in, errors);
            return SCAN_END;
        } else if (kind == BYTE_SLASH && previous_char == '*') {
            if (write_byte('/', out) == EOF || !put_tag(tags.comment_close, out))
                return SCAN_FAILED;
            previous_char = '/';
            return SCAN_CODE;
        } else if (!put_escaped(c, out)) {
            return SCAN_FAILED;
        }
        previous_char = c;
    }
}

int scan_string(std::FILE *in, std::FILE *out, int &previous_char, stream_errors &errors) {
    for (;;) {
        const int c = read_byte(in);
        const unsigned char kind = class_of(c);
        if (is_plain_text(kind)) {
            if (write_byte(c, out) == EOF)
                return SCAN_FAILED;
        } else if (kind == BYTE_END) {
            note_end_of_input(in, errors);
            return SCAN_END;
        } else if (kind == BYTE_QUOTE && previous_char != '\\') {
            if (!put_text("&quot;", out))
                return SCAN_FAILED;
            previous_char = '"';
            return SCAN_CODE;
        } else if (!put_escaped(c, out)) {
            return SCAN_FAILED;
        }
        previous_char = c;
    }
}

} // namespace

stream_errors scan_source(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    const measured_tags tags = {measure(profile.keyword_open), measure(profile.keyword_close),
                                measure(profile.comment_open), measure(profile.comment_close)};
    stream_errors errors = {0, 0};
    int scan_state = SCAN_CODE;
    int previous_char = 0;
    for (;;) {
        int next_state;
        switch (scan_state) {
        case SCAN_CODE:
            next_state = scan_code(tags, in, out, previous_char, errors);
            break;
        case SCAN_COMMENT:
            next_state = scan_comment(tags, in, out, previous_char, errors);
            break;
        default:
            next_state = scan_string(in, out, previous_char, errors);
            break;
        }
        if (next_state == SCAN_FAILED) {
            // Nothing has been written since the failure, so errno still holds it.
            errors.write_error = failure_reason();
            return errors;
        }
        if (next_state == SCAN_END)
            break;
        scan_state = next_state;
    }
    // Without its closing tag the page would not be well-formed.
    if (scan_state == SCAN_COMMENT && !put_tag(tags.comment_close, out))
        errors.write_error = failure_reason();
    return errors;
}
