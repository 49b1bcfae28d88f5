/*
 * Fills a macro_table from a configuration file, from single definitions, or from a built-in list
 * for one target. The edits go through set and undefine_macro, which between them keep a name in
 * at most one of the table's two maps, so the later call for a name wins. read_config_file accepts
 * header lines and Kconfig lines in the same pass, notes which sorts it met, and from that decides
 * whether an unnamed CONFIG_ option counts as not defined. It edits the table as it reads, so an
 * error partway leaves the entries of the earlier lines in place.
 */
#include "site/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace morvel {

namespace {

// Dropping the carriage return too lets a file with CRLF line ends read the same as one with LF.
std::string trimmed(const std::string &s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return s.substr(a, b - a);
}

// A plain ASCII test that no locale changes: CONFIG_64BIT passes, while an empty string, 64BIT and
// A-B do not.
bool is_name(const std::string &s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

void set(macro_table &table, const std::string &name, const std::string &value) {
    table.defined[name] = value;
    table.undefined.erase(name);
    table.any = true;
}

// x86_64 Linux, as gcc -dM -E and clang give it for C; the names a
// kernel's or a library's #if asks of the target.
constexpr const char *x86_64_linux[][2] = {{"__x86_64__", "1"},
                                           {"__x86_64", "1"},
                                           {"__amd64__", "1"},
                                           {"__amd64", "1"},
                                           {"__linux__", "1"},
                                           {"__linux", "1"},
                                           {"__unix__", "1"},
                                           {"__unix", "1"},
                                           {"__gnu_linux__", "1"},
                                           {"__ELF__", "1"},
                                           {"__GNUC__", "12"},
                                           {"__GNUC_MINOR__", "2"},
                                           {"__STDC__", "1"},
                                           {"__STDC_HOSTED__", "1"},
                                           {"__CHAR_BIT__", "8"},
                                           {"__SIZEOF_INT__", "4"},
                                           {"__SIZEOF_LONG__", "8"},
                                           {"__SIZEOF_POINTER__", "8"},
                                           {"__SIZEOF_LONG_LONG__", "8"},
                                           {"__SIZEOF_SHORT__", "2"},
                                           {"__LP64__", "1"},
                                           {"_LP64", "1"},
                                           {"__BYTE_ORDER__", "1234"},
                                           {"__ORDER_LITTLE_ENDIAN__", "1234"},
                                           {"__ORDER_BIG_ENDIAN__", "4321"},
                                           {"__LITTLE_ENDIAN__", "1"},
                                           {"__SSE__", "1"},
                                           {"__SSE2__", "1"},
                                           {"__MMX__", "1"}};

} // namespace

std::string read_config_file(const std::string &path, macro_table &table) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return path + ": " + std::strerror(errno);
    std::string line;
    unsigned long long number = 0;
    bool kconfig = false, header = false;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number in an error message matches the
        // line in the file.
        ++number;
        line = trimmed(line);
        if (line.empty())
            continue;
        // A blank must follow #define, so a word that merely starts with it is left to the general
        // # case below.
        if (line.compare(0, 7, "#define") == 0 &&
            (line.size() == 7 || line[7] == ' ' || line[7] == '\t')) {
            std::string rest = trimmed(line.substr(7));
            std::size_t end = 0;
            // Stopping at the parenthesis tells a function-like macro from a value: F(x) stops
            // there and is skipped, while F (x) stops at the blank and gets the text (x).
            while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '(')
                ++end;
            const std::string name = rest.substr(0, end);
            if (!is_name(name) || (end < rest.size() && rest[end] == '('))
                continue; // a function-like macro: not a value #if reads here
            set(table, name, trimmed(rest.substr(end)));
            header = true;
            continue;
        }
        if (line.compare(0, 7, "#undef ") == 0) {
            undefine_macro(table, trimmed(line.substr(7)));
            header = true;
            continue;
        }
        if (line[0] == '#') {
            // "# CONFIG_X is not set", a comment, or another directive.
            if (line.size() > 9 && line.compare(0, 9, "# CONFIG_") == 0 &&
                line.compare(line.size() - 11, 11, " is not set") == 0) {
                // The 13 is 2 for the leading "# " plus 11 for " is not set": "# CONFIG_SMP is not
                // set" has 23 characters, so the 10 from offset 2 are CONFIG_SMP.
                undefine_macro(table, line.substr(2, line.size() - 13));
                kconfig = true;
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && is_name(line.substr(0, eq))) {
            const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
            kconfig = true;
            // CONFIG_E1000=m defines CONFIG_E1000_MODULE and does not touch CONFIG_E1000 itself;
            // the kconfig flag is what lets that count as not defined. Values other than y, m and
            // n are stored as written, so a string keeps its quotes.
            if (value == "y")
                set(table, name, "1");
            else if (value == "m")
                set(table, name + "_MODULE", "1");
            else if (value == "n")
                undefine_macro(table, name);
            else
                set(table, name, value);
            continue;
        }
        if (line.compare(0, 2, "/*") == 0 || line.compare(0, 2, "//") == 0 || line[0] == '*')
            continue;
        return path + ":" + std::to_string(number) +
               ": neither a #define nor a CONFIG_NAME=VALUE line";
    }
    if (!kconfig && !header)
        return path + ": no #define and no CONFIG_NAME=VALUE line";
    // The kernel's autoconf.h and .config name every option that is set:
    // one they do not name is not defined.
    bool all_config = true;
    // One defined name without the prefix, such as an include guard, turns the rule off for a
    // header; a single Kconfig line turns it on regardless. The loop covers the whole table, so
    // names set before this call count too.
    for (const auto &d : table.defined)
        all_config = all_config && d.first.compare(0, 7, "CONFIG_") == 0;
    table.kconfig = kconfig || (header && all_config);
    table.any = true;
    return "";
}

void define_macro(macro_table &table, const std::string &definition) {
    // The first = splits, so A=B=C gives A the text B=C, A= gives it an empty text, and a bare A
    // gives it 1.
    const std::size_t eq = definition.find('=');
    if (eq == std::string::npos)
        set(table, definition, "1");
    else
        set(table, definition.substr(0, eq), definition.substr(eq + 1));
}

// The name is recorded and not merely erased, because a name in neither map may be one whose state
// is not known, which is a different answer to an #if.
void undefine_macro(macro_table &table, const std::string &name) {
    table.defined.erase(name);
    table.undefined[name] = true;
    table.any = true;
}

// An unknown target leaves the table as it was. A known one overwrites earlier entries of the same
// names, so a definition meant to replace one of these has to be applied afterwards.
bool define_target(macro_table &table, const std::string &target) {
    if (target != "x86_64-linux-gnu" && target != "x86_64-pc-linux-gnu")
        return false;
    for (const auto &m : x86_64_linux)
        set(table, m[0], m[1]);
    return true;
}

} // namespace morvel
