#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "site/site.h"
#include "site/source_file.h"

// The merge: each include to the file the compiler would open, each
// header's language from the files that reach it, every definition under
// its name.

namespace morvel {

namespace {

// a/b/../c/./d as a/c/d; "" where it leaves the tree.
std::string normal_path(const std::string &path) {
    std::vector<std::string> parts;
    std::size_t a = 0;
    while (a <= path.size()) {
        std::size_t b = path.find('/', a);
        if (b == std::string::npos)
            b = path.size();
        const std::string part = path.substr(a, b - a);
        if (part == "..") {
            if (parts.empty())
                return "";
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        a = b + 1;
    }
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// The file a path names, through links inside the tree.
std::uint32_t find_file(const site &s, const std::string &path) {
    std::string p = normal_path(path);
    for (int hops = 0; !p.empty() && hops < 40; ++hops) {
        const auto it = s.by_path.find(p);
        if (it == s.by_path.end())
            return no_index;
        const site_file &f = s.files[it->second];
        if (f.kind != FILE_LINK)
            return f.kind == FILE_LINK_OUT || f.kind == FILE_BINARY ? no_index : it->second;
        p = f.link_target;
    }
    return no_index;
}

std::string folder_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

struct include_question {
    const site *s;
    std::uint32_t file;
};

int has_include(void *context, const std::string &name, bool quoted) {
    const include_question &q = *static_cast<include_question *>(context);
    return included_file(*q.s, q.file, name, quoted) != no_index ? 1 : -1;
}

} // namespace

std::uint32_t included_file(const site &s, std::uint32_t from, const std::string &name,
                            bool quoted) {
    if (name.empty() || name[0] == '/')
        return no_index;
    std::uint32_t found = no_index;
    if (quoted) {
        const std::string here = folder_of(s.files[from].path);
        found = find_file(s, here.empty() ? name : here + "/" + name);
    }
    for (std::size_t d = 0; found == no_index && d < s.choices.include_path.size(); ++d)
        found = find_file(
            s, s.choices.include_path[d].empty() ? name : s.choices.include_path[d] + "/" + name);
    return found;
}

condition_context conditions_of(const site &s, std::uint32_t file) {
    // Each thread asks for one file at a time.
    thread_local include_question question;
    question = {&s, file};
    condition_context c;
    c.config = s.choices.config.any ? &s.choices.config : nullptr;
    c.has_include = has_include;
    c.context = &question;
    c.rules = &s.choices.rules;
    return c;
}

namespace {

void resolve_includes(site &s) {
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        site_file &f = s.files[i];
        f.included.assign(f.includes.size(), no_index);
        for (std::size_t k = 0; k < f.includes.size(); ++k)
            f.included[k] = included_file(s, static_cast<std::uint32_t>(i), f.includes[k].name,
                                          f.includes[k].quoted);
    }
}

// How many source files of one language reach each file through includes.
void reach(const site &s, int language, std::vector<std::uint32_t> &count) {
    std::vector<std::uint32_t> seen(s.files.size(), no_index);
    std::vector<std::uint32_t> queue;
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        const site_file &f = s.files[i];
        if (f.kind != FILE_SOURCE || f.header || f.language != language)
            continue;
        const std::uint32_t from = static_cast<std::uint32_t>(i);
        queue.assign(1, from);
        seen[from] = from;
        while (!queue.empty()) {
            const std::uint32_t at = queue.back();
            queue.pop_back();
            for (std::uint32_t next : s.files[at].included)
                if (next != no_index && seen[next] != from) {
                    seen[next] = from;
                    ++count[next];
                    queue.push_back(next);
                }
        }
    }
}

struct reread_context {
    site *s;
    std::vector<std::uint32_t> files;
};

void reread_one(void *context, std::size_t i) {
    reread_context &c = *static_cast<reread_context *>(context);
    site_file &f = c.s->files[c.files[i]];
    const large_file_turn turn(f.size);
    source_bytes bytes;
    if (read_source_file(c.s->source_root + "/" + f.path, bytes) == 0 && !bytes.binary) {
        condition_context conditions = conditions_of(*c.s, c.files[i]);
        read_file_facts(f, bytes, conditions);
        c.s->undecided += conditions.undecided;
    }
    for (site_definition &d : f.definitions)
        d.file = c.files[i];
}

} // namespace

void merge_facts(site &s) {
    resolve_includes(s);
    // A header is read in the language of the files that reach it: C where
    // only C reaches it, C++ where only C++ does, and where both do, that of
    // most of them (the kernel's C headers that two of its C++ tools reach
    // are C). One that nothing reaches is C++, or C in a tree without C++.
    std::vector<std::uint32_t> by_c(s.files.size(), 0), by_cpp(s.files.size(), 0);
    reach(s, MORVEL_C, by_c);
    reach(s, MORVEL_CPP, by_cpp);
    bool any_cpp = false;
    for (const site_file &f : s.files)
        any_cpp = any_cpp || (f.kind == FILE_SOURCE && !f.header && f.language == MORVEL_CPP);
    reread_context again{&s, {}};
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        site_file &f = s.files[i];
        if (f.kind != FILE_SOURCE || !f.header)
            continue;
        const bool reached = by_c[i] != 0 || by_cpp[i] != 0;
        const int language =
            (reached && by_c[i] > by_cpp[i]) || (!reached && !any_cpp) ? MORVEL_C : MORVEL_CPP;
        if (language != f.language) {
            f.language = language;
            again.files.push_back(static_cast<std::uint32_t>(i));
        }
    }
    run_jobs(s.choices.jobs, again.files.size(), s.stop, reread_one, &again);
    if (!again.files.empty())
        resolve_includes(s); // a header read again may include other files
    // Every definition under its name: names sorted by their bytes.
    std::size_t count = 0;
    for (const site_file &f : s.files)
        count += f.definitions.size();
    std::vector<site_definition> all;
    all.reserve(count);
    for (site_file &f : s.files) {
        all.insert(all.end(), f.definitions.begin(), f.definitions.end());
        std::vector<site_definition>().swap(f.definitions);
    }
    const auto spelling = [&s](const site_definition &d) {
        return std::string_view(s.files[d.file].pool.data() + d.spelling, d.spelling_length);
    };
    std::sort(all.begin(), all.end(), [&](const site_definition &a, const site_definition &b) {
        const std::string_view x = spelling(a), y = spelling(b);
        if (x != y)
            return x < y;
        if (a.file != b.file)
            return a.file < b.file;
        return a.line < b.line;
    });
    s.names.clear();
    s.first_definition.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view name = spelling(all[i]);
        if (s.names.empty() || s.names.back() != name) {
            s.names.emplace_back(name);
            s.first_definition.push_back(static_cast<std::uint32_t>(i));
        }
        all[i].name = static_cast<std::uint32_t>(s.names.size() - 1);
    }
    s.first_definition.push_back(static_cast<std::uint32_t>(all.size()));
    // A macro that its own file #undefs after defining it is that file's
    // alone (a header's helper, as the kernel's u32 in apicdef.h).
    for (std::size_t n = 0; n + 1 < s.first_definition.size(); ++n)
        for (std::uint32_t i = s.first_definition[n]; i < s.first_definition[n + 1]; ++i) {
            site_definition &d = all[i];
            if (d.kind != DEF_MACRO)
                continue;
            for (std::uint32_t k = i + 1; k < s.first_definition[n + 1] && all[k].file == d.file;
                 ++k)
                if (all[k].kind == DEF_UNDEF && all[k].line > d.line) {
                    d.file_local = true;
                    break;
                }
        }
    s.definitions = std::move(all);
}

} // namespace morvel
