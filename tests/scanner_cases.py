"""Scanner cases: input bytes and the exact body, with {K} {/K} {C} {/C} {S} {/S}
for the tags; the line anchors of a numbering program are added to these bodies.

CASES and FOUR_CASES hold for the Shift_JIS programs; morvel-html5, which
reads every token as the compiler does, has HTML5_CASES of its own, with
{N} {H} {D} for its number, character literal and directive spans and {/}
for their close. It reads the inputs of CASES too, held to the model."""
import re

from morvel_test import LINES_PER_BLOCK, block_edge, control_picture


def bad(hex_bytes):
    """U+FFFD for bytes that are no UTF-8, with them in its title."""
    return b'<span class="bad" title="%s">\xef\xbf\xbd</span>' % hex_bytes.encode()


def refused(cp):
    """U+FFFD for a character that a page may not hold."""
    return b'<span class="control" title="U+%04X">\xef\xbf\xbd</span>' % cp


# The 63 keywords of C++98, typed here once more so that a slip in either list shows.
KEYWORDS = b"""asm auto bool break case catch char class const const_cast continue default delete
do double dynamic_cast else enum explicit export extern false float for friend goto if inline int
long mutable namespace new operator private protected public register reinterpret_cast return short
signed sizeof static static_cast struct switch template this throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while""".split()
assert len(KEYWORDS) == 63

# C's own, C23's and asm: the C++ words (class, new, wchar_t, and) are names in C.
C_KEYWORDS = b"""auto break case char const continue default do double else enum extern float for
goto if inline int long register restrict return short signed sizeof static struct switch typedef
union unsigned void volatile while _Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128
_Decimal32 _Decimal64 _Generic _Imaginary _Noreturn _Static_assert _Thread_local alignas alignof
bool constexpr false nullptr static_assert thread_local true typeof typeof_unqual asm""".split()
assert len(C_KEYWORDS) == 60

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
    ('no raw string after u8R either', b'u8R"(a")" int', b'u8R&quot;(a&quot;)&quot; int'),
]

LATER_KEYWORDS = b"""alignas alignof char16_t char32_t constexpr decltype noexcept nullptr
static_assert thread_local char8_t concept consteval constinit co_await co_return co_yield requires
and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq override final restrict _Alignas
_Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 _Generic _Imaginary
_Noreturn _Static_assert _Thread_local typeof typeof_unqual""".split()
assert len(LATER_KEYWORDS) == 48 and not set(LATER_KEYWORDS) & set(KEYWORDS)


def html5(template):
    """An html5 body from its template: the tags filled in, the anchors added."""
    body = numbered(template)
    for mark, tag in (('{K}', KO), ('{/K}', KC), ('{C}', CO), ('{/C}', CC), ('{S}', SO),
                      ('{N}', NO), ('{H}', HO), ('{D}', DO), ('{/}', SC),
                      ('{FF}', control_picture(0x0c)), ('{VT}', control_picture(0x0b))):
        body = body.replace(mark.encode(), tag)
    return body


def numbered(template):
    """One anchor at the start and after each line end (LF, CR LF or a lone
    CR), but one that only the closing tag of what the input left open
    follows."""
    parts = re.split(rb'(\r\n|\r|\n)', template)
    lines, ends = parts[0::2], parts[1::2] + [b'']
    out = [b'' if lines == [b''] else b'{L1}' + lines[0]]
    for at, rest in enumerate(lines[1:], 2):
        if at == len(lines) and rest in (b'', b'{/C}', b'{/}'):
            out.append(rest)
        else:
            # A block of lines ends after every thousandth.
            edge = block_edge(at - 1) if (at - 1) % LINES_PER_BLOCK == 0 else b''
            out.append(edge + b'{L%d}' % at + rest)
    body = b''.join(line + end for line, end in zip(out, ends))
    for n in range(len(out), 0, -1):
        body = body.replace(b'{L%d}' % n, L(n))
    return body


KO, KC = b'<strong class="keyword">', b'</strong>'
CO, CC = b'<em class="comment">', b'</em>'
SO, SC = b'<span class="string">', b'</span>'
NO, HO, DO = b'<span class="number">', b'<span class="char">', b'<span class="directive">'


