/*
 * Turns a token list into definitions, name uses, includes, dead line ranges and type hints for
 * member accesses. read_names splits the tokens into directives and code and replays both in file
 * order: read_directive updates the conditions and may swap the brace stack, while feed hands one
 * code token to the frame on top. A declaration gathers in that frame until ';' leads to
 * read_declaration or '{' to open_brace; in a function, feed_in_function links names to locals
 * instead. They share one reader and two index spaces: a code index k must go through r.code[k]
 * before it can index out.tokens, out.lines or out.uses.
 */
#include "site/read_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

// A reader of declarations at file scope over exact tokens: it keeps a
// stack of what each brace opened, collects each declaration's tokens up
// to its ';' or '{', and decides there what they define. Inside a function
// it only follows the locals. Where #if branches would leave the braces
// unbalanced, each branch starts from the stack the #if saw, and the first
// branch's stack goes on after #endif.

namespace morvel {

namespace {

// Too large to be a code index, so it can stand among real indices in a declaration. It doubles as
// "no name found" in the results of the searches below, and has to be ruled out before tok() is
// called.
constexpr std::size_t body_marker = static_cast<std::size_t>(-1);

// The kind of the top frame decides what feed does with a token: file, namespace, extern and class
// frames gather declarations, an enum frame picks out enumerators, a function frame and the blocks
// in it follow locals, and the rest merely match braces.
enum frame_kind : unsigned char {
    FRAME_FILE,
    FRAME_NAMESPACE,
    FRAME_EXTERN,
    FRAME_CLASS,
    FRAME_ENUM,
    FRAME_FUNCTION,
    FRAME_BLOCK, // braces inside a function, or of an unknown kind
    FRAME_INIT,  // an initializer's braces at file scope
};

// Blocks add to the list of their function's frame, and the searches run from its end, so the
// newest declaration of a name wins.
struct local_name {
    std::string name;
    std::uint32_t line;
    std::string type; // its tag or typedef name, where the declaration tells
};

// One open brace, or the file itself at the bottom. Frames are copied whole when a #if saves the
// stack, so they hold indices and strings and no pointers into one another.
struct frame {
    frame_kind kind;
    std::string owner;             // the class, enum or namespace
    std::vector<std::size_t> decl; // code indices; body_marker for a body in it
    // Depth of open '(' and '['. A ';' ends a declaration and a ',' separates enumerators just
    // where this is 0.
    int paren;
    bool enum_name_next;            // in an enum: an enumerator may come
    std::vector<local_name> locals; // a function's
};

// The whole stacks are kept, not their depths, because a half-read declaration in decl must also
// come back when the next branch starts.
struct branch {
    std::vector<frame> at_if;
    std::vector<frame> after_first;
    bool had_else;
};

// One #if's state: whether its branch now is live (1), dead (0) or not
// known (-1, and live), and what its branches so far were.
struct condition_frame {
    int state;
    // Once a branch is known to be taken, the later ones of the same #if are dead whatever their
    // conditions say.
    bool any_true;
    // After an undecided branch, a later true condition proves nothing, since the undecided one
    // may be the one taken.
    bool any_unknown;
    // Copied from the reader when the #if opens. It carries the outer regions' deadness inward, so
    // that looking at the innermost frame is enough.
    bool parent_dead;
};

// The state of one run. read_names fills it by position in braces, so a field added or moved here
// must be added or moved there too.
struct reader {
    const unsigned char *source;
    bool c_rules;
    file_names &out;
    // May be null: then no region is dead and no definer rule applies.
    condition_context *conditions;
    std::vector<condition_frame> open_conditions;
    // The #define and #undef of live regions in file order, for the conditions that come after
    // them.
    std::vector<file_macro> file_macros;
    // Dead code is still read in full, and its definitions carry this flag.
    bool dead;
    std::uint32_t dead_from;       // the first line of the dead region open
    std::vector<std::size_t> code; // tokens of the code: no comment, no directive
    std::vector<frame> stack;
    std::vector<branch> branches;
    // The next token may begin a local declaration or a label. It holds for one token:
    // feed_in_function clears it before it looks at the token.
    bool statement_start;
    // The token before was goto, so the name that comes is looked up as a label.
    bool goto_next;
};

// Has no bounds check, unlike the is_ functions below, which test k first.
const morvel_token &tok(const reader &r, std::size_t k) { return r.out.tokens[r.code[k]]; }

// The length is compared first, so "<" does not match the token "<<" and memcmp stays within the
// token.
bool text_is(const reader &r, const morvel_token &t, const char *text) {
    const std::size_t n = std::strlen(text);
    return t.length == n && std::memcmp(r.source + t.start, text, n) == 0;
}

// False past the end, so callers look ahead with k + 1 freely. Looking back from 0 also works: k -
// 1 wraps to the largest value and fails the same test.
bool is_punct(const reader &r, std::size_t k, const char *text) {
    return k < r.code.size() && tok(r, k).kind == MORVEL_PUNCTUATION && text_is(r, tok(r, k), text);
}

bool is_keyword(const reader &r, std::size_t k, const char *text) {
    return k < r.code.size() && tok(r, k).kind == MORVEL_KEYWORD && text_is(r, tok(r, k), text);
}

bool is_name(const reader &r, std::size_t k) {
    return k < r.code.size() && tok(r, k).kind == MORVEL_NAME;
}

// An enum counts as a class key here; callers that must tell it apart test for the keyword again.
bool is_class_key(const reader &r, std::size_t k) {
    return is_keyword(r, k, "struct") || is_keyword(r, k, "union") || is_keyword(r, k, "enum") ||
           is_keyword(r, k, "class");
}

// Names that take a parenthesised argument and declare nothing.
constexpr const char *attribute_names[] = {
    "__attribute__", "__attribute", "__declspec", "alignas", "_Alignas", "__typeof__", "__typeof",
    "typeof",        "decltype",    "asm",        "__asm__", "__asm",    "_Pragma",    "__aligned",
    "__section",     "__printf",    "__scanf",    "__alias", "__cold",   "__weak",     "noexcept",
    "sizeof",        "_Alignof",    "alignof",    "throw"};

// Both kinds are accepted because a word such as alignas is a keyword in C++ but is turned into a
// name by read_names under C rules.
bool is_attribute_name(const reader &r, std::size_t k) {
    if (k >= r.code.size() || (tok(r, k).kind != MORVEL_NAME && tok(r, k).kind != MORVEL_KEYWORD))
        return false;
    for (const char *name : attribute_names)
        if (text_is(r, tok(r, k), name))
            return true;
    return false;
}

// Keywords that may start or continue the type of a declaration.
constexpr const char *type_keywords[] = {
    "void",      "char",     "short",      "int",          "long",         "float",
    "double",    "signed",   "unsigned",   "_Bool",        "bool",         "_Complex",
    "const",     "volatile", "restrict",   "__restrict",   "_Atomic",      "static",
    "register",  "extern",   "inline",     "auto",         "thread_local", "_Thread_local",
    "constexpr", "typename", "wchar_t",    "char8_t",      "char16_t",     "char32_t",
    "struct",    "union",    "enum",       "class",        "mutable",      "__int128",
    "_BitInt",   "__inline", "__inline__", "__volatile__", "__const",      "__signed__",
    "consteval", "constinit"};

// Takes keywords alone. Under C rules bool and constexpr have become names by now, so "bool x;" is
// recognized as a name followed by a name, like a typedef's use.
bool is_type_keyword(const reader &r, std::size_t k) {
    if (k >= r.code.size() || tok(r, k).kind != MORVEL_KEYWORD)
        return false;
    for (const char *name : type_keywords)
        if (text_is(r, tok(r, k), name))
            return true;
    return false;
}

std::string text_of(const reader &r, std::size_t k) { return token_text(r.source, tok(r, k)); }

std::uint32_t line_of(const reader &r, std::size_t k) { return r.out.lines[r.code[k]]; }

// Gives a reference, so that a later and better-informed step can overwrite the role that feed
// gave first.
name_use &use_of(reader &r, std::size_t k) { return r.out.uses[r.code[k]]; }

// Takes a code index but stores the token index. The entry goes to the back of the list, where
// callers then fill in its spelling or type, so nothing may be defined between the two steps.
void define(reader &r, std::size_t k, def_kind kind, const std::string &owner,
            bool is_static = false) {
    r.out.definitions.push_back(
        {r.code[k], std::string(), kind, is_static, r.dead, owner, std::string(), line_of(r, k)});
    use_of(r, k) = {USE_DEF, 0};
}

// The use keeps the line of the declaration, which later uses of the same local copy. With null
// locals the token is marked and nothing is remembered.
void declare_local(reader &r, std::size_t k, std::vector<local_name> *locals,
                   const std::string &type = std::string()) {
    use_of(r, k) = {USE_LOCAL_DECLARED, line_of(r, k)};
    if (locals != nullptr)
        locals->push_back({text_of(r, k), line_of(r, k), type});
}

// The type that code indices [a, b) give a declarator after them: the tag
// after struct, union, enum or class, or else the first name that is no
// attribute: a typedef's.
std::string type_in(const reader &r, const std::vector<std::size_t> &d, std::size_t a,
                    std::size_t b) {
    std::string named;
    for (std::size_t i = a; i < b && i < d.size(); ++i) {
        if (d[i] == static_cast<std::size_t>(-1))
            continue;
        // A tag wins over a plain name even when it comes later: "EXPORT struct foo *p" first
        // notes EXPORT, then returns foo. "unsigned long n" has neither and gives an empty string.
        if (is_class_key(r, d[i]) && i + 1 < b && d[i + 1] != static_cast<std::size_t>(-1) &&
            is_name(r, d[i + 1]))
            return text_of(r, d[i + 1]);
        if (named.empty() && is_name(r, d[i]) && !is_attribute_name(r, d[i]) &&
            text_of(r, d[i]).compare(0, 2, "__") != 0)
            named = text_of(r, d[i]);
    }
    return named;
}

// The index after the group that opens at k ('(' '[' '{' or '<'), within end.
std::size_t after_group(const reader &r, std::size_t k, std::size_t end) {
    // The bracket kinds share one count: for "(a[1])" it goes 1, 2, 1, 0, and the index after the
    // last ')' comes back. A group that is not closed gives end.
    int depth = 0;
    for (; k < end; ++k) {
        const morvel_token &t = tok(r, k);
        if (t.kind != MORVEL_PUNCTUATION)
            continue;
        if (text_is(r, t, "(") || text_is(r, t, "[") || text_is(r, t, "{"))
            ++depth;
        else if (text_is(r, t, ")") || text_is(r, t, "]") || text_is(r, t, "}"))
            --depth;
        if (depth <= 0)
            return k + 1;
    }
    return end;
}

// A declaration's tokens, indices into the code, with body markers.
struct decl_view {
    // The view holds references. Clearing the frame's decl empties it, and pushing a frame can
    // move the stack and leave it dangling, so it must not be used after push.
    const reader &r;
    const std::vector<std::size_t> &d;
    // False for a body marker, past the end, and for an index that wrapped below 0. The other
    // tests here share these rules, which lets the searches look around without checks of their
    // own.
    bool punct(std::size_t i, const char *text) const {
        return i < d.size() && d[i] != body_marker && is_punct(r, d[i], text);
    }
    bool keyword(std::size_t i, const char *text) const {
        return i < d.size() && d[i] != body_marker && is_keyword(r, d[i], text);
    }
    bool name(std::size_t i) const {
        return i < d.size() && d[i] != body_marker && is_name(r, d[i]);
    }
    bool body(std::size_t i) const { return i < d.size() && d[i] == body_marker; }
    bool class_key(std::size_t i) const {
        return i < d.size() && d[i] != body_marker && is_class_key(r, d[i]);
    }
    bool attribute(std::size_t i) const {
        return i < d.size() && d[i] != body_marker && is_attribute_name(r, d[i]);
    }
    bool opens(std::size_t i) const { return punct(i, "(") || punct(i, "[") || punct(i, "{"); }
    bool closes(std::size_t i) const { return punct(i, ")") || punct(i, "]") || punct(i, "}"); }
    // The index after the group opening at i.
    std::size_t after(std::size_t i) const {
        // For a token that opens nothing the result is i + 1, and for an unclosed group the size
        // of the declaration. Callers subtract 1 to stand on the closing bracket and let their
        // loop step past it.
        int depth = 0;
        for (; i < d.size(); ++i) {
            if (opens(i))
                ++depth;
            else if (closes(i))
                --depth;
            if (depth <= 0)
                return i + 1;
        }
        return d.size();
    }
    // Whether what stands at i can end the type before a declarator.
    bool type_before(std::size_t i) const {
        if (i >= d.size())
            return false;
        // A body ends a type as a name does: in "struct s {...} v;" the marker stands right before
        // v.
        if (d[i] == body_marker)
            return true;
        const morvel_token &t = tok(r, d[i]);
        if (t.kind == MORVEL_KEYWORD || t.kind == MORVEL_NAME)
            return true;
        return punct(i, "*") || punct(i, "&") || punct(i, "&&") || punct(i, ">") || punct(i, ")") ||
               punct(i, "]");
    }
};

// After "template <...>", and past a leading extern "C".
std::size_t declaration_start(const decl_view &v) {
    std::size_t s = 0;
    // Handles several template heads in a row. In "template <class T = A<int>> struct s" the depth
    // goes 1, 2 and, with ">>" counted as two, 0, so the declaration starts at struct.
    while (v.keyword(s, "template") && v.punct(s + 1, "<")) {
        int depth = 0;
        std::size_t i = s + 1;
        for (; i < v.d.size(); ++i) {
            if (v.punct(i, "<"))
                ++depth;
            else if (v.punct(i, ">"))
                --depth;
            else if (v.punct(i, ">>"))
                depth -= 2;
            if (depth <= 0)
                break;
        }
        // If the angle brackets do not close, this lies past the end, so callers compare with the
        // size before they read.
        s = i + 1;
    }
    return s;
}

// The name that a function declarator declares, its parameters' group and
// the class it is qualified by; npos where none.
struct function_declarator {
    // These are positions in the declaration, not code indices: v.d[f.name] gives the code index.
    std::size_t name = body_marker;
    std::size_t params = 0;
    std::size_t owner = body_marker;
};

// Looks for a '(' with a name right before it and accepts that name if it is qualified, is the
// constructor of class_name, or follows something that can end a type. In "static int f(int a)"
// the '(' is at 3, f at 2 and int at 1, so f is found.
function_declarator find_function(const decl_view &v, std::size_t s,
                                  const std::string &class_name) {
    function_declarator f;
    for (std::size_t i = s; i < v.d.size();) {
        // What follows is an initializer, and a call in it must not be taken for a declarator:
        // "int x = f(1);" declares no f.
        if (v.punct(i, "=") || v.punct(i, ";"))
            break;
        if (v.punct(i, "(")) {
            if (i > s && v.name(i - 1) && !v.attribute(i - 1)) {
                // The shortest qualified form is A, ::, f and '(', which puts the class three
                // places before the parenthesis.
                if (i >= s + 3 && v.punct(i - 2, "::")) {
                    // A::f, or A<T>::f: the class is the name before.
                    std::size_t j = i - 3;
                    // Walks back from '>' to the '<' that matches it, then one step more to the
                    // template's name: for A<T>::f the depth is 1 at '>', 0 at '<', and j ends on
                    // A.
                    if (v.punct(j, ">")) {
                        int depth = 0;
                        for (; j > s; --j) {
                            depth += v.punct(j, ">") ? 1 : v.punct(j, "<") ? -1 : 0;
                            if (depth == 0)
                                break;
                        }
                        --j;
                    }
                    if (v.name(j)) {
                        f.name = i - 1;
                        f.params = i;
                        f.owner = j;
                        return f;
                    }
                }
                // A constructor has no type before it, so it has to be the first token and equal
                // the class name. A macro's use such as "NAME(x)" at the start is therefore not
                // taken for a function.
                if (i == s + 1 && !class_name.empty() && text_of(v.r, v.d[i - 1]) == class_name) {
                    f.name = i - 1; // a constructor
                    f.params = i;
                    return f;
                }
                if (i >= s + 2 && v.type_before(i - 2) && !v.punct(i - 2, ".") &&
                    !v.punct(i - 2, "->")) {
                    f.name = i - 1;
                    f.params = i;
                    return f;
                }
            } else if (i > s && v.punct(i - 1, ")")) {
                break; // a declarator in parentheses: a pointer to a function
            }
            // The whole group is stepped over, so parentheses in the arguments of an attribute or
            // macro before the name are not examined as parameters.
            i = v.after(i);
            continue;
        }
        if (v.opens(i)) {
            i = v.after(i);
            continue;
        }
        ++i;
    }
    return f;
}

// The name each parameter of the group at p declares, as locals (or as
// nothing, for a prototype's).
void read_parameters(reader &r, const decl_view &v, std::size_t p,
                     std::vector<local_name> *locals) {
    // The index of the closing parenthesis. Each round of the loop below handles one parameter,
    // from a to the comma or this end.
    const std::size_t end = v.after(p) - 1;
    std::size_t a = p + 1;
    while (a < end) {
        std::size_t b = a;
        std::size_t pick = body_marker;
        for (; b < end && !v.punct(b, ","); ++b) {
            if (v.punct(b, "(")) {
                // (*name): the name inside.
                const std::size_t close = v.after(b) - 1;
                // For "int (*cb)(int n)" the pick is cb; the second group does not start with a
                // pointer sign, so it is stepped over and n does not replace cb.
                if (v.punct(b + 1, "*") || v.punct(b + 1, "&") || v.punct(b + 1, "^"))
                    for (std::size_t k = b + 1; k < close; ++k)
                        if (v.name(k))
                            pick = k;
                b = close;
                continue;
            }
            if (v.opens(b)) {
                b = v.after(b) - 1;
                continue;
            }
            // A lone name is a type: "foo_t" has nothing before it and "struct foo" has a class
            // key there, so neither gives a parameter. In "struct foo *p" the '*' before p lets it
            // through.
            if (v.name(b) && b > a && v.type_before(b - 1) && !v.class_key(b - 1) &&
                !v.attribute(b) && !v.punct(b - 1, "::") && !v.punct(b + 1, "::"))
                pick = b;
        }
        // A definition's parameters become locals of the body about to open. In a prototype the
        // names have no body to be used in, so the plain role they got from feed is taken away and
        // they link to nothing.
        if (pick != body_marker) {
            if (locals != nullptr)
                declare_local(r, v.d[pick], locals, type_in(r, v.d, a, pick));
            else
                use_of(r, v.d[pick]) = {USE_NONE, 0};
        }
        a = b + 1;
    }
}

// The name a declarator in [a, b) declares: the last name in it before its
// initializer or bit-field width; after it, names of two underscores are
// attributes (int x __read_mostly), except in a typedef.
std::size_t declarator_name(const decl_view &v, std::size_t a, std::size_t b, bool first,
                            bool is_typedef) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = a; i < b; ++i) {
        if (v.punct(i, "=") || v.punct(i, ":"))
            break;
        // Steps over the attribute with its arguments: in "int x __aligned(N)" neither __aligned
        // nor N becomes a candidate.
        if (v.attribute(i) && v.punct(i + 1, "(")) {
            i = v.after(i + 1) - 1;
            continue;
        }
        if (v.punct(i, "(")) {
            const std::size_t close = v.after(i) - 1;
            // (name)(...): a declarator in parentheses, typedef u32 (fn_t)(int).
            if (close == i + 2 && v.name(i + 1) && v.punct(close + 1, "("))
                return i + 1;
            // In "int (*fp)(int)" the last name inside the first group is fp. It is returned at
            // once, because the pointer sign already shows that this is a declarator.
            if (v.punct(i + 1, "*") || v.punct(i + 1, "&") || v.punct(i + 1, "^")) {
                std::size_t inner = body_marker;
                for (std::size_t k = i + 1; k < close; ++k)
                    if (v.name(k))
                        inner = k;
                if (inner != body_marker)
                    return inner;
            }
            // With a name already found, this parenthesis starts parameters: "typedef int
            // fn_t(int)" stops here with fn_t, and names inside the group cannot displace it.
            if (!candidates.empty())
                break; // the parameters of a function declarator
            i = close;
            continue;
        }
        if (v.opens(i)) {
            i = v.after(i) - 1;
            continue;
        }
        // Tags, qualifiers and members are left out, so "struct foo;" has no candidate and defines
        // nothing.
        if (v.name(i) && !(i > a && v.class_key(i - 1)) && !v.punct(i + 1, "::") &&
            !(i > a && (v.punct(i - 1, "::") || v.punct(i - 1, ".") || v.punct(i - 1, "->"))))
            candidates.push_back(i);
    }
    if (candidates.empty())
        return body_marker;
    std::size_t c = candidates.size() - 1;
    // In "int x __read_mostly" the candidates are at 1 and 2; the last starts with two underscores
    // and x follows a type, so c steps back to x. In "foo_t __x" the candidate before is at the
    // very start, with no type ahead of it, so __x stays.
    while (!is_typedef && c > 0 && text_of(v.r, v.d[candidates[c]]).compare(0, 2, "__") == 0 &&
           candidates[c - 1] > a && v.type_before(candidates[c - 1] - 1))
        --c;
    const std::size_t pick = candidates[c];
    // The first declarator must have a type before it, so a lone "foo;" declares nothing. Later
    // ones, as b in "int a, b", stand alone and share the first one's type.
    if (!first || (pick > a && v.type_before(pick - 1)))
        return pick;
    return body_marker;
}

