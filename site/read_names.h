#ifndef MORVEL_SITE_READ_NAMES_H
#define MORVEL_SITE_READ_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/morvel.h"
#include "site/conditions.h"

// What one file's exact tokens tell of its names, read at file scope in one
// pass without a compiler: the definitions it makes, the headers it
// includes, and for every name written in its code what that name is there.

namespace morvel {

enum def_kind : unsigned char {
    DEF_MACRO,
    DEF_FUNCTION,
    DEF_PROTOTYPE, // counts only where the tree has no other definition
    DEF_VARIABLE,
    DEF_TAG,    // struct, union, enum or class
    DEF_MEMBER, // of a struct, union or class: data or function
    DEF_ENUMERATOR,
    DEF_TYPEDEF, // typedef or using
    DEF_NAMESPACE,
    DEF_UNDEF, // #undef: listed, never the best
};

// What a name written in the code is at its place.
enum use_role : unsigned char {
    USE_PLAIN,          // an ordinary name: its definition is looked for
    USE_TAG,            // after struct, union, enum or class
    USE_MEMBER,         // after . or ->
    USE_DEF,            // the name a definition defines, here
    USE_LOCAL,          // a parameter, local, label or macro parameter: declared at local_line
    USE_LOCAL_DECLARED, // where such a name is declared
    USE_NONE,           // never linked (defined, a goto to a label not yet seen)
};

struct name_definition {
    std::size_t token;    // the name's token
    std::string spelling; // the name defined, where a rule makes it of the token's (sys_open)
    def_kind kind;
    bool is_static;    // seen by its own file and the files that include it alone
    bool dead;         // in a region that the configuration leaves out
    std::string owner; // the struct, class or namespace it is inside, or ""
    std::string type;  // a variable's or member's type: its tag or typedef name, or ""
    unsigned long long line;
};

struct header_include {
    std::size_t token; // the header name's token
    bool quoted;       // "x.h", not <x.h>
    std::string name;  // as written between the delimiters
    unsigned long long line;
};

struct name_use {
    use_role role;
    std::uint32_t local_line; // USE_LOCAL
};

struct file_names {
    std::vector<morvel_token> tokens; // the library's spans, names and punctuators too
    std::vector<std::uint32_t> lines; // each token's line, from 1 (a file's lines fit)
    std::vector<name_use> uses;       // per token; meaningful for MORVEL_NAME
    std::vector<name_definition> definitions;
    std::vector<header_include> includes;
    // Where a member's object has a type that the tokens tell: the member's
    // token and how to find the type, "V:variable" or "T:type", then
    // ">member" for each member of a chain before it.
    std::vector<std::pair<std::size_t, std::string>> member_hints;
    // The lines that the configuration leaves out, first to last, in order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dead_lines;
};

// A definer macro: MACRO(params) makes a definition of kind, named
// prefix + the argument at param + suffix. digits: MACRO ends in any digits.
struct definer_rule {
    std::string macro;
    bool digits;
    std::size_t param;
    def_kind kind;
    std::string prefix, suffix;
};

// What decides the file's #if: the configuration (null: nothing, and every
// region is live) and the include path's answer to __has_include.
struct condition_context {
    const macro_table *config;
    has_include_fn has_include;
    void *context;
    unsigned long long undecided = 0; // conditionals that could not be decided
    const std::vector<definer_rule> *rules = nullptr;
};

// Reads a rules file; "" or what is wrong, with its line.
std::string read_definer_rules(const std::string &path, std::vector<definer_rule> &rules);

// The spans of source (as morvel_tokens gives them with MORVEL_NAMES, in
// bytes) read for names; c_rules for C, where there are no namespaces or
// classes, and where C23's new keywords become names. Lines count LF, CR LF and CR, as the page
// numbers them.
void read_names(const unsigned char *source, std::size_t length, bool c_rules, file_names &out,
                condition_context *conditions = nullptr);

// A token's text.
inline std::string token_text(const unsigned char *source, const morvel_token &t) {
    return std::string(reinterpret_cast<const char *>(source) + t.start, t.length);
}

} // namespace morvel

#endif
