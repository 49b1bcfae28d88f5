#ifndef MORVEL_SITE_SITE_H
#define MORVEL_SITE_SITE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "site/config.h"
#include "site/read_names.h"

// A tree of sources as a static site. The stages, each over plain data:
// the walk lists every file and folder; the map reads each file for its
// facts (definitions, includes, lines); the merge joins them by name and
// follows the includes; the pages are written from the map's facts, each
// file read again; the entries are written per group of names.

namespace morvel {

enum file_kind : unsigned char {
    FILE_SOURCE,     // C or C++, or a header
    FILE_TEXT,       // shown as text
    FILE_BINARY,     // listed, not drawn
    FILE_UNREADABLE, // a page that says so
    FILE_LINK,       // a symbolic link to a file or folder inside the tree
    FILE_LINK_OUT,   // a symbolic link not followed: outside, dangling or a loop
};

// A definition in little room: the kernel has millions. Its spelling,
// owner and line's text are in its file's pool of text.
struct site_definition {
    std::uint32_t name; // into site::names, once merged
    std::uint32_t file;
    std::uint32_t line;
    std::uint32_t spelling; // offsets into the file's pool, and lengths
    std::uint32_t owner;
    std::uint32_t text;
    std::uint32_t type; // a variable's, member's or typedef's type: a tag or typedef name
    std::uint16_t type_length;
    std::uint16_t spelling_length;
    std::uint16_t owner_length;
    std::uint16_t text_length;
    def_kind kind;
    bool file_local; // a macro its file #undefs after: that file's alone
    bool is_static;  // seen by its file and the files that include it alone
    bool dead;       // in a region that the configuration leaves out: never the best
};

struct site_file {
    std::string path; // inside SOURCE, '/' between folders; the bytes as they are
    std::string page; // inside OUT
    std::uint32_t folder;
    file_kind kind;
    int language;   // MORVEL_C, MORVEL_CPP or MORVEL_TEXT
    bool header;    // .h: its language follows the files that reach it
    bool unit;      // a file the compiler is given (.c, .cpp ...), not a header
    bool too_large; // written without names and links
    unsigned long long size;
    unsigned long long lines;
    std::string link_target; // FILE_LINK: the path inside SOURCE; FILE_LINK_OUT: why
    std::string error;       // FILE_UNREADABLE
    std::vector<header_include> includes;
    std::vector<std::uint32_t> included;      // each include's file, or none
    std::vector<site_definition> definitions; // until the merge
    std::string pool;                         // the definitions' text
};

struct site_folder {
    std::string path; // "" for the root
    std::string page; // its index inside OUT
    std::uint32_t parent;
    std::vector<std::uint32_t> folders;
    std::vector<std::uint32_t> files;
    std::string error; // could not be listed
};

constexpr std::uint32_t no_index = 0xFFFFFFFFu;

struct site_choices {
    const char *source;
    const char *out;
    unsigned jobs;
    std::vector<std::string> include_path; // inside SOURCE, in order
    struct language_rule {
        std::string pattern;
        int language;
    };
    std::vector<language_rule> languages;
    bool progress;                   // a line on the terminal
    macro_table config;              // decides #if where any is given
    std::vector<definer_rule> rules; // the definitions that macros make
};

struct site {
    site_choices choices;
    std::string source_root; // SOURCE, as given, with no '/' at its end
    std::vector<site_file> files;
    std::vector<site_folder> folders;
    std::vector<std::string> names;              // every defined name, sorted
    std::vector<site_definition> definitions;    // by name, then file and line
    std::vector<std::uint32_t> first_definition; // per name, into definitions, and one past
    std::atomic<bool> *stop;
    std::unordered_map<std::string, std::uint32_t> by_path; // each file's index
    unsigned long long unreadable;
    unsigned long long not_followed;
    // Where the time went, for --stats: the walk, the map, the merge, the
    // files' pages, the folders', the entries'.
    double seconds[6];
    unsigned long long references;
    std::atomic<unsigned long long> undecided{0}; // conditionals no configuration decided
};

// Seconds from some fixed point, for the stages' times.
double seconds_now();

// The file that an #include names from a file, or no_index: "..." from the
// file's folder first, then the include path; <...> the include path.
std::uint32_t included_file(const site &s, std::uint32_t from, const std::string &name,
                            bool quoted);

// The context that decides a file's #if, for read_names.
condition_context conditions_of(const site &s, std::uint32_t file);

// The walk: every file and folder under SOURCE, sorted by their bytes, with
// their pages' names; links classified. Warnings for what cannot be read.
void walk_tree(site &s);

// The map: each source file read for its includes and definitions; text
// files for their lines. In jobs threads.
void map_files(site &s);

// The merge: includes resolved, headers' languages decided, definitions
// joined by name.
void merge_facts(site &s);

// Writes every page under root (a new folder); false after a failure
// (told on standard error).
bool write_site(site &s, const std::string &root);

// The search's index and script under root/_search; false after a failure.
bool write_search(const site &s, const std::string &root);

// The search box of a page at page (hidden until its script shows it) and
// the script's tag, for the end of the body.
std::string search_box();
std::string search_script_tag(const std::string &page);

// The entry of a name: its page inside OUT, and the id on it.
std::string entry_page(const std::string &name);

// For links: a path of OUT's as a URL's path, each byte that is not
// unreserved percent-escaped; and from one page to another, relative.
std::string url_escape(const std::string &path);
std::string relative_href(const std::string &from_page, const std::string &to_page);

// A name as a reader sees it: UTF-8 as it is, other bytes and controls as
// \xHH; shown_name escapes that for HTML text.
std::string readable_name(const std::string &bytes);
std::string shown_name(const std::string &bytes);

// FNV-1a of the bytes: the entries' pages, and cut file names.
std::uint32_t name_hash(const std::string &bytes);
std::string html_escape(const std::string &text);

// Runs fn(i) for i below count in jobs threads; stops early when stop is set.
void run_jobs(unsigned jobs, std::size_t count, std::atomic<bool> *stop,
              void (*fn)(void *, std::size_t), void *context);

// The progress line: what phase, and how many of how many.
void show_progress(const site &s, const char *phase, std::size_t done, std::size_t all);

} // namespace morvel

#endif
