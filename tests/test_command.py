"""morvel-html5's command line, run as a user runs it: FILE and "-", each
option and its default, the errors with their messages and exit status, and
-o, which never leaves a cut page. Under Wine the same table, a name outside
the ANSI code page among the files; the failures that need Linux (a file
size limit, /proc) are native only.

Usage: test_command.py BIN_DIR VERSION"""
import os
import re
import resource
import signal
import sys
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

from morvel_test import (EMULATOR, WINDOWS, Results, command, escaped, expected_page,
                         message, platform_output, run, run_argv)

VERSION = sys.argv[2]
SOURCE = b'#include <a.h>\nint main() { return 0; } // <&">\n\tx = "s";\n'
PAGE = expected_page('html5', SOURCE)  # titled Source
TRY = b"Try 'morvel-html5 --help'.\n"
r = Results()


def titled(page, title):
    return page.replace(b'<title>Source</title>', b'<title>' + title + b'</title>', 1)


def fragment(page, pre=b'<pre class="code">'):
    """The code block of a page, its <pre> start tag as given."""
    nl = platform_output(b'\n')
    block = page[page.index(b'<pre class="code">'):page.index(b'</pre>') + len(b'</pre>')]
    return pre + block[len(b'<pre class="code">'):] + nl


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


def without_state(folder, names, in_dir):
    """The runs that change no file: read twice, once to start every run side
    by side (a run under an emulator starts slowly), once to check them."""
    # Help and version
    for args in (['--help'], ['-h'], ['x.cpp', '--help']):
        done = in_dir(folder, args)
        r.check('%r: usage on standard output' % args, done.stdout.startswith(
            platform_output(b'Usage: morvel-html5 [OPTION]... [FILE]\n')) and b'--tab-size' in
            done.stdout and done.returncode == 0 and done.stderr == b'', repr(done.stdout[:80]))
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
    check('a FILE named -f after "--"', in_dir(folder, ['--', '-f'], b''), titled(PAGE, b'-f'))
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
              fragment(PAGE, b'<pre class="code" style="tab-size:%d">' % n))
    head = PAGE[:PAGE.index(b'</style>')].replace(b'\r\n', b'\n')
    sheet = head[head.index(b'<style>\n') + 8:head.index(b'@media(prefers-color-scheme:dark){body')]
    check('--style: the head\'s scoped rules', in_dir(folder, ['--style', 'no such file']),
          platform_output(sheet))
    selectors = re.findall(rb'(?:^|\n)([^{}\n@]+)\{', sheet)
    r.check('--style: every rule scoped to the code block', selectors and all(
        s.startswith(b'pre.code') for s in selectors), repr(selectors))
    check('--style --tab-size=3', in_dir(folder, ['--tab-size=3', '--style']),
          platform_output(sheet.replace(b'tab-size:8}', b'tab-size:3}')))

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
            (['-t', ''], '--title must not be empty')):
        check('%r' % args, in_dir(folder, ['-o', 'never.html'] + args), b'', 2,
              usage_error(text))
    r.check('no output file after usage errors', not os.path.exists(
        os.path.join(folder, 'never.html')))

    # A FILE that cannot be read: status 1, nothing written
    check('missing FILE', in_dir(folder, ['nope.cpp']), b'', 1,
          message('html5', 'nope.cpp', 'No such file or directory'))
    check('missing FILE with -o', in_dir(folder, ['nope.cpp', '-o', 'never.html']), b'', 1,
          message('html5', 'nope.cpp', 'No such file or directory'))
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
    r.check('-o onto a folder: status 1 and a message', done.returncode == 1 and
            done.stderr.startswith(b'morvel-html5: folder.html: '), '%d %r' % (
                done.returncode, done.stderr))
    left = sorted(n for n in os.listdir(folder) if n.startswith('folder.html.'))
    r.check('-o onto a folder: no temporary file left', left == [], repr(left))

    if WINDOWS:
        r.skip('-o with a write or read failure midway',
               'a file size limit and /proc/self/mem reach Linux programs only')
    else:
        # A write that fails midway: the file size limit is smaller than the page.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        with open(out, 'wb') as f:
            f.write(b'old page')
        big = SOURCE * 400
        done = in_dir(folder, ['-o', 'page.html'], big, preexec_fn=small_files)
        check('-o with a write failure midway', done, b'', 1,
              message('html5', 'page.html', 'File too large'))
        with open(out, 'rb') as f:
            r.same('-o with a write failure: the old file intact', f.read(), b'old page')
        r.check('-o with a write failure: no temporary file left', leftovers() == [],
                repr(leftovers()))
        # A page smaller than stdio's buffer reaches the file only when it is
        # closed: a failure there too leaves the old file and no other.
        def tiny_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512))

        with open(out, 'wb') as f:
            f.write(b'old page')
        done = in_dir(folder, ['-o', 'page.html'], SOURCE, preexec_fn=tiny_files)
        check('-o with the final flush failing', done, b'', 1,
              message('html5', 'page.html', 'File too large'))
        with open(out, 'rb') as f:
            r.same('-o with the final flush failing: the old file intact', f.read(), b'old page')
        r.check('-o with the final flush failing: no temporary file left', leftovers() == [],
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
r.finish()
