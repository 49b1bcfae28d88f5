#include "api/tokens.h"

#include <cstring>

#include "api/memory_source.h"
#include "api/names.h"
#include "decode/decode.h"
#include "page/sink.h"
#include "scan/scan.h"
#include "scan/scan_parts.h"

// The spans come from the page writer itself, so that they are the page's
// marks by construction: the scan runs with a profile whose tags are two
// bytes that no page text holds (an opening 0x01 and the kind, a closing
// 0x02), and the page it writes is read back as it goes, counting the
// characters it shows. Every character of the text is shown as one: itself,
// an entity, or a span for bad bytes or a control.

namespace morvel {

namespace {

enum : unsigned char { TAG_OPEN = 0x01, TAG_CLOSE = 0x02 };

constexpr const char *kind_tags[] = {
    "", "\x01\x01", "\x01\x02", "\x01\x03", "\x01\x04", "\x01\x05", "\x01\x06", "\x01\x07",
};
constexpr const char *close_tag = "\x02";

const token_marks code_marks = {
    kind_tags[MORVEL_NUMBER],
    close_tag,
    kind_tags[MORVEL_CHAR],
    close_tag,
    kind_tags[MORVEL_DIRECTIVE],
    close_tag,
    false,
    kind_tags[MORVEL_HEADER_NAME],
    close_tag,
};
const token_marks text_marks = {"", "", "", "", "", "", true, nullptr, nullptr};

// The language's profile with the tags above, and neither anchors nor blocks.
markup_profile token_profile(const markup_profile &language) {
    markup_profile p = language;
    const bool text = language.tokens->plain_text;
    p.keyword_open = text ? "" : kind_tags[MORVEL_KEYWORD];
    p.keyword_close = text ? "" : close_tag;
    p.comment_open = text ? "" : kind_tags[MORVEL_COMMENT];
    p.comment_close = text ? "" : close_tag;
    p.string_open = text ? "" : kind_tags[MORVEL_STRING];
    p.string_close = text ? "" : close_tag;
    p.line_anchors = false;
    p.tokens = text ? &text_marks : &code_marks;
    p.parts = nullptr;
    return p;
}

enum : unsigned char { READ_TEXT, READ_KIND, READ_MARKUP, READ_ENTITY, READ_SHOWN };

constexpr std::size_t most_depth = 4;
constexpr std::size_t no_span = static_cast<std::size_t>(-1);

struct collector {
    morvel_token *tokens;
    std::size_t room;
    std::size_t count;
    bool utf_16;
    unsigned long long at; // characters, or UTF-16 units, shown so far
    unsigned char state;
    char markup[48];
    std::size_t markup_length;
    std::size_t open[most_depth]; // the spans open, innermost last
    unsigned open_kind[most_depth];
    std::size_t depth;
    // Names and punctuators, read in the code that no mark holds.
    bool names;
    code_reader reader;
    std::size_t code_span; // the one the reader has open
    std::uint32_t cp;      // a character's UTF-8 so far, in the code
    unsigned cp_left;
    unsigned long long cp_at;
    char entity;
};

void open_span(collector &c, unsigned kind, bool nested_mark) {
    const std::size_t index = c.count++;
    if (index < c.room)
        c.tokens[index] = {kind, static_cast<std::size_t>(c.at), nested_mark ? 1u : 0u};
    if (!nested_mark && c.depth < most_depth) {
        c.open_kind[c.depth] = kind;
        c.open[c.depth++] = index;
    }
}

void close_span(collector &c) {
    if (c.depth == 0)
        return;
    const std::size_t index = c.open[--c.depth];
    if (index < c.room)
        c.tokens[index].length = static_cast<std::size_t>(c.at) - c.tokens[index].start;
    const unsigned kind = c.open_kind[c.depth];
    c.reader.literal_end =
        c.depth == 0 && (kind == MORVEL_STRING || kind == MORVEL_CHAR) ? c.at : no_span;
    c.reader.literal_string = kind == MORVEL_STRING;
}

void found_code_span(void *context, unsigned kind, unsigned long long start) {
    collector &c = *static_cast<collector *>(context);
    c.code_span = c.count++;
    if (c.code_span < c.room)
        c.tokens[c.code_span] = {kind == CODE_NAME_SPAN ? static_cast<unsigned>(MORVEL_NAME)
                                                        : static_cast<unsigned>(MORVEL_PUNCTUATION),
                                 static_cast<std::size_t>(start), 0};
}

void closed_code_span(void *context, unsigned long long end) {
    collector &c = *static_cast<collector *>(context);
    if (c.code_span < c.room)
        c.tokens[c.code_span].length = static_cast<std::size_t>(end) - c.tokens[c.code_span].start;
}

// A character shown in the code that no mark holds, at c.at.
template <bool names> void code_character(collector &c, std::uint32_t cp, unsigned how) {
    if (names && c.depth == 0)
        read_code_character(c.reader, cp, how, c.at);
}

// The code text ends at c.at: a mark opens.
template <bool names> void code_ends(collector &c) {
    if (names && c.depth == 0)
        end_code_text(c.reader, c.at);
}

bool starts(const collector &c, const char *text) {
    const std::size_t n = std::strlen(text);
    return c.markup_length >= n && std::memcmp(c.markup, text, n) == 0;
}

// The page read back, the code's names and punctuators too where asked.
template <bool names> int read_page(void *context, const char *bytes, std::size_t length) {
    collector &c = *static_cast<collector *>(context);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        switch (c.state) {
        case READ_KIND:
            code_ends<names>(c);
            open_span(c, b, false);
            c.state = READ_TEXT;
            break;
        case READ_MARKUP:
            if (b != '>') {
                if (c.markup_length < sizeof c.markup)
                    c.markup[c.markup_length++] = static_cast<char>(b);
                break;
            }
            c.state = READ_TEXT;
            // A span of bad bytes or a control shows one character: in the
            // code, a control that names its character goes on with a name.
            if (starts(c, "span class=\"bad\"") || starts(c, "span class=\"control\"")) {
                static const char titled_control[] = "span class=\"control\" title=\"U+";
                const bool titled = starts(c, titled_control);
                std::uint32_t cp = 0;
                for (std::size_t k = sizeof titled_control - 1; titled && k < c.markup_length;
                     ++k) {
                    const int value = hex_value(static_cast<unsigned char>(c.markup[k]));
                    if (value < 0)
                        break;
                    cp = cp << 4 | static_cast<std::uint32_t>(value);
                }
                code_character<names>(c, cp, titled ? SHOWN_CONTROL : SHOWN_OTHER);
                open_span(c, starts(c, "span class=\"bad\"") ? MORVEL_BAD : MORVEL_CONTROL, true);
                ++c.at;
                c.state = READ_SHOWN;
            }
            break;
        case READ_SHOWN:
            if (b == '<') {
                c.markup_length = 0;
                c.state = READ_MARKUP;
            }
            break;
        case READ_ENTITY:
            if (c.entity == 0)
                c.entity = static_cast<char>(b);
            if (b == ';') {
                // &lt; &gt; &amp; &quot;, the characters that markup reserves.
                const std::uint32_t shown = c.entity == 'l'   ? '<'
                                            : c.entity == 'g' ? '>'
                                            : c.entity == 'a' ? '&'
                                                              : '"';
                const unsigned long long after = c.at;
                --c.at;
                code_character<names>(c, shown, SHOWN_TEXT);
                c.at = after;
                c.state = READ_TEXT;
            }
            break;
        default:
            if (b == TAG_OPEN) {
                c.state = READ_KIND;
            } else if (b == TAG_CLOSE) {
                close_span(c);
            } else if (b == '<') {
                c.markup_length = 0;
                c.state = READ_MARKUP;
            } else if (b == '&') {
                ++c.at;
                c.entity = 0;
                c.state = READ_ENTITY;
            } else if (!names || c.depth != 0) {
                // The fast way, where no name is asked for.
                if ((b & 0xC0) != 0x80)
                    c.at += c.utf_16 && b >= 0xF0 ? 2 : 1;
            } else if ((b & 0xC0) != 0x80) {
                if (b < 0x80) {
                    code_character<names>(c, b, SHOWN_TEXT);
                } else {
                    // A character from U+0080 up, told when its UTF-8 is whole.
                    c.cp = b >= 0xF0 ? b & 0x07u : b >= 0xE0 ? b & 0x0Fu : b & 0x1Fu;
                    c.cp_left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                    c.cp_at = c.at;
                }
                c.at += c.utf_16 && b >= 0xF0 ? 2 : 1;
            } else if (c.cp_left != 0) {
                c.cp = c.cp << 6 | (b & 0x3Fu);
                if (--c.cp_left == 0) {
                    const unsigned long long after = c.at;
                    c.at = c.cp_at;
                    code_character<names>(c, c.cp, SHOWN_TEXT);
                    c.at = after;
                }
            }
            break;
        }
    }
    return 0;
}

// From characters to the source's bytes, forward only: a decoder's steps
// over the bytes, each shown as one character or none.
struct byte_walk {
    const unsigned char *bytes;
    std::size_t length;
    std::size_t at;
    unsigned long long shown;
    const decode_report *report;
    iso_reading iso;
};

std::size_t byte_at(byte_walk &w, unsigned long long character) {
    while (w.shown < character && w.at < w.length) {
        const decode_step step =
            w.report->iso_guarded
                ? decode_step_as_read(*w.report, w.iso, w.bytes, w.length, w.at)
                : decode_step_at(w.report->encoding, w.iso, w.bytes + w.at, w.length - w.at);
        w.at += step.length != 0 ? step.length : 1;
        w.shown += step.shown ? 1 : 0;
    }
    return w.at;
}

// A span's first byte: past what shows nothing before its first character
// (an escape between sets), which belongs to no mark.
std::size_t start_at(byte_walk &w, unsigned long long character) {
    byte_at(w, character);
    // Only ISO-2022-JP has steps that show nothing.
    while ((w.report->encoding == ENCODING_ISO_2022_JP || w.report->iso_guarded) &&
           w.at < w.length) {
        iso_reading iso = w.iso;
        const decode_step step = decode_step_as_read(*w.report, iso, w.bytes, w.length, w.at);
        if (step.shown || step.length == 0)
            break;
        w.iso = iso;
        w.at += step.length;
    }
    return w.at;
}

// Every start and end, in the order they stand in the text: a span's end
// comes before the next span's start unless that one is inside it.
void to_bytes(morvel_token *tokens, std::size_t count, byte_walk &w) {
    struct open_span {
        std::size_t index;
        unsigned long long end; // in characters
    };
    open_span open[most_depth];
    std::size_t depth = 0;
    const auto end_span = [&](const open_span &span) {
        morvel_token &t = tokens[span.index];
        t.length = byte_at(w, span.end) - t.start;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long long start = tokens[i].start;
        while (depth != 0 && open[depth - 1].end <= start)
            end_span(open[--depth]);
        const open_span span = {i, start + tokens[i].length};
        tokens[i].start = start_at(w, start);
        if (depth < most_depth)
            open[depth++] = span;
        else
            end_span(span);
    }
    while (depth != 0)
        end_span(open[--depth]);
}

} // namespace

