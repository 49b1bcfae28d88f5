"""Shared helpers: run the built programs as a user would and compare bytes.

The one place that knows how a program is run and how the platform changes
what it reads and writes: MORVEL_EMULATOR (wine, for the Windows build) goes
before the program, MORVEL_EXE_SUFFIX after its name.
"""
import codecs
import glob
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, 'pages')
PROGRAMS = ('xhtml10', 'xhtml11', 'html401', 'html32', 'html5')

# Each program's four tags: keyword open and close, comment open and close;
# then its string tags (empty: strings unmarked) and whether it knows today's
# keywords and raw strings and numbers its lines.
STRONG_EM = ('<strong class="keyword">', '</strong>', '<em class="comment">', '</em>')
TAGS = {
    'xhtml10': STRONG_EM,
    'xhtml11': STRONG_EM,
    'html401': STRONG_EM,
    'html32': ('<b>', '</b>', '<font color="#000077">', '</font>'),
    'html5': STRONG_EM,
}
STRING_TAGS = {name: (b'', b'') for name in TAGS}
STRING_TAGS['html5'] = (b'<span class="string">', b'</span>')
MODERN = {'html5'}
BODY_START = b'\n<body>\n<pre class="code">\n'
BODY_END = b'\n</pre>\n</body>\n\n</html>\n'
# morvel-html5's block takes the keyboard's focus and stays untranslated, its
# code in an element of its own, and it adds no line feed at the end.
LINES_PER_BLOCK = 1000


def block_count(before):
    """The start of one of morvel-html5's blocks of lines, whose numbers go
    on from before, its class the digits of the widest it can show."""
    return b'<span class="lines d%d"><span style="counter-reset:n %d"></span>' % (
        len(str(before + LINES_PER_BLOCK)), before)


BLOCK_START = {'html5': b'<pre class="code" tabindex="0" translate="no">\n<code>' + block_count(0)}
BLOCK_END = {'html5': b'</span></code></pre>\n'}

BLOCK_EDGE = re.compile(rb'</span><span class="lines d\d+"><span style="counter-reset:n \d+"></span>')


def block_edge(line):
    """Between morvel-html5's blocks of lines, after the line that ends one."""
    return b'</span>' + block_count(line)


def body_start(name):
    return b'\n<body>\n' + BLOCK_START.get(name, b'<pre class="code">\n')


def body_end(name):
    return BLOCK_END.get(name, b'\n</pre>\n') + b'</body>\n\n</html>\n'


def code_of(page, name='html5'):
    """The code in a page's or fragment's block, between its tags."""
    start = BLOCK_START.get(name, b'<pre class="code">\n')
    end = BLOCK_END.get(name, b'\n</pre>\n')
    return page.split(start, 1)[1].rsplit(end, 1)[0]

# The emulator's words, joined by the unit separator: it may be a wrapper with arguments.
EMULATOR = [part for part in os.environ.get('MORVEL_EMULATOR', '').split('\x1f') if part]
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
    return head(name) + body_start(name) + body + body_end(name)


def anchor(line):
    return b'<a id="L%d" href="#L%d" tabindex="-1" aria-hidden="true"></a>' % (line, line)


def numbered(body):
    """A body template with the line anchors that a numbering program adds: one
    at the start, one after each line feed that more input follows (not one that
    only the closing tag of an open comment or string follows)."""
    if not body:
        return body
    lines = body.split(b'\n')
    out = [anchor(1) + lines[0]]
    for rest in lines[1:]:
        if rest in (b'', b'{/C}', b'{/S}'):
            out.append(rest)
        else:
            out.append(anchor(len(out) + 1) + rest)
    return b'\n'.join(out)


def with_tags(name, body, number_lines=True):
    """Fills {K} {/K} {C} {/C} {S} {/S} in a body template with the program's
    tags, and adds the line anchors where the program numbers its lines."""
    if name in MODERN and number_lines:
        body = numbered(body)
    ko, kc, co, cc = (t.encode() for t in TAGS[name])
    so, sc = STRING_TAGS[name]
    return (body.replace(b'{K}', ko).replace(b'{/K}', kc).replace(b'{C}', co)
            .replace(b'{/C}', cc).replace(b'{S}', so).replace(b'{/S}', sc))


# What the platform's text streams do. On Windows the runtime reads CR LF as
# LF and stops at the first Ctrl-Z, and writes every LF as CR LF. morvel-html5
# reads and writes its pages as bytes there too: only its messages and its
# help are text (name None).
BYTE_STREAMS = {'html5'}


def platform_input(data, name=None):
    if not WINDOWS or name in BYTE_STREAMS:
        return data
    return data.split(b'\x1a', 1)[0].replace(b'\r\n', b'\n')


def platform_output(data, name=None):
    return data.replace(b'\n', b'\r\n') if WINDOWS and name not in BYTE_STREAMS else data


def expected_page(name, source, body=None):
    """The page this build must write for source: body is the Linux body when the
    caller knows it; where the platform changes the input, the model gives it."""
    data = platform_input(source, name)
    if body is None or data != source:
        body = model_body(name, data)
    return platform_output(page(name, body), name)


# Wine's own Linux loader now and then fails at exit under load, with this
# assertion, which no Windows program can print; and Wine now and then fails
# a run with status 1 and nothing on standard error.
WINE_CRASH = b'Inconsistency detected by ld.so'


def emulator_failed(returncode, stderr):
    return bool(EMULATOR) and ((returncode == 1 and stderr == b'') or WINE_CRASH in stderr)


