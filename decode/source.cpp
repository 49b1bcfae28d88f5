#include "decode/source.h"

#include <cerrno>
#include <cstring>

#include "scan/scan.h"

namespace morvel {

void start_source(source &in, page_reader reader, unsigned tab_width,
                  const decode_choices &decoding) {
    in.next = in.end = in.text;
    in.reader = reader;
    in.read_error = 0;
    in.ended = false;
    in.tab_width = tab_width;
    in.column = 0;
    in.decoding = decoding;
    in.encoding = decoding.encoding;
    in.at_start = true;
    in.last_byte = 0;
    in.iso = {0, 0, false};
    in.raw_next = in.raw_end = 0;
    in.raw_offset = in.line_begin = 0;
    in.bad_places = in.bad_put = in.marks_made = in.marks_put = 0;
    in.bidi_places = in.bidi_put = 0;
    in.guards_code = true;
    in.iso_guarded = in.iso_refused = false;
    in.stretches_made = in.stretches_put = in.stretches_tabbed = 0;
    in.stretch_text_made = in.stretch_text_put = 0;
}

namespace {

// A column is a character: a UTF-8 sequence counts once, at its first byte.
std::size_t replace_tabs(source &in, std::size_t count, unsigned char *into) {
    const unsigned width = in.tab_width;
    unsigned column = in.column;
    unsigned char *out = into;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = in.block[i];
        if (b == MARK_STRETCH) {
            // A stretch stands whole in its block, as wide as its characters.
            const jis_stretch &stretch = in.stretches[in.stretches_tabbed++ % most_stretches];
            std::memcpy(out, in.block + i, 1 + stretch.raw_length);
            out += 1 + stretch.raw_length;
            i += stretch.raw_length;
            column = (column + stretch.characters) % width;
            continue;
        }
        if (b == '\t') {
            do
                *out++ = ' ';
            while (++column < width);
            column = 0;
            continue;
        }
        *out++ = b;
        // A lone CR ends a line as LF does.
        if (b == '\n' || b == '\r')
            column = 0;
        else if ((b & 0xC0) != 0x80 && ++column == width)
            column = 0;
    }
    in.column = column;
    return static_cast<std::size_t>(out - into);
}

} // namespace

namespace {

// Reads a block on after what is left to decode, once that is short of a
// block and of a window for the decision, which must see that far ahead.
void read_raw(source &in) {
    std::size_t left = in.raw_end - in.raw_next;
    if (in.ended || left > detect_window)
        return;
    if (left != 0 && in.raw_next != 0)
        std::memmove(in.raw, in.raw + in.raw_next, left);
    in.raw_offset += in.raw_next;
    in.raw_next = 0;
    // A block at a time: a long input is read, and its page written, a
    // block at a time. A reader may give less than asked before its end.
    std::size_t read = 0;
    while (read < source_block) {
        const long got = in.reader.read(
            in.reader.context, reinterpret_cast<char *>(in.raw + left + read), source_block - read);
        if (got <= 0 || static_cast<unsigned long>(got) > source_block - read) {
            in.ended = true;
            if (got != 0)
                in.read_error = got < 0 && got > -100000 ? static_cast<int>(-got) : EIO;
            break;
        }
        read += static_cast<std::size_t>(got);
    }
    in.raw_end = left + read;
}

} // namespace

bool fill_source(source &in, std::size_t count) {
    // Past the bound, what is left and a block of spaces would not fit.
    if (count > source_lookahead)
        return false;
    while (static_cast<std::size_t>(in.end - in.next) < count) {
        read_raw(in);
        if (in.ended && in.raw_next == in.raw_end)
            return false;
        // What is left goes to the front, and a block after it.
        const std::size_t left = static_cast<std::size_t>(in.end - in.next);
        if (left != 0 && in.next != in.text)
            std::memmove(in.text, in.next, left);
        in.next = in.text;
        unsigned char *const into = in.text + left;
        const bool tabs_stay = in.tab_width == 0;
        const std::size_t decoded = decode_text(in, tabs_stay ? into : in.block, source_block);
        in.end = into + (tabs_stay ? decoded : replace_tabs(in, decoded, into));
    }
    return true;
}

} // namespace morvel
