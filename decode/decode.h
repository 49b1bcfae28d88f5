#ifndef MORVEL_DECODE_H
#define MORVEL_DECODE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The input's text decoded to UTF-8 before the scanner reads it, as the
// browser decodes each encoding. What a page may not hold comes out as a
// marker byte, which no UTF-8 text has, with what it stands for kept aside
// until the scanner writes it.

namespace morvel {

enum text_encoding : unsigned char {
    ENCODING_AUTO, // not yet known: the first bytes decide
    ENCODING_UTF_8,
    ENCODING_UTF_16LE,
    ENCODING_UTF_16BE,
    ENCODING_SHIFT_JIS,
    ENCODING_EUC_JP,
    ENCODING_ISO_2022_JP,
    ENCODING_WINDOWS_1252,
};

// Bytes that are no text in their encoding: one U+FFFD each.
constexpr unsigned char MARK_BAD = 0xFF;
// A character that a page may not hold (C1 controls, noncharacters).
constexpr unsigned char MARK_CONTROL = 0xFE;

// ISO-2022-JP text that the scanner shows as its characters or its bytes.
constexpr unsigned char MARK_STRETCH = 0xFD;
// A character that a page may not hold and that goes on with a name or a
// number, as the compiler reads every character from U+0080 up but its
// spaces (a bidirectional control, a C1 control but NEL, a noncharacter).
constexpr unsigned char MARK_NAME_CONTROL = 0xFC;

inline bool is_decoded_mark(int c) { return c >= MARK_NAME_CONTROL; }

// What a UTF-8 sequence that starts with lead is, as strictly as browsers
// and compilers read it: its length (0: lead starts none), the range of
// its second byte (the others are 0x80 to 0xBF), and lead's bits.
struct utf_8_lead {
    std::size_t length;
    int low, high;
    std::uint32_t bits;
};

inline utf_8_lead utf_8_lead_of(int lead) {
    const std::uint32_t bits = static_cast<std::uint32_t>(lead);
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF, bits & 0x1F};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {3, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF, bits & 0x0F};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {4, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF, bits & 0x07};
    return {0, 0, 0, 0};
}

// The UTF-8 at p, of left bytes: one character's bytes and the character,
// or the bytes that break a sequence (at least one), as browsers read them.
struct utf_8_unit {
    std::size_t length;
    std::uint32_t cp;
    bool valid;
};

inline utf_8_unit utf_8_at(const unsigned char *p, std::size_t left) {
    if (p[0] < 0x80)
        return {1, p[0], true};
    const utf_8_lead lead = utf_8_lead_of(p[0]);
    std::uint32_t cp = lead.bits;
    std::size_t k = 1;
    while (k < lead.length && k < left && p[k] >= (k == 1 ? lead.low : 0x80) &&
           p[k] <= (k == 1 ? lead.high : 0xBF))
        cp = cp << 6 | (p[k++] & 0x3Fu);
    return {k, cp, lead.length != 0 && k == lead.length};
}

// What the reader of a page should be told of its text: the places in
// the order the page shows them, so many as warnings name one by one.
enum note_kind : unsigned char {
    NOTE_BAD_BYTES, // bytes that are no text in the encoding
    NOTE_BIDI,      // a bidirectional control, shown and not obeyed
    NOTE_AS_BYTES,  // ISO-2022-JP that auto chose: the file read as its bytes from here
    NOTE_BINARY,    // the first NUL byte: binary data shown as text
};
// Why ISO-2022-JP text was read as bytes.
enum : unsigned char { AS_BYTES_IN_CODE, AS_BYTES_BAD, AS_BYTES_LONG };

struct decode_note {
    note_kind kind;
    unsigned char count;             // bad bytes: 1 to 3
    unsigned char bytes[3];          // bad bytes
    unsigned char why;               // NOTE_AS_BYTES
    text_encoding encoding;          // NOTE_BAD_BYTES: what they are not
    std::uint32_t cp;                // NOTE_BIDI
    unsigned long long line, column; // from 1; column 0 where a place has none
};

// The first ten of each kind, one as bytes and one binary.
constexpr std::size_t most_notes = 22;

