#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "site/site.h"

// The walk reads folders without following any link, so that a link can
// never take it out of the tree; each link is classified by where its real
// path lies.

namespace morvel {

namespace {

std::string lower_ascii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A name for a page beside others in one folder of OUT: the wanted one, or
// with ~2, ~3 ... where that is taken (also by case alone, for the file
// systems that fold it); one too long for a file system's name is cut,
// with a hash of the whole after it.
std::string claim_name(std::set<std::string> &taken, const std::string &stem, const char *suffix) {
    std::string base = stem;
    if (base.size() + std::strlen(suffix) > 240) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(name_hash(stem)));
        base = stem.substr(0, 200) + hash;
    }
    std::string name = base + suffix;
    for (unsigned n = 2; taken.count(lower_ascii(name)) != 0; ++n)
        name = base + "~" + std::to_string(n) + suffix;
    taken.insert(lower_ascii(name));
    return name;
}

std::string join(const std::string &a, const std::string &b) { return a.empty() ? b : a + "/" + b; }

struct walker {
    site &s;
    std::string real_root;
};

void warn(const std::string &path, int error) {
    std::fprintf(stderr, "morvel-site: %s: %s\n", path.c_str(), std::strerror(error));
}

void classify_link(walker &w, site_file &f, const std::string &full) {
    char *real = realpath(full.c_str(), nullptr);
    if (real == nullptr) {
        f.kind = FILE_LINK_OUT;
        f.link_target = errno == ELOOP ? "a loop of links" : "names nothing";
        return;
    }
    const std::string target = real;
    std::free(real);
    if (target == w.real_root) {
        f.kind = FILE_LINK;
        f.link_target = "";
        return;
    }
    if (target.compare(0, w.real_root.size() + 1, w.real_root + "/") != 0) {
        f.kind = FILE_LINK_OUT;
        f.link_target = "outside the tree";
        return;
    }
    f.kind = FILE_LINK;
    f.link_target = target.substr(w.real_root.size() + 1);
}

void walk_folder(walker &w, std::uint32_t index, const std::string &out_path) {
    site &s = w.s;
    const std::string rel = s.folders[index].path;
    const std::string full = rel.empty() ? s.source_root : s.source_root + "/" + rel;
    DIR *dir = opendir(full.c_str());
    if (dir == nullptr) {
        s.folders[index].error = std::strerror(errno);
        warn(full, errno);
        ++s.unreadable;
        return;
    }
    std::vector<std::string> names;
    while (dirent *e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::set<std::string> taken = {"index.html"};
    if (index == 0) {
        taken.insert("_site.css");
        taken.insert("_names");
        taken.insert("_search");
    }
    std::vector<std::pair<std::uint32_t, std::string>> subfolders;
    std::vector<std::string> file_names;
    for (const std::string &name : names) {
        const std::string path = join(rel, name);
        struct stat st;
        if (lstat((s.source_root + "/" + path).c_str(), &st) != 0) {
            warn(s.source_root + "/" + path, errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            site_folder f;
            f.path = path;
            f.parent = index;
            s.folders.push_back(f);
            const std::uint32_t child = static_cast<std::uint32_t>(s.folders.size() - 1);
            s.folders[index].folders.push_back(child);
            subfolders.push_back({child, name});
            continue;
        }
        site_file f = {};
        f.path = path;
        f.folder = index;
        f.size = static_cast<unsigned long long>(st.st_size);
        f.language = MORVEL_TEXT;
        if (S_ISLNK(st.st_mode)) {
            classify_link(w, f, s.source_root + "/" + path);
            if (f.kind == FILE_LINK_OUT)
                ++s.not_followed;
        } else if (S_ISREG(st.st_mode)) {
            f.kind = FILE_SOURCE; // decided when read
        } else {
            f.kind = FILE_BINARY; // a device, a FIFO, a socket: never opened
        }
        s.files.push_back(f);
        s.folders[index].files.push_back(static_cast<std::uint32_t>(s.files.size() - 1));
        file_names.push_back(name);
    }
    // Folders claim their names first, then the files' pages.
    std::vector<std::string> folder_out;
    for (auto &sub : subfolders)
        folder_out.push_back(join(out_path, claim_name(taken, sub.second, "")));
    const std::vector<std::uint32_t> &files = s.folders[index].files;
    for (std::size_t i = 0; i < files.size(); ++i)
        s.files[files[i]].page = join(out_path, claim_name(taken, file_names[i], ".html"));
    for (std::size_t i = 0; i < subfolders.size(); ++i) {
        s.folders[subfolders[i].first].page = folder_out[i] + "/index.html";
        walk_folder(w, subfolders[i].first, folder_out[i]);
    }
}

} // namespace

void walk_tree(site &s) {
    char *real = realpath(s.source_root.c_str(), nullptr);
    walker w{s, real != nullptr ? real : s.source_root};
    std::free(real);
    site_folder root;
    root.path = "";
    root.page = "index.html";
    root.parent = no_index;
    s.folders.push_back(root);
    walk_folder(w, 0, "");
    for (std::size_t i = 0; i < s.files.size(); ++i)
        s.by_path[s.files[i].path] = static_cast<std::uint32_t>(i);
}

} // namespace morvel
