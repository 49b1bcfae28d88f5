#ifndef MORVEL_SINK_H
#define MORVEL_SINK_H

#include <cstddef>
#include <cstdio>
#include <cstring>

// Where the page writer writes: a buffer of our own, handed on a block at
// a time to the run's writer, since a call for each tag and anchor would
// cost more than all the bytes of the page. Every write gives false (or
// EOF) once a flush failed, and nothing is written after.

namespace morvel {

// Takes the bytes, and gives 0 to go on, or what stopped it (an errno
// where there is one).
typedef int (*sink_write_fn)(void *context, const char *bytes, std::size_t length);

struct page_writer {
    sink_write_fn write;
    void *context;
};

constexpr std::size_t sink_size = 8192;

struct sink {
    page_writer writer;
    int error; // what the writer gave when it stopped, or 0
    std::size_t used;
    unsigned char bytes[sink_size];
};

inline void start_sink(sink &out, page_writer writer) {
    out.writer = writer;
    out.error = 0;
    out.used = 0;
}

// Hands what is held to the writer; false when it stopped, or stopped
// before. Called once a block, and kept out of the writes that call it, so
// that they stay small enough to inline.
bool flush_sink(sink &out);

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

} // namespace morvel

#endif
