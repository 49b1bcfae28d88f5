"""morvel-html5's command line, run as a user runs it: FILE and "-", each
option and its default, the errors with their messages and exit status, and
-o, which never leaves a cut page. Under Wine the same table, a name outside
the ANSI code page among the files; the failures that need Linux (a file
size limit, /proc) are native only.

Usage: test_command.py BIN_DIR VERSION"""
import os
import re
import resource
import shutil
import signal
import sys
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

from morvel_test import (EMULATOR, WINDOWS, Results, wait_for, anchor, block_count, command, escaped,
                         expected_page, message, platform_output, run, run_argv)

VERSION = sys.argv[2]
SOURCE = b'#include <a.h>\nint main() { return 0; } // <&">\n\tx = "s";\n'
PAGE = expected_page('html5', SOURCE)  # titled Source
TRY = b"Try 'morvel-html5 --help'.\n"
r = Results()


def titled(page, title):
    return page.replace(b'<title>Source</title>', b'<title>' + title + b'</title>', 1)


PRE = b'<pre class="code" tabindex="0" translate="no"'


def fragment(page, pre=PRE + b'>'):
    """The code block of a page, its <pre> start tag as given."""
    block = page[page.index(PRE):page.index(b'</pre>') + len(b'</pre>')]
    return pre + block[block.index(b'>') + 1:] + b'\n'


def usage_error(text):
    return platform_output(b'morvel-html5: ' + text.encode() + b'\n' + TRY)


def check(title, done, stdout, status=0, stderr=b''):
    r.same(title + ': output', done.stdout, stdout)
    r.check(title + ': status %d and message' % status,
            done.returncode == status and done.stderr == stderr,
            '%d %r' % (done.returncode, done.stderr))


def in_dir(folder, args, data=SOURCE, **kwargs):
    return run('html5', data, args, cwd=folder, **kwargs)


class Unchecked(Results):
    def check(self, name, ok, detail=''):
        pass


# Through a link to a file on another file system: the page takes the
# file's place from a temporary file beside the file, since a rename does not
# cross file systems. The other file system is a tmpfs mounted for the run
# alone, in a mount namespace of its own (root only).
CROSS_DEVICE = """
other=$1
shift
mount -t tmpfs morvel "$other" || exit 99
printf 'old page' >"$other/real.html"
ln -s "$other/real.html" far.html
"$@" -o far.html <main.cpp 2>stderr
echo $? >status
cat "$other/real.html" >result
ls -A "$other" >listing
rm far.html
"""


def cross_device(folder):
    other = os.path.join(folder, 'other')
    os.mkdir(other)
    unshare = shutil.which('unshare')
    done = None
    if unshare and os.geteuid() == 0:
        done = run_argv([unshare, '--mount', 'sh', '-c', CROSS_DEVICE, 'sh', other] +
                        command('html5'), cwd=folder, capture_output=True, timeout=120)
    if done is None or done.returncode == 99:
        r.skip('-o through a link to another file system',
               'no file system can be mounted here: that needs root and mount namespaces')
        os.rmdir(other)
        return

    def read(name):
        with open(os.path.join(folder, name), 'rb') as f:
            return f.read()

    r.same('-o through a link to another file system: status 0, quiet',
           (read('status'), read('stderr')), (b'0\n', b''))
    r.same('-o through a link to another file system: the page there', read('result'), PAGE)
    r.same('-o through a link to another file system: no temporary file left',
           read('listing'), b'real.html\n')
    for name in ('status', 'stderr', 'result', 'listing'):
        os.remove(os.path.join(folder, name))
    os.rmdir(other)


