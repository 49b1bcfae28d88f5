// morvel-site: a tree of C and C++ sources as a static site.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "site/config.h"
#include "site/out_folder.h"
#include "site/site.h"

using namespace morvel;

namespace {

// The exit statuses promised here are the ones that main returns. A run stopped by a signal is the
// exception: it ends by that signal.
const char usage[] =
    "Usage: morvel-site [OPTION]... SOURCE OUT\n"
    "Write the tree SOURCE as a static site in the folder OUT: a page for every\n"
    "file and folder, every #include and name linked to its definition.\n"
    "\n"
    "  -j, --jobs=N          use N threads (default: every core)\n"
    "  -I DIR                look for #include files in DIR (inside SOURCE,\n"
    "                        relative to it), after the including file's\n"
    "                        folder for \"...\"; repeatable, in order\n"
    "  -l, --language=PATTERN=LANG\n"
    "                        read the files whose path inside SOURCE matches\n"
    "                        the shell PATTERN as LANG: c, c++ or text;\n"
    "                        repeatable, the first that matches holds\n"
    "      --config=FILE     decide #if, #ifdef and #elif from the build's\n"
    "                        configuration: a header of #defines (autoconf.h) or a\n"
    "                        Kconfig .config; a CONFIG_ name that it does not set\n"
    "                        is not defined\n"
    "      --rules=FILE      the definitions that macros make, a rule a line:\n"
    "                        DEFINE_PER_CPU(type, name) variable name\n"
    "  -D NAME[=VALUE]       NAME defined (to 1, or VALUE) for #if\n"
    "  -U NAME               NAME not defined for #if\n"
    "      --target=TRIPLE   the target's predefined macros: x86_64-linux-gnu\n"
    "  -q, --quiet           no progress line on a terminal\n"
    "      --stats           at the end, the counts and where the time went\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "An existing OUT is replaced as a whole when the new site is complete.\n"
    "Exit status: 0 when every file was read, 1 when some could not be read\n"
    "or the site could not be written (the old OUT then stays), 2 for a\n"
    "wrong command line.\n";

// Gives 2 so that main can return the call itself. The two strings are joined without a space, so
// a message that takes an operand ends in one, and the others pass "".
int usage_error(const char *message, const char *what) {
    std::fprintf(stderr, "morvel-site: %s%s\nTry 'morvel-site --help' for more.\n", message, what);
    return 2;
}

// "--name=value", "--name value", "-xvalue" or "-x value".
const char *value_of(int argc, char **argv, int &i, const char *shortname, const char *longname) {
    const char *arg = argv[i];
    const std::size_t n = std::strlen(longname);
    if (std::strncmp(arg, longname, n) == 0) {
        if (arg[n] == '=')
            return arg + n + 1;
        // Moving i is seen by the caller, so main's loop does not read the value again as an
        // argument of its own: after "--jobs 8", i stands on "8". With nothing left on the command
        // line the result is null, which each caller has to test for.
        if (arg[n] == '\0')
            return i + 1 < argc ? argv[++i] : nullptr;
        return nullptr;
    }
    if (std::strncmp(arg, shortname, 2) == 0)
        return arg[2] != '\0' ? arg + 2 : i + 1 < argc ? argv[++i] : nullptr;
    return nullptr;
}

// A long name must end there or go on with '=', so "--jobsize" is not --jobs. The short name needs
// just its two characters: "-jobs" counts as -j, and its value "obs" is then refused as a number.
bool is_option(const char *arg, const char *shortname, const char *longname) {
    const std::size_t n = std::strlen(longname);
    return std::strncmp(arg, shortname, 2) == 0 ||
           (std::strncmp(arg, longname, n) == 0 && (arg[n] == '=' || arg[n] == '\0'));
}

} // namespace

