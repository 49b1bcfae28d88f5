"""Writes the seed corpus from the test inputs: the scanner cases, the page
fixtures and a few generated sources, each behind a byte that picks the profile (five: the four and one with long tags)."""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'tests'))
import c_like  # noqa: E402
from scanner_cases import CASES  # noqa: E402

inputs = [source for _, source, _ in CASES]
for fixture in ('tests/pages/sample.c', 'docs/sample.cpp'):
    with open(os.path.join(os.path.dirname(HERE), fixture), 'rb') as f:
        inputs.append(f.read())
inputs += c_like.sources(8, seed=4)

seeds = os.path.join(HERE, 'seeds')
shutil.rmtree(seeds, ignore_errors=True)
os.makedirs(seeds)
for i, source in enumerate(inputs):
    with open(os.path.join(seeds, '%03d' % i), 'wb') as f:
        f.write(bytes([i % 5]) + source)
print('%d seeds' % len(inputs))
