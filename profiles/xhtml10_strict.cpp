/*
 * Defines the constant profile for XHTML 1.0 Strict pages in Shift_JIS, with strong and em
 * elements as the marks and the whole head held as one raw string.
 */
#include "profiles/markup_profile.h"

namespace morvel {

// The values go by position, so they keep the order of markup_profile's fields. The class names in
// the tags pair with the head's selectors.
const markup_profile xhtml10_strict_profile = {
    "<strong class=\"keyword\">",
    "</strong>",
    "<em class=\"comment\">",
    "</em>",
    R"(<?xml version="1.0" encoding="Shift_JIS"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "DTD/xhtml1-strict.dtd">

<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="ja" lang="ja">
<head>
<title></title>
<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS" />
<meta name="Generator" content="morvel" />
<meta http-equiv="Content-Style-Type" content="text/css" />
<link rev="Made" href="mailto:" />
<style type="text/css">
pre.code                {color: black; background-color: white;}
pre.code strong.keyword {color: black; font-weight: bold;   font-style: normal;}
pre.code em.comment     {color: #007;  font-weight: normal; font-style: normal;}
</style>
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
