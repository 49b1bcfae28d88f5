"""morvel-html5 reads every encoding that C and C++ source comes in: the
same text in each gives the page of its UTF-8 form, detected or named, with
a byte-order mark or without; bytes that are no text are U+FFFD spans,
named on standard error; the names of --encoding; Ctrl-Z, CR LF and lone
CRs read through (the same table runs under Wine). The detection rules
against real files, and the decoders byte by byte against Chromium's, are
in the closing notes and the browser test."""
import os
import tempfile

from morvel_test import Results, code_of, platform_output, run

r = Results()
TRY = b"Try 'morvel-html5 --help'.\n"

# Japanese in comments and strings, with a first line of ASCII (UTF-16's
# NULs show there); ソ, 能 and 表 end in 0x5C in Shift_JIS, a backslash
# that must not escape the quote after it.
JAPANESE = ('#include <stdio.h>\n'
            '// 漢字とかなの説明: ソース表示\n'
            'int main() {\n'
            '    const char *s = "ソ能表"; // 新規機能\n'
            '    return 0; /* 終わり */\n'
            '}\n')
LATIN = '// café – naïve, it’s “quoted” for 5 €\nint x = 1; /* Ünïcödé */\n'

# Each encoding with the Python codec that writes the text, the names that
# choose it, and the byte-order mark it may carry.
ENCODINGS = [
    ('UTF-8', 'utf-8', JAPANESE, ['utf-8', 'UTF8', 'unicode-1-1-utf-8'], b'\xef\xbb\xbf'),
    ('UTF-16LE', 'utf-16-le', JAPANESE, ['utf-16le', 'UTF-16', 'ucs-2'], b'\xff\xfe'),
    ('UTF-16BE', 'utf-16-be', JAPANESE, ['utf-16be', 'UnicodeFFFE'], b'\xfe\xff'),
    ('Shift_JIS', 'cp932', JAPANESE, ['shift_jis', 'SJIS', 'cp932', 'windows-31j', 'ms_kanji'],
     None),
    ('EUC-JP', 'euc_jp', JAPANESE, ['euc-jp', 'EUCJP', 'x-euc-jp'], None),
    ('ISO-2022-JP', 'iso2022_jp', JAPANESE, ['iso-2022-jp', 'csISO2022JP'], None),
    ('windows-1252', 'cp1252', LATIN, ['windows-1252', 'latin1', 'ISO-8859-1', 'cp1252', 'ascii',
                                       'us-ascii'], None),
]


def page_of(data, args=(), **kwargs):
    done = run('html5', data, list(args), **kwargs)
    return done


# The same text in every encoding that holds it: the page of its UTF-8 form.
for title, codec, text, names, mark in ENCODINGS:
    want = page_of(text.encode('utf-8')).stdout
    data = text.encode(codec)
    if title == 'Shift_JIS':
        r.check('Shift_JIS: the text has second bytes 0x5C in a string and a comment',
                b'\x83\\\x94\\\x95\\"' in data)
    for label, args, source in [('detected', [], data), ('named %s' % names[0], ['-e', names[0]],
                                                         data)] + \
            [('named %s' % name, ['--encoding=' + name], data) for name in names[1:]] + \
            ([('with its mark, detected', [], mark + data),
              ('with its mark, named', ['-e', names[0]], mark + data)] if mark else []):
        done = page_of(source, args)
        r.same('%s %s: the page of its UTF-8 form' % (title, label), done.stdout, want)
        r.check('%s %s: quiet, status 0' % (title, label),
                done.returncode == 0 and done.stderr == b'', '%d %r' % (done.returncode, done.stderr))

# Shift_JIS's 0x5C second bytes keep the marks of its UTF-8 form.
sjis = code_of(page_of(JAPANESE.encode('cp932')).stdout)
r.check('Shift_JIS: the string ends at its own quote and the comment after it is one',
        '<span class="string">&quot;ソ能表&quot;</span>; <em class="comment">// 新規機能</em>'.encode()
        in sjis, sjis[-400:])


def bad(hex_bytes):
    return b'<span class="bad" title="%s">\xef\xbf\xbd</span>' % hex_bytes.encode()


def refused(cp):
    return b'<span class="control" title="U+%04X">\xef\xbf\xbd</span>' % cp


def warning(place, words, encoding):
    return platform_output(b'morvel-html5: standard input:%s: %s not %s\n' % (
        place.encode(), words.encode(), encoding.encode()))


