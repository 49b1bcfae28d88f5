/*
 * Decides an #if condition from its tokens without running a preprocessor, answering 1 for true, 0
 * for false and -1 when it can't tell. decide_condition sets up one parser that the recursive
 * functions share: expression handles ?: and calls binary for the operators, which calls primary
 * for operands, and primary returns to expression at a parenthesis. Names are resolved through
 * macro_view::lookup, which has the same three answers. An unknown operand doesn't stop the parse,
 * since the rest may still settle the result; a syntax error sets a flag that makes the whole
 * answer -1.
 */
#include "site/conditions.h"

#include <cstdlib>

namespace morvel {

// Returns 1 for defined, 0 for known to be undefined and -1 for no knowledge. The file's own
// entries outrank the configuration, so a later #undef hides a configured definition. The value is
// to be used only on 1: it may stay untouched otherwise.
int macro_view::lookup(const std::string &name, std::string &value) const {
    // The file's own #define and #undef, the latest first.
    if (file_macros != nullptr)
        for (std::size_t i = file_macros->size(); i-- > 0;)
            if ((*file_macros)[i].name == name) {
                value = (*file_macros)[i].value;
                return (*file_macros)[i].defined ? 1 : 0;
            }
    if (config == nullptr)
        return -1;
    const auto d = config->defined.find(name);
    if (d != config->defined.end()) {
        value = d->second;
        return 1;
    }
    if (config->undefined.count(name) != 0)
        return 0;
    // A kconfig configuration counts as complete for this prefix, so an option it doesn't list is
    // off rather than unknown.
    if (config->kconfig && name.compare(0, 7, "CONFIG_") == 0)
        return 0;
    return -1;
}

namespace {

// The number in v means something only while known is true; unknown results carry 0 there as
// filler.
struct value {
    bool known;
    long long v;
};

// Position and error state for one condition. The tokens and macros are held by reference and must
// outlive the parse. Once set, failed is never cleared, and it differs from an unknown value: it
// means the tokens don't form a readable condition.
struct parser {
    const std::vector<condition_token> &t;
    std::size_t at;
    const macro_view &macros;
    has_include_fn has_include;
    void *context;
    bool failed;
    int depth;
};

bool punct(const parser &p, const char *text) {
    return p.at < p.t.size() && p.t[p.at].kind == condition_token::PUNCT && p.t[p.at].text == text;
}

// Reads an integer with its u and l suffixes removed. Base 0 lets the prefix choose the radix:
// 10UL gives 10, 0x1F gives 31 and 010 gives 8. Anything left over, as in 1.5, makes it return
// false, and out must then be ignored.
bool number_of(const std::string &text, long long &out) {
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    std::string digits = text;
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' ||
                               digits.back() == 'l' || digits.back() == 'L'))
        digits.pop_back();
    char *end = nullptr;
    out = static_cast<long long>(std::strtoull(digits.c_str(), &end, 0));
    return end != nullptr && *end == '\0';
}

value expression(parser &p);

// A macro's value as #if reads it: a number, or a name to look up again.
value macro_value(parser &p, const std::string &name, int hops) {
    std::string text;
    const int known = p.macros.lookup(name, text);
    if (known == 0)
        return {true, 0};
    // The hop limit ends chains such as A defined as B and B as A, which would otherwise recurse
    // forever. They come out unknown.
    if (known < 0 || hops > 8)
        return {false, 0};
    long long n = 0;
    if (number_of(text, n))
        return {true, n};
    bool is_name = !text.empty() && !(text[0] >= '0' && text[0] <= '9');
    for (char c : text)
        is_name = is_name && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '_');
    if (is_name)
        return macro_value(p, text, hops + 1);
    // An empty value or an expression such as (1 + 2) ends here, because only a single number or
    // name is followed.
    return {false, 0};
}

// defined X, defined(X): 1, 0, or not known.
value defined_value(parser &p) {
    const bool paren = punct(p, "(");
    if (paren)
        ++p.at;
    if (p.at >= p.t.size() || p.t[p.at].kind != condition_token::NAME) {
        p.failed = true;
        return {false, 0};
    }
    std::string ignored;
    // The name is looked up but not expanded, so defined X is 1 even where X has the value 0.
    const int known = p.macros.lookup(p.t[p.at++].text, ignored);
    if (paren) {
        if (!punct(p, ")")) {
            p.failed = true;
            return {false, 0};
        }
        ++p.at;
    }
    return known < 0 ? value{false, 0} : value{true, known};
}

