"""Run by the Python that has the binding installed (Debian's, with
Pygments): reads jobs as JSON on standard input, writes their results as
JSON. Bytes travel as latin-1 strings under the key "bytes"."""
import html
import json
import random
import re
import sys
import threading
import time

import morvel
from pygments import lex
from pygments.lexers import get_lexer_by_name
from pygments.token import Error


def code_of(job):
    return job['bytes'].encode('latin-1') if 'bytes' in job else job['code']


# The encodings as named, and the readings that a span's bytes may have:
# Python's codecs, strict, as near as they come to the browser's.
ENCODINGS = [None, 'utf-8', 'utf-16le', 'utf-16be', 'shift_jis', 'euc-jp', 'iso-2022-jp',
             'windows-1252']
CODECS = {'utf-8': 'utf-8', 'utf-16le': 'utf-16-le', 'utf-16be': 'utf-16-be',
          'shift_jis': 'cp932', 'euc-jp': 'euc_jp', 'iso-2022-jp': 'iso2022_jp',
          'windows-1252': 'cp1252'}
KINDS = {'keyword': 1, 'comment': 2, 'string': 3, 'number': 5, 'char': 6, 'directive': 7,
         'bad': 8, 'control': 9}
PIECES = ['int ', 'x', ' ', ';', '\n', '"s"', "'c'", '// c\n', '/* c */', '#define X 1\n', '12',
          '"', "'", '/*', '*/', '\u00e9', '\u4e9c', '\u3042', '\uff71', '\U0001f600',
          '\u202e', '\x01', '\x7f', '\x85', '\\\n', '#include <a.h>\n']
JUNK = [b'\x1b$B0!\x1b(B', b'\x1b$B', b'\x1b(B', b'\x1b(J', b'\x1b(I1\x1b(B', b'\x1b$@0!',
        b'\x1b', b'\x0e', b'\xff', b'\x82\xa0', b'\xa4\xa2', b'\xc3\xa9', b'\xe2\x80',
        b'\x00', b'\xd8\x00']


def page_marks(fragment):
    """The marks of a fragment, (kind, text), in the order of their starts:
    a control span as the character it stands for, a bad span as U+FFFD."""
    code = fragment[fragment.index('<code>') + 6:fragment.rindex('</code>')]
    marks, stack = [], []
    tag = re.compile(r'<(/?)(\w+)([^>]*)>')
    at = 0

    def add(text):
        for index in stack:
            if index is not None:
                marks[index][1] += text
    while at < len(code):
        m = tag.match(code, at)
        if not m:
            end = code.find('<', at)
            end = len(code) if end < 0 else end
            add(html.unescape(code[at:end]))
            at = end
            continue
        at = m.end()
        if m.group(1):
            stack.pop()
            continue
        c = re.search(r'class="(\w+)', m.group(3))
        kind = KINDS.get(c.group(1)) if c else None
        if kind in (8, 9):
            end = code.index('</span>', at)
            text = html.unescape(code[at:end])
            at = end + len('</span>')
            t = re.search(r'title="U\+([0-9A-F]+)', m.group(3))
            if kind == 8:
                shown = '\ufffd'
            elif t:
                shown = chr(int(t.group(1), 16))
            else:  # a control picture
                shown = '\x7f' if text == '\u2421' else chr(ord(text) - 0x2400)
            add(shown)
            marks.append([kind, shown])
            continue
        stack.append(len(marks) if kind else None)
        if kind:
            marks.append([kind, ''])
    return [tuple(m) for m in marks]


def iso_2022_jp(data):
    """ISO-2022-JP as the browser reads it: what each byte starts to show,
    a character from U+0080 up and a bad place alike as U+FFFD (loose()
    takes them as one); a line feed returns to ASCII, as the page's lines
    follow the file's."""
    shown_at = [''] * (len(data) + 1)
    state, kept, output, i = 'ascii', 'ascii', False, 0
    sets = {b'(B': 'ascii', b'(J': 'roman', b'(I': 'katakana', b'$@': 'jis', b'$B': 'jis'}
    while i < len(data):
        b, step = data[i], 1
        if b == 0x0A:
            shown_at[i] = '\n'
            state, output = 'ascii', False
        elif b == 0x1B:
            found = sets.get(data[i + 1:i + 3])
            if found is None:
                shown_at[i] = '\ufffd'
                state, output = kept, False
            else:
                shown_at[i] = '\ufffd' if output else ''
                state = kept = found
                output, step = True, 3
        else:
            output = False
            odd = {'ascii': (0x0E, 0x0F), 'roman': (0x0E, 0x0F, 0x5C, 0x7E)}.get(state)
            if odd is not None:
                shown_at[i] = chr(b) if b < 0x80 and b not in odd else '\ufffd'
            else:
                shown_at[i] = '\ufffd'
                if (state == 'jis' and 0x21 <= b <= 0x7E and i + 1 < len(data) and
                        0x21 <= data[i + 1] <= 0x7E):
                    step = 2
        i += step
    return shown_at


def readings(data, start, end, detected):
    """What data[start:end] may show, as each codec reads it, bad bytes
    replaced; for ISO-2022-JP from the state that the bytes before leave,
    and where detection chose it, read as it is up to any place where the
    page may have turned to the bytes as they are."""
    part = data[start:end]
    found = {loose(part.decode(codec, 'replace')) for codec in CODECS.values()}
    shown_at = iso_2022_jp(data)
    found.add(loose(''.join(shown_at[start:end])))
    if detected:
        for k in range(start, end):
            if data[k] in (0x0E, 0x0F, 0x1B) or data[k] >= 0x80:
                found.add(loose(''.join(shown_at[start:k]) +
                                data[k:end].decode('utf-8', 'replace')))
    return found


