#include "profiles/markup_profile.h"

namespace morvel {

// No style sheet: the look comes from the tags alone.
const markup_profile html32_profile = {
    "<b>",
    "</b>",
    "<font color=\"#000077\">",
    "</font>",
    R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">

<html>

<head>
<title></title>
<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">
<meta name="Generator" content="morvel">
<link rev="Made" href="mailto:">
</head>
)",
    &cxx98_keywords,
    "",
    "",
    false,
    false,
    nullptr,
    nullptr,
};

} // namespace morvel
