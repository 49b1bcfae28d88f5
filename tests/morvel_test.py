"""Shared helpers: run the built programs as a user would and compare bytes."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, 'pages')
PROGRAMS = ('xhtml10', 'xhtml11', 'html401', 'html32')

# Each program's four tags: keyword open and close, comment open and close.
TAGS = {
    'xhtml10': ('<strong class="keyword">', '</strong>', '<em class="comment">', '</em>'),
    'xhtml11': ('<strong class="keyword">', '</strong>', '<em class="comment">', '</em>'),
    'html401': ('<strong class="keyword">', '</strong>', '<em class="comment">', '</em>'),
    'html32': ('<b>', '</b>', '<font color="#000077">', '</font>'),
}
BODY_START = b'\n<body>\n<pre class="code">\n'
BODY_END = b'\n</pre>\n</body>\n\n</html>\n'


def bin_dir():
    return os.environ.get('MORVEL_BIN') or sys.argv[1]


def program_path(name):
    return os.path.join(bin_dir(), 'morvel-' + name)


def head(name):
    with open(os.path.join(PAGES, name + '.head'), 'rb') as f:
        return f.read()


def page(name, body):
    """The whole page that the program must write around this body."""
    return head(name) + BODY_START + body + BODY_END


def with_tags(name, body):
    """Fills {K} {/K} {C} {/C} in a body template with the program's tags."""
    ko, kc, co, cc = (t.encode() for t in TAGS[name])
    return body.replace(b'{K}', ko).replace(b'{/K}', kc).replace(b'{C}', co).replace(b'{/C}', cc)


def run(name, data=b'', args=(), **kwargs):
    kwargs.setdefault('input', data)
    return subprocess.run([program_path(name), *args], capture_output=True, timeout=60, **kwargs)


def first_difference(got, want):
    n = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    return 'at byte %d: got %r, want %r (lengths %d, %d)' % (
        n, got[max(0, n - 20):n + 40], want[max(0, n - 20):n + 40], len(got), len(want))


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=''):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print('FAIL %s%s' % (name, ': ' + detail if detail else ''))

    def same(self, name, got, want):
        self.check(name, got == want, '' if got == want else first_difference(got, want))

    def finish(self):
        print('%d passed, %d failed' % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
