#include "engine/source.h"

#include "engine/scan.h"
#include "engine/stdio_calls.h"

void start_source(source &in, std::FILE *file, unsigned tab_width) {
    in.next = in.end = in.text;
    in.file = file;
    in.read_error = 0;
    in.ended = false;
    in.tab_width = tab_width;
    in.column = 0;
}

namespace {

// A column is a character: a UTF-8 sequence counts once, at its first byte.
std::size_t replace_tabs(source &in, std::size_t count) {
    const unsigned width = in.tab_width;
    unsigned column = in.column;
    unsigned char *out = in.text;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = in.block[i];
        if (b == '\t') {
            do
                *out++ = ' ';
            while (++column < width);
            column = 0;
            continue;
        }
        *out++ = b;
        if (b == '\n')
            column = 0;
        else if ((b & 0xC0) != 0x80 && ++column == width)
            column = 0;
    }
    in.column = column;
    return static_cast<std::size_t>(out - in.text);
}

} // namespace

int refill_source(source &in) {
    if (in.ended)
        return EOF;
    const bool tabs_stay = in.tab_width == 0;
    // A block of stdio's own size: a long input is read, and its page
    // written, a block at a time.
    const std::size_t wanted = source_block;
    const std::size_t count = read_block(tabs_stay ? in.text : in.block, wanted, in.file);
    if (count < wanted) {
        in.ended = true;
        if (std::ferror(in.file))
            in.read_error = failure_reason();
    }
    if (count == 0)
        return EOF;
    in.next = in.text;
    in.end = in.text + (tabs_stay ? count : replace_tabs(in, count));
    return *in.next++;
}