# Bytes that are no text, as the browser's decoders read them: the code
# that they give, and what standard error says.
BAD = [
    ('UTF-8: a byte from 0xF5 up, and a sequence cut short', 'utf-8', b'a\xff\xf0\x90\x80b',
     b'a' + bad('FF') + bad('F0 90 80') + b'b',
     warning('1:2', 'byte FF is', 'UTF-8') + warning('1:3', 'bytes F0 90 80 are', 'UTF-8')),
    ('UTF-8: a surrogate, three U+FFFD', 'utf-8', b'x\n \xed\xa0\x80',
     b'x\n' + b'<a id="L2" href="#L2" tabindex="-1" aria-hidden="true"></a> ' + bad('ED') +
     bad('A0') + bad('80'),
     warning('2:2', 'byte ED is', 'UTF-8') + warning('2:3', 'byte A0 is', 'UTF-8') +
     warning('2:4', 'byte 80 is', 'UTF-8')),
    ('EUC-JP: a pair outside JIS X 0208', 'euc-jp', b'x \xa4\xfe y', b'x ' + bad('A4 FE') + b' y',
     warning('1:3', 'bytes A4 FE are', 'EUC-JP')),
    ('EUC-JP: an ASCII byte after a lead is read again', 'euc-jp', b'\xa4"s"',
     bad('A4') + b'<span class="string">&quot;s&quot;</span>',
     warning('1:1', 'byte A4 is', 'EUC-JP')),
    ('Shift_JIS: a lead at the end, and 0xA0', 'shift_jis', b'\xa0 \x81', bad('A0') + b' ' + bad('81'),
     warning('1:1', 'byte A0 is', 'Shift_JIS') + warning('1:3', 'byte 81 is', 'Shift_JIS')),
    ('UTF-16LE: a lone surrogate, and an odd last byte', 'utf-16le', b'a\x00\x00\xd8b\x00c',
     b'a' + bad('00 D8') + b'b' + bad('63'),
     warning('1:3', 'bytes 00 D8 are', 'UTF-16LE') + warning('1:7', 'byte 63 is', 'UTF-16LE')),
    ('ISO-2022-JP: an escape it has not', 'iso-2022-jp', b'\x1b(Zx', bad('1B') + b'(Zx',
     warning('1:1', 'byte 1B is', 'ISO-2022-JP')),
    # A line feed ends a line in every set, back in ASCII: the next line's
    # backslash is one, as the line's own was a yen sign in JIS-Roman.
    ('ISO-2022-JP: a line feed returns to ASCII', 'iso-2022-jp', b'\x1b(J\\\n\\',
     '¥\n'.encode() + b'<a id="L2" href="#L2" tabindex="-1" aria-hidden="true"></a>\\', b''),
    ('ISO-2022-JP: a line feed after a lead byte ends the line', 'iso-2022-jp', b'\x1b$B0\n\\',
     bad('30') + b'\n<a id="L2" href="#L2" tabindex="-1" aria-hidden="true"></a>\\',
     warning('1:4', 'byte 30 is', 'ISO-2022-JP')),
    ('windows-1252: an unassigned byte is a C1 control', 'windows-1252', b'x\x81y',
     b'x' + refused(0x81) + b'y', b''),
    ('UTF-8: a C1 control and noncharacters', 'utf-8', b'\xc2\x85\xef\xbf\xbe\xf1\xbf\xbf\xbf',
     refused(0x85) + refused(0xfffe) + refused(0x7ffff), b''),
    # The edges of each decoder, as Chromium reads them.
    ('EUC-JP: 8F and one byte cut by the end, one place', 'euc-jp', b'\x8f\xa1', bad('8F A1'),
     warning('1:1', 'bytes 8F A1 are', 'EUC-JP')),
    ('UTF-16LE: a lead surrogate and an odd byte at the end, one place', 'utf-16le',
     b'a\x00\x00\xd8b', b'a' + bad('00 D8 62'), warning('1:3', 'bytes 00 D8 62 are', 'UTF-16LE')),
    ('UTF-16LE: the last trail surrogate, DFFF', 'utf-16le', b'\x3d\xd8\xff\xdf',
     '\U0001f7ff'.encode(), b''),
    ('UTF-8: the last noncharacter of FDD0 to FDEF', 'utf-8', b'"\xef\xb7\xaf"',
     b'<span class="string">&quot;' + refused(0xfdef) + b'&quot;</span>', b''),
    ('UTF-16LE: a lone CR starts the column again', 'utf-16le', b'a\x00\r\x00\x00\xdc',
     b'a\r<a id="L2" href="#L2" tabindex="-1" aria-hidden="true"></a>' + bad('00 DC'),
     warning('2:1', 'bytes 00 DC are', 'UTF-16LE')),
    ('UTF-8: a byte-order mark takes no column', 'utf-8', b'\xef\xbb\xbf\xff', bad('FF'),
     warning('1:1', 'byte FF is', 'UTF-8')),
    ('UTF-8: F4 90, past U+10FFFF, is no sequence', 'utf-8', b'\xf4\x90\x80\x80',
     bad('F4') + bad('90') + bad('80') + bad('80'),
     warning('1:1', 'byte F4 is', 'UTF-8') + warning('1:2', 'byte 90 is', 'UTF-8') +
     warning('1:3', 'byte 80 is', 'UTF-8') + warning('1:4', 'byte 80 is', 'UTF-8')),
]
ANCHOR1 = b'<a id="L1" href="#L1" tabindex="-1" aria-hidden="true"></a>'
for title, name, data, code, said in BAD:
    done = page_of(data, ['-l', 'c', '-e', name])
    r.same(title + ': the code', code_of(done.stdout), ANCHOR1 + code)
    r.check(title + ': named on standard error, status 0', done.returncode == 0 and
            done.stderr == said, '%d %r' % (done.returncode, done.stderr))

