#ifndef MORVEL_SOURCE_H
#define MORVEL_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "decode/decode.h"

// The text that the token scanner reads: the input decoded to UTF-8 into a
// buffer of our own, refilled a block at a time, so that what a run changes
// in the text (tabs replaced by spaces) is done off the scanner's path, and
// so that the scanner may look a bounded way ahead before it decides.

namespace morvel {

constexpr std::size_t source_block = 4096;
constexpr unsigned most_tab_columns = 16;
// How far ahead of the next byte the scanner may look: the one bound of
// every look-ahead, kept by peek_byte, which shows nothing past it, as
// though the text ended there. The text buffer is sized on it. The longest
// look-aheads stay inside it: a directive's introducer over four runs of
// splices (4112 bytes each), a word over its splices (twice that), the
// token after a module word (4 KiB past the word).
constexpr std::size_t source_lookahead = 5 * source_block;
// The markers that the text may hold at once: one a byte, tabs aside.
constexpr std::size_t most_marks = source_lookahead + source_block;
// The bad places that warnings name one by one.
constexpr std::size_t warned_places = 10;

// ISO-2022-JP that auto chose: each stretch of text in a set other than
// ASCII comes as MARK_STRETCH and its own bytes, its characters kept aside;
// the scanner shows the characters only where the compiler reads those
// bytes inside a comment or a literal, and else the file as its bytes.
constexpr std::size_t most_stretch = 1024; // a stretch's bytes; a longer one stays bytes
// At least 4 bytes of text each (the marker, an escape) but the last, and
// at most 3 bytes of characters for each of their bytes.
constexpr std::size_t most_stretches = most_marks / 4 + 2;
constexpr std::size_t stretch_text_room = 3 * most_marks;

// How a stretch reads: as characters, or else why not.
enum : unsigned char { STRETCH_READ, STRETCH_BAD, STRETCH_LONG };

struct jis_stretch {
    unsigned short raw_length;  // its bytes, after its marker in the text
    unsigned short text_length; // its characters' UTF-8, next in stretch_text
    unsigned short characters;  // columns, where tabs are replaced
    bool closed;                // it ends with the escape back to ASCII
    unsigned char reading;      // STRETCH_READ where each byte is of a character
    unsigned long long column;  // of its first byte on its line, for the warning
    unsigned long long offset;  // of its first byte in the input
};

// Reads up to size bytes into buffer: gives how many, 0 at the end, or
// less than 0 after an error (minus its errno where there is one).
typedef long (*source_read_fn)(void *context, char *buffer, std::size_t size);

struct page_reader {
    source_read_fn read;
    void *context;
};

struct source {
    const unsigned char *next;
    const unsigned char *end;
    page_reader reader;
    int read_error;     // what the failed read gave, as an errno; or 0
    bool ended;         // nothing more comes from file
    unsigned tab_width; // tabs become spaces to the next multiple; 0: tabs stay
    unsigned column;    // where the next character stands, modulo tab_width

    // Decoding.
    decode_choices decoding;
    text_encoding encoding;                 // ENCODING_AUTO until the bytes decide
    bool at_start;                          // nothing decoded yet: a byte-order mark may come
    unsigned char last_byte;                // the last one decoded before the bytes decide
    iso_reading iso;                        // ISO-2022-JP's sets in use
    std::size_t raw_next, raw_end;          // what is read and not yet decoded
    unsigned long long raw_offset;          // the input's bytes before raw[0]
    unsigned long long line_begin;          // where the line of raw_next starts in them
    unsigned long long bad_places, bad_put; // decoded, and written
    unsigned long long marks_made, marks_put;
    unsigned long long columns[warned_places]; // of the first bad places
    unsigned long long bidi_places, bidi_put;  // bidirectional controls, as bad places
    unsigned long long bidi_columns[warned_places];
    decoded_mark marks[most_marks]; // a ring, marks_put % most_marks first
    bool guards_code;               // the text is code: auto's ISO-2022-JP is guarded
    bool iso_guarded;               // ISO-2022-JP as auto chose it: stretches
    bool iso_refused;               // a stretch stood in code: the rest is bytes
    unsigned long long stretches_made, stretches_put, stretches_tabbed;
    unsigned long long stretch_text_made, stretch_text_put;
    jis_stretch stretches[most_stretches]; // rings, as marks
    unsigned char stretch_text[stretch_text_room];
    unsigned char raw[source_block + detect_window];

    unsigned char block[source_block];
    // What is left to read of the last blocks, and a block whose every byte
    // may have become a tab's spaces.
    unsigned char text[source_lookahead + source_block * most_tab_columns];
};

void start_source(source &in, page_reader reader, unsigned tab_width,
                  const decode_choices &decoding);

// Reads on until count bytes, at most source_lookahead, stand from next on,
// or the input is over; false when fewer than count are left, or when count
// passes the bound.
bool fill_source(source &in, std::size_t count);

inline int refill_source(source &in) { return fill_source(in, 1) ? *in.next++ : EOF; }

inline int read_byte(source &in) { return in.next != in.end ? *in.next++ : refill_source(in); }

// The byte ahead bytes after the next one (0: the next), or EOF; reads
// nothing. EOF too from source_lookahead on, whatever the buffer holds, so
// that what a look-ahead decides never depends on where a block ended.
inline int peek_byte(source &in, std::size_t ahead) {
    if (ahead >= source_lookahead)
        return EOF;
    if (static_cast<std::size_t>(in.end - in.next) > ahead || fill_source(in, ahead + 1))
        return in.next[ahead];
    return EOF;
}

// The byte k places on from c, the one in hand: c itself at 0.
inline int byte_ahead(source &in, int c, std::size_t k) {
    return k == 0 ? c : peek_byte(in, k - 1);
}

// The character that the marker k places on from c (c at 0), not yet
// written, stands for, where it is a character's (MARK_CONTROL,
// MARK_NAME_CONTROL): the markers before it in the text come first in
// their ring.
inline std::uint32_t marked_character_at(source &in, int c, std::size_t k) {
    unsigned long long index = in.marks_put;
    for (std::size_t j = 0; j < k; ++j) {
        const int b = byte_ahead(in, c, j);
        if (b == MARK_BAD || b == MARK_CONTROL || b == MARK_NAME_CONTROL)
            ++index;
    }
    const decoded_mark &mark = in.marks[index % most_marks];
    return static_cast<std::uint32_t>(mark.bytes[0]) << 16 |
           static_cast<std::uint32_t>(mark.bytes[1]) << 8 | mark.bytes[2];
}

} // namespace morvel

#endif
