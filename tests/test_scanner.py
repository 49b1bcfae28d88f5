"""The body for each input, through every program: {K} {/K} {C} {/C} stand for its tags."""
from morvel_test import PROGRAMS, Results, page, run, with_tags
from scanner_cases import CASES

r = Results()
for name in PROGRAMS:
    for title, source, body in CASES:
        done = run(name, source)
        r.same('%s: %s' % (name, title), done.stdout, page(name, with_tags(name, body)))
        r.check('%s: %s: status' % (name, title), done.returncode == 0 and done.stderr == b'')
r.finish()
