"""Writes the seed corpus from the test inputs: the scanner cases, the page
fixtures and a few generated sources, each behind a byte that picks the
profile. The profiles are counted in the fuzz target itself, so that every
one of them gets seeds, also when one is added."""
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'tests'))
import random  # noqa: E402

import c_like  # noqa: E402
import test_random  # noqa: E402
from scanner_cases import CASES, HTML5_CASES  # noqa: E402
from soups import FOUND, crafted_soup  # noqa: E402


def profile_count():
    with open(os.path.join(HERE, 'fuzz_page.cpp')) as f:
        found = re.search(r'profiles\[\]\s*=\s*\{([^}]*)\}', f.read())
    if not found:
        sys.exit('make_seeds.py: no profiles[] table in fuzz_page.cpp')
    return found.group(1).count('&')


inputs = [case[1] for case in CASES + HTML5_CASES]
for fixture in ('tests/pages/sample.c', 'tests/pages/sample.utf8.c', 'docs/sample.cpp'):
    with open(os.path.join(ROOT, fixture), 'rb') as f:
        inputs.append(f.read())
inputs += c_like.sources(8, seed=4)
# The random test's pieces, raw strings and their prefixes among them.
rng = random.Random(22)
inputs += [b''.join(rng.choices(test_random.PIECES, k=200)) for _ in range(16)]

profiles = profile_count()
# What lies past the tokens, as the checks against clang have it, in every
# profile.
inputs += [FOUND] * profiles + [crafted_soup(seed) for seed in range(2 * profiles)]
# A line comment that splices carry past a block's edge, closed and opened
# again there.
inputs += [b'x // a \\\n' + b'\\\n' * 1001 + b'b'] * profiles
seeds = os.path.join(HERE, 'seeds')
shutil.rmtree(seeds, ignore_errors=True)
os.makedirs(seeds)
for i, source in enumerate(inputs):
    with open(os.path.join(seeds, '%03d' % i), 'wb') as f:
        f.write(bytes([i % profiles]) + source)

# morvel-html5 with the choices that change the text (a first byte past the
# profiles, C++, C or plain text; a second byte for the tab width, the mode
# and the encoding): long runs of splices before module words and directive
# names, whose look-ahead reaches the text's bound, then tabs that replaced
# make sixteen times wider.
LONG = b'\\' + b' ' * 4100 + b'\n'
looks = [
    b'e' + LONG + b'xport' + b' ' * 4000 + b''.join(bytes([c]) + LONG for c in b'impor') +
    b't\\' + b'\t' * 9000 + b'\n m;\n',
    b'im' + LONG * 3 + b'port\\' + b'\t' * 9000 + b'\n <a>;\n',
    b'#' + LONG + b'd' + LONG + b'e' + LONG + b'f\\' + b'\t' * 9000 + b'\nine X 1\n',
    b'x ' + b'\\\n' * 2040 + b'\\' + b'\t' * 9000 + b'\nint y;\n',
    b'\tab\r\tc\xe9\td\xe2\x80\xae\t\xef\xbb\t\n\t/* \x1b$B4A;z\x1b(B */\t"\x1b$B$"\x1b(B"\n',
    # A tab whose column the block before carries on to.
    '\u00e9'.encode() + b'a' * 4094 + b'\tb\n',
    FOUND,
    # ISO-2022-JP that detection chose and then read as bytes: a stretch in
    # code, one in a comment before it, a set's escape before a quote.
    b'// \x1b$B0!\x1b(B c\nint \x1b$B0!\x1b(B x;\n\x1b(J"s" /* \x1b$B0!\x1b(B */\n',
]
picks = [16, 17 + 10, 34 + 15, 51 + 16 + 17, 102 + 8]  # widths, modes, auto
count = len(inputs)
for n, source in enumerate(looks):
    for k, pick in enumerate(picks):
        with open(os.path.join(seeds, '%03d' % count), 'wb') as f:
            f.write(bytes([profiles + (n + k) % 3, pick]) + source)
        count += 1
print('%d seeds over %d profiles, %d with choices' % (count, profiles, count - len(inputs)))
