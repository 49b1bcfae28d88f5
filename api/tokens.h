#ifndef MORVEL_API_TOKENS_H
#define MORVEL_API_TOKENS_H

#include <cstddef>

#include "api/morvel.h"
#include "api/options.h"

namespace morvel {

// The spans that the page of source marks, in the order of their starts,
// at most room of them written; gives how many there are.
long collect_tokens(const char *source, std::size_t length, const choices_of_run &run,
                    unsigned offsets, morvel_token *tokens, std::size_t room);

} // namespace morvel

#endif
