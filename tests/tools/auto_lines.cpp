// The code lines that morvel-html5 writes, under auto, for every input of
// one byte and of two bytes, one input after another, each followed by a
// line feed: for the Nu checker to see them all in one page, where a
// process for each would take minutes. Made through the library.
#include <cstdio>

#include "api/morvel.h"

int main() {
    morvel_options options;
    morvel_options_init(&options);
    options.mode = MORVEL_LINES;
    char input[2];
    for (int length = 1; length <= 2; ++length)
        for (int n = 0; n < (length == 1 ? 256 : 65536); ++n) {
            input[0] = static_cast<char>(length == 1 ? n : n >> 8);
            input[1] = static_cast<char>(n);
            char *page = nullptr;
            std::size_t page_length = 0;
            if (morvel_to_html(input, static_cast<std::size_t>(length), &options, &page,
                               &page_length, nullptr) != MORVEL_OK)
                return 1;
            const bool written = std::fwrite(page, 1, page_length, stdout) == page_length &&
                                 std::putchar('\n') != EOF;
            morvel_free(page);
            if (!written)
                return 1;
        }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
