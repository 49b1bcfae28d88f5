#ifndef MORVEL_LITERAL_SCANNER_H
#define MORVEL_LITERAL_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "profiles/markup_profile.h"

namespace morvel {

// The body that the scanner's tables give for this input, worked out row by
// row and as plainly as possible, with no thought for speed: the yardstick
// that the fast engine is held to.
std::string literal_body(const markup_profile &profile, const std::uint8_t *data, std::size_t size);

// The start of a block of lines whose numbers go on from before: the
// profile's count with its holes filled, the digits of the widest number
// that the block can show, then before.
inline std::string block_count_of(const page_parts &parts, unsigned long long before) {
    const std::string count = parts.block_count;
    const std::size_t first = count.find('#');
    const std::size_t second = count.find('#', first + 1);
    return count.substr(0, first) + std::to_string(std::to_string(before + 1000).size()) +
           count.substr(first + 1, second - first - 1) + std::to_string(before) +
           count.substr(second + 1);
}

// The same for a profile that reads every token as the compiler does.
std::string literal_token_body(const markup_profile &profile, const std::uint8_t *data,
                               std::size_t size);

} // namespace morvel

#endif
