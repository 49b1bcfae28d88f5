#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scan/scan_parts.h"

// The rules of a page that reads every token as the compiler does: numbers,
// character literals, directives and header names, encoding prefixes and
// line splices. Ordinary text is a machine of three rows (outside a word,
// inside one, at the start of a line), so that one look-up a byte tells the
// bytes written unchanged from those that start a token; each token has a
// function of its own, which reads it whole and gives back the byte after it.
//
// A line splice (backslash, blanks, a line end) is looked for only after a
// backslash, so the common bytes never pay for it. A carriage return alone
// ends a line, as the compiler and HTML read it.

namespace morvel {

std::size_t splice_at(source &in, int c, std::size_t k) {
    if (byte_ahead(in, c, k) != '\\')
        return 0;
    // Most are a backslash and a line end, whose bytes are at hand.
    if (k + 1 < source_lookahead && static_cast<std::size_t>(in.end - in.next) > k + 1) {
        const unsigned char *const after = in.next + k;
        if (after[0] == '\n' && after[1] != '\r')
            return 2;
        if (after[0] == '\r' && after[1] == '\n')
            return 3;
    }
    std::size_t j = k + 1;
    while (j < k + most_spliced && is_splice_blank(byte_ahead(in, c, j)))
        ++j;
    const int b = byte_ahead(in, c, j);
    if (b == '\r')
        j += byte_ahead(in, c, j + 1) == '\n' ? 2 : 1;
    else if (b == '\n')
        j += byte_ahead(in, c, j + 1) == '\r' && byte_ahead(in, c, j + 2) != '\n' ? 2 : 1;
    else
        return 0;
    return j > k + most_spliced ? 0 : j - k;
}

std::size_t splices_at(source &in, int c, std::size_t k) {
    std::size_t end = k;
    for (;;) {
        const std::size_t one = splice_at(in, c, end);
        if (one == 0 || end + one > k + most_spliced)
            return end - k;
        end += one;
    }
}

namespace {

enum : unsigned char {
    CODE_PLAIN,       // written unchanged; the line has started
    CODE_BLANK,       // space and tab: written unchanged
    CODE_SHOWN_BLANK, // form feed and vertical tab: blanks, shown as their pictures
    CODE_WORD,        // a word byte that starts nothing held back
    CODE_HELD,        // a word byte that may start a keyword or an encoding prefix
    CODE_DIGIT,       // starts a number, or goes on with a word
    CODE_ESCAPED,     // ampersand, less-than and greater-than sign
    CODE_DOT,
    CODE_QUOTE,
    CODE_APOSTROPHE,
    CODE_SLASH,
    CODE_BACKSLASH,
    CODE_HASH,      // "#", a directive at the start of a line
    CODE_PERCENT,   // "%", which may start the digraph "%:"
    CODE_NAME_CHAR, // from 0x80 up: a character that may be part of a name
    CODE_NEWLINE,
    CODE_CR,
    CODE_END,
};

// Inside comments and literals.
enum : unsigned char {
    TEXT_PLAIN,
    TEXT_APOSTROPHE, // written unchanged; closes a character literal
    TEXT_BACKSLASH,  // written unchanged; escapes or splices in literals
    TEXT_ESCAPED,
    TEXT_QUOTE, // escaped; closes a string
    TEXT_SLASH,
    TEXT_NEWLINE, // a line feed or a carriage return
    TEXT_END,
};

// The rows of ordinary text, and the steps for bytes that need more than a
// write, indexed like the byte classes from the row's start.
enum : unsigned short {
    OUTSIDE_WORD = 0,
    INSIDE_WORD = class_count,
    LINE_START = 2 * class_count,
    STEP_HELD_WORD = 3 * class_count,
    STEP_NUMBER,
    STEP_ESCAPED,
    STEP_DOT,
    STEP_QUOTE,
    STEP_APOSTROPHE,
    STEP_SLASH,
    STEP_BACKSLASH,
    STEP_DIRECTIVE,
    STEP_NAME_CHAR,
    STEP_SHOWN_BLANK,
    STEP_NEWLINE, // a line feed or a carriage return
    STEP_END,
};

// What a token's function gives back when it opened a literal: its prefix
// and opening quote are out. No byte of input has these values.
constexpr int OPENED_STRING = EOF - 3;
constexpr int OPENED_RAW_STRING = EOF - 4;
constexpr int OPENED_CHAR = EOF - 5;

// At most this many blanks that end an unclosed header name stay outside it.
constexpr std::size_t most_held_blanks = 64;

struct token_rules {
    unsigned char code_class[class_count];
    unsigned short code_step[3 * class_count];
    unsigned char text_class[class_count];
    unsigned char hold_from[256]; // how much of a word that starts with the byte is held back
    measured_tag keyword_open, keyword_close;
    mark_tags comment, string, chr;
    mark_tags header; // a header name's: the string's unless the profile has its own
    measured_tag number_open, number_close, directive_open, directive_close;
    const keyword_set *keywords;
    bool raw_strings;
    bool c_rules;      // which characters from U+0080 up may start a name
    bool suffixes;     // a name right after a literal is its suffix (C++)
    bool module_lines; // import and module open lines of their own (C++)
};

bool is_letter(int b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

unsigned char code_class_of(int b, std::size_t hold) {
    if (is_letter(b) || b == '_' || b == '$')
        return hold != 0 ? CODE_HELD : CODE_WORD;
    if (b >= '0' && b <= '9')
        return CODE_DIGIT;
    switch (b) {
    case ' ':
    case '\t':
        return CODE_BLANK;
    case '\f':
    case '\v':
        return CODE_SHOWN_BLANK;
    case '\r':
        return CODE_CR;
    case '&':
    case '<':
    case '>':
        return CODE_ESCAPED;
    case '.':
        return CODE_DOT;
    case '"':
        return CODE_QUOTE;
    case '\'':
        return CODE_APOSTROPHE;
    case '/':
        return CODE_SLASH;
    case '\\':
        return CODE_BACKSLASH;
    case '#':
        return CODE_HASH;
    case '%':
        return CODE_PERCENT;
    case '\n':
        return CODE_NEWLINE;
    default:
        if ((b >= 0x80 && !is_decoded_mark(b)) || b == MARK_NAME_CONTROL)
            return CODE_NAME_CHAR;
        return token_escape_table[static_cast<unsigned char>(b)] != nullptr ? CODE_ESCAPED
                                                                            : CODE_PLAIN;
    }
}

unsigned char text_class_of(int b) {
    switch (b) {
    case '\'':
        return TEXT_APOSTROPHE;
    case '\\':
        return TEXT_BACKSLASH;
    case '&':
    case '<':
    case '>':
        return TEXT_ESCAPED;
    case '"':
        return TEXT_QUOTE;
    case '/':
        return TEXT_SLASH;
    case '\n':
    case '\r':
        return TEXT_NEWLINE;
    default:
        // Control characters, shown as their pictures.
        return token_escape_table[static_cast<unsigned char>(b)] != nullptr ? TEXT_ESCAPED
                                                                            : TEXT_PLAIN;
    }
}

unsigned short step_of(unsigned char kind, std::size_t row) {
    const bool outside = row != INSIDE_WORD;
    switch (kind) {
    case CODE_BLANK:
        return row == LINE_START ? LINE_START : OUTSIDE_WORD;
    case CODE_WORD:
        return INSIDE_WORD;
    case CODE_HELD:
        return outside ? STEP_HELD_WORD : INSIDE_WORD;
    case CODE_DIGIT:
        return outside ? STEP_NUMBER : INSIDE_WORD;
    case CODE_ESCAPED:
        return STEP_ESCAPED;
    case CODE_DOT:
        return STEP_DOT;
    case CODE_QUOTE:
        return STEP_QUOTE;
    case CODE_APOSTROPHE:
        return STEP_APOSTROPHE;
    case CODE_SLASH:
        return STEP_SLASH;
    case CODE_BACKSLASH:
        return STEP_BACKSLASH;
    case CODE_NAME_CHAR:
        return STEP_NAME_CHAR;
    case CODE_SHOWN_BLANK:
        return STEP_SHOWN_BLANK;
    case CODE_HASH:
    case CODE_PERCENT:
        return row == LINE_START ? STEP_DIRECTIVE : OUTSIDE_WORD;
    case CODE_NEWLINE:
    case CODE_CR:
        return STEP_NEWLINE;
    case CODE_END:
        return STEP_END;
    default:
        return OUTSIDE_WORD;
    }
}

// In text that is no code only the line feed and the bytes that markup
// reserves do more than pass.
unsigned char plain_class_of(int b) {
    switch (b) {
    case '&':
    case '<':
    case '>':
    case '"':
        return CODE_ESCAPED;
    case '\n':
        return CODE_NEWLINE;
    case '\r':
        return CODE_CR;
    default:
        return token_escape_table[static_cast<unsigned char>(b)] != nullptr ? CODE_ESCAPED
                                                                            : CODE_PLAIN;
    }
}

token_rules make_token_rules(const markup_profile &profile) {
    token_rules r;
    const bool plain = profile.tokens->plain_text;
    for (int b = 0; b < 256; ++b) {
        std::size_t hold = profile.keywords->longest_from[b];
        if (profile.raw_strings && raw_prefix_hold(b) > hold)
            hold = raw_prefix_hold(b);
        // u8, u, U and L still prefix literals where there are no raw strings.
        if (!plain && (b == 'u' || b == 'U' || b == 'L') && hold < 2)
            hold = 2;
        r.hold_from[b] = static_cast<unsigned char>(plain ? 0 : hold);
        r.code_class[b + 1] = plain ? plain_class_of(b) : code_class_of(b, hold);
        r.text_class[b + 1] = text_class_of(b);
    }
    r.code_class[EOF + 1] = CODE_END;
    r.text_class[EOF + 1] = TEXT_END;
    for (std::size_t row : {OUTSIDE_WORD, INSIDE_WORD, LINE_START})
        for (std::size_t i = 0; i < class_count; ++i)
            r.code_step[row + i] = step_of(r.code_class[i], row);

    const token_marks &marks = *profile.tokens;
    r.keyword_open = measure(profile.keyword_open);
    r.keyword_close = measure(profile.keyword_close);
    r.comment = {measure(profile.comment_open), measure(profile.comment_close)};
    r.string = {measure(profile.string_open), measure(profile.string_close)};
    r.number_open = measure(marks.number_open);
    r.number_close = measure(marks.number_close);
    r.chr = {measure(marks.char_open), measure(marks.char_close)};
    r.header = marks.header_open != nullptr
                   ? mark_tags{measure(marks.header_open), measure(marks.header_close)}
                   : r.string;
    r.directive_open = measure(marks.directive_open);
    r.directive_close = measure(marks.directive_close);
    r.keywords = profile.keywords;
    r.raw_strings = profile.raw_strings;
    r.c_rules = !profile.raw_strings;
    // C++ has both; C neither.
    r.suffixes = profile.raw_strings;
    r.module_lines = profile.raw_strings;
    return r;
}

inline unsigned char code_class(const token_rules &r, int c) {
    return r.code_class[static_cast<unsigned>(c + 1)];
}

inline unsigned char text_class(const token_rules &r, int c) {
    return r.text_class[static_cast<unsigned>(c + 1)];
}

// Letters, digits, "_" and "$".
inline bool is_word_class(unsigned char kind) { return kind >= CODE_WORD && kind <= CODE_DIGIT; }

// What c, which is no letter, digit, "_" or "$", is to a name: a character
// from U+0080 up or a universal character name, or nothing (length 0).
inline name_char name_char_at(const token_rules &r, scanner &s, int c) {
    if (c != '\\' && code_class(r, c) != CODE_NAME_CHAR)
        return {0, false, false};
    return look_at_name_char(*s.in, c, 0, r.c_rules);
}

// Whether a universal character name that goes on with a name stands at
// places on from c (c at 0).
inline bool ucn_goes_on_at(const token_rules &r, source &in, int c, std::size_t at) {
    return byte_ahead(in, c, at) == '\\' && look_at_name_char(in, c, at, r.c_rules).goes_on;
}

// Whether the splices from c on are followed by what goes on with a name: a
// letter, a digit, "_", "$", or a universal character name (x\<LF>\u00e9).
// The compiler takes no character from U+0080 up in UTF-8 into a name
// after a splice: it ends the name.
inline bool name_goes_on_after_splices(const token_rules &r, source &in, int c) {
    const std::size_t spliced = c == '\\' ? splices_at(in, c, 0) : 0;
    return spliced != 0 && (is_word_class(code_class(r, byte_ahead(in, c, spliced))) ||
                            ucn_goes_on_at(r, in, c, spliced));
}

// The byte that the splices from c on are followed by, where c starts some;
// else c.
inline int byte_after_splices(source &in, int c) {
    return c == '\\' ? byte_ahead(in, c, splices_at(in, c, 0)) : c;
}

// Writes the splices from c on, inside the mark open (null: none); gives the
// byte after them.
int put_splices(scanner &s, int c, const mark_tags *open);

int put_through(scanner &s, int c, std::size_t through, const mark_tags *open);

// Writes the character from U+0080 up, or the universal character name,
// of length bytes at c, the splices inside a name inside the mark open;
// gives the byte after it.
int put_name_char_at(scanner &s, int c, std::size_t length, const mark_tags *open) {
    if (c == '\\')
        return put_through(s, c, length, open);
    return put_name_char(s, c, length) ? read_byte(*s.in) : WRITE_FAILED;
}

// Writes the rest of a name from c on, which goes on with it, over the
// splices inside it (in the mark open); gives the byte after the name.
int put_rest_of_name(const token_rules &r, scanner &s, int c, const mark_tags *open) {
    source &in = *s.in;
    sink *const out = s.out;
    for (;;) {
        while (is_word_class(code_class(r, c))) {
            if (write_byte(c, out) == EOF)
                return WRITE_FAILED;
            c = read_byte(in);
        }
        if (name_goes_on_after_splices(r, in, c)) {
            c = put_splices(s, c, open);
            if (c == WRITE_FAILED)
                return WRITE_FAILED;
            continue;
        }
        const name_char more = name_char_at(r, s, c);
        if (!more.goes_on)
            return c;
        c = put_name_char_at(s, c, more.length, open);
        if (c == WRITE_FAILED)
            return WRITE_FAILED;
    }
}

int put_rest_of_name(const token_rules &r, scanner &s, int c) {
    return put_rest_of_name(r, s, c, nullptr);
}

struct after_backslash {
    int next;     // the byte after the backslash and what followed it, or WRITE_FAILED
    bool spliced; // a line end came: the backslash joined two lines
    bool blanks;  // blanks stood between the backslash and next
};

// After a backslash that is out: writes the blanks that may stand before a
// line end, and the line end with what comes with it; open is the mark that
// the splice stands in (null: none).
after_backslash put_after_backslash(scanner &s, const mark_tags *open) {
    source &in = *s.in;
    int c = read_byte(in);
    bool blanks = false;
    while (is_splice_blank(c)) {
        if (!put_kept(s, c))
            return {WRITE_FAILED, false, false};
        blanks = true;
        c = read_byte(in);
    }
    if (c != '\n' && c != '\r')
        return {c, false, blanks};
    const bool lf = c == '\n';
    c = put_line_end(s, c, open);
    // LF CR is the compiler's one line end after a backslash (a CR LF after
    // the LF is the next line's end): the CR ends a line of its own on the
    // page, as a lone CR does, and nothing else.
    if (lf && c == '\r' && peek_byte(in, 0) != '\n')
        c = put_line_end(s, c, open);
    return {c, true, blanks};
}

int put_splices(scanner &s, int c, const mark_tags *open) {
    while (c == '\\' && splice_at(*s.in, c, 0) != 0) {
        if (write_byte('\\', s.out) == EOF)
            return WRITE_FAILED;
        c = put_after_backslash(s, open).next;
        if (c == WRITE_FAILED)
            return WRITE_FAILED;
    }
    return c;
}

// Writes the bytes from c on through offset through (c at 0), splices
// inside the mark open; gives the byte after them.
int put_through(scanner &s, int c, std::size_t through, const mark_tags *open) {
    for (std::size_t at = 0; at < through && c != WRITE_FAILED;) {
        const std::size_t spliced = splices_at(*s.in, c, 0);
        if (spliced != 0) {
            c = put_splices(s, c, open);
            at += spliced;
        } else if (write_byte(c, s.out) != EOF) {
            c = read_byte(*s.in);
            ++at;
        } else {
            return WRITE_FAILED;
        }
    }
    return c;
}

bool is_encoding_prefix(const char *word, std::size_t length) {
    if (length == 1)
        return word[0] == 'u' || word[0] == 'U' || word[0] == 'L';
    return length == 2 && word[0] == 'u' && word[1] == '8';
}

// The literal that the word opens with the quote right after it, or 0.
int literal_opened(const token_rules &r, const char *word, std::size_t length, int quote) {
    // C, which has no raw strings, has no u8 character literal either (C23's
    // is newer than the compilers that read C today).
    if (quote == '\'')
        return is_encoding_prefix(word, length) && (r.raw_strings || length == 1) ? OPENED_CHAR : 0;
    if (r.raw_strings && is_raw_prefix(word, length))
        return OPENED_RAW_STRING;
    return is_encoding_prefix(word, length) ? OPENED_STRING : 0;
}

int put_header_after(const token_rules &r, scanner &s, int c);

// The keyword's tags and word in one write, its open tag already in place.
inline bool put_token_keyword(const token_rules &r, scanner &s, const char *word,
                              std::size_t length) {
    if (s.keyword_open_length == 0)
        return put_keyword(r.keyword_open, r.keyword_close, s.out, word, length);
    char *const at = s.keyword + s.keyword_open_length;
    for (std::size_t i = 0; i < length; ++i)
        at[i] = word[i];
    std::memcpy(at + length, r.keyword_close.text, r.keyword_close.length);
    return put_run(s.keyword, s.keyword_open_length + length + r.keyword_close.length, s.out);
}

// The held word's first held bytes, with c, a splice's backslash, in hand:
// the word read past the splices, as the compiler reads it, and written
// with them inside its mark, a keyword's or that of the literal that it
// prefixes. Past most_spliced it is ordinary text.
int put_spliced_word(const token_rules &r, scanner &s, const char *held_word, std::size_t held,
                     int c, bool first) {
    source &in = *s.in;
    sink *const out = s.out;
    const bool export_first = s.export_first;
    s.export_first = false;
    char word[longest_keyword];
    if (held != 0)
        std::memcpy(word, held_word, held);
    std::size_t length = held;
    bool longer = false;  // more than a keyword's bytes, or a character from U+0080 up
    std::size_t end = 0;  // past the word's last byte, from c
    std::size_t next = 0; // past the splices after it: where the next token starts
    for (;;) {
        const std::size_t spliced = splices_at(in, c, end);
        const int b = byte_ahead(in, c, end + spliced);
        if (end + spliced > most_spliced) {
            longer = true;
            next = end;
            break;
        }
        if (is_word_class(code_class(r, b))) {
            if (length < longest_keyword)
                word[length] = static_cast<char>(b);
            ++length;
            end += spliced + 1;
            continue;
        }
        // A character from U+0080 up right after it, or after its splices,
        // goes on with the name.
        if ((b == '\\' || (spliced == 0 && code_class(r, b) == CODE_NAME_CHAR)) &&
            look_at_name_char(in, c, end + spliced, r.c_rules).goes_on)
            longer = true;
        next = end + spliced;
        break;
    }
    const int after = byte_ahead(in, c, next);
    longer = longer || length > longest_keyword;
    const int opened =
        !longer && (after == '"' || after == '\'') ? literal_opened(r, word, length, after) : 0;
    bool keyword = !longer && opened == 0 && is_keyword(*r.keywords, word, length);
    bool header = false;
    if (r.module_lines && (first || export_first) && !longer && opened == 0 &&
        is_module_word(word, length)) {
        const bool opens = opens_module_line(in, word, length, c, end);
        if (word[0] == 'e') {
            s.export_first = opens;
        } else {
            keyword = opens;
            header = opens && word[0] == 'i';
        }
    }
    const mark_tags keyword_tags = {r.keyword_open, r.keyword_close};
    const mark_tags *mark =
        opened == 0 ? (keyword ? &keyword_tags : nullptr) : (after == '"' ? &r.string : &r.chr);
    if ((mark != nullptr && !put_tag(mark->open, out)) ||
        (held != 0 && !put_run(held_word, held, out)))
        return WRITE_FAILED;
    // The rest of the word from c on, through end (a literal's: next).
    c = put_through(s, c, opened != 0 ? next : end, mark);
    if (c == WRITE_FAILED)
        return WRITE_FAILED;
    if (opened != 0)
        return (after == '"' ? put_text("&quot;", out) : write_byte('\'', out) != EOF)
                   ? opened
                   : WRITE_FAILED;
    if (keyword && !put_tag(r.keyword_close, out))
        return WRITE_FAILED;
    // After import, a header name as after #include.
    if (header)
        return put_header_after(r, s, c);
    return longer ? put_rest_of_name(r, s, c) : c;
}

// Writes the word that starts with c, marked when it is a keyword, and gives
// back the byte that ended it, not yet handled. An encoding prefix goes into
// the span of the literal that follows it; then what it opened is given.
// First: the word is the first token of its logical line.
int put_held_word(const token_rules &r, scanner &s, int c, bool first) {
    source &in = *s.in;
    sink *const out = s.out;
    char word[longest_keyword];
    std::size_t length = 0;
    const std::size_t limit = r.hold_from[c];
    while (length < limit) {
        word[length++] = static_cast<char>(c);
        c = read_byte(in);
        if (is_word_class(code_class(r, c)))
            continue;
        // Splices that the word, or the quote that it prefixes, goes on after.
        if (c == '\\') {
            const int after = byte_after_splices(in, c);
            if (after == '"' || after == '\'' || name_goes_on_after_splices(r, in, c))
                return put_spliced_word(r, s, word, length, c, first);
        }
        // A character from U+0080 up makes it a name that is no keyword.
        if (name_char_at(r, s, c).goes_on)
            return put_run(word, length, out) ? put_rest_of_name(r, s, c) : WRITE_FAILED;
        if (c == '"' || c == '\'') {
            if (const int opened = literal_opened(r, word, length, c)) {
                const bool written = c == '"'
                                         ? put_tag(r.string.open, out) &&
                                               put_run(word, length, out) && put_text("&quot;", out)
                                         : put_tag(r.chr.open, out) && put_run(word, length, out) &&
                                               write_byte('\'', out) != EOF;
                return written ? opened : WRITE_FAILED;
            }
        }
        bool keyword = is_keyword(*r.keywords, word, length);
        bool header = false;
        if (r.module_lines && (first || s.export_first) && is_module_word(word, length)) {
            const bool opens = opens_module_line(in, word, length, c);
            if (word[0] == 'e') {
                s.export_first = opens;
            } else {
                keyword = opens;
                header = opens && word[0] == 'i';
                s.export_first = false;
            }
        }
        const bool written =
            keyword ? put_token_keyword(r, s, word, length) : put_run(word, length, out);
        if (!written)
            return WRITE_FAILED;
        // After import, a header name as after #include.
        return header ? put_header_after(r, s, c) : c;
    }
    // Nothing held back starts like it, or it is longer than what does.
    if (length != 0 && !put_run(word, length, out))
        return WRITE_FAILED;
    return put_rest_of_name(r, s, c);
}

// Digits, letters, "_" and "." go on with a number; "$" does not.
inline bool goes_on_with_number(const token_rules &r, int c) {
    return (is_word_class(code_class(r, c)) && c != '$') || c == '.';
}

// What may follow a digit separator: a digit, a letter or "_".
inline bool is_separated_digit(const token_rules &r, int c) {
    return goes_on_with_number(r, c) && c != '.';
}

inline bool is_exponent(int c) { return c == 'e' || c == 'E' || c == 'p' || c == 'P'; }

// Writes the number whose first digit is c, after a "." already read where
// dot is set, and gives back the byte after it. An apostrophe that no digit,
// letter or "_" follows ends it and opens a character literal.
int put_number(const token_rules &r, scanner &s, int c, bool dot) {
    source &in = *s.in;
    sink *const out = s.out;
    const mark_tags number_tags = {r.number_open, r.number_close};
    if (!put_tag(r.number_open, out))
        return WRITE_FAILED;
    // Splices before its ".": the token's first bytes.
    if (dot && c == '\\' && byte_after_splices(in, c) == '.') {
        c = put_splices(s, c, &number_tags);
        c = c == WRITE_FAILED ? c : read_byte(in);
    }
    if (c == WRITE_FAILED || (dot && write_byte('.', out) == EOF))
        return WRITE_FAILED;
    // Splices before its first digit, or between the "." and it: .\<LF>5.
    if (c == '\\')
        c = put_splices(s, c, &number_tags);
    if (c == WRITE_FAILED)
        return WRITE_FAILED;
    // An exponent's letter right after a digit separator takes no sign: 1'e+1.
    bool separated = false;
    for (;;) {
        if (write_byte(c, out) == EOF)
            return WRITE_FAILED;
        bool signed_exponent = is_exponent(c) && !separated;
        separated = false;
        c = read_byte(in);
        for (;;) {
            // Splices that the number goes on after: 0\<LF>x1, 1e\<LF>+1.
            if (c == '\\') {
                const std::size_t spliced = splices_at(in, c, 0);
                const int b = byte_ahead(in, c, spliced);
                if (spliced != 0 &&
                    (goes_on_with_number(r, b) || ((b == '+' || b == '-') && signed_exponent) ||
                     (b == '\'' &&
                      is_separated_digit(
                          r, byte_ahead(in, c, spliced + 1 + splices_at(in, c, spliced + 1)))) ||
                     ucn_goes_on_at(r, in, c, spliced))) {
                    c = put_splices(s, c, &number_tags);
                    if (c == WRITE_FAILED)
                        return WRITE_FAILED;
                    continue;
                }
            }
            // Characters from U+0080 up go on with it as letters do: 0\u00e9'5.
            const name_char more = name_char_at(r, s, c);
            if (!more.goes_on)
                break;
            c = put_name_char_at(s, c, more.length, &number_tags);
            if (c == WRITE_FAILED)
                return WRITE_FAILED;
            signed_exponent = false;
        }
        if (goes_on_with_number(r, c) || ((c == '+' || c == '-') && signed_exponent))
            continue;
        if (c != '\'')
            break;
        // Splices may stand after the separator too: 1'\<LF>000.
        const int after = read_byte(in);
        if (!is_separated_digit(r, byte_after_splices(in, after))) {
            if (!put_tag(r.number_close, out) || !put_tag(r.chr.open, out) ||
                write_byte('\'', out) == EOF)
                return WRITE_FAILED;
            s.next_byte = after;
            return OPENED_CHAR;
        }
        // A digit separator: 1'000'000.
        if (write_byte('\'', out) == EOF)
            return WRITE_FAILED;
        c = put_splices(s, after, &number_tags);
        if (c == WRITE_FAILED)
            return WRITE_FAILED;
        separated = true;
    }
    return put_tag(r.number_close, out) ? c : WRITE_FAILED;
}

// The blanks at the end of an unclosed header name, held back until a byte
// that is no blank shows that they stand inside it. The earliest of them go
// inside once more are held than there is room for.
struct held_blanks {
    char bytes[most_held_blanks];
    std::size_t first;
    std::size_t count;
};

bool put_held(const held_blanks &held, sink *out) {
    const std::size_t first_run = std::min(held.count, most_held_blanks - held.first);
    return put_run(held.bytes + held.first, first_run, out) &&
           put_run(held.bytes, held.count - first_run, out);
}

// From "<" through the next ">" on its line (opened: the span's open tag
// is out). Where the line or the input ends first, the blanks before its
// end stay outside the span.
int put_header_name(const token_rules &r, scanner &s, bool opened) {
    source &in = *s.in;
    sink *const out = s.out;
    if ((!opened && !put_tag(r.header.open, out)) || !put_text("&lt;", out))
        return WRITE_FAILED;
    held_blanks held = {{}, 0, 0};
    for (int c = read_byte(in);; c = read_byte(in)) {
        // Splices inside it are its own, as the compiler reads <a\<LF>.h>.
        while (c == '\\' && splice_at(in, c, 0) != 0) {
            if (!put_held(held, out))
                return WRITE_FAILED;
            held.first = held.count = 0;
            c = put_splices(s, c, &r.header);
            if (c == WRITE_FAILED)
                return WRITE_FAILED;
        }
        if (c == '\n' || c == '\r' || c == EOF)
            return put_tag(r.header.close, out) && put_held(held, out) ? c : WRITE_FAILED;
        if (c == ' ' || c == '\t') {
            if (held.count < most_held_blanks) {
                held.bytes[(held.first + held.count++) % most_held_blanks] = static_cast<char>(c);
                continue;
            }
            if (write_byte(held.bytes[held.first], out) == EOF)
                return WRITE_FAILED;
            held.bytes[held.first] = static_cast<char>(c);
            held.first = (held.first + 1) % most_held_blanks;
            continue;
        }
        if (!put_held(held, out) || !put_kept(s, c))
            return WRITE_FAILED;
        held.first = held.count = 0;
        if (c == '>')
            return put_tag(r.header.close, out) ? read_byte(in) : WRITE_FAILED;
    }
}

// After a word that names a header (include, import): the blanks from c on,
// and a header name where "<" follows them; gives the byte after them.
int put_header_after(const token_rules &r, scanner &s, int c) {
    source &in = *s.in;
    for (;;) {
        if (c == ' ' || c == '\t') {
            if (write_byte(c, s.out) == EOF)
                return WRITE_FAILED;
            c = read_byte(in);
            continue;
        }
        // Splices right before the "<" are the header name's first bytes.
        const int next = byte_after_splices(in, c);
        if (c != '\\' || next == '\\' || (next != '<' && next != ' ' && next != '\t'))
            break;
        if (next == '<' && !put_tag(r.header.open, s.out))
            return WRITE_FAILED;
        c = put_splices(s, c, next == '<' ? &r.header : nullptr);
        if (c == WRITE_FAILED)
            return WRITE_FAILED;
        if (next == '<')
            return put_header_name(r, s, true);
    }
    return c == '<' ? put_header_name(r, s, false) : c;
}

bool names_header(const char *name, std::size_t length) {
    const auto is = [&](const char *word) {
        return std::strlen(word) == length && std::memcmp(name, word, length) == 0;
    };
    return is("include") || is("include_next") || is("import");
}

// Whether the word at c, over splices, is a literal's prefix with its quote
// after it: after a directive's "#" that is a literal (R"(x)", u8'a'), no
// name.
bool opens_literal(const token_rules &r, source &in, int c) {
    char word[longest_raw_prefix];
    std::size_t length = 0;
    for (std::size_t k = 0;;) {
        k += splices_at(in, c, k);
        const int b = byte_ahead(in, c, k);
        if (!is_word_class(code_class(r, b)))
            return (b == '"' || b == '\'') && literal_opened(r, word, length, b) != 0;
        if (length == longest_raw_prefix)
            return false;
        word[length++] = static_cast<char>(b);
        ++k;
    }
}

// At the start of a line, c is "#" or "%". Writes the directive's "#" (or
// "%:"), the blanks after it and its name, and after an include's name a
// header name; gives back the byte after them. "##", "%:%:" and a "%" that
// no ":" follows are ordinary text.
int put_directive(const token_rules &r, scanner &s, int c) {
    source &in = *s.in;
    sink *const out = s.out;
    const mark_tags directive_tags = {r.directive_open, r.directive_close};
    // The introducer as the compiler reads it, over splices (offsets from
    // c): the splices before it are its first bytes.
    const auto past = [&](std::size_t k) { return k + splices_at(in, c, k); };
    const std::size_t first_at = past(0);
    const std::size_t second_at = past(first_at + 1);
    const int second = byte_ahead(in, c, second_at);
    std::size_t through = first_at + 1; // past the introducer
    bool directive = second != '#';
    if (byte_ahead(in, c, first_at) == '%') {
        const std::size_t third_at = past(second_at + 1);
        const bool doubled =
            byte_ahead(in, c, third_at) == '%' && byte_ahead(in, c, past(third_at + 1)) == ':';
        directive = second == ':' && !doubled;
        through = second != ':' ? first_at + 1 : doubled ? past(third_at + 1) + 1 : second_at + 1;
    } else if (!directive) {
        through = second_at + 1;
    }
    if (!directive)
        return put_through(s, c, through, nullptr);
    if (!put_tag(r.directive_open, out))
        return WRITE_FAILED;
    c = put_through(s, c, through, &directive_tags);
    // Blanks before the name, and the splices among them, inside the
    // directive's mark; splices before another token are that token's.
    for (;;) {
        const std::size_t spliced = c == '\\' ? splices_at(in, c, 0) : 0;
        const int next = byte_ahead(in, c, spliced);
        const unsigned char kind = code_class(r, next);
        // Splices before a literal are the literal's: #\<LF>u'a'.
        if (spliced != 0 && !opens_literal(r, in, c) &&
            (next == ' ' || next == '\t' || kind == CODE_WORD || kind == CODE_HELD ||
             ((next == '\\' || kind == CODE_NAME_CHAR) &&
              look_at_name_char(in, c, spliced, r.c_rules).starts)))
            c = put_splices(s, c, &directive_tags);
        else if (c != ' ' && c != '\t')
            break;
        else if (write_byte(c, out) != EOF)
            c = read_byte(in);
        else
            return WRITE_FAILED;
        if (c == WRITE_FAILED)
            return WRITE_FAILED;
    }
    char name[sizeof "include_next"];
    std::size_t length = 0;
    const name_char first = name_char_at(r, s, c);
    if ((code_class(r, c) == CODE_WORD || code_class(r, c) == CODE_HELD || first.starts) &&
        !opens_literal(r, in, c)) {
        while (is_word_class(code_class(r, c))) {
            if (length < sizeof name)
                name[length] = static_cast<char>(c);
            ++length;
            if (write_byte(c, out) == EOF)
                return WRITE_FAILED;
            c = read_byte(in);
            if (name_goes_on_after_splices(r, in, c))
                c = put_splices(s, c, &directive_tags);
            if (c == WRITE_FAILED)
                return WRITE_FAILED;
        }
        // A name with a character from U+0080 up names no include.
        if (name_char_at(r, s, c).goes_on) {
            length = sizeof name + 1;
            c = put_rest_of_name(r, s, c, &directive_tags);
            if (c == WRITE_FAILED)
                return WRITE_FAILED;
        }
    }
    if (!put_tag(r.directive_close, out))
        return WRITE_FAILED;
    if (length > sizeof name || !names_header(name, length))
        return c;
    return put_header_after(r, s, c);
}

// After "//" and the comment's open tag, which are out: the comment to the
// end of its line, over line splices, and its closing tag. Gives the line end that ended it, not
// yet written, EOF, or WRITE_FAILED.
int put_line_comment(const token_rules &r, scanner &s) {
    source &in = *s.in;
    sink *const out = s.out;
    int c = read_byte(in);
    for (;;) {
        const unsigned char kind = text_class(r, c);
        if (kind == TEXT_NEWLINE || kind == TEXT_END)
            break;
        if (kind == TEXT_BACKSLASH) {
            if (write_byte('\\', out) == EOF)
                return WRITE_FAILED;
            c = put_after_backslash(s, &r.comment).next;
            if (c == WRITE_FAILED)
                return WRITE_FAILED;
            continue;
        }
        if (!put_kept(s, c, IN_LINE_COMMENT))
            return WRITE_FAILED;
        c = read_byte(in);
    }
    if (c != EOF)
        return put_tag(r.comment.close, out) ? c : WRITE_FAILED;
    // Where the input ends in it, a page ends the comment with a line feed
    // too; lines end as the input does. A splice's line end may have closed
    // it, at the end of lines or of a block of them.
    if (s.mark_closed)
        return c;
    if (s.lines)
        return put_tag(r.comment.close, out) ? c : WRITE_FAILED;
    return put_tag(r.comment.close, out) && write_byte('\n', out) != EOF ? c : WRITE_FAILED;
}

// The state that a token function's answer leads to.
int opened_state(int c) {
    switch (c) {
    case OPENED_STRING:
        return SCAN_STRING;
    case OPENED_RAW_STRING:
        return SCAN_RAW_STRING;
    case OPENED_CHAR:
        return SCAN_CHAR;
    default:
        return SCAN_FAILED;
    }
}

int scan_code(const token_rules &r, scanner &s, int c) {
    source &in = *s.in;
    sink *const out = s.out;
    const unsigned short *const code_step = r.code_step;
    std::size_t row = s.line_start ? LINE_START : OUTSIDE_WORD;
    bool comment_open = false; // a comment's open tag and its splices are out: its "/" is next
    for (;;) {
        const unsigned step = code_step[row + static_cast<unsigned>(c + 1)];
        if (step <= LINE_START) {
            // Blanks, punctuation and words that cannot be keywords.
            if (write_byte(c, out) == EOF)
                return SCAN_FAILED;
            row = step;
            c = read_byte(in);
            continue;
        }
        const bool at_line_start = row == LINE_START;
        const bool in_word = row == INSIDE_WORD;
        row = OUTSIDE_WORD;
        s.line_start = false;
        switch (step) {
        case STEP_HELD_WORD:
            c = put_held_word(r, s, c, at_line_start);
            break;
        case STEP_NUMBER:
            c = put_number(r, s, c, false);
            break;
        case STEP_ESCAPED:
            if (!put_kept(s, c))
                return SCAN_FAILED;
            c = read_byte(in);
            break;
        case STEP_DOT: {
            c = read_byte(in);
            // "..." is one token, over splices too, and a digit after it
            // starts a number of its own: ...5 is "..." and 5.
            const std::size_t second = splices_at(in, c, 0);
            if (byte_ahead(in, c, second) == '.' &&
                byte_ahead(in, c, second + 1 + splices_at(in, c, second + 1)) == '.') {
                // c is the byte after the first dot: the splices before
                // the second, or the second.
                for (int dot = 0; dot < 2; ++dot) {
                    if (write_byte('.', out) == EOF)
                        return SCAN_FAILED;
                    c = put_splices(s, c, nullptr);
                    if (c == WRITE_FAILED)
                        return SCAN_FAILED;
                    if (dot == 0)
                        c = read_byte(in);
                }
                if (write_byte('.', out) == EOF)
                    return SCAN_FAILED;
                c = read_byte(in);
                break;
            }
            const int digit = byte_after_splices(in, c);
            if (digit >= '0' && digit <= '9')
                c = put_number(r, s, c, true);
            else if (write_byte('.', out) == EOF)
                return SCAN_FAILED;
            break;
        }
        case STEP_QUOTE:
            return put_tag(r.string.open, out) && put_text("&quot;", out) ? SCAN_STRING
                                                                          : SCAN_FAILED;
        case STEP_APOSTROPHE:
            return put_tag(r.chr.open, out) && write_byte('\'', out) != EOF ? SCAN_CHAR
                                                                            : SCAN_FAILED;
        case STEP_SLASH: {
            c = read_byte(in);
            // A comment's two bytes may stand apart, over splices: /\<LF>*.
            const int second = byte_after_splices(in, c);
            if (second == '*' || second == '/') {
                if ((!comment_open && !put_tag(r.comment.open, out)) || write_byte('/', out) == EOF)
                    return SCAN_FAILED;
                comment_open = false;
                c = put_splices(s, c, &r.comment);
                if (c == WRITE_FAILED || write_byte(c, out) == EOF)
                    return SCAN_FAILED;
            }
            if (second == '*') {
                // A block comment is a blank: the line's start is kept over it.
                s.line_start = at_line_start;
                return SCAN_COMMENT;
            }
            if (second == '/') {
                c = put_line_comment(r, s);
                if (c == EOF)
                    return SCAN_END;
                if (c != WRITE_FAILED)
                    c = put_line_end(s, c, nullptr);
                row = LINE_START;
            } else if (write_byte('/', out) == EOF) {
                return SCAN_FAILED;
            }
            break;
        }
        case STEP_NAME_CHAR:
        case STEP_BACKSLASH: {
            // A character from U+0080 up, or a universal character name,
            // goes on with a name or starts one where it may.
            const name_char more = name_char_at(r, s, c);
            if (more.length != 0) {
                c = put_name_char_at(s, c, more.length, nullptr);
                if (c == WRITE_FAILED)
                    return SCAN_FAILED;
                if (more.goes_on && (in_word || more.starts))
                    c = put_rest_of_name(r, s, c);
                break;
            }
            const std::size_t spliced = splices_at(in, c, 0);
            // A name that splices part from a universal character name
            // goes on with it: x\<LF>\u00e9.
            if (in_word && spliced != 0 && ucn_goes_on_at(r, in, c, spliced)) {
                c = put_rest_of_name(r, s, c);
                break;
            }
            // Splices right before a token are its first bytes, inside its
            // mark: before a word, a number, a literal or a comment.
            const int next = byte_ahead(in, c, spliced);
            const unsigned char kind = code_class(r, next);
            if (spliced != 0 && !(in_word && is_word_class(kind))) {
                if (kind == CODE_WORD || kind == CODE_HELD) {
                    c = put_spliced_word(r, s, nullptr, 0, c, at_line_start);
                    break;
                }
                if (kind == CODE_DIGIT) {
                    c = put_number(r, s, c, false);
                    break;
                }
                if (at_line_start && (next == '#' || next == '%')) {
                    c = put_directive(r, s, c);
                    break;
                }
                if (next == '.') {
                    const std::size_t past = spliced + 1 + splices_at(in, c, spliced + 1);
                    const int digit = byte_ahead(in, c, past);
                    if (digit >= '0' && digit <= '9') {
                        c = put_number(r, s, c, true);
                        break;
                    }
                }
                const int after_slash = byte_ahead(in, c, spliced + 1);
                const int second =
                    after_slash == '\\'
                        ? byte_ahead(in, c, spliced + 1 + splices_at(in, c, spliced + 1))
                        : after_slash;
                const bool comment = next == '/' && (second == '*' || second == '/');
                if (next == '"' || next == '\'' || comment) {
                    const mark_tags &mark = comment ? r.comment : next == '"' ? r.string : r.chr;
                    if (!put_tag(mark.open, out))
                        return SCAN_FAILED;
                    c = put_splices(s, c, &mark);
                    if (c == WRITE_FAILED)
                        return SCAN_FAILED;
                    if (comment) {
                        // On as at its "/", the open tag out.
                        comment_open = true;
                        row = at_line_start ? LINE_START : OUTSIDE_WORD;
                        continue;
                    }
                    if (next == '\'')
                        return write_byte('\'', out) != EOF ? SCAN_CHAR : SCAN_FAILED;
                    return put_text("&quot;", out) ? SCAN_STRING : SCAN_FAILED;
                }
            }
            // The splices looked at go out together, so that a run of them
            // is read once, not again from each of its backslashes.
            std::size_t written = 0;
            after_backslash after{c, false, false};
            do {
                const std::size_t one = splice_at(in, c, 0);
                if (write_byte('\\', out) == EOF)
                    return SCAN_FAILED;
                after = put_after_backslash(s, nullptr);
                if (after.next == WRITE_FAILED)
                    return SCAN_FAILED;
                c = after.next;
                written += one;
            } while (written < spliced);
            // A splice ends no line and starts none, and a word goes on over it.
            if (after.spliced && at_line_start)
                row = LINE_START;
            else if (after.spliced && in_word &&
                     is_word_class(code_class(r, byte_after_splices(in, c))))
                row = INSIDE_WORD;
            break;
        }
        case STEP_DIRECTIVE:
            c = put_directive(r, s, c);
            break;
        case STEP_SHOWN_BLANK:
            // A blank: the line's start is kept over it.
            if (!put_kept(s, c))
                return SCAN_FAILED;
            if (at_line_start)
                row = LINE_START;
            c = read_byte(in);
            break;
        case STEP_NEWLINE:
            c = put_line_end(s, c, nullptr);
            row = LINE_START;
            break;
        default: // STEP_END
            return SCAN_END;
        }
        if (c < EOF)
            return opened_state(c);
        s.line_start = row == LINE_START;
    }
}

// The rest of a block comment, whose "/*" is out.
int scan_comment(const token_rules &r, scanner &s, int c) {
    source &in = *s.in;
    sink *const out = s.out;
    // The asterisk of "/*" is not the one of a "*/": "/*/" is no comment yet.
    int previous_char = 0;
    for (;;) {
        const unsigned char kind = text_class(r, c);
        // A splice is no part of the comment's text: *\<LF>/ closes it.
        if (kind == TEXT_BACKSLASH && splice_at(in, c, 0) != 0) {
            c = put_splices(s, c, &r.comment);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            continue;
        }
        if (kind <= TEXT_BACKSLASH) {
            if (write_byte(c, out) == EOF)
                return SCAN_FAILED;
            previous_char = c;
            c = read_byte(in);
            continue;
        }
        switch (kind) {
        case TEXT_END:
            return SCAN_END;
        case TEXT_SLASH:
            if (write_byte('/', out) == EOF)
                return SCAN_FAILED;
            if (previous_char == '*')
                return put_tag(r.comment.close, out) ? SCAN_CODE : SCAN_FAILED;
            break;
        case TEXT_NEWLINE:
            c = put_line_end(s, c, &r.comment);
            if (c == WRITE_FAILED)
                return SCAN_FAILED;
            previous_char = '\n';
            continue;
        default:
            if (!put_kept(s, c, IN_COMMENT))
                return SCAN_FAILED;
            break;
        }
        previous_char = c;
        c = read_byte(in);
    }
}

// The rest of a string or character literal, whose opening quote is out; it
// ends at the closing quote, or before a line end.
int scan_literal(const token_rules &r, scanner &s, int c, unsigned char closing_quote,
                 const mark_tags &literal) {
    const measured_tag &close = literal.close;
    source &in = *s.in;
    sink *const out = s.out;
    bool escaped = false;
    // The compiler takes an empty character literal for no literal, and so
    // a name right after it for no suffix of it: ''if.
    bool empty = true;
    for (;;) {
        const unsigned char kind = text_class(r, c);
        if (kind == TEXT_PLAIN) {
            if (write_byte(c, out) == EOF)
                return SCAN_FAILED;
            escaped = false;
            empty = false;
            c = read_byte(in);
            continue;
        }
        switch (kind) {
        case TEXT_BACKSLASH: {
            if (write_byte('\\', out) == EOF)
                return SCAN_FAILED;
            const after_backslash after = put_after_backslash(s, &literal);
            if (after.next == WRITE_FAILED)
                return SCAN_FAILED;
            // A splice leaves the escape as it was; an escaped backslash
            // escapes nothing; a blank after the backslash is what it escapes.
            if (!after.spliced) {
                escaped = !escaped && !after.blanks;
                empty = false;
            }
            c = after.next;
            continue;
        }
        case TEXT_NEWLINE:
            if (!put_tag(close, out))
                return SCAN_FAILED;
            s.next_byte = put_line_end(s, c, nullptr);
            if (s.next_byte == WRITE_FAILED)
                return SCAN_FAILED;
            s.line_start = true;
            return SCAN_CODE;
        case TEXT_END:
            return SCAN_END;
        default:
            if (!put_kept(s, c, closing_quote == TEXT_QUOTE ? IN_STRING : IN_CHAR))
                return SCAN_FAILED;
            if (kind == closing_quote && !escaped) {
                s.after_literal = r.suffixes && !(empty && closing_quote == TEXT_APOSTROPHE);
                s.after_string = closing_quote == TEXT_QUOTE;
                return put_tag(close, out) ? SCAN_CODE : SCAN_FAILED;
            }
            escaped = false;
            empty = false;
            break;
        }
        c = read_byte(in);
    }
}

// The suffixes of the standard library, which the compiler takes after a
// string literal although they do not start with "_" (operator""if).
// After a literal, c and what follows: the name that is its suffix, as the
// compiler takes one ("_" first, or after a string a standard suffix), is
// ordinary text whatever it spells ("x"if, operator""if, 'a'_c). Gives the
// byte after it; c where no suffix starts.
// Whether a suffix starts at places on from c, the byte in hand (0: c).
bool starts_suffix(const token_rules &r, source &in, int c, std::size_t at, bool after_string) {
    const int first = byte_ahead(in, c, at);
    const unsigned char kind = code_class(r, first);
    // A character from U+0080 up, or a universal character name, starts
    // one; after splices, only a universal character name does.
    if ((first == '\\' || (at == 0 && kind == CODE_NAME_CHAR)) &&
        look_at_name_char(in, c, at, r.c_rules).goes_on)
        return true;
    if (kind != CODE_WORD && kind != CODE_HELD)
        return false;
    if (first == '_')
        return true;
    if (!after_string)
        return false;
    char name[4] = {static_cast<char>(first)};
    std::size_t length = 1;
    for (int b = byte_ahead(in, c, at + 1);
         length < sizeof name && is_word_class(code_class(r, b)) && b != '$';
         b = byte_ahead(in, c, at + ++length))
        name[length] = static_cast<char>(b);
    return is_standard_suffix(name, length);
}

int put_suffix(const token_rules &r, scanner &s, int c, bool after_string) {
    source &in = *s.in;
    // Splices between the closing quote and the suffix are the literal's.
    if (c == '\\' && splices_at(in, c, 0) != 0 &&
        starts_suffix(r, in, c, splices_at(in, c, 0), after_string))
        c = put_splices(s, c, nullptr);
    if (c == WRITE_FAILED || !starts_suffix(r, in, c, 0, after_string))
        return c;
    return put_rest_of_name(r, s, c);
}

} // namespace

MORVEL_NOINLINE stream_errors scan_tokens(const markup_profile &profile,
                                          const scan_choices &choices, page_reader reader,
                                          sink &out) {
    const token_rules r = make_token_rules(profile);
    source in;
    start_source(in, reader, choices.replace_tabs, choices.decoding);
    // Plain text has no code for ISO-2022-JP to hide.
    in.guards_code = !profile.tokens->plain_text;
    scanner s;
    const bool room = r.keyword_open.length != 0 && r.keyword_open.length <= tag_room &&
                      r.keyword_close.length <= tag_room;
    s.keyword_open_length = room ? r.keyword_open.length : 0;
    if (room)
        std::memcpy(s.keyword, r.keyword_open.text, r.keyword_open.length);
    if (!start_scan(s, in, out, choices, profile.line_anchors))
        return s.errors;
    int scan_state = s.next_byte == WRITE_FAILED ? SCAN_FAILED : SCAN_CODE;
    while (scan_state != SCAN_FAILED) {
        const int c = s.next_byte != NO_BYTE ? s.next_byte : read_byte(in);
        s.next_byte = NO_BYTE;
        int next_state;
        switch (scan_state) {
        case SCAN_CODE:
            if (s.after_literal) {
                s.after_literal = false;
                const int after = put_suffix(r, s, c, s.after_string);
                next_state = after == WRITE_FAILED ? SCAN_FAILED : scan_code(r, s, after);
                break;
            }
            next_state = scan_code(r, s, c);
            break;
        case SCAN_COMMENT:
            next_state = scan_comment(r, s, c);
            break;
        case SCAN_STRING:
            next_state = scan_literal(r, s, c, TEXT_QUOTE, r.string);
            break;
        case SCAN_CHAR:
            next_state = scan_literal(r, s, c, TEXT_APOSTROPHE, r.chr);
            break;
        default:
            next_state = scan_raw_string(r.string, s, c);
            break;
        }
        if (next_state == SCAN_END)
            break;
        scan_state = next_state;
    }
    s.errors.read_error = in.read_error;
    finish_decoding(in);
    if (scan_state == SCAN_FAILED) {
        s.errors.write_error = out.error != 0 ? out.error : EIO;
        return s.errors;
    }
    // Without their closing tags the page would not be well-formed; in
    // lines, the last line feed may have closed them.
    const measured_tag *closing = nullptr;
    if (scan_state == SCAN_COMMENT)
        closing = &r.comment.close;
    else if (scan_state == SCAN_STRING || scan_state == SCAN_RAW_STRING)
        closing = &r.string.close;
    else if (scan_state == SCAN_CHAR)
        closing = &r.chr.close;
    if ((closing != nullptr && !s.mark_closed && !put_tag(*closing, &out)) ||
        (s.line_element_open && write_text(s.line_close, &out) == EOF))
        s.errors.write_error = out.error != 0 ? out.error : EIO;
    return s.errors;
}

} // namespace morvel
