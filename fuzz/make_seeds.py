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
seeds = os.path.join(HERE, 'seeds')
shutil.rmtree(seeds, ignore_errors=True)
os.makedirs(seeds)
for i, source in enumerate(inputs):
    with open(os.path.join(seeds, '%03d' % i), 'wb') as f:
        f.write(bytes([i % profiles]) + source)
print('%d seeds over %d profiles' % (len(inputs), profiles))