long collect_tokens(const char *source, std::size_t length, const choices_of_run &run,
                    unsigned offsets, morvel_token *tokens, std::size_t room) {
    const markup_profile profile = token_profile(*run.profile);
    decode_report report = {};
    decode_choices decoding = run.page.decoding;
    decoding.report = &report;
    const scan_choices scan = {"",      false,   0,       0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 0, decoding};
    collector c = {};
    c.tokens = tokens;
    c.room = tokens != nullptr ? room : 0;
    c.names = (offsets & MORVEL_NAMES) != 0 && !run.profile->tokens->plain_text;
    offsets &= ~static_cast<unsigned>(MORVEL_NAMES);
    c.utf_16 = offsets == MORVEL_UTF16;
    c.state = READ_TEXT;
    c.reader.found = found_code_span;
    c.reader.closed = closed_code_span;
    c.reader.context = &c;
    c.reader.c_rules = !run.profile->raw_strings;
    c.reader.literal_end = no_span;
    memory_source in = {source, length};
    sink out;
    start_sink(out, {c.names ? read_page<true> : read_page<false>, &c});
    scan_source(profile, scan, {read_memory, &in}, out);
    flush_sink(out);
    if (c.names)
        code_ends<true>(c);
    if (offsets == MORVEL_BYTES) {
        byte_walk w = {
            reinterpret_cast<const unsigned char *>(source), length, 0, 0, &report, {0, 0, false}};
        std::size_t mark = 0;
        const text_encoding marked = encoding_at_start(w.bytes, length, mark);
        if (decoding.encoding == ENCODING_AUTO ? marked != ENCODING_AUTO
                                               : marked == decoding.encoding)
            w.at = mark;
        to_bytes(tokens, c.count < c.room ? c.count : c.room, w);
    }
    return static_cast<long>(c.count);
}

} // namespace morvel
