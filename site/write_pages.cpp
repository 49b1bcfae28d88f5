/*
 * Writes the site into its output folder from the facts gathered before: first the folders and the
 * style sheet, then the file pages, the folder pages, the entry pages and the search data.
 * write_site runs these stages in that order, the three kinds of page as batches of jobs over
 * threads. A file page resolves each name through the file's includes and records the use as a
 * reference; the entry pages list those references, so they must wait until the file pages are
 * done. The writer is what the jobs share: its lock guards the references and the failure flag,
 * and a failure keeps later stages from starting.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "site/site.h"
#include "site/source_file.h"

// The pages: one per file, its names linked by the merge's facts; one per
// folder; the entries, a page per group of names; one style sheet.

namespace morvel {

namespace {

// One linked use of a name; name and file are indices into the site's names and files.
struct reference {
    std::uint32_t name;
    std::uint32_t file;
    std::uint32_t line;
};

// As many groups as three hex digits can number, 16 * 16 * 16. It must agree with the shift and
// the digits in entry_page, since group_of indexes lists of this length.
constexpr std::size_t entry_groups = 4096;

// A page being written. The file is open from open_page to close_page, and failed stays set once a
// write falls short.
struct page_out {
    std::FILE *file;
    bool failed;
};

// After a failed write this does nothing, so callers write on without testing each call, and
// close_page reports the failure once.
void put(page_out &out, const std::string &text) {
    if (!out.failed && std::fwrite(text.data(), 1, text.size(), out.file) != text.size())
        out.failed = true;
}

// The library's way to write into a page. The failure is also kept in page_out, so that close_page
// sees it whatever code the library returns.
int write_to_page(void *context, const char *bytes, size_t length) {
    page_out &out = *static_cast<page_out *>(context);
    if (std::fwrite(bytes, 1, length, out.file) != length) {
        out.failed = true;
        return 1;
    }
    return 0;
}

// Shared by all jobs of a run. The lock is needed for references while file pages are written and
// for failed at any time jobs run; done is atomic and needs none.
struct writer {
    site &s;
    std::string root;
    std::mutex lock;
    // References per entry page, so that no list holds all of the tree's.
    std::vector<std::vector<reference>> references;
    // The entry page's number, 0 to 4095, which is also the index into references.
    std::vector<std::uint16_t> group_of; // per name
    bool failed = false;
    std::atomic<std::size_t> done{0};
};

// Prints the first failure alone, so that a full disk does not give a message for each page; later
// ones just leave the flag set. It takes the lock, which is not recursive, so a caller must not
// hold it.
void fail(writer &w, const std::string &what, int error) {
    std::lock_guard<std::mutex> guard(w.lock);
    if (!w.failed)
        std::fprintf(stderr, "morvel-site: %s: %s\n", what.c_str(), std::strerror(error));
    w.failed = true;
}

bool open_page(writer &w, const std::string &page, page_out &out) {
    const std::string path = w.root + "/" + page;
    // With x, fopen fails where the file exists, so no page replaces another or one left from
    // before. After a false return there is no file, and close_page must not be called.
    out.file = std::fopen(path.c_str(), "wbx");
    out.failed = out.file == nullptr;
    if (out.file == nullptr)
        fail(w, path, errno);
    return out.file != nullptr;
}

void close_page(writer &w, const std::string &page, page_out &out) {
    const bool bad = out.failed || std::ferror(out.file) != 0;
    const int error = errno != 0 ? errno : EIO;
    // fclose stands first in the test so that the file is closed even where a write has failed.
    // Its own result counts too, since buffered bytes may reach the disk, or fail to, only here.
    if (std::fclose(out.file) != 0 || bad)
        fail(w, w.root + "/" + page, error);
}

// The page's head, and a trail of links from the root to where it is.
void put_head(writer &w, page_out &out, const std::string &page, const std::string &title,
              const std::string &path, bool is_folder) {
    put(out, "<!DOCTYPE html>\n<html lang=\"und\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    put(out, shown_name(title));
    put(out, "</title>\n<link rel=\"stylesheet\" href=\"" + relative_href(page, "_site.css") +
                 "\">\n</head>\n<body>\n<nav class=\"trail\">");
    // Each folder above, linked to its index.
    const site &s = w.s;
    // Indices of the folders from the root down to the one that holds the page, the root being
    // folder 0.
    std::vector<std::uint32_t> folders;
    std::string rest = path;
    std::uint32_t at = 0;
    folders.push_back(0);
    std::size_t from = 0;
    // Each slash ends the path of one folder: a/b/c.c looks up "a" among the root's folders, then
    // "a/b" among those of a, and stops at the name. A folder page passes its path with a slash at
    // the end, so that the folder itself comes last in the trail. The root passes "/", whose empty
    // first part matches no subfolder, and the trail is the root alone.
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/', from);
        if (slash == std::string::npos)
            break;
        const std::string part = rest.substr(0, slash);
        std::uint32_t next = no_index;
        for (std::uint32_t f : s.folders[at].folders)
            if (s.folders[f].path == part)
                next = f;
        if (next == no_index)
            break;
        folders.push_back(next);
        at = next;
        from = slash + 1;
    }
    // The root's own path is empty, so its shown name is the last part of source_root. Where that
    // gives nothing to show, as with "." or a slash at the end, it is "source".
    std::string root_name = s.source_root;
    const std::size_t slash = root_name.rfind('/');
    if (slash != std::string::npos)
        root_name = root_name.substr(slash + 1);
    if (root_name.empty() || root_name == "." || root_name == "..")
        root_name = "source";
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const site_folder &f = s.folders[folders[i]];
        // Where the path has no slash, rfind gives npos, and npos + 1 wraps to 0, which takes the
        // whole path. The same idiom is used for names further down.
        std::string name = i == 0 ? root_name : f.path.substr(f.path.rfind('/') + 1);
        // On a folder's page the last of the trail is the page itself, so it is text and not a
        // link.
        if (i + 1 == folders.size() && is_folder) {
            put(out, "<span>" + shown_name(name) + "</span>");
            break;
        }
        put(out, "<a href=\"" + relative_href(page, f.page) + "\">" + shown_name(name) + "</a>/");
    }
    if (!is_folder)
        put(out, "<span>" + shown_name(path.substr(path.rfind('/') + 1)) + "</span>");
    put(out, "</nav>\n" + search_box());
}

void put_tail(page_out &out, const std::string &page) {
    put(out, search_script_tag(page) + "</body>\n</html>\n");
}

const char *kind_name(def_kind kind) {
    // Indexed by the kind itself, so the order and number of these must follow def_kind.
    static const char *const names[] = {"macro",     "function", "declaration", "variable",
                                        "tag",       "member",   "enumerator",  "type",
                                        "namespace", "#undef"};
    return names[kind];
}

// The names' lookup, for one file: its includes' reach, nearest first.
struct resolver {
    const site &s;
    std::vector<std::uint32_t> distance; // per file; no_index where not reached
    std::vector<std::uint32_t> reached;  // in the order found
    std::uint32_t file;                  // the one reached from
};

// Walks the includes breadth first, so each file gets its least distance: where a includes b and
// c, and b includes d, they get 0, 1, 1 and 2. A file with a distance is not queued again, which
// ends loops of includes.
void reach_from(resolver &r, std::uint32_t file) {
    // Only what the last walk reached is set back, so the cost follows the size of the reach and
    // not that of the tree.
    for (std::uint32_t f : r.reached)
        r.distance[f] = no_index;
    r.reached.clear();
    r.distance[file] = 0;
    r.reached.push_back(file);
    r.file = file;
    // By index and not by iterator, because reached is the queue as well and grows inside the
    // loop.
    for (std::size_t i = 0; i < r.reached.size(); ++i) {
        const std::uint32_t at = r.reached[i];
        // An include that was not resolved is no_index and leads nowhere.
        for (std::uint32_t next : r.s.files[at].included)
            if (next != no_index && r.distance[next] == no_index) {
                r.distance[next] = r.distance[at] + 1;
                r.reached.push_back(next);
            }
    }
}

// A binary search, so s.names must be sorted by bytes. The comparison with a string_view spares
// building a string for each token looked up.
std::uint32_t name_index(const site &s, std::string_view name) {
    const auto it =
        std::lower_bound(s.names.begin(), s.names.end(), name,
                         [](const std::string &a, std::string_view b) { return a < b; });
    return it != s.names.end() && *it == name ? static_cast<std::uint32_t>(it - s.names.begin())
                                              : no_index;
}

// Tells whether a definition can be what a use means. It reads the distances, so reach_from must
// have run for the file in question.
bool fits_role(const site_definition &d, use_role role, bool c_rules, const resolver &r) {
    // A macro its file #undefs is that file's; a static is seen where its
    // file is.
    if ((d.file_local && d.file != r.file) || (d.is_static && r.distance[d.file] == no_index) ||
        d.dead)
        return false;
    // What a translation unit defines but its functions and variables is
    // seen only where that file is.
    if (r.s.files[d.file].unit && r.distance[d.file] == no_index && d.kind != DEF_FUNCTION &&
        d.kind != DEF_VARIABLE && d.kind != DEF_PROTOTYPE)
        return false;
    switch (role) {
    case USE_MEMBER:
        return d.kind == DEF_MEMBER;
    case USE_TAG:
        return d.kind == DEF_TAG;
    default:
        // In C a tag needs its keyword before it, so a plain name is never one; in C++ a class
        // name is used plainly, and tags stay in.
        return d.kind != DEF_MEMBER && d.kind != DEF_UNDEF && !(c_rules && d.kind == DEF_TAG);
    }
}

// The best definition of a name used in a file, or no_index; entry tells
// whether the name's entry is the place instead.
std::uint32_t best_definition(const resolver &r, std::uint32_t name, use_role role, bool c_rules,
                              bool &entry) {
    const site &s = r.s;
    // The definitions of one name lie together, from first_definition[name] up to that of the next
    // name, so first_definition has one element more than names.
    const std::uint32_t a = s.first_definition[name], b = s.first_definition[name + 1];
    entry = false;
    // A declaration counts only where the tree defines the name no other way.
    bool defined = false;
    std::uint32_t fitting = 0;
    for (std::uint32_t i = a; i < b; ++i)
        if (fits_role(s.definitions[i], role, c_rules, r)) {
            ++fitting;
            defined = defined || s.definitions[i].kind != DEF_PROTOTYPE;
        }
    // The second call has the role USE_MEMBER and so cannot come here again.
    if (fitting == 0) {
        // C++: a name inside a class's own function may be its member.
        if (role == USE_PLAIN && !c_rules)
            return best_definition(r, name, USE_MEMBER, c_rules, entry);
        return no_index;
    }
    // The nearest definition within the includes wins, the earlier one in the list where two are
    // equally near. With none in reach, a single candidate is still taken, as for a function whose
    // header was not found; with several, the choice is left to the reader on the name's entry
    // page.
    std::uint32_t best = no_index, best_distance = no_index, only = no_index, count = 0;
    for (std::uint32_t i = a; i < b; ++i) {
        const site_definition &d = s.definitions[i];
        if (!fits_role(d, role, c_rules, r) || (defined && d.kind == DEF_PROTOTYPE))
            continue;
        ++count;
        only = i;
        if (role == USE_MEMBER)
            continue; // a member is known by its object's type, which is not read
        const std::uint32_t distance = r.distance[d.file];
        if (distance != no_index && distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    if (best != no_index)
        return best;
    if (count == 1)
        return only;
    entry = true;
    return no_index;
}

// A view into the pool of the definition's file, with no copy, so it holds only while that pool
// stays as it is.
std::string_view pool_text(const site &s, const site_definition &d, std::uint32_t at,
                           std::uint16_t length) {
    return std::string_view(s.files[d.file].pool.data() + at, length);
}

// The definitions of a name, first and one past; none where it has none.
std::pair<std::uint32_t, std::uint32_t> definitions_of(const site &s, std::string_view name) {
    const std::uint32_t n = name_index(s, name);
    if (n == no_index)
        return {0, 0};
    return {s.first_definition[n], s.first_definition[n + 1]};
}

// A type's tag: itself where a struct, union or class has that name, else
// through its typedefs.
std::string tag_of(const site &s, std::string type) {
    // Follows typedefs, one for each turn: from a typedef of T, the next turn looks up T and
    // returns it if it is a tag. The limit of 6 ends typedefs that lead round in a circle. A name
    // with neither a tag nor a typedef makes the type empty, which callers take as unknown.
    for (int hops = 0; hops < 6 && !type.empty(); ++hops) {
        const auto range = definitions_of(s, type);
        std::string next;
        for (std::uint32_t i = range.first; i < range.second; ++i) {
            const site_definition &d = s.definitions[i];
            // A tag returns at once while a typedef is just remembered, so the tag wins whichever
            // comes first in the list.
            if (d.kind == DEF_TAG && !d.dead)
                return type;
            if (d.kind == DEF_TYPEDEF && d.type_length != 0 && next.empty())
                next = std::string(pool_text(s, d, d.type, d.type_length));
        }
        // A typedef that has its own name as its type would gain nothing from another turn.
        if (next == type)
            return type;
        type = next;
    }
    return type;
}

// The member of a tag that a name is, or no_index: where several structs
// have the tag (a tool's own list_head), the nearest through the includes.
std::uint32_t member_of(const resolver &r, const std::string &tag, std::string_view member) {
    const site &s = r.s;
    const auto range = definitions_of(s, member);
    std::uint32_t found = no_index, found_distance = no_index;
    for (std::uint32_t i = range.first; i < range.second; ++i) {
        const site_definition &d = s.definitions[i];
        // The owner is compared as text, so members of different structs with the same tag all
        // match here, and the distance decides between them.
        if (d.kind != DEF_MEMBER || d.dead || pool_text(s, d, d.owner, d.owner_length) != tag)
            continue;
        const std::uint32_t distance = r.distance[d.file];
        // The first match is taken even where its file is out of reach, and a nearer one replaces
        // it. This needs no_index to compare greater than a real distance.
        if (found == no_index || distance < found_distance) {
            found = i;
            found_distance = distance;
        }
    }
    return found;
}

// The member that a hint and the member's name lead to, or no_index: the
// object's type from its variable or its cast, then each member before.
std::uint32_t member_by_type(const resolver &r, const std::string &hint, std::string_view member) {
    // A hint is two leading characters, a base, and then any members passed through, each after a
    // '>'. The first character is 'T' where the base is a type; otherwise the base is a variable.
    // For the base p and the step next, the type of p gives a tag, the type of its member next
    // gives another, and the wanted member is looked up in that one.
    const site &s = r.s;
    std::size_t at = hint.find('>');
    const std::string base = hint.substr(2, at == std::string::npos ? std::string::npos : at - 2);
    std::string type;
    if (hint[0] == 'T') {
        type = base;
    } else {
        // The variable's nearest definition or declaration that has a type.
        const auto range = definitions_of(s, base);
        std::uint32_t nearest = no_index;
        for (std::uint32_t i = range.first; i < range.second; ++i) {
            const site_definition &d = s.definitions[i];
            // Definitions with no type recorded are passed over, since they could not lead to a
            // tag, and a static counts only where its file is reached.
            if ((d.kind == DEF_VARIABLE || d.kind == DEF_PROTOTYPE) && !d.dead && d.type_length &&
                (!d.is_static || r.distance[d.file] != no_index) &&
                (nearest == no_index ||
                 r.distance[d.file] < r.distance[s.definitions[nearest].file]))
                nearest = i;
        }
        if (nearest != no_index) {
            const site_definition &d = s.definitions[nearest];
            type = std::string(pool_text(s, d, d.type, d.type_length));
        }
    }
    std::string tag = tag_of(s, type);
    // Each turn replaces the tag by that of the next member's type. A member whose type leads to
    // no tag leaves it empty, which ends the loop and gives no_index, so that best_definition can
    // try.
    while (at != std::string::npos && !tag.empty()) {
        const std::size_t next = hint.find('>', at + 1);
        const std::string step =
            hint.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const std::uint32_t m = member_of(r, tag, step);
        if (m == no_index)
            return no_index;
        const site_definition &d = s.definitions[m];
        tag = tag_of(s, std::string(pool_text(s, d, d.type, d.type_length)));
        at = next;
    }
    return tag.empty() ? no_index : member_of(r, tag, member);
}

// The id in write_entry_page is escaped in the same way, so the two must change together.
std::string entry_href(const std::string &from, const std::string &name) {
    return relative_href(from, entry_page(name)) + "#n-" + url_escape(name);
}

std::string line_href(const std::string &from, const site_file &to, unsigned long long line) {
    std::string href = from == to.page ? std::string() : relative_href(from, to.page);
    return href + "#L" + std::to_string(line);
}

// Writes one file's page and adds to refs each use that got a link. Names are resolved before any
// code is written, because the library takes all the links at once. Once the page is open, each
// way out has to close it.
void write_file_page(writer &w, std::uint32_t index, resolver &r, std::vector<reference> &refs) {
    const site &s = w.s;
    const site_file &f = s.files[index];
    page_out out;
    if (!open_page(w, f.page, out))
        return;
    put_head(w, out, f.page, f.path, f.path, false);
    if (f.kind == FILE_UNREADABLE) {
        put(out,
            "<p class=\"unread\">This file could not be read: " + html_escape(f.error) + ".</p>\n");
        put_tail(out, f.page);
        close_page(w, f.page, out);
        return;
    }
    // Declared before bytes and the tokens, so it is destroyed after them: the next large file
    // starts when this one's memory is freed.
    const large_file_turn turn(f.size);
    source_bytes bytes;
    const std::string path = s.source_root + "/" + f.path;
    // A file that has gone or become unreadable since the walk gets a page that says so, and the
    // run goes on.
    if (const int error = read_source_file(path, bytes)) {
        put(out, "<p class=\"unread\">This file could not be read: " +
                     html_escape(std::strerror(error)) + ".</p>\n");
        put_tail(out, f.page);
        close_page(w, f.page, out);
        return;
    }
    morvel_options options;
    morvel_options_init(&options);
    options.mode = MORVEL_FRAGMENT;
    options.language = f.language;
    std::vector<morvel_link> links;
    std::vector<std::string> hrefs;
    std::vector<morvel_line_range> dead;
    // Other kinds, files past the size limit and UTF-16 ones go on with no links and no dead
    // lines.
    if (f.kind == FILE_SOURCE && !bytes.too_large && !bytes.utf_16) {
        file_names names;
        std::vector<morvel_token> points;
        // The same spans are taken twice: in bytes to read names from the text, and in code points
        // to place the links. Token k must be the same in both lists, hence the test that their
        // sizes agree.
        if (tokens_of(bytes, f.language, MORVEL_BYTES, names.tokens) &&
            tokens_of(bytes, f.language, MORVEL_CODE_POINTS, points) &&
            points.size() == names.tokens.size()) {
            condition_context conditions = conditions_of(s, index);
            read_names(bytes.data(), bytes.size, f.language == MORVEL_C, names, &conditions);
            for (const auto &range : names.dead_lines)
                dead.push_back({range.first, range.second});
            // Must come before any lookup below, since those read the distances from this file.
            reach_from(r, index);
            // For each token the file that it includes, or no_index, so that the loop over tokens
            // can look it up by k.
            std::vector<std::uint32_t> include_of(names.tokens.size(), no_index);
            std::size_t next_hint = 0;
            for (std::size_t i = 0; i < names.includes.size(); ++i) {
                // The includes as the map resolved them, in the same order.
                if (i < f.included.size())
                    include_of[names.includes[i].token] = f.included[i];
            }
            const bool c_rules = f.language == MORVEL_C;
            for (std::size_t k = 0; k < names.tokens.size(); ++k) {
                const morvel_token &t = names.tokens[k];
                std::string href;
                if (include_of[k] != no_index) {
                    href = relative_href(f.page, s.files[include_of[k]].page);
                } else if (t.kind == MORVEL_NAME) {
                    const name_use &u = names.uses[k];
                    // The place where a local is declared has nowhere better to lead, so it gets
                    // no link.
                    if (u.role == USE_NONE || u.role == USE_LOCAL_DECLARED)
                        continue;
                    if (u.role == USE_LOCAL) {
                        href = "#L" + std::to_string(u.local_line);
                    } else {
                        // A name that the index does not hold is left as text.
                        const std::uint32_t name = name_index(s, token_text(bytes.data(), t));
                        if (name == no_index)
                            continue;
                        // A definition links to its entry, where its uses are listed, while a use
                        // links to the definition.
                        if (u.role == USE_DEF) {
                            href = entry_href(f.page, s.names[name]);
                        } else {
                            bool entry = false;
                            std::uint32_t d = no_index;
                            // A member whose object's type the tokens tell.
                            while (next_hint < names.member_hints.size() &&
                                   names.member_hints[next_hint].first < k)
                                ++next_hint;
                            // The hints are in the order of the tokens, as k is, so one cursor
                            // that moves forward finds each without a search.
                            if (u.role == USE_MEMBER && next_hint < names.member_hints.size() &&
                                names.member_hints[next_hint].first == k)
                                d = member_by_type(r, names.member_hints[next_hint].second,
                                                   s.names[name]);
                            // Also the way for a member whose hint led to nothing: a single
                            // fitting member is then taken, and several give the entry.
                            if (d == no_index)
                                d = best_definition(r, name, u.role, c_rules, entry);
                            if (d != no_index) {
                                const site_definition &def = s.definitions[d];
                                href = line_href(f.page, s.files[def.file], def.line);
                            } else if (entry) {
                                href = entry_href(f.page, s.names[name]);
                            }
                            // Links to the definition and to the entry both count as uses. Locals,
                            // includes and the definitions themselves do not come here.
                            if (d != no_index || entry)
                                refs.push_back({name, index,
                                                names.lines[k] < 0xFFFFFFFFu
                                                    ? static_cast<std::uint32_t>(names.lines[k])
                                                    : 0xFFFFFFFFu});
                        }
                    }
                }
                if (href.empty())
                    continue;
                hrefs.push_back(std::move(href));
                links.push_back({points[k].start, points[k].length, nullptr});
            }
            // The pointers are set once hrefs is full. Set earlier, they could dangle, since a
            // growing vector moves its strings.
            for (std::size_t i = 0; i < links.size(); ++i)
                links[i].href = hrefs[i].c_str();
            // Links must not overlap: a header name's span holds no name.
            std::size_t kept = 0;
            // Keeps the links in place, in the order of their starts. After one at 10 with length
            // 8, which covers 10 to 17, one at 12 is dropped and one at 18 is kept.
            for (std::size_t i = 0; i < links.size(); ++i) {
                if (links[i].length == 0)
                    continue;
                if (kept != 0 && links[i].start < links[kept - 1].start + links[kept - 1].length)
                    continue;
                links[kept++] = links[i];
            }
            links.resize(kept);
        }
    }
    // options holds bare pointers, so links, hrefs and dead must stay unchanged until the library
    // has written the page.
    options.links = links.empty() ? nullptr : links.data();
    options.link_count = links.size();
    if (!dead.empty()) {
        // Greyed by the sheet; the switch shows them as live code again,
        // with no script: the sheet reads the box's state.
        options.class_lines = dead.data();
        options.class_line_count = dead.size();
        options.line_class = "dead";
        put(out, "<p class=\"switch\"><input type=\"checkbox\" id=\"live\"><label for=\"live\">"
                 "Show the code that the configuration leaves out as live</label></p>\n");
    }
    int code;
    if (bytes.too_large) {
        // Streamed from the file: no names, and memory as small as the page's.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        std::FILE *in = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        // A successful fdopen takes over the descriptor, and fclose closes both; where it fails,
        // the descriptor has to be closed by itself.
        if (in == nullptr) {
            if (fd >= 0)
                close(fd);
            fail(w, path, errno);
            // The failure is reported already, so the file is closed directly and not by
            // close_page.
            std::fclose(out.file);
            return;
        }
        code = morvel_write_page(
            &options,
            [](void *c, char *buffer, size_t size) -> long {
                const std::size_t n = std::fread(buffer, 1, size, static_cast<std::FILE *>(c));
                return std::ferror(static_cast<std::FILE *>(c)) ? -1 : static_cast<long>(n);
            },
            in, write_to_page, &out, nullptr);
        std::fclose(in);
    } else {
        // A cursor over the bytes in memory, which the callback below moves forward. The file is
        // not read again, so the text on the page is the one that the links were placed in, even
        // if the file has changed since.
        struct memory {
            const unsigned char *p;
            std::size_t left;
        } m = {bytes.data(), bytes.size};
        code = morvel_write_page(
            &options,
            [](void *c, char *buffer, size_t size) -> long {
                memory &mm = *static_cast<memory *>(c);
                const std::size_t n = size < mm.left ? size : mm.left;
                if (n == 0)
                    return 0;
                std::memcpy(buffer, mm.p, n);
                mm.p += n;
                mm.left -= n;
                return static_cast<long>(n);
            },
            &m, write_to_page, &out, nullptr);
    }
    // A write error is in out.failed already and close_page will report it. Others get the
    // library's own message here, and setting failed makes the run fail as well.
    if (code != MORVEL_OK && code != MORVEL_ERROR_WRITE) {
        std::fprintf(stderr, "morvel-site: %s: %s\n", path.c_str(), morvel_strerror(code));
        out.failed = true;
    }
    put(out, "\n");
    put_tail(out, f.page);
    close_page(w, f.page, out);
}

void file_page_job(void *context, std::size_t i) {
    writer &w = *static_cast<writer *>(context);
    const site_file &f = w.s.files[i];
    // The kinds that have a page. The links in write_folder_page go by the same three, so a change
    // here needs one there. Other files just count as done.
    if (f.kind == FILE_SOURCE || f.kind == FILE_TEXT || f.kind == FILE_UNREADABLE) {
        // Each thread's own reach of the includes, as large as the tree.
        thread_local std::unique_ptr<resolver> r;
        // The calling thread outlives run_jobs and may still have a resolver from an earlier run,
        // so it is checked against this site and its number of files.
        if (r == nullptr || &r->s != &w.s || r->distance.size() != w.s.files.size())
            r.reset(
                new resolver{w.s, std::vector<std::uint32_t>(w.s.files.size(), no_index), {}, 0});
        // Collected without the lock and handed over at once, so threads meet once for each file
        // and not for each name. write_file_page may call fail, which takes the lock, so it must
        // run before the guard.
        std::vector<reference> mine;
        write_file_page(w, static_cast<std::uint32_t>(i), *r, mine);
        std::lock_guard<std::mutex> guard(w.lock);
        for (const reference &ref : mine)
            w.references[w.group_of[ref.name]].push_back(ref);
    }
    const std::size_t done = ++w.done;
    if (done % 64 == 0)
        show_progress(w.s, "pages", done, w.s.files.size());
}

// Rounds to the nearest unit and changes units near 10000, so that at least two digits stay: 9999
// is "9999 B", and 12000 is (12000 + 512) / 1024, "12 KiB".
std::string size_text(unsigned long long size) {
    char text[32];
    if (size < 10000)
        std::snprintf(text, sizeof text, "%llu B", size);
    else if (size < 10000ull * 1024)
        std::snprintf(text, sizeof text, "%llu KiB", (size + 512) / 1024);
    else
        std::snprintf(text, sizeof text, "%llu MiB", (size + 512 * 1024) / (1024 * 1024));
    return text;
}

void write_folder_page(writer &w, std::uint32_t index) {
    const site &s = w.s;
    const site_folder &d = s.folders[index];
    page_out out;
    if (!open_page(w, d.page, out))
        return;
    // The slash at the end of the path makes put_head count this folder as part of the trail; the
    // title of the root is "/".
    put_head(w, out, d.page, d.path.empty() ? std::string("/") : d.path + "/", d.path + "/", true);
    // The page is written all the same, since the parent folder links to it.
    if (!d.error.empty())
        put(out, "<p class=\"unread\">This folder could not be read: " + html_escape(d.error) +
                     ".</p>\n");
    put(out, "<table class=\"listing\">\n<thead><tr><th>Name</th><th>Size</th><th>Lines</th></tr>"
             "</thead>\n<tbody>\n");
    for (std::uint32_t sub : d.folders) {
        const site_folder &f = s.folders[sub];
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        put(out, "<tr><td><a href=\"" + relative_href(d.page, f.page) + "\">" + shown_name(name) +
                     "/</a></td><td></td><td></td></tr>\n");
    }
    for (std::uint32_t i : d.files) {
        const site_file &f = s.files[i];
        const std::string name = shown_name(f.path.substr(f.path.rfind('/') + 1));
        switch (f.kind) {
        case FILE_SOURCE:
        case FILE_TEXT:
            put(out, "<tr><td><a href=\"" + relative_href(d.page, f.page) + "\">" + name +
                         "</a></td><td>" + size_text(f.size) + "</td><td>" +
                         std::to_string(f.lines) + "</td></tr>\n");
            break;
        case FILE_UNREADABLE:
            put(out, "<tr><td><a href=\"" + relative_href(d.page, f.page) + "\">" + name +
                         "</a></td><td colspan=\"2\">could not be read</td></tr>\n");
            break;
        case FILE_BINARY:
            put(out, "<tr><td>" + name + "</td><td>" + size_text(f.size) +
                         "</td><td>binary</td></tr>\n");
            break;
        case FILE_LINK: {
            // To the page of what it names: a file's, or a folder's index.
            std::string target_page;
            const auto file = s.by_path.find(f.link_target);
            // The target is a real path within the tree, so it is not a link itself. A binary
            // target has no page, and the row then shows its path as text.
            if (file != s.by_path.end()) {
                const site_file &t = s.files[file->second];
                if (t.kind == FILE_SOURCE || t.kind == FILE_TEXT || t.kind == FILE_UNREADABLE)
                    target_page = t.page;
            }
            // An empty target is the root, which is found here too, as its path is empty.
            for (const site_folder &t : s.folders)
                if (t.path == f.link_target)
                    target_page = t.page;
            const std::string shown = shown_name(f.link_target.empty() ? "/" : f.link_target);
            if (target_page.empty())
                put(out,
                    "<tr><td>" + name + "</td><td colspan=\"2\">link to " + shown + "</td></tr>\n");
            else
                put(out, "<tr><td>" + name + "</td><td colspan=\"2\">link to <a href=\"" +
                             relative_href(d.page, target_page) + "\">" + shown +
                             "</a></td></tr>\n");
            break;
        }
        // For this kind link_target holds the reason, in words, and not a path.
        case FILE_LINK_OUT:
            put(out, "<tr><td>" + name + "</td><td colspan=\"2\">link not followed: " +
                         html_escape(f.link_target) + "</td></tr>\n");
            break;
        }
    }
    put(out, "</tbody>\n</table>\n");
    put_tail(out, d.page);
    close_page(w, d.page, out);
}

void folder_page_job(void *context, std::size_t i) {
    writer &w = *static_cast<writer *>(context);
    write_folder_page(w, static_cast<std::uint32_t>(i));
}

struct entry_job {
    writer *w;
    // Indexed by the same group number as the writer's references.
    std::vector<std::vector<std::uint32_t>> groups; // names per entry page
};

// Writes the page of group g: each name with its definitions, then the lines that use it. A group
// with no names gets no page.
void write_entry_page(entry_job &j, std::size_t g) {
    writer &w = *j.w;
    const site &s = w.s;
    const std::vector<std::uint32_t> &names = j.groups[g];
    if (names.empty())
        return;
    // No lock is needed: the file pages are done, and each group belongs to one job. Moving the
    // list out frees its memory as soon as this page is written.
    std::vector<reference> refs = std::move(w.references[g]);
    // The threads added references in no fixed order. Sorting brings each name's uses together by
    // file and line, and makes the page the same from run to run.
    std::sort(refs.begin(), refs.end(), [](const reference &a, const reference &b) {
        if (a.name != b.name)
            return a.name < b.name;
        if (a.file != b.file)
            return a.file < b.file;
        return a.line < b.line;
    });
    std::size_t next_ref = 0;
    // The whole group shares one page, so any of its names would give the same path.
    const std::string page = entry_page(s.names[names[0]]);
    page_out out;
    if (!open_page(w, page, out))
        return;
    put(out, "<!DOCTYPE html>\n<html lang=\"und\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>Names</title>\n<link rel=\"stylesheet\" href=\"../_site.css\">\n</head>\n"
             "<body>\n<nav class=\"trail\"><a href=\"../index.html\">index</a></nav>\n"
             "<h1>Names</h1>\n" +
                 search_box());
    for (std::uint32_t n : names) {
        const std::string &name = s.names[n];
        put(out, "<section class=\"entry\" id=\"n-" + url_escape(name) + "\">\n<h2><code>" +
                     shown_name(name) + "</code></h2>\n<ul class=\"definitions\">\n");
        // Definitions that no link leads to, such as dead ones, are listed here as well, the dead
        // ones marked.
        for (std::uint32_t i = s.first_definition[n]; i < s.first_definition[n + 1]; ++i) {
            const site_definition &d = s.definitions[i];
            const site_file &f = s.files[d.file];
            std::string kind = kind_name(d.kind);
            if (d.owner_length != 0)
                kind += " of " + shown_name(f.pool.substr(d.owner, d.owner_length));
            if (d.dead)
                kind += " (left out by the configuration)";
            put(out, "<li>" + kind + " <a href=\"" + line_href(page, f, d.line) + "\">" +
                         shown_name(f.path) + ":" + std::to_string(d.line) + "</a> <code>" +
                         shown_name(f.pool.substr(d.text, d.text_length)) + "</code></li>\n");
        }
        put(out, "</ul>\n");
        // Names and references both go up by name, so one pass over refs serves the whole page:
        // from a up to b are the uses of n, and the next name starts at b.
        std::size_t a = next_ref;
        while (a < refs.size() && refs[a].name < n)
            ++a;
        std::size_t b = a;
        while (b < refs.size() && refs[b].name == n)
            ++b;
        next_ref = b;
        if (a != b) {
            put(out, "<ul class=\"references\">\n");
            // The inner loop moves i over all the uses in one file, so each turn here is one
            // file's item in the list.
            for (std::size_t i = a; i < b;) {
                const std::uint32_t file = refs[i].file;
                const site_file &f = s.files[file];
                put(out, "<li><a href=\"" + relative_href(page, f.page) + "\">" +
                             shown_name(f.path) + "</a>:");
                std::uint32_t last = 0;
                for (; i < b && refs[i].file == file; ++i) {
                    const std::uint32_t line = refs[i].line;
                    if (line == last)
                        continue;
                    last = line;
                    put(out, " <a href=\"" + line_href(page, f, line) + "\">" +
                                 std::to_string(line) + "</a>");
                }
                put(out, "</li>\n");
            }
            put(out, "</ul>\n");
        }
        put(out, "</section>\n");
    }
    put_tail(out, page);
    close_page(w, page, out);
}

void entry_page_job(void *context, std::size_t g) {
    write_entry_page(*static_cast<entry_job *>(context), g);
}

// The one sheet: the code's, then the site's frame.
bool write_sheet(writer &w) {
    page_out out;
    if (!open_page(w, "_site.css", out))
        return false;
    morvel_options options;
    morvel_options_init(&options);
    options.mode = MORVEL_FRAGMENT;
    if (morvel_write_style(&options, write_to_page, &out) != MORVEL_OK)
        out.failed = true;
    // The site's rules come after the library's, so that they win where both are equally specific.
    put(out,
        "\nbody{margin:0 auto;max-width:120ch;padding:0 1em;font-family:system-ui,sans-serif}\n"
        "nav.trail{padding:.5em 0;font-family:ui-monospace,monospace}\n"
        "table.listing{border-collapse:collapse;font-family:ui-monospace,monospace}\n"
        "table.listing td,table.listing th{padding:.1em 1em .1em 0;text-align:left}\n"
        "table.listing td+td{text-align:right}\n"
        // The block's sheet draws a line's number before each a in it:
        // a name's link (no id) is text, and clickable.
        "pre.code a:not([id]){color:inherit;text-decoration:none;user-select:auto;"
        "pointer-events:auto}\n"
        "pre.code a:not([id])::before,pre.code a:not([id])::after{content:none;"
        "counter-increment:none}\n"
        "pre.code a:not([id]):hover{text-decoration:underline}\n"
        // The lines the configuration leaves out, washed out under a veil
        // of the block's own background; the switch lifts it.
        "pre.code a.dead::after{background:#f6f8fabb;z-index:1}\n"
        "@media(prefers-color-scheme:dark){pre.code a.dead::after{background:#161b22bb}}\n"
        "body:has(#live:checked) pre.code a.dead::after{background:none;z-index:-1}\n"
        "p.switch{font-size:.9em}\n"
        "form.search{margin:.5em 0}form.search input{width:min(40ch,100%)}\n"
        "form.search ul{margin:.2em 0;padding-left:1.2em;font-family:ui-monospace,monospace}\n"
        "section.entry{border-top:1px solid #8884;margin-top:1em}\n"
        "section.entry:target{background:#ff03}\n"
        "@media(prefers-color-scheme:dark){body{background:#1e1e1e;color:#ddd}"
        "a{color:#8cf}}\n");
    close_page(w, "_site.css", out);
    return !w.failed;
}

// Makes the folder that a page lies in: a/b/index.html makes a/b under the root. One that exists
// is accepted. Its parent must be there already.
bool make_folder(writer &w, const std::string &page) {
    const std::string path = w.root + "/" + page.substr(0, page.rfind('/'));
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        fail(w, path, errno);
        return false;
    }
    return true;
}

} // namespace

// Returns true only if each stage was finished with neither a failure nor a stop. Pages written
// before that are left where they are.
bool write_site(site &s, const std::string &root) {
    writer w{s, root, {}, std::vector<std::vector<reference>>(entry_groups), {}, false, {0}};
    w.group_of.resize(s.names.size());
    // "_names/" has 7 characters and the three hex digits follow: _names/0a3.html gives 163.
    // Taking the number from the path keeps the groups in step with entry_page.
    for (std::size_t n = 0; n < s.names.size(); ++n)
        w.group_of[n] = static_cast<std::uint16_t>(
            std::stoul(entry_page(s.names[n]).substr(7, 3), nullptr, 16));
    // Folder 0 is the root and is passed over. The walk adds a folder after its parent, so going
    // up by index makes each parent first.
    for (std::size_t i = 1; i < s.folders.size(); ++i)
        if (!make_folder(w, s.folders[i].page))
            return false;
    // The walk reserves this name in the root folder, so no folder of the tree has it. Unlike in
    // make_folder, one that exists is an error.
    if (mkdir((root + "/_names").c_str(), 0755) != 0) {
        fail(w, root + "/_names", errno);
        return false;
    }
    if (!write_sheet(w))
        return false;
    show_progress(s, "pages", 0, s.files.size());
    double at = seconds_now();
    run_jobs(s.choices.jobs, s.files.size(), s.stop, file_page_job, &w);
    s.seconds[3] = seconds_now() - at;
    at = seconds_now();
    // The threads are joined by now, so failed can be read without the lock.
    if (w.failed || (s.stop != nullptr && s.stop->load()))
        return false;
    show_progress(s, "folders", 0, s.folders.size());
    run_jobs(s.choices.jobs, s.folders.size(), s.stop, folder_page_job, &w);
    s.seconds[4] = seconds_now() - at;
    at = seconds_now();
    // Counted before the entry pages, which move these lists away.
    for (const std::vector<reference> &group : w.references)
        s.references += group.size();
    if (w.failed || (s.stop != nullptr && s.stop->load()))
        return false;
    // The entries, a page for each group of names.
    show_progress(s, "entries", 0, s.names.size());
    entry_job ej{&w, std::vector<std::vector<std::uint32_t>>(entry_groups)};
    // Going up by n leaves each group in the order of the names, which write_entry_page needs for
    // its single pass over the references.
    for (std::uint32_t n = 0; n < s.names.size(); ++n)
        ej.groups[w.group_of[n]].push_back(n);
    run_jobs(s.choices.jobs, ej.groups.size(), s.stop, entry_page_job, &ej);
    // The search data is written last, and not at all after a failure or a stop.
    if (!w.failed && !(s.stop != nullptr && s.stop->load()) && !write_search(s, root))
        fail(w, root + "/_search", errno != 0 ? errno : EIO);
    s.seconds[5] = seconds_now() - at;
    return !w.failed && !(s.stop != nullptr && s.stop->load());
}

} // namespace morvel