# Ten places by line and column, then how many more; a FILE by its name.
many = b'\xff' * 12 + b'\r\n\xfe'
done = page_of(many, ['-e', 'utf-8'])
r.same('the first ten bad places, then how many more', done.stderr,
       b''.join(warning('1:%d' % k, 'byte FF is', 'UTF-8') for k in range(1, 11)) +
       platform_output(b'morvel-html5: standard input: 3 more places with bytes that are not UTF-8\n'))
# A place is the file's line, whatever the page numbers, and a lone CR
# ends a line in every mode.
for title, args, data, place in [
        ('--lines: a lone CR ends a line', ['--lines'], b'a\rb\xff', '2:2'),
        ('--first-line=41: the file\'s line 1', ['--first-line=41'], b'\xff', '1:1'),
        ('--first-line=41 --wrap: the file\'s line 2', ['--first-line=41', '--wrap', '-f'],
         b'x\r\n \xff', '2:2')]:
    done = page_of(data, ['-e', 'utf-8'] + args)
    r.same('a warning\'s place, ' + title, done.stderr, warning(place, 'byte FF is', 'UTF-8'))
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, 'x.c')
    with open(path, 'wb') as f:
        f.write(b'int a;\r// \xe9\xe8\n')
    done = run('html5', args=['-e', 'utf-8', path])
    r.same('a FILE is named, lines end at CR too', done.stderr, platform_output(
        ('morvel-html5: %s:2:4: byte E9 is not UTF-8\n'
         'morvel-html5: %s:2:5: byte E8 is not UTF-8\n' % (path, path)).encode()))

# A named encoding wins over a byte-order mark: only its own is dropped.
for title, args, data, code in [
        ('UTF-8 named, a UTF-16 mark', ['-e', 'utf-8'], b'\xff\xfex', bad('FF') + bad('FE') + b'x'),
        ('windows-1252 named, a UTF-8 mark', ['-e', 'cp1252'], b'\xef\xbb\xbfx',
         '\u00ef\u00bb\u00bfx'.encode()),
        ('UTF-16BE named, its mark', ['-e', 'utf-16be'], b'\xfe\xff\x00x', b'x'),
        ('auto, a UTF-8 mark', [], b'\xef\xbb\xbf\xe6\xbc\xa2', '漢'.encode())]:
    done = page_of(data, ['-l', 'c'] + args)
    r.same(title, code_of(done.stdout), ANCHOR1 + code)

