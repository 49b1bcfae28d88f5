#include "profiles/markup_profile.h"

// For UTF-8 source, as today's code is: today's keywords, every token marked
// as the compiler reads it, and numbered lines that link to themselves. The
// numbers are drawn by CSS from the empty anchors, so a copy of the code
// holds the code alone; the line named in the address is marked by :target.
// Every colour keeps 4.5:1 or more on its background, the marked line's
// included, in both schemes, and every two of the text's and the marks'
// colours differ by 20 or more in CIEDE2000, so that no mark looks like
// another or like the text. The block has a tint and an edge of its own. Tabs stay tabs, eight
// columns wide as in an editor unless the run says otherwise. Every rule of the style sheet is
// scoped to the code block, so that it styles nothing else on a site; the
// page's own background in the dark scheme is a rule of the page alone.

// The light scheme's colours, which the sheet and the marks that carry their
// own colour share.
#define MORVEL_TEXT "#1f2328"
#define MORVEL_BACKGROUND "#f6f8fa"
#define MORVEL_KEYWORD "#0018f5"
#define MORVEL_COMMENT "#084c00"
#define MORVEL_STRING "#d60015"
#define MORVEL_NUMBER "#6e4d1c"
#define MORVEL_CHAR "#b14385"
#define MORVEL_DIRECTIVE "#006e7a"

