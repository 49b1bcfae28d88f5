#ifndef MORVEL_SITE_CONFIG_H
#define MORVEL_SITE_CONFIG_H

#include <string>
#include <unordered_map>
#include <vector>

// The build's configuration, as the preprocessor's #if sees it: the macros
// that are defined (with their replacement text), those known not to be,
// and for a Kconfig configuration the rule that a CONFIG_ name it does not
// set is not defined.

namespace morvel {

struct macro_table {
    std::unordered_map<std::string, std::string> defined; // name -> replacement text
    std::unordered_map<std::string, bool> undefined;      // known not to be defined
    bool kconfig = false;                                 // CONFIG_* not set is undefined
    bool any = false;                                     // a configuration was given
};

// Reads FILE: a header of #define lines (autoconf.h), or a Kconfig .config
// (CONFIG_X=y defines CONFIG_X 1, =m CONFIG_X_MODULE 1, a number or string
// itself; "# CONFIG_X is not set" leaves it undefined). "" or what is wrong.
std::string read_config_file(const std::string &path, macro_table &table);

// -D NAME[=VALUE] and -U NAME, in order.
void define_macro(macro_table &table, const std::string &definition);
void undefine_macro(macro_table &table, const std::string &name);

// The predefined macros of a target, as GCC and clang give them for C;
// false for a target not known.
bool define_target(macro_table &table, const std::string &target);

} // namespace morvel

#endif
