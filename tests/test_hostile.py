"""What a file, a name or an option chosen by an attacker does to
morvel-html5 on a host that shows code anyone can push: look-aheads that
would reach past the text's buffer, with every tab width and mode; each
case a whole page compared with the page of a harmless twin, so a page
that goes wrong shows even where nothing crashes (the sanitizer build
aborts at the first byte written out of bounds).

Usage: test_hostile.py BIN_DIR"""
import os
import re
import stat
import subprocess
import tempfile
import threading

from morvel_test import (BIDI_CONTROLS, WINDOWS, Results, bidi_span, command, message,
                         platform_output, run, run_argv)

r = Results()


def blanks_splice(blanks):
    return b'\\' + b' ' * blanks + b'\n'


# Look-aheads over long runs of splices, the last of them blanks that
# replaced tabs make 16 times longer: an export whose import is spliced
# letter by letter, and a directive's name so spliced.
LONG = blanks_splice(4100)
LOOK_AHEADS = [
    ('export over spliced letters',
     b'e' + LONG + b'xport' + b' ' * 4000 + b''.join(bytes([ch]) + LONG for ch in b'impor') +
     b't\\' + b'\t' * 9000 + b'\n m;\n'),
    ('import over splices', b'im' + LONG * 3 + b'port\\' + b'\t' * 9000 + b'\n <a>;\n'),
    ('directive over splices',
     b'#' + LONG + b'd' + LONG + b'e' + LONG + b'f\\' + b'\t' * 9000 + b'\nine X 1\n'),
    ('splice runs before a word', b'x ' + b'\\\n' * 2040 + b'\\' + b'\t' * 9000 + b'\nint y;\n'),
]
MODES = [[], ['--lines'], ['-l', 'c'], ['--fragment']]
# Under Wine each run takes most of a second: the widest tabs and two modes
# there, every width and mode natively.
WIDTHS = (16,) if WINDOWS else (1, 4, 8, 10, 15, 16)
if WINDOWS:
    MODES = MODES[:2]

for title, source in LOOK_AHEADS[:1] if WINDOWS else LOOK_AHEADS:
    for width in WIDTHS:
        # Tabs are replaced before anything is read: the page is that of the
        # text with its tabs already replaced.
        twin = source.expandtabs(width)
        for mode in MODES:
            label = '%s, --replace-tabs=%d %s' % (title, width, ' '.join(mode))
            got = run('html5', source, ['--name=hostile.cpp', '--replace-tabs=%d' % width] + mode)
            want = run('html5', twin, ['--name=hostile.cpp'] + mode)
            r.check(label + ': status 0', got.returncode == 0 and want.returncode == 0,
                    '%d %r' % (got.returncode, got.stderr[-300:]))
            r.same(label, got.stdout, want.stdout)

# Trojan Source, each published kind: the controls reorder what a reader
# sees, so each is shown as a mark of its own, and named on standard error.
RLO, LRI, RLI, PDI, PDF = '\u202e', '\u2066', '\u2067', '\u2069', '\u202c'
TROJANS = [
    ('commenting out', '/*' + RLO + ' } ' + LRI + 'if (isAdmin)' + PDI + ' ' + LRI +
     ' begin admins only */\n'),
    ('early return', '/* end admins only ' + RLO + ' ' + LRI + '*/ return;' + PDI + LRI + ' /**/\n'),
    ('stretched string', 'if (strcmp(level, "user' + RLO + ' ' + LRI + '// Check if admin' + PDI +
     ' ' + LRI + '")) {}\n'),
    ('every control, each alone', ''.join('x%sy;\n' % chr(cp) for cp in sorted(BIDI_CONTROLS))),
    # As many as the warnings name one by one, then one more.
    ('exactly ten', '// ' + RLO * 10 + '\n'),
    ('eleven', '// ' + RLO * 11 + '\n'),
]


def warnings_for(text, codec):
    """Where each control stands: the file's line, and its column in the
    file's bytes (a byte-order mark not counted), as bad bytes are named."""
    places, line, begin, at = [], 1, 0, 0
    for ch in text:
        if ord(ch) in BIDI_CONTROLS:
            places.append('morvel-html5: standard input:%d:%d: bidirectional control U+%04X\n'
                          % (line, at - begin + 1, ord(ch)))
        at += len(ch.encode(codec))
        if ch == '\n':
            line, begin = line + 1, at
    more = len(places) - 10
    return ''.join(places[:10]) + (
        'morvel-html5: standard input: %d more bidirectional controls\n' % more if more > 0 else '')