def without_state(folder, names, in_dir):
    """The runs that change no file: read twice, once to start every run side
    by side (a run under an emulator starts slowly), once to check them."""
    # Help and version
    for args in (['--help'], ['-h'], ['x.cpp', '--help']):
        done = in_dir(folder, args)
        r.check('%r: usage on standard output' % args, done.stdout.startswith(
            platform_output(b'Usage: morvel-html5 [OPTION]... [FILE]\n')) and b'--tab-size' in
            done.stdout and done.returncode == 0 and done.stderr == b'', '%d %r %r' % (
                done.returncode, done.stderr[:80], done.stdout[:80]))
    for args in (['--version'], ['-V']):
        check('%r' % args, in_dir(folder, args),
              platform_output(b'morvel-html5 ' + VERSION.encode() + b'\n'))

    # Where the source comes from; the title follows it
    check('standard input', in_dir(folder, []), PAGE)
    check('"-" is standard input', in_dir(folder, ['-']), PAGE)
    for name in names:
        check('FILE %s' % name, in_dir(folder, [name], b''),
              titled(PAGE, escaped(name.encode())))
    check('"--" ends the options', in_dir(folder, ['-t', 'T', '--', 'main.cpp'], b''),
          titled(PAGE, b'T'))
    with open(os.path.join(folder, '-f'), 'wb') as f:
        f.write(SOURCE)
    check('a FILE named -f after "--"', in_dir(folder, ['-l', 'c++', '--', '-f'], b''),
          titled(PAGE, b'-f'))
    check('options after FILE', in_dir(folder, ['main.cpp', '--title', 'x'], b''),
          titled(PAGE, b'x'))

    # Title
    for args in (['-t', '<&">'], ['--title=<&">'], ['--title', '<&">'], ['-t<&">'],
                 ['--tit=<&">']):
        check('title %r' % args, in_dir(folder, args), titled(PAGE, b'&lt;&amp;&quot;&gt;'))
    check('title of a FILE with markup in its name', in_dir(folder, ['-t', 'a&b', 'main.cpp']),
          titled(PAGE, b'a&amp;b'))

    # Fragment, style sheet, id prefix, tab size
    check('--fragment', in_dir(folder, ['--fragment']), fragment(PAGE))
    check('-f with FILE', in_dir(folder, ['-f', 'main.cpp'], b''), fragment(PAGE))
    with_prefix = PAGE.replace(b'id="L', b'id="ex-1_L').replace(b'href="#L', b'href="#ex-1_L')
    check('--id-prefix', in_dir(folder, ['--id-prefix=ex-1_']), with_prefix)
    check('--id-prefix of 32', in_dir(folder, ['--id-prefix', 'p' * 32, '-f']),
          fragment(PAGE).replace(b'="L', b'="' + b'p' * 32 + b'L').replace(
              b'="#L', b'="#' + b'p' * 32 + b'L'))
    for n in (1, 4, 16):
        check('--tab-size=%d' % n, in_dir(folder, ['--tab-size=%d' % n]),
              PAGE.replace(b'tab-size:8}', b'tab-size:%d}' % n, 1))
        check('--tab-size=%d in a fragment' % n, in_dir(folder, ['-f', '--tab-size', str(n)]),
              fragment(PAGE, PRE + b' style="tab-size:%d">' % n))
    head = PAGE[:PAGE.index(b'</style>')].replace(b'\r\n', b'\n')
    sheet = head[head.index(b'<style>\n') + 8:head.index(b'@media(prefers-color-scheme:dark){body')]
    check('--style: the head\'s scoped rules', in_dir(folder, ['--style']),
          (sheet))
    selectors = re.findall(rb'(?:^|\n)([^{}\n@]+)\{', sheet)
    r.check('--style: every rule scoped to the code block', selectors and all(
        s.startswith(b'pre.code') for s in selectors), repr(selectors))
    check('--style --tab-size=3', in_dir(folder, ['--tab-size=3', '--style']),
          (sheet.replace(b'tab-size:8}', b'tab-size:3}')))
    # The schemes and scopes of the sheet, and the colours alone for hosts.
    light, dark = sheet.split(b'@media(prefers-color-scheme:dark){\n')
    dark = dark[:dark.rindex(b'}\n')]
    marks = b''.join(re.findall(rb'pre\.code \.(?:keyword|comment|string|number|char|directive)\{[^}]*\}\n', light))
    dark_marks = b''.join(re.findall(rb'pre\.code \.(?:keyword|comment|string|number|char|directive)\{[^}]*\}\n', dark))
    r.check('the sheet has six marks in each scheme', marks.count(b'\n') == 6 and
            dark_marks.count(b'\n') == 6, repr(marks))
    scope = b'div#cgit table.blob td.lines'
    for args, want in (
            (['--scheme=light'], light), (['--scheme=dark'], light + dark),
            (['--scheme=auto'], sheet), (['--lines'], marks),
            (['--lines', '--scheme=dark'], marks + dark_marks),
            (['--lines', '--scheme=auto'],
             marks + b'@media(prefers-color-scheme:dark){\n' + dark_marks + b'}\n'),
            (['--scope=' + scope.decode()], sheet.replace(b'pre.code', scope)),
            (['--lines', '--scope', scope.decode()], marks.replace(b'pre.code', scope))):
        check('--style %s' % ' '.join(args), in_dir(folder, ['--style'] + args),
              (want))
    native = PAGE.replace(b'\r\n', b'\n')
    whole_sheet = native[native.index(b'<style>\n') + 8:native.index(b'</style>')]
    page_dark = b'body{background:#0d1117;color:#e6edf3}'
    for scheme, want in (('light', light), ('dark', light + dark + page_dark + b'\n')):
        check('--scheme=%s: the page' % scheme, in_dir(folder, ['--scheme=' + scheme]),
              (native.replace(whole_sheet, want)))
    # No sheet: the block and each mark carry the light colours, no numbers.
    inline = in_dir(folder, ['--inline-style'], b'int x; // c\n').stdout
    check('--inline-style in a fragment with a tab width: one style attribute',
          in_dir(folder, ['--inline-style', '-f', '--tab-size=4'], b'x\n'),
          PRE + b' style="color:#1f2328;background:#f6f8fa;tab-size:4">\n<code>x\n</code></pre>\n')
    r.check('--inline-style: no sheet, no anchors, colours in the marks',
            b'<style' not in inline and b'<a ' not in inline and
            PRE + b' style="color:#1f2328;background:#f6f8fa">' in inline and
            b'<strong class="keyword" style="color:#0018f5">int</strong>' in inline and
            b'<em class="comment" style="color:#084c00;font-style:normal">// c</em>' in inline,
            repr(inline))

    # Numbers from another start, and the page's language.
    renumbered = re.sub(rb'L(\d+)"', lambda m: b'L%d"' % (int(m.group(1)) + 40), PAGE)
    # The first block's count starts the numbers.
    renumbered = renumbered.replace(block_count(0), block_count(40), 1)
    check('--first-line=41', in_dir(folder, ['--first-line=41']), renumbered)
    check('--first-line 41 in a fragment with a tab width',
          in_dir(folder, ['--first-line', '41', '-f', '--tab-size=4']),
          fragment(renumbered, PRE + b' style="tab-size:4">'))
    check('--first-line=1', in_dir(folder, ['--first-line=1']), PAGE)
    # The most it takes: ten digits, the block's count one short of it.
    check('--first-line=1000000000, the most', in_dir(folder, ['-f', '--first-line=1000000000'],
                                                       b'x\ny\n'),
          b'<pre class="code" tabindex="0" translate="no">\n<code><span class="lines d10">'
          b'<span style="counter-reset:n 999999999"></span>' + anchor(1000000000) + b'x\n' +
          anchor(1000000001) + b'y\n</span></code></pre>\n')
    chosen = b'" class="chosen" tabindex'
    check('--mark-lines=2-3,9', in_dir(folder, ['--mark-lines=2-3,9']),
          PAGE.replace(b'"#L2" tabindex', b'"#L2' + chosen).replace(b'"#L3" tabindex', b'"#L3' + chosen))
    check('--mark-lines as numbered, with --first-line', in_dir(folder, ['--first-line=41',
                                                                        '--mark-lines', '41']),
          renumbered.replace(b'"#L41" tabindex', b'"#L41' + chosen))
    # Lines that wrap: each in an element of its own, a mark that crosses
    # lines closed and opened again around its line feed.
    wrapped = run('html5', b'int a; /* x\ny */\n', ['-f', '--wrap']).stdout
    r.same('--wrap: each line in an element of its own', wrapped,
           b'<pre class="code wrap" tabindex="0" translate="no">\n<code>' + block_count(0) +
           b'<span class="line">' + anchor(1) + b'<strong class="keyword">int</strong> a; '
           b'<em class="comment">/* x</em></span>\n<span class="line">' + anchor(2) +
           b'<em class="comment">y */</em></span>\n</span></code></pre>\n')
    # Past a block's edge: the next block's count goes on from --first-line,
    # and a wrapped line's element opens inside the block it belongs to.
    for first, args in ((1, ['-f', '--wrap']), (41, ['-f', '--first-line=41']),
                        (41, ['-f', '--wrap', '--first-line=41'])):
        wrap = '--wrap' in args
        lines = [b'<span class="line">' + anchor(first + k) + b'x</span>\n' if wrap else
                 anchor(first + k) + b'x\n' for k in range(1001)]
        want = (b'<pre class="code%s" tabindex="0" translate="no">\n<code>' % (
            b' wrap' if wrap else b'') + block_count(first - 1) +
            b''.join(lines[:1000]) + b'</span>' +
            block_count(first + 999) + b''.join(lines[1000:]) + b'</span></code></pre>\n')
        check('1,001 lines, %s: the second block' % ' '.join(args),
              in_dir(folder, args, b'x\n' * 1001), want)
    for tag in ('en', 'pt-BR', 'zh-Hant-TW', 'de-CH-1996', 'x-private', 'en-a-bbb-x-a', 'es-419'):
        check('--lang=' + tag, in_dir(folder, ['--lang=' + tag]),
              PAGE.replace(b'<html lang="und">', b'<html lang="%s">' % tag.encode(), 1))

    # The language: -l, or the name of FILE or of --name.
    lang_source = b'int *new = R"(x)"; class c; # x\n'
    pages = {lang: in_dir(folder, ['-l', lang], lang_source).stdout
             for lang in ('c', 'c++', 'cpp', 'text')}
    r.check('C, C++ and text: three pages', len({pages['c'], pages['c++'], pages['text']}) == 3
            and pages['cpp'] == pages['c++'] and b'class="keyword">new<' in pages['c++'] and
            b'class="keyword">new<' not in pages['c'] and b'class="keyword"' not in pages['text'])
    for name, lang in (('x.c', 'c'), ('dir/x.c', 'c'), ('x.C', 'c++'), ('x.h', 'c++'),
                       ('x.H', 'c++'), ('x.CPP', 'c++'), ('x.Hpp', 'c++'), ('a.b/x.cc', 'c++'),
                       ('x.c++', 'c++'), ('x.cppm', 'c++'), ('x.ixx', 'c++'), ('x.tcc', 'c++'),
                       ('x.inl', 'c++'), ('x.inc', 'c++'), ('x.ipp', 'c++'), ('x.cu', 'c++'),
                       ('x.cuh', 'c++'), ('x.hxx', 'c++'), ('x.h++', 'c++'), ('x.cxx', 'c++'),
                       ('README.md', 'text'), ('Makefile', 'text'), ('x.py', 'text'),
                       ('LICENSE', 'text'), ('vector', 'text'), ('.c', 'text'),
                       ('x.c.orig', 'text'), ('c', 'text'),
                       # the last dot's suffix, not the first's
                       ('my.file.cpp', 'c++'), ('my.cpp.c', 'c')):
        check('--name=%s reads %s' % (name, lang), in_dir(folder, ['--name=' + name], lang_source),
              titled(pages[lang], escaped(name.encode())))
    check('-l over --name', in_dir(folder, ['--name', 'x.c', '-l', 'text'], lang_source),
          titled(pages['text'], b'x.c'))
    check('--name with "-" and a title', in_dir(folder, ['--name=x.c', '-t', 'T', '-'], lang_source),
          titled(pages['c'], b'T'))
    check('standard input without a name is C++', in_dir(folder, [], lang_source), pages['c++'])
    with open(os.path.join(folder, 'lang.c'), 'wb') as f:
        f.write(lang_source)
    check('FILE x.c is C', in_dir(folder, ['lang.c'], b''), titled(pages['c'], b'lang.c'))
    # With colours in the marks, C stays C: new is a name.
    inline_c = in_dir(folder, ['-l', 'c', '--inline-style'], b'int *new;\n').stdout
    r.check('-l c --inline-style: C\'s words', b'>int<' in inline_c and b'>new<' not in inline_c,
            repr(inline_c[-200:]))

    # Usage errors: nothing on standard output, status 2
    for args, text in (
            (['--x'], "unknown option '--x'"), (['-x'], "unknown option '-x'"),
            (['--tab-size=0'], '--tab-size must be 1 to 16'),
            (['--tab-size=17'], '--tab-size must be 1 to 16'),
            (['--tab-size', 'four'], '--tab-size must be 1 to 16'),
            (['--tab-size='], '--tab-size must be 1 to 16'),
            (['--tab-size=4294967297'], '--tab-size must be 1 to 16'),
            (['--tab-size=18446744073709551617'], '--tab-size must be 1 to 16'),
            (['--id-prefix=a"b'], "--id-prefix must be letters, digits, '-' and '_', at most 32"),
            (['--output='], '--output needs a file name'),
            (['-o', ''], '--output needs a file name'),
            (['--id-prefix=a b'], "--id-prefix must be letters, digits, '-' and '_', at most 32"),
            (['--id-prefix=' + 'p' * 33],
             "--id-prefix must be letters, digits, '-' and '_', at most 32"),
            (['main.cpp', 'b.cpp'], "more than one FILE: 'b.cpp'"),
            (['-o'], "option '-o' needs a value"),
            (['--output'], "option '--output' needs a value"),
            (['--fragment=yes'], "option '--fragment' takes no value"),
            (['--t=x'], "option '--t' is ambiguous"),
            (['-t', ''], '--title must not be empty'),
            (['--style', '--fragment'], '--style cannot be used with --fragment'),
            (['-f', '--style', 'main.cpp'], '--style cannot be used with --fragment'),
            (['--style', 'main.cpp'], "--style cannot be used with a FILE: 'main.cpp'"),
            (['nosuch.c', '--style'], "--style cannot be used with a FILE: 'nosuch.c'"),
            (['-l', 'rust'], '--language must be c, c++ (or cpp) or text'),
            (['--language=C'], '--language must be c, c++ (or cpp) or text'),
            (['--language='], '--language must be c, c++ (or cpp) or text'),
            (['--name='], '--name must not be empty'),
            (['--name=a.c', 'main.cpp'], "--name is for standard input, not a FILE: 'main.cpp'"),
            (['--lines', '-f'], '--lines cannot be used with --fragment'),
            (['-t', 'T', '--lines'], '--lines cannot be used with --title'),
            (['--lines', '--id-prefix=p'], '--lines cannot be used with --id-prefix'),
            (['--lines', '--tab-size=4'], '--lines cannot be used with --tab-size'),
            (['--replace-tabs=0'], '--replace-tabs must be 1 to 16'),
            (['--replace-tabs=17'], '--replace-tabs must be 1 to 16'),
            (['--replace-tabs=8', '--tab-size=8'], '--replace-tabs cannot be used with --tab-size'),
            (['--scheme=blue'], '--scheme must be light, dark or auto'),
            (['--inline-style', '--style'], '--inline-style cannot be used with --style'),
            (['--inline-style', '--scheme=dark'], '--scheme cannot be used with --inline-style'),
            (['--scope=td'], '--scope needs --style'),
            (['--first-line=0'], '--first-line must be 1 to 1000000000'),
            (['--first-line=x'], '--first-line must be 1 to 1000000000'),
            (['--first-line=1000000001'], '--first-line must be 1 to 1000000000'),
            (['--first-line=18446744073709551617'], '--first-line must be 1 to 1000000000'),
            (['--first-line=4294967297'], '--first-line must be 1 to 1000000000'),
            (['--lines', '--first-line=3'], '--lines cannot be used with --first-line'),
            (['--lines', '--lang=en'], '--lines cannot be used with --lang'),
            (['--lang=en', '-f'], '--lang cannot be used with --fragment'),
            (['--inline-style', '--first-line=3'],
             '--first-line cannot be used with --inline-style'),
            (['--lines', '--mark-lines=3'], '--lines cannot be used with --mark-lines'),
            (['--lines', '--wrap'], '--lines cannot be used with --wrap'),
            (['--inline-style', '--wrap'], '--wrap cannot be used with --inline-style'),
            (['--inline-style', '--mark-lines=3'],
             '--mark-lines cannot be used with --inline-style')) + tuple(
            (['--mark-lines=' + bad], '--mark-lines must be lines and ranges, such as 3,7-9,12')
            for bad in ('', '3-', '9-7', 'x', '0', '1,,2', '2-3,', '-3', '1-2-3', '3 ',
                        # past 64 bits, and more ranges than the page keeps
                        '18446744073709551617',
                        ','.join(str(2 * i + 1) for i in range(257)))) + (
            (['--inline-style', '--scheme=auto'], '--scheme cannot be used with --inline-style'),
            (['-e', 'utf-8x'], "--encoding must be auto or a name of utf-8, utf-16le, utf-16be, "
             "shift_jis, euc-jp, iso-2022-jp or windows-1252: 'utf-8x'")) + tuple(
            (['--lang=' + bad], "--lang must be a BCP 47 language tag, such as en or pt-BR: '%s'"
             % bad) for bad in ('', 'e', 'en-', '123', 'en-a', 'en US', 'toolongtag', 'en-US-US',
                                'en_US', 'en-\u00e9')) + tuple(
            (['--style', '--scope=' + bad],
             '--scope must be a selector of UTF-8 whose brackets and parentheses pair up, '
             'without { } ; , < @ \\ quotes, /* or a control character')
            for bad in ('', 'a{', 'a}', 'a;b', 'a,b', 'a<b', '@media', 'a\\b', 'a"b', "a'b",
                        'a/*b', 'a\nb')):
        check('%r' % args, in_dir(folder, ['-o', 'never.html'] + args), b'', 2,
              usage_error(text))
    r.check('no output file after usage errors', not os.path.exists(
        os.path.join(folder, 'never.html')))

    # A FILE that cannot be read: status 1, nothing written
    check('missing FILE', in_dir(folder, ['nope.cpp']), b'', 1,
          message('html5', 'nope.cpp', 'No such file or directory'))
    check('missing FILE with -o', in_dir(folder, ['nope.cpp', '-o', 'never.html']), b'', 1,
          message('html5', 'nope.cpp', 'No such file or directory'))
    # A name's controls, DEL among them, reach the terminal escaped.
    for raw, shown in (('a\x7fb.c', 'a\\177b.c'), ('a\x01b.c', 'a\\001b.c'),
                       ('a\x1b[2Jb.c', 'a\\033[2Jb.c')):
        if not WINDOWS:
            check('missing FILE %r' % raw, in_dir(folder, [raw]), b'', 1,
                  message('html5', shown, 'No such file or directory'))
    os.makedirs(os.path.join(folder, 'folder'), exist_ok=True)
    if not WINDOWS:
        check('a folder as FILE', in_dir(folder, ['folder']), b'', 1,
              message('html5', 'folder', 'Is a directory'))
    r.check('no output file after the failed runs', not os.path.exists(
        os.path.join(folder, 'never.html')))



