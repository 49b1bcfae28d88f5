"""Whole pages: the head, the frame and a small fixture's body, for each program."""
import os

from morvel_test import PAGES, PROGRAMS, Results, head, page, run

# Head sizes and first bytes as each document type must have them.
HEADS = {
    'xhtml10': (697, b'<?xml version="1.0" encoding="Shift_JIS"?>\n'),
    'xhtml11': (703, b'<?xml version="1.0" encoding="Shift_JIS"?>\n'),
    'html401': (574, b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n'),
    'html32': (242, b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">\n'),
}

r = Results()
with open(os.path.join(PAGES, 'sample.c'), 'rb') as f:
    sample = f.read()
for name in PROGRAMS:
    size, first_line = HEADS[name]
    r.check(name + ' head size', len(head(name)) == size, '%d bytes' % len(head(name)))
    r.check(name + ' head start', head(name).startswith(first_line))
    r.check(name + ' head is ASCII without tabs', max(head(name)) < 128 and b'\t' not in head(name))

    done = run(name)
    r.same(name + ' empty input', done.stdout, page(name, b''))
    r.check(name + ' empty input status', done.returncode == 0 and done.stderr == b'',
            'status %d, stderr %r' % (done.returncode, done.stderr))

    done = run(name, sample)
    with open(os.path.join(PAGES, 'sample.%s.html' % name), 'rb') as f:
        r.same(name + ' sample page', done.stdout, f.read())
r.finish()
