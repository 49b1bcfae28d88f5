"""The body for each input, through every program: {K} {/K} {C} {/C} stand for its tags."""
from concurrent.futures import ThreadPoolExecutor

from morvel_test import EMULATOR, PROGRAMS, Results, expected_page, run, with_tags
from scanner_cases import CASES

r = Results()
jobs = [(name, case) for name in PROGRAMS for case in CASES]
# Runs under an emulator start slowly; side by side they cost little more than one.
with ThreadPoolExecutor(max_workers=8 if EMULATOR else 1) as pool:
    for (name, (title, source, body)), done in zip(
            jobs, pool.map(lambda job: run(job[0], job[1][1]), jobs)):
        r.same('%s: %s' % (name, title), done.stdout,
               expected_page(name, source, with_tags(name, body)))
        r.check('%s: %s: status' % (name, title), done.returncode == 0 and done.stderr == b'',
                '%d %r' % (done.returncode, done.stderr))
r.finish()
