#ifndef MORVEL_LITERAL_SCANNER_H
#define MORVEL_LITERAL_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "profiles/markup_profile.h"

// The body that the scanner's tables give for this input, worked out row by
// row and as plainly as possible, with no thought for speed: the yardstick
// that the fast engine is held to.
std::string literal_body(const markup_profile &profile, const std::uint8_t *data, std::size_t size);

// The same for a profile that reads every token as the compiler does.
std::string literal_token_body(const markup_profile &profile, const std::uint8_t *data,
                               std::size_t size);

#endif
