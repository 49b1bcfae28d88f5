#ifndef MORVEL_SINK_H
#define MORVEL_SINK_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/stdio_calls.h"

// Where the token scanner writes its page: a buffer of our own, handed to
// stdio a block at a time, since a call into stdio for each tag and
// anchor would cost more than all the bytes of the page. Every write
// gives false (or EOF) once a flush failed, and nothing is written after.

constexpr std::size_t sink_size = 8192;

struct sink {
    std::FILE *file;
    std::size_t used;
    unsigned char bytes[sink_size];
};

inline void start_sink(sink &out, std::FILE *file) {
    out.file = file;
    out.used = 0;
}

// Hands what is held to stdio; false when that write failed, its errno set.
inline bool flush_sink(sink &out) {
    const std::size_t used = out.used;
    out.used = 0;
    return used == 0 ||
           write_run(reinterpret_cast<const char *>(out.bytes), used, out.file) == used;
}

inline int write_byte(int byte, sink *out) {
    if (out->used == sink_size && !flush_sink(*out))
        return EOF;
    out->bytes[out->used++] = static_cast<unsigned char>(byte);
    return byte;
}

inline std::size_t write_run(const char *bytes, std::size_t length, sink *out) {
    for (std::size_t done = 0; done < length;) {
        if (out->used == sink_size && !flush_sink(*out))
            return done;
        std::size_t part = sink_size - out->used;
        if (part > length - done)
            part = length - done;
        std::memcpy(out->bytes + out->used, bytes + done, part);
        out->used += part;
        done += part;
    }
    return length;
}

inline int write_text(const char *text, sink *out) {
    const std::size_t length = std::strlen(text);
    return write_run(text, length, out) == length ? 1 : EOF;
}

inline bool put_text(const char *text, sink *out) { return write_text(text, out) != EOF; }

#endif