def run_argv(argv, **kwargs):
    """subprocess.run, once more where the emulator failed on its own. A
    standard input that is a file is read again from its start."""
    done = subprocess.run(argv, **kwargs)
    if emulator_failed(done.returncode, done.stderr or b''):
        stdin = kwargs.get('stdin')
        if hasattr(stdin, 'seek'):
            stdin.seek(0)
        elif isinstance(stdin, int) and stdin > 2:
            try:
                os.lseek(stdin, 0, os.SEEK_SET)
            except OSError:
                pass
        print('note: %s failed under the emulator (%d, %r); run once more' % (
            argv[-1], done.returncode, (done.stderr or b'')[:100]))
        done = subprocess.run(argv, **kwargs)
    return done


def run(name, data=b'', args=(), **kwargs):
    if 'stdin' not in kwargs:
        kwargs.setdefault('input', data)
    kwargs.setdefault('timeout', 120)
    return run_argv(command(name, args), capture_output=True, **kwargs)


# Wine's runtime gives its own reasons for a few failures.
WINE_REASONS = {'Is a directory': 'Invalid argument', 'Bad file descriptor': 'Invalid argument'}


def message(name, what, reason):
    if WINDOWS:
        reason = WINE_REASONS.get(reason, reason)
    return platform_output(('morvel-%s: %s: %s\n' % (name, what, reason)).encode())


ESCAPES = {0x09: b'    ', 0x22: b'&quot;', 0x26: b'&amp;', 0x3c: b'&lt;', 0x3e: b'&gt;'}
KEYWORDS = set(b"""asm auto bool break case catch char class const const_cast continue default
delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new operator private protected public register reinterpret_cast
return short signed sizeof static static_cast struct switch template this throw true try typedef
typeid typename union unsigned using virtual void volatile wchar_t while""".split())
LATER_KEYWORDS = set(b"""alignas alignof char16_t char32_t constexpr decltype noexcept nullptr
static_assert thread_local char8_t concept consteval constinit co_await co_return co_yield requires
and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq override final restrict _Alignas
_Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 _Generic _Imaginary
_Noreturn _Static_assert _Thread_local typeof typeof_unqual""".split())
RAW_PREFIXES = {b'R', b'LR', b'uR', b'UR', b'u8R'}
WORD_BYTES = set(b'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_')
DELIMITER_BYTES = set(range(0x21, 0x7f)) - set(b'()\\"')
# What clang takes into a raw string's delimiter: a quote too, no $ @ `.
RAW_DELIMITER_BYTES = set(range(0x21, 0x7f)) - set(b'()\\$@`')
STANDARD_SUFFIXES = set(b's sv if i il h min ms us ns y d'.split())


def escaped(data):
    return b''.join(ESCAPES.get(b, bytes((b,))) for b in data)


def model_body(name, data):
    """The body that the scanner's rules give, worked out plainly, byte by byte."""
    if name in TOKENS:
        return model_token_body(data)
    ko, kc, co, cc = (t.encode() for t in TAGS[name])
    so, sc = STRING_TAGS[name]
    modern = name in MODERN
    keywords = KEYWORDS | LATER_KEYWORDS if modern else KEYWORDS
    out = [anchor(1)] if modern and data else []
    word = bytearray()
    state, previous, at, line = 'code', 0, 0, 1
    in_hand = None
    last_word = b''

    def read():
        nonlocal at
        at += 1
        return data[at - 1] if at <= len(data) else None

    def new_line():
        nonlocal line
        if modern and at < len(data):
            line += 1
            out.append(anchor(line))

    def put(c):
        out.append(escaped(bytes((c,))))
        if c == 0x0a:
            new_line()

    def end_word():
        nonlocal last_word
        last_word = bytes(word)
        if word:
            out.append(ko + bytes(word) + kc if bytes(word) in keywords else bytes(word))
            word.clear()

    while True:
        c, in_hand = (read() if in_hand is None else in_hand), None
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
            if c == 0x5c:  # an escaped backslash escapes nothing
                out.append(b'\\')
                previous = 0
                continue
            if c == 0x22 and state == 'code':  # an escaped quote opens no string
                out.append(b'&quot;')
                previous = c
                continue
        if state == 'code':
            if c in WORD_BYTES:
                word.append(c)
            elif c == 0x22:
                end_word()
                if previous == 0x27:
                    out.append(b'&quot;')
                else:
                    out += [so, b'&quot;']
                    state = 'string'
                    if modern and last_word in RAW_PREFIXES:
                        delimiter = bytearray()
                        d = read()
                        while d != 0x28 and len(delimiter) < 16 and d in DELIMITER_BYTES:
                            delimiter.append(d)
                            d = read()
                        out.append(escaped(delimiter))
                        if d != 0x28:  # an ordinary string, these its first bytes
                            previous = delimiter[-1] if delimiter else c
                            in_hand = d
                            continue
                        out.append(b'(')
                        closing = b')' + bytes(delimiter) + b'"'
                        text = bytearray()
                        while not text.endswith(closing):
                            d = read()
                            if d is None:
                                break
                            text.append(d)
                            put(d)
                        if d is None:
                            break
                        out.append(sc)
                        state = 'code'
            elif c == 0x2f:
                end_word()
                n = read()
                if n == 0x2a:
                    out += [co, b'/*']
                    state, c = 'comment', 0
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
                    new_line()
                    c = 0x0a
                else:  # the byte after a lone slash is read as any other
                    out.append(b'/')
                    in_hand = n
            else:
                end_word()
                put(c)
        elif state == 'comment':
            if c == 0x2f and previous == 0x2a:
                out += [b'/', cc]
                state = 'code'
            else:
                put(c)
        else:
            if c == 0x22 and previous != 0x5c:
                out += [b'&quot;', sc]
                state = 'code'
            else:
                put(c)
        previous = c
    if state == 'comment':
        out.append(cc)
    if state == 'string':
        out.append(sc)
    return b''.join(out)