int main(int argc, char **argv) {
    site_choices c = {};
    c.jobs = std::thread::hardware_concurrency();
    // hardware_concurrency may give 0 when the number of cores is not known.
    if (c.jobs == 0)
        c.jobs = 1;
    bool quiet = false;
    bool stats = false;
    const char *paths[2] = {nullptr, nullptr};
    int path_count = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // A lone "-" and an empty argument are operands, and so is everything after "--", which
        // lets a SOURCE or OUT begin with a dash. Options may stand before, between or after the
        // two operands.
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            if (path_count == 2)
                return usage_error("too many operands: ", arg);
            paths[path_count++] = arg;
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(usage, stdout);
            // A short text can sit in the buffer after fputs succeeds, so the flush is what shows
            // a failed write. Arguments after --help are not looked at, but a wrong one before it
            // has already ended the run with 2.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
            std::printf("morvel-site %s\n", MORVEL_VERSION);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (std::strcmp(arg, "-q") == 0 || std::strcmp(arg, "--quiet") == 0) {
            quiet = true;
        } else if (std::strcmp(arg, "--stats") == 0) {
            stats = true;
        } else if (is_option(arg, "-j", "--jobs")) {
            const char *v = value_of(argc, argv, i, "-j", "--jobs");
            char *end = nullptr;
            const unsigned long n = v != nullptr ? std::strtoul(v, &end, 10) : 0;
            // strtoul would take leading blanks and a sign, so the first character must be a
            // digit. *end refuses "8x", and a number too large for unsigned long comes back as its
            // maximum, which is over 1024. The test for null has to stay first, since end is then
            // null too.
            if (v == nullptr || *v < '0' || *v > '9' || *end != '\0' || n < 1 || n > 1024)
                return usage_error("-j needs a number from 1 to 1024", "");
            c.jobs = static_cast<unsigned>(n);
        } else if (std::strncmp(arg, "-I", 2) == 0) {
            const char *v = value_of(argc, argv, i, "-I", "-I");
            if (v == nullptr || *v == '\0')
                return usage_error("-I needs a folder", "");
            std::string dir = v;
            // "lib//" becomes "lib". A lone "/" keeps its one character, so that the next test
            // still sees an absolute path and refuses it.
            while (dir.size() > 1 && dir.back() == '/')
                dir.pop_back();
            if (dir.empty() || dir[0] == '/')
                return usage_error("-I takes a folder inside SOURCE, relative to it: ", v);
            // The empty string stands for SOURCE itself; "." and "./" both end up as it.
            c.include_path.push_back(dir == "." ? std::string() : dir);
        } else if (std::strncmp(arg, "--config", 8) == 0 && (arg[8] == '=' || arg[8] == '\0')) {
            const char *v = value_of(argc, argv, i, "--config", "--config");
            if (v == nullptr || *v == '\0')
                return usage_error("--config needs a file", "");
            // An empty result means that the file was read. The options that fill c.config
            // (--config, --target, -D and -U) act on it at once, in the order of the command line.
            const std::string wrong = read_config_file(v, c.config);
            if (!wrong.empty()) {
                std::fprintf(stderr, "morvel-site: %s\n", wrong.c_str());
                return 2;
            }
        } else if (std::strncmp(arg, "--rules", 7) == 0 && (arg[7] == '=' || arg[7] == '\0')) {
            const char *v = value_of(argc, argv, i, "--rules", "--rules");
            if (v == nullptr || *v == '\0')
                return usage_error("--rules needs a file", "");
            const std::string wrong = read_definer_rules(v, c.rules);
            if (!wrong.empty()) {
                std::fprintf(stderr, "morvel-site: %s\n", wrong.c_str());
                return 2;
            }
        } else if (std::strncmp(arg, "--target", 8) == 0 && (arg[8] == '=' || arg[8] == '\0')) {
            const char *v = value_of(argc, argv, i, "--target", "--target");
            // v is null when --target is the last argument, and a null must not reach the %s of
            // usage_error.
            if (v == nullptr || !define_target(c.config, v))
                return usage_error("--target knows x86_64-linux-gnu, not ", v ? v : "nothing");
        } else if (std::strncmp(arg, "-D", 2) == 0 || std::strncmp(arg, "-U", 2) == 0) {
            const bool define = arg[1] == 'D';
            const char *v = value_of(argc, argv, i, define ? "-D" : "-U", define ? "-D" : "-U");
            // A value that begins with '=' has no name before it, as in "-D =3".
            if (v == nullptr || *v == '\0' || *v == '=')
                return usage_error(define ? "-D needs NAME[=VALUE]" : "-U needs NAME", "");
            if (define)
                define_macro(c.config, v);
            else
                undefine_macro(c.config, v);
        } else if (is_option(arg, "-l", "--language")) {
            const char *v = value_of(argc, argv, i, "-l", "--language");
            // The last '=' splits the value, so the pattern may hold one itself: "a=b*.h=c" is the
            // pattern "a=b*.h" read as c. An '=' in first place would leave an empty pattern and
            // is refused.
            const char *eq = v != nullptr ? std::strrchr(v, '=') : nullptr;
            if (eq == nullptr || eq == v)
                return usage_error("--language needs PATTERN=LANG", "");
            const std::string lang = eq + 1;
            const int language = lang == "c"                      ? MORVEL_C
                                 : lang == "c++" || lang == "cpp" ? MORVEL_CPP
                                 : lang == "text"                 ? MORVEL_TEXT
                                                                  : -1;
            if (language < 0)
                return usage_error("--language: c, c++ or text, not ", eq + 1);
            // Appended in the order given, which the rule that the first match holds depends on.
            c.languages.push_back({std::string(v, eq), language});
        } else {
            return usage_error("unknown option: ", arg);
        }
    }
    if (path_count != 2)
        return usage_error("needs SOURCE and OUT", "");
    c.source = paths[0];
    c.out = paths[1];
    // Descriptor 2 is standard error, where the progress line goes. When it is sent to a file or a
    // pipe, no control characters end up there.
    c.progress = !quiet && isatty(2);

    std::atomic<bool> stop{false};
    out_folder folder;
    // An empty string means that the folder was started. From here on, each way out of main has to
    // pass folder to finish_out_folder or abandon_out_folder.
    const std::string refused = start_out_folder(c.source, c.out, folder);
    if (!refused.empty()) {
        std::fprintf(stderr, "morvel-site: %s\n", refused.c_str());
        return 2;
    }
    // stop lives in main's frame, so it is there for the handlers through the whole run. The
    // phases below ask it between their steps.
    catch_stop_signals(&stop);
    site s;
    s.choices = c;
    s.source_root = c.source;
    // "src//" becomes "src", while "/" stays as it is. c.source keeps the spelling of the command
    // line.
    while (s.source_root.size() > 1 && s.source_root.back() == '/')
        s.source_root.pop_back();
    s.stop = &stop;
    s.unreadable = 0;
    s.not_followed = 0;
    s.references = 0;
    // main sets the first three times itself. The other three are printed by --stats as well, so
    // they need a value from the start.
    for (double &t : s.seconds)
        t = 0;
    show_progress(s, "walking", 0, 0);
    double at = seconds_now();
    walk_tree(s);
    s.seconds[0] = seconds_now() - at;
    show_progress(s, "reading", 0, s.files.size());
    at = seconds_now();
    // After a stop the list of files may be incomplete, so the phases that build on it are passed
    // over and control falls through to the clean-up below.
    if (!stop.load())
        map_files(s);
    s.seconds[1] = seconds_now() - at;
    at = seconds_now();
    if (!stop.load())
        merge_facts(s);
    s.seconds[2] = seconds_now() - at;
    // The pages go into the temporary folder, so OUT is untouched until finish_out_folder.
    const bool written = !stop.load() && write_site(s, folder.temporary);
    // Goes back to the first column and erases the progress line, so that the messages below start
    // on an empty one.
    if (c.progress)
        std::fputs("\r\033[K", stderr);
    // Asked before written, because a stop also leaves written false and would be reported as a
    // failure to write.
    if (stop.load()) {
        abandon_out_folder(folder);
        const int sig = stop_signal();
        // With the default action back in place, raising the signal ends the process by it, so a
        // calling shell sees an interrupted program and not a plain failure. The return is reached
        // only if the signal does not end the process, and gives the shell's usual number: 128 + 2
        // = 130 for SIGINT.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return 128 + sig;
    }
    if (!written) {
        abandon_out_folder(folder);
        std::fprintf(stderr, "morvel-site: %s: not written; it stays as it was\n", c.out);
        return 1;
    }
    if (stats)
        std::fprintf(stderr,
                     "morvel-site: %zu files, %zu folders, %zu names, %zu definitions, %llu "
                     "references\nmorvel-site: seconds: walk %.2f, map %.2f, merge %.2f, file "
                     "pages %.2f, folder pages %.2f, entries %.2f\n",
                     s.files.size(), s.folders.size(), s.names.size(), s.definitions.size(),
                     s.references, s.seconds[0], s.seconds[1], s.seconds[2], s.seconds[3],
                     s.seconds[4], s.seconds[5]);
    if (!finish_out_folder(folder)) {
        // The message comes before the clean-up, whose own calls could change errno.
        std::fprintf(stderr, "morvel-site: %s: %s\n", c.out, std::strerror(errno));
        abandon_out_folder(folder);
        return 1;
    }
    // This is a notice and leaves the exit status alone. It comes after the new site is in place,
    // so it does not describe a site that was thrown away.
    if (c.config.any)
        std::fprintf(stderr,
                     "morvel-site: %llu conditionals could not be decided from the "
                     "configuration; their regions are taken as live\n",
                     s.undecided.load());
    // The site has been put in place by now; status 1 tells a script that it lacks something.
    if (s.unreadable != 0) {
        std::fprintf(stderr, "morvel-site: %llu files or folders could not be read\n",
                     s.unreadable);
        return 1;
    }
    return 0;
}