with tempfile.TemporaryDirectory() as folder:
    names = ['main.cpp', 'a file.cpp', 'día €.cpp', '日本語.cpp']  # the last outside code page 1252
    for name in names:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(SOURCE)

    recorded = []
    with ThreadPoolExecutor(max_workers=8 if EMULATOR else 2) as pool:
        def start(folder_, args, data=SOURCE, **kwargs):
            recorded.append(pool.submit(in_dir, folder_, args, data, **kwargs))
            return subprocess.CompletedProcess(args, 0, b'', b'')
        checking, r = r, Unchecked()  # the first reading checks nothing
        without_state(folder, names, start)
        r = checking
        results = iter([f.result() for f in recorded])
        without_state(folder, names, lambda *a, **k: next(results))

    # The same bytes on every platform: Windows' runtime would end a text
    # stream at Ctrl-Z and turn CR LF into LF; the page comes of every byte.
    raw = b'int a;\r\n\x1a int b; // c\r\nx\ry\n\x1a'
    with open(os.path.join(folder, 'raw.cpp'), 'wb') as f:
        f.write(raw)
    raw_page = expected_page('html5', raw)
    r.check('Ctrl-Z, CR LF and a lone CR: the page of every byte', b'int</strong> b;' in raw_page and
            b'\r\n' in raw_page)
    check('Ctrl-Z and CR LF from standard input', in_dir(folder, [], raw), raw_page)
    check('Ctrl-Z and CR LF from FILE', in_dir(folder, ['raw.cpp'], b''), titled(raw_page, b'raw.cpp'))
    check('Ctrl-Z and CR LF into -o', in_dir(folder, ['-o', 'raw.html', 'raw.cpp'], b''), b'')
    with open(os.path.join(folder, 'raw.html'), 'rb') as f:
        r.same('Ctrl-Z and CR LF into -o: the file', f.read(), titled(raw_page, b'raw.cpp'))

    # -o: the page reaches its name whole, an old file replaced
    out = os.path.join(folder, 'page.html')
    with open(out, 'wb') as f:
        f.write(b'old page')
    check('-o over an old file', in_dir(folder, ['-o', 'page.html', 'main.cpp']), b'')
    with open(out, 'rb') as f:
        r.same('-o: the page in the file', f.read(), titled(PAGE, b'main.cpp'))
    check('--output= into a folder with a UTF-8 name', in_dir(folder, ['--output=日本語.html']), b'')
    with open(os.path.join(folder, '日本語.html'), 'rb') as f:
        r.same('--output=: the page in the file', f.read(), PAGE)
    check('-o into a folder that is not there', in_dir(folder, ['-o', 'none/page.html']), b'', 1,
          message('html5', 'none/page.html', 'No such file or directory'))

    def leftovers():
        return sorted(n for n in os.listdir(folder) if n.startswith('page.html.'))

    # Flags bundled in one word, the last one taking the next argument.
    check('-fo FILE', in_dir(folder, ['-fo', 'page.html', 'main.cpp'], b''), b'')
    with open(out, 'rb') as f:
        r.same('-fo FILE: the fragment in the file', f.read(), fragment(PAGE))

    # Help and version to an output that fails: the reason, status 1.
    for args in (['--help'], ['--version']):
        with open('/dev/full', 'wb') as full:
            done = run_argv(command('html5', args), stdout=full, stderr=subprocess.PIPE,
                            timeout=120)
        check('%r > /dev/full' % args, done, None, 1,
              message('html5', 'standard output', 'No space left on device'))

    # The page cannot take its name (a folder holds it): reported, and the
    # temporary file is gone.
    os.makedirs(os.path.join(folder, 'folder.html'))
    done = in_dir(folder, ['-o', 'folder.html', 'main.cpp'], b'')
    # Windows refuses to replace a folder as it refuses a file it may not write.
    check('-o onto a folder', done, b'', 1, message(
        'html5', 'folder.html', 'Permission denied' if WINDOWS else 'Is a directory'))
    left = sorted(n for n in os.listdir(folder) if n.startswith('folder.html.'))
    r.check('-o onto a folder: no temporary file left', left == [], repr(left))

    if WINDOWS:
        r.skip('-o with a write or read failure midway',
               'a file size limit and /proc/self/mem reach Linux programs only')
    else:
        # A write that fails: the file size limit is smaller than the page,
        # midway, or (a page smaller than stdio's buffer reaches the file only
        # when it is closed) at the final flush.
        for title, data, limit in (('a write failure midway', SOURCE * 400, 4096),
                                   ('the final flush failing', SOURCE, 512)):
            def small_files():
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

            with open(out, 'wb') as f:
                f.write(b'old page')
            done = in_dir(folder, ['-o', 'page.html'], data, preexec_fn=small_files)
            check('-o with %s' % title, done, b'', 1,
                  message('html5', 'page.html', 'File too large'))
            with open(out, 'rb') as f:
                r.same('-o with %s: the old file intact' % title, f.read(), b'old page')
            r.check('-o with %s: no temporary file left' % title, leftovers() == [],
                    repr(leftovers()))
        # A read that fails after the head is written.
        done = in_dir(folder, ['-o', 'page.html', '/proc/self/mem'])
        check('-o with a read failure', done, b'', 1,
              message('html5', '/proc/self/mem', 'Input/output error'))
        with open(out, 'rb') as f:
            r.same('-o with a read failure: the old file intact', f.read(), b'old page')
        r.check('-o with a read failure: no temporary file left', leftovers() == [],
                repr(leftovers()))
        os.chmod(out, 0o640)
        in_dir(folder, ['-o', 'page.html'])
        r.check('-o keeps the mode of the file it replaces',
                os.stat(out).st_mode & 0o777 == 0o640, oct(os.stat(out).st_mode))
        # A new file is made as the shell's > makes it: its mode from the umask.
        for mask, mode in ((0o022, 0o644), (0o027, 0o640), (0o077, 0o600)):
            new = os.path.join(folder, 'new-%o.html' % mask)
            in_dir(folder, ['-o', new], preexec_fn=lambda mask=mask: os.umask(mask))
            r.check('-o a new file under umask %03o: mode %o' % (mask, mode),
                    os.stat(new).st_mode & 0o777 == mode, oct(os.stat(new).st_mode))

    # A page over its own source, by any path: refused, the source as it was.
    same = [(['main.cpp', '-o', 'main.cpp'], 'main.cpp'), (['main.cpp', '-o', './main.cpp'], 'main.cpp')]
    os.link(os.path.join(folder, 'main.cpp'), os.path.join(folder, 'hard.cpp'))
    if WINDOWS:
        r.skip('-o over standard input\'s file, or over a hard link to FILE',
               'Wine gives a hard link and an inherited standard input file indexes of their own')
    else:
        same += [(['-o', 'main.cpp'], 'standard input'), (['main.cpp', '-o', 'hard.cpp'], 'main.cpp')]
        os.symlink('main.cpp', os.path.join(folder, 'soft.cpp'))
        same += [(['main.cpp', '-o', 'soft.cpp'], 'main.cpp'), (['soft.cpp', '-o', 'main.cpp'],
                                                                 'soft.cpp')]
    for args, what in same:
        with open(os.path.join(folder, 'main.cpp'), 'rb') as source:
            done = run_argv(command('html5', args), stdin=source, capture_output=True,
                            cwd=folder, timeout=120)
        check('%r: a page over its own source' % args, done, b'', 1,
              message('html5', what, 'input file is output file'))
        with open(os.path.join(folder, 'main.cpp'), 'rb') as f:
            r.same('%r: the source unchanged' % args, f.read(), SOURCE)
        left = [n for n in os.listdir(folder) if n.startswith(('main.cpp.', 'hard.cpp.'))]
        r.check('%r: no temporary file left' % args, left == [], repr(left))
    check('a standard input that is not read is not looked at',
          in_dir(folder, ['-t', 'x', 'hard.cpp', '-o', 'other.html'], SOURCE), b'')

    if WINDOWS:
        r.skip('-o through a symbolic link', 'Wine shows a Linux link as the file it names')
    else:
        # -o through a symbolic link writes the file it names; the link stays.
        os.makedirs(os.path.join(folder, 'sub'))
        for link, points_to, target in (('link.html', 'real.html', 'real.html'),
                                        ('sub/link.html', 'real.html', 'sub/real.html'),
                                        ('sub/up.html', '../sub/../up-real.html', 'up-real.html'),
                                        ('dangling.html', 'created.html', 'created.html'),
                                        # read from the root, not from sub/
                                        ('sub/abs.html', os.path.join(folder, 'abs-real.html'),
                                         'abs-real.html')):
            os.symlink(points_to, os.path.join(folder, link))
            if not link.startswith('dangling'):
                with open(os.path.join(folder, target), 'wb') as f:
                    f.write(b'old page')
            check('-o %s -> %s' % (link, points_to), in_dir(folder, ['-o', link]), b'')
            with open(os.path.join(folder, target), 'rb') as f:
                r.same('-o %s: the page in %s' % (link, target), f.read(), PAGE)
            r.check('-o %s: still a link to %s' % (link, points_to),
                    os.path.islink(os.path.join(folder, link)) and
                    os.readlink(os.path.join(folder, link)) == points_to)
        cross_device(folder)
        os.symlink('loop.html', os.path.join(folder, 'loop.html'))
        check('-o through a loop of links', in_dir(folder, ['-o', 'loop.html']), b'', 1,
              message('html5', 'loop.html', 'Too many levels of symbolic links'))

    if WINDOWS:
        r.skip('-o and signals', 'Wine cannot send a console Ctrl-C to a program on a pipe; '
               'Windows has no other signals')
    else:
        # A signal midway, on an input that arrives slowly: no temporary file
        # is left, the old file stays, and the run ends by that signal.
        def slow_run(preexec_fn=None):
            proc = subprocess.Popen(command('html5', ['-o', 'page.html']), cwd=folder,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, preexec_fn=preexec_fn)
            proc.stdin.write(SOURCE * 2000)
            proc.stdin.flush()
            # Its temporary file made: the run is midway, reading on.
            wait_for(leftovers)
            return proc

        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with open(out, 'wb') as f:
                f.write(b'old page')
            proc = slow_run()
            started = leftovers()
            proc.send_signal(number)
            proc.wait(timeout=900)
            proc.stdin.close()
            name = signal.Signals(number).name
            r.check('%s midway: the run ends by it' % name, proc.returncode == -number,
                    str(proc.returncode))
            r.check('%s midway: the temporary file was there, and is gone' % name,
                    started != [] and leftovers() == [], '%r %r' % (started, leftovers()))
            with open(out, 'rb') as f:
                r.same('%s midway: the old file intact' % name, f.read(), b'old page')

        # A signal inherited as ignored stays ignored: the page is written.
        proc = slow_run(lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        proc.send_signal(signal.SIGHUP)
        proc.stdin.write(b'int end;\n')
        proc.stdin.close()
        proc.wait(timeout=900)
        r.check('SIGHUP inherited as ignored: the run goes on', proc.returncode == 0,
                str(proc.returncode))
        with open(out, 'rb') as f:
            r.same('SIGHUP inherited as ignored: the page', f.read(),
                   expected_page('html5', SOURCE * 2000 + b'int end;\n'))

        # A file size limit that the page passes, SIGXFSZ as the shell leaves it.
        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        with open(out, 'wb') as f:
            f.write(b'old page')
        done = in_dir(folder, ['-o', 'page.html'], SOURCE * 400, preexec_fn=limited)
        r.check('SIGXFSZ: the run ends by it', done.returncode == -signal.SIGXFSZ,
                str(done.returncode))
        r.check('SIGXFSZ: no temporary file left', leftovers() == [], repr(leftovers()))
        with open(out, 'rb') as f:
            r.same('SIGXFSZ: the old file intact', f.read(), b'old page')
r.finish()
