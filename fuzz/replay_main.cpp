// Runs the fuzz target over files and the files in directories, so that the
// seeds run as an ordinary test with any compiler. The first byte of an input
// picks the profile: every profile must have at least one seed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" std::size_t fuzz_profile_count();

namespace {

std::vector<std::uint8_t> contents(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char **argv) {
    std::vector<int> seeds_of(fuzz_profile_count());
    int count = 0;
    auto replay = [&](const std::filesystem::path &path) {
        const std::vector<std::uint8_t> data = contents(path);
        if (!data.empty())
            ++seeds_of[data[0] % seeds_of.size()];
        LLVMFuzzerTestOneInput(data.data(), data.size());
        ++count;
    };
    for (int i = 1; i < argc; ++i) {
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto &entry : std::filesystem::directory_iterator(argv[i]))
                replay(entry.path());
        } else {
            replay(argv[i]);
        }
    }
    std::printf("%d inputs replayed\n", count);
    int missing = 0;
    for (std::size_t p = 0; p < seeds_of.size(); ++p)
        if (seeds_of[p] == 0) {
            std::printf("no input picks profile %zu of %zu\n", p, seeds_of.size());
            ++missing;
        }
    return count > 0 && missing == 0 ? 0 : 1;
}