// Bodies are single markers in a declaration, so a static or extern inside braces is not found
// here.
bool has_keyword(const decl_view &v, std::size_t s, const char *keyword) {
    for (std::size_t i = s; i < v.d.size(); ++i)
        if (v.keyword(i, keyword))
            return true;
    return false;
}

// A definer macro's use in the declaration: its definition made, and true.
bool apply_rules(reader &r, const decl_view &v, const std::string &owner) {
    // Without rules the declaration is left to the ordinary reading.
    if (r.conditions == nullptr || r.conditions->rules == nullptr)
        return false;
    for (std::size_t i = 0; i + 1 < v.d.size(); ++i) {
        if (!v.name(i) || !v.punct(i + 1, "("))
            continue;
        const std::string macro = text_of(r, v.d[i]);
        for (const definer_rule &rule : *r.conditions->rules) {
            // A rule with digits matches its macro followed by one digit or more: SYSCALL_DEFINE
            // matches SYSCALL_DEFINE3 but not itself. Other rules need the exact name.
            if (rule.digits ? !(macro.size() > rule.macro.size() &&
                                macro.compare(0, rule.macro.size(), rule.macro) == 0 &&
                                macro.find_first_not_of("0123456789", rule.macro.size()) ==
                                    std::string::npos)
                            : macro != rule.macro)
                continue;
            // The argument at the rule's place: its last name.
            const std::size_t close = v.after(i + 1) - 1;
            // Arguments count from 0, and commas inside nested groups are not counted. For param
            // 0, "SYSCALL_DEFINE3(read, ...)" picks read.
            std::size_t arg = 0, pick = body_marker;
            for (std::size_t k = i + 2; k < close; ++k) {
                if (v.punct(k, ",")) {
                    ++arg;
                    continue;
                }
                if (v.opens(k)) {
                    k = v.after(k) - 1;
                    continue;
                }
                if (arg == rule.param && v.name(k))
                    pick = k;
            }
            if (pick == body_marker)
                return false;
            define(r, v.d[pick], rule.kind, owner);
            // The name that the macro builds differs from what the source shows: with prefix
            // "sys_", empty suffix and argument read, the spelling is sys_read. The definition
            // still points at the argument's token.
            r.out.definitions.back().spelling = rule.prefix + text_of(r, v.d[pick]) + rule.suffix;
            return true;
        }
        // Jumps over the arguments of a macro that no rule knows, so a macro used inside them
        // cannot define anything.
        i = v.after(i + 1) - 1;
    }
    return false;
}