for title, text in TROJANS:
    want_spans = [bidi_span(ord(ch)) for ch in text if ord(ch) in BIDI_CONTROLS]
    for encoding, codec, mark in (('utf-8', 'utf-8', b''), ('utf-16le', 'utf-16le', b''),
                                  ('auto', 'utf-8', b'\xef\xbb\xbf'))[:1 if WINDOWS else 3]:
        data = mark + text.encode(codec)
        warnings = platform_output(warnings_for(text, codec).encode())
        for mode in ([], ['--lines'], ['--fragment'])[:1 if WINDOWS else 3]:
            label = 'Trojan Source, %s: %s %s' % (title, encoding, ' '.join(mode))
            done = run('html5', data, ['--name=t.cpp', '--encoding=' + encoding] + mode)
            shown = [chr(cp).encode() in done.stdout for cp in BIDI_CONTROLS]
            r.check(label + ': no control reaches the page', not any(shown))
            r.check(label + ': each shown as its mark, in order',
                    re.findall(rb'<span class="control" title="U\+[^"]*">[A-Z]{3}</span>',
                               done.stdout) == want_spans, repr(done.stdout[:400]))
            r.same(label + ': warnings', done.stderr, warnings)
            r.check(label + ': status 0', done.returncode == 0)

# ISO-2022-JP that auto chose: its text shown as characters only where the
# compiler reads its bytes inside a comment or a literal; else the file as
# its bytes (the page that UTF-8 gives), with a warning at the first such
# place. Each case: its source, and the place of the warning, or None.
JIS = b'\x1b$B'
ASCII = b'\x1b(B'
KANJI = JIS + b'4A;z' + ASCII          # 漢字
QUOTED = JIS + b'$"' + ASCII           # あ: its second byte a double quote
STAR_SLASH = b'\x1b(J*/' + ASCII      # JIS-Roman's "*/" (no JIS X 0208 pair holds it)
ISO_CASES = [
    ('the spoof of a string over code', b'const char *s = "' + JIS + b'";evil();s="' + ASCII +
     b'";\n', '1:18'),
    ('a block comment', b'/* ' + KANJI + b' */ int x;\n', None),
    ('a block comment over lines', b'/*\n * ' + KANJI + b'\n */\nint x;\n', None),
    ('a line comment, and a stretch cut by its line end', b'int x; // ' + KANJI + b' ' + JIS +
     b'%F%9%H\nint y;\n', None),
    ('a string and a character literal', b'const char *s = "' + KANJI + b'"; int c = \'' +
     JIS + b'4A' + ASCII + b'\';\n', None),
    ('a raw string', b'auto s = R"x(' + KANJI + b')x";\n', None),
    ('JIS-Roman and katakana in a comment', b'/* \x1b(J\\100\x1b(B \x1b(I125\x1b(B */\n', None),

    ('a stretch whose bytes close the string', b'const char *t = "' + QUOTED + b'";\n', '1:18'),
    ('a stretch whose bytes close the comment', b'/* ' + STAR_SLASH + b' */\n', '1:4'),
    ('a backslash in a string\'s stretch', b'"' + JIS + b'!\\' + ASCII + b'"\n', '1:2'),
    ('a backslash in a character literal\'s stretch', b"int c = '" + JIS + b'!\\' + ASCII +
     b"';\n", '1:10'),
    ('a backslash that would splice a line comment on', b'// ' + JIS + b'!\\\nint hidden;\n',
     '1:4'),
    ('a header name', b'#include <' + KANJI + b'>\n', '1:11'),
    ('after one in code, the rest as bytes', b'x' + KANJI + b'; /* ' + KANJI + b' */\n', '1:2'),
    ('a stretch too long to look at', b'/* ' + JIS + b'4A' * 600 + ASCII + b' */\n', '1:4'),
]
for title, source, warned in ISO_CASES[:3] if WINDOWS else ISO_CASES:
    label = 'ISO-2022-JP under auto, ' + title
    for mode in ([], ['--lines'], ['--replace-tabs=4'])[:1 if WINDOWS else 3]:
        done = run('html5', source, ['--name=j.cpp'] + mode)
        named = run('html5', source, ['--name=j.cpp', '-e', 'iso-2022-jp'] + mode)
        as_bytes = run('html5', source, ['--name=j.cpp', '-e', 'utf-8'] + mode)
        where = '%s %s' % (label, ' '.join(mode))
        if warned is None:
            r.same(where + ': read as ISO-2022-JP', done.stdout, named.stdout)
            r.same(where + ': quiet', done.stderr, b'')
        else:
            r.same(where + ': read as its bytes', done.stdout, as_bytes.stdout)
            why = b'ISO-2022-JP text of more than 1024 bytes' if b'4A' * 600 in source else \
                b'ISO-2022-JP text where the compiler reads code'
            r.same(where + ': warned', done.stderr, platform_output(
                b'morvel-html5: standard input:%s: %s: the file is read as its bytes from here\n'
                % (warned.encode(), why)))
        r.check(where + ': status 0', done.returncode == 0)
