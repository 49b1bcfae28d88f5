#include "scan/scan.h"

#include <cstddef>
#include <cstring>

#include "scan/scan_parts.h"

// The older rules, which the Shift_JIS pages keep: a backslash escapes the
// byte after it everywhere, only keywords and comments are marked, and
// strings are read only so that a keyword or comment inside one stays
// unmarked. Each state has its own loop, which runs until the state changes.
// Bytes that are written unchanged take the loop's short path; each other row
// of the state's table has a branch of its own after it.

namespace morvel {

namespace {

// Where one page's scan is.
struct older_scan {
    std::FILE *in;
    std::FILE *out;
    stream_errors errors;
    int previous_char;
    int next_byte; // the byte in hand for the next state, or NO_BYTE
};

// Called where the input ends, before anything more is written, so that a
// read error's reason is the failed read's own and not a later write's.
inline void note_end_of_input(older_scan &s) {
    if (s.errors.read_error == 0 && std::ferror(s.in))
        s.errors.read_error = failure_reason();
}

enum : unsigned char {
    BYTE_PLAIN,   // written unchanged
    BYTE_WORD,    // a word character that starts nothing held back
    BYTE_HELD,    // a word character that may start a keyword
    BYTE_ESCAPED, // tab, ampersand, less-than and greater-than sign
    BYTE_QUOTE,   // double quote, escaped too
    BYTE_SLASH,
    BYTE_BACKSLASH, // escapes the byte after it, in every state
    BYTE_END,       // end of input
};

// Ordinary text as a machine of two rows, outside a word and inside one, so
// that one look-up a byte tells a word that may be held back from the rest.
// An entry is the row that follows a byte written unchanged, or a step for a
// byte that needs more. Indexed like the byte classes, from the row's start.
enum : unsigned short {
    OUTSIDE_WORD = 0,
    INSIDE_WORD = class_count,
    STEP_HELD_WORD, // a word character that starts a word that may be held back
    STEP_ESCAPED,
    STEP_QUOTE,
    STEP_SLASH,
    STEP_BACKSLASH,
    STEP_END,
};

// What one page's scan is told by its profile, made once and never changed.
struct scan_rules {
    unsigned char byte_class[class_count];
    unsigned short code_step[class_count * 2];
    unsigned char hold_from[256]; // how much of a word that starts with the byte is held back
    measured_tag keyword_open, keyword_close, comment_open, comment_close;
    const keyword_set *keywords;
};

bool is_word_byte(int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

void make_tables(const markup_profile &profile, scan_rules &r) {
    for (int b = 0; b < 256; ++b) {
        const std::size_t hold = profile.keywords->longest_from[b];
        r.hold_from[b] = static_cast<unsigned char>(hold);
        unsigned char kind = escape_table[b] != nullptr ? BYTE_ESCAPED : BYTE_PLAIN;
        if (is_word_byte(b))
            kind = hold != 0 ? BYTE_HELD : BYTE_WORD;
        r.byte_class[b + 1] = kind;
    }
    r.byte_class['"' + 1] = BYTE_QUOTE;
    r.byte_class['/' + 1] = BYTE_SLASH;
    r.byte_class['\\' + 1] = BYTE_BACKSLASH;
    r.byte_class[EOF + 1] = BYTE_END;

    for (std::size_t row : {OUTSIDE_WORD, INSIDE_WORD}) {
        for (std::size_t i = 0; i < class_count; ++i) {
            unsigned short step = OUTSIDE_WORD;
            switch (r.byte_class[i]) {
            case BYTE_WORD:
                step = INSIDE_WORD;
                break;
            case BYTE_HELD:
                step = row == INSIDE_WORD ? INSIDE_WORD : STEP_HELD_WORD;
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
            case BYTE_BACKSLASH:
                step = STEP_BACKSLASH;
                break;
            case BYTE_END:
                step = STEP_END;
                break;
            }
            r.code_step[row + i] = step;
        }
    }
}

scan_rules make_rules(const markup_profile &profile) {
    scan_rules r;
    make_tables(profile, r);
    r.keyword_open = measure(profile.keyword_open);
    r.keyword_close = measure(profile.keyword_close);
    r.comment_open = measure(profile.comment_open);
    r.comment_close = measure(profile.comment_close);
    r.keywords = profile.keywords;
    return r;
}

inline unsigned char class_of(const scan_rules &r, int c) {
    return r.byte_class[static_cast<unsigned>(c + 1)];
}

// Written unchanged in comments and strings.
inline bool is_plain_text(unsigned char kind) { return kind <= BYTE_HELD; }

inline bool is_word_class(unsigned char kind) { return kind == BYTE_WORD || kind == BYTE_HELD; }

// A backslash escapes the byte after it, unless it is itself escaped: then
// it escapes nothing, and the byte after it is read as any other.
inline int after_backslash(int previous_char) { return previous_char == '\\' ? 0 : '\\'; }

// Writes the word that starts with c, marked when it is a keyword, and gives
// back the byte that ended it, not yet handled, or WRITE_FAILED. The word is
// held back only while it may still be a keyword.
int put_word(const scan_rules &r, older_scan &s, int c) {
    std::FILE *const in = s.in;
    std::FILE *const out = s.out;
    char word_buffer[longest_keyword];
    std::size_t word_length = 0;
    const std::size_t limit = r.hold_from[c];
    while (word_length < limit) {
        word_buffer[word_length++] = static_cast<char>(c);
        c = read_byte(in);
        if (!is_word_class(class_of(r, c))) {
            if (c == EOF)
                note_end_of_input(s);
            s.previous_char = static_cast<unsigned char>(word_buffer[word_length - 1]);
            const bool written =
                is_keyword(*r.keywords, word_buffer, word_length)
                    ? put_keyword(r.keyword_open, r.keyword_close, out, word_buffer, word_length)
                    : put_run(word_buffer, word_length, out);
            return written ? c : WRITE_FAILED;
        }
    }
    // Nothing held back starts like it, or it is longer than what does.
    if (word_length != 0 && !put_run(word_buffer, word_length, out))
        return WRITE_FAILED;
    int last = c;
    do {
        if (write_byte(c, out) == EOF)
            return WRITE_FAILED;
        last = c;
        c = read_byte(in);
    } while (is_word_class(class_of(r, c)));
    s.previous_char = last;
    return c;
}

// Writes the rest of a line comment, whose "//" and comment_open are out.
// Gives the line feed that ended it, EOF, or WRITE_FAILED.
int put_line_comment(const scan_rules &r, older_scan &s) {
    // The streams in locals, as in the loops below.
    std::FILE *const in = s.in;
    std::FILE *const out = s.out;
    int c;
    while ((c = read_byte(in)) != '\n' && c != EOF)
        if (!put_escaped(c, out))
            return WRITE_FAILED;
    if (c == EOF)
        note_end_of_input(s);
    // The line feed stands after the closing tag, also when the input ended.
    if (!put_tag(r.comment_close, s.out) || write_byte('\n', s.out) == EOF)
        return WRITE_FAILED;
    return c;
}

int scan_code(const scan_rules &r, older_scan &s, int c) {
    std::FILE *const in = s.in;
    std::FILE *const out = s.out;
    const unsigned short *const code_step = r.code_step;
    int &previous_char = s.previous_char;
    std::size_t row = OUTSIDE_WORD;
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
        case STEP_HELD_WORD:
            c = put_word(r, s, c);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        case STEP_ESCAPED:
            if (!put_escaped(c, out))
                return SCAN_FAILED;
            previous_char = c;
            break;
        case STEP_BACKSLASH:
            if (write_byte('\\', out) == EOF)
                return SCAN_FAILED;
            previous_char = after_backslash(previous_char);
            break;
        case STEP_QUOTE:
            // '"' is a character literal, and \" an escaped quote: neither
            // starts a string.
            if (previous_char == '\'' || previous_char == '\\') {
                if (!put_text("&quot;", out))
                    return SCAN_FAILED;
                previous_char = '"';
                break;
            }
            if (!put_text("&quot;", out))
                return SCAN_FAILED;
            previous_char = '"';
            return SCAN_STRING;
        case STEP_SLASH: {
            const int next = read_byte(in);
            if (next == '*') {
                if (!put_tag(r.comment_open, out) || !put_text("/*", out))
                    return SCAN_FAILED;
                // The asterisk of "/*" is not the one of a "*/": "/*/" is no comment yet.
                previous_char = 0;
                return SCAN_COMMENT;
            }
            if (next == '/') {
                if (!put_text("//", out) || !put_tag(r.comment_open, out))
                    return SCAN_FAILED;
                const int end = put_line_comment(r, s);
                if (end == WRITE_FAILED)
                    return SCAN_FAILED;
                if (end == EOF)
                    return SCAN_END;
                previous_char = '\n';
                c = read_byte(in);
                continue;
            }
            if (next == EOF)
                note_end_of_input(s);
            if (write_byte('/', out) == EOF)
                return SCAN_FAILED;
            if (next == EOF)
                return SCAN_END;
            // The byte after a lone slash is read as any other: n/sizeof x.
            previous_char = '/';
            c = next;
            continue;
        }
        default: // STEP_END
            note_end_of_input(s);
            return SCAN_END;
        }
        c = read_byte(in);
    }
}

// The streams and previous_char stay in locals here: a write through the
// stream's buffer could change anything that s holds, as far as the compiler
// knows, so fields of s would be read again for every byte. The comment and
// string loops stay two: merged, or with their shared branches in a helper,
// they cost the Shift_JIS programs some 2.5 % more instructions a byte.
int scan_comment(const scan_rules &r, older_scan &s, int c) {
    std::FILE *const in = s.in;
    std::FILE *const out = s.out;
    int previous_char = s.previous_char;
    int next_state = SCAN_FAILED;
    for (;;) {
        const unsigned char kind = class_of(r, c);
        if (is_plain_text(kind)) {
            if (write_byte(c, out) == EOF)
                break;
            previous_char = c;
            c = read_byte(in);
            continue;
        }
        if (kind == BYTE_END) {
            note_end_of_input(s);
            next_state = SCAN_END;
            break;
        }
        if (kind == BYTE_SLASH) {
            if (write_byte('/', out) == EOF)
                break;
            if (previous_char == '*') {
                if (put_tag(r.comment_close, out))
                    next_state = SCAN_CODE;
                previous_char = '/';
                break;
            }
            previous_char = '/';
        } else if (kind == BYTE_BACKSLASH) {
            if (write_byte('\\', out) == EOF)
                break;
            previous_char = after_backslash(previous_char);
        } else {
            if (!put_escaped(c, out))
                break;
            previous_char = c;
        }
        c = read_byte(in);
    }
    s.previous_char = previous_char;
    return next_state;
}

int scan_string(const scan_rules &r, older_scan &s, int c) {
    std::FILE *const in = s.in;
    std::FILE *const out = s.out;
    int previous_char = s.previous_char;
    int next_state = SCAN_FAILED;
    for (;;) {
        const unsigned char kind = class_of(r, c);
        if (is_plain_text(kind)) {
            if (write_byte(c, out) == EOF)
                break;
            previous_char = c;
            c = read_byte(in);
            continue;
        }
        if (kind == BYTE_END) {
            note_end_of_input(s);
            next_state = SCAN_END;
            break;
        }
        if (kind == BYTE_QUOTE) {
            if (!put_text("&quot;", out))
                break;
            const bool closes = previous_char != '\\';
            previous_char = '"';
            if (closes) {
                next_state = SCAN_CODE;
                break;
            }
        } else if (kind == BYTE_BACKSLASH) {
            if (write_byte('\\', out) == EOF)
                break;
            previous_char = after_backslash(previous_char);
        } else {
            if (!put_escaped(c, out))
                break;
            previous_char = c;
        }
        c = read_byte(in);
    }
    s.previous_char = previous_char;
    return next_state;
}

} // namespace

