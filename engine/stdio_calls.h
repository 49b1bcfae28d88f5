#ifndef MORVEL_STDIO_CALLS_H
#define MORVEL_STDIO_CALLS_H

// The engine's four stdio calls, each in the fastest safe form that the
// platform has. CMake chooses the form (MORVEL_STDIO: gnu, posix or windows)
// and defines one of the names tested here; this is the only file that asks.
// One thread owns the streams, so the calls that skip the stream lock are safe.

#include <cstddef>
#include <cstdio>

#if defined(MORVEL_STDIO_GNU)

inline int read_byte(std::FILE *in) { return getc_unlocked(in); }
inline int write_byte(int byte, std::FILE *out) { return putc_unlocked(byte, out); }
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return fwrite_unlocked(bytes, 1, length, out);
}
inline int write_text(const char *text, std::FILE *out) { return fputs_unlocked(text, out); }

#elif defined(MORVEL_STDIO_POSIX)

// getc_unlocked and putc_unlocked are POSIX; the unlocked fwrite and fputs are not.
inline int read_byte(std::FILE *in) { return getc_unlocked(in); }
inline int write_byte(int byte, std::FILE *out) { return putc_unlocked(byte, out); }
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return std::fwrite(bytes, 1, length, out);
}
inline int write_text(const char *text, std::FILE *out) { return std::fputs(text, out); }

#elif defined(MORVEL_STDIO_WINDOWS)

inline int read_byte(std::FILE *in) { return _getc_nolock(in); }
inline int write_byte(int byte, std::FILE *out) { return _putc_nolock(byte, out); }
#if defined(MORVEL_HAVE_FWRITE_NOLOCK)
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return _fwrite_nolock(bytes, 1, length, out);
}
#else
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return std::fwrite(bytes, 1, length, out);
}
#endif
inline int write_text(const char *text, std::FILE *out) { return std::fputs(text, out); }

#else
#error "MORVEL_STDIO_GNU, MORVEL_STDIO_POSIX or MORVEL_STDIO_WINDOWS must be defined"
#endif

#endif