// A declaration that ';' ends: what each of its declarators defines.
void read_declaration(reader &r, frame &f) {
    const decl_view v{r, f.decl};
    // The rules come first, because a definer macro's use can look like a prototype and would then
    // be defined under the wrong name.
    if (apply_rules(r, v, f.owner))
        return;
    std::size_t s = declaration_start(v);
    if (s >= v.d.size() || v.keyword(s, "friend") || v.keyword(s, "static_assert") ||
        v.keyword(s, "_Static_assert") || v.keyword(s, "return"))
        return;
    if (v.keyword(s, "using")) {
        // Just the alias form defines a name. "using a::b;" and "using namespace a;" have no '='
        // in third place and end here.
        if (v.name(s + 1) && v.punct(s + 2, "="))
            define(r, v.d[s + 1], DEF_TYPEDEF, f.owner);
        return;
    }
    if (v.keyword(s, "namespace")) {
        if (v.name(s + 1))
            define(r, v.d[s + 1], DEF_NAMESPACE, f.owner);
        return;
    }
    const bool is_typedef = has_keyword(v, s, "typedef");
    const bool is_extern = has_keyword(v, s, "extern");
    // Inside a class, static says nothing about linkage, so the flag is left unset for members.
    const bool is_static = f.kind != FRAME_CLASS && has_keyword(v, s, "static");
    // The order matters: a typedef inside a class is a typedef, not a member, and extern counts
    // just outside classes, where it makes a prototype.
    const def_kind kind = is_typedef              ? DEF_TYPEDEF
                          : f.kind == FRAME_CLASS ? DEF_MEMBER
                          : is_extern             ? DEF_PROTOTYPE
                                                  : DEF_VARIABLE;
    bool first = true;
    for (std::size_t a = s; a < v.d.size();) {
        // One declarator: to the next ',' outside groups and initializers.
        std::size_t b = a;
        // Commas inside brackets do not separate: in "int a[] = {1, 2}, b" the braces are already
        // one marker, and a call's arguments are stepped over here.
        for (; b < v.d.size() && !v.punct(b, ","); ++b)
            if (v.opens(b))
                b = v.after(b) - 1;
        if (first && !is_typedef) {
            const function_declarator fn =
                find_function(v, a, f.kind == FRAME_CLASS ? f.owner : std::string());
            // find_function searches to the declaration's end, so its find may belong to a later
            // declarator. In "int a, *f(int)" it returns f at 4 while b is 2, and a is then read
            // as a variable first.
            if (fn.name != body_marker && fn.name < b) {
                const def_kind k = f.kind == FRAME_CLASS ? DEF_MEMBER : DEF_PROTOTYPE;
                define(r, v.d[fn.name], k,
                       fn.owner != body_marker ? text_of(r, v.d[fn.owner]) : f.owner, is_static);
                read_parameters(r, v, fn.params, nullptr);
                first = false;
                a = b + 1;
                continue;
            }
        }
        const std::size_t name = declarator_name(v, a, b, first, is_typedef);
        if (name != body_marker) {
            // Catches the functions among later declarators: f in "int a, *f(int)" comes here with
            // '(' after its name and becomes a prototype.
            if (v.punct(name + 1, "(") && !is_typedef)
                define(r, v.d[name], f.kind == FRAME_CLASS ? DEF_MEMBER : DEF_PROTOTYPE, f.owner,
                       is_static);
            else {
                define(r, v.d[name], kind, f.owner, is_static);
                // The type is read from the declaration's start, not from this declarator's, so
                // both a and b in "foo_t *a, *b" get foo_t.
                r.out.definitions.back().type = type_in(r, v.d, s, name);
            }
        }
        first = false;
        a = b + 1;
    }
}