# morvel-html5 reads every token as the compiler does; its tags beyond the
# keyword, comment and string ones.
TOKENS = {'html5'}
NO, CHO, DO = (b'<span class="number">', b'<span class="char">', b'<span class="directive">')
SPAN_CLOSE = b'</span>'
TOKEN_ESCAPES = {0x22: b'&quot;', 0x26: b'&amp;', 0x3c: b'&lt;', 0x3e: b'&gt;'}
# The control characters that a page may not hold, shown as their pictures.
CONTROLS = [b for b in range(0x20) if b not in (0x09, 0x0a, 0x0d)] + [0x7f]


def control_picture(b):
    return b'<span class="control">' + chr(0x2421 if b == 0x7f else 0x2400 + b).encode() + \
        b'</span>'


TOKEN_ESCAPES.update({b: control_picture(b) for b in CONTROLS})
CONTROL_SPAN = re.compile(rb'<span class="control">(\xe2\x90[\x80-\x9f\xa1])</span>')


# What morvel-html5 shows of bytes that are no text, and of a character that
# a page may not hold: U+FFFD, with what it stands for in its title.
BAD_SPAN = re.compile(rb'<span class="bad" title="([0-9A-F]{2}(?: [0-9A-F]{2}){0,2})">\xef\xbf\xbd</span>')
REFUSED_SPAN = re.compile(rb'<span class="control" title="U\+([0-9A-F]{4,6})">\xef\xbf\xbd</span>')
# The options under which morvel-html5 reads its input as the models do: as UTF-8.
MODEL_ARGS = {'html5': ['--encoding=utf-8']}


def unpicture(body):
    """The input's bytes back in place of their pictures and U+FFFD spans."""
    body = CONTROL_SPAN.sub(lambda m: bytes([0x7f if m.group(1) == '\u2421'.encode() else
                                             ord(m.group(1).decode()) - 0x2400]), body)
    body = BAD_SPAN.sub(lambda m: bytes.fromhex(m.group(1).decode()), body)
    body = BIDI_SPAN.sub(lambda m: chr(int(m.group(1), 16)).encode(), body)
    return REFUSED_SPAN.sub(lambda m: chr(int(m.group(1), 16)).encode('utf-8', 'surrogatepass'),
                            body)


# The bidirectional controls, each shown as its abbreviation and named.
BIDI_CONTROLS = {
    0x061C: ('ALM', 'ARABIC LETTER MARK'), 0x200E: ('LRM', 'LEFT-TO-RIGHT MARK'),
    0x200F: ('RLM', 'RIGHT-TO-LEFT MARK'), 0x202A: ('LRE', 'LEFT-TO-RIGHT EMBEDDING'),
    0x202B: ('RLE', 'RIGHT-TO-LEFT EMBEDDING'), 0x202C: ('PDF', 'POP DIRECTIONAL FORMATTING'),
    0x202D: ('LRO', 'LEFT-TO-RIGHT OVERRIDE'), 0x202E: ('RLO', 'RIGHT-TO-LEFT OVERRIDE'),
    0x2066: ('LRI', 'LEFT-TO-RIGHT ISOLATE'), 0x2067: ('RLI', 'RIGHT-TO-LEFT ISOLATE'),
    0x2068: ('FSI', 'FIRST STRONG ISOLATE'), 0x2069: ('PDI', 'POP DIRECTIONAL ISOLATE'),
}
BIDI_UTF_8 = re.compile(b'|'.join(re.escape(chr(cp).encode()) for cp in BIDI_CONTROLS))
BIDI_SPAN = re.compile(rb'<span class="control" title="U\+([0-9A-F]{4}) [A-Z -]+">[A-Z]{3}</span>')


def bidi_span(cp):
    abbreviation, name = BIDI_CONTROLS[cp]
    return b'<span class="control" title="U+%04X %s">%s</span>' % (
        cp, name.encode(), abbreviation.encode())


def is_refused(cp):
    """C1 controls and noncharacters, which the Nu checker refuses."""
    return 0x80 <= cp <= 0x9f or 0xfdd0 <= cp <= 0xfdef or cp & 0xfffe == 0xfffe


def read_utf_8(data):
    """The text that morvel-html5 reads from UTF-8 input, as Python's decoder
    reads it (each bad subsequence one U+FFFD, as browsers have it): each bad
    place and each refused character one byte 0xFF, 0xFE or 0xFC, which
    UTF-8 never holds, with its span in order; the bad places' offsets in
    data. A control but NEL is 0xFC: it goes on with a name, as every
    character from U+0080 up but the spaces. A byte-order mark is
    dropped."""
    start = 3 if data.startswith(b'\xef\xbb\xbf') else 0
    places = []

    def record(error):
        places.append((start + error.start, error.object[error.start:error.end]))
        return '\udcff', error.end

    codecs.register_error('morvel_places', record)
    text, spans, bad = bytearray(), [], iter(places)
    for ch in data[start:].decode('utf-8', 'morvel_places'):
        if ch == '\udcff':
            at, raw = next(bad)
            text.append(0xff)
            spans.append(b'<span class="bad" title="%s">\xef\xbf\xbd</span>' %
                         ' '.join('%02X' % b for b in raw).encode())
        elif is_refused(ord(ch)):
            text.append(0xfe if ch == '\x85' else 0xfc)
            spans.append(b'<span class="control" title="U+%04X">\xef\xbf\xbd</span>' % ord(ch))
        elif ord(ch) in BIDI_CONTROLS:
            text.append(0xfc)
            spans.append(bidi_span(ord(ch)))
        else:
            text += ch.encode()
    return bytes(text), spans, places