stream_errors scan_source(const markup_profile &profile, const scan_choices &choices,
                          page_reader in, sink &out) {
    return scan_tokens(profile, choices, in, out);
}

stream_errors scan_older_source(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    return scan_older(profile, in, out);
}

MORVEL_NOINLINE stream_errors scan_older(const markup_profile &profile, std::FILE *in,
                                         std::FILE *out) {
    const scan_rules r = make_rules(profile);
    older_scan s = {in, out, {0, 0}, 0, read_byte(in)};
    int scan_state = SCAN_CODE;
    for (;;) {
        const int c = s.next_byte != NO_BYTE ? s.next_byte : read_byte(in);
        s.next_byte = NO_BYTE;
        int next_state;
        switch (scan_state) {
        case SCAN_CODE:
            next_state = scan_code(r, s, c);
            break;
        case SCAN_COMMENT:
            next_state = scan_comment(r, s, c);
            break;
        default:
            next_state = scan_string(r, s, c);
            break;
        }
        if (next_state == SCAN_FAILED) {
            // Nothing has been written since the failure, so errno still holds it.
            s.errors.write_error = failure_reason();
            return s.errors;
        }
        if (next_state == SCAN_END)
            break;
        scan_state = next_state;
    }
    // Without its closing tag the page would not be well-formed.
    if (scan_state == SCAN_COMMENT && !put_tag(r.comment_close, out))
        s.errors.write_error = failure_reason();
    return s.errors;
}

} // namespace morvel
