"""Shared helpers: run the built programs as a user would and compare bytes.

The one place that knows how a program is run and how the platform changes
what it reads and writes: MORVEL_EMULATOR (wine, for the Windows build) goes
before the program, MORVEL_EXE_SUFFIX after its name.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, 'pages')
PROGRAMS = ('xhtml10', 'xhtml11', 'html401', 'html32', 'html5')

# Each program's four tags: keyword open and close, comment open and close.
STRONG_EM = ('<strong class="keyword">', '</strong>', '<em class="comment">', '</em>')
TAGS = {
    'xhtml10': STRONG_EM,
    'xhtml11': STRONG_EM,
    'html401': STRONG_EM,
    'html32': ('<b>', '</b>', '<font color="#000077">', '</font>'),
    'html5': STRONG_EM,
}
BODY_START = b'\n<body>\n<pre class="code">\n'
BODY_END = b'\n</pre>\n</body>\n\n</html>\n'

EMULATOR = [part for part in os.environ.get('MORVEL_EMULATOR', '').split(';') if part]
EXE_SUFFIX = os.environ.get('MORVEL_EXE_SUFFIX', '')
WINDOWS = EXE_SUFFIX == '.exe'


def bin_dir():
    return os.environ.get('MORVEL_BIN') or sys.argv[1]


def program_path(name):
    return os.path.join(bin_dir(), 'morvel-' + name + EXE_SUFFIX)


def command(name, args=()):
    return [*EMULATOR, program_path(name), *args]


def head(name):
    with open(os.path.join(PAGES, name + '.head'), 'rb') as f:
        return f.read()


def page(name, body):
    """The whole page that the program must write around this body, on Linux."""
    return head(name) + BODY_START + body + BODY_END


def with_tags(name, body):
    """Fills {K} {/K} {C} {/C} in a body template with the program's tags."""
    ko, kc, co, cc = (t.encode() for t in TAGS[name])
    return body.replace(b'{K}', ko).replace(b'{/K}', kc).replace(b'{C}', co).replace(b'{/C}', cc)


# What the platform's text streams do. On Windows the runtime reads CR LF as
# LF and stops at the first Ctrl-Z, and writes every LF as CR LF.
def platform_input(data):
    if not WINDOWS:
        return data
    return data.split(b'\x1a', 1)[0].replace(b'\r\n', b'\n')


def platform_output(data):
    return data.replace(b'\n', b'\r\n') if WINDOWS else data


def expected_page(name, source, body=None):
    """The page this build must write for source: body is the Linux body when the
    caller knows it; where the platform changes the input, the model gives it."""
    data = platform_input(source)
    if body is None or data != source:
        body = model_body(name, data)
    return platform_output(page(name, body))


def run(name, data=b'', args=(), **kwargs):
    kwargs.setdefault('input', data)
    kwargs.setdefault('timeout', 120)
    done = subprocess.run(command(name, args), capture_output=True, **kwargs)
    # Wine now and then fails a run on its own under load: status 1 and
    # nothing on standard error. Such a run is made once more.
    if EMULATOR and done.returncode == 1 and done.stderr == b'' and 'stdin' not in kwargs:
        print('note: %s failed with no message under the emulator; run once more' % name)
        done = subprocess.run(command(name, args), capture_output=True, **kwargs)
    return done


def message(name, what, reason):
    return platform_output(('morvel-%s: %s: %s\n' % (name, what, reason)).encode())


ESCAPES = {0x09: b'    ', 0x22: b'&quot;', 0x26: b'&amp;', 0x3c: b'&lt;', 0x3e: b'&gt;'}
KEYWORDS = set(b"""asm auto bool break case catch char class const const_cast continue default
delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new operator private protected public register reinterpret_cast
return short signed sizeof static static_cast struct switch template this throw true try typedef
typeid typename union unsigned using virtual void volatile wchar_t while""".split())
WORD_BYTES = set(b'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_')


def escaped(data):
    return b''.join(ESCAPES.get(b, bytes((b,))) for b in data)


def model_body(name, data):
    """The body that the scanner's rules give, worked out plainly, byte by byte."""
    ko, kc, co, cc = (t.encode() for t in TAGS[name])
    out = []
    word = bytearray()
    state, previous, at = 'code', 0, 0

    def read():
        nonlocal at
        at += 1
        return data[at - 1] if at <= len(data) else None

    def end_word():
        if word:
            out.append(ko + bytes(word) + kc if bytes(word) in KEYWORDS else bytes(word))
            word.clear()

    while True:
        c = read()
        if c is None:
            end_word()
            break
        if c == 0x5c:
            if state == 'code':
                end_word()
            out.append(b'\\')
            previous = c
            c = read()
            if c is None:
                break
        if state == 'code':
            if c in WORD_BYTES:
                word.append(c)
            elif c == 0x22:
                end_word()
                out.append(b'&quot;')
                state = 'code' if previous == 0x27 else 'string'
            elif c == 0x2f:
                end_word()
                n = read()
                if n == 0x2a:
                    out += [co, b'/*']
                    state, c = 'comment', 0x2a
                elif n == 0x2f:
                    out += [b'//', co]
                    while True:
                        d = read()
                        if d is None or d == 0x0a:
                            break
                        out.append(escaped(bytes((d,))))
                    out += [cc, b'\n']
                    if d is None:
                        break
                    c = 0x0a
                elif n is None:
                    out.append(b'/')
                    break
                else:
                    out += [b'/', escaped(bytes((n,)))]
                    c = n
            else:
                end_word()
                out.append(escaped(bytes((c,))))
        elif state == 'comment':
            if c == 0x2f and previous == 0x2a:
                out += [b'/', cc]
                state = 'code'
            else:
                out.append(escaped(bytes((c,))))
        else:
            if c == 0x22 and previous != 0x5c:
                out.append(b'&quot;')
                state = 'code'
            else:
                out.append(escaped(bytes((c,))))
        previous = c
    if state == 'comment':
        out.append(cc)
    return b''.join(out)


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

    def skip(self, name, why):
        print('skipped here: %s: %s' % (name, why))

    def finish(self):
        print('%d passed, %d failed' % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