def warnings_of(data, name='standard input', encoding='UTF-8', places=None):
    """What morvel-html5 says on standard error of the bad places of UTF-8
    input: the first ten by line and column (lines end at LF, CR LF and a
    lone CR; a column counts bytes), then how many more."""
    if places is None:
        places = read_utf_8(data)[2]
    start = 3 if data.startswith(b'\xef\xbb\xbf') else 0
    # Bidirectional controls are named where they stand, among the bad places.
    # (their UTF-8 never stands inside a bad sequence: each starts with a lead byte).
    bidi = [(m.start(), ord(m.group().decode())) for m in BIDI_UTF_8.finditer(data, start)] \
        if encoding == 'UTF-8' else []
    out = []

    def place(at):
        before = data[start:at]
        line = 1 + before.count(b'\n') + before.count(b'\r') - before.count(b'\r\n')
        begin = start + max(before.rfind(b'\n'), before.rfind(b'\r')) + 1
        return b'morvel-html5: %s:%d:%d: ' % (name.encode(), line, at - begin + 1)

    said = [(at, place(at) + b'%s %s %s not %s\n' % (
        b'byte' if len(raw) == 1 else b'bytes', ' '.join('%02X' % b for b in raw).encode(),
        b'is' if len(raw) == 1 else b'are', encoding.encode())) for at, raw in places[:10]]
    said += [(at, place(at) + b'bidirectional control U+%04X\n' % cp) for at, cp in bidi[:10]]
    # The first NUL byte: a binary file, said once.
    nul = data.find(b'\0', start) if encoding == 'UTF-8' else -1
    if nul >= 0:
        before = data[start:nul]
        line = 1 + before.count(b'\n') + before.count(b'\r') - before.count(b'\r\n')
        said.append((nul, b'morvel-html5: %s: binary data (a NUL byte at line %d): shown as text\n'
                     % (name.encode(), line)))
    out += [line for _, line in sorted(said)]
    if len(bidi) > 10:
        out.append(b'morvel-html5: %s: %d more bidirectional controls\n' % (
            name.encode(), len(bidi) - 10))
    if len(places) > 10:
        out.append(b'morvel-html5: %s: %d more places with bytes that are not %s\n' % (
            name.encode(), len(places) - 10, encoding.encode()))
    # Messages are text, with CR LF on Windows.
    return platform_output(b''.join(out))


def model_stderr(name, data):
    """What a run of the model's kind says on standard error: morvel-html5
    names bad bytes; the others say nothing."""
    return warnings_of(data) if name in TOKENS else b''
TOKEN_WORD_BYTES = WORD_BYTES | {0x24}
NUMBER_BYTES = WORD_BYTES | {0x2e}
BLANKS = set(b' \t\x0c\x0b')
UNICODE_SPACES = {0x85, 0xA0, 0x1680, 0x180E, *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F,
                  0x205F, 0x3000}
LINE_END_BYTES = (0x0a, 0x0d)
# A line splice: a backslash, blanks, a line end.
SPLICE = re.compile(rb'\\[ \t\x0c\x0b]*(?:\r\n|\n\r(?!\n)|\r|\n)')
# How far past its splices a word is read for a keyword: a keyword's bytes
# and 4 KiB; a run of splices longer than that ends a name.
MOST_SPLICED = 4096 + 16
ENCODING_PREFIXES = {b'u8', b'u', b'U', b'L'}
UCN_BYTES = set(b'\\uU{}0123456789abcdefABCDEF')
HEADER_DIRECTIVES = {b'include', b'include_next', b'import'}


