/*
 * Checks the options of one run and turns them into the choices the page writer takes, stopping
 * with an error code at the first check that fails. check_options tests the fields by themselves,
 * then the combinations, then class lines and links, and after that fills in the rest of the
 * page's choices and the profile. The helpers before it each read a null-terminated text from
 * front to back; line_ranges_of also writes the ranges it reads into the run's own array. Title,
 * prefix, scope, language tag, class lines and links are kept as the caller's pointers, so that
 * memory has to outlive the use of the run. After an error the run is partly filled and not to be
 * used.
 */
#include "api/options.h"

#include <cstddef>
#include <cstring>

#include "decode/decode.h"

// The checks of each choice, which the command line's options share, and
// the choices as the page writer takes them.

namespace morvel {

namespace {

constexpr std::size_t longest_id_prefix = 32;
constexpr unsigned most_tab_size = 16;
// The first line's number, which CSS counts in 32 bits.
constexpr unsigned long most_first_line = 1000000000;

// The empty text passes, so a caller that needs a character has to test for it, as check_options
// does for line_class.
bool is_id_prefix(const char *text) {
    std::size_t length = 0;
    for (; text[length] != '\0'; ++length) {
        const char c = text[length];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_'))
            return false;
    }
    return length <= longest_id_prefix;
}

// A selector that stays one selector inside the sheet: nothing that ends a
// rule, starts another or a comment, or leaves the style element; its
// brackets and parentheses balanced, since one left open swallows every
// rule after it, the host's own too; valid UTF-8 with no control character.
bool is_scope(const char *text) {
    // The pair is searched for since a lone * is a selector of its own.
    if (*text == '\0' || std::strstr(text, "/*") != nullptr)
        return false;
    // The closers still awaited, innermost last: ":not([a])" pushes ) and then ], and pops them in
    // reverse. A 65th open bracket is refused rather than written past the end.
    char open[64];
    std::size_t depth = 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    // Counting the bytes left keeps the terminator out of the loop; strchr below would find a zero
    // byte at the end of its own list.
    for (std::size_t left = std::strlen(text); left != 0;) {
        const int c = *p;
        const utf_8_unit u = utf_8_at(p, left);
        // c is the first byte only, so the controls U+0080 to U+009F are looked for in the decoded
        // character. With quotes and backslashes refused, no bracket can be quoted or escaped, and
        // counting them all is right.
        if (!u.valid || c < 0x20 || c == 0x7F || (u.cp >= 0x80 && u.cp <= 0x9F) ||
            std::strchr("{};,<@\\\"'", c) != nullptr)
            return false;
        if (c == '[' || c == '(') {
            if (depth == sizeof open)
                return false;
            open[depth++] = c == '[' ? ']' : ')';
        } else if (c == ']' || c == ')') {
            if (depth == 0 || open[--depth] != c)
                return false;
        }
        p += u.length;
        left -= u.length;
    }
    return depth == 0;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A well-formed BCP 47 language tag (RFC 5646): language, extended
// languages, script, region, variants, extensions, private use, in order;
// or private use alone.
bool is_language_tag(const char *tag) {
    // Up to VARIANT, place is the earliest part that may still come, and the comparisons below
    // rest on this order. "zh-Hant-TW": zh gives EXTLANG, Hant gives REGION, TW gives VARIANT; a
    // script after that fits no branch and is refused.
    enum { LANGUAGE, EXTLANG, SCRIPT, REGION, VARIANT, EXTENSION, PRIVATE } place = LANGUAGE;
    std::size_t extlangs = 0;
    bool singleton_open = false; // an extension's or private use's first subtag is to come
    const char *p = tag;
    for (;;) {
        const char *start = p;
        std::size_t alpha = 0, digit = 0;
        for (; *p != '\0' && *p != '-'; ++p) {
            if (is_alpha(*p))
                ++alpha;
            else if (is_digit(*p))
                ++digit;
            else
                return false;
        }
        const std::size_t length = static_cast<std::size_t>(p - start);
        // An empty subtag comes from an empty tag, a doubled hyphen or one at the end.
        if (length == 0 || length > 8)
            return false;
        const bool letters = digit == 0;
        if (place == LANGUAGE) {
            if (length == 1 && (*start == 'x' || *start == 'X')) {
                place = PRIVATE;
                singleton_open = true;
            } else if (!letters || length < 2 || length == 4) {
                return false;
            } else {
                place = EXTLANG;
            }
        } else if (place == PRIVATE) {
            // Tested before the length, since private use takes subtags of one character too:
            // "x-a-b" passes.
            singleton_open = false;
        } else if (singleton_open) {
            // An extension's singleton needs a longer subtag right after it: "en-a-b" is refused
            // here.
            if (length < 2)
                return false;
            singleton_open = false;
        } else if (length == 1) {
            place = *start == 'x' || *start == 'X' ? PRIVATE : EXTENSION;
            singleton_open = true;
        } else if (place == EXTENSION) {
            if (length < 2)
                return false;
        } else if (place == EXTLANG && letters && length == 3 && extlangs < 3) {
            ++extlangs;
        } else if (place <= SCRIPT && letters && length == 4) {
            place = REGION;
        } else if (place <= REGION && ((letters && length == 2) || (digit == 3 && length == 3))) {
            // A four-character variant has to start with a digit, which tells "1996" from a
            // script.
            place = VARIANT;
        } else if (length >= 5 || (length == 4 && is_digit(*start))) {
            place = VARIANT;
        } else {
            return false;
        }
        // A singleton with nothing after it, as in "en-x", is refused.
        if (*p == '\0')
            return !singleton_open;
        ++p;
    }
}

} // namespace

// "3", "7-9", "3,7-9,12": numbers from 1, each range in order; the count
// of ranges, or 0 for a list that cannot be read.
std::size_t line_ranges_of(const char *text, line_range (&chosen_lines)[most_ranges]) {
    // "3,7-9" gives {3, 3} and {7, 9}. Ranges may overlap or stand in any order among themselves.
    // On 0 the array may already hold the ranges read before the bad one.
    std::size_t count = 0;
    const char *p = text;
    for (;;) {
        unsigned long long bounds[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const char *start = p;
            for (; is_digit(*p); ++p) {
                // Tested before the multiplication, so the largest result is 1000000000000000009,
                // which fits 64 bits.
                if (bounds[side] > 100000000000000000ULL)
                    return 0;
                bounds[side] = bounds[side] * 10 + static_cast<unsigned long long>(*p - '0');
            }
            // Refuses a missing number as well as 0: the empty text, "7-", and the place after the
            // comma in "3,".
            if (p == start || bounds[side] == 0)
                return 0;
            if (side == 0 && *p != '-') {
                bounds[1] = bounds[0];
                break;
            }
            if (side == 0)
                ++p;
        }
        if (bounds[1] < bounds[0] || count == most_ranges)
            return 0;
        chosen_lines[count++] = {bounds[0], bounds[1]};
        if (*p == '\0')
            return count;
        if (*p++ != ',')
            return 0;
    }
}

int check_options(const morvel_options &o, choices_of_run &run) {
    // The classed fields are set below only when there are class lines, so a run used again would
    // otherwise keep the last call's.
    run.page = default_choices;
    run.page.decoding.encoding = ENCODING_AUTO;
    if (o.mode < MORVEL_PAGE || o.mode > MORVEL_LINES)
        return MORVEL_ERROR_MODE;
    // The profile table at the end is indexed by language, and this check keeps the index inside
    // it.
    if (o.language < MORVEL_CPP || o.language > MORVEL_TEXT)
        return MORVEL_ERROR_LANGUAGE;
    if (o.encoding != nullptr && !encoding_named(o.encoding, run.page.decoding.encoding))
        return MORVEL_ERROR_ENCODING;
    if (o.title != nullptr && *o.title == '\0')
        return MORVEL_ERROR_TITLE;
    if (o.id_prefix != nullptr && !is_id_prefix(o.id_prefix))
        return MORVEL_ERROR_ID_PREFIX;
    if (o.tab_size > most_tab_size)
        return MORVEL_ERROR_TAB_SIZE;
    if (o.replace_tabs > most_tab_size || (o.replace_tabs != 0 && o.tab_size != 0))
        return MORVEL_ERROR_REPLACE_TABS;
    if (o.scheme < MORVEL_SCHEME_AUTO || o.scheme > MORVEL_SCHEME_DARK)
        return MORVEL_ERROR_SCHEME;
    if (o.scope != nullptr && !is_scope(o.scope))
        return MORVEL_ERROR_SCOPE;
    if (o.lang != nullptr && !is_language_tag(o.lang))
        return MORVEL_ERROR_LANG;
    if (o.first_line > most_first_line)
        return MORVEL_ERROR_FIRST_LINE;
    std::size_t chosen = 0;
    // A list that is given has at least one range, so 0 can only mean an error here; without a
    // list, chosen stays 0.
    if (o.mark_lines != nullptr && (chosen = line_ranges_of(o.mark_lines, run.ranges)) == 0)
        return MORVEL_ERROR_MARK_LINES;
    // What morvel-html5 refuses together: lines have no block, title or
    // anchors and their host draws the tabs; inline colours have no sheet
    // to draw numbers, bands or a scheme; a fragment has no page language.
    const bool lines = o.mode == MORVEL_LINES;
    // A field counts as asked for when it is not null or not 0: inline colours with first_line 0
    // pass, with first_line 5 they do not.
    if ((lines &&
         (o.title != nullptr || o.id_prefix != nullptr || o.tab_size != 0 || o.first_line != 0 ||
          o.lang != nullptr || o.mark_lines != nullptr || o.wrap != 0)) ||
        (o.inline_style != 0 && (o.scheme != MORVEL_SCHEME_AUTO || o.first_line != 0 ||
                                 o.mark_lines != nullptr || o.wrap != 0)) ||
        (o.mode == MORVEL_FRAGMENT && o.lang != nullptr) ||
        (o.link_count != 0 && (lines || o.replace_tabs != 0)))
        return MORVEL_ERROR_COMBINATION;
    // The interface's link is the filter's, field for field.
    static_assert(sizeof(morvel_link) == sizeof(text_link) &&
                      offsetof(morvel_link, href) == offsetof(text_link, href),
                  "one link, two names");
    // The casts below rest on these two asserts. Each compares the size and one offset, so any
    // other change of fields has to be made in both types.
    static_assert(sizeof(morvel_line_range) == sizeof(class_range) &&
                      offsetof(morvel_line_range, last) == offsetof(class_range, last),
                  "one range, two names");
    if (o.class_line_count != 0) {
        if (lines)
            return MORVEL_ERROR_COMBINATION;
        if (o.class_lines == nullptr || o.line_class == nullptr || *o.line_class == '\0' ||
            !is_id_prefix(o.line_class))
            return MORVEL_ERROR_CLASS_LINES;
        // Unlike the marked lines, these ranges have to ascend without touching a line twice: 3-5
        // then 6-9 passes, 3-5 then 5-9 does not.
        for (std::size_t i = 0; i < o.class_line_count; ++i) {
            const morvel_line_range &range = o.class_lines[i];
            if (range.first == 0 || range.last < range.first ||
                (i != 0 && range.first <= o.class_lines[i - 1].last))
                return MORVEL_ERROR_CLASS_LINES;
        }
        run.page.classed = reinterpret_cast<const class_range *>(o.class_lines);
        run.page.classed_count = o.class_line_count;
        run.page.line_class = o.line_class;
    }
    run.links = reinterpret_cast<const text_link *>(o.links);
    run.link_count = o.link_count;
    // The null test stands first, so links_in_order is not called with a count but no array.
    if ((o.link_count != 0 && o.links == nullptr) || !links_in_order(run.links, run.link_count))
        return MORVEL_ERROR_LINKS;
    page_choices &page = run.page;
    page.title = o.title;
    page.id_prefix = o.id_prefix != nullptr ? o.id_prefix : "";
    page.tab_size = o.tab_size;
    page.fragment = o.mode == MORVEL_FRAGMENT;
    page.lines = o.mode == MORVEL_LINES;
    page.replace_tabs = o.replace_tabs;
    page.scheme = o.scheme == MORVEL_SCHEME_LIGHT  ? SCHEME_LIGHT
                  : o.scheme == MORVEL_SCHEME_DARK ? SCHEME_DARK
                                                   : SCHEME_AUTO;
    page.scope = o.scope;
    page.lang = o.lang;
    page.first_line = o.first_line;
    // Points into run itself: a copy of run would still refer to the first one's ranges.
    page.chosen = chosen != 0 ? run.ranges : nullptr;
    page.chosen_count = chosen;
    page.wrap = o.wrap != 0;
    static const markup_profile *const profiles[2][3] = {
        {&html5_profile, &html5_c_profile, &html5_text_profile},
        {&html5_inline_profile, &html5_c_inline_profile, &html5_text_inline_profile}};
    run.profile = profiles[o.inline_style != 0][o.language];
    return MORVEL_OK;
}

} // namespace morvel