def loose(text):
    """Text with each run of characters from U+0080 up as one: Python's
    codecs neither cut bad bytes into places as the browser does nor map
    every byte alike, but they agree on what is ASCII and where."""
    return re.sub('[^\x00-\x7f]+', '\x80', text)


def span_property(seed, count):
    """Random sources in every encoding, named and detected, with escapes
    and bytes that make detection fall back: each span in bytes in order,
    inside the input, and holding the bytes of its mark on the page."""
    rng = random.Random(seed)
    wrong, checked = [], 0
    for n in range(count):
        encoding = ENCODINGS[n % len(ENCODINGS)]
        text = ''.join(rng.choice(PIECES) for _ in range(rng.randint(1, 30)))
        codec = CODECS.get(encoding or rng.choice(list(CODECS)))
        data = text.encode(codec, 'ignore')
        if codec != 'utf-16-le' and codec != 'utf-16-be':
            for _ in range(rng.randint(0, 4)):
                at = rng.randint(0, len(data))
                data = data[:at] + rng.choice(JUNK) + data[at:]
        if data[:3] == b'\xef\xbb\xbf' or data[:2] in (b'\xff\xfe', b'\xfe\xff'):
            continue
        spans = morvel.tokens(data, 'c', encoding=encoding)
        marks = page_marks(morvel.highlight(data, 'c', fragment=True, encoding=encoding))
        marks = [(3 if k == 4 else k, t) for k, t in marks]
        checked += 1
        problem = None
        if [3 if int(k) == 4 else int(k) for k, _, _ in spans] != [k for k, _ in marks]:
            problem = 'kinds %r against %r' % ([int(k) for k, _, _ in spans], marks)
        for i, ((kind, start, end), (_, shown)) in enumerate(zip(spans, marks)):
            if problem:
                break
            if not 0 <= start <= end <= len(data) or (i and start < spans[i - 1][1]):
                problem = 'span %d (%d, %d) out of order or outside %d bytes' % (
                    i, start, end, len(data))
            elif kind == 8:
                if shown != '\ufffd' or not 1 <= end - start <= 3:
                    problem = 'bad span %d: %r' % (i, data[start:end])
            elif loose(shown) not in readings(data, start, end, encoding is None):
                problem = 'span %d (%d, %d) holds %r, the page %r' % (
                    i, start, end, data[start:end], shown)
        if problem:
            wrong.append('%s %r: %s' % (encoding or 'auto', data, problem))
    return {'checked': checked, 'wrong': wrong[:5], 'wrong_count': len(wrong)}


def run(job):
    what = job['do']
    try:
        if what == 'highlight':
            return {'page': morvel.highlight(code_of(job), **job.get('choices', {}))}
        if what == 'style':
            return {'sheet': morvel.style(**job.get('choices', {}))}
        if what == 'tokens':
            return {'spans': [[int(k), s, e] for k, s, e in
                              morvel.tokens(code_of(job), job.get('language', 'c++'))]}
        if what == 'lex':
            # What the lexer gives, every character back; and what Pygments
            # makes of it, its line ends made LF.
            lexer = get_lexer_by_name(job['lexer']) if job.get('defaults') else \
                get_lexer_by_name(job['lexer'], stripnl=False, ensurenl=False)
            given = list(lexer.get_tokens_unprocessed(job['code']))
            pairs = list(lex(job['code'], lexer))
            return {'joined': ''.join(v for _, _, v in given),
                    'errors': sum(1 for t, _ in pairs if t in Error),
                    'tokens': [[str(t), v] for t, v in pairs] if job.get('show') else None}
        if what == 'lex-every':
            # Every character from 0 to 255 and every pair of them, each alone.
            lexer = get_lexer_by_name(job['lexer'], stripnl=False, ensurenl=False)
            wrong = []
            texts = [chr(a) for a in range(256)] + [chr(a) + chr(b) for a in range(256)
                                                    for b in range(256)]
            for text in texts:
                given = list(lexer.get_tokens_unprocessed(text))
                pairs = list(lex(text, lexer))
                if ''.join(v for _, _, v in given) != text or any(t in Error for t, _ in pairs):
                    wrong.append(text)
            return {'count': len(texts), 'wrong': [ord(c) for t in wrong[:5] for c in t]}
        if what == 'gil':
            # The longest pause of this thread while another highlights.
            # Long lines of names: the page is little more than the source,
            # so that the work of the call is the library's.
            code = ('abcdefgh ' * 100 + '\n') * 120000
            done = []
            worker = threading.Thread(target=lambda: done.append(morvel.highlight(code)))
            start = time.monotonic()
            worker.start()
            last, gap = start, 0.0
            while worker.is_alive():
                now = time.monotonic()
                gap, last = max(gap, now - last), now
            worker.join()
            return {'gap': gap, 'took': time.monotonic() - start}
        if what == 'span-property':
            return span_property(job['seed'], job['count'])
        if what == 'threads':
            sources = job['sources']
            alone = [morvel.highlight(s) for s in sources]
            same = []

            def convert(i):
                same.append(all(morvel.highlight(sources[i]) == alone[i] for _ in range(20)))
            threads = [threading.Thread(target=convert, args=(i,)) for i in range(len(sources))]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            return {'same': all(same) and len(same) == len(sources)}
        return {'error': 'no such job'}
    except Exception as e:  # what the caller sees, as it is raised
        return {'raised': type(e).__name__, 'message': str(e)}


json.dump([run(job) for job in json.load(sys.stdin)], sys.stdout)
