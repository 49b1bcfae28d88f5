#include "decode/decode.h"

#include <algorithm>
#include <cstring>

#include "decode/decode_tables.h"
#include "decode/source.h"
#include "page/escape.h"
#include "page/sink.h"
#include "platform/stdio_calls.h"

// Each encoding is read as the WHATWG Encoding Standard's decoder reads
// it, which is how browsers show the source's own text; bytes that are no
// text give as many U+FFFD as the browser's decoder gives.

namespace morvel {

namespace {

struct label {
    const char *name;
    text_encoding encoding;
};

// The standard's labels for these encodings, and a few that users type.
constexpr label labels[] = {
    {"auto", ENCODING_AUTO},
    {"unicode-1-1-utf-8", ENCODING_UTF_8},
    {"unicode11utf8", ENCODING_UTF_8},
    {"unicode20utf8", ENCODING_UTF_8},
    {"utf-8", ENCODING_UTF_8},
    {"utf8", ENCODING_UTF_8},
    {"x-unicode20utf8", ENCODING_UTF_8},
    {"unicodefffe", ENCODING_UTF_16BE},
    {"utf-16be", ENCODING_UTF_16BE},
    {"csunicode", ENCODING_UTF_16LE},
    {"iso-10646-ucs-2", ENCODING_UTF_16LE},
    {"ucs-2", ENCODING_UTF_16LE},
    {"unicode", ENCODING_UTF_16LE},
    {"unicodefeff", ENCODING_UTF_16LE},
    {"utf-16", ENCODING_UTF_16LE},
    {"utf-16le", ENCODING_UTF_16LE},
    {"csshiftjis", ENCODING_SHIFT_JIS},
    {"ms932", ENCODING_SHIFT_JIS},
    {"ms_kanji", ENCODING_SHIFT_JIS},
    {"shift-jis", ENCODING_SHIFT_JIS},
    {"shift_jis", ENCODING_SHIFT_JIS},
    {"sjis", ENCODING_SHIFT_JIS},
    {"windows-31j", ENCODING_SHIFT_JIS},
    {"x-sjis", ENCODING_SHIFT_JIS},
    {"cp932", ENCODING_SHIFT_JIS},
    {"cseucpkdfmtjapanese", ENCODING_EUC_JP},
    {"euc-jp", ENCODING_EUC_JP},
    {"x-euc-jp", ENCODING_EUC_JP},
    {"eucjp", ENCODING_EUC_JP},
    {"csiso2022jp", ENCODING_ISO_2022_JP},
    {"iso-2022-jp", ENCODING_ISO_2022_JP},
    {"ansi_x3.4-1968", ENCODING_WINDOWS_1252},
    {"ascii", ENCODING_WINDOWS_1252},
    {"cp1252", ENCODING_WINDOWS_1252},
    {"cp819", ENCODING_WINDOWS_1252},
    {"csisolatin1", ENCODING_WINDOWS_1252},
    {"ibm819", ENCODING_WINDOWS_1252},
    {"iso-8859-1", ENCODING_WINDOWS_1252},
    {"iso-ir-100", ENCODING_WINDOWS_1252},
    {"iso8859-1", ENCODING_WINDOWS_1252},
    {"iso88591", ENCODING_WINDOWS_1252},
    {"iso_8859-1", ENCODING_WINDOWS_1252},
    {"iso_8859-1:1987", ENCODING_WINDOWS_1252},
    {"l1", ENCODING_WINDOWS_1252},
    {"latin1", ENCODING_WINDOWS_1252},
    {"us-ascii", ENCODING_WINDOWS_1252},
    {"windows-1252", ENCODING_WINDOWS_1252},
    {"x-cp1252", ENCODING_WINDOWS_1252},
};

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool same_label(const char *given, const char *name) {
    for (; *given != '\0' && *name != '\0'; ++given, ++name)
        if (lower(static_cast<unsigned char>(*given)) != *name)
            return false;
    return *given == *name;
}

// ISO-2022-JP's sets.
enum : unsigned char { ISO_ASCII, ISO_ROMAN, ISO_KATAKANA, ISO_DOUBLE };

constexpr std::uint32_t NO_CHARACTER = 0xFFFFFFFF;

// What one step of a decoder read: so many bytes, and the character they
// are, none, or no text at all. Length 0: the rest is not read yet.
struct unit {
    std::size_t length;
    std::uint32_t cp;
    bool bad;
};

constexpr unit wait_for_more = {0, NO_CHARACTER, false};

unit character(std::size_t length, std::uint32_t cp) { return {length, cp, false}; }
unit bad(std::size_t length) { return {length, NO_CHARACTER, true}; }

bool is_ascii(int b) { return b < 0x80; }
bool within(int b, int low, int high) { return b >= low && b <= high; }

unit utf_16_unit(const unsigned char *p, std::size_t left, bool ended, bool little) {
    const auto unit_at = [&](std::size_t k) {
        return little ? p[k] | p[k + 1] << 8 : p[k] << 8 | p[k + 1];
    };
    if (left < 2)
        return ended ? bad(left) : wait_for_more;
    const std::uint32_t first = static_cast<std::uint32_t>(unit_at(0));
    if (first >= 0xDC00 && first <= 0xDFFF)
        return bad(2);
    if (first < 0xD800 || first > 0xDBFF)
        return character(2, first);
    if (left < 4)
        return ended ? bad(left) : wait_for_more;
    const std::uint32_t second = static_cast<std::uint32_t>(unit_at(2));
    if (second < 0xDC00 || second > 0xDFFF)
        return bad(2);
    return character(4, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
}

unit shift_jis_unit(const unsigned char *p, std::size_t left, bool ended) {
    const int lead = p[0];
    if (lead <= 0x80)
        return character(1, static_cast<std::uint32_t>(lead));
    if (within(lead, 0xA1, 0xDF))
        return character(1, static_cast<std::uint32_t>(0xFF61 + lead - 0xA1));
    if (!within(lead, 0x81, 0x9F) && !within(lead, 0xE0, 0xFC))
        return bad(1);
    if (left < 2)
        return ended ? bad(1) : wait_for_more;
    const int trail = p[1];
    if (within(trail, 0x40, 0x7E) || within(trail, 0x80, 0xFC)) {
        const int pointer =
            (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
        if (const std::uint32_t cp = jis0208_index[pointer])
            return character(2, cp);
    }
    // An ASCII byte after a lead is read again, on its own.
    return bad(is_ascii(trail) ? 1 : 2);
}

unit euc_jp_unit(const unsigned char *p, std::size_t left, bool ended) {
    const int lead = p[0];
    if (is_ascii(lead))
        return character(1, static_cast<std::uint32_t>(lead));
    if (lead != 0x8E && lead != 0x8F && !within(lead, 0xA1, 0xFE))
        return bad(1);
    if (left < 2)
        return ended ? bad(1) : wait_for_more;
    const int second = p[1];
    if (lead == 0x8E && within(second, 0xA1, 0xDF))
        return character(2, static_cast<std::uint32_t>(0xFF61 + second - 0xA1));
    if (lead == 0x8F && within(second, 0xA1, 0xFE)) {
        // JIS X 0212: a third byte.
        if (left < 3)
            return ended ? bad(2) : wait_for_more;
        const int third = p[2];
        if (within(third, 0xA1, 0xFE))
            if (const std::uint32_t cp = jis0212_index[(second - 0xA1) * 94 + third - 0xA1])
                return character(3, cp);
        return bad(is_ascii(third) ? 2 : 3);
    }
    if (within(lead, 0xA1, 0xFE) && within(second, 0xA1, 0xFE))
        if (const std::uint32_t cp = jis0208_index[(lead - 0xA1) * 94 + second - 0xA1])
            return character(2, cp);
    return bad(is_ascii(second) ? 1 : 2);
}

unit windows_1252_unit(const unsigned char *p) {
    const int b = p[0];
    return character(1, is_ascii(b) ? static_cast<std::uint32_t>(b) : windows1252_high[b - 0x80]);
}

// The set that the escape at p names, or 0xFF.
unsigned char escape_set(const unsigned char *p) {
    if (p[1] == 0x28 && p[2] == 0x42)
        return ISO_ASCII;
    if (p[1] == 0x28 && p[2] == 0x4A)
        return ISO_ROMAN;
    if (p[1] == 0x28 && p[2] == 0x49)
        return ISO_KATAKANA;
    if (p[1] == 0x24 && (p[2] == 0x40 || p[2] == 0x42))
        return ISO_DOUBLE;
    return 0xFF;
}

unit iso_2022_jp_unit(iso_reading &in, const unsigned char *p, std::size_t left, bool ended) {
    const int b = p[0];
    // A line feed ends a line in every set, and returns to ASCII, so that
    // the lines follow the file's.
    if (b == 0x0A) {
        in.state = ISO_ASCII;
        in.output = false;
        return character(1, 0x0A);
    }
    if (b == 0x1B) {
        if (left < 3 && !ended && (left < 2 || p[1] == 0x24 || p[1] == 0x28))
            return wait_for_more;
        const unsigned char set = left < 3 ? 0xFF : escape_set(p);
        if (set == 0xFF) {
            in.output = false;
            in.state = in.output_state;
            return bad(1);
        }
        in.state = in.output_state = set;
        // An escape right after another, with no text between, is an error.
        const bool twice = in.output;
        in.output = true;
        return twice ? bad(3) : character(3, NO_CHARACTER);
    }
    in.output = false;
    switch (in.state) {
    case ISO_ASCII:
        return b <= 0x7F && b != 0x0E && b != 0x0F ? character(1, static_cast<std::uint32_t>(b))
                                                   : bad(1);
    case ISO_ROMAN:
        if (b == 0x5C)
            return character(1, 0xA5);
        if (b == 0x7E)
            return character(1, 0x203E);
        return b <= 0x7F && b != 0x0E && b != 0x0F ? character(1, static_cast<std::uint32_t>(b))
                                                   : bad(1);
    case ISO_KATAKANA:
        return within(b, 0x21, 0x5F) ? character(1, static_cast<std::uint32_t>(0xFF61 + b - 0x21))
                                     : bad(1);
    default: {
        if (!within(b, 0x21, 0x7E))
            return bad(1);
        if (left < 2)
            return ended ? bad(1) : wait_for_more;
        const int trail = p[1];
        if (!within(trail, 0x21, 0x7E))
            return bad(1); // read again in this set
        const std::uint32_t cp = jis0208_index[(b - 0x21) * 94 + trail - 0x21];
        return cp != 0 ? character(2, cp) : bad(2);
    }
    }
}

// At p, where ISO-2022-JP and the bytes as they are would part (an
// escape, SO, SI, a byte from 0x80 up): how many bytes the stretch takes.
// From an escape to another set, through the escape back to ASCII, or up
// to a line feed, a byte from 0x80 up or the end; an escape to ASCII alone;
// else none at all (a byte that is no ISO-2022-JP, read from there on as
// the bytes are, its stretch standing for the warning). Wait: more must be
// read.
struct stretch_bounds {
    std::size_t length;
    bool closed; // by the escape back to ASCII
    bool wait;
    unsigned char reading;
};

stretch_bounds find_stretch(const unsigned char *p, std::size_t left, bool ended) {
    if (p[0] != 0x1B)
        return {0, false, false, STRETCH_BAD};
    if (left < 3 && !ended)
        return {0, false, true, STRETCH_READ};
    const unsigned char first = left < 3 ? 0xFF : escape_set(p);
    if (first == 0xFF)
        return {0, false, false, STRETCH_BAD};
    if (first == ISO_ASCII)
        return {3, true, false, STRETCH_READ};
    std::size_t i = 3;
    while (i < left && i < most_stretch) {
        if (p[i] == 0x0A || p[i] >= 0x80)
            return {i, false, false, p[i] == 0x0A ? STRETCH_READ : STRETCH_BAD};
        if (p[i] == 0x1B) {
            if (left - i < 3 && !ended)
                return {0, false, true, STRETCH_READ};
            if (left - i >= 3 && escape_set(p + i) == ISO_ASCII && i + 3 <= most_stretch)
                return {i + 3, true, false, STRETCH_READ};
        }
        ++i;
    }
    if (i == left && !ended && i < most_stretch)
        return {0, false, true, STRETCH_READ};
    return {i, false, false, i == left ? STRETCH_READ : STRETCH_LONG};
}

std::size_t put_utf_8(std::uint32_t cp, unsigned char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
    out[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// Where ASCII bytes are the same characters, whatever stands around them.
bool keeps_ascii(text_encoding encoding) {
    return encoding == ENCODING_AUTO || encoding == ENCODING_UTF_8 ||
           encoding == ENCODING_SHIFT_JIS || encoding == ENCODING_EUC_JP ||
           encoding == ENCODING_WINDOWS_1252;
}

// Where each line end is a byte of its own, in every encoding here but
// UTF-16, whose characters' line ends are tracked one by one.
bool is_bytewise(text_encoding encoding) {
    return encoding != ENCODING_UTF_16LE && encoding != ENCODING_UTF_16BE;
}

// The line that raw[at] stands on starts after the last line end before
// it; looked for only back to where the last look ended, and only while
// warnings still name places.
void find_line_begin(source &in, std::size_t at, unsigned long long &looked_to) {
    const unsigned long long from = looked_to > in.raw_offset ? looked_to - in.raw_offset : 0;
    for (std::size_t k = at; k > from; --k)
        if (in.raw[k - 1] == '\n' || in.raw[k - 1] == '\r') {
            in.line_begin = in.raw_offset + k;
            break;
        }
    looked_to = in.raw_offset + at;
}

// One more place that a warning names, raw[at]: its column kept while
// warnings still name places one by one.
void count_place(source &in, std::size_t at, unsigned long long &places,
                 unsigned long long (&columns)[warned_places], unsigned long long &looked_to) {
    if (places < warned_places) {
        if (is_bytewise(in.encoding))
            find_line_begin(in, at, looked_to);
        columns[places] = in.raw_offset + at - in.line_begin + 1;
    }
    ++places;
}

// Bytes raw[at] on that are no text: one marker, with the bytes aside.
void keep_bad(source &in, std::size_t at, std::size_t count, unsigned long long &looked_to) {
    count_place(in, at, in.bad_places, in.columns, looked_to);
    decoded_mark &mark = in.marks[in.marks_made++ % most_marks];
    mark.count = static_cast<unsigned char>(count);
    std::memcpy(mark.bytes, in.raw + at, count);
}

// The controls that reorder the text drawn around them: shown, never
// obeyed, so that what the reader sees is in the order the compiler reads.
struct bidi_control {
    std::uint32_t cp;
    const char *abbreviation;
    const char *name;
};
constexpr bidi_control bidi_controls[] = {
    {0x061C, "ALM", "ARABIC LETTER MARK"},      {0x200E, "LRM", "LEFT-TO-RIGHT MARK"},
    {0x200F, "RLM", "RIGHT-TO-LEFT MARK"},      {0x202A, "LRE", "LEFT-TO-RIGHT EMBEDDING"},
    {0x202B, "RLE", "RIGHT-TO-LEFT EMBEDDING"}, {0x202C, "PDF", "POP DIRECTIONAL FORMATTING"},
    {0x202D, "LRO", "LEFT-TO-RIGHT OVERRIDE"},  {0x202E, "RLO", "RIGHT-TO-LEFT OVERRIDE"},
    {0x2066, "LRI", "LEFT-TO-RIGHT ISOLATE"},   {0x2067, "RLI", "RIGHT-TO-LEFT ISOLATE"},
    {0x2068, "FSI", "FIRST STRONG ISOLATE"},    {0x2069, "PDI", "POP DIRECTIONAL ISOLATE"},
};

const bidi_control *bidi_control_of(std::uint32_t cp) {
    if (cp != 0x061C && (cp < 0x200E || cp > 0x2069))
        return nullptr;
    for (const bidi_control &b : bidi_controls)
        if (b.cp == cp)
            return &b;
    return nullptr;
}

void keep_refused(source &in, std::uint32_t cp) {
    decoded_mark &mark = in.marks[in.marks_made++ % most_marks];
    mark.count = 0;
    mark.bytes[0] = static_cast<unsigned char>(cp >> 16);
    mark.bytes[1] = static_cast<unsigned char>(cp >> 8);
    mark.bytes[2] = static_cast<unsigned char>(cp);
}

void keep_bidi(source &in, std::size_t at, std::uint32_t cp, unsigned long long &looked_to) {
    count_place(in, at, in.bidi_places, in.bidi_columns, looked_to);
    keep_refused(in, cp);
    in.marks[(in.marks_made - 1) % most_marks].count = BIDI_MARK;
}

// The stretch raw[at] on, of length bytes: its characters aside, read as
// ISO-2022-JP reads them from where the decoder stands; gives how it reads.
unsigned char keep_stretch(source &in, std::size_t at, const stretch_bounds &bounds,
                           unsigned long long &looked_to) {
    find_line_begin(in, at, looked_to);
    jis_stretch &stretch = in.stretches[in.stretches_made++ % most_stretches];
    stretch.raw_length = static_cast<unsigned short>(bounds.length);
    stretch.closed = bounds.closed;
    stretch.reading = bounds.reading;
    stretch.column = in.raw_offset + at - in.line_begin + 1;
    stretch.offset = in.raw_offset + at;
    std::size_t text = 0, characters = 0;
    for (std::size_t k = 0; k < bounds.length;) {
        const unit u = iso_2022_jp_unit(in.iso, in.raw + at + k, bounds.length - k, true);
        if (u.bad) {
            if (stretch.reading == STRETCH_READ)
                stretch.reading = STRETCH_BAD;
        } else if (u.cp != NO_CHARACTER) {
            unsigned char utf_8[4];
            const std::size_t n = put_utf_8(u.cp, utf_8);
            for (std::size_t j = 0; j < n; ++j)
                in.stretch_text[(in.stretch_text_made + text++) % stretch_text_room] = utf_8[j];
            ++characters;
        }
        k += u.length;
    }
    // What follows a stretch cut short is read as ASCII, never as its set.
    if (!bounds.closed)
        in.iso.state = in.iso.output_state = ISO_ASCII;
    in.stretch_text_made += text;
    stretch.text_length = static_cast<unsigned short>(text);
    stretch.characters = static_cast<unsigned short>(characters);
    return stretch.reading;
}

// From here on the decoder reads the bytes as they are, as UTF-8 does.
void stop_guarding(source &in) {
    in.encoding = ENCODING_UTF_8;
    in.iso_guarded = false;
}

// How many of the first count bytes are ASCII, a word at a time.
std::size_t ascii_prefix(const unsigned char *p, std::size_t count) {
    constexpr std::uint64_t high = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        if (((w[0] | w[1] | w[2] | w[3]) & high) != 0)
            break;
    }
    while (i < count && p[i] < 0x80)
        ++i;
    return i;
}

// A UTF-8 sequence from 0x80 up at p, as strictly as the browser reads it.
unit utf_8_unit(const unsigned char *p, std::size_t left, bool ended) {
    const utf_8_lead lead = utf_8_lead_of(p[0]);
    if (lead.length == 0)
        return bad(1);
    std::uint32_t cp = lead.bits;
    for (std::size_t k = 1; k < lead.length; ++k) {
        if (k == left)
            return ended ? bad(k) : wait_for_more;
        const int b = p[k];
        if (b < (k == 1 ? lead.low : 0x80) || b > (k == 1 ? lead.high : 0xBF))
            return bad(k); // b is read again
        cp = cp << 6 | static_cast<std::uint32_t>(b & 0x3F);
    }
    return character(lead.length, cp);
}

unit unit_in(text_encoding encoding, iso_reading &iso, const unsigned char *p, std::size_t left,
             bool ended) {
    switch (encoding) {
    case ENCODING_UTF_16LE:
        return utf_16_unit(p, left, ended, true);
    case ENCODING_UTF_16BE:
        return utf_16_unit(p, left, ended, false);
    case ENCODING_SHIFT_JIS:
        return shift_jis_unit(p, left, ended);
    case ENCODING_EUC_JP:
        return euc_jp_unit(p, left, ended);
    case ENCODING_ISO_2022_JP:
        return iso_2022_jp_unit(iso, p, left, ended);
    case ENCODING_WINDOWS_1252:
        return windows_1252_unit(p);
    default:
        return p[0] < 0x80 ? character(1, p[0]) : utf_8_unit(p, left, ended);
    }
}

unit unit_at(source &in, const unsigned char *p, std::size_t left) {
    return unit_in(in.encoding, in.iso, p, left, in.ended);
}

// The byte-order mark, or under auto what the first bytes show.
void read_start(source &in) {
    const unsigned char *p = in.raw + in.raw_next;
    const std::size_t left = in.raw_end - in.raw_next;
    std::size_t mark = 0;
    if (in.encoding == ENCODING_AUTO) {
        in.encoding = encoding_at_start(p, left, mark);
    } else {
        text_encoding marked = encoding_at_start(p, left < 3 ? left : 3, mark);
        if (marked != in.encoding)
            mark = 0;
    }
    in.raw_next += mark;
    in.line_begin = in.raw_offset + in.raw_next;
    in.at_start = false;
}

} // namespace

decode_step decode_step_at(text_encoding encoding, iso_reading &iso, const unsigned char *p,
                           std::size_t left) {
    const unit u = unit_in(encoding, iso, p, left, true);
    return {u.length, u.bad || u.cp != NO_CHARACTER};
}

decode_step decode_step_as_read(const decode_report &report, iso_reading &iso,
                                const unsigned char *input, std::size_t length,
                                std::size_t offset) {
    const unsigned char *const p = input + offset;
    const std::size_t left = length - offset;
    if (!report.iso_guarded)
        return decode_step_at(report.encoding, iso, p, left);
    if (report.as_bytes && offset >= report.as_bytes_from)
        return decode_step_at(ENCODING_UTF_8, iso, p, left);
    // A stretch cut short by its line end leaves the decoder in ASCII, its
    // set forgotten, where plain ISO-2022-JP would return to it.
    if (p[0] == 0x0A)
        iso.output_state = ISO_ASCII;
    return decode_step_at(ENCODING_ISO_2022_JP, iso, p, left);
}

bool encoding_named(const char *given, text_encoding &found) {
    for (const label &l : labels)
        if (same_label(given, l.name)) {
            found = l.encoding;
            return true;
        }
    return false;
}

const char *encoding_title(text_encoding encoding) {
    switch (encoding) {
    case ENCODING_UTF_16LE:
        return "UTF-16LE";
    case ENCODING_UTF_16BE:
        return "UTF-16BE";
    case ENCODING_SHIFT_JIS:
        return "Shift_JIS";
    case ENCODING_EUC_JP:
        return "EUC-JP";
    case ENCODING_ISO_2022_JP:
        return "ISO-2022-JP";
    case ENCODING_WINDOWS_1252:
        return "windows-1252";
    default:
        return "UTF-8";
    }
}

std::size_t decode_text(source &in, unsigned char *out, std::size_t room) {
    if (in.at_start)
        read_start(in);
    const unsigned char *const raw = in.raw;
    std::size_t at = in.raw_next;
    const std::size_t end = in.raw_end;
    std::size_t made = 0;
    unsigned long long looked_to = in.raw_offset + at;
    // The last four bytes of room are for one character's UTF-8.
    while (at < end && made + 4 <= room) {
        const bool undecided = in.encoding == ENCODING_AUTO;
        if (keeps_ascii(in.encoding)) {
            // ASCII passes as it is; undecided, up to an escape.
            std::size_t run = ascii_prefix(raw + at, std::min(end - at, room - made));
            if (undecided)
                if (const void *escape = std::memchr(raw + at, 0x1B, run))
                    run = static_cast<std::size_t>(static_cast<const unsigned char *>(escape) -
                                                   (raw + at));
            std::memcpy(out + made, raw + at, run);
            made += run;
            at += run;
            if (run != 0)
                in.last_byte = raw[at - 1];
            if (at == end || made + 4 > room)
                break;
            if (undecided) {
                // The bytes from here on decide, once a window of them is read.
                if (end - at < detect_window && !in.ended)
                    break;
                in.encoding =
                    detect_encoding(raw + at, std::min(end - at, detect_window), in.last_byte);
                // Chosen, not named: its text is shown only where no code hides in it.
                in.iso_guarded = in.encoding == ENCODING_ISO_2022_JP && in.guards_code;
                if (in.iso_guarded && in.decoding.report != nullptr)
                    in.decoding.report->iso_guarded = true;
                continue;
            }
        }
        if (in.iso_guarded) {
            if (in.iso_refused) {
                // A stretch stood in code: from here on, the bytes as they are.
                stop_guarding(in);
                continue;
            }
            // Between stretches the two readings agree: the bytes as they are.
            const unsigned char b = raw[at];
            if (b == 0x1B || b == 0x0E || b == 0x0F || b >= 0x80) {
                const stretch_bounds bounds = find_stretch(raw + at, end - at, in.ended);
                if (bounds.wait || made + 1 + bounds.length > room)
                    break;
                const unsigned char reading = keep_stretch(in, at, bounds, looked_to);
                out[made++] = MARK_STRETCH;
                std::memcpy(out + made, raw + at, bounds.length);
                made += bounds.length;
                at += bounds.length;
                // One that is no ISO-2022-JP is refused wherever it stands:
                // what follows it is the bytes as they are.
                if (reading != STRETCH_READ)
                    stop_guarding(in);
                continue;
            }
        }
        const unit u = unit_at(in, raw + at, end - at);
        if (u.length == 0)
            break;
        if (u.bad) {
            keep_bad(in, at, u.length, looked_to);
            out[made++] = MARK_BAD;
        } else if (u.cp == NO_CHARACTER) {
            // An escape: nothing to show.
        } else if (is_refused_character(u.cp)) {
            keep_refused(in, u.cp);
            out[made++] = u.cp == 0x85 ? MARK_CONTROL : MARK_NAME_CONTROL;
        } else if (bidi_control_of(u.cp) != nullptr) {
            keep_bidi(in, at, u.cp, looked_to);
            out[made++] = MARK_NAME_CONTROL;
        } else {
            made += put_utf_8(u.cp, out + made);
            if (u.cp == '\n' || u.cp == '\r')
                in.line_begin = in.raw_offset + at + u.length;
        }
        at += u.length;
    }
    if ((in.bad_places < warned_places || in.bidi_places < warned_places) &&
        is_bytewise(in.encoding))
        find_line_begin(in, at, looked_to);
    in.raw_next = at;
    return made;
}

bool put_decoded_mark(source &in, int c, unsigned long long line, sink *out) {
    static const char hex[] = "0123456789ABCDEF";
    const decoded_mark &mark = in.marks[in.marks_put++ % most_marks];
    // Room for the longest: three bytes' title.
    char span[128];
    std::size_t length = 0;
    const auto put = [&](const char *text) {
        while (*text != '\0')
            span[length++] = *text++;
    };
    const auto put_hex = [&](unsigned value) {
        span[length++] = hex[value >> 4];
        span[length++] = hex[value & 0xF];
    };
    if (c == MARK_BAD) {
        put("<span class=\"bad\" title=\"");
        for (std::size_t k = 0; k < mark.count; ++k) {
            if (k != 0)
                span[length++] = ' ';
            put_hex(mark.bytes[k]);
        }
    } else {
        // U+0085, U+FFFE, U+10FFFF: four hex digits at least, no zero before.
        put("<span class=\"control\" title=\"U+");
        const unsigned long cp = static_cast<unsigned long>(mark.bytes[0]) << 16 |
                                 static_cast<unsigned long>(mark.bytes[1]) << 8 | mark.bytes[2];
        int digits = 4;
        while (digits < 6 && (cp >> (4 * digits)) != 0)
            ++digits;
        while (digits-- > 0)
            span[length++] = hex[cp >> (4 * digits) & 0xF];
    }
    const bidi_control *const bidi =
        mark.count == BIDI_MARK
            ? bidi_control_of(static_cast<std::uint32_t>(mark.bytes[1]) << 8 | mark.bytes[2])
            : nullptr;
    if (bidi != nullptr) {
        span[length++] = ' ';
        put(bidi->name);
        put("\">");
        put(bidi->abbreviation);
        put("</span>");
    } else {
        put("\">\xEF\xBF\xBD</span>");
    }
    if (write_run(span, length, out) != length)
        return false;
    decode_report *const report = in.decoding.report;
    if (bidi != nullptr && report != nullptr && in.bidi_put++ < warned_places) {
        decode_note note = {};
        note.kind = NOTE_BIDI;
        note.cp = bidi->cp;
        note.line = line;
        note.column = in.bidi_columns[in.bidi_put - 1];
        add_note(report, note);
    }
    if (c == MARK_BAD && report != nullptr && in.bad_put++ < warned_places) {
        decode_note note = {};
        note.kind = NOTE_BAD_BYTES;
        note.count = mark.count;
        std::memcpy(note.bytes, mark.bytes, mark.count);
        note.encoding = in.encoding;
        note.line = line;
        note.column = in.columns[in.bad_put - 1];
        add_note(report, note);
    }
    return true;
}

bool is_refused_character(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

const char *bidi_abbreviation(std::uint32_t cp) {
    const bidi_control *const bidi = bidi_control_of(cp);
    return bidi != nullptr ? bidi->abbreviation : nullptr;
}

bool put_stretch(source &in, text_place place, unsigned long long line, sink *out) {
    const jis_stretch &stretch = in.stretches[in.stretches_put++ % most_stretches];
    const std::size_t text_at = in.stretch_text_put;
    in.stretch_text_put += stretch.text_length;
    // Its bytes as the compiler reads them, next in the text.
    bool inside = !in.iso_refused && stretch.reading == STRETCH_READ;
    bool backslash = false;
    int last = 0;
    for (std::size_t k = 0; inside && k < stretch.raw_length; ++k) {
        const int b = peek_byte(in, k);
        backslash = backslash || b == '\\';
        switch (place) {
        case IN_CODE:
            inside = false;
            break;
        case IN_COMMENT:
            inside = !(last == '*' && b == '/');
            break;
        case IN_STRING:
        case IN_RAW_STRING:
            inside = b != '"' && (place == IN_RAW_STRING || !backslash);
            break;
        case IN_CHAR:
            inside = b != '\'' && !backslash;
            break;
        default: // a line comment: its line end ends the stretch first
            break;
        }
        last = b;
    }
    // A backslash right before the line end would splice the next line on.
    if (place == IN_LINE_COMMENT && !stretch.closed && last == '\\')
        inside = false;
    if (inside) {
        for (std::size_t k = 0; k < stretch.text_length; ++k)
            if (!put_escaped(token_escape_table, in.stretch_text[(text_at + k) % stretch_text_room],
                             out))
                return false;
        for (std::size_t k = 0; k < stretch.raw_length; ++k)
            read_byte(in);
        return true;
    }
    if (!in.iso_refused && in.decoding.report != nullptr) {
        in.decoding.report->as_bytes = true;
        in.decoding.report->as_bytes_from = stretch.offset;
        decode_note note = {};
        note.kind = NOTE_AS_BYTES;
        note.why = stretch.reading == STRETCH_READ  ? AS_BYTES_IN_CODE
                   : stretch.reading == STRETCH_BAD ? AS_BYTES_BAD
                                                    : AS_BYTES_LONG;
        note.line = line;
        note.column = stretch.column;
        add_note(in.decoding.report, note);
    }
    in.iso_refused = true;
    return true;
}

void add_note(decode_report *report, const decode_note &note) {
    if (report != nullptr && report->note_count < most_notes)
        report->notes[report->note_count++] = note;
}

void finish_decoding(const source &in) {
    decode_report *const report = in.decoding.report;
    if (report == nullptr)
        return;
    report->encoding = in.encoding == ENCODING_AUTO ? ENCODING_UTF_8 : in.encoding;
    report->bad_places = in.bad_places;
    report->bidi_places = in.bidi_places;
}

} // namespace morvel
