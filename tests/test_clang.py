"""Every byte's class on morvel-html5's pages against clang's raw lexer.

clang -Xclang -dump-raw-tokens gives every token with its place; its kind
gives the byte's class (number, character literal, string, comment,
keyword). Directives and header names are what the preprocessor makes of
the raw tokens: a "#" that is the line's first token, the blanks after it
and the name after them; after include, include_next or import, "<" to ">"
on its line. A literal's suffix is no part of it on the page. What the page
marks apart from that is named in LIMITS; anything else fails.

Sources: the samples, the validation sources, the pathological cases and a
soup of tokens. The clang found when configuring (--clang=PATH); exits 77
(skipped) where none was found.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

import c_like
from morvel_test import BLOCK_EDGE, MODEL_ARGS, PAGES, Results, code_of, unpicture, configured_tool, run
from scanner_cases import C_KEYWORDS, LATER_KEYWORDS, KEYWORDS
from soups import FOUND, crafted_soup, soup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
KEYWORD_SET = set(KEYWORDS) | set(LATER_KEYWORDS)
C_KEYWORD_SET = set(C_KEYWORDS)

CLASSES = {b'<strong class="keyword">': 'k', b'<em class="comment">': 'c',
           b'<span class="string">': 's', b'<span class="number">': 'n',
           b'<span class="char">': 'h', b'<span class="directive">': 'd'}
CLOSES = (b'</strong>', b'</em>', b'</span>')
ENTITIES = {b'&quot;': b'"', b'&amp;': b'&', b'&lt;': b'<', b'&gt;': b'>'}
ANCHOR = re.compile(rb'<a id="L\d+" href="#L\d+" tabindex="-1" aria-hidden="true"></a>')
TAG = re.compile(rb'<[^>]*>|&[a-z]+;')
SPLICE = re.compile(rb'\\[ \t\f\v]*(\r\n|\n\r(?!\n)|\r|\n)')
TRAILING_SPLICES = re.compile(rb'(?:\\[ \t\f\v]*(?:\r\n|\n\r(?!\n)|\r|\n))+\Z')
TOKEN = re.compile(r"^(\w+) '(.*)'\t.*Loc=<.*:(\d+):(\d+)>$", re.S)


def page_classes(page, size):
    """The class of each input byte on the page, '.' for none."""
    body = unpicture(BLOCK_EDGE.sub(b'', code_of(page)))
    body = ANCHOR.sub(b'', body)
    classes, current, at = [], '.', 0
    for m in TAG.finditer(body):
        classes += current * (m.start() - at)
        tag = m.group()
        if tag in ENTITIES:
            classes.append(current)
        elif tag in CLOSES:
            current = '.'
        else:
            current = CLASSES[tag]
        at = m.end()
    classes += current * (len(body) - at)
    return classes[:size]  # the line feed after a line comment that ends the input


def line_starts(data):
    """Where each line starts, as clang counts lines: LF, CR LF and CR end one."""
    starts, i = [0], 0
    while i < len(data):
        if data[i] == 0x0d and data[i + 1:i + 2] == b'\n':
            i += 1
        if data[i] in (0x0a, 0x0d):
            starts.append(i + 1)
        i += 1
    return starts


def clang_tokens(path, data, c):
    """(kind, start, end) for each raw token, contiguous up to the end of input."""
    language = ['-x', 'c', '-std=gnu2x'] if c else ['-x', 'c++', '-std=c++2b']
    done = subprocess.run([CLANG, '-fsyntax-only', *language, '-Xclang', '-dump-raw-tokens', path],
                          capture_output=True)
    starts = line_starts(data)
    tokens = []
    # One token a line, but a token's spelling may hold line feeds: each
    # entry ends with its place.
    for entry in re.split(r'(?<=\d>)\n(?=[a-z0-9_]+ \')', done.stderr.decode('utf-8', 'replace')):
        m = TOKEN.match(entry)
        if m:
            line, column = int(m.group(3)), int(m.group(4))
            tokens.append([m.group(1), starts[line - 1] + column - 1])
    return [(kind, start, tokens[i + 1][1] if i + 1 < len(tokens) else len(data))
            for i, (kind, start) in enumerate(tokens)]


def is_blank(text):
    """Blanks alone, the splices taken out: a backslash that splices
    nothing is a token of its own."""
    return all(b in b' \t\r\n\f\v' for b in text)


def has_line_end(text):
    """A line end (LF, CR) that no splice makes."""
    text = SPLICE.sub(b'', text)
    return b'\n' in text or b'\r' in text


def opens_module_line(data, tokens, i):
    """Whether import or module at tokens[i], first on its logical line,
    opens a module or import line: the next token on that line, past blanks
    and block comments, is one that may follow it."""
    word = SPLICE.sub(b'', data[tokens[i][1]:tokens[i][2]])
    j = i + 1
    while j < len(tokens):
        kind, start, end = tokens[j]
        text = SPLICE.sub(b'', data[start:end])
        if kind == 'unknown' and is_blank(text) and not has_line_end(text):
            j += 1
        elif kind == 'comment' and text.startswith(b'/*'):
            j += 1
        else:
            break
    if j == len(tokens):
        return False
    kind = tokens[j][0]
    # A literal's prefix before a quote that its line ends before it closes
    # is a name: the longest token there is.
    if kind == 'unknown' and re.match(rb'(u8|u|U|L)R?["\']',
                                      SPLICE.sub(b'', data[tokens[j][1]:tokens[j][2]])):
        kind = 'raw_identifier'
    if word == b'import':
        # A string that its line ends before it closes is one too.
        unclosed = kind == 'unknown' and \
            SPLICE.sub(b'', data[tokens[j][1]:tokens[j][2]]).startswith(b'"')
        return kind in ('raw_identifier', 'less', 'colon') or kind.endswith('string_literal') or \
            unclosed
    return kind in ('raw_identifier', 'colon', 'semi')


def next_word(data, tokens, i):
    """The index of the next token past blanks and block comments on the line."""
    j = i + 1
    while j < len(tokens):
        kind, start, end = tokens[j]
        text = SPLICE.sub(b'', data[start:end])
        if not ((kind == 'unknown' and is_blank(text) and not has_line_end(text)) or
                (kind == 'comment' and text.startswith(b'/*'))):
            return j
        j += 1
    return None


def reference_classes(data, tokens, keywords, cxx=True):
    classes = ['.'] * len(data)
    line_start = True
    export_first = False  # export opened the line, and its import or module is next
    directive = None  # the directive's name, once read
    header = False  # after an include's name: a "<" opens a header name
    i = 0
    while i < len(tokens):
        kind, start, end = tokens[i]
        text = SPLICE.sub(b'', data[start:end])
        inner = SPLICE.search(data, start + 1, end)
        if inner and inner.start() > start and kind not in (
                'comment', 'unknown', 'raw_identifier', 'numeric_constant', 'hash',
                'hashhash') and not kind.endswith(('char_constant', 'string_literal')):
            # A splice inside a two-byte token.
            classes[start:end] = '?' * (end - start)
            line_start = False
            i += 1
            continue
        if kind == 'unknown' and is_blank(text):
            if has_line_end(text):
                line_start, directive, header = True, None, False
            i += 1
            continue
        if kind == 'comment':
            classes[start:end] = 'c' * (end - start)
            i += 1
            continue
        if kind == 'hash' and line_start:
            classes[start:end] = 'd' * (end - start)
            j = i + 1
            while j < len(tokens) and tokens[j][0] == 'unknown' and \
                    set(SPLICE.sub(b'', data[tokens[j][1]:tokens[j][2]])) <= set(b' \t'):
                classes[tokens[j][1]:tokens[j][2]] = 'd' * (tokens[j][2] - tokens[j][1])
                j += 1
            if j < len(tokens) and tokens[j][0] == 'raw_identifier':
                _, s, e = tokens[j]
                classes[s:e] = 'd' * (e - s)
                header = SPLICE.sub(b'', data[s:e]) in (b'include', b'include_next', b'import')
                j += 1
            i, line_start = j, False
            continue
        first, line_start = line_start or export_first, False
        export_first = False
        if kind == 'raw_identifier' and cxx and first and text in (b'import', b'module'):
            if opens_module_line(data, tokens, i):
                classes[start:end] = 'k' * (end - start)
                header = text == b'import'
                i += 1
                continue
        if kind == 'raw_identifier' and cxx and first and text == b'export':
            j = next_word(data, tokens, i)
            export_first = j is not None and tokens[j][0] == 'raw_identifier' and \
                SPLICE.sub(b'', data[tokens[j][1]:tokens[j][2]]) in (b'import', b'module') and \
                opens_module_line(data, tokens, j)
        if kind == 'less' and header:
            # The splices that the token starts with are no part of its line.
            after = start
            while SPLICE.match(data, after):
                after = SPLICE.match(data, after).end()
            # The preprocessor reads it with its splices gone: <a\<LF>.h> is <a.h>.
            k, close = after, -1
            while k < len(data) and data[k] not in b'\r\n':
                splice = SPLICE.match(data, k)
                if splice:
                    k = splice.end()
                    continue
                if data[k] == 0x3e:
                    close = k
                    break
                k += 1
            line_end = k
            stop = close + 1 if close != -1 else len(data[:line_end].rstrip(b' \t'))
            classes[start:stop] = 's' * (stop - start)
            while i < len(tokens) and tokens[i][1] < stop:
                i += 1
            # A token that clang read on past the header name's end: what
            # the rest of it is, clang's raw tokens do not tell.
            if i > 0 and tokens[i - 1][2] > stop:
                classes[stop:tokens[i - 1][2]] = '~' * (tokens[i - 1][2] - stop)
                # A line end in it starts the next line.
                if has_line_end(data[stop:tokens[i - 1][2]]):
                    line_start, directive = True, None
            header = False
            continue
        header = False
        if kind == 'numeric_constant':
            classes[start:end] = 'n' * (end - start)
        elif kind == 'raw_identifier' and text in keywords:
            classes[start:end] = 'k' * (end - start)
        elif kind.endswith('char_constant') or kind.endswith('string_literal') or \
                kind == 'unknown':
            quote = b"'" if kind.endswith('char_constant') else b'"'
            if kind == 'unknown':
                if text.startswith(b'/*'):  # open at the end of input
                    classes[start:end] = 'c' * (end - start)
                    i += 1
                    continue
                m = re.match(rb'(u8|u|U|L)?(R?)(["\'])', text)
                if not m:
                    i += 1
                    continue
                if m.group(2):
                    # A raw string with a bad delimiter, through the next quote.
                    classes[start:end] = 's' * (end - start)
                    i += 1
                    continue
                quote = m.group(3)
                stop = end  # open to the end of its line
            else:
                stop = start + data[start:end].rindex(quote) + 1  # the suffix is outside
            classes[start:stop] = ('h' if quote == b"'" else 's') * (stop - start)
        i += 1
    return classes


# Where the page and clang's reading part on purpose, each with its test.
def known_limit(data, at, ours, clangs):
    # Punctuation that a splice parts is ordinary text on the page; clang's
    # tokens for it are not looked into.
    if clangs == '?':
        return 'a splice inside punctuation'
    if clangs == '~':
        return 'a token that clang read across the end of a header name'
    # Splices that end the input are the last token's for clang, and no
    # token's on the page: nothing follows them.
    tail = TRAILING_SPLICES.search(data)
    if tail and at >= tail.start():
        return 'splices at the end of the input'
    # The mark open at the end of a block of a thousand lines is closed
    # before its line end and opened again in the next block.
    if ours == '.' and data[at] in b'\r\n':
        lines = data.count(b'\n', 0, at) + data.count(b'\r', 0, at) - data.count(b'\r\n', 0, at)
        if (lines + 1) % 1000 == 0:
            return 'the line end of a block\'s last line'
    return None


# Clang's kinds that are no punctuator: its names, literals, comments and
# what it reads as nothing it knows.
NOT_PUNCTUATION = ('raw_identifier', 'numeric_constant', 'comment', 'unknown', 'eof')


def code_classes(data, tokens, classes):
    """Each byte's class with the code's own tokens: 'i' for a name, 'p' for
    a punctuator, where the byte is in no mark; a splice's bytes are '-'
    (a token's leading splices are clang's, no span's)."""
    code = list(classes)
    for kind, start, end in tokens:
        if any(code[k] != '.' for k in range(start, end)):
            continue
        if kind == 'raw_identifier':
            code[start:end] = 'i' * (end - start)
        elif kind not in NOT_PUNCTUATION and not kind.endswith(('_literal', '_constant')):
            code[start:end] = 'p' * (end - start)
    return splices_out(data, code)


def splices_out(data, code):
    for m in SPLICE.finditer(data):
        code[m.start():m.end()] = '-' * (m.end() - m.start())
    return code


def span_classes(data, spans):
    code = ['.'] * len(data)
    for kind, start, length in spans:
        if kind in (10, 11):
            code[start:start + length] = ('i' if kind == 10 else 'p') * length
    return splices_out(data, code)


def compare(r, title, data, tmp, c=False):
    path = os.path.join(tmp, 'source.c' if c else 'source.cpp')
    with open(path, 'wb') as f:
        f.write(data)
    # Read as UTF-8, as clang reads it.
    done = run('html5', data, MODEL_ARGS['html5'] + (['-l', 'c'] if c else []))
    ours = page_classes(done.stdout, len(data))
    tokens = clang_tokens(path, data, c)
    clangs = reference_classes(data, tokens, C_KEYWORD_SET if c else KEYWORD_SET, not c)
    # The library's names and punctuators against clang's tokens, on all but
    # the crafted soups: their hostile mixes of universal character names,
    # splices and literals (the characters after an unclosed character
    # literal, a splice inside punctuation) are read there otherwise, as the
    # README's known limits say.
    if SPANS and not title.startswith(('crafted soup', 'controls, splices and literals')):
        listed = subprocess.run([SPANS, 'c' if c else 'c++', path], capture_output=True,
                                text=True)
        spans = [tuple(int(x) for x in line.split()) for line in listed.stdout.splitlines()]
        theirs, mine = code_classes(data, tokens, clangs), span_classes(data, spans)
        apart = [at for at in range(len(data)) if theirs[at] != mine[at] and
                 (theirs[at] in 'ip' or mine[at] in 'ip') and theirs[at] not in '?~']
        r.check('%s%s: every name and punctuator as clang reads it' % (
            title, ' (C)' if c else ''), listed.returncode == 0 and not apart,
            first_apart(data, apart, 'spans', mine, theirs))
    differences = [at for at in range(len(data)) if ours[at] != clangs[at] and
                   known_limit(data, at, ours[at], clangs[at]) is None]
    r.check('%s%s: every byte as clang reads it' % (title, ' (C)' if c else ''), not differences,
            first_apart(data, differences, 'page', ours, clangs))


def first_apart(data, apart, what, ours, clangs):
    """Where the two readings first part, the source and both around it."""
    if not apart:
        return ''
    at = apart[0]
    lo, hi = max(0, at - 30), at + 30
    return '%d bytes differ, first at %d:\n  source %r\n  %-6s %s\n  clang  %s' % (
        len(apart), at, data[lo:hi], what, ''.join(ours[lo:hi]), ''.join(clangs[lo:hi]))


def sources():
    for path in (os.path.join(ROOT, 'docs', 'sample.utf8.cpp'),
                 os.path.join(PAGES, 'sample.utf8.c'),
                 os.path.join(HERE, 'browser', 'fixture.utf8.cpp')):
        with open(path, 'rb') as f:
            yield os.path.basename(path), f.read()
    for i, data in enumerate(c_like.sources(40, seed=2017, encoding='utf-8')):
        yield 'validation source %d' % i, data
    yield 'lone carriage returns', (b'// a\rint x; "b\rint y; \'c\rint z; /* d\r*/ int w;\r'
                                    b'#include <e\rint v; // f \\\rg\rint u;\r\n')
    # A splice ends at its first line end: after backslash, CR, the CR LF
    # that follows ends the comment.
    yield 'splices before carriage returns', (b'// a \\\r\r\nint x;\n// b \\ \r\r\nint y;\n'
                                              b'// c \\\r\nint z;\nint w;\n')
    yield 'suffixes and bad delimiters', (
        b'auto a = "x"if, b = operator""if, c = \'a\'_c, d = "x"int, e = \'a\'if;\n'
        b'auto f = R"(r)"if + R"(r)"do + u8"s"sv + "t"_x1 + "u"ms + "v"return;\n'
        b'auto g = R"a b(x\n)a b" + R"$(x)$" + R""(q)"" + R"0123456789abcdefg(x)" int;\n'
        b'auto h = R"@(\nint x;\n"; int y;\n')
    yield 'names and numbers from U+0080 up', (
        'int é1; x = 0ሴ\'5; 50_µs; v＝auto; int\u3000x; a\u00a0b; ·x; x·; int ª; '
        'a∀b ∀z áb \u0301z a٠b ٠z a😀b 😀z \u200bz \ufeffz ×z a×b ⸯz 𝟎z ำz\n'
        '"x"∀ "y"é "z"\u00e9 int\u2028y;\n'.encode() +
        b'\xff\xfe x\xffy int\xc3 \xe3\x80 if \xed\xa0\x80 1\\u00e9 x\\u{e9}do \\u0041int '
        b'\\uD800c \\u00A0d e\\U000000e9f 1\\u{e9}2 x\\u{41}y \\u00b7a \\u0301b a\\u0301\n'
        b'#\xc3\xa9x\n#\\u00e9y\n"x"\\u00e9q \\u00e9x \\U000000e9z 0\\u00e9\'5; int x; // c\n')
    yield 'splices inside words, numbers, prefixes and directive names', (
        b'in\\\nt x = 0\\\nx1234e\\\n+1; re\\\r\nturn; q\\\n\\\nint y;\n'
        b'auto s = u\\\n8"s" + R\\\n"(r)"; char c = L\\\n\'c\'; long n = 1\\\n\'000;\n'
        b'#prag\\\nma once\n# \\\n define Y 1\n#inc\\\nlude <a.h>\nconst\\\nexpr int z;\n'
        b'int a; /\\\n/ a comment\nint b; /\\\n* c *\\\n/ int c; /*/ *\\\n\\\n/int d;\n'
        b'double e = \\\n.5 + \\\n1; int f = x \\\nreturn; // g \\\n\rint h;\nchar *i = \\\n"s";\n'
        b'%\\\n:define A 1\n\\\n#define B 2\n#\\\n#x\n#include \\\n<a.h>\n#include\\\n <b.h>\n'
        b'auto j = "x"\\\nif + "y"\\\n_km + "w"s\\\nv;\n\\\nimport <x>;\nexport \\\nmodule m;\n'
        b'im\\\nport <y>;\nexport mod\\\nule n;\nimport\\\n(z);\n')
    yield 'signs after digit separators', b"int a = 1'e+1, b = 0x1'p-1, c = 1'0e+1, d = 0x1p-1;\n"
    # A delimited one of more than eight digits is none: the backslash alone.
    # Edges that planted faults went through: U+1680 a blank, the last
    # range of name characters, a splice and a tab before a header name, a
    # splice right before a directive's name, DEL in a raw delimiter, a CR LF
    # splice after module.
    yield 'edges of names, directives and raw strings', (
        'int\u1680x; \U00030000int; x\U00030000y;\n'.encode() +
        b'#include\\\n\t<b.h>\n#\\\ndefine X 1\nauto s = R"\x7f(a"b)\x7f" int;\nmodule \\\r\nm;\n')
    # A header name is read over the splices in it.
    yield 'splices inside header names', b'#include <a\\\n.h>\nimport <b\\ \r\n.h>;\n#include <c\\\n'
    # Right after a directive's "#", a raw string's prefix and quote open one.
    yield 'raw strings right after a directive\'s introducer', (
        b'#R"(x)"\n#u8R"x(y)x"\n#  LR\\\n"(z)"\n#R\n#define R "s"\n')
    yield 'controls, splices and literals that crafted soups found', FOUND
    yield 'universal character names out of range', (
        b'#define \\u{123456789}\nint \\U12345678x; int \\u{110000}y; int \\u{0000000e9}z;\n')
    yield 'module and import lines', (
        b'module m;\nexport module a.b;\nimport <vector>;\nimport "x.h";\nimport :part;\n'
        b'export import std;\nimport::x; import(y); int module; module.x;\n/* c */ import z;\n'
        b'import\n  w;\nexport { import q; }\nmodule :private;\nmodule;\nimport /* c\n */ v;\n'
        b'  import <a.h>;\nexport int module = 1;\nexport\nimport x;\n')
    yield 'every byte value', bytes(range(256))
    for seed in range(30):
        yield 'token soup %d' % seed, soup(seed)
    for seed in range(40):
        yield 'crafted soup %d' % seed, crafted_soup(seed)


def c_sources():
    """Read as C: the C sample, the words that only C++ reserves, no raw
    strings, and u8 before an apostrophe a name (as clang 14 reads C)."""
    with open(os.path.join(PAGES, 'sample.utf8.c'), 'rb') as f:
        yield 'sample.utf8.c', f.read()
    yield 'names from U+0080 up in C', (
        'int é1; ·x; x·; a∀b ∀z \u0301z ٠z 😀z ＝z \u200bz ×z ⸯz 𝟎z "x"é \\u00b7a\n'.encode())
    yield 'a name start of C++ that C does not take', '\u00b2int; x\u00b2;\n'.encode()
    yield 'C++ words in C', (b'void *private; struct list_head *new; unsigned final, this;\n'
                             b'wchar_t class; int and, or, not; R"(x)" u8\'a\' u8"s" L\'w\'\n'
                             b'_Bool b = true; typeof(b) c; constexpr int n = nullptr;\n')
    for seed in range(10):
        yield 'token soup %d' % seed, soup(seed)
    yield 'controls, splices and literals that crafted soups found, in C', FOUND
    for seed in range(20):
        yield 'crafted soup %d' % seed, crafted_soup(seed)


SPANS = None


def main():
    global CLANG, SPANS
    CLANG = configured_tool(next((a.split('=', 1)[1] for a in sys.argv[2:]
                                  if a.startswith('--clang=')), ''), 'clang')
    SPANS = next((a.split('=', 1)[1] for a in sys.argv[2:] if a.startswith('--spans=')), None)
    r = Results()
    with tempfile.TemporaryDirectory() as tmp:
        for title, data in sources():
            compare(r, title, data, tmp)
        for title, data in c_sources():
            compare(r, title, data, tmp, c=True)
    r.finish()


main()
