// The code lines that morvel-html5 writes, under auto, for every input of
// one byte and of two bytes, one input after another, each followed by a
// line feed: for the Nu checker to see them all in one page, where a
// process for each would take minutes.
#include <cstdio>

#include "page/page.h"

int main() {
    page_choices choices = default_choices;
    choices.lines = true;
    choices.decoding.encoding = ENCODING_AUTO;
    unsigned char input[2];
    for (int length = 1; length <= 2; ++length)
        for (int n = 0; n < (length == 1 ? 256 : 65536); ++n) {
            input[0] = static_cast<unsigned char>(length == 1 ? n : n >> 8);
            input[1] = static_cast<unsigned char>(n);
            std::FILE *in = fmemopen(input, static_cast<std::size_t>(length), "rb");
            if (in == nullptr)
                return 1;
            const stream_errors errors = write_page(html5_profile, choices, in, stdout);
            std::fclose(in);
            if (errors.read_error != 0 || errors.write_error != 0 || std::putchar('\n') == EOF)
                return 1;
        }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