// The tag that a class head defines, if the declaration so far is one:
// class-key, attributes, a name, and a base clause or nothing.
bool class_head(const decl_view &v, std::size_t s, std::size_t &key, std::size_t &name) {
    // Tries the class keys in turn. "struct foo *f(struct bar *b)" fails at the '*' after foo and
    // again at the one after bar, so a function that returns or takes a struct is not mistaken for
    // its definition.
    for (std::size_t i = s; i < v.d.size(); ++i) {
        if (!v.class_key(i))
            continue;
        key = i;
        name = body_marker;
        std::size_t k = i + 1;
        if (v.keyword(i, "enum") && (v.keyword(k, "class") || v.keyword(k, "struct")))
            ++k;
        bool head = true;
        for (; k < v.d.size(); ++k) {
            // A base list or an enum's underlying type begins here; the name is settled and what
            // follows must not replace it.
            if (v.punct(k, ":"))
                break;
            if (v.attribute(k) && v.punct(k + 1, "(")) {
                k = v.after(k + 1) - 1;
                continue;
            }
            if (v.punct(k, "[") && v.punct(k + 1, "[")) {
                k = v.after(k) - 1;
                continue;
            }
            // The last name wins, so "struct __packed foo" gives foo. A name with '(' after it
            // falls through and ends the head, as the f of "struct foo f(void)" does.
            if (v.name(k) && !v.punct(k + 1, "(")) {
                name = k;
                continue;
            }
            if (v.punct(k, "::") || v.keyword(k, "final"))
                continue;
            head = false;
            break;
        }
        if (head)
            return true;
    }
    return false;
}

// Growing the stack can move its frames, so a frame reference or a decl_view made before this call
// must not be used after it. The owner is taken by value for that reason too.
void push(reader &r, frame_kind kind, std::string owner) {
    frame f;
    f.kind = kind;
    f.owner = std::move(owner);
    f.paren = 0;
    f.enum_name_next = kind == FRAME_ENUM;
    r.stack.push_back(std::move(f));
}

// '{' ends the declaration so far: what it opens.
void open_brace(reader &r) {
    // Tries a namespace, a linkage block, a class or enum head and an initializer, in that order.
    // What is left opens a function frame even if no name was found, so that its braces still
    // match and its locals are followed.
    frame &f = r.stack.back();
    const decl_view v{r, f.decl};
    std::size_t s = declaration_start(v);
    // A macro's use with no ';' before it (a pragma's wrapper) is no part
    // of a namespace's head.
    for (std::size_t i = s; i < v.d.size(); ++i)
        if (v.keyword(i, "namespace")) {
            s = i;
            break;
        } else if (v.opens(i)) {
            i = v.after(i) - 1;
        }
    if (v.keyword(s, "namespace")) {
        // In "namespace a::b {" both names are defined, and the last becomes the owner of what is
        // inside. An unnamed namespace gives an empty owner.
        std::string name;
        for (std::size_t i = s + 1; i < v.d.size(); ++i)
            if (v.name(i)) {
                define(r, v.d[i], DEF_NAMESPACE, f.owner);
                name = text_of(r, v.d[i]);
            }
        f.decl.clear();
        push(r, FRAME_NAMESPACE, name);
        return;
    }
    // The string must be the last token before the brace: in extern "C" int f() { the brace opens
    // a function, not a linkage block.
    if (v.keyword(s, "extern") && s + 1 < v.d.size() && v.d[s + 1] != body_marker &&
        tok(r, v.d[s + 1]).kind == MORVEL_STRING && s + 2 == v.d.size()) {
        f.decl.clear();
        push(r, FRAME_EXTERN, f.owner);
        return;
    }
    std::size_t key = 0, name = body_marker;
    if (class_head(v, s, key, name)) {
        // Members of an unnamed struct or union inside a class belong to that class: in "struct a
        // { union { int x; }; };" the owner of x is a.
        std::string owner = f.kind == FRAME_CLASS ? f.owner : std::string();
        if (name != body_marker) {
            define(r, v.d[name], DEF_TAG, f.owner);
            owner = text_of(r, v.d[name]);
        }
        // Keeps the declaration open with the body as one marker, so that "struct s {...} v;"
        // still defines v at the ';'. It must precede push, which may move f.
        f.decl.push_back(body_marker);
        push(r, v.keyword(key, "enum") ? FRAME_ENUM : FRAME_CLASS, owner);
        return;
    }
    for (std::size_t i = s; i < v.d.size(); ++i)
        if (v.punct(i, "=")) {
            // The declaration is read when its ';' comes; until then this marker stands for the
            // initializer.
            f.decl.push_back(body_marker);
            push(r, FRAME_INIT, f.owner);
            return;
        }
    const function_declarator fn =
        find_function(v, s, f.kind == FRAME_CLASS ? f.owner : std::string());
    std::vector<local_name> params;
    // The rules are asked before the name found above is used. Where one applies, params stays
    // empty and the macro's arguments do not become locals.
    if (apply_rules(r, v, f.owner)) {
        // SYSCALL_DEFINE3(name, ...) { body }: the rule's function.
    } else if (fn.name != body_marker) {
        const bool qualified = fn.owner != body_marker;
        // "void A::f() {" is a function owned by A, and "void f() {" inside class A is a member of
        // A.
        define(r, v.d[fn.name], f.kind == FRAME_CLASS && !qualified ? DEF_MEMBER : DEF_FUNCTION,
               qualified ? text_of(r, v.d[fn.owner]) : f.owner,
               f.kind != FRAME_CLASS && has_keyword(v, s, "static"));
        read_parameters(r, v, fn.params, &params);
    }
    // Must come after the names and parameters are read, because v and fn refer to these tokens.
    f.decl.clear();
    push(r, FRAME_FUNCTION, r.stack.back().owner);
    // The parameters were collected before their frame existed, so they are handed over after
    // push.
    r.stack.back().locals = std::move(params);
    r.statement_start = true;
}

// Gives the innermost function, or null outside one. The pointer goes stale when the stack is
// pushed or popped.
frame *function_frame(reader &r) {
    for (std::size_t i = r.stack.size(); i-- > 0;)
        if (r.stack[i].kind == FRAME_FUNCTION)
            return &r.stack[i];
    return nullptr;
}

