"""Random sources through every program, against the plain model of the
scanner's rules; on Windows also through the runtime's text streams.

The sources are made of the pieces that change the scanner's state (quotes,
slashes, stars, backslashes, line ends, keywords and near misses) and of the
bytes that the platform treats apart (CR, Ctrl-Z, NUL, bytes above 127), so
that every state meets every piece many times. Some are long enough to cross
stdio's buffers many times; a few put a CR LF across each buffer boundary.
"""
import random
import tempfile
from concurrent.futures import ThreadPoolExecutor

from morvel_test import EMULATOR, MODEL_ARGS, PROGRAMS, Results, expected_page, model_stderr, run

PIECES = [
    b'int', b'if', b'while', b'return', b'wchar_t', b'reinterpret_cast', b'inter', b'x_if',
    b'If', b'do1', b'Z', b'9', b'_', b' ', b'  ', b'\t', b'\n', b'\r\n', b'\r', b'/', b'*',
    b'//', b'/*', b'*/', b'"', b"'", b'\\', b'&', b'<', b'>', b';', b'(', b'\0', b'\x0c',
    b'\x81\x5c', b'\x95\x5c', b'\xe3\x81\x82', b'\xff',
    # Raw strings, their prefixes and delimiters, and what closes them.
    b'R"(', b'u8R"x(', b'LR"', b'uR', b'UR"', b'R"ab(', b')"', b')x"', b')ab"', b')', b'u8', b'L',
    # Numbers, character literals, directives and splices.
    b'0x1e+', b"1'0", b'.5', b'#', b'%:', b'#include <a', b'\\\n', b'\\ \r\n', b'$',
]
SEEDS = range(40)


def source(rng):
    pieces = rng.choices(PIECES, k=rng.choice((5, 40, 300, 3000, 30000)))
    if rng.random() < 0.3:
        pieces.insert(rng.randrange(len(pieces) + 1), b'\x1a')
    return b''.join(pieces)


def boundary_sources():
    """A CR LF, a lone CR and a CR before Ctrl-Z at the end of blocks of common sizes."""
    sources = []
    for size in (511, 512, 1023, 1024, 4095, 4096, 4097, 8191, 65535):
        filler = b'a' * (size - 1)
        sources.append((filler + b'\r\n') * 3 + filler + b'\r' + b'x' + filler + b'\r\x1a//')
    return sources


def run_case(name, data, from_file):
    """Standard input a pipe, or a file: the runtime reads ahead differently."""
    args = MODEL_ARGS.get(name, [])
    if not from_file:
        return run(name, data, args)
    with tempfile.TemporaryFile() as f:
        f.write(data)
        f.seek(0)
        return run(name, args=args, stdin=f, input=None)


def main():
    r = Results()
    cases = [('seed %d' % seed, source(random.Random(seed)), seed % 2 == 1) for seed in SEEDS]
    cases += [('block %d' % i, data, from_file) for i, data in enumerate(boundary_sources())
              for from_file in (False, True)]
    jobs = [(name, *case) for name in PROGRAMS for case in cases]
    with ThreadPoolExecutor(max_workers=8 if EMULATOR else 1) as pool:
        for (name, title, data, from_file), done in zip(
                jobs, pool.map(lambda j: run_case(j[0], j[2], j[3]), jobs)):
            label = '%s: %s (%d bytes, from a %s)' % (name, title, len(data),
                                                     'file' if from_file else 'pipe')
            r.same(label, done.stdout, expected_page(name, data))
            r.check(label + ': status',
                    done.returncode == 0 and done.stderr == model_stderr(name, data),
                    '%d %r' % (done.returncode, done.stderr[:300]))
    r.finish()


if __name__ == '__main__':
    main()