namespace morvel {

namespace {

const token_marks html5_tokens = {
    "<span class=\"number\">",
    "</span>",
    "<span class=\"char\">",
    "</span>",
    "<span class=\"directive\">",
    "</span>",
    false,
    nullptr,
    nullptr,
};

const token_marks html5_inline_tokens = {
    "<span class=\"number\" style=\"color:" MORVEL_NUMBER "\">",
    "</span>",
    "<span class=\"char\" style=\"color:" MORVEL_CHAR "\">",
    "</span>",
    "<span class=\"directive\" style=\"color:" MORVEL_DIRECTIVE "\">",
    "</span>",
    false,
    nullptr,
    nullptr,
};

const token_marks html5_text = {"", "", "", "", "", "", true, nullptr, nullptr};

constexpr const char *head_start = "<!DOCTYPE html>\n<html lang=\"";
// A phone shows the page at its own width.
constexpr const char *head_lang_end = R"(">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";
// The block takes the keyboard's focus, to scroll; a page's translation
// leaves the code alone.
constexpr const char *block_attributes = " tabindex=\"0\" translate=\"no\"";
// A source that ends with a line feed shows no empty line after it.
constexpr const char *block_end = "</code></pre>\n";
// Lines in blocks of a thousand, which the browser paints only when in view,
// so that a file of any size opens at once. A block that the browser may
// leave unpainted holds its counters to itself, so each block starts its
// count inside it, on an empty element before its lines whose count the
// anchors after it take up; its class (d5: numbers of five digits at most)
// widens the column of the numbers for every block, through :has().
constexpr const char *lines_start = "<code>";
constexpr const char *lines_end = "</span></code></pre>\n";
constexpr const char *block_edge = "</span>";
constexpr const char *block_count =
    "<span class=\"lines d#\"><span style=\"counter-reset:n #\"></span>";
// An HTML page may not leave its title empty.
constexpr const char *default_title = "Source";

const page_parts html5_parts = {
    head_start,
    "und",
    head_lang_end,
    default_title,
    R"(</title>
<meta name="generator" content="morvel">
<style>
)",
    // The block scrolls sideways in a box of its own; the code in it is as
    // wide as its longest line, so that a line's band covers it all.
    "pre.code{color:" MORVEL_TEXT ";background:" MORVEL_BACKGROUND
    ";border:1px solid #d1d9e0;line-height:1.4;position:relative;z-index:0;--d:3;"
    "overflow-x:auto;tab-size:",
    8,
    // The column of numbers as wide as the widest (--d digits, 3 at least),
    // and a gap of its own before the code.
    "}\npre.code:has(>code>.d4){--d:4}\npre.code:has(>code>.d5){--d:5}\npre.code:has(>code>.d6){--"
    "d:6}\n"
    "pre.code:has(>code>.d7){--d:7}\npre.code:has(>code>.d8){--d:8}\npre.code:has(>code>.d9){--d:9}"
    "\n"
    "pre.code:has(>code>.d10){--d:10}\npre.code:has(>code>.d11){--d:11}\npre.code:has(>code>.d12){-"
    "-d:12}\n"
    "pre.code:has(>code>.d13){--d:13}\npre.code:has(>code>.d14){--d:14}\npre.code:has(>code>.d15){-"
    "-d:15}\n"
    "pre.code:has(>code>.d16){--d:16}\npre.code:has(>code>.d17){--d:17}\npre.code:has(>code>.d18){-"
    "-d:18}\n"
    "pre.code:has(>code>.d19){--d:19}\npre.code:has(>code>.d20){--d:20}\n"
    "pre.code:focus-visible{outline:2px solid #0969da;outline-offset:-2px}\n"
    "pre.code>code{display:inline-block;min-width:100%;box-sizing:border-box;position:relative;"
    "font:inherit}\n"
    "pre.code .lines{display:block;content-visibility:auto;contain-intrinsic-height:auto 1400em;"
    "padding-left:calc(var(--d)*1ch + 3ch)}\n"
    // Lines that wrap: each its own block, its continuation indented.
    "pre.code.wrap{white-space:pre-wrap;overflow-wrap:anywhere}\n"
    "pre.code .line{display:inline-block;width:100%;box-sizing:border-box;padding-left:2ch;"
    "text-indent:-2ch;position:relative}\n"
    // Printed: every line, none cut by a page's end (a block of its own
    // breaks between lines, where an inline one is cut), a long one wrapped
    // where paper has no scrolling, and the colours.
    "@media print{pre.code{overflow:visible;white-space:pre-wrap;overflow-wrap:anywhere;"
    "print-color-adjust:exact;"
    "-webkit-print-color-adjust:exact}pre.code>code{display:block}"
    "pre.code .lines{content-visibility:visible}}\n",
    "pre.code .keyword{color:" MORVEL_KEYWORD "}\n"
    "pre.code .comment{color:" MORVEL_COMMENT ";font-style:normal}\n"
    "pre.code .string{color:" MORVEL_STRING "}\n"
    "pre.code .number{color:" MORVEL_NUMBER "}\n"
    "pre.code .char{color:" MORVEL_CHAR "}\n"
    "pre.code .directive{color:" MORVEL_DIRECTIVE "}\n",
    // The numbers stay in view while the code scrolls under them; the band
    // of the line the address names lies behind the code. The anchor stays
    // inline, so that the block's text is the source's, line for line.
    R"(pre.code a{color:#59636e;text-decoration:none;user-select:none;pointer-events:none}
pre.code a::before{counter-increment:n;content:counter(n);display:inline-block;box-sizing:border-box;width:calc(var(--d)*1ch + 3ch);margin-left:calc(var(--d)*-1ch - 3ch);padding:0 2ch 0 1ch;text-align:right;text-indent:0;pointer-events:auto;position:sticky;left:0;z-index:1;background:#f6f8fa}
pre.code a::after{content:"";position:absolute;left:0;right:0;height:1.4em;z-index:-1}
pre.code .line a::after{top:0;bottom:0;height:auto}
pre.code a[data-n]::before{content:attr(data-n)}
pre.code a.chosen::before,pre.code a.chosen::after{background:#ddf4ff}
pre.code a:target{color:#1f2328}
pre.code a:target::before,pre.code a:target::after{background:#fff3b0}
pre.code a:focus{outline:0}
)",
    "pre.code{background:#161b22;color:#e6edf3;border-color:#3d444d}\n",
    R"(pre.code .keyword{color:#6190ff}
pre.code .comment{color:#3fe470}
pre.code .string{color:#f98686}
pre.code .number{color:#f6d44c}
pre.code .char{color:#ff24ff}
pre.code .directive{color:#2babab}
)",
    R"(pre.code a{color:#9198a1}
pre.code a::before{background:#161b22}
pre.code a.chosen::before,pre.code a.chosen::after{background:#132339}
pre.code a:target{color:#e6edf3}
pre.code a:target::before,pre.code a:target::after{background:#2e2a0e}
)",
    "body{background:#0d1117;color:#e6edf3}",
    "</style>\n</head>\n",
    nullptr,
    block_attributes,
    lines_start,
    block_edge,
    block_count,
    lines_end,
    " wrap",
    "<span class=\"line\">",
    "</span>",
};

// For hosts that take no style sheet: the block and each mark carry the
// light scheme's colours themselves; no sheet draws line numbers.
const page_parts html5_inline_parts = {
    head_start,
    "und",
    head_lang_end,
    default_title,
    R"(</title>
<meta name="generator" content="morvel">
)",
    nullptr,
    8,
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "</head>\n",
    "color:" MORVEL_TEXT ";background:" MORVEL_BACKGROUND,
    block_attributes,
    "<code>",
    nullptr,
    nullptr,
    block_end,
    nullptr,
    nullptr,
    nullptr,
};

constexpr const char *keyword_open = "<strong class=\"keyword\">";
constexpr const char *comment_open = "<em class=\"comment\">";
constexpr const char *string_open = "<span class=\"string\">";
constexpr const char *inline_keyword_open =
    "<strong class=\"keyword\" style=\"color:" MORVEL_KEYWORD "\">";
constexpr const char *inline_comment_open =
    "<em class=\"comment\" style=\"color:" MORVEL_COMMENT ";font-style:normal\">";
constexpr const char *inline_string_open =
    "<span class=\"string\" style=\"color:" MORVEL_STRING "\">";

} // namespace

const markup_profile html5_profile = {
    keyword_open, "</strong>", comment_open, "</em>", nullptr,       &modern_keywords,
    string_open,  "</span>",   true,         true,    &html5_tokens, &html5_parts,
};

// C: its own keywords, and no raw strings (R"(x)" is the name R and a string).
const markup_profile html5_c_profile = {
    keyword_open, "</strong>", comment_open, "</em>", nullptr,       &c_keywords,
    string_open,  "</span>",   false,        true,    &html5_tokens, &html5_parts,
};

// Text that is no code (README.md, a Makefile): the same page, nothing marked.
const markup_profile html5_text_profile = {
    "", "", "", "", nullptr, &no_keywords, "", "", false, true, &html5_text, &html5_parts,
};

const markup_profile html5_inline_profile = {
    inline_keyword_open,  "</strong>",         inline_comment_open, "</em>", nullptr,
    &modern_keywords,     inline_string_open,  "</span>",           true,    false,
    &html5_inline_tokens, &html5_inline_parts,
};

const markup_profile html5_c_inline_profile = {
    inline_keyword_open,  "</strong>",         inline_comment_open, "</em>", nullptr,
    &c_keywords,          inline_string_open,  "</span>",           false,   false,
    &html5_inline_tokens, &html5_inline_parts,
};

const markup_profile html5_text_inline_profile = {
    "", "", "", "", nullptr, &no_keywords, "", "", false, false, &html5_text, &html5_inline_parts,
};

} // namespace morvel
