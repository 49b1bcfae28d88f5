"""Scanner cases: input bytes and the exact body, with {K} {/K} {C} {/C} {S} {/S}
for the tags; the line anchors of a numbering program are added to these bodies.

CASES hold for every program, FOUR_CASES for the Shift_JIS programs alone, and
HTML5_CASES for morvel-html5 alone, whose bodies are written out whole."""

# The 63 keywords of C++98, typed here once more so that a slip in either list shows.
KEYWORDS = b"""asm auto bool break case catch char class const const_cast continue default delete
do double dynamic_cast else enum explicit export extern false float for friend goto if inline int
long mutable namespace new operator private protected public register reinterpret_cast return short
signed sizeof static static_cast struct switch template this throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while""".split()
assert len(KEYWORDS) == 63

CASES = [
    ('every keyword', b' '.join(KEYWORDS), b' '.join(b'{K}' + k + b'{/K}' for k in KEYWORDS)),
    ('near misses', b'asms aut bools whilE _if if_ i f do2 Do constcast static_ wchar',
     b'asms aut bools whilE _if if_ i f do2 Do constcast static_ wchar'),
    # Words and keywords
    ('empty input', b'', b''),
    ('keyword at end of input', b'int', b'{K}int{/K}'),
    ('keywords and plain words', b'static int x;', b'{K}static{/K} {K}int{/K} x;'),
    ('longest keyword', b'reinterpret_cast<T>', b'{K}reinterpret_cast{/K}&lt;T&gt;'),
    ('whole words, letter case', b'Int INT integer myint int_ _int int2 wchar_t',
     b'Int INT integer myint int_ _int int2 {K}wchar_t{/K}'),
    ('preprocessing lines', b'#if X\n#else\n#define Y\n#include <a>\n#endif',
     b'#{K}if{/K} X\n#{K}else{/K}\n#define Y\n#include &lt;a&gt;\n#endif'),
    ('word of 255 characters', b'a' * 255 + b' int', b'a' * 255 + b' {K}int{/K}'),
    ('over-long run is never marked', b'x' * 255 + b'int int', b'x' * 255 + b'int {K}int{/K}'),
    ('run far past the buffer', b'q' * 5000 + b';', b'q' * 5000 + b';'),
    ('keyword letters end a run far past the buffer', b'x' * 1000 + b'int', b'x' * 1000 + b'int'),
    ('keyword letters end a run of 256', b'x' * 253 + b'int', b'x' * 253 + b'int'),
    ('high bytes end a word', b'\x82\xa0int\x82\xa0', b'\x82\xa0{K}int{/K}\x82\xa0'),
    # Escaping and bytes that pass unchanged
    ('escaped bytes', b'a&b<c>d\te', b'a&amp;b&lt;c&gt;d    e'),
    ('control and high bytes unchanged', b'x\r\n\x00\x01\x7f\x80\xfe\xff', b'x\r\n\x00\x01\x7f\x80\xfe\xff'),
    ('tabs in every state', b'\t/*\t*/"\t"//\t', b'    {C}/*    */{/C}{S}&quot;    &quot;{/S}//{C}    {/C}\n'),
    # Slashes
    ('lone slash', b'a / b', b'a / b'),
    ('slash at end of input', b'int /', b'{K}int{/K} /'),
    ('a word right after a slash', b'n/sizeof x', b'n/{K}sizeof{/K} x'),
    ('a word after the byte after a slash', b'/xint', b'/xint'),
    ('a string right after a slash', b'a/"s" int', b'a/{S}&quot;s&quot;{/S} {K}int{/K}'),
    ('slash, backslash, quote', b'/\\"int', b'/\\&quot;{K}int{/K}'),
    ('slash before a line feed', b'a/\nint', b'a/\n{K}int{/K}'),
    ('the new rules mean nothing in a string or a line comment',
     b'"/*/ n/sizeof \\\\" // \'\\"\' /*/ "\nint',
     b'{S}&quot;/*/ n/sizeof \\\\&quot;{/S} //{C} \'\\&quot;\' /*/ &quot;{/C}\n{K}int{/K}'),
    ('slash, slash in a string and a comment', b'"a/b" /* c/d */ int',
     b'{S}&quot;a/b&quot;{/S} {C}/* c/d */{/C} {K}int{/K}'),
    ('star slash in code', b'a */ b', b'a */ b'),
    # Block comments
    ('slash star slash is no whole comment', b'/*/ int */ int', b'{C}/*/ int */{/C} {K}int{/K}'),
    ('slash star star slash', b'/**/int', b'{C}/**/{/C}{K}int{/K}'),
    ('slash star slash open to the end', b'/*/int', b'{C}/*/int{/C}'),
    ('no words or strings in a comment', b'/* int "x" // < */int',
     b'{C}/* int &quot;x&quot; // &lt; */{/C}{K}int{/K}'),
    ('comments do not nest', b'/* /* */ */', b'{C}/* /* */{/C} */'),
    ('open comment is closed', b'/* open < int', b'{C}/* open &lt; int{/C}'),
    ('open comment ending in a backslash', b'/* open \\', b'{C}/* open \\{/C}'),
    ('backslash star slash ends a comment', b'/* a \\*/int', b'{C}/* a \\*/{/C}{K}int{/K}'),
    ('escaped backslash in a comment', b'/* \\\\*/int', b'{C}/* \\\\*/{/C}{K}int{/K}'),
    ('open comment ending in a star', b'/* open *', b'{C}/* open *{/C}'),
    # Line comments
    ('line comment at end of input', b'// a<b', b'//{C} a&lt;b{/C}\n'),
    ('line comment then code', b'x // if "y\nint', b'x //{C} if &quot;y{/C}\n{K}int{/K}'),
    ('escaped backslash in a line comment', b'// \\\\\nint', b'//{C} \\\\{/C}\n{K}int{/K}'),
    ('backslash does not continue a line comment', b'// end \\\nint', b'//{C} end \\{/C}\n{K}int{/K}'),
    ('empty line comment', b'//\n', b'//{C}{/C}\n'),
    ('block comment start in a line comment', b'// /* x\nint', b'//{C} /* x{/C}\n{K}int{/K}'),
    # Strings
    ('string hides keywords and comments', b'"int /* // "if', b'{S}&quot;int /* // &quot;{/S}{K}if{/K}'),
    ('empty string', b'"" int', b'{S}&quot;&quot;{/S} {K}int{/K}'),
    ('escaped quote stays in the string', b'"a\\"b" int', b'{S}&quot;a\\&quot;b&quot;{/S} {K}int{/K}'),
    ('escaped backslash ends the string', b'"a\\\\" int', b'{S}&quot;a\\\\&quot;{/S} {K}int{/K}'),
    ('two escaped backslashes', b'"\\\\\\\\" int', b'{S}&quot;\\\\\\\\&quot;{/S} {K}int{/K}'),
    ('escaped backslash, escaped quote', b'"\\\\\\"" int',
     b'{S}&quot;\\\\\\&quot;&quot;{/S} {K}int{/K}'),
    ('string ending in a backslash at end of input', b'"a\\', b'{S}&quot;a\\{/S}'),
    ('open string runs to the end', b'"abc int', b'{S}&quot;abc int{/S}'),
    ('second byte 0x5C keeps a string open', b'"\x95\x5c" int" do',
     b'{S}&quot;\x95\x5c&quot; int&quot;{/S} {K}do{/K}'),
    # Apostrophes and backslashes
    ('quote in a character literal', b"'\"' int", b"'&quot;' {K}int{/K}"),
    ('escaped quote in a character literal opens no string', b"'\\\"' int", b"'\\&quot;' {K}int{/K}"),
    ('escaped backslash in a character literal', b"'\\\\' \"x\" int",
     b"'\\\\' {S}&quot;x&quot;{/S} {K}int{/K}"),
    ('two backslashes, then a quote opens a string', b'\\\\"int" do',
     b'\\\\{S}&quot;int&quot;{/S} {K}do{/K}'),
    ('escaped apostrophe before a string', b"'\\''\"int\" if\"",
     b"'\\''&quot;{K}int{/K}{S}&quot; if&quot;{/S}"),
    ('backslash ends a word', b'in\\t', b'in\\t'),
    ('two backslashes', b'\\\\int', b'\\\\{K}int{/K}'),
    ('three backslashes', b'\\\\\\int', b'\\\\\\{K}int{/K}'),
    ('backslash at end of input', b'int\\', b'{K}int{/K}\\'),
    ('backslash before a slash pair', b'\\//x', b'\\//{C}x{/C}\n'),
]