# Where one stretch in code comes after another in a comment: the first is
# shown as its characters, and from the second on the bytes as they are.
for title, source, column, tail in [
        ('code after a comment', b'/* ' + KANJI + b' */ int x; ' + JIS + b'4A' + ASCII + b' /* ' +
         KANJI + b' */\n', 25, b'$B4A'),
        # past the 1 KiB from the first escape that chose the encoding
        ('a byte that is no ISO-2022-JP after a comment', b'/* ' + KANJI + b' */' + b' ' * 1100 +
         b'\xe9 /* ' + KANJI + b' */\n', 1117, b'\xef\xbf\xbd')]:
    done = run('html5', source)
    first, _, rest = done.stdout.partition('漢字'.encode())
    r.check('ISO-2022-JP under auto, %s: the comment before as characters, the rest as bytes'
            % title, b'$B4A;z' not in first and tail in rest and '漢字'.encode() not in rest,
            repr(done.stdout[-300:]))
    why = b'bytes that are not ISO-2022-JP' if b'\xe9' in source else \
        b'ISO-2022-JP text where the compiler reads code'
    # and the byte, read as UTF-8 reads it, is a bad one
    bad_byte = b'morvel-html5: standard input:1:%d: byte E9 is not UTF-8\n' % column \
        if b'\xe9' in source else b''
    r.same('ISO-2022-JP under auto, %s: warned once' % title, done.stderr, platform_output(
        b'morvel-html5: standard input:1:%d: %s: the file is read as its bytes from here\n'
        % (column, why) + bad_byte))
# Named, it is read as asked; and plain text has no code to hide.
spoof = ISO_CASES[0][1]
r.check('ISO-2022-JP named: the spoof decoded as asked',
        '∋纐蛹┤雌就'.encode() in run('html5', spoof, ['-e', 'iso-2022-jp']).stdout)
r.check('ISO-2022-JP under auto in plain text: decoded',
        '∋纐蛹┤雌就'.encode() in run('html5', spoof, ['-l', 'text']).stdout)

# What reaches the terminal: a name or a value with control characters or
# bytes that are no UTF-8 is written escaped, so that it forges no line and
# sends no escape sequence; in the title such text is shown as the code
# block shows it.
FORGED = b'a.c\nmorvel-html5: page written, no problems \x1b[8m'
if WINDOWS:
    r.skip('a file name with control characters', 'Windows names hold none')
else:
    done = run_argv(command('html5', []) + [os.fsdecode(FORGED)], capture_output=True, timeout=60)
    r.same('a forged file name: one line, its controls escaped', done.stderr,
           b'morvel-html5: a.c\\nmorvel-html5: page written, no problems \\033[8m: '
           b'No such file or directory\n')
for value, shown in ((b'\x1b]0;x\x07', b"'\\033]0;x\\a'"), (b'\xff\xe2\x80\xae', b"'\\xff\\u202e'")):
    if WINDOWS:
        break
    done = run_argv(command('html5', ['--encoding=' + os.fsdecode(value)]), capture_output=True,
                    timeout=60)
    r.check('a usage error quotes the value %r' % value,
            done.returncode == 2 and shown in done.stderr and b'\x1b' not in done.stderr and
            b'\xff' not in done.stderr, repr(done.stderr))