def model_token_body(raw):
    """morvel-html5's body, read with the whole input in view."""
    data, mark_spans, _ = read_utf_8(raw)
    mark_spans = iter(mark_spans)
    n = len(data)
    out = [anchor(1)] if data else []
    keywords = KEYWORDS | LATER_KEYWORDS
    line = 1
    line_ends = 0
    current = None  # the mark open while its bytes go out: (open tag, close tag)
    closed_at_end = False  # the input ended right after a block's last line, the mark closed

    def new_line(k):
        """After the line end at k."""
        nonlocal line
        if k + 1 < n:
            if line_ends % LINES_PER_BLOCK == 0:
                out.append(block_edge(line))
            line += 1
            out.append(anchor(line))

    def byte(k):
        return data[k] if k < n else None

    def put(start, end):
        """Input bytes, escaped, with the next line's anchor after each line
        end: a line feed, or a carriage return that no line feed follows."""
        nonlocal line_ends, closed_at_end
        k = start
        while k < end:
            if data[k:k + 2] == b'\r\n' and k + 1 == end:
                # The line end is the LF to come.
                out.append(b'\r')
                k += 1
                continue
            if data[k] == 0x0a or data[k] == 0x0d:
                # CR LF is one line end.
                size = 2 if data[k:k + 2] == b'\r\n' else 1
                last = k + size - 1
                line_ends += 1
                # A block's last line closes the mark that is open before its
                # line end, and the next block opens it again.
                edge = line_ends % LINES_PER_BLOCK == 0 and current is not None
                if edge:
                    out.append(current[1])
                out.append(data[k:k + size])
                new_line(last)
                if edge and last + 1 < n:
                    out.append(current[0])
                closed_at_end = edge and last + 1 == n
                k += size
                continue
            if data[k] >= 0xfc:
                out.append(next(mark_spans))
            else:
                out.append(TOKEN_ESCAPES.get(data[k], data[k:k + 1]))
            k += 1

    def splice_end(k):
        """Where the line splice that starts at k ends, or None."""
        if byte(k) != 0x5c:
            return None
        k += 1
        while byte(k) in BLANKS:
            k += 1
        if byte(k) == 0x0d:
            return k + 2 if byte(k + 1) == 0x0a else k + 1
        if byte(k) == 0x0a:  # LF CR is one line end, but for a CR LF after the LF
            return k + 2 if byte(k + 1) == 0x0d and byte(k + 2) != 0x0a else k + 1
        return None

    def splices_end(k):
        """Past the splices that start at k, one after another; k where none does."""
        while True:
            end = splice_end(k)
            if end is None:
                return k
            k = end

    def comment_end(k):
        """Past the "*/" that ends the block comment whose text starts at k,
        its bytes maybe parted by splices; the input's end where none does."""
        while k < n:
            if data[k] == 0x2a and byte(splices_end(k + 1)) == 0x2f:
                return splices_end(k + 1) + 1
            k += 1
        return n

    def logical(start, end):
        """The bytes from start to end as the compiler reads them: no splices."""
        return SPLICE.sub(b'', data[start:end])

    def literal_end(quote_at, quote):
        """Where the literal ends, and whether its closing quote ended it."""
        k, escaped = quote_at + 1, False
        while k < n:
            end = splice_end(k)
            if end is not None:
                k = end
                continue
            b = data[k]
            if b in LINE_END_BYTES:
                break
            if b == quote and not escaped:
                return k + 1, True
            escaped = b == 0x5c and not escaped
            k += 1
        return k, False

    def raw_end(quote_at):
        """Where the raw string ends and whether it closed; a bad delimiter's
        runs through the next quote, over lines, and never closes."""
        k = quote_at + 1
        while k < n and k - quote_at - 1 < 16 and data[k] in RAW_DELIMITER_BYTES:
            k += 1
        if byte(k) != 0x28:
            found = data.find(b'"', quote_at + 1)
            return (n if found == -1 else found + 1), False
        closing = b')' + data[quote_at + 1:k] + b'"'
        found = data.find(closing, k + 1)
        return (n, False) if found == -1 else (found + len(closing), True)

    def suffix_end(k, closed, string, spliced=False):
        """After a literal that closed, the name right after it that clang
        takes for its suffix: one that starts with _, or after a string one
        of the standard library's."""
        # Over splices right after the quote, where a suffix follows them;
        # after splices only a universal character name starts one.
        if closed and splices_end(k) != k and suffix_end(splices_end(k), closed, string, True) != \
                splices_end(k):
            return suffix_end(splices_end(k), closed, string, True)
        if closed and name_char(k)[1] and (byte(k) == 0x5c or not spliced):
            return name_end(k)
        if not closed or byte(k) not in TOKEN_WORD_BYTES or 0x30 <= data[k] <= 0x39:
            return k
        end = name_end(k)
        name = re.match(rb'[A-Za-z0-9_]*', data[k:end]).group()
        if data[k] == 0x5f or (string and name in STANDARD_SUFFIXES):
            return end
        return k

    def span(tag, start, end, close=SPAN_CLOSE):
        """The bytes from start to end in the mark tag ... close, which a
        block's last line closes and the next opens again."""
        nonlocal current
        out.append(tag)
        current = (tag, close)
        put(start, end)
        current = None
        if not closed_at_end:
            out.append(close)

    def name_char(k):
        """A character from U+0080 up at k, in UTF-8 or as a universal
        character name: (its length, goes on with a name, may start one);
        length 0 where none starts at k."""
        b = byte(k)
        if b == 0xfc:
            return 1, True, False
        if b == 0x5c:
            # Its bytes as the compiler reads them, over the splices among them.
            logical, places, j = bytearray(), [], k
            while j < n and len(logical) < 64:
                logical.append(data[j])
                places.append(j)
                if data[j] not in UCN_BYTES or (data[j] == 0x5c and j != k):
                    break
                j = splices_end(j + 1)
            m = re.match(rb'\\(u\{([0-9A-Fa-f]+)\}|u([0-9A-Fa-f]{4})|U([0-9A-Fa-f]{8}))',
                         bytes(logical))
            # A delimited one whose value passes 32 bits is none.
            if not m or int(m.group(2) or m.group(3) or m.group(4), 16) > 0xFFFFFFFF:
                return 0, False, False
            cp = int(m.group(2) or m.group(3) or m.group(4), 16)
            length = places[m.end() - 1] + 1 - k
            if cp < 0xA0 or 0xD800 <= cp <= 0xDFFF or cp > 0x10FFFF or cp in UNICODE_SPACES:
                return length, False, False
        elif b is not None and b >= 0x80:
            for length in (2, 3, 4):
                try:
                    cp = ord(data[k:k + length].decode('utf-8'))
                    break
                except (UnicodeDecodeError, TypeError):
                    continue
            else:
                return 1, False, False
            if cp in UNICODE_SPACES:
                return length, False, False
        else:
            return 0, False, False
        return length, True, chr(cp).isidentifier()

    def name_end(k):
        """Past the rest of a name from k on, over the splices that a letter,
        digit, _ or $ follows."""
        while True:
            if byte(k) in TOKEN_WORD_BYTES:
                k += 1
                continue
            if byte(splices_end(k)) in TOKEN_WORD_BYTES and splices_end(k) - k <= MOST_SPLICED:
                k = splices_end(k)
                continue
            # A universal character name goes on with it past splices; a
            # character in UTF-8 there does not.
            if splices_end(k) != k and splices_end(k) - k <= MOST_SPLICED and \
                    byte(splices_end(k)) == 0x5c and name_char(splices_end(k))[1]:
                k = splices_end(k)
                continue
            length, goes_on, _ = name_char(k)
            if not goes_on:
                return k
            k += length

    def next_token(k, limit):
        """Past blanks, block comments and splices from k on, looking no
        further than limit; None past it."""
        while k < limit:
            b = byte(k)
            if b in BLANKS:
                k += 1
            elif b == 0x5c:
                j = k + 1
                while j < limit and byte(j) in BLANKS:
                    j += 1
                if byte(j) not in LINE_END_BYTES:
                    return k
                k = j + (2 if byte(j) == 0x0d and byte(j + 1) == 0x0a else 1)
            elif b == 0x2f and byte(splices_end(k + 1)) == 0x2a:
                # Splices may part its "/*" and its "*/".
                j = splices_end(k + 1) + 1
                while j < limit and not (byte(j) == 0x2a and byte(splices_end(j + 1)) == 0x2f):
                    if byte(j) is None:
                        return k
                    j += 1
                k = splices_end(j + 1) + 1
            else:
                return k
        return None

    def opens_with(word, k):
        if k is None:
            return False
        t, colon = byte(k), byte(k) == 0x3a and byte(k + 1) not in (0x3a, 0x3e)
        name = t is not None and (0x41 <= t <= 0x5a or 0x61 <= t <= 0x7a or t in (0x5f, 0x24) or
                                  name_char(k)[2])
        if word == b'import':
            return name or t in (0x3c, 0x22) or colon
        return name or colon or t == 0x3b

    i, line_start, export_first = 0, True, False
    if data.startswith(b'\xef\xbb\xbf'):
        put(0, 3)
        i = 3
    def header_lead(i):
        """After a word that names a header: the blanks from i on, and the
        splices among them, written; gives where the splices right before
        a "<" start (its first bytes; None for none) and where the next
        token starts."""
        while True:
            e = splices_end(i)
            if byte(i) in (0x20, 0x09):
                put(i, i + 1)
                i += 1
            elif e != i and byte(e) == 0x3c:
                return i, e
            elif e != i and byte(e) in (0x20, 0x09):
                put(i, e)
                i = e
            else:
                return None, i

    def starts_marked(k):
        """Whether a word, a number, a literal, a comment or, at a line's
        start, a directive starts at k: the splices right before it are its
        first bytes."""
        b = byte(k)
        after = byte(splices_end(k + 1))
        return b is not None and (b in TOKEN_WORD_BYTES or b in (0x22, 0x27) or (
            b == 0x2f and after in (0x2a, 0x2f)) or (
            b == 0x2e and after is not None and 0x30 <= after <= 0x39) or (
            line_start and (b == 0x23 or (b == 0x25 and after == 0x3a))))

    def opens_literal(k):
        """Whether a literal's prefix, over splices, and its quote start at k."""
        word = b''
        while True:
            k = splices_end(k)
            if byte(k) not in TOKEN_WORD_BYTES or len(word) == 3:
                break
            word += data[k:k + 1]
            k += 1
        if byte(k) == 0x27:
            return word in ENCODING_PREFIXES
        return byte(k) == 0x22 and (word in ENCODING_PREFIXES or word in RAW_PREFIXES)

    def header_end(i):
        """Where the header name whose < is at i ends: past its >, over the
        splices in it, as the compiler reads it; else at its line's end, at
        most 64 blanks there left outside."""
        k = i + 1
        while k < n and data[k] not in LINE_END_BYTES and data[k] != 0x3e:
            end = splice_end(k)
            k = end if end is not None else k + 1
        if byte(k) == 0x3e:
            return k + 1
        return max(i + len(data[i:k].rstrip(b' \t')), k - 64)

    lead = None  # where the splices right before the token at i start
    while i < n:
        c = data[i]
        end = splice_end(i)
        if end is not None:  # ends no line and starts none
            if starts_marked(splices_end(i)):
                lead, i = i, splices_end(i)
                continue
            put(i, splices_end(i))
            i = splices_end(i)
            continue
        start, lead = i if lead is None else lead, None
        if c in LINE_END_BYTES or c in BLANKS:
            put(i, i + 1)
            line_start = line_start or c in LINE_END_BYTES
            i += 1
            continue
        if c == 0x2f and byte(splices_end(i + 1)) == 0x2a:
            end = comment_end(splices_end(i + 1) + 1)
            span(co_tag, start, end, cc_tag)  # closed also where the input ends first
            i = end
            continue
        if c == 0x2f and byte(splices_end(i + 1)) == 0x2f:
            k = splices_end(i + 1) + 1
            while k < n and data[k] not in LINE_END_BYTES:
                k = splice_end(k) or k + 1
            span(co_tag, start, k, cc_tag)
            # At the end of input the comment's line still ends.
            if not closed_at_end and k == n:
                out.append(b'\n')
            i, line_start = k, True
            continue
        # The introducer over splices: #, %:, and ## and %:%:, which are none.
        second_at = splices_end(i + 1)
        if line_start and (c == 0x23 or (c == 0x25 and byte(second_at) == 0x3a)):
            line_start = False
            third_at = splices_end(second_at + 1)
            fourth_at = splices_end(third_at + 1)
            if (c == 0x23 and byte(second_at) == 0x23) or (
                    c == 0x25 and byte(third_at) == 0x25 and byte(fourth_at) == 0x3a):
                end = second_at + 1 if c == 0x23 else fourth_at + 1
                put(start, end)
                i = end
                continue
            k = i + 1 if c == 0x23 else second_at + 1
            # Blanks, and the splices among them or before the name; splices
            # before a literal's prefix are the literal's.
            while byte(k) in (0x20, 0x09) or (splices_end(k) != k and (
                    byte(splices_end(k)) in (0x20, 0x09) or name_char(splices_end(k))[2] or (
                        byte(splices_end(k)) in TOKEN_WORD_BYTES and
                        not 0x30 <= byte(splices_end(k)) <= 0x39)) and
                    not opens_literal(splices_end(k))):
                k = splices_end(k) if splices_end(k) != k else k + 1
            name_at = k
            # A literal's prefix and its quote are a literal, no name.
            if ((byte(k) in TOKEN_WORD_BYTES and not 0x30 <= data[k] <= 0x39) or
                    name_char(k)[2]) and not opens_literal(k):
                k = name_end(k)
            span(DO, start, k)
            i = k
            if logical(name_at, k) in HEADER_DIRECTIVES:
                lead_at, i = header_lead(i)
                if byte(i) == 0x3c:
                    end = header_end(i)
                    span(SO_TAG, i if lead_at is None else lead_at, end)
                    i = end
            continue
        first, line_start, export_first = line_start or export_first, False, False
        # "..." is one token, over splices too: a digit after it starts a
        # number of its own.
        third = splices_end(splices_end(i + 1) + 1)
        if c == 0x2e and byte(splices_end(i + 1)) == 0x2e and byte(third) == 0x2e:
            put(i, third + 1)
            i = third + 1
            continue
        digit_after = byte(splices_end(i + 1))
        if 0x30 <= c <= 0x39 or (c == 0x2e and digit_after is not None and
                                  0x30 <= digit_after <= 0x39):
            k, signs = i + 1, data[i] in b'eEpP'  # an exponent's letter before k takes a sign
            while k < n:
                b = data[k]
                length, goes_on, _ = name_char(k)
                if goes_on:
                    k, signs = k + length, False
                elif b in NUMBER_BYTES or (b in b'+-' and signs):
                    k, signs = k + 1, b in b'eEpP'
                elif b == 0x27 and byte(splices_end(k + 1)) in WORD_BYTES:
                    # A digit separator, splices after it too.
                    k, signs = splices_end(k + 1) + 1, False
                elif splices_end(k) != k and (
                        byte(splices_end(k)) in NUMBER_BYTES or
                        (byte(splices_end(k)) in b'+-' and signs) or
                        (byte(splices_end(k)) == 0x27 and
                         byte(splices_end(splices_end(k) + 1)) in WORD_BYTES) or
                        (byte(splices_end(k)) == 0x5c and name_char(splices_end(k))[1])):
                    k = splices_end(k)  # a splice inside the number
                else:
                    break
            span(NO, start, k)
            i = k
            continue
        length, _, starts = name_char(i)
        if length and not starts:  # no part of a name here: alone
            put(i, i + length)
            i += length
            continue
        if c in TOKEN_WORD_BYTES or starts:
            k = name_end(i)
            # The word as the compiler reads it, and what follows it past
            # the splices: a quote that it may prefix.
            word, quote_at = logical(i, k), splices_end(k)
            first_splice = SPLICE.search(data, start, quote_at)
            spliced = first_splice is not None and first_splice.start() < k
            # Held past its bound, it is ordinary text.
            held = first_splice is None or quote_at - first_splice.start() <= MOST_SPLICED
            after = byte(quote_at) if held else None
            if after == 0x27 and word in ENCODING_PREFIXES:
                end, closed = literal_end(quote_at, 0x27)
                span(CHO, start, end)
                # An empty character literal is none: a name after it no suffix.
                i = suffix_end(end, closed and logical(quote_at, end) != b"''", False)
                put(end, i)
            elif after == 0x22 and word in RAW_PREFIXES:
                end, closed = raw_end(quote_at)
                span(SO_TAG, start, end)
                i = suffix_end(end, closed, True)
                put(end, i)
            elif after == 0x22 and word in ENCODING_PREFIXES:
                end, closed = literal_end(quote_at, 0x22)
                span(SO_TAG, start, end)
                i = suffix_end(end, closed, True)
                put(end, i)
            else:
                keyword, header = word in keywords and held, False
                if first and held and word in (b'import', b'module'):
                    keyword = opens_with(word, next_token(k, k + 4096))
                    header = keyword and word == b'import'
                elif first and held and word == b'export':
                    j = next_token(k, k + 4096)
                    after = j
                    # Its name may go on over splices.
                    while after is not None and byte(splices_end(after)) in TOKEN_WORD_BYTES:
                        after = splices_end(after) + 1
                    export_first = j is not None and logical(j, after) in (b'import', b'module') \
                        and opens_with(logical(j, after), next_token(after, k + 4096))
                if keyword:
                    span(KO_TAG, start, k, KC_TAG)
                else:
                    put(start, k)
                i = k
                lead_at = None
                if header:
                    lead_at, i = header_lead(i)
                if header and byte(i) == 0x3c:
                    end = header_end(i)
                    span(SO_TAG, i if lead_at is None else lead_at, end)
                    i = end
            continue
        if c in (0x22, 0x27):
            end, closed = literal_end(i, c)
            span(SO_TAG if c == 0x22 else CHO, start, end)
            i = suffix_end(end, closed and not (c == 0x27 and logical(i, end) == b"''"), c == 0x22)
            put(end, i)
            continue
        put(i, i + 1)
        i += 1
    return b''.join(out)


