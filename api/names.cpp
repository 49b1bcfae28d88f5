#include "api/names.h"

#include <array>
#include <cstring>
#include <utility>

#include "scan/scan_parts.h"

namespace morvel {

namespace {

enum : unsigned char {
    READ_OUT,           // between tokens
    READ_NAME,          // a name open
    READ_BACKSLASH,     // a backslash, just read
    READ_SPLICE_BLANKS, // blanks after it
    READ_AFTER_CR,      // a splice's CR: an LF may follow
    READ_UCN,           // \u or \U: its digits to come
};

// Every punctuator of C and C++, digraphs among them, with its length.
struct punctuator {
    char text[5];
    std::size_t length;
};
constexpr punctuator punctuators[] = {
    {"{", 1},   {"}", 1},    {"[", 1},   {"]", 1},  {"(", 1},   {")", 1},  {";", 1},  {":", 1},
    {"?", 1},   {".", 1},    {",", 1},   {"~", 1},  {"!", 1},   {"+", 1},  {"-", 1},  {"*", 1},
    {"/", 1},   {"%", 1},    {"^", 1},   {"&", 1},  {"|", 1},   {"=", 1},  {"<", 1},  {">", 1},
    {"#", 1},   {"::", 2},   {"...", 3}, {"->", 2}, {"->*", 3}, {".*", 2}, {"++", 2}, {"--", 2},
    {"<<", 2},  {">>", 2},   {"<=", 2},  {">=", 2}, {"==", 2},  {"!=", 2}, {"&&", 2}, {"||", 2},
    {"+=", 2},  {"-=", 2},   {"*=", 2},  {"/=", 2}, {"%=", 2},  {"^=", 2}, {"&=", 2}, {"|=", 2},
    {"<<=", 3}, {">>=", 3},  {"<=>", 3}, {"##", 2}, {"<:", 2},  {":>", 2}, {"<%", 2}, {"%>", 2},
    {"%:", 2},  {"%:%:", 4},
};

// Whether text is a punctuator (whole), or the start of one.
bool is_punctuator(const char *text, std::size_t length, bool whole) {
    for (const punctuator &p : punctuators) {
        if (whole ? p.length != length : p.length < length)
            continue;
        std::size_t k = 0;
        while (k < length && p.text[k] == text[k])
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

// What every character of the code is tested for: whether a punctuator
// starts with it, and whether a longer one may.
constexpr unsigned char punctuation_kind(std::size_t c) {
    unsigned char kind = 0;
    for (const punctuator &p : punctuators)
        if (static_cast<unsigned char>(p.text[0]) == c)
            kind = p.length > 1 ? 2 : kind > 1 ? kind : 1;
    return kind;
}
template <std::size_t... k> constexpr auto punctuation_kinds(std::index_sequence<k...>) {
    return std::array<unsigned char, sizeof...(k)>{punctuation_kind(k)...};
}
constexpr auto punctuation_start = punctuation_kinds(std::make_index_sequence<128>());

bool is_blank(std::uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\f' || cp == '\v'; }

bool is_ascii_word(std::uint32_t cp, bool first) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == '$' ||
           (!first && cp >= '0' && cp <= '9');
}

void read_one(code_reader &r, std::uint32_t cp, unsigned how, unsigned long long at);

// A name that starts at at: told, or a literal's suffix and not.
void start_name(code_reader &r, unsigned long long at, std::uint32_t cp, unsigned how) {
    r.state = READ_NAME;
    r.silent = r.undecided = false;
    if (!r.c_rules && at == r.literal_end) {
        if (how != SHOWN_TEXT || cp == '_' || cp >= 0x80 || cp == '\\') {
            r.silent = true;
        } else if (r.literal_string) {
            r.undecided = true;
            r.name_start = at;
            r.first[0] = static_cast<char>(cp);
            r.first_length = 1;
            return;
        }
    }
    if (!r.silent)
        r.found(r.context, CODE_NAME_SPAN, at);
}

// The name that may be a standard suffix is one, by the characters read,
// or is told from its start.
void decide(code_reader &r, bool more) {
    if (!r.undecided)
        return;
    r.undecided = false;
    if (!more && is_standard_suffix(r.first, r.first_length))
        r.silent = true;
    else
        r.found(r.context, CODE_NAME_SPAN, r.name_start);
}

// The name open ends at end.
void end_name(code_reader &r, unsigned long long end) {
    decide(r, false);
    if (!r.silent)
        r.closed(r.context, end);
    r.silent = false;
}

void flush_punctuation(code_reader &r) {
    if (r.punctuation_length == 0)
        return;
    std::size_t length = r.punctuation_length;
    while (length > 1 && !is_punctuator(r.punctuation, length, true))
        --length;
    r.found(r.context, CODE_PUNCTUATION_SPAN, r.punctuation_at);
    r.closed(r.context, r.punctuation_at + length);
    char rest[sizeof r.punctuation];
    const std::size_t left = r.punctuation_length - length;
    std::memcpy(rest, r.punctuation + length, left);
    const unsigned long long rest_at = r.punctuation_at + length;
    r.punctuation_length = 0;
    for (std::size_t k = 0; k < left; ++k)
        read_one(r, static_cast<unsigned char>(rest[k]), SHOWN_TEXT, rest_at + k);
}

// The backslash that waited is none of a name: the name before it ends
// there, or before the splices that came before it.
void backslash_alone(code_reader &r) {
    if (r.name_before)
        end_name(r, r.after_splice ? r.splice_from : r.backslash_at);
    r.after_splice = false;
    r.state = READ_OUT;
}

// A splice read: a name open before it waits for what follows; right
// after a literal, the splice is the literal's, and its suffix may follow.
void spliced(code_reader &r) {
    if (!r.name_before && r.backslash_at == r.literal_end)
        r.after_literal_splice = true;
    if (r.name_before && !r.after_splice) {
        r.after_splice = true;
        r.splice_from = r.backslash_at;
    }
    r.state = r.name_before ? READ_NAME : READ_OUT;
}

// No universal character name after all: the backslash alone, and what
// came after it read again, cp last.
void no_ucn(code_reader &r, std::uint32_t cp, unsigned how, unsigned long long at) {
    backslash_alone(r);
    unsigned char kept[sizeof r.kept];
    unsigned long long kept_at[sizeof r.kept];
    const std::size_t count = r.kept_count;
    std::memcpy(kept, r.kept, count);
    std::memcpy(kept_at, r.kept_at, count * sizeof kept_at[0]);
    r.kept_count = 0;
    for (std::size_t k = 0; k < count; ++k)
        read_one(r, kept[k], SHOWN_TEXT, kept_at[k]);
    read_one(r, cp, how, at);
}

// After \u or \U: a digit, a brace, or what shows there is none.
void read_ucn(code_reader &r, std::uint32_t cp, unsigned how, unsigned long long at) {
    const bool braced = r.digits_left == 0;
    const bool text = how == SHOWN_TEXT;
    const int digit = text && cp < 0x80 ? hex_value(static_cast<int>(cp)) : -1;
    bool whole = false;
    if (braced && r.kept_count == 1 && text && cp == '{') {
        // \u{: its digits to come
    } else if (braced && r.kept_count == 1) {
        // \u and a digit: four of them
        if (digit < 0)
            return no_ucn(r, cp, how, at);
        r.digits_left = 3;
        r.value = static_cast<std::uint32_t>(digit);
    } else if (braced && text && cp == '}' && r.kept_count > 2) {
        whole = true;
    } else if (digit >= 0 && r.kept_count + 1 < sizeof r.kept &&
               (!braced || (r.value & 0xF0000000u) == 0)) {
        r.value = r.value << 4 | static_cast<std::uint32_t>(digit);
        whole = !braced && --r.digits_left == 0;
    } else {
        return no_ucn(r, cp, how, at);
    }
    r.kept[r.kept_count] = static_cast<unsigned char>(cp);
    r.kept_at[r.kept_count++] = at;
    if (!whole)
        return;
    r.kept_count = 0;
    if (!is_name_value(r.value)) {
        backslash_alone(r);
        return;
    }
    if (r.name_before) {
        r.state = READ_NAME;
        r.after_splice = false;
    } else if (is_name_start(r.value, r.c_rules)) {
        start_name(r, r.backslash_at, '\\', SHOWN_TEXT);
    } else {
        r.state = READ_OUT;
    }
}

void read_one(code_reader &r, std::uint32_t cp, unsigned how, unsigned long long at) {
    const bool text = how == SHOWN_TEXT;
    switch (r.state) {
    case READ_UCN:
        read_ucn(r, cp, how, at);
        return;
    case READ_BACKSLASH:
    case READ_SPLICE_BLANKS:
        if (text && is_blank(cp)) {
            r.state = READ_SPLICE_BLANKS;
            return;
        }
        if (text && cp == '\n') {
            spliced(r);
            return;
        }
        if (text && cp == '\r') {
            r.state = READ_AFTER_CR;
            return;
        }
        if (r.state == READ_BACKSLASH && text && (cp == 'u' || cp == 'U')) {
            r.state = READ_UCN;
            r.digits_left = cp == 'u' ? 0 : 8; // \u: braced or four, as its next shows
            r.value = 0;
            r.kept[0] = static_cast<unsigned char>(cp);
            r.kept_at[0] = at;
            r.kept_count = 1;
            return;
        }
        backslash_alone(r);
        break;
    case READ_AFTER_CR:
        spliced(r);
        if (text && cp == '\n')
            return;
        break;
    default:
        break;
    }
    // What is left of a punctuator told may wait for this one too.
    while (r.punctuation_length != 0) {
        char candidate[sizeof r.punctuation + 1];
        std::memcpy(candidate, r.punctuation, r.punctuation_length);
        candidate[r.punctuation_length] = static_cast<char>(cp);
        if (text && cp < 0x80 && r.punctuation_length < sizeof r.punctuation &&
            is_punctuator(candidate, r.punctuation_length + 1, false)) {
            r.punctuation[r.punctuation_length++] = static_cast<char>(cp);
            return;
        }
        flush_punctuation(r);
    }
    // The first character after splices that follow a literal: a suffix
    // may start there.
    if (r.after_literal_splice) {
        r.after_literal_splice = false;
        r.literal_end = at;
    }
    const bool in_name = r.state == READ_NAME;
    if (text && cp == '\\') {
        // What the suffix's first characters are is known now.
        if (in_name)
            decide(r, false);
        r.name_before = in_name;
        r.backslash_at = at;
        r.state = READ_BACKSLASH;
        return;
    }
    bool goes_on = false, starts = false;
    if (text && cp < 0x80) {
        goes_on = is_ascii_word(cp, false);
        starts = is_ascii_word(cp, true);
    } else if (how != SHOWN_OTHER) {
        // From U+0080 up, but a Unicode space; a control but NEL.
        goes_on = how == SHOWN_CONTROL ? cp != 0x85 : !is_unicode_space(cp);
        starts = goes_on && is_name_start(cp, r.c_rules);
    }
    // After a splice only a universal character name goes on with a name,
    // no character from U+0080 up, as the compiler reads it.
    if (in_name && r.after_splice && !(text && cp < 0x80))
        goes_on = false;
    if (in_name) {
        const bool was_spliced = r.after_splice;
        r.after_splice = false;
        if (goes_on) {
            if (r.undecided) {
                // A standard suffix is a whole word of four letters at most.
                const bool word = text && cp < 0x80 && cp != '$';
                if (word && r.first_length < sizeof r.first)
                    r.first[r.first_length++] = static_cast<char>(cp);
                else
                    decide(r, word);
            }
            return;
        }
        end_name(r, was_spliced ? r.splice_from : at);
        r.state = READ_OUT;
    }
    // Right after a literal, what goes on with a name starts its suffix.
    if (starts || (goes_on && !r.c_rules && at == r.literal_end)) {
        start_name(r, at, cp, how);
        return;
    }
    const unsigned char kind = text && cp < 0x80 ? punctuation_start[cp] : 0;
    if (kind == 1) {
        // One that no longer punctuator starts with: told at once.
        r.found(r.context, CODE_PUNCTUATION_SPAN, at);
        r.closed(r.context, at + 1);
    } else if (kind == 2) {
        r.punctuation[0] = static_cast<char>(cp);
        r.punctuation_length = 1;
        r.punctuation_at = at;
    }
}

} // namespace

void read_code_character(code_reader &r, std::uint32_t cp, unsigned how, unsigned long long at) {
    read_one(r, cp, how, at);
}

void end_code_text(code_reader &r, unsigned long long at) {
    if (r.state == READ_UCN) {
        // What waited after the backslash is read as it stands.
        backslash_alone(r);
        const std::size_t count = r.kept_count;
        r.kept_count = 0;
        for (std::size_t k = 0; k < count; ++k)
            read_one(r, r.kept[k], SHOWN_TEXT, r.kept_at[k]);
    } else if (r.state != READ_OUT && r.state != READ_NAME) {
        backslash_alone(r);
    }
    if (r.state == READ_NAME)
        end_name(r, r.after_splice ? r.splice_from : at);
    r.after_splice = false;
    r.state = READ_OUT;
    // What is left of one punctuator may make another, all before the mark.
    while (r.punctuation_length != 0)
        flush_punctuation(r);
}

} // namespace morvel
