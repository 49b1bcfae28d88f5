// The spans that the library gives for a file read as UTF-8, the names and
// punctuators among them: a line "kind start length" each, in bytes. For
// the test that holds them to clang's own tokens.
// code_spans c|c++ FILE
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/morvel.h"

int main(int argc, char **argv) {
    if (argc != 3)
        return 2;
    std::FILE *in = std::fopen(argv[2], "rb");
    if (in == nullptr)
        return 1;
    std::vector<char> source;
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
        source.insert(source.end(), block, block + n);
    std::fclose(in);
    morvel_options options;
    morvel_options_init(&options);
    options.language = std::strcmp(argv[1], "c") == 0 ? MORVEL_C : MORVEL_CPP;
    options.encoding = "utf-8";
    const unsigned offsets = MORVEL_BYTES | MORVEL_NAMES;
    const long count = morvel_tokens(source.data(), source.size(), &options, offsets, nullptr, 0);
    if (count < 0)
        return 1;
    std::vector<morvel_token> spans(static_cast<std::size_t>(count) + 1);
    if (morvel_tokens(source.data(), source.size(), &options, offsets, spans.data(),
                      spans.size()) != count)
        return 1;
    for (long i = 0; i < count; ++i)
        std::printf("%u %lu %lu\n", spans[i].kind, static_cast<unsigned long>(spans[i].start),
                    static_cast<unsigned long>(spans[i].length));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
