#include "profiles/markup_profile.h"

// For UTF-8 source, as today's code is: today's keywords, every token marked
// as the compiler reads it, and numbered lines that link to themselves. The
// numbers are drawn by CSS from the empty anchors, so a copy of the code
// holds the code alone; the line named in the address is marked by :target.
// Every colour keeps 4.5:1 or more on its background, the marked line's
// included, in both schemes. Tabs stay tabs, eight columns wide as in an
// editor. The title is a fixed word because an HTML page may not leave it
// empty.

namespace {

const token_marks html5_tokens = {
    "<span class=\"number\">",    "</span>", "<span class=\"char\">", "</span>",
    "<span class=\"directive\">", "</span>",
};

} // namespace

const markup_profile html5_profile = {
    "<strong class=\"keyword\">",
    "</strong>",
    "<em class=\"comment\">",
    "</em>",
    R"(<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8">
<title>Source</title>
<meta name="generator" content="morvel">
<style>
pre{color:#1f2328;background:#fff;line-height:1.4;position:relative;z-index:0;counter-reset:n;padding-left:4.5em;tab-size:8}
.keyword{color:#0033b3}
.comment{color:#116329;font-style:normal}
.string{color:#0a3069}
.number{color:#953800}
.char{color:#a0114f}
.directive{color:#6639ba}
pre a{position:absolute;left:0;right:0;z-index:-1;color:#656d76;text-decoration:none;user-select:none;pointer-events:none}
pre a::before{counter-increment:n;content:counter(n);display:inline-block;width:3.5em;text-align:right;pointer-events:auto}
:target{background:#fff3b0;color:#1f2328}
@media(prefers-color-scheme:dark){
body,pre{background:#0d1117;color:#e6edf3}
.keyword{color:#79c0ff}
.comment{color:#7ee787}
.string{color:#a5d6ff}
.number{color:#ffa657}
.char{color:#ff9bce}
.directive{color:#d2a8ff}
pre a{color:#9198a1}
:target{background:#2e2a0e;color:#e6edf3}
}
</style>
</head>
)",
    &modern_keywords,
    "<span class=\"string\">",
    "</span>",
    true,
    true,
    &html5_tokens,
};
