#ifndef MORVEL_SITE_CONDITIONS_H
#define MORVEL_SITE_CONDITIONS_H

#include <string>
#include <vector>

#include "site/config.h"

// An #if's expression decided as the preprocessor would, from the macros
// known: defined, integer arithmetic and comparison, __has_include, and
// the kernel's IS_ENABLED family. A macro whose value is not known makes
// the whole unknown, unless the rest decides it (0 && x, 1 || x).

namespace morvel {

struct condition_token {
    enum { NAME, NUMBER, PUNCT, HEADER, OTHER } kind;
    std::string text;
};

// What the preprocessor knows of a name here: 1 defined (its text in
// value), 0 not defined, -1 not known.
// A #define (defined) or #undef of the file's own, in its order.
struct file_macro {
    std::string name;
    std::string value;
    bool defined;
};

struct macro_view {
    const macro_table *config;                  // null: nothing is known
    const std::vector<file_macro> *file_macros; // the file's own so far
    int lookup(const std::string &name, std::string &value) const;
};

// __has_include's answer: 1, 0, or -1 not known (a header outside the tree).
typedef int (*has_include_fn)(void *context, const std::string &name, bool quoted);

// 1 true, 0 false, -1 not known.
int decide_condition(const std::vector<condition_token> &tokens, const macro_view &macros,
                     has_include_fn has_include, void *context);

} // namespace morvel

#endif