# What auto makes of bytes with no mark.
for title, data, code in [
        ('a Latin-1 é alone', b'caf\xe9\n', 'café\n'.encode()),
        ('a single quote of windows-1252 inside a word', b"// key\x92s\n", '// key’s\n'.encode()),
        ('UTF-8 with one bad byte stays UTF-8', '// ééééé '.encode() + b'\xff\n',
         '// ééééé '.encode() + bad('FF') + b'\n'),
        ('UTF-16LE without a mark', 'int x;\n'.encode('utf-16-le'), b'int x;\n'),
        # A trail byte that is an ASCII letter after the trail of the
        # character before is wedged into no word.
        ('Shift_JIS of katakana, their trail bytes letters', '// テストケースのリスト\n'.encode('cp932'),
         '// テストケースのリスト\n'.encode()),
        # JIS X 0208's rows of Greek, Cyrillic and box drawing are Japanese text's.
        ('EUC-JP of Cyrillic, Greek and box drawing',
         '/* АБВГДЕЁЖ абвгд ΑΒΓΔ αβγ ─│┌┐ */\n'.encode('euc_jp'),
         '/* АБВГДЕЁЖ абвгд ΑΒΓΔ αβγ ─│┌┐ */\n'.encode()),
        ('UTF-8 with é, ü and one stray byte, no Japanese reading', b'// caf\xc3\xa9 \xc3\xbc ok \xff\n',
         '// café ü ok '.encode() + bad('FF') + b'\n'),
        # Only the window of 1 KiB from the first byte decides, and a
        # sequence that its end cuts counts as no bad one.
        ('the window bounded: Latin-1 bytes past it change nothing',
         '\u00e9'.encode() + b'a' * 1100 + b' \xe9' * 20,
         '\u00e9'.encode() + b'a' * 1100 + b' ' + b' '.join([bad('E9')] * 20)),
        ('a UTF-8 sequence that the window cuts is no bad byte',
         '\u00e9'.encode() + b'a' * 1021 + '\u00e9'.encode(),
         '\u00e9'.encode() + b'a' * 1021 + '\u00e9'.encode())]:
    done = page_of(data, ['-l', 'text'])
    r.same(title, code_of(done.stdout).split(b'</a>', 1)[1], code)

# The names: case aside, and a usage error for one that is none.
done = page_of(b'x', ['--encoding=klingon'])
r.same('an unknown encoding: usage error', (done.returncode, done.stdout, done.stderr), (
    2, b'', platform_output(b"morvel-html5: --encoding must be auto or a name of utf-8, utf-16le, "
                            b"utf-16be, shift_jis, euc-jp, iso-2022-jp or windows-1252: "
                            b"'klingon'\n" + TRY)))
done = page_of(b'x', ['-e'])
r.check('-e needs a name', done.returncode == 2 and done.stdout == b'', repr(done.stderr))

# What the bytes decide at their edges: a page as the encoding named
# would give it.
for title, data, decided in [
        ('EUC-JP of box drawing alone (JIS row 8) is Japanese',
         b'// \xa8\xa1\xa8\xa2\xa8\xa3\xa8\xa4\n', 'euc-jp'),
        ('Shift_JIS of box drawing alone', b'// \x84\x9f\x84\xa0\x84\xa1\x84\xa2\n',
         'shift_jis'),
        ('UTF-8 with one bad byte after as many good sequences stays UTF-8',
         b'// caf\xc3\xa9 \xff\n', 'utf-8')]:
    auto, named = page_of(data, []), page_of(data, ['-e', decided])
    r.check('detection: ' + title, auto.stdout == named.stdout,
            repr(code_of(auto.stdout)[-120:]))
# Bytes that the Windows runtime would take for text: Ctrl-Z, CR LF and
# lone CRs read through, in a pipe and from a file, with UTF-16 and
# Shift_JIS among them (the same pages as on Linux: the models' bytes).
CONTROL_Z = b'int a;\x1a\r\nint b;\rint c;\n'
want = ANCHOR1 + b'<strong class="keyword">int</strong> a;<span class="control">\xe2\x90\x9a</span>\r\n'
for title, text, codec in [('Ctrl-Z, CR LF and a lone CR', CONTROL_Z.decode(), 'utf-8'),
                           ('the same in UTF-16LE', CONTROL_Z.decode(), 'utf-16-le'),
                           ('the same in Shift_JIS', CONTROL_Z.decode() + '// ソ\r\n', 'cp932')]:
    data = text.encode(codec)
    for source in ('pipe', 'file'):
        if source == 'pipe':
            done = page_of(data, ['-l', 'c'])
        else:
            with tempfile.NamedTemporaryFile(suffix='.c') as f:
                f.write(data)
                f.flush()
                done = run('html5', args=[f.name])
        code = code_of(done.stdout)
        last = b'<em class="comment">// \xe3\x82\xbd</em>\r\n' if codec == 'cp932' else \
            b'<strong class="keyword">int</strong> c;\n'
        r.check('%s, from a %s: read through' % (title, source),
                code.startswith(want) and code.count(b'\r') == text.count('\r') and
                code.endswith(last), repr(code[:300]))
r.finish()
