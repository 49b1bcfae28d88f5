"""What a file, a name or an option chosen by an attacker does to
morvel-html5 on a host that shows code anyone can push: look-aheads that
would reach past the text's buffer, with every tab width and mode; each
case a whole page compared with the page of a harmless twin, so a page
that goes wrong shows even where nothing crashes (the sanitizer build
aborts at the first byte written out of bounds).

Usage: test_hostile.py BIN_DIR"""
from morvel_test import Results, run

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

for title, source in LOOK_AHEADS:
    for width in (1, 4, 8, 10, 15, 16):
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
r.finish()