def L(n):
    return b'<a id="L%d" href="#L%d" tabindex="-1" aria-hidden="true"></a>' % (n, n)


# morvel-html5 alone: input and body template.
HTML5_TEMPLATES = [
    # Keywords
    ('every keyword', b' '.join(KEYWORDS + LATER_KEYWORDS),
     b' '.join(b'{K}' + k + b'{/K}' for k in KEYWORDS + LATER_KEYWORDS)),
    ('near misses of later keywords',
     b'Final _bool requires_ _Alignas_ nullptr2 co_ xor_ _ __ _Static Constexpr typeof_',
     b'Final _bool requires_ _Alignas_ nullptr2 co_ xor_ _ __ _Static Constexpr typeof_'),
    # import and module are keywords only where they open a line of their own.
    ('module and import lines', b'module m; import std; export int x;\nimport <a.h>;\n'
     b'export import b;\nimport::x; import(y); module.z = 1;',
     b'{K}module{/K} m; import std; {K}export{/K} {K}int{/K} x;\n{K}import{/K} {S}&lt;a.h&gt;{/};\n'
     b'{K}export{/K} {K}import{/K} b;\nimport::x; import(y); module.z = {N}1{/};'),
    # Characters from U+0080 up, and universal character names, in names
    # and numbers as clang reads them; the Unicode spaces are blanks.
    ('names and numbers from U+0080 up',
     'é1 0ሴ\'5 50_µs int\u3000x ·x x· inté \\u00e9x 1\\u00e9 x\\u{e9}do \\u0041int'.encode(),
     'é1 {N}0ሴ\'5{/} {N}50_µs{/} {K}int{/K}\u3000x ·x x· inté \\u00e9x {N}1\\u00e9{/} '
     'x\\u{e9}do \\u0041{K}int{/K}'.encode()),
    ('what only starts like a byte-order mark is read as any bytes', b'\xef\xad\xbb1 \xef\xbb#x',
     b'\xef\xad\xbb1 ' + bad('EF BB') + b'#x'),
    # Control characters that a page may not hold, shown as their pictures.
    ('control characters shown', b'a\x00b\x0c#define X\n// \x01\n"\x7f" \x1b',
     b'a' + control_picture(0) + b'b{FF}#define X\n{C}// ' + control_picture(1) +
     b'{/C}\n{S}&quot;' + control_picture(0x7f) + b'&quot;{/} ' + control_picture(0x1b)),
    ('a form feed or vertical tab at a line start is a blank', b'\x0c#define X\n\x0b #if',
     b'{FF}{D}#define{/} X\n{VT} {D}#if{/}'),
    # As the browser reads them: one U+FFFD for each part that breaks off.
    ('bytes that are no UTF-8 are U+FFFD and end a name', b'int\xff x\xc3 \xed\xa0\x80int',
     b'{K}int{/K}' + bad('FF') + b' x' + bad('C3') + b' ' + bad('ED') + bad('A0') + bad('80') +
     b'{K}int{/K}'),
    ('C1 controls and noncharacters are U+FFFD', b'a\xc2\x85b "\xef\xb7\x90" \xf4\x8f\xbf\xbf\xc2\x9f',
     b'a' + refused(0x85) + b'b {S}&quot;' + refused(0xfdd0) + b'&quot;{/} ' + refused(0x10ffff) +
     refused(0x9f)),
    ('word of 255 characters', b'a' * 255 + b' int', b'a' * 255 + b' {K}int{/K}'),
    ('keyword letters end a run far past the buffer', b'x' * 1000 + b'int', b'x' * 1000 + b'int'),
    # Numbers
    ('numbers', b'0 .5 1. x.5 1e+5 1e5+2 0x1p-3 0xe+1',
     b'{N}0{/} {N}.5{/} {N}1.{/} x{N}.5{/} {N}1e+5{/} {N}1e5{/}+{N}2{/} {N}0x1p-3{/} '
     b'{N}0xe+1{/}'),
    ('digit separators and suffixes', b"1'000'000 0b1010'1010 0xFFFF'FFFFu 12_km 10u 1.5f 1..2",
     b"{N}1'000'000{/} {N}0b1010'1010{/} {N}0xFFFF'FFFFu{/} {N}12_km{/} {N}10u{/} {N}1.5f{/} "
     b"{N}1..2{/}"),
    ('words that hold digits', b'a1 u8 x1e+5 int2', b'a1 u8 x1e+{N}5{/} int2'),
    ('no keyword inside a number', b'1if 0int', b'{N}1if{/} {N}0int{/}'),
    ('an apostrophe after a number opens a literal', b"1'\nint", b"{N}1{/}{H}'{/}\n{K}int{/K}"),
    ('dollar ends a number', b"1$u 1'$", b"{N}1{/}$u {N}1{/}{H}'${/}"),
    # "..." is one token, as the compiler reads the longest: ...5 is "..." and 5.
    ('dot alone, dots and members', b'a.b . ...5 ..5 ....5 x->y',
     b'a.b . ...{N}5{/} .{N}.5{/} ...{N}.5{/} x-&gt;y'),
    ('sign only after an exponent', b'0x1f+1 1p+ 1E-', b'{N}0x1f{/}+{N}1{/} {N}1p+{/} {N}1E-{/}'),
    ('every exponent letter takes a sign', b'1e+1 1E-1 0x1p-3 0x1P-3 0x1P+3',
     b'{N}1e+1{/} {N}1E-1{/} {N}0x1p-3{/} {N}0x1P-3{/} {N}0x1P+3{/}'),
    ('an exponent right after a separator takes no sign', b"1'e+1 0x1'p-1 1'0e+1 1e+1 0x1p-1",
     b"{N}1'e{/}+{N}1{/} {N}0x1'p{/}-{N}1{/} {N}1'0e+1{/} {N}1e+1{/} {N}0x1p-1{/}"),
    ('a digit separator before a dot ends the number', b"x = 1'.5';",
     b"x = {N}1{/}{H}'.5'{/};"),
    # Character literals
    ('character literals', b"'a' '\\'' '\\\\' '\"' '\\\"' ''",
     b"{H}'a'{/} {H}'\\''{/} {H}'\\\\'{/} {H}'&quot;'{/} {H}'\\&quot;'{/} {H}''{/}"),
    ('prefixes of character literals', b"u8'a' L'x' u'y' U'z' Lx'a' int'a'",
     b"{H}u8'a'{/} {H}L'x'{/} {H}u'y'{/} {H}U'z'{/} Lx{H}'a'{/} {K}int{/K}{H}'a'{/}"),
    ('unclosed literal ends at its line', b"'ab int\nint", b"{H}'ab int{/}\n{K}int{/K}"),
    ('apostrophe at the end of input', b"x '", b"x {H}'{/}"),
    ('nothing inside a literal is marked', b"'/* int \"' int", b"{H}'/* int &quot;'{/} {K}int{/K}"),
    ('a directive with an apostrophe', b"#error don't\r\nint", b"{D}#error{/} don{H}'t{/}\r\n{K}int{/K}"),
    # Strings
    ('encoding prefixes go inside', b'u8"s" u"s" U"s" L"s" LR"(x)" uR"(x)" UR"(x)" u8R"(x)" R"(x)"',
     b'{S}u8&quot;s&quot;{/} {S}u&quot;s&quot;{/} {S}U&quot;s&quot;{/} {S}L&quot;s&quot;{/} '
     b'{S}LR&quot;(x)&quot;{/} {S}uR&quot;(x)&quot;{/} {S}UR&quot;(x)&quot;{/} '
     b'{S}u8R&quot;(x)&quot;{/} {S}R&quot;(x)&quot;{/}'),
    ('not prefixes', b'x"s" u9"s" uR8"s" Ru"s"', b'x{S}&quot;s&quot;{/} u9{S}&quot;s&quot;{/} '
     b'uR8{S}&quot;s&quot;{/} Ru{S}&quot;s&quot;{/}'),
    ('suffixes stay outside', b'"abc"sv "x"_s', b'{S}&quot;abc&quot;{/}sv {S}&quot;x&quot;{/}_s'),
    # A suffix is never a keyword, whatever it spells; as clang has it, a
    # suffix starts with _, or after a string is one of the library's.
    ('suffixes spelled like keywords', b'"x"if operator""if \'a\'_c R"(r)"if u8"s"sv "y"1 "z" if',
     b'{S}&quot;x&quot;{/}if {K}operator{/K}{S}&quot;&quot;{/}if {H}\'a\'{/}_c '
     b'{S}R&quot;(r)&quot;{/}if {S}u8&quot;s&quot;{/}sv {S}&quot;y&quot;{/}{N}1{/} '
     b'{S}&quot;z&quot;{/} {K}if{/K}'),
    ('names that are no suffix', b'"x"int \'a\'if "x"return R"(r)"do',
     b'{S}&quot;x&quot;{/}{K}int{/K} {H}\'a\'{/}{K}if{/K} {S}&quot;x&quot;{/}{K}return{/K} '
     b'{S}R&quot;(r)&quot;{/}{K}do{/K}'),
    ('unclosed string ends at its line', b'"open int\nint', b'{S}&quot;open int{/}\n{K}int{/K}'),
    # A carriage return ends a line as a line feed does; CR LF is one line end.
    ('CR of an unclosed string outside', b'"open\r\nint', b'{S}&quot;open{/}\r\n{K}int{/K}'),
    ('a lone CR ends literals, line comments and header names',
     b'"a\rint \'b\rint // c\rint\r#include <d\rint',
     b'{S}&quot;a{/}\r{K}int{/K} {H}\'b{/}\r{K}int{/K} {C}// c{/C}\r{K}int{/K}\r'
     b'{D}#include{/} {S}&lt;d{/}\r{K}int{/K}'),
    ('a lone CR inside a block comment and a raw string starts a line',
     b'/* a\rb */ R"(c\rd)" int', b'{C}/* a\rb */{/C} {S}R&quot;(c\rd)&quot;{/} {K}int{/K}'),
    ('splices over a lone CR, a form feed and a vertical tab',
     b'// a\\\rint\n// b\\\x0c\nint\n// c\\\x0b\r\nint\nint',
     b'{C}// a\\\rint{/C}\n{C}// b\\{FF}\nint{/C}\n{C}// c\\{VT}\r\nint{/C}\n{K}int{/K}'),
    ('escapes in strings', b'"a\\"b" int "a\\\\" int "\\ " int',
     b'{S}&quot;a\\&quot;b&quot;{/} {K}int{/K} {S}&quot;a\\\\&quot;{/} {K}int{/K} '
     b'{S}&quot;\\ &quot;{/} {K}int{/K}'),
    ('backslash, quote in code opens a string', b'\\"int" do', b'\\{S}&quot;int&quot;{/} {K}do{/K}'),
    ('string open at end of input', b'x = "ab', b'x = {S}&quot;ab{/}'),
    # Raw strings
    ('raw string with quotes and parentheses', b'R"(a"b\\)" int',
     b'{S}R&quot;(a&quot;b\\)&quot;{/} {K}int{/K}'),
    ('UR and LR with a quote inside', b'UR"(a"b)" int LR"(a"b)" int',
     b'{S}UR&quot;(a&quot;b)&quot;{/} {K}int{/K} {S}LR&quot;(a&quot;b)&quot;{/} {K}int{/K}'),
    ('uxR is no prefix', b'uxR"(a")" int', b'uxR{S}&quot;(a&quot;{/}){S}&quot; int{/}'),
    ('raw string, 16-byte delimiter', b'R"0123456789abcdef(x)0123456789abcdef" int',
     b'{S}R&quot;0123456789abcdef(x)0123456789abcdef&quot;{/} {K}int{/K}'),
    # A bad delimiter: the string runs through the next quote, over lines.
    ('17-byte delimiter: through the next quote', b'R"0123456789abcdefg(x)" int',
     b'{S}R&quot;0123456789abcdefg(x)&quot;{/} {K}int{/K}'),
    ('parenthesis and backslash are no delimiter', b'R")(a)" int R"a\\(x)a\\" int',
     b'{S}R&quot;)(a)&quot;{/} {K}int{/K} {S}R&quot;a\\(x)a\\&quot;{/} {K}int{/K}'),
    ('a space, $, @ and ` are no delimiter', b'R"a b(x\n)a b" int R"$(x)$" int R"@(" R"`(" int',
     b'{S}R&quot;a b(x\n)a b&quot;{/} {K}int{/K} {S}R&quot;$(x)$&quot;{/} {K}int{/K} '
     b'{S}R&quot;@(&quot;{/} {S}R&quot;`(&quot;{/} {K}int{/K}'),
    ('a quote is a delimiter', b'R""(x)"" int', b'{S}R&quot;&quot;(x)&quot;&quot;{/} {K}int{/K}'),
    ('a bad delimiter without a quote after it', b'R"a b\nint', b'{S}R&quot;a b\nint{/}'),
    ('a second parenthesis starts the close over', b'R"(f())" int',
     b'{S}R&quot;(f())&quot;{/} {K}int{/K}'),
    ('a line feed starts the close over', b'R"(a)\n")" int',
     b'{S}R&quot;(a)\n&quot;)&quot;{/} {K}int{/K}'),
    ('delimiter with markup bytes', b'R"<&>(x)<&>" int',
     b'{S}R&quot;&lt;&amp;&gt;(x)&lt;&amp;&gt;&quot;{/} {K}int{/K}'),
    ('no splice and no rule inside', b'R"(a\\\n/* "int" */ // x\n)" int',
     b'{S}R&quot;(a\\\n/* &quot;int&quot; */ // x\n)&quot;{/} {K}int{/K}'),
    ('unclosed raw string', b'R"(a\nint', b'{S}R&quot;(a\nint{/}'),
    ('end of input inside the delimiter', b'R"abc', b'{S}R&quot;abc{/}'),
    ('end of input after the quote', b'R"', b'{S}R&quot;{/}'),
    # Directives
    ('include', b'#include <a/b.h>\n#include<a.h>\n#include "c.h"',
     b'{D}#include{/} {S}&lt;a/b.h&gt;{/}\n{D}#include{/}{S}&lt;a.h&gt;{/}\n'
     b'{D}#include{/} {S}&quot;c.h&quot;{/}'),
    ('tabs before a header name', b'#include\t<a.h>\n#\tinclude \t <b.h>',
     b'{D}#include{/}\t{S}&lt;a.h&gt;{/}\n{D}#\tinclude{/} \t {S}&lt;b.h&gt;{/}'),
    ('header name without its end', b'#include <a \t\r\nint\n#include <b // c',
     b'{D}#include{/} {S}&lt;a{/} \t\r\n{K}int{/K}\n{D}#include{/} {S}&lt;b // c{/}'),
    ('at most 64 blanks at the end stay outside', b'#include <a' + b' ' * 70 + b'\nx',
     b'{D}#include{/} {S}&lt;a' + b' ' * 6 + b'{/}' + b' ' * 64 + b'\nx'),
    ('header names after include_next and import only', b'#include_next <a>\n#import <b>\n#if <c>',
     b'{D}#include_next{/} {S}&lt;a&gt;{/}\n{D}#import{/} {S}&lt;b&gt;{/}\n'
     b'{D}#if{/} &lt;c&gt;'),
    ('blanks and comments before a directive', b'  #  define X int\n/* c */ #if\n/* a\nb */ #x',
     b'  {D}#  define{/} X {K}int{/K}\n{C}/* c */{/C} {D}#if{/}\n{C}/* a\nb */{/C} {D}#x{/}'),
    ('after a line comment', b'// c\n#if', b'{C}// c{/C}\n{D}#if{/}'),
    ('not first on its line', b'x # y\nx /* \n */ #y', b'x # y\nx {C}/* \n */{/C} #y'),
    ('hash alone, two hashes', b'#\n## x\n# 1 "file"',
     b'{D}#{/}\n## x\n{D}# {/}{N}1{/} {S}&quot;file&quot;{/}'),
    ('digraphs', b'%:define X\n%:%: x\n%:%x\n% x',
     b'{D}%:define{/} X\n%:%: x\n{D}%:{/}%x\n% x'),
    ('comment after the hash', b'# /* c */ if', b'{D}# {/}{C}/* c */{/C} {K}if{/K}'),
    # A byte-order mark is no text.
    ('byte-order mark', b'\xef\xbb\xbf#include <x>', b'{D}#include{/} {S}&lt;x&gt;{/}'),
    ('no byte-order mark', b'\xef\xbb#x\n\xef#y', bad('EF BB') + b'#x\n' + bad('EF') + b'#y'),
    ('directive names are no keywords', b'#if X\n#else\n#elif\n#define $x',
     b'{D}#if{/} X\n{D}#else{/}\n{D}#elif{/}\n{D}#define{/} $x'),
    ('long directive name', b'#' + b'p' * 300 + b' x', b'{D}#' + b'p' * 300 + b'{/} x'),
    # Line splices
    ('splice in a macro', b'#define S(x) \\\n  #x', b'{D}#define{/} S(x) \\\n  #x'),
    ('splice before a directive', b'\\\n#define Q', b'{D}\\\n#define{/} Q'),
    ('splices right before a header name, or before blanks', b'#include \\\n<a.h>\n#include\\\n <b.h>\nimport \\\n<c>;',
     b'{D}#include{/} {S}\\\n&lt;a.h&gt;{/}\n{D}#include{/}\\\n {S}&lt;b.h&gt;{/}\n{K}import{/K} {S}\\\n&lt;c&gt;{/};'),
    ('splices right before a suffix, and in one', b'"x"\\\nif + "y"\\\n_km + "z"\\\nint; "w"s\\\nv',
     b'{S}&quot;x&quot;{/}\\\nif + {S}&quot;y&quot;{/}\\\n_km + {S}&quot;z&quot;{/}{K}\\\nint{/K}; '
     b'{S}&quot;w&quot;{/}s\\\nv'),
    ('splices before a word that opens a module line are its own',
     b'\\\nimport <x>;\nexport \\\nmodule m;', b'{K}\\\nimport{/K} {S}&lt;x&gt;{/};\n{K}export{/K} {K}\\\nmodule{/K} m;'),
    ('a word that opens a module line, over splices', b'im\\\nport <x>;\nexport mod\\\nule m;\nimport\\\n(x);',
     b'{K}im\\\nport{/K} {S}&lt;x&gt;{/};\n{K}export{/K} {K}mod\\\nule{/K} m;\nimport\\\n(x);'),
    ("a directive's introducer over splices", b'%\\\n:define A\n#\\\n#x\n%:%\\\n:y\n\\\n%x',
     b'{D}%\\\n:define{/} A\n#\\\n#x\n%:%\\\n:y\n\\\n%x'),
    ('splices continue line comments', b'// a \\\nb\n// a \\ \t\nb\n// a \\\r\nb\nint',
     b'{C}// a \\\nb{/C}\n{C}// a \\ \t\nb{/C}\n{C}// a \\\r\nb{/C}\n{K}int{/K}'),
    ('no splice: something after the blanks', b'// a \\ x\nint', b'{C}// a \\ x{/C}\n{K}int{/K}'),
    ('splices continue literals', b'"a\\\r\nb" int "a\\\\\nb" int \'a\\\n\' int',
     b'{S}&quot;a\\\r\nb&quot;{/} {K}int{/K} {S}&quot;a\\\\\nb&quot;{/} {K}int{/K} '
     b"{H}'a\\\n'{/} {K}int{/K}"),
    ('backslash escapes nothing in code', b'\\int \\\\int', b'\\{K}int{/K} \\\\{K}int{/K}'),
    # Splices inside tokens, as the compiler reads them: the bytes inside
    # the token's mark, each line with its anchor.
    ('a splice inside a keyword', b'in\\\nt x; re\\\r\nturn; \\\nint',
     b'{K}in\\\nt{/K} x; {K}re\\\r\nturn{/K}; {K}\\\nint{/K}'),
    ('a splice inside a name', b'q\\\n\\\nint; x\\\nint; in\\\ntx \\u00e9\\\nint',
     b'q\\\n\\\nint; x\\\nint; in\\\ntx \\u00e9\\\nint'),
    ('a splice inside a number', b"0\\\nx1234e\\\n+1 1\\\n'000 1\\\n; 1\\\n'",
     b"{N}0\\\nx1234e\\\n+1{/} {N}1\\\n'000{/} {N}1{/}\\\n; {N}1{/}{H}\\\n'{/}"),
    ('a splice in an encoding or raw prefix', b'u\\\n8"s" R\\\n"(r)" L\\\n\'c\' int\\\n"x"',
     b'{S}u\\\n8&quot;s&quot;{/} {S}R\\\n&quot;(r)&quot;{/} {H}L\\\n\'c\'{/} '
     b'{K}int{/K}{S}\\\n&quot;x&quot;{/}'),
    ("a splice in a directive's name, or before it", b'#prag\\\nma x\n# \\\n define Y\n#inc\\\nlude <a>',
     b'{D}#prag\\\nma{/} x\n{D}# \\\n define{/} Y\n{D}#inc\\\nlude{/} {S}&lt;a&gt;{/}'),
    # Splices right before a token are its first bytes, as the compiler
    # starts it there; before a blank or a directive they stand alone.
    ('splices right before a token', b'x \\\nint; \\\n"s" \\\n42 \\\n// c\ny \\\n/\\\n* c */ \\\n\'a\' \\\n u',
     b'x {K}\\\nint{/K}; {S}\\\n&quot;s&quot;{/} {N}\\\n42{/} {C}\\\n// c{/C}\ny {C}\\\n/\\\n* c */{/C} '
     b"{H}\\\n'a'{/} \\\n u"),
    # After a backslash LF CR is one line end, as the compiler reads it,
    # but for a CR LF after the LF; each ends a line of the page.
    ('a splice ends with LF CR', b'// a \\\n\rint\n// b \\\n\r\nint x \\\n.5',
     b'{C}// a \\\n\rint{/C}\n{C}// b \\\n{/C}\r\n{K}int{/K} x {N}\\\n.5{/}'),
    ("a comment's two bytes over splices, at its start and its end",
     b'/\\\n/ c\nx /\\\n* c *\\\n/ int /*/ *\\\n\\\n/int',
     b'{C}/\\\n/ c{/C}\nx {C}/\\\n* c *\\\n/{/C} {K}int{/K} {C}/*/ *\\\n\\\n/{/C}{K}int{/K}'),
    ("a word held past the splices' bound is ordinary text", b'in' + b'\\\n' * 2100 + b't',
     b'in' + b'\\\n' * 2100 + b't'),
    # Comments
    ('whole line comment marked', b'x // a<b', b'x {C}// a&lt;b{/C}\n'),
    ('block comments', b'/*/ int */ int /**/int /* open',
     b'{C}/*/ int */{/C} {K}int{/K} {C}/**/{/C}{K}int{/K} {C}/* open{/C}'),
    ('backslash in a block comment', b'/* \\*/int', b'{C}/* \\*/{/C}{K}int{/K}'),
    # Tabs and escaping
    ('tabs stay tabs', b'\tint\t/*\t*/"\t"\'\t\'//\t',
     b'\t{K}int{/K}\t{C}/*\t*/{/C}{S}&quot;\t&quot;{/}{H}\'\t\'{/}{C}//\t{/C}\n'),
    ('escaped bytes', b'a&b<c>d', b'a&amp;b&lt;c&gt;d'),
    ('dollar in words', b'$0 a$b $if if$', b'$0 a$b $if if$'),
    # Line anchors
    ('empty input', b'', b''),
    ('empty lines', b'\n\n\n', b'\n\n\n'),
    ('CR LF counts as LF', b'a\r\nb\r\n', b'a\r\nb\r\n'),
    ('line comment at the end', b'x\n// c', b'x\n{C}// c{/C}\n'),
    ('open comment ending in a line feed', b'/* a\n', b'{C}/* a\n{/C}'),
    ('tenth line', b'\n' * 10 + b'x', b'\n' * 10 + b'x'),
    ('line 10,001: a five-digit number', b'\n' * 10000 + b'x', b'\n' * 10000 + b'x'),
    # Every thousand lines a block of their own: a mark open at a block's
    # end is closed before its last line feed and opened again after it.
    ('a comment across a block edge', b'/*' + b'\n' * 1000 + b'*/ int',
     b'{C}/*' + b'\n' * 999 + b'{/C}\n{C}*/{/C} {K}int{/K}'),
    ('a comment across a block edge at CR LF: closed before the CR',
     b'/*' + b'\r\n' * 1000 + b'*/', b'{C}/*' + b'\r\n' * 999 + b'{/C}\r\n{C}*/{/C}'),
    ('a comment across a block edge at a lone CR',
     b'/*' + b'\r' * 1000 + b'*/', b'{C}/*' + b'\r' * 999 + b'{/C}\r{C}*/{/C}'),
    ('a string spliced across a block edge', b'\n' * 999 + b'"a\\\nb"',
     b'\n' * 999 + b'{S}&quot;a\\{/}\n{S}b&quot;{/}'),
    # A keyword over a splice with more blanks before its line end than a
    # block holds, within the bound of a word's look.
    ('a keyword over a splice after 4,100 blanks', b'in\\' + b' ' * 4100 + b'\nt x;',
     b'{K}in\\' + b' ' * 4100 + b'\nt{/K} x;'),
    ('a header name keeps its blanks before a splice', b'#include <a \\\nb.h>',
     b'{D}#include{/} {S}&lt;a \\\nb.h&gt;{/}'),
    ('a universal character name past U+10FFFF does not go on with a name',
     b'int\\U00110000 x;', b'{K}int{/K}\\U00110000 x;'),
]
HTML5_CASES = [(title, source, html5(template)) for title, source, template in HTML5_TEMPLATES]

