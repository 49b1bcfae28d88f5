#ifndef MORVEL_MARKUP_PROFILE_H
#define MORVEL_MARKUP_PROFILE_H

#include "scan/keywords.h"

namespace morvel {

// Around the tokens that a page reading source as the compiler does marks
// beyond keywords, comments and strings.
struct token_marks {
    const char *number_open;
    const char *number_close;
    const char *char_open; // a character literal's
    const char *char_close;
    const char *directive_open; // the directive's "#" and name
    const char *directive_close;
    // Text that is no code: nothing is read as a token or marked; the bytes
    // are escaped and the lines numbered as for code.
    bool plain_text;
    // A header name's, after #include and import; null: the string's.
    const char *header_open;
    const char *header_close;
};

// The head of a page whose title, tab width and scheme are chosen for each
// run, in the parts that stand around them. The style sheet's rules style
// only the code block, each starting with "pre.code" (which a run may scope
// otherwise), so that a site may take them for a file of its own. Without
// a sheet (sheet_start null) the block carries its colours itself.
struct page_parts {
    const char *head_start;    // up to the page's language tag
    const char *default_lang;  // a source's language is not known
    const char *head_lang_end; // after the language tag, up to the title's text
    const char *default_title;
    const char *head_middle; // after the title, up to the style sheet
    const char *sheet_start; // the block's own rule, up to the tab width
    unsigned default_tab_size;
    const char *block_rule_end; // the block's rule after the tab width
    const char *mark_rules;     // the marks' colours
    const char *number_rules;   // the line numbers and the line the address names
    // The dark scheme's rules for the same three.
    const char *dark_block_rule;
    const char *dark_mark_rules;
    const char *dark_number_rules;
    const char *page_dark_rule;   // the dark scheme's rule that only a whole page needs
    const char *head_end;         // after the style sheet
    const char *block_style;      // the block's own colours where there is no sheet; else null
    const char *block_attributes; // the block's other attributes, after its class
    const char *code_start;       // after the block's start tag, before the code
    // Between blocks of lines; null: no blocks. Each block starts with its
    // count: block_count with its first # the digits of the widest number
    // the block can show, its second the number of the line before it.
    const char *block_edge;
    const char *block_count;
    const char *block_end; // after the code, from the block's end tag on
    // Where long lines wrap: the block's class beside "code", and each
    // line's element of its own; null: lines do not wrap.
    const char *wrap_class;
    const char *line_open;
    const char *line_close;
};

// What makes one program's pages: five texts that the engine writes byte for
// byte and never changes or interprets, the keywords it marks, and what it
// marks beyond keywords and comments. The Shift_JIS pages mark nothing more.
struct markup_profile {
    const char *keyword_open;
    const char *keyword_close;
    const char *comment_open;
    const char *comment_close;
    const char *page_head; // the whole head; null where parts give it
    const keyword_set *keywords;
    // The next four are read only with tokens: the older rules mark no
    // string, read no raw string and number no line.
    // Around each string literal, its quotes included; empty: strings unmarked.
    const char *string_open;
    const char *string_close;
    // R"d(...)d" and its prefixed forms are read as one string; with them
    // come C++'s literal suffixes and module lines (C has none of these).
    bool raw_strings;
    bool line_anchors; // <a id="LN" href="#LN"></a> at the start of each line
    // Null: the older rules. Otherwise every token is read as the compiler
    // reads it (numbers, character literals, directives and header names,
    // encoding prefixes, line splices), the whole line comment is marked,
    // and tabs stay tabs.
    const token_marks *tokens;
    const page_parts *parts; // null: page_head is the head
};

extern const markup_profile xhtml10_strict_profile;
extern const markup_profile xhtml11_profile;
extern const markup_profile html32_profile;
extern const markup_profile html401_profile;
extern const markup_profile html5_profile; // C++
extern const markup_profile html5_c_profile;
extern const markup_profile html5_text_profile;
// The same with the colours in each mark's own attribute, and no sheet.
extern const markup_profile html5_inline_profile;
extern const markup_profile html5_c_inline_profile;
extern const markup_profile html5_text_inline_profile;

} // namespace morvel

#endif