// Reads one operand and leaves p.at just after it. Unary operators recurse here rather than into
// binary, so they bind tighter than any binary operator: !A && B negates A alone.
value primary(parser &p) {
    if (p.at >= p.t.size()) {
        p.failed = true;
        return {false, 0};
    }
    if (punct(p, "(")) {
        ++p.at;
        const value v = expression(p);
        if (!punct(p, ")"))
            p.failed = true;
        else
            ++p.at;
        return v;
    }
    if (punct(p, "!") || punct(p, "~") || punct(p, "-") || punct(p, "+")) {
        const std::string op = p.t[p.at++].text;
        const value v = primary(p);
        if (!v.known)
            return v;
        return {true, op == "!" ? !v.v : op == "~" ? ~v.v : op == "-" ? -v.v : v.v};
    }
    // This reference stays good while p.at moves on, because the token vector is const and isn't
    // changed during the parse.
    const condition_token &tk = p.t[p.at];
    if (tk.kind == condition_token::NUMBER) {
        ++p.at;
        long long n = 0;
        return number_of(tk.text, n) ? value{true, n} : value{false, 0};
    }
    if (tk.kind != condition_token::NAME) {
        ++p.at;
        return {false, 0}; // a character literal: not read here
    }
    ++p.at;
    if (tk.text == "defined")
        return defined_value(p);
    if (tk.text == "__has_include" || tk.text == "__has_include_next") {
        if (!punct(p, "(")) {
            p.failed = true;
            return {false, 0};
        }
        ++p.at;
        int found = -1;
        if (p.at < p.t.size() && p.t[p.at].kind == condition_token::HEADER &&
            p.t[p.at].text.size() >= 2) {
            // The header token still has its delimiters: <a.h> is passed on as a.h with false, and
            // a quoted name with true.
            const std::string &h = p.t[p.at].text;
            found = p.has_include != nullptr
                        ? p.has_include(p.context, h.substr(1, h.size() - 2), h[0] == '"')
                        : -1;
        }
        while (p.at < p.t.size() && !punct(p, ")"))
            ++p.at;
        if (p.at < p.t.size())
            ++p.at;
        // For __has_include_next the callback's answer is dropped and the value is unknown, but
        // its tokens are consumed all the same.
        return found < 0 || tk.text != "__has_include" ? value{false, 0} : value{true, found};
    }
    // The kernel's IS_ENABLED(CONFIG_X) family, which its kconfig.h makes
    // of X and X_MODULE.
    if ((tk.text == "IS_ENABLED" || tk.text == "IS_BUILTIN" || tk.text == "IS_MODULE" ||
         tk.text == "IS_REACHABLE") &&
        punct(p, "(") && p.at + 2 < p.t.size() && p.t[p.at + 1].kind == condition_token::NAME &&
        p.t[p.at + 2].kind == condition_token::PUNCT && p.t[p.at + 2].text == ")") {
        const std::string name = p.t[p.at + 1].text;
        p.at += 3;
        std::string ignored;
        const int builtin = p.macros.lookup(name, ignored);
        const int module = p.macros.lookup(name + "_MODULE", ignored);
        if (tk.text == "IS_BUILTIN")
            return builtin < 0 ? value{false, 0} : value{true, builtin};
        if (tk.text == "IS_MODULE")
            return module < 0 ? value{false, 0} : value{true, module};
        // One definite yes is enough, even if the other lookup is unknown. A 0 needs both to be
        // known undefined: 0 and -1 together stay unknown.
        if (builtin == 1 || module == 1)
            return {true, 1};
        return builtin == 0 && module == 0 ? value{true, 0} : value{false, 0};
    }
    if (punct(p, "(")) {
        // Another function-like macro: its value is not read here.
        int depth = 0;
        // Counts nested parentheses to find the matching one, so the parse can go on after the
        // call: F(1, (2)) || 1 still comes out as 1.
        for (; p.at < p.t.size(); ++p.at) {
            if (punct(p, "("))
                ++depth;
            else if (punct(p, ")") && --depth == 0) {
                ++p.at;
                break;
            }
        }
        return {false, 0};
    }
    return macro_value(p, tk.text, 0);
}

// Higher levels bind tighter. The 0 for other punctuation, such as ) ? and :, is what ends the
// loop in binary.
int precedence(const std::string &op) {
    static const struct {
        const char *op;
        int level;
    } table[] = {{"*", 10}, {"/", 10}, {"%", 10}, {"+", 9},  {"-", 9},  {"<<", 8},
                 {">>", 8}, {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"==", 6},
                 {"!=", 6}, {"&", 5},  {"^", 4},  {"|", 3},  {"&&", 2}, {"||", 1}};
    for (const auto &e : table)
        if (op == e.op)
            return e.level;
    return 0;
}