# The same rules read as C (-l c): C's keywords, no raw strings, and no u8
# before an apostrophe (clang 14 reads u8'a' in C as the name u8 and 'a').
C_TEMPLATES = [
    ('every C keyword', b' '.join(C_KEYWORDS), b' '.join(b'{K}' + k + b'{/K}' for k in C_KEYWORDS)),
    ('C++ words are names in C',
     b'void *private; struct list_head *new; unsigned final; wchar_t class; this template '
     b'and or not xor char16_t char8_t override delete namespace operator',
     b'{K}void{/K} *private; {K}struct{/K} list_head *new; {K}unsigned{/K} final; wchar_t class; '
     b'this template and or not xor char16_t char8_t override delete namespace operator'),
    ('no raw strings in C', b'R"(a)" int LR"(x" u8R"(y)" int',
     b'R{S}&quot;(a)&quot;{/} {K}int{/K} LR{S}&quot;(x&quot;{/} u8R{S}&quot;(y)&quot;{/} '
     b'{K}int{/K}'),
    ('encoding prefixes in C', b'u8"s" u"s" U"s" L"s" u\'a\' U\'a\' L\'a\' u8\'a\'',
     b'{S}u8&quot;s&quot;{/} {S}u&quot;s&quot;{/} {S}U&quot;s&quot;{/} {S}L&quot;s&quot;{/} '
     b"{H}u'a'{/} {H}U'a'{/} {H}L'a'{/} u8{H}'a'{/}"),
    ('no suffixes in C', b'"x"if \'a\'int', b'{S}&quot;x&quot;{/}{K}if{/K} {H}\'a\'{/}{K}int{/K}'),
    ('the other rules as in C++', b"#include <a.h>\nint n = 1'000; // c\n/* d */ 'x'",
     b"{D}#include{/} {S}&lt;a.h&gt;{/}\n{K}int{/K} n = {N}1'000{/}; {C}// c{/C}\n"
     b"{C}/* d */{/C} {H}'x'{/}"),
]
C_CASES = [(title, source, html5(template)) for title, source, template in C_TEMPLATES]

# Text that is no code (-l text): nothing marked, the rest as for code.
TEXT_TEMPLATES = [
    ('text: nothing is a token', b'# Title\n#include <a.h>\nint x = 1; /* c */ // d\n"s" \'c\' R"(r)"',
     b'# Title\n#include &lt;a.h&gt;\nint x = 1; /* c */ // d\n&quot;s&quot; \'c\' R&quot;(r)&quot;'),
    ('text: a Makefile, tabs kept, splices plain',
     b'all: x.c\n\tcc -o x \\\n\t  x.c\n# /* not a comment\nend',
     b'all: x.c\n\tcc -o x \\\n\t  x.c\n# /* not a comment\nend'),
    ('text: bytes that markup reserves', b'a&b<c>d"e', b'a&amp;b&lt;c&gt;d&quot;e'),
    ('text: empty lines and CR LF', b'\r\n\r\nx\r\n', b'\r\n\r\nx\r\n'),
]
TEXT_CASES = [(title, source, html5(template)) for title, source, template in TEXT_TEMPLATES]
