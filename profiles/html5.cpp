#include "profiles/markup_profile.h"

// For UTF-8 source: the XHTML 1.0 Strict tags and style sheet under an HTML
// head. The title is a fixed word because an HTML page may not leave it empty.
const markup_profile html5_profile = {
    "<strong class=\"keyword\">", "</strong>", "<em class=\"comment\">", "</em>",
    R"(<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8">
<title>Source</title>
<meta name="generator" content="morvel">
<style>
pre.code                {color: black; background-color: white;}
pre.code strong.keyword {color: black; font-weight: bold;   font-style: normal;}
pre.code em.comment     {color: #007;  font-weight: normal; font-style: normal;}
</style>
</head>
)",
};