// A local declaration at a statement's start k: its names declared.
void read_local_declaration(reader &r, std::size_t k, frame &fn) {
    // Reads ahead without consuming anything: first the type, then the declarators.
    // feed_in_function meets the same tokens again later and leaves the names marked here as they
    // are.
    std::size_t j = k;
    int types = 0;
    bool named_type = false;
    while (j < r.code.size()) {
        if (is_type_keyword(r, j)) {
            ++types;
            if (is_class_key(r, j)) {
                if (is_name(r, j + 1))
                    ++j;
                // A struct defined inside the function: its body is then followed as an ordinary
                // block, and nothing is declared from this position.
                if (is_punct(r, j + 1, "{"))
                    return;
            }
            ++j;
            continue;
        }
        if (is_attribute_name(r, j) && is_punct(r, j + 1, "(")) {
            // These two begin an expression, not a type.
            if (is_keyword(r, j, "sizeof") || is_keyword(r, j, "alignof"))
                return;
            j = after_group(r, j + 1, r.code.size());
            ++types;
            continue;
        }
        if (is_name(r, j) && types == 0 && !named_type && !r.c_rules) {
            // ns::Type<Args>: one type name, followed by a declarator.
            std::size_t e = j + 1;
            while (is_punct(r, e, "::") && is_name(r, e + 1))
                e += 2;
            if (is_punct(r, e, "<")) {
                int depth = 0;
                // Stopping at ';' or '{' keeps a '<' that was a comparison from running on into
                // the code after it.
                for (; e < r.code.size() && !is_punct(r, e, ";") && !is_punct(r, e, "{"); ++e) {
                    depth += is_punct(r, e, "<")    ? 1
                             : is_punct(r, e, ">")  ? -1
                             : is_punct(r, e, ">>") ? -2
                                                    : 0;
                    if (depth <= 0)
                        break;
                }
                ++e;
            }
            // For "std::vector<int> v;" e ends at 6, on v, with ';' after it, so the seven tokens
            // are a type and a declarator. In "a::b(c);" e stands on '(' and the statement is left
            // as an expression.
            if (e > j + 1 && is_name(r, e) &&
                (is_punct(r, e + 1, "=") || is_punct(r, e + 1, ";") || is_punct(r, e + 1, "(") ||
                 is_punct(r, e + 1, "{") || is_punct(r, e + 1, ","))) {
                named_type = true;
                ++types;
                j = e;
                continue;
            }
        }
        // Covers "foo_t x" and "foo_t *x". At a statement's start "a * b;" is likewise read as a
        // pointer declaration, since a bare product would have no use there.
        if (is_name(r, j) && types == 0 && !named_type &&
            (is_name(r, j + 1) || is_punct(r, j + 1, "*") || is_punct(r, j + 1, "&"))) {
            named_type = true;
            ++types;
            ++j;
            continue;
        }
        if (is_name(r, j) && types != 0 && (is_name(r, j + 1) || is_punct(r, j + 1, "*"))) {
            ++j; // an attribute macro: __user, __rcu
            continue;
        }
        break;
    }
    // No type was seen, so the statement is an expression and its names are resolved one by one as
    // they are fed.
    if (types == 0)
        return;
    for (;;) {
        // Passes pointer signs, qualifiers, the '(' of "(*fp)" and attribute macros, to reach the
        // declared name.
        while (j < r.code.size() &&
               (is_punct(r, j, "*") || is_punct(r, j, "&") || is_punct(r, j, "&&") ||
                is_punct(r, j, "(") || is_keyword(r, j, "const") || is_keyword(r, j, "volatile") ||
                is_keyword(r, j, "restrict") ||
                (is_name(r, j) && (is_punct(r, j + 1, "*") || is_name(r, j + 1)))))
            ++j;
        if (!is_name(r, j))
            return;
        // The token after the name must fit a declarator: ')' for "(*fp)", ':' for a range-based
        // for. An opening '(' or '{' is accepted in C++ after a type given by name, as in "foo_t
        // x(1);".
        if (!(is_punct(r, j + 1, "=") || is_punct(r, j + 1, ";") || is_punct(r, j + 1, ",") ||
              is_punct(r, j + 1, "[") || is_punct(r, j + 1, ")") || is_punct(r, j + 1, ":") ||
              (named_type && !r.c_rules && (is_punct(r, j + 1, "(") || is_punct(r, j + 1, "{")))))
            return;
        // type_in expects a list of code indices, so the tokens from the statement's start up to
        // the name are listed for it.
        std::vector<std::size_t> span;
        for (std::size_t i = k; i < j; ++i)
            span.push_back(i);
        declare_local(r, j, &fn.locals, type_in(r, span, 0, span.size()));
        // To the next declarator, past its initializer.
        int depth = 0;
        // In "int a = f(1, 2), b;" the comma in the call is at depth 1 and is passed; the one
        // after it is at depth 0 and leads on to b.
        for (++j; j < r.code.size(); ++j) {
            if (is_punct(r, j, "(") || is_punct(r, j, "[") || is_punct(r, j, "{"))
                ++depth;
            else if (is_punct(r, j, ")") || is_punct(r, j, "]") || is_punct(r, j, "}")) {
                // A bracket closes that was not opened here, such as the ')' of "(*fp)" or of a
                // for's head; the reading stops there.
                if (--depth < 0)
                    return;
            } else if (depth == 0 && is_punct(r, j, ";")) {
                return;
            } else if (depth == 0 && is_punct(r, j, ",")) {
                ++j;
                break;
            }
        }
    }
}

// The role that a name has by what stands before it.
use_role role_by_place(const reader &r, std::size_t k) {
    // Looks one token back. USE_PLAIN is also the answer for names that a later step will mark as
    // definitions or locals.
    if (k == 0)
        return USE_PLAIN;
    if (is_punct(r, k - 1, ".") || is_punct(r, k - 1, "->"))
        return USE_MEMBER;
    if (is_class_key(r, k - 1))
        return USE_TAG;
    return USE_PLAIN;
}

// The macros that give a pointer to the struct that holds a member, its
// type their second argument: container_of(ptr, struct foo, member).
constexpr const char *container_macros[] = {"container_of",
                                            "container_of_const",
                                            "container_of_safe",
                                            "list_entry",
                                            "list_first_entry",
                                            "list_last_entry",
                                            "list_first_entry_or_null",
                                            "hlist_entry",
                                            "hlist_entry_safe",
                                            "rb_entry",
                                            "rb_entry_safe",
                                            "llist_entry"};

// How to find the type of the object that code index k ends: a variable,
// a member of another, a cast, an element, a container_of.
std::string member_hint(const reader &r, std::size_t k, const frame &fn, int depth) {
    // Works backwards and builds a path: "T:" starts from a type, "V:" from a name that is no
    // local, and ">" adds a member. For b in "p->a.b" with p a local "struct foo *", the hint is
    // "T:foo>a". Empty means not known, and the depth limit gives that for long chains.
    if (k >= r.code.size() || depth > 8)
        return "";
    // For "arr[i].x" it goes back to the '[' that matches and asks about arr, so an element gets
    // the same hint as its array.
    if (is_punct(r, k, "]")) {
        int level = 0;
        for (std::size_t j = k + 1; j-- > 0;) {
            level += is_punct(r, j, "]") ? 1 : is_punct(r, j, "[") ? -1 : 0;
            if (level == 0)
                return j == 0 ? "" : member_hint(r, j - 1, fn, depth + 1);
        }
        return "";
    }
    if (is_punct(r, k, ")")) {
        std::size_t open = k;
        int level = 0;
        for (std::size_t j = k + 1; j-- > 0;) {
            level += is_punct(r, j, ")") ? 1 : is_punct(r, j, "(") ? -1 : 0;
            if (level == 0) {
                open = j;
                break;
            }
        }
        if (open == k)
            return "";
        // A macro that names the container's type.
        if (open > 0 && is_name(r, open - 1)) {
            const std::string macro = text_of(r, open - 1);
            for (const char *m : container_macros)
                if (macro == m) {
                    // arg counts the commas outside nested brackets, and a marks where the second
                    // argument begins. In "container_of(ptr, struct foo, member)" the first comma
                    // sets arg to 1 and struct then yields "T:foo"; a second comma without a type
                    // found ends the search.
                    std::size_t arg = 0, a = open + 1;
                    int inner = 0;
                    for (std::size_t j = open + 1; j < k; ++j) {
                        if (is_punct(r, j, "(") || is_punct(r, j, "["))
                            ++inner;
                        else if (is_punct(r, j, ")") || is_punct(r, j, "]"))
                            --inner;
                        else if (inner == 0 && is_punct(r, j, ",")) {
                            if (++arg == 2)
                                break;
                            if (arg == 1)
                                a = j + 1;
                        } else if (arg == 1 && inner == 0 && is_class_key(r, j) &&
                                   is_name(r, j + 1)) {
                            return "T:" + text_of(r, j + 1);
                        } else if (arg == 1 && inner == 0 && j == a && is_name(r, j)) {
                            return "T:" + text_of(r, j);
                        }
                    }
                    return "";
                }
        }
        if (open > 0 && is_name(r, open - 1))
            return ""; // a function's result: its type is not read
        // A cast: (struct foo *)x, (foo_t *)x; or (*p), (p): the inside.
        if (is_punct(r, open + 1, "*") && open + 2 < k)
            return member_hint(r, k - 1, fn, depth + 1);
        // In "((struct foo *)x)->a" the outer parentheses are searched, and the cast inside them
        // gives foo, which counts before whatever type x has. With no cast, as in "(p)", the last
        // token inside is asked.
        for (std::size_t j = open + 1; j < k; ++j) {
            if (is_class_key(r, j) && is_name(r, j + 1))
                return "T:" + text_of(r, j + 1);
            if (is_name(r, j) && is_punct(r, j + 1, "*"))
                return "T:" + text_of(r, j);
        }
        return member_hint(r, k - 1, fn, depth + 1);
    }
    if (!is_name(r, k))
        return "";
    const std::string name = text_of(r, k);
    if (k >= 2 && (is_punct(r, k - 1, ".") || is_punct(r, k - 1, "->"))) {
        // If the object is not known, the member's type cannot be either, and the empty result
        // passes up the chain.
        const std::string base = member_hint(r, k - 2, fn, depth + 1);
        return base.empty() ? "" : base + ">" + name;
    }
    // A local without a readable type gives an empty hint, not "V:", because it hides a global of
    // the same name.
    for (std::size_t i = fn.locals.size(); i-- > 0;)
        if (fn.locals[i].name == name)
            return fn.locals[i].type.empty() ? "" : "T:" + fn.locals[i].type;
    return "V:" + name;
}

