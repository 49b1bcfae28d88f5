/*
 * Turns names and paths into hashes, page paths, links and HTML text, and spreads numbered jobs
 * over threads. The text helpers hold no state and build on one another: entry_page takes its page
 * from name_hash, relative_href escapes through url_escape, and shown_name makes bytes readable
 * before it escapes them. run_jobs shares one queue on its own stack among its threads, and joins
 * them all before it returns.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "decode/decode.h"
#include "site/site.h"

// What the stages share: names in links and on pages, and the threads.

namespace morvel {

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint32_t name_hash(const std::string &bytes) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    return h;
}

std::string entry_page(const std::string &name) {
    // The hash's top twelve bits: 4096 pages at most.
    char page[32];
    // A 32-bit hash shifted by 20 leaves 12 bits, so three hex digits: 0xABCDEF01 gives
    // _names/abc.html. write_site reads these digits back by their position.
    std::snprintf(page, sizeof page, "_names/%03x.html",
                  static_cast<unsigned>(name_hash(name) >> 20));
    return page;
}

std::string url_escape(const std::string &path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        // The slash is left as it is, so a whole path can be passed; a space becomes %20.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// From a/b/x.html to a/c/y.html the common part is "a/", one slash is left in from_page, and the
// link is ../c/y.html.
std::string relative_href(const std::string &from_page, const std::string &to_page) {
    // Common folders, then one .. for each folder of from_page left.
    std::size_t common = 0;
    for (std::size_t i = 0;
         i < from_page.size() && i < to_page.size() && from_page[i] == to_page[i]; ++i)
        if (from_page[i] == '/')
            common = i + 1;
    std::string href;
    for (std::size_t i = common; i < from_page.size(); ++i)
        if (from_page[i] == '/')
            href += "../";
    href += url_escape(to_page.substr(common));
    // A name with a colon first would read as a scheme.
    if (href.empty() || href.find(':') < href.find('/'))
        href = "./" + href;
    return href;
}

std::string html_escape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string readable_name(const std::string &bytes) {
    std::string out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        // Control characters are valid UTF-8 but are written as escapes as well, a newline as
        // \x0A, so that a name stays on one line.
        const utf_8_unit u = utf_8_at(p + i, bytes.size() - i);
        if (!u.valid || u.cp < 0x20 || u.cp == 0x7F) {
            // Each byte that is no character of it, readably.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", p[i]);
            out += esc;
            ++i;
            continue;
        }
        out.append(bytes, i, u.length);
        i += u.length;
    }
    return out;
}

std::string shown_name(const std::string &bytes) { return html_escape(readable_name(bytes)); }

namespace {

struct job_queue {
    std::atomic<std::size_t> next{0};
    std::size_t count;
    std::atomic<bool> *stop;
    void (*fn)(void *, std::size_t);
    void *context;
};

void work(job_queue *q) {
    for (;;) {
        if (q->stop != nullptr && q->stop->load())
            return;
        // Each index goes to one thread. The counter runs past count, once for each thread that
        // finds no more work.
        const std::size_t i = q->next.fetch_add(1);
        if (i >= q->count)
            return;
        q->fn(q->context, i);
    }
}

} // namespace

// The calling thread works too: 8 jobs for a count of 3 start 2 threads, and 0 or 1 jobs start
// none. A stop is seen between jobs, so a job once begun is finished.
void run_jobs(unsigned jobs, std::size_t count, std::atomic<bool> *stop,
              void (*fn)(void *, std::size_t), void *context) {
    job_queue q;
    q.count = count;
    q.stop = stop;
    q.fn = fn;
    q.context = context;
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < jobs && t < count; ++t)
        threads.emplace_back(work, &q);
    work(&q);
    for (std::thread &t : threads)
        t.join();
}

void show_progress(const site &s, const char *phase, std::size_t done, std::size_t all) {
    if (!s.choices.progress)
        return;
    std::fprintf(stderr, "\r\033[Kmorvel-site: %s %zu of %zu", phase, done, all);
    std::fflush(stderr);
}

} // namespace morvel