KO_TAG, KC_TAG = (t.encode() for t in STRONG_EM[:2])
co_tag, cc_tag = (t.encode() for t in STRONG_EM[2:])
SO_TAG = STRING_TAGS['html5'][0]


def note_skip(why, case=''):
    """Adds a skipped test or case to the test command's list, where it keeps one."""
    log = os.environ.get('MORVEL_SKIP_LOG')
    if log:
        with open(log, 'a', encoding='utf-8') as f:
            # The test runs in the tests folder of its build: name the build.
            # Tab-separated: build, test, what skipped and why.
            f.write('%s\t%s\t%s\t%s\n' % (os.path.basename(os.path.dirname(os.getcwd())),
                                          os.path.basename(sys.argv[0]),
                                          case.replace('\t', ' '), why.replace('\t', ' ')))


def tail_of(done, out=300, err=600):
    """The end of what a finished process wrote, for a failure's message."""
    def text(data):
        return data if isinstance(data, str) else (data or b'').decode('utf-8', 'replace')
    return (text(done.stdout)[-out:] + text(done.stderr)[-err:]).strip()


def install_library(results, cmake, build_dir, prefix):
    """This build's library and its development files installed into prefix,
    as a developer's machine gets them; gives the paths of libmorvel.so.1
    and of morvel.pc there, each None where it is missing."""
    for component in ('library', 'development'):
        done = subprocess.run([cmake, '--install', build_dir, '--prefix', prefix,
                               '--component', component], capture_output=True, text=True)
        results.check('install the %s into a fresh prefix' % component, done.returncode == 0,
                      tail_of(done))
    found = [glob.glob(os.path.join(prefix, 'lib*', '**', name), recursive=True)
             for name in ('libmorvel.so.1', 'morvel.pc')]
    return tuple(paths[0] if paths else None for paths in found)