void feed_in_function(reader &r, std::size_t k) {
    // feed has checked that a function frame exists. The reference is valid until a brace below
    // pushes or pops.
    frame &fn = *function_frame(r);
    const bool start = r.statement_start;
    r.statement_start = false;
    if (start && (tok(r, k).kind == MORVEL_KEYWORD || tok(r, k).kind == MORVEL_NAME))
        read_local_declaration(r, k, fn);
    const morvel_token &t = tok(r, k);
    if (t.kind == MORVEL_NAME) {
        name_use &u = use_of(r, k);
        // The read-ahead from the statement's start has declared this name already; resolving it
        // again would turn the declaration into a use.
        if (u.role == USE_LOCAL_DECLARED)
            return;
        // Labels are kept among the locals, so that a goto further down can link to them. A
        // declaration may follow a label, hence the new statement start.
        if (start && is_punct(r, k + 1, ":")) { // a label
            declare_local(r, k, &fn.locals);
            r.statement_start = true;
            return;
        }
        const use_role role = role_by_place(r, k);
        u = {role, 0};
        if (role == USE_MEMBER) {
            // k - 1 is the '.' or '->', so the object ends at k - 2.
            const std::string hint = member_hint(r, k - 2, fn, 0);
            if (!hint.empty())
                r.out.member_hints.push_back({r.code[k], hint});
        }
        // Member and tag names are not looked up, since a local of the same name has nothing to do
        // with them.
        if (role == USE_PLAIN || r.goto_next) {
            const std::string name = text_of(r, k);
            for (std::size_t i = fn.locals.size(); i-- > 0;)
                if (fn.locals[i].name == name) {
                    u = {USE_LOCAL, fn.locals[i].line};
                    break;
                }
            // The function is read once from top to bottom, so a goto to a label further down
            // finds nothing yet. It links to nothing rather than to a global of that name.
            if (r.goto_next && u.role != USE_LOCAL)
                u = {USE_NONE, 0};
        }
        r.goto_next = false;
        return;
    }
    r.goto_next = is_keyword(r, k, "goto");
    if (t.kind == MORVEL_KEYWORD &&
        (text_is(r, t, "else") || text_is(r, t, "do") || text_is(r, t, "default")))
        r.statement_start = true;
    if (t.kind != MORVEL_PUNCTUATION)
        return;
    if (text_is(r, t, "{")) {
        push(r, FRAME_BLOCK, r.stack.back().owner);
        r.statement_start = true;
    } else if (text_is(r, t, "}")) {
        // Copied first, because the pop destroys the frame it is read from.
        const frame_kind kind = r.stack.back().kind;
        r.stack.pop_back();
        if (kind == FRAME_FUNCTION)
            r.stack.back().decl.clear();
        r.statement_start = true;
    } else if (text_is(r, t, ";")) {
        r.statement_start = true;
    } else if (text_is(r, t, "(") && k > 0 && is_keyword(r, k - 1, "for")) {
        r.statement_start = true;
    } else if (text_is(r, t, ":") && !is_punct(r, k - 1, "?")) {
        r.statement_start = true; // after case X: too
    }
}

// Must see the code tokens in order, one call for each. References to the top frame do not survive
// a push or pop, so the branches below return right after one.
void feed(reader &r, std::size_t k) {
    frame &f = r.stack.back();
    // Blocks also occur in enums and initializers outside functions; those have no function frame
    // and go on to the brace matching below.
    if (f.kind == FRAME_FUNCTION || f.kind == FRAME_BLOCK) {
        if (function_frame(r) != nullptr) {
            feed_in_function(r, k);
            return;
        }
    }
    const morvel_token &t = tok(r, k);
    // A first guess that define and declare_local overwrite once the declaration is understood.
    if (t.kind == MORVEL_NAME)
        use_of(r, k) = {role_by_place(r, k), 0};
    if (f.kind == FRAME_ENUM) {
        // In "A = B, C" A is defined, B keeps its plain role because the flag is off after the
        // first token, and the comma turns it on again for C.
        if (t.kind == MORVEL_NAME && f.enum_name_next && f.paren == 0)
            define(r, k, DEF_ENUMERATOR, f.owner);
        f.enum_name_next = false;
        if (t.kind != MORVEL_PUNCTUATION)
            return;
        if (text_is(r, t, "(") || text_is(r, t, "["))
            ++f.paren;
        else if ((text_is(r, t, ")") || text_is(r, t, "]")) && f.paren > 0)
            --f.paren;
        else if (text_is(r, t, ",") && f.paren == 0)
            f.enum_name_next = true;
        else if (text_is(r, t, "{"))
            push(r, FRAME_BLOCK, f.owner);
        else if (text_is(r, t, "}")) {
            r.stack.pop_back();
        }
        return;
    }
    if (f.kind == FRAME_INIT || f.kind == FRAME_BLOCK) {
        if (t.kind == MORVEL_PUNCTUATION && text_is(r, t, "{")) {
            push(r, FRAME_BLOCK, f.owner);
        } else if (t.kind == MORVEL_PUNCTUATION && text_is(r, t, "}")) {
            // Keeps the bottom frame, since the next token will look at the top of the stack.
            if (r.stack.size() > 1)
                r.stack.pop_back();
        }
        return;
    }
    // A level of declarations: file, namespace, extern "C", class.
    if (t.kind == MORVEL_PUNCTUATION) {
        if (text_is(r, t, "(") || text_is(r, t, "[")) {
            ++f.paren;
        } else if (text_is(r, t, ")") || text_is(r, t, "]")) {
            if (f.paren > 0)
                --f.paren;
        } else if (text_is(r, t, "{")) {
            if (f.paren == 0) {
                open_brace(r);
                return;
            }
            // A brace inside parentheses, as in a compound literal, belongs to the declaration and
            // becomes one marker. It is stored before push, after which f may no longer be valid.
            f.decl.push_back(body_marker);
            push(r, FRAME_BLOCK, f.owner);
            return;
        } else if (text_is(r, t, "}")) {
            if (r.stack.size() == 1)
                return; // one that the preprocessor's branches left over
            // Saved before the pop, which destroys f.
            const frame_kind kind = f.kind;
            r.stack.pop_back();
            frame &parent = r.stack.back();
            if (kind == FRAME_CLASS)
                return; // the declaration goes on: struct s {...} v;
            (void)parent;
            // The brace that closes a namespace or a linkage block needs no ';' after it, so the
            // next declaration has to start empty here.
            r.stack.back().decl.clear();
            return;
        } else if (text_is(r, t, ";") && f.paren == 0) {
            // The ';' itself is not stored, so read_declaration sees the tokens before it.
            read_declaration(r, f);
            f.decl.clear();
            return;
        } else if (text_is(r, t, ":") && f.kind == FRAME_CLASS && f.paren == 0 &&
                   f.decl.size() == 1 &&
                   (is_keyword(r, f.decl[0], "public") || is_keyword(r, f.decl[0], "private") ||
                    is_keyword(r, f.decl[0], "protected"))) {
            // Without this, "public:" would stay in front of the next member's declaration.
            f.decl.clear();
            return;
        }
    }
    f.decl.push_back(k);
}

