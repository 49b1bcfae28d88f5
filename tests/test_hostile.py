"""What a file, a name or an option chosen by an attacker does to
morvel-html5 on a host that shows code anyone can push: look-aheads that
would reach past the text's buffer, with every tab width and mode; each
case a whole page compared with the page of a harmless twin, so a page
that goes wrong shows even where nothing crashes (the sanitizer build
aborts at the first byte written out of bounds).

Usage: test_hostile.py BIN_DIR"""
import re

from morvel_test import BIDI_CONTROLS, Results, bidi_span, platform_output, run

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
                                  ('auto', 'utf-8', b'\xef\xbb\xbf')):
        data = mark + text.encode(codec)
        warnings = platform_output(warnings_for(text, codec).encode())
        for mode in ([], ['--lines'], ['--fragment']):
            label = 'Trojan Source, %s: %s %s' % (title, encoding, ' '.join(mode))
            done = run('html5', data, ['--name=t.cpp', '--encoding=' + encoding] + mode)
            shown = [chr(cp).encode() in done.stdout for cp in BIDI_CONTROLS]
            r.check(label + ': no control reaches the page', not any(shown))
            r.check(label + ': each shown as its mark, in order',
                    re.findall(rb'<span class="control" title="U\+[^"]*">[A-Z]{3}</span>',
                               done.stdout) == want_spans, repr(done.stdout[:400]))
            r.same(label + ': warnings', done.stderr, warnings)
            r.check(label + ': status 0', done.returncode == 0)
r.finish()
