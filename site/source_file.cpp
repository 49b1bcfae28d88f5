/*
 * Reads a file in blocks, counting its lines and judging its encoding and size along the way, then
 * turns the bytes into the library's spans or cuts one line out of them. read_source_file fills a
 * source_bytes, which tokens_of and line_text take as their input. Apart from that,
 * large_file_turn limits how many large files are in hand at once, through a mutex, a condition
 * variable and a counter that all threads share. A caller takes its turn before it reads and keeps
 * it for as long as it holds the bytes and what was made from them.
 */
#include "site/source_file.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvel {

namespace {

// LF, CR and CR LF each end one line. The flag is the caller's, so that a CR LF split between two
// blocks still counts once: "a\r\nb\n" gives 2, the LF after the CR being skipped.
unsigned long long count_lines(const unsigned char *p, std::size_t n, bool &cr_before) {
    unsigned long long lines = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') {
            if (!cr_before)
                ++lines;
            cr_before = false;
        } else if (p[i] == '\r') {
            ++lines;
            cr_before = true;
        } else {
            cr_before = false;
        }
    }
    return lines;
}

std::mutex large_files;
std::condition_variable large_file_done;
unsigned large_files_reading = 0;

} // namespace

large_file_turn::large_file_turn(unsigned long long size) : large(size >= large_file_size) {
    if (!large)
        return;
    std::unique_lock<std::mutex> lock(large_files);
    large_file_done.wait(lock, [] { return large_files_reading < large_files_at_once; });
    ++large_files_reading;
}

large_file_turn::~large_file_turn() {
    if (!large)
        return;
    std::lock_guard<std::mutex> lock(large_files);
    --large_files_reading;
    large_file_done.notify_one();
}

int read_source_file(const std::string &path, source_bytes &out) {
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the fstat below then turns
    // away what is not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno != 0 ? errno : EINVAL;
        close(fd);
        return error;
    }
    out.too_large = static_cast<unsigned long long>(st.st_size) > most_linked_size;
    unsigned char block[65536];
    bool cr_before = false;
    unsigned char last = '\n';
    std::size_t total = 0;
    std::vector<unsigned char> head;
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            return error;
        }
        if (n == 0)
            break;
        const std::size_t got = static_cast<std::size_t>(n);
        // A read may return less than a block, so the first 8000 bytes are gathered over as many
        // reads as they take.
        if (head.size() < 8000)
            head.insert(head.end(), block,
                        block + (got < 8000 - head.size() ? got : 8000 - head.size()));
        out.lines += count_lines(block, got, cr_before);
        last = block[got - 1];
        total += got;
        if (!out.too_large) {
            // Past the limit the bytes are dropped, but the loop goes on, since the lines and the
            // size are still wanted.
            if (total > most_linked_size) {
                out.too_large = true; // it grew while read
                out.bytes.clear();
                out.bytes.shrink_to_fit();
            } else {
                out.bytes.insert(out.bytes.end(), block, block + got);
            }
        }
    }
    close(fd);
    out.size = total;
    // A last line with no line end counts too: "a\nb" gives 1 + 1 = 2, "a\n" stays at 1, and an
    // empty file has 0.
    if (total != 0 && last != '\n' && last != '\r')
        ++out.lines;
    out.utf_16 = head.size() >= 2 &&
                 ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
    // The mark is judged first, because plain letters in UTF-16 have a NUL in every other byte.
    out.binary =
        !out.utf_16 && !head.empty() && std::memchr(head.data(), 0, head.size()) != nullptr;
    return 0;
}

bool tokens_of(const source_bytes &bytes, int language, unsigned offsets,
               std::vector<morvel_token> &tokens) {
    morvel_options options;
    morvel_options_init(&options);
    options.language = language;
    const char *text = reinterpret_cast<const char *>(bytes.data());
    // Code has about one span for every five bytes: room for more, and a
    // second call only where it does not hold them.
    tokens.resize(bytes.size / 3 + 64);
    long count = morvel_tokens(text, bytes.size, &options, offsets | MORVEL_NAMES, tokens.data(),
                               tokens.size());
    if (count >= 0 && static_cast<std::size_t>(count) > tokens.size()) {
        tokens.resize(static_cast<std::size_t>(count));
        count = morvel_tokens(text, bytes.size, &options, offsets | MORVEL_NAMES, tokens.data(),
                              tokens.size());
    }
    if (count < 0)
        return false;
    tokens.resize(static_cast<std::size_t>(count));
    return true;
}

std::string line_text(const source_bytes &bytes, std::size_t offset) {
    const unsigned char *p = bytes.data();
    std::size_t a = offset, b = offset;
    while (a > 0 && p[a - 1] != '\n' && p[a - 1] != '\r')
        --a;
    while (b < bytes.size && p[b] != '\n' && p[b] != '\r')
        ++b;
    while (a < b && (p[a] == ' ' || p[a] == '\t'))
        ++a;
    if (b - a > 160)
        b = a + 160;
    return std::string(reinterpret_cast<const char *>(p) + a, b - a);
}

} // namespace morvel
