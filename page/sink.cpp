/*
 * Empties the sink's buffer through its writer and keeps the writer's error, after which
 * flush_sink hands nothing more on.
 */
#include "page/sink.h"

#include "platform/stdio_calls.h"

namespace morvel {

MORVEL_NOINLINE bool flush_sink(sink &out) {
    if (out.error != 0)
        return false;
    const std::size_t used = out.used;
    out.used = 0;
    if (used != 0)
        out.error =
            out.writer.write(out.writer.context, reinterpret_cast<const char *>(out.bytes), used);
    return out.error == 0;
}

} // namespace morvel
