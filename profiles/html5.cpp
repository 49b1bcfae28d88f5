#include "profiles/markup_profile.h"

// For UTF-8 source, as today's code is: today's keywords, every token marked
// as the compiler reads it, and numbered lines that link to themselves. The
// numbers are drawn by CSS from the empty anchors, so a copy of the code
// holds the code alone; the line named in the address is marked by :target.
// Every colour keeps 4.5:1 or more on its background, the marked line's
// included, in both schemes. Tabs stay tabs, eight columns wide as in an
// editor unless the run says otherwise. Every rule of the style sheet is
// scoped to the code block, so that it styles nothing else on a site; the
// page's own background in the dark scheme is a rule of the page alone.

namespace {

const token_marks html5_tokens = {
    "<span class=\"number\">",
    "</span>",
    "<span class=\"char\">",
    "</span>",
    "<span class=\"directive\">",
    "</span>",
    false,
};

const token_marks html5_text = {"", "", "", "", "", "", true};

const page_parts html5_parts = {
    R"(<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8">
<title>)",
    // An HTML page may not leave its title empty.
    "Source",
    R"(</title>
<meta name="generator" content="morvel">
<style>
)",
    "pre.code{color:#1f2328;background:#fff;line-height:1.4;position:relative;z-index:0;"
    "counter-reset:n;padding-left:4.5em;tab-size:",
    8,
    R"(}
pre.code .keyword{color:#0033b3}
pre.code .comment{color:#116329;font-style:normal}
pre.code .string{color:#0a3069}
pre.code .number{color:#953800}
pre.code .char{color:#a0114f}
pre.code .directive{color:#6639ba}
pre.code a{position:absolute;left:0;right:0;z-index:-1;color:#656d76;text-decoration:none;user-select:none;pointer-events:none}
pre.code a::before{counter-increment:n;content:counter(n);display:inline-block;width:3.5em;text-align:right;pointer-events:auto}
pre.code a:target{background:#fff3b0;color:#1f2328}
@media(prefers-color-scheme:dark){
pre.code{background:#0d1117;color:#e6edf3}
pre.code .keyword{color:#79c0ff}
pre.code .comment{color:#7ee787}
pre.code .string{color:#a5d6ff}
pre.code .number{color:#ffa657}
pre.code .char{color:#ff9bce}
pre.code .directive{color:#d2a8ff}
pre.code a{color:#9198a1}
pre.code a:target{background:#2e2a0e;color:#e6edf3}
}
)",
    R"(@media(prefers-color-scheme:dark){body{background:#0d1117;color:#e6edf3}}
</style>
</head>
)",
};

} // namespace

const markup_profile html5_profile = {
    "<strong class=\"keyword\">",
    "</strong>",
    "<em class=\"comment\">",
    "</em>",
    nullptr,
    &modern_keywords,
    "<span class=\"string\">",
    "</span>",
    true,
    true,
    &html5_tokens,
    &html5_parts,
};

// C: its own keywords, and no raw strings (R"(x)" is the name R and a string).
const markup_profile html5_c_profile = {
    "<strong class=\"keyword\">",
    "</strong>",
    "<em class=\"comment\">",
    "</em>",
    nullptr,
    &c_keywords,
    "<span class=\"string\">",
    "</span>",
    false,
    true,
    &html5_tokens,
    &html5_parts,
};

// Text that is no code (README.md, a Makefile): the same page, nothing marked.
const markup_profile html5_text_profile = {
    "", "", "", "", nullptr, &no_keywords, "", "", false, true, &html5_text, &html5_parts,
};