def wait_for(ready, seconds=900, step=0.05):
    """ready() polled until it gives something true, or seconds have passed
    (a bound for a machine loaded by other work, not a pace): gives its
    last answer."""
    deadline = time.monotonic() + seconds
    while True:
        answer = ready()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(step)


def skip_test(why):
    """The whole test skipped: CTest shows status 77 as such."""
    print('skipped: ' + why)
    note_skip(why)
    sys.exit(77)


def configured_tool(path, what):
    """A tool found when configuring: gives its path, or skips the test where
    none was found then. One that was found and is gone now fails the test."""
    if not path:
        skip_test('%s was not found when configuring' % what)
    if not os.path.exists(path):
        print('FAIL %s was found when configuring, as %s, and is not there now' % (what, path))
        sys.exit(1)
    return path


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

    def missing(self, tool, what):
        """A tool that is not here: a failure under CI, else a skip of what needs it."""
        if os.environ.get('CI') == 'true':
            self.check(what, False, '%s is needed under CI=true' % tool)
        else:
            self.skip(what, '%s is not installed' % tool)

    def skip(self, name, why):
        print('skipped here: %s: %s' % (name, why))
        note_skip(why, name)

    def finish(self):
        print('%d passed, %d failed' % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)


MARKUP = re.compile(rb'<(/?)([a-z]+)[^>]*>|&(quot|amp|lt|gt);|[<>&]')
ENTITY_TEXT = {b'quot': b'"', b'amp': b'&', b'lt': b'<', b'gt': b'>'}


