"""Run by bench.py --python with Debian's Python, the binding installed:
Pygments' own C++ lexer against the plugin on a file, through
pygments.lex, and pygments.highlight with the HTML formatter both ways;
prints JSON seconds (the median of the rounds)."""
import json
import statistics
import sys
import time

from pygments import highlight, lex
from pygments.formatters import HtmlFormatter
from pygments.lexers import get_lexer_by_name

path, rounds = sys.argv[1], int(sys.argv[2])
with open(path, encoding='utf-8', errors='replace') as f:
    text = f.read()


def seconds(work):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


result = {}
for name in ('cpp', 'morvel-cpp'):
    lexer = get_lexer_by_name(name)
    result[name + ' lex'] = seconds(lambda: sum(1 for _ in lex(text, lexer)))
    result[name + ' highlight'] = seconds(lambda: highlight(text, lexer, HtmlFormatter()))
json.dump(result, sys.stdout)
