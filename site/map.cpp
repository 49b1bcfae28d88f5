/*
 * Reads the source files as parallel jobs and records for each its kind, size, language, includes
 * and definitions. map_files hands map_one to run_jobs; map_one settles what the file is and
 * passes source text on to read_file_facts, which turns tokens into definitions. These keep their
 * strings as offsets into the file's own pool. File indexes are filled in after the jobs, and
 * merge_facts later reads a header again through read_file_facts if its language turns out
 * different.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "programs/html5_options.h"
#include "site/site.h"
#include "site/source_file.h"

// The map: what each file is, and what its tokens define and include.

namespace morvel {

namespace {

int language_of(const site &s, const site_file &f, bool &header) {
    header = false;
    for (const site_choices::language_rule &rule : s.choices.languages)
        if (fnmatch(rule.pattern.c_str(), f.path.c_str(), 0) == 0)
            return rule.language;
    const std::size_t slash = f.path.rfind('/');
    const std::string base = slash == std::string::npos ? f.path : f.path.substr(slash + 1);
    if (base.size() > 2 && base.compare(base.size() - 2, 2, ".h") == 0) {
        header = true;
        return MORVEL_C; // until the files that reach it say
    }
    return language_for_name(base.c_str());
}

struct map_context {
    site *s;
};

void map_one(void *context, std::size_t i) {
    site &s = *static_cast<map_context *>(context)->s;
    site_file &f = s.files[i];
    if (f.kind != FILE_SOURCE)
        return;
    // Taken on the size known before the read, and held until the job returns, so it spans the
    // tokenizing as well.
    const large_file_turn turn(f.size);
    source_bytes bytes;
    const int error = read_source_file(s.source_root + "/" + f.path, bytes);
    if (error != 0) {
        f.kind = FILE_UNREADABLE;
        f.error = std::strerror(error);
        std::fprintf(stderr, "morvel-site: %s/%s: %s\n", s.source_root.c_str(), f.path.c_str(),
                     f.error.c_str());
        return;
    }
    f.size = bytes.size;
    f.lines = bytes.lines;
    f.too_large = bytes.too_large;
    if (bytes.binary) {
        f.kind = FILE_BINARY;
        return;
    }
    f.language = language_of(s, f, f.header);
    // A translation unit's macros, tags, typedefs and enumerators are its
    // own, as its statics are; only its functions and variables link out.
    static const char *const unit_suffixes[] = {".c", ".cc", ".cpp", ".cxx", ".c++", ".C", ".cu"};
    // Goes by the path's ending and not by the language, so a rule that changes a file's language
    // does not change this.
    for (const char *suffix : unit_suffixes) {
        const std::size_t n = std::strlen(suffix);
        f.unit = f.unit || (f.path.size() > n && f.path.compare(f.path.size() - n, n, suffix) == 0);
    }
    if (f.language == MORVEL_TEXT) {
        f.kind = FILE_TEXT;
        return;
    }
    // conditions_of keeps its question in a thread_local, so the result must be used on this
    // thread and before the next call to conditions_of here.
    condition_context conditions = conditions_of(s, static_cast<std::uint32_t>(i));
    read_file_facts(f, bytes, conditions);
    s.undecided += conditions.undecided;
}

} // namespace

void read_file_facts(site_file &f, const source_bytes &bytes, condition_context &conditions) {
    f.includes.clear();
    f.definitions.clear();
    if (bytes.too_large || bytes.utf_16)
        return; // no names: shown as the page alone shows them
    file_names names;
    if (!tokens_of(bytes, f.language, MORVEL_BYTES, names.tokens))
        return;
    read_names(bytes.data(), bytes.size, f.language == MORVEL_C, names, &conditions);
    f.includes = std::move(names.includes);
    f.pool.clear();
    const auto keep = [&f](const std::string &text, std::uint32_t &at, std::uint16_t &length) {
        // The length field has 16 bits, so a line of 70,000 bytes keeps its first 65,535.
        const std::size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
        at = static_cast<std::uint32_t>(f.pool.size());
        length = static_cast<std::uint16_t>(n);
        f.pool.append(text, 0, n);
    };
    for (const name_definition &d : names.definitions) {
        const morvel_token &t = names.tokens[d.token];
        // One definition adds at most four strings of 65,535 bytes, 262,140 in all, and this limit
        // leaves 268,435,456 below the end of 32 bits, so no offset can wrap.
        if (f.pool.size() > 0xF0000000u)
            break; // more than the offsets reach: the rest is not listed
        site_definition def = {};
        // A placeholder until merge_facts has sorted the names and can number them.
        def.name = no_index;
        def.line = d.line < 0xFFFFFFFFu ? static_cast<std::uint32_t>(d.line) : 0xFFFFFFFFu;
        def.kind = d.kind;
        def.is_static = d.is_static;
        def.dead = d.dead;
        keep(d.spelling.empty() ? token_text(bytes.data(), t) : d.spelling, def.spelling,
             def.spelling_length);
        keep(d.owner, def.owner, def.owner_length);
        keep(d.type, def.type, def.type_length);
        keep(line_text(bytes, t.start), def.text, def.text_length);
        f.definitions.push_back(def);
    }
    f.definitions.shrink_to_fit();
    f.pool.shrink_to_fit();
}

void map_files(site &s) {
    map_context c{&s};
    run_jobs(s.choices.jobs, s.files.size(), s.stop, map_one, &c);
    // merge_facts finds a definition's pool through d.file, so the index has to be set before it
    // runs.
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        for (site_definition &d : s.files[i].definitions)
            d.file = static_cast<std::uint32_t>(i);
        if (s.files[i].kind == FILE_UNREADABLE)
            ++s.unreadable;
    }
}

} // namespace morvel