// The end of a directive that starts at token i: the first token after an
// unspliced line end outside tokens.
std::size_t directive_end(const unsigned char *s, const std::vector<morvel_token> &tokens,
                          std::size_t i) {
    // Tokens carry no line ends, so the source bytes between them are searched. A line end inside
    // a token, such as a block comment over two lines, does not end the directive.
    std::size_t at = tokens[i].start + tokens[i].length;
    for (std::size_t k = i + 1; k < tokens.size(); ++k) {
        for (std::size_t b = at; b < tokens[k].start; ++b)
            if (s[b] == '\n' || s[b] == '\r') {
                std::size_t back = b;
                while (back > at && (s[back - 1] == ' ' || s[back - 1] == '\t'))
                    --back;
                // A backslash before the line end, with blanks between them allowed, joins the
                // next line to this one.
                if (back == at || s[back - 1] != '\\')
                    return k;
                // CR LF is one line end: without this step the LF would be tested alone, with CR
                // before it instead of the backslash, and would end the directive.
                if (s[b] == '\r' && b + 1 < tokens[k].start && s[b + 1] == '\n')
                    ++b;
            }
        if (tokens[k].start + tokens[k].length > at)
            at = tokens[k].start + tokens[k].length;
    }
    return tokens.size();
}

std::string directive_name(const unsigned char *s, const morvel_token &t) {
    // Walks back from the token's end over small letters and underscores, so "#  ifdef" gives
    // ifdef however much stands between. A lone '#' gives an empty string, which matches no
    // directive.
    std::size_t b = t.start + t.length;
    std::size_t a = b;
    while (a > t.start && ((s[a - 1] >= 'a' && s[a - 1] <= 'z') || s[a - 1] == '_'))
        --a;
    return std::string(reinterpret_cast<const char *>(s) + a, b - a);
}

// The conditional's value: 1, 0, or -1 not known.
int condition_value(reader &r, const std::string &name, const std::vector<std::size_t> &toks) {
    const file_names &out = r.out;
    const macro_view macros{r.conditions->config, &r.file_macros};
    if (name == "ifdef" || name == "ifndef" || name == "elifdef" || name == "elifndef") {
        if (toks.empty() || out.tokens[toks[0]].kind != MORVEL_NAME)
            return -1;
        std::string ignored;
        const int known = macros.lookup(token_text(r.source, out.tokens[toks[0]]), ignored);
        // A negative answer means the macro's state is not known. It must leave before the
        // negation below, which would turn it into 0.
        if (known < 0)
            return -1;
        return name == "ifdef" || name == "elifdef" ? known : !known;
    }
    std::vector<condition_token> expression;
    for (std::size_t k : toks) {
        const morvel_token &t = out.tokens[k];
        const std::string text = token_text(r.source, t);
        condition_token c;
        c.kind = t.kind == MORVEL_NAME || t.kind == MORVEL_KEYWORD         ? condition_token::NAME
                 : t.kind == MORVEL_NUMBER                                 ? condition_token::NUMBER
                 : t.kind == MORVEL_PUNCTUATION                            ? condition_token::PUNCT
                 : t.kind == MORVEL_HEADER_NAME || t.kind == MORVEL_STRING ? condition_token::HEADER
                                                                           : condition_token::OTHER;
        c.text = text;
        if (t.kind == MORVEL_PUNCTUATION && text == "<" && !expression.empty() &&
            expression.back().kind == condition_token::PUNCT && expression.back().text == "(" &&
            expression.size() >= 2 &&
            expression[expression.size() - 2].text.compare(0, 13, "__has_include") == 0) {
            // <x.h> inside __has_include: one header name to the '>'.
            c.kind = condition_token::HEADER;
        }
        // Collects the pieces of a header name: "<", "a", "/", "b", ".", "h" and ">" join into one
        // token "<a/b.h>", and the joining stops once the text ends in '>'.
        if (!expression.empty() && expression.back().kind == condition_token::HEADER &&
            expression.back().text[0] == '<' && expression.back().text.back() != '>') {
            expression.back().text += text;
            continue;
        }
        expression.push_back(c);
    }
    return decide_condition(expression, macros, r.conditions->has_include, r.conditions->context);
}

// Where the #if family leaves the code: live, dead, or not known (live).
void decide_region(reader &r, const std::string &name, const std::vector<std::size_t> &toks);

// The same, and the dead lines between the directives that close and open
// a region: first and last are the directive's own lines.
void decide(reader &r, const std::string &name, const std::vector<std::size_t> &toks,
            std::uint32_t first, std::uint32_t last) {
    const bool was_dead = r.dead;
    decide_region(r, name, toks);
    if (!was_dead && r.dead)
        r.dead_from = last + 1;
    else if (was_dead && !r.dead && first > r.dead_from)
        r.out.dead_lines.push_back({r.dead_from, first - 1});
}

void decide_region(reader &r, const std::string &name, const std::vector<std::size_t> &toks) {
    // Without a configuration nothing is evaluated and the code stays live throughout.
    if (r.conditions == nullptr || r.conditions->config == nullptr)
        return;
    const bool opens = name == "if" || name == "ifdef" || name == "ifndef";
    const bool next = name == "elif" || name == "elifdef" || name == "elifndef";
    if (opens) {
        condition_frame f = {1, false, false, r.dead};
        // In a dead region the condition is not evaluated, so it does not count as undecided; the
        // frame is still pushed so that its #endif finds it.
        if (!r.dead) {
            const int v = condition_value(r, name, toks);
            f.state = v == 0 ? 0 : v == 1 ? 1 : -1;
            f.any_true = v == 1;
            f.any_unknown = v < 0;
            if (v < 0)
                ++r.conditions->undecided;
        }
        r.open_conditions.push_back(f);
    } else if ((next || name == "else") && !r.open_conditions.empty()) {
        condition_frame &f = r.open_conditions.back();
        if (f.parent_dead) {
            // dead whatever it says
        } else if (f.any_true) {
            f.state = 0;
        } else if (name == "else") {
            // An else is sure to be taken when the earlier branches were all known to be false;
            // one unknown among them leaves it unknown.
            f.state = f.any_unknown ? -1 : 1;
        } else {
            const int v = condition_value(r, name, toks);
            if (v < 0)
                ++r.conditions->undecided;
            // True counts as taken just when no earlier branch was unknown: an undecided #if
            // followed by "#elif 1" gives -1, and an #else after that is -1 too.
            f.state = v == 0 ? 0 : v == 1 && !f.any_unknown ? 1 : -1;
            f.any_true = f.any_true || (v == 1 && !f.any_unknown);
            f.any_unknown = f.any_unknown || v < 0;
        }
    } else if (name == "endif" && !r.open_conditions.empty()) {
        r.open_conditions.pop_back();
    } else {
        return;
    }
    // The innermost frame is enough, since parent_dead carries the state of the outer ones.
    r.dead = !r.open_conditions.empty() &&
             (r.open_conditions.back().parent_dead || r.open_conditions.back().state == 0);
}