# The Shift_JIS programs know only C++98's keywords and no raw strings.
FOUR_CASES = [
    ('no alternative tokens, C-only or later words', b'and or not restrict nullptr constexpr _Bool',
     b'and or not restrict nullptr constexpr _Bool'),
    ('no keyword of a later standard',
     b'override final constexpr noexcept decltype static_assert thread_local alignof alignas '
     b'char16_t char32_t concept requires co_await co_yield co_return consteval',
     b'override final constexpr noexcept decltype static_assert thread_local alignof alignas '
     b'char16_t char32_t concept requires co_await co_yield co_return consteval'),
    ('no raw string', b'R"(a")" int', b'R&quot;(a&quot;)&quot; int'),
]

LATER_KEYWORDS = b"""alignas alignof char16_t char32_t constexpr decltype noexcept nullptr
static_assert thread_local char8_t concept consteval constinit co_await co_return co_yield requires
and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq override final restrict _Alignas
_Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 _Generic _Imaginary
_Noreturn _Static_assert _Thread_local typeof typeof_unqual""".split()
assert len(LATER_KEYWORDS) == 48 and not set(LATER_KEYWORDS) & set(KEYWORDS)

KO, KC = b'<strong class="keyword">', b'</strong>'
CO, CC = b'<em class="comment">', b'</em>'
SO, SC = b'<span class="string">', b'</span>'


