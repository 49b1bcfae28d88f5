/*
 * Builds the output beside its final place and swaps it in when done, so that a failed run leaves
 * an existing OUT alone. start_out_folder checks the two paths and makes the temporary folder;
 * then either finish_out_folder moves it to OUT or abandon_out_folder deletes it. A non-empty
 * folder.temporary means there is still something to delete. Separately, catch_stop_signals turns
 * stop signals into a flag for the running work to notice.
 */
#include "site/out_folder.h"

#include "platform/stdio_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvel {

namespace {

std::atomic<bool> *stop_flag = nullptr;
// The type the language lets a signal handler write; it holds the latest signal, or 0 when none
// came.
volatile std::sig_atomic_t caught = 0;

void stop_on_signal(int sig) {
    caught = sig;
    if (stop_flag != nullptr)
        stop_flag->store(true);
}

// A folder and all in it, never through a link.
void remove_tree(const std::string &path) {
    struct stat st;
    // lstat does not follow a link, so a link is unlinked below and its target is left alone.
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *dir = opendir(path.c_str())) {
            // The names are gathered and the folder closed before descending, so depth does not
            // use up open descriptors and entries are not deleted during readdir.
            std::vector<std::string> names;
            while (dirent *e = readdir(dir))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(dir);
            for (const std::string &name : names)
                remove_tree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// An empty result means the path could not be resolved, as when it does not exist. realpath
// allocates the buffer here, hence the free.
std::string real_path(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return "";
    std::string r = real;
    std::free(real);
    return r;
}

// The slash test keeps /a/bc from counting as inside /a/b. A folder is not inside itself, so
// callers test equality separately.
bool inside(const std::string &path, const std::string &folder) {
    return folder == "/"
               ? path != "/"
               : path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                     path[folder.size()] == '/';
}

} // namespace

std::string start_out_folder(const char *source, const char *out, out_folder &folder) {
    const std::string source_real = real_path(source);
    struct stat st;
    if (source_real.empty() || stat(source_real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string(source) + ": not a folder that can be read";
    std::string given = out;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    const std::size_t slash = given.rfind('/');
    // "site" has the parent ".", "/site" has "/", and "a/b/" has "a" with the name b. For "/" the
    // name comes out empty and is refused.
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : given.substr(0, slash);
    const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string(out) + ": OUT must name a folder";
    // OUT itself need not exist yet, so its parent is resolved and the name added back.
    const std::string parent_real = real_path(parent);
    if (parent_real.empty())
        return std::string(out) + ": its folder does not exist";
    const std::string out_real = (parent_real == "/" ? "" : parent_real) + "/" + name;
    if (out_real == source_real || inside(out_real, source_real))
        return std::string(out) + ": OUT may not be SOURCE or inside it";
    // Finishing deletes the old OUT with everything in it, which would take SOURCE along.
    if (inside(source_real, out_real))
        return std::string(out) + ": SOURCE may not be inside OUT";
    if (lstat(out_real.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return std::string(out) + ": exists and is not a folder";
    folder.out = out_real;
    // The same parent keeps the later rename within one folder: /srv/site is built in
    // /srv/.site.morvel-XXXXXX, where mkdtemp replaces the X's in the buffer.
    std::string pattern = (parent_real == "/" ? "" : parent_real) + "/." + name + ".morvel-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return parent_real + ": " + std::strerror(errno);
    folder.temporary = buffer.data();
    // mkdtemp gives access to the owner alone; the finished folder should be readable by others.
    chmod(folder.temporary.c_str(), 0755);
    return "";
}

// On false, folder.temporary stays set, so abandon_out_folder can still remove the new folder.
bool finish_out_folder(out_folder &folder) {
    struct stat st;
    if (lstat(folder.out.c_str(), &st) != 0) {
        if (rename(folder.temporary.c_str(), folder.out.c_str()) != 0)
            return false;
        folder.temporary.clear();
        return true;
    }
    // Both at once where the kernel can; else the old one aside first.
    if (exchange_paths(folder.temporary.c_str(), folder.out.c_str()) == 0) {
        // After the exchange the temporary path holds the old output, so this deletes the old one.
        remove_tree(folder.temporary);
        folder.temporary.clear();
        return true;
    }
    const std::string aside = folder.temporary + "-old";
    if (rename(folder.out.c_str(), aside.c_str()) != 0)
        return false;
    if (rename(folder.temporary.c_str(), folder.out.c_str()) != 0) {
        // Putting the old folder back may change errno, and the caller should see why the first
        // rename failed.
        const int error = errno;
        rename(aside.c_str(), folder.out.c_str());
        errno = error;
        return false;
    }
    remove_tree(aside);
    folder.temporary.clear();
    return true;
}

void abandon_out_folder(out_folder &folder) {
    if (!folder.temporary.empty())
        remove_tree(folder.temporary);
    folder.temporary.clear();
}

void catch_stop_signals(std::atomic<bool> *stop) {
    // Set before the handlers are installed, so the first signal already finds it. The flag must
    // outlive them.
    stop_flag = stop;
    struct sigaction sa;
    // Zeroed flags leave out SA_RESTART, so a blocking call can return early with EINTR on a
    // signal.
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = stop_on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // A file size limit makes a write fail, as a full disk does, and not
    // end the run with the new site half written.
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal() { return caught; }

} // namespace morvel