// Combines two operands that may be unknown. && and || can be settled by one side alone: unknown
// && 0 is 0 and unknown || 1 is 1, while unknown && 1 stays unknown. Every other operator needs
// both sides.
value apply(const std::string &op, value a, value b) {
    if (op == "&&") {
        if ((a.known && a.v == 0) || (b.known && b.v == 0))
            return {true, 0};
        return a.known && b.known ? value{true, 1} : value{false, 0};
    }
    if (op == "||") {
        if ((a.known && a.v != 0) || (b.known && b.v != 0))
            return {true, 1};
        return a.known && b.known ? value{true, 0} : value{false, 0};
    }
    if (!a.known || !b.known)
        return {false, 0};
    const long long x = a.v, y = b.v;
    if ((op == "/" || op == "%") && y == 0)
        return {false, 0};
    // Multiplication, addition, subtraction and left shift go through unsigned so that overflow
    // wraps instead of being undefined behaviour.
    if (op == "*")
        return {true, static_cast<long long>(static_cast<unsigned long long>(x) *
                                             static_cast<unsigned long long>(y))};
    if (op == "/")
        return {true, x / y};
    if (op == "%")
        return {true, x % y};
    if (op == "+")
        return {true, static_cast<long long>(static_cast<unsigned long long>(x) +
                                             static_cast<unsigned long long>(y))};
    if (op == "-")
        return {true, static_cast<long long>(static_cast<unsigned long long>(x) -
                                             static_cast<unsigned long long>(y))};
    // Shifting a 64-bit value by a negative count or by 64 or more is undefined in C++, so such
    // counts give unknown.
    if (op == "<<")
        return y >= 0 && y < 64
                   ? value{true, static_cast<long long>(static_cast<unsigned long long>(x) << y)}
                   : value{false, 0};
    if (op == ">>")
        return y >= 0 && y < 64 ? value{true, x >> y} : value{false, 0};
    if (op == "<")
        return {true, x < y};
    if (op == ">")
        return {true, x > y};
    if (op == "<=")
        return {true, x <= y};
    if (op == ">=")
        return {true, x >= y};
    if (op == "==")
        return {true, x == y};
    if (op == "!=")
        return {true, x != y};
    if (op == "&")
        return {true, x & y};
    if (op == "^")
        return {true, x ^ y};
    // Only | is left, since binary passes on just the operators that precedence lists.
    return {true, x | y};
}

// Precedence climbing: takes operators of level least or higher. In 1 + 2 * 3 the right side of +
// is read with least 10, so it takes in 2 * 3 and the sum is 7.
value binary(parser &p, int least) {
    value left = primary(p);
    while (!p.failed && p.at < p.t.size() && p.t[p.at].kind == condition_token::PUNCT) {
        const std::string op = p.t[p.at].text;
        const int level = precedence(op);
        if (level == 0 || level < least)
            break;
        ++p.at;
        // Asking for level + 1 makes equal operators group to the left: 10 - 3 - 2 is 7 - 2, which
        // is 5.
        const value right = binary(p, level + 1);
        left = apply(op, left, right);
    }
    return left;
}

value expression(parser &p) {
    // Bounds the recursion through parentheses and ?: arms. Error returns leave depth raised,
    // which does no harm because failed already decides the outcome.
    if (++p.depth > 200) {
        p.failed = true;
        return {false, 0};
    }
    const value c = binary(p, 1);
    if (punct(p, "?")) {
        ++p.at;
        const value a = expression(p);
        if (!punct(p, ":")) {
            p.failed = true;
            return {false, 0};
        }
        ++p.at;
        // Both arms are parsed whatever the condition says, as their tokens must be consumed. With
        // an unknown condition, equal known arms still give an answer: X ? 1 : 1 is 1.
        const value b = expression(p);
        --p.depth;
        if (!c.known)
            return a.known && b.known && a.v == b.v ? a : value{false, 0};
        return c.v != 0 ? a : b;
    }
    --p.depth;
    return c;
}

} // namespace

int decide_condition(const std::vector<condition_token> &tokens, const macro_view &macros,
                     has_include_fn has_include, void *context) {
    parser p{tokens, 0, macros, has_include, context, false, 0};
    const value v = expression(p);
    // Leftover tokens, as in 1 2, mean the condition wasn't understood as a whole, so the value
    // read so far isn't used. An empty token list fails in primary and gives -1 too.
    if (p.failed || p.at != tokens.size() || !v.known)
        return -1;
    return v.v != 0 ? 1 : 0;
}

} // namespace morvel