def L(n):
    return b'<a id="L%d" href="#L%d"></a>' % (n, n)


def marked(word):
    return KO + word + KC


def string(text):
    return SO + b'&quot;' + text + b'&quot;' + SC


# morvel-html5 alone: its keywords, string marks, raw strings and line anchors,
# each body whole.
HTML5_CASES = [
    # Keywords
    ('every later keyword', b' '.join(LATER_KEYWORDS),
     L(1) + b' '.join(marked(k) for k in LATER_KEYWORDS)),
    ('near misses of later keywords',
     b'Final _bool requires_ _Alignas_ nullptr2 co_ xor_ _ __ _Static Constexpr typeof_',
     L(1) + b'Final _bool requires_ _Alignas_ nullptr2 co_ xor_ _ __ _Static Constexpr typeof_'),
    ('one of each group', b'constexpr co_await bitor final _Atomic int',
     L(1) + b' '.join(marked(k) for k in (b'constexpr', b'co_await', b'bitor', b'final',
                                            b'_Atomic', b'int'))),
    # Strings
    ('string after an apostrophe is no string', b"'\"' int \"s\"",
     L(1) + b"'&quot;' " + marked(b'int') + b' ' + string(b's')),
    ('escaped quote in a character literal', b"'\\\"' \"s\"",
     L(1) + b"'\\&quot;' " + string(b's')),
    ('open string at end of input', b'x = "ab', L(1) + b'x = ' + SO + b'&quot;ab' + SC),
    # Raw strings
    ('raw string, no delimiter', b'R"(a"b\\)" int',
     L(1) + b'R' + string(b'(a&quot;b\\)') + b' ' + marked(b'int')),
    ('raw string, 16-byte delimiter', b'R"0123456789abcdef(x)0123456789abcdef" int',
     L(1) + b'R' + string(b'0123456789abcdef(x)0123456789abcdef') + b' ' + marked(b'int')),
    ('17-byte delimiter: an ordinary string', b'R"0123456789abcdefg(x)" int',
     L(1) + b'R' + string(b'0123456789abcdefg(x)') + b' ' + marked(b'int')),
    ('forbidden delimiter byte: an ordinary string', b'R"a b(x)" int',
     L(1) + b'R' + string(b'a b(x)') + b' ' + marked(b'int')),
    ('quote in the delimiter closes the string', b'R"ab"int',
     L(1) + b'R' + string(b'ab') + marked(b'int')),
    ('empty: R""', b'R"" int', L(1) + b'R' + string(b'') + b' ' + marked(b'int')),
    ('delimiter with markup bytes', b'R"<&>(x)<&>" int',
     L(1) + b'R' + string(b'&lt;&amp;&gt;(x)&lt;&amp;&gt;') + b' ' + marked(b'int')),
    (')" inside a raw string with a delimiter', b'R"xy(a)"b)x"c)xy" int',
     L(1) + b'R' + string(b'xy(a)&quot;b)x&quot;c)xy') + b' ' + marked(b'int')),
    ('line feed, comment and quote inside', b'R"(a\n/* "int" */\n)" int',
     L(1) + b'R' + SO + b'&quot;(a\n' + L(2) + b'/* &quot;int&quot; */\n' + L(3) +
     b')&quot;' + SC + b' ' + marked(b'int')),
    ('tab and backslashes inside', b'R"(\t\\")" int',
     L(1) + b'R' + string(b'(    \\&quot;)') + b' ' + marked(b'int')),
    ('unclosed raw string', b'R"(a\nint', L(1) + b'R' + SO + b'&quot;(a\n' + L(2) + b'int' + SC),
    ('end of input inside the delimiter', b'R"abc', L(1) + b'R' + SO + b'&quot;abc' + SC),
    ('end of input after the quote', b'R"', L(1) + b'R' + SO + b'&quot;' + SC),
    ('backslash stops the delimiter', b'R"a\\"b" int',
     L(1) + b'R' + string(b'a\\&quot;b') + b' ' + marked(b'int')),
    ('prefixes', b'LR"(a)" uR"(b)" UR"(c)" u8R"(d)"',
     L(1) + b'LR' + string(b'(a)') + b' uR' + string(b'(b)') + b' UR' + string(b'(c)') +
     b' u8R' + string(b'(d)')),
    ('not prefixes', b'fooR"(x")" R "(y")" rR"(z")"',
     L(1) + b'fooR' + string(b'(x') + b')' + string(b' R ') + b'(y' + string(b')') + b' rR' +
     string(b'(z') + b')' + SO + b'&quot;' + SC),
    # Line anchors
    ('empty input', b'', b''),
    ('one line without its line feed', b'int', L(1) + marked(b'int')),
    ('one line with its line feed', b'int\n', L(1) + marked(b'int') + b'\n'),
    ('empty lines', b'\n\n\n', L(1) + b'\n' + L(2) + b'\n' + L(3) + b'\n'),
    ('CR LF counts as LF', b'a\r\nb\r\n', L(1) + b'a\r\n' + L(2) + b'b\r\n'),
    ('line feed in a comment', b'/* a\nb */', L(1) + CO + b'/* a\n' + L(2) + b'b */' + CC),
    ('line feed in a string', b'"a\nb"', L(1) + SO + b'&quot;a\n' + L(2) + b'b&quot;' + SC),
    ('line feed after a backslash', b'#define X \\\nint', L(1) + b'#define X \\\n' + L(2) +
     marked(b'int')),
    ('after a line comment', b'// c\nint', L(1) + b'//' + CO + b' c' + CC + b'\n' + L(2) +
     marked(b'int')),
    ('line comment at the end', b'x\n// c', L(1) + b'x\n' + L(2) + b'//' + CO + b' c' + CC + b'\n'),
    ('open comment ending in a line feed', b'/* a\n', L(1) + CO + b'/* a\n' + CC),
    ('tenth line', b'\n' * 10 + b'x', b''.join(L(n) + b'\n' for n in range(1, 11)) + L(11) + b'x'),
]
