#include "engine/scan.h"

#include <cstddef>
#include <cstring>

#include "engine/escape.h"
#include "engine/keywords.h"
#include "engine/stdio_calls.h"

// Each state has its own loop, which runs until the state changes. Bytes that
// are written unchanged take the loop's short path; each other row of the
// state's table has a branch of its own after it.
//
// What a profile marks beyond keywords and comments (strings, raw strings,
// numbered lines) lives in the byte tables, made once per page: where a
// profile leaves a rule off, the bytes that rule watches stay plain, and its
// branch is never taken.

namespace {

enum : int {
    SCAN_CODE,       // ordinary source text
    SCAN_COMMENT,    // inside a block comment
    SCAN_STRING,     // inside a string literal
    SCAN_RAW_STRING, // just after the quote that may open a raw string
    SCAN_END,        // not a kind of text: the input is over
    SCAN_FAILED,     // nor this: a write failed
};

enum : unsigned char {
    BYTE_PLAIN,   // written unchanged
    BYTE_WORD,    // a word character that starts nothing held back
    BYTE_HELD,    // a word character that may start a keyword or a raw string's prefix
    BYTE_ESCAPED, // tab, ampersand, less-than and greater-than sign
    BYTE_QUOTE,   // double quote, escaped too
    BYTE_SLASH,
    BYTE_BACKSLASH, // escapes the byte after it, in every state
    BYTE_NEWLINE,   // a line feed, where lines are numbered; plain elsewhere
    BYTE_END,       // end of input
};

// Indexed by what getc gives plus one, so that EOF has a class too.
constexpr std::size_t class_count = 257;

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
    STEP_NEWLINE,
    STEP_END,
};

// previous_char after a word that may prefix a raw string: no byte has it.
constexpr int RAW_PREFIX = 0x100 | 'R';
// Given where a write failed; no byte of input has this value.
constexpr int WRITE_FAILED = EOF - 1;
// The next state has no byte in hand and reads its first.
constexpr int NO_BYTE = EOF - 2;

// The longest raw string delimiter, and the longest raw string prefix (u8R).
constexpr std::size_t longest_delimiter = 16;
constexpr std::size_t longest_raw_prefix = 3;

// The profile's tags with their lengths, measured once per page.
struct measured_tag {
    const char *text;
    std::size_t length;
};

measured_tag measure(const char *text) { return {text, std::strlen(text)}; }

// What one page's scan is told by its profile, made once and never changed.
struct scan_rules {
    unsigned char byte_class[class_count];
    unsigned short code_step[class_count * 2];
    unsigned char hold_from[256]; // how much of a word that starts with the byte is held back
    measured_tag keyword_open, keyword_close, comment_open, comment_close;
    measured_tag string_open, string_close;
    const keyword_set *keywords;
    bool raw_strings;
    bool line_anchors;
};

// Where one page's scan is; both records are local to one call of scan_source.
struct scanner {
    std::FILE *in;
    std::FILE *out;
    stream_errors errors;
    int previous_char;
    int next_byte; // the byte in hand for the next state, or NO_BYTE
    unsigned long long line;
    char anchor[64]; // the line's anchor: "<a id="LN" href="#LN"></a>"
    std::size_t anchor_length;
    std::size_t digit_count; // of N
};