def read_marked(body):
    """The text of marked-up code and the class of each of its bytes; raises
    ValueError where a tag closes what is not open, or a bare < > & stands."""
    text, classes, open_tags = bytearray(), [], []
    at = 0
    for m in MARKUP.finditer(body):
        chunk = body[at:m.start()]
        text += chunk
        classes += [open_tags[-1][1] if open_tags else ''] * len(chunk)
        at = m.end()
        closing, name, entity = m.group(1), m.group(2), m.group(3)
        if entity:
            text += ENTITY_TEXT[entity]
            classes.append(open_tags[-1][1] if open_tags else '')
        elif name is None:
            raise ValueError('a bare %r' % m.group())
        elif closing:
            if not open_tags or open_tags[-1][0] != name:
                raise ValueError('</%s> closes what is not open' % name.decode())
            open_tags.pop()
        else:
            found = re.search(rb'class="([a-z]+)"', m.group())
            open_tags.append((name, found.group(1).decode() if found else name.decode()))
    chunk = body[at:]
    text += chunk
    classes += [open_tags[-1][1] if open_tags else ''] * len(chunk)
    return bytes(text), classes, open_tags


def unbalanced_lines(lines):
    """What is wrong with each line that is not well-formed on its own."""
    bad = []
    for number, line in enumerate(lines, 1):
        try:
            if read_marked(line)[2]:
                bad.append('line %d leaves a tag open' % number)
        except ValueError as e:
            bad.append('line %d: %s' % (number, e))
    return bad
