"""The body for each input, through every program: {K} {/K} {C} {/C} {S} {/S}
stand for its tags; morvel-html5's own cases are written out whole."""
from concurrent.futures import ThreadPoolExecutor

from morvel_test import EMULATOR, MODERN, PROGRAMS, Results, expected_page, run, with_tags
from scanner_cases import CASES, FOUR_CASES, HTML5_CASES

r = Results()
jobs = [(name, title, source, with_tags(name, body)) for name in PROGRAMS
        for title, source, body in CASES + ([] if name in MODERN else FOUR_CASES)]
jobs += [(name, title, source, body) for name in MODERN for title, source, body in HTML5_CASES]
# Runs under an emulator start slowly; side by side they cost little more than one.
with ThreadPoolExecutor(max_workers=8 if EMULATOR else 1) as pool:
    for (name, title, source, body), done in zip(
            jobs, pool.map(lambda job: run(job[0], job[2]), jobs)):
        r.same('%s: %s' % (name, title), done.stdout, expected_page(name, source, body))
        r.check('%s: %s: status' % (name, title), done.returncode == 0 and done.stderr == b'',
                '%d %r' % (done.returncode, done.stderr))
r.finish()