bool is_word_byte(int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

std::size_t raw_prefix_hold(int b) {
    switch (b) {
    case 'R':
        return 1; // R
    case 'L':
    case 'U':
        return 2; // LR, UR
    case 'u':
        return longest_raw_prefix; // uR, u8R
    default:
        return 0;
    }
}

void make_tables(const markup_profile &profile, scan_rules &r) {
    for (int b = 0; b < 256; ++b) {
        std::size_t hold = profile.keywords->longest_from[b];
        if (profile.raw_strings && raw_prefix_hold(b) > hold)
            hold = raw_prefix_hold(b);
        r.hold_from[b] = static_cast<unsigned char>(hold);
        unsigned char kind = escape_table[b] != nullptr ? BYTE_ESCAPED : BYTE_PLAIN;
        if (is_word_byte(b))
            kind = hold != 0 ? BYTE_HELD : BYTE_WORD;
        r.byte_class[b + 1] = kind;
    }
    r.byte_class['"' + 1] = BYTE_QUOTE;
    r.byte_class['/' + 1] = BYTE_SLASH;
    r.byte_class['\\' + 1] = BYTE_BACKSLASH;
    if (profile.line_anchors)
        r.byte_class['\n' + 1] = BYTE_NEWLINE;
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
            case BYTE_NEWLINE:
                step = STEP_NEWLINE;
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
    r.string_open = measure(profile.string_open);
    r.string_close = measure(profile.string_close);
    r.keywords = profile.keywords;
    r.raw_strings = profile.raw_strings;
    r.line_anchors = profile.line_anchors;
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

// Every write below gives false when it failed, and its caller stops there:
// the first failed write ends the scan, so nothing is written after it.
inline bool put_run(const char *bytes, std::size_t length, std::FILE *out) {
    return write_run(bytes, length, out) == length;
}

inline bool put_tag(const measured_tag &tag, std::FILE *out) {
    return tag.length == 0 || put_run(tag.text, tag.length, out);
}

// Called where the input ends, before anything more is written, so that a
// read error's reason is the failed read's own and not a later write's.
void note_end_of_input(scanner &s) {
    if (std::ferror(s.in))
        s.errors.read_error = failure_reason();
}

constexpr char anchor_start[] = "<a id=\"L";
constexpr char anchor_middle[] = "\" href=\"#L";
constexpr char anchor_end[] = "\"></a>";
constexpr std::size_t anchor_start_length = sizeof anchor_start - 1;
constexpr std::size_t anchor_middle_length = sizeof anchor_middle - 1;

// Writes out line s.line's anchor whole, at the start and where the number
// grows a digit; in between, counting the lines changes its digits in place.
void make_anchor(scanner &s) {
    char digits[20];
    std::size_t count = 0;
    for (unsigned long long n = s.line; n != 0 || count == 0; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    std::size_t length = 0;
    const auto put = [&](const char *text) {
        while (*text != '\0')
            s.anchor[length++] = *text++;
    };
    const auto put_number = [&] {
        for (std::size_t i = count; i > 0; --i)
            s.anchor[length++] = digits[i - 1];
    };
    put(anchor_start);
    put_number();
    put(anchor_middle);
    put_number();
    put(anchor_end);
    s.anchor_length = length;
    s.digit_count = count;
}

bool put_next_anchor(scanner &s) {
    ++s.line;
    char *first = s.anchor + anchor_start_length;
    char *second = first + s.digit_count + anchor_middle_length;
    std::size_t i = s.digit_count;
    while (i > 0 && first[i - 1] == '9') {
        first[i - 1] = second[i - 1] = '0';
        --i;
    }
    if (i > 0)
        second[i - 1] = ++first[i - 1];
    else
        make_anchor(s);
    return put_run(s.anchor, s.anchor_length, s.out);
}

// After a line feed has been written: the next byte, and before it the next
// line's anchor where lines are numbered and more input follows. Gives EOF
// or WRITE_FAILED too.
int next_line(const scan_rules &r, scanner &s) {
    const int c = read_byte(s.in);
    if (c != EOF && r.line_anchors && !put_next_anchor(s))
        return WRITE_FAILED;
    return c;
}

// A keyword goes out in one write, tags and word together, since a call into
// stdio costs more than the bytes. Tags too long for the buffer go apart.
constexpr std::size_t tag_room = 64;

bool put_keyword(const scan_rules &r, const scanner &s, const char *word, std::size_t length) {
    const measured_tag &open = r.keyword_open;
    const measured_tag &close = r.keyword_close;
    if (open.length > tag_room || close.length > tag_room)
        return put_tag(open, s.out) && put_run(word, length, s.out) && put_tag(close, s.out);
    char marked[tag_room + longest_keyword + tag_room];
    std::memcpy(marked, open.text, open.length);
    std::memcpy(marked + open.length, word, length);
    std::memcpy(marked + open.length + length, close.text, close.length);
    return put_run(marked, open.length + length + close.length, s.out);
}

bool is_raw_prefix(const char *word, std::size_t length) {
    switch (length) {
    case 1:
        return word[0] == 'R';
    case 2:
        return (word[0] == 'L' || word[0] == 'u' || word[0] == 'U') && word[1] == 'R';
    case 3:
        return word[0] == 'u' && word[1] == '8' && word[2] == 'R';
    default:
        return false;
    }
}

// Writes the word that starts with c, marked when it is a keyword, and gives
// back the byte that ended it, not yet handled, or WRITE_FAILED. The word is
// held back only while it may still be a keyword or a raw string's prefix.
int put_word(const scan_rules &r, scanner &s, int c) {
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
            if (c == '"' && r.raw_strings && is_raw_prefix(word_buffer, word_length))
                s.previous_char = RAW_PREFIX;
            const bool written = is_keyword(*r.keywords, word_buffer, word_length)
                                     ? put_keyword(r, s, word_buffer, word_length)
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
int put_line_comment(const scan_rules &r, scanner &s) {
    int c;
    while ((c = read_byte(s.in)) != '\n' && c != EOF)
        if (!put_escaped(c, s.out))
            return WRITE_FAILED;
    if (c == EOF)
        note_end_of_input(s);
    // The line feed stands after the closing tag, also when the input ended.
    if (!put_tag(r.comment_close, s.out) || write_byte('\n', s.out) == EOF)
        return WRITE_FAILED;
    return c;
}

int scan_code(const scan_rules &r, scanner &s, int c) {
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
        case STEP_NEWLINE:
            if (write_byte('\n', out) == EOF)
                return SCAN_FAILED;
            previous_char = '\n';
            c = next_line(r, s);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        case STEP_QUOTE: {
            // '"' is a character literal, and \" an escaped quote: neither
            // starts a string.
            if (previous_char == '\'' || previous_char == '\\') {
                if (!put_text("&quot;", out))
                    return SCAN_FAILED;
                previous_char = '"';
                break;
            }
            if (!put_tag(r.string_open, out) || !put_text("&quot;", out))
                return SCAN_FAILED;
            const bool may_be_raw = previous_char == RAW_PREFIX;
            previous_char = '"';
            return may_be_raw ? SCAN_RAW_STRING : SCAN_STRING;
        }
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
                c = next_line(r, s);
                if (c == WRITE_FAILED)
                    return SCAN_FAILED;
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
int scan_comment(const scan_rules &r, scanner &s, int c) {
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
        } else if (kind == BYTE_NEWLINE) {
            if (write_byte('\n', out) == EOF)
                break;
            previous_char = '\n';
            c = next_line(r, s);
            if (c == WRITE_FAILED)
                break;
            continue;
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

int scan_string(const scan_rules &r, scanner &s, int c) {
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
                if (put_tag(r.string_close, out))
                    next_state = SCAN_CODE;
                break;
            }
        } else if (kind == BYTE_BACKSLASH) {
            if (write_byte('\\', out) == EOF)
                break;
            previous_char = after_backslash(previous_char);
        } else if (kind == BYTE_NEWLINE) {
            if (write_byte('\n', out) == EOF)
                break;
            previous_char = '\n';
            c = next_line(r, s);
            if (c == WRITE_FAILED)
                break;
            continue;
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

bool is_delimiter_byte(int c) {
    return c >= 0x21 && c <= 0x7e && c != '(' && c != ')' && c != '\\' && c != '"';
}

bool put_escaped_run(const char *bytes, std::size_t length, std::FILE *out) {
    for (std::size_t i = 0; i < length; ++i)
        if (!put_escaped(static_cast<unsigned char>(bytes[i]), out))
            return false;
    return true;
}

// After R" (or LR", uR", UR", u8R"), whose quote is out: a delimiter and "("
// make a raw string, which ends at the first ")", delimiter, quote; anything
// else makes an ordinary string, and the bytes looked at are its first.
int scan_raw_string(const scan_rules &r, scanner &s, int c) {
    char closing[longest_delimiter + 2] = {')'};
    std::size_t delimiter_length = 0;
    while (c != '(') {
        if (delimiter_length == longest_delimiter || !is_delimiter_byte(c)) {
            if (!put_escaped_run(closing + 1, delimiter_length, s.out))
                return SCAN_FAILED;
            if (delimiter_length != 0)
                s.previous_char = static_cast<unsigned char>(closing[delimiter_length]);
            s.next_byte = c;
            return SCAN_STRING;
        }
        closing[++delimiter_length] = static_cast<char>(c);
        c = read_byte(s.in);
    }
    if (!put_escaped_run(closing + 1, delimiter_length, s.out) || write_byte('(', s.out) == EOF)
        return SCAN_FAILED;
    closing[delimiter_length + 1] = '"';
    const std::size_t closing_length = delimiter_length + 2;

    // No rule but the closing one holds inside; the bytes go out escaped.
    std::size_t matched = 0;
    c = read_byte(s.in);
    for (;;) {
        if (c == EOF) {
            note_end_of_input(s);
            return SCAN_END;
        }
        if (c == '\n' && r.line_anchors) {
            if (write_byte('\n', s.out) == EOF)
                return SCAN_FAILED;
            matched = 0;
            c = next_line(r, s);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        }
        if (!put_escaped(c, s.out))
            return SCAN_FAILED;
        if (c == closing[matched]) {
            if (++matched == closing_length) {
                s.previous_char = '"';
                return put_tag(r.string_close, s.out) ? SCAN_CODE : SCAN_FAILED;
            }
        } else {
            // Only the first byte of the closing is a ")".
            matched = c == ')' ? 1 : 0;
        }
        c = read_byte(s.in);
    }
}

} // namespace

stream_errors scan_source(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    const scan_rules r = make_rules(profile);
    scanner s;
    s.in = in;
    s.out = out;
    s.errors = {0, 0};
    s.previous_char = 0;
    s.line = 1;

    s.next_byte = read_byte(in);
    make_anchor(s);
    if (s.next_byte != EOF && r.line_anchors && !put_run(s.anchor, s.anchor_length, out)) {
        s.errors.write_error = failure_reason();
        return s.errors;
    }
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
        case SCAN_STRING:
            next_state = scan_string(r, s, c);
            break;
        default:
            next_state = scan_raw_string(r, s, c);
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
    // Without their closing tags the page would not be well-formed.
    const measured_tag *closing = nullptr;
    if (scan_state == SCAN_COMMENT)
        closing = &r.comment_close;
    else if (scan_state == SCAN_STRING || scan_state == SCAN_RAW_STRING)
        closing = &r.string_close;
    if (closing != nullptr && !put_tag(*closing, out))
        s.errors.write_error = failure_reason();
    return s.errors;
}