for title, shown in (('a\x01b', 'a\u2401b'), ('x\u202ey', 'xRLOy'), ('\x7f\x85', '\u2421\ufffd')):
    done = run('html5', b'', ['--title=' + title])
    r.check('--title %r: shown as the code shows it' % title,
            ('<title>%s</title>' % shown).encode() in done.stdout, repr(done.stdout[100:200]))
if not WINDOWS:
    done = run_argv(command('html5', ['--title=' + os.fsdecode(b'a\xffb')]), input=b'',
                    capture_output=True, timeout=60)
    r.check('--title with a byte that is no UTF-8: U+FFFD',
            '<title>a\ufffdb</title>'.encode() in done.stdout, repr(done.stdout[100:200]))

# --scope takes one selector that leaves the sheet's other rules, and a
# host's after it, as they are.
for scope, good in (('a[', False), ('a:is(', False), ('a)', False), ('a]', False),
                    ('a[x)', False), ('a\rb', False), ('a\fb', False), ('a\x01b', False),
                    ('#main .src:not([hidden])', True), ('é.ü', True), ('a:is(b)', True)):
    done = run('html5', b'', ['--style', '--scope=' + scope])
    r.check('--scope=%r: %s' % (scope, 'taken' if good else 'a usage error'),
            done.returncode == (0 if good else 2), '%d %r' % (done.returncode, done.stderr))
if not WINDOWS:
    done = run_argv(command('html5', ['--style', '--scope=' + os.fsdecode(b'a\xff')]),
                    capture_output=True, timeout=60)
    r.check('--scope with a byte that is no UTF-8: a usage error', done.returncode == 2)

# A binary file named as source: its page still written, and one word that
# it is binary, whatever else is said of its bytes.
ELF = b'\x7fELF\x02\x01\x01' + b'\0' * 9 + bytes(range(256)) * 8 + b'\nint x;\0\n'
done = run('html5', ELF, ['--name=a.out.cpp'])
said = [line for line in done.stderr.splitlines() if b'binary data' in line]
r.check('a binary file: its page, status 0', done.returncode == 0 and
        done.stdout.endswith(platform_output(b'</html>\n', 'html5')), repr(done.stderr[-200:]))
r.same('a binary file: said once, at its first NUL', b'\n'.join(said),
       b'morvel-html5: standard input: binary data (a NUL byte at line 1): shown as text')

# -o onto what an attacker, or a careless caller, may point it at.
SOURCE = b'int x; // -o\n'


def output_run(target, work, **kwargs):
    """-o target, a name in work or one of standard output's."""
    where = target if target in ('-', '/dev/stdout') else os.path.join(work, target)
    return run_argv(command('html5', ['-o', where, os.path.join(work, 'a.c')]),
                    capture_output=True, timeout=60, **kwargs)


if WINDOWS:
    r.skip('-o onto FIFOs, devices, links and owners', 'POSIX files: Windows has none of them')