struct decode_report {
    text_encoding encoding;         // as the bytes decided; UTF-8 for ASCII alone
    unsigned long long bad_places;  // places with bad bytes, all of them
    unsigned long long bidi_places; // bidirectional controls, all of them
    std::size_t note_count;
    decode_note notes[most_notes];
    // ISO-2022-JP that auto chose, shown as characters only where no code
    // hides in its stretches; from the byte as_bytes_from on (where
    // as_bytes), the page shows the input as its bytes.
    bool iso_guarded;
    bool as_bytes;
    unsigned long long as_bytes_from;
};

// How the decoder learns its encoding, and whom it tells of bad bytes.
struct decode_choices {
    text_encoding encoding; // ENCODING_AUTO: detected
    decode_report *report;  // the places to tell; null: none
};

// A place told, where there is room.
void add_note(decode_report *report, const decode_note &note);

// The encoding that a label names (case aside, as browsers take them, and
// "auto"); false for none.
bool encoding_named(const char *label, text_encoding &found);

// The name that warnings give it.
const char *encoding_title(text_encoding encoding);

// One marker's meaning: bad bytes (1 to 3 of them), or a character.
struct decoded_mark {
    unsigned char count; // bytes; 0: a character, BIDI_MARK: a bidirectional control
    unsigned char bytes[3];
};
constexpr unsigned char BIDI_MARK = 0xFF;

// ISO-2022-JP's sets in use, and whether a character came since the last escape.
struct iso_reading {
    unsigned char state, output_state;
    bool output;
};

// One step of a decoder over p (left bytes, the input ending with them):
// how many bytes, and whether they show as one character or one place of
// bad bytes in the text (an escape shows nothing).
struct decode_step {
    std::size_t length;
    bool shown;
};
decode_step decode_step_at(text_encoding encoding, iso_reading &iso, const unsigned char *p,
                           std::size_t left);

// The same over the input as the page read it (the whole input in memory,
// at the byte offset): as the report says, with auto's ISO-2022-JP in its
// stretches and the bytes as they are from where the page took them so.
decode_step decode_step_as_read(const decode_report &report, iso_reading &iso,
                                const unsigned char *input, std::size_t length, std::size_t offset);

struct source;
struct sink;

// Decodes what is read of the input into out, up to room bytes (at least
// 8): gives how many; 0 with more to come means that more must be read.
std::size_t decode_text(source &in, unsigned char *out, std::size_t room);

// Writes the marker c, next in the text, as its span; line is the number
// of its line, from 1, for its warning. False when a write failed.
bool put_decoded_mark(source &in, int c, unsigned long long line, sink *out);

// C1 controls and noncharacters, which the page's checkers refuse.
bool is_refused_character(std::uint32_t cp);

// The abbreviation that shows a bidirectional control (RLO for U+202E), or
// null for any other character.
const char *bidi_abbreviation(std::uint32_t cp);

// Where a stretch's marker stands, as the compiler reads its bytes.
enum text_place : unsigned char {
    IN_CODE,
    IN_COMMENT,
    IN_LINE_COMMENT,
    IN_STRING,
    IN_CHAR,
    IN_RAW_STRING,
};

// At the marker of a stretch, just read: writes its characters where its
// bytes stay inside the place as the compiler reads them, and reads those
// bytes past; else writes nothing, leaves its bytes to be read, and reads
// the rest of the file as its bytes, with a warning. False when a write
// failed.
bool put_stretch(source &in, text_place place, unsigned long long line, sink *out);

// Completes the report with how many places there were in all.
void finish_decoding(const source &in);

// How the first bytes decide, at the first byte that is not ASCII or at
// ISO-2022-JP's first escape: the window is the bytes from there on, so
// many as are read (up to detect_window), the whole rest when ended;
// before is the byte before it (0: none).
constexpr std::size_t detect_window = 1024;
text_encoding detect_encoding(const unsigned char *window, std::size_t length, int before);

// Under auto, before anything: a byte-order mark, or UTF-16's pattern of
// NULs in the first bytes; gives the encoding and the mark's length, or
// ENCODING_AUTO.
text_encoding encoding_at_start(const unsigned char *bytes, std::size_t length,
                                std::size_t &mark_length);

} // namespace morvel

#endif
