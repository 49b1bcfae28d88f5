"""Scanner cases: input bytes and the exact body, with {K} {/K} {C} {/C} for the tags."""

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
    ('no alternative tokens, C-only or later words', b'and or not restrict nullptr constexpr',
     b'and or not restrict nullptr constexpr'),
    ('no keyword of a later standard',
     b'override final constexpr noexcept decltype static_assert thread_local alignof alignas '
     b'char16_t char32_t concept requires co_await co_yield co_return consteval',
     b'override final constexpr noexcept decltype static_assert thread_local alignof alignas '
     b'char16_t char32_t concept requires co_await co_yield co_return consteval'),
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
    ('tabs in every state', b'\t/*\t*/"\t"//\t', b'    {C}/*    */{/C}&quot;    &quot;//{C}    {/C}\n'),
    # Slashes
    ('lone slash', b'a / b', b'a / b'),
    ('slash at end of input', b'int /', b'{K}int{/K} /'),
    ('byte after a slash is not examined', b'/sizeof', b'/sizeof'),
    ('word after the byte after a slash', b'/xint', b'/x{K}int{/K}'),
    ('slash then quote opens no string', b'/"int" x"', b'/&quot;{K}int{/K}&quot; x&quot;'),
    ('star slash in code', b'a */ b', b'a */ b'),
    # Block comments
    ('slash star slash', b'/*/int', b'{C}/*/{/C}{K}int{/K}'),
    ('slash star star slash', b'/**/', b'{C}/**/{/C}'),
    ('no words or strings in a comment', b'/* int "x" // < */int',
     b'{C}/* int &quot;x&quot; // &lt; */{/C}{K}int{/K}'),
    ('comments do not nest', b'/* /* */ */', b'{C}/* /* */{/C} */'),
    ('open comment is closed', b'/* open < int', b'{C}/* open &lt; int{/C}'),
    ('open comment ending in a backslash', b'/* open \\', b'{C}/* open \\{/C}'),
    ('open comment ending in a star', b'/* open *', b'{C}/* open *{/C}'),
    # Line comments
    ('line comment at end of input', b'// a<b', b'//{C} a&lt;b{/C}\n'),
    ('line comment then code', b'x // if "y\nint', b'x //{C} if &quot;y{/C}\n{K}int{/K}'),
    ('backslash does not continue a line comment', b'// end \\\nint', b'//{C} end \\{/C}\n{K}int{/K}'),
    ('empty line comment', b'//\n', b'//{C}{/C}\n'),
    ('block comment start in a line comment', b'// /* x\nint', b'//{C} /* x{/C}\n{K}int{/K}'),
    # Strings
    ('string hides keywords and comments', b'"int /* // "if', b'&quot;int /* // &quot;{K}if{/K}'),
    ('escaped quote stays in the string', b'"a\\"b" int', b'&quot;a\\&quot;b&quot; {K}int{/K}'),
    ('quote after two backslashes stays too', b'"a\\\\" int" do', b'&quot;a\\\\&quot; int&quot; {K}do{/K}'),
    ('open string runs to the end', b'"abc int', b'&quot;abc int'),
    ('second byte 0x5C keeps a string open', b'"\x95\x5c" int" do', b'&quot;\x95\x5c&quot; int&quot; {K}do{/K}'),
    # Apostrophes and backslashes
    ('quote in a character literal', b"'\"' int", b"'&quot;' {K}int{/K}"),
    ('escaped quote in a character literal opens a string', b"'\\\"' int \"x", b"'\\&quot;' int &quot;x"),
    ('escaped apostrophe before a string', b"'\\''\"int\" if\"", b"'\\''&quot;{K}int{/K}&quot; if&quot;"),
    ('backslash ends a word', b'in\\t', b'in\\t'),
    ('two backslashes', b'\\\\int', b'\\\\{K}int{/K}'),
    ('backslash at end of input', b'int\\', b'{K}int{/K}\\'),
    ('backslash before a slash pair', b'\\//x', b'\\//{C}x{/C}\n'),
]
