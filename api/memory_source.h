#ifndef MORVEL_API_MEMORY_SOURCE_H
#define MORVEL_API_MEMORY_SOURCE_H

#include <cstddef>
#include <cstring>

namespace morvel {

// A source that the caller holds in memory, read as a stream is.
struct memory_source {
    const char *next;
    std::size_t left;
};

inline long read_memory(void *context, char *buffer, std::size_t size) {
    memory_source &m = *static_cast<memory_source *>(context);
    const std::size_t n = size < m.left ? size : m.left;
    if (n != 0)
        std::memcpy(buffer, m.next, n);
    m.next += n;
    m.left -= n;
    return static_cast<long>(n);
}

} // namespace morvel

#endif
