"""The body for each input: the Shift_JIS programs' cases with {K} {/K} {C}
{/C} {S} {/S} for their tags, morvel-html5's own cases written out whole, in
C++ and, with -l, in C and as text. The
model of morvel-html5's rules, which the random test trusts, is held to its
cases too, and the engine to the model on the Shift_JIS cases' inputs and
on crafted soups."""
from concurrent.futures import ThreadPoolExecutor

from morvel_test import (EMULATOR, MODEL_ARGS, PROGRAMS, TOKENS, Results, expected_page,
                         model_body, model_stderr, page, platform_input, run, with_tags)
from scanner_cases import C_CASES, CASES, FOUR_CASES, HTML5_CASES, TEXT_CASES
from soups import FOUND, crafted_soup

r = Results()
jobs = [(name, title, source, with_tags(name, body), []) for name in PROGRAMS
        if name not in TOKENS for title, source, body in CASES + FOUR_CASES]
for name in TOKENS:
    jobs += [(name, title, source, body, []) for title, source, body in HTML5_CASES]
    jobs += [(name, 'model: ' + title, source, None, []) for title, source, _ in CASES]
    # What lies past the tokens: controls, splices, universal character names.
    jobs += [(name, 'model: what crafted soups found', FOUND, None, [])]
    jobs += [(name, 'model: crafted soup %d' % seed, crafted_soup(seed), None, [])
             for seed in range(12)]
    jobs += [(name, 'C: ' + title, source, body, ['-l', 'c']) for title, source, body in C_CASES]
    jobs += [(name, title, source, body, ['-l', 'text']) for title, source, body in TEXT_CASES]
    for title, source, body in HTML5_CASES:
        r.same('%s: the model: %s' % (name, title), model_body(name, source), body)
# Runs under an emulator start slowly; side by side they cost little more than one.
with ThreadPoolExecutor(max_workers=8 if EMULATOR else 1) as pool:
    for (name, title, source, body, _), done in zip(
            jobs, pool.map(lambda job: run(job[0], job[2], MODEL_ARGS.get(job[0], []) + job[4]),
                           jobs)):
        r.same('%s: %s' % (name, title), done.stdout, expected_page(name, source, body))
        r.check('%s: %s: status' % (name, title),
                done.returncode == 0 and done.stderr == model_stderr(name, source),
                '%d %r' % (done.returncode, done.stderr))
r.finish()
