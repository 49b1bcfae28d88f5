/*
 * Turns the text of a rules file into definer_rule entries, which say how a macro's arguments give
 * a definition's name. read_definer_rules goes line by line, skips blanks and comments, and hands
 * the rest to read_rule, which fills one rule or returns the reason it can't. An empty string
 * means success at both levels, and the first bad line ends the reading.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "site/read_names.h"

// The rules file: "MACRO(params) KIND NAME" a line, # for comments.

namespace morvel {

namespace {

constexpr struct {
    const char *name;
    def_kind kind;
} rule_kinds[] = {{"variable", DEF_VARIABLE},     {"function", DEF_FUNCTION},
                  {"declaration", DEF_PROTOTYPE}, {"type", DEF_TYPEDEF},
                  {"macro", DEF_MACRO},           {"tag", DEF_TAG}};

// One line's rule; "" or why it is none.
std::string read_rule(const std::string &line, std::size_t first, definer_rule &rule) {
    const std::size_t open = line.find('('), close = line.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return "a rule is MACRO(params) KIND NAME";
    rule.macro = line.substr(first, open - first);
    // Blanks go before the '#' test, so "DEF# (x)" still counts as ending in digits.
    while (!rule.macro.empty() && (rule.macro.back() == ' ' || rule.macro.back() == '\t'))
        rule.macro.pop_back();
    rule.digits = !rule.macro.empty() && rule.macro.back() == '#';
    if (rule.digits)
        rule.macro.pop_back();
    if (rule.macro.empty())
        return "a rule is MACRO(params) KIND NAME";
    // Starts with one empty parameter and keeps empty ones, so an index here is the argument's
    // position in the macro call.
    std::vector<std::string> params(1);
    for (std::size_t i = open + 1; i < close; ++i) {
        if (line[i] == ',')
            params.emplace_back();
        else if (line[i] != ' ' && line[i] != '\t')
            params.back() += line[i];
    }
    // The widths in the format leave a byte for each terminating null. Text after the second word
    // is ignored.
    char kind[32] = "", name[256] = "";
    if (std::sscanf(line.c_str() + close + 1, " %31s %255s", kind, name) != 2)
        return "a rule is MACRO(params) KIND NAME";
    bool known = false;
    for (const auto &k : rule_kinds)
        if (std::strcmp(kind, k.name) == 0) {
            rule.kind = k.kind;
            known = true;
        }
    if (!known)
        return "the kind is variable, function, declaration, type, macro or tag";
    // The parameter that the name is made of: the longest that it holds.
    const std::string made = name;
    // best equal to params.size() means none found yet. With (a, name) and the name name_x, "a"
    // matches inside "name", but the longer "name" wins: param 1, prefix "", suffix "_x". On equal
    // lengths the earlier parameter stays.
    std::size_t best = params.size(), at = 0;
    for (std::size_t p = 0; p < params.size(); ++p) {
        const std::size_t where = made.find(params[p]);
        if (!params[p].empty() && params[p] != "..." && where != std::string::npos &&
            (best == params.size() || params[p].size() > params[best].size())) {
            best = p;
            at = where;
        }
    }
    if (best == params.size())
        return "the name must hold one of the macro's parameters";
    rule.param = best;
    rule.prefix = made.substr(0, at);
    rule.suffix = made.substr(at + params[best].size());
    return "";
}

} // namespace

std::string read_definer_rules(const std::string &path, std::vector<definer_rule> &rules) {
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr)
        return path + ": " + std::strerror(errno);
    char buffer[1024];
    unsigned long long number = 0;
    std::string wrong;
    while (wrong.empty() && std::fgets(buffer, sizeof buffer, in) != nullptr) {
        ++number;
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        definer_rule rule;
        const std::string why = read_rule(line, first, rule);
        // Rules added before a wrong line stay in the caller's vector.
        if (!why.empty())
            wrong = path + ":" + std::to_string(number) + ": " + why;
        else
            rules.push_back(rule);
    }
    std::fclose(in);
    return wrong;
}

} // namespace morvel