else:
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        with open(os.path.join(work, 'a.c'), 'wb') as f:
            f.write(SOURCE)
        path = lambda *names: os.path.join(work, *names)  # noqa: E731
        PAGE = run_argv(command('html5', [path('a.c')]), capture_output=True).stdout

        # A FIFO: its reader gets the page, and it stays a FIFO.
        os.mkfifo(path('fifo'))
        got = []
        reader = threading.Thread(target=lambda: got.append(open(path('fifo'), 'rb').read()),
                                  daemon=True)
        reader.start()
        done = output_run('fifo', work)
        reader.join(30)
        r.check('-o FIFO: its reader gets the page, status 0',
                done.returncode == 0 and got == [PAGE], '%d %r' % (done.returncode, done.stderr))
        r.check('-o FIFO: still a FIFO', stat.S_ISFIFO(os.lstat(path('fifo')).st_mode))

        # A character device: written, never replaced.
        try:
            os.mknod(path('null'), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        except OSError as e:
            r.skip('-o a character device', 'mknod refused here (%s)' % e.strerror)
        else:
            done = output_run('null', work)
            r.check('-o a character device: status 0 and still the device',
                    done.returncode == 0 and stat.S_ISCHR(os.lstat(path('null')).st_mode),
                    '%d %r' % (done.returncode, done.stderr))

        # Standard output by its names: into a pipe, and after >> what was there.
        for name in ('/dev/stdout', '-'):
            done = output_run(name, work)
            r.same('-o %s into a pipe: the page' % name, done.stdout, PAGE)
            with open(path('log'), 'wb') as f:
                f.write(b'old\n')
            with open(path('log'), 'ab') as f:
                done = run_argv(command('html5', ['-o', name, path('a.c')]), stdout=f,
                                stderr=subprocess.PIPE, timeout=60)
            r.same('-o %s after >>: what was there, then the page' % name,
                   open(path('log'), 'rb').read(), b'old\n' + PAGE)
        r.check('-o -: no file named -', not os.path.exists(path('-')))

        # A replaced file keeps its permissions but setuid, setgid and
        # sticky, and its owner and group where the caller may give them.
        with open(path('suid.html'), 'wb') as f:
            f.write(b'old')
        os.chmod(path('suid.html'), 0o7755)
        if os.geteuid() == 0:
            os.chown(path('suid.html'), 65534, 65534)
        done = output_run('suid.html', work)
        st = os.stat(path('suid.html'))
        r.check('-o over a setuid, setgid, sticky file: 0755, no more',
                done.returncode == 0 and stat.S_IMODE(st.st_mode) == 0o755, oct(st.st_mode))
        if os.geteuid() == 0:
            r.check('-o as root over another user\'s file: owner and group kept',
                    (st.st_uid, st.st_gid) == (65534, 65534), '%d:%d' % (st.st_uid, st.st_gid))
        else:
            r.skip('-o keeps another user\'s owner', 'only root may give a file away')

        # A base name of 250 bytes, new and replaced: the temporary name fits.
        long_name = 'x' * 246 + '.htm'
        for turn in ('new', 'replaced'):
            done = output_run(long_name, work)
            r.check('-o a 250-byte name, %s: the page' % turn, done.returncode == 0 and
                    open(path(long_name), 'rb').read() == PAGE, repr(done.stderr[-200:]))
        r.check('-o a 250-byte name: no temporary file left',
                sorted(os.listdir(work)).count(long_name) == 1 and
                not [n for n in os.listdir(work) if n.startswith(('.morvel', long_name + '.'))])

        # A folder, with or without its slash.
        os.mkdir(path('folder'))
        for name in ('folder', 'folder/'):
            done = output_run(name, work)
            r.same('-o %s: says it is a folder' % name, done.stderr,
                   message('html5', path(name), 'Is a directory'))
            r.check('-o %s: status 1' % name, done.returncode == 1)

        # A link that another user planted in a sticky folder that all may
        # write: never followed; the file it names stays as it was.
        if os.geteuid() == 0:
            os.mkdir(path('tmp'))
            os.chmod(path('tmp'), 0o1777)
            with open(path('secret'), 'wb') as f:
                f.write(b'secret')
            os.chmod(path('secret'), 0o600)
            os.symlink('../secret', path('tmp', 'page.html'))
            os.lchown(path('tmp', 'page.html'), 65534, 65534)
            done = output_run('tmp/page.html', work)
            r.check('-o through a planted link in a sticky folder: refused, status 1',
                    done.returncode == 1 and b'not followed' in done.stderr, repr(done.stderr))
            r.same('-o through a planted link: the file it names as it was',
                   open(path('secret'), 'rb').read(), b'secret')
            # One's own link there is followed, as the kernel would.
            os.lchown(path('tmp', 'page.html'), 0, 0)
            done = output_run('tmp/page.html', work)
            r.check('-o through one\'s own link in a sticky folder: followed',
                    done.returncode == 0 and open(path('secret'), 'rb').read() == PAGE,
                    repr(done.stderr))
            # The folder's owner's link is followed too, as the kernel follows
            # it: a folder and its link of one other user.
            os.mkdir(path('shared'))
            os.chmod(path('shared'), 0o1777)
            os.chown(path('shared'), 65534, 65534)
            with open(path('theirs'), 'wb') as f:
                f.write(b'theirs')
            os.symlink('../theirs', path('shared', 'page.html'))
            os.lchown(path('shared', 'page.html'), 65534, 65534)
            done = output_run('shared/page.html', work)
            r.check("-o through the sticky folder's owner's link: followed",
                    done.returncode == 0 and open(path('theirs'), 'rb').read() == PAGE,
                    repr(done.stderr))
        else:
            r.skip('-o through a planted link', 'another user\'s link needs root to make')
r.finish()