// Works on token indices, because directives are not part of r.code; tok, define and the other
// helpers that take code indices do not apply here.
void read_directive(reader &r, std::size_t d, std::size_t end) {
    file_names &out = r.out;
    const std::string name = directive_name(r.source, out.tokens[d]);
    std::vector<std::size_t> toks;
    for (std::size_t k = d + 1; k < end; ++k)
        if (out.tokens[k].kind != MORVEL_COMMENT)
            toks.push_back(k);
    const auto punct_at = [&](std::size_t i, const char *p) {
        return i < toks.size() && out.tokens[toks[i]].kind == MORVEL_PUNCTUATION &&
               out.tokens[toks[i]].length == std::strlen(p) &&
               std::memcmp(r.source + out.tokens[toks[i]].start, p, std::strlen(p)) == 0;
    };
    // The first entry of toks that the loop over plain names still has to handle; what a directive
    // reads specially lies before it.
    std::size_t from = 0;
    std::vector<std::string> params;
    if (name == "include" || name == "include_next" || name == "import") {
        // A quoted header name is marked as the string it looks like.
        if (!toks.empty() &&
            (out.tokens[toks[0]].kind == MORVEL_HEADER_NAME ||
             out.tokens[toks[0]].kind == MORVEL_STRING) &&
            out.tokens[toks[0]].length >= 2) {
            const morvel_token &h = out.tokens[toks[0]];
            out.includes.push_back(
                {toks[0], r.source[h.start] == '"',
                 std::string(reinterpret_cast<const char *>(r.source) + h.start + 1, h.length - 2),
                 out.lines[toks[0]]});
            from = 1;
        }
    } else if ((name == "define" || name == "undef") && !toks.empty() &&
               out.tokens[toks[0]].kind == MORVEL_NAME) {
        const morvel_token &m = out.tokens[toks[0]];
        // The first entry of toks is the macro's name. An #undef is recorded as well, with a kind
        // of its own.
        out.definitions.push_back({toks[0], std::string(), name == "define" ? DEF_MACRO : DEF_UNDEF,
                                   false, r.dead, std::string(), std::string(),
                                   out.lines[toks[0]]});
        // A #define in a dead region must not influence later conditions, though it is listed
        // above as a dead definition.
        if (!r.dead) {
            // Its value, for the #if that come after it in this file.
            std::string value;
            // A '(' that touches the name makes a macro function-like. "#define F(x) x" skips its
            // value; "#define V (1)" has a blank there and keeps "( 1 )", its tokens joined by
            // spaces.
            const std::size_t from_value =
                name == "define" && toks.size() > 1 &&
                        out.tokens[toks[1]].start == m.start + m.length &&
                        token_text(r.source, out.tokens[toks[1]]) == "("
                    ? toks.size()
                    : 1;
            for (std::size_t i = from_value; i < toks.size(); ++i)
                value += (value.empty() ? "" : " ") + token_text(r.source, out.tokens[toks[i]]);
            if (from_value == toks.size() && name == "define")
                value = "\x01"; // function-like: no value that #if reads
            r.file_macros.push_back({token_text(r.source, m), value, name == "define"});
        }
        out.uses[toks[0]] = {USE_DEF, 0};
        from = 1;
        if (name == "define" && punct_at(1, "(") &&
            out.tokens[toks[1]].start == m.start + m.length) {
            std::size_t i = 2;
            for (; i < toks.size() && !punct_at(i, ")"); ++i)
                if (out.tokens[toks[i]].kind == MORVEL_NAME) {
                    params.push_back(token_text(r.source, out.tokens[toks[i]]));
                    out.uses[toks[i]] = {USE_LOCAL_DECLARED, out.lines[toks[i]]};
                }
            // Continues after the parameter list, so that the loop below does not overwrite the
            // roles just given to the parameters.
            from = i + 1;
        }
    }
    const std::uint32_t define_line = out.lines[d];
    for (std::size_t i = from; i < toks.size(); ++i) {
        const morvel_token &t = out.tokens[toks[i]];
        if (t.kind != MORVEL_NAME)
            continue;
        const std::string text = token_text(r.source, t);
        use_role role = USE_PLAIN;
        if (i > 0 && (punct_at(i - 1, ".") || punct_at(i - 1, "->")))
            role = USE_MEMBER;
        else if (i > 0 && out.tokens[toks[i - 1]].kind == MORVEL_KEYWORD) {
            const std::string before = token_text(r.source, out.tokens[toks[i - 1]]);
            if (before == "struct" || before == "union" || before == "enum" || before == "class")
                role = USE_TAG;
        }
        out.uses[toks[i]] = {role, 0};
        // These belong to the preprocessor itself and have no definition to link to.
        if (text == "defined" || text == "__has_include" || text == "__has_include_next" ||
            text == "__VA_ARGS__" || text == "__VA_OPT__")
            out.uses[toks[i]] = {USE_NONE, 0};
        // Comes last so that a parameter outranks the other roles: a name after "->" in the
        // macro's body links to the parameter if it is one.
        for (const std::string &p : params)
            if (p == text)
                out.uses[toks[i]] = {USE_LOCAL, define_line};
    }
    // The last line is that of the directive's final token, so a directive continued over several
    // lines is not counted as dead itself.
    decide(r, name, toks, out.lines[d], out.lines[end - 1]);
    // Branches of the preprocessor: each starts from the stack before it.
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // The stack is saved whether or not the condition could be decided, because dead branches
        // are fed too.
        r.branches.push_back({r.stack, {}, false});
    } else if ((name == "else" || name == "elif" || name == "elifdef" || name == "elifndef") &&
               !r.branches.empty()) {
        branch &b = r.branches.back();
        // The first branch's result is stored once; a later #elif or #else just goes back to
        // at_if. If both branches of an #ifdef hold their own "int f(...) {", one function frame
        // is open after #endif, not two.
        if (!b.had_else) {
            b.after_first = r.stack;
            b.had_else = true;
        }
        r.stack = b.at_if;
    } else if (name == "endif" && !r.branches.empty()) {
        branch &b = r.branches.back();
        if (b.had_else)
            r.stack = std::move(b.after_first);
        r.branches.pop_back();
    }
}

// Compared with the whole token, so a longer word that begins like one of these keeps its kind.
constexpr const char *c23_keywords[] = {"bool",    "true",          "false",         "nullptr",
                                        "alignas", "alignof",       "static_assert", "thread_local",
                                        "typeof",  "typeof_unqual", "constexpr"};

} // namespace

// Expects out.tokens filled and in source order; the other lists are made anew, with lines and
// uses parallel to the tokens. Under C rules it also changes the kind of some tokens in place.
void read_names(const unsigned char *source, std::size_t length, bool c_rules, file_names &out,
                condition_context *conditions) {
    const std::size_t n = out.tokens.size();
    out.lines.assign(n, 1);
    out.uses.assign(n, {USE_NONE, 0});
    out.definitions.clear();
    out.includes.clear();
    out.dead_lines.clear();
    out.member_hints.clear();
    // Lines: LF, CR LF and CR each end one.
    std::uint32_t line = 1;
    std::size_t at = 0;
    // The position moves forward across tokens, so the source is scanned once. A token gets the
    // line it starts on, and in CR LF the LF is the one counted.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t to = out.tokens[k].start < length ? out.tokens[k].start : length;
        for (; at < to; ++at)
            if (source[at] == '\n' ||
                (source[at] == '\r' && (at + 1 >= length || source[at + 1] != '\n')))
                ++line;
        out.lines[k] = line;
    }
    // C23's new keywords are names where a project before it defines them
    // (the kernel's bool, true and false): read as names, linked where defined.
    if (c_rules)
        for (morvel_token &t : out.tokens)
            if (t.kind == MORVEL_KEYWORD)
                for (const char *word : c23_keywords)
                    if (t.length == std::strlen(word) &&
                        std::memcmp(source + t.start, word, t.length) == 0)
                        t.kind = MORVEL_NAME;
    // The values follow the order of the reader's fields. The frame for the file is pushed next,
    // before a token is fed, because feed looks at the top of the stack at once.
    reader r{source, c_rules, out, conditions, {}, {}, false, 0, {}, {}, {}, false, false};
    push(r, FRAME_FILE, std::string());
    std::vector<std::pair<std::size_t, std::size_t>> directives; // [start, end) in tokens
    for (std::size_t k = 0; k < n;) {
        // Directives are kept out of the code, so an #if in the middle of a declaration does not
        // break its run of tokens.
        if (out.tokens[k].kind == MORVEL_DIRECTIVE) {
            const std::size_t end = directive_end(source, out.tokens, k);
            directives.push_back({k, end});
            k = end;
            continue;
        }
        if (out.tokens[k].kind != MORVEL_COMMENT)
            r.code.push_back(k);
        ++k;
    }
    // The code and the directives, in the order of the file.
    std::size_t next_directive = 0;
    // Runs one round past the last code token, with n as its position, so that directives at the
    // end of the file are read too.
    for (std::size_t c = 0; c <= r.code.size(); ++c) {
        const std::size_t token = c < r.code.size() ? r.code[c] : n;
        // Directives before a token take effect first: the token must see the deadness and the
        // stack that they leave.
        while (next_directive < directives.size() && directives[next_directive].first < token) {
            read_directive(r, directives[next_directive].first, directives[next_directive].second);
            ++next_directive;
        }
        if (c < r.code.size())
            feed(r, c);
        // feed takes the top frame without a test, so the stack must have one before the next
        // round.
        if (r.stack.empty())
            push(r, FRAME_FILE, std::string());
    }
    // A region left open at the end (an #if with no #endif) runs to the last line.
    if (r.dead) {
        // Starts from the line of the last token and counts the line ends from there to the end of
        // the source, which covers those inside that token as well.
        std::uint32_t last = n != 0 ? out.lines[n - 1] : 1;
        for (std::size_t b = out.tokens.empty() ? 0 : out.tokens[n - 1].start; b < length; ++b)
            if (source[b] == '\n' ||
                (source[b] == '\r' && (b + 1 >= length || source[b + 1] != '\n')))
                ++last;
        if (last >= r.dead_from)
            out.dead_lines.push_back({r.dead_from, last});
    }
}

} // namespace morvel
