"""morvel-html5 --lines, for hosts that put each line in an element of their
own: one line out for each line in, each well-formed on its own, its text
and every byte's class the page's; a lone CR shown as its picture; the
output ends with a line feed exactly when the input does. Then
--replace-tabs, which counts a UTF-8 character as one column, in both modes.

Usage: test_lines.py BIN_DIR"""
import os
import re

from morvel_test import (BLOCK_EDGE, HERE, MODEL_ARGS, PAGES, Results, code_of, model_stderr,
                         platform_input, read_marked, run, unbalanced_lines, unpicture)
import c_like
from scanner_cases import C_CASES, HTML5_CASES, TEXT_CASES

ROOT = os.path.dirname(HERE)
CR_PICTURE = '\u240d'.encode()
ANCHOR = re.compile(rb'<a id="L\d+" href="#L\d+" tabindex="-1" aria-hidden="true"></a>')
r = Results()


def native(output):
    """morvel-html5 writes bytes on every platform."""
    return output


def page_body(page):
    body = BLOCK_EDGE.sub(b'', code_of(page))
    return ANCHOR.sub(b'', body)


def sources():
    for title, source, _ in HTML5_CASES:
        yield title, source, []
    for title, source, _ in C_CASES:
        yield 'C: ' + title, source, ['-l', 'c']
    for title, source, _ in TEXT_CASES:
        yield title, source, ['-l', 'text']
    for path in (os.path.join(ROOT, 'docs', 'sample.utf8.cpp'),
                 os.path.join(PAGES, 'sample.utf8.c'),
                 os.path.join(HERE, 'browser', 'fixture.utf8.cpp')):
        with open(path, 'rb') as f:
            yield os.path.basename(path), f.read(), ['-l', 'c'] if path.endswith('.c') else []
    # What crosses lines: a comment, a raw string, an unclosed literal, a
    # directive and a comment over splices, and lone CRs inside and outside.
    yield 'marks across lines', (
        b'/* a\n b\r\n c */ R"x(1\n2\r\n)x" "open\n#define X \\\n  1 // d \\\n e\n'
        b'"s\\\n t" \'c\\\r\n\' // end \\\n'), []
    yield 'lone CRs', b'a\rb /* c\rd */ R"(e\rf)" // g\rh\r', []
    yield 'no line feed at the end', b'int x; // c', []
    yield 'a splice is the last line end', b'// c \\\n', []
    for i, data in enumerate(c_like.sources(12, seed=1989, encoding='utf-8')):
        yield 'validation source %d' % i, data, []


def check_lines(title, source, args):
    data = platform_input(source, 'html5')
    # Read as UTF-8, the text after its U+FFFD spans is the input's bytes.
    args = MODEL_ARGS['html5'] + args
    page = run('html5', source, args)
    lines = run('html5', source, ['--lines'] + args)
    r.check(title + ': status, and bad bytes named as on the page',
            lines.returncode == 0 and lines.stderr == page.stderr == model_stderr('html5', source),
            '%d %r' % (lines.returncode, lines.stderr))
    out = native(lines.stdout)
    r.check(title + ': one line out for each line in', out.count(b'\n') == data.count(b'\n'),
            '%d for %d' % (out.count(b'\n'), data.count(b'\n')))
    r.check(title + ': a line feed at the end exactly when the input has one',
            out.endswith(b'\n') == data.endswith(b'\n'), repr(out[-20:]))
    r.check(title + ': no pre and no anchors', b'<pre' not in out and b'<a ' not in out)
    bad = unbalanced_lines(out.split(b'\n'))
    r.check(title + ': each line well-formed on its own', not bad, '; '.join(bad[:3]))
    # Control characters and lone CRs as the source has them.
    text, classes, _ = read_marked(unpicture(out).replace(CR_PICTURE, b'\r'))
    want_text, want_classes, _ = read_marked(unpicture(page_body(native(page.stdout))))
    # The page ends a line comment at the end of input with a line feed.
    want_text, want_classes = want_text[:len(data)], want_classes[:len(data)]
    r.same(title + ': the text is the page\'s', text, want_text)
    # Only the tags at the line ends differ: a line end (LF, CR LF, a lone
    # CR, which ends a block of the page's lines too) may stand outside.
    differ = [k for k in range(min(len(classes), len(want_classes)))
              if classes[k] != want_classes[k] and text[k] not in (0x0a, 0x0d)]
    r.check(title + ': every byte\'s class is the page\'s', not differ and
            len(classes) == len(want_classes),
            'first at %d: %r' % (differ[0], text[max(0, differ[0] - 10):differ[0] + 10])
            if differ else '%d classes for %d' % (len(classes), len(want_classes)))
    lone = len(re.findall(rb'\r(?!\n)', data))
    r.check(title + ': each lone CR shown as its picture', lines.stdout.count(CR_PICTURE) == lone,
            '%d pictures for %d' % (lines.stdout.count(CR_PICTURE), lone))


for title, source, args in sources():
    check_lines(title, source, args)

# Tabs replaced: columns are characters, counted from each line's start.
TABS = '\tx\n\u00e9\tx\n\u6f22\u5b57\t"s\ta"\t// c\tb\nabcdefg\th\nabcdefgh\ti\n/*\t*/\n'.encode()
for size in (1, 4, 8, 16):
    want = b''.join(line.decode().expandtabs(size).encode() for line in TABS.splitlines(True))
    for mode in ([], ['--lines']):
        done = run('html5', TABS, mode + ['--replace-tabs=%d' % size])
        out = native(done.stdout)
        text = read_marked(out if mode else page_body(out))[0]
        r.same('--replace-tabs=%d %s: the columns' % (size, ' '.join(mode) or 'page'),
               text, want)
r.finish()
