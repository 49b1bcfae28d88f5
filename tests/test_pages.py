"""Whole pages: the head, the frame and a small fixture's body, for each program."""
import os

from morvel_test import (PAGES, PROGRAMS, Results, body_start, head, page, platform_output, run)

# Each program's head as its document type must have it: size and first line.
HEADS = {
    'xhtml10': (697, b'<?xml version="1.0" encoding="Shift_JIS"?>\n'),
    'xhtml11': (703, b'<?xml version="1.0" encoding="Shift_JIS"?>\n'),
    'html401': (574, b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n'),
    'html32': (242, b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">\n'),
    'html5': (3206, b'<!DOCTYPE html>\n'),
}
# The Shift_JIS fixture for the four, the UTF-8 one for html5.
FIXTURES = {name: 'sample.c' for name in PROGRAMS}
FIXTURES['html5'] = 'sample.utf8.c'

r = Results()
for name in PROGRAMS:
    done = run(name)
    r.same(name + ' empty input', done.stdout, platform_output(page(name, b''), name))
    r.check(name + ' empty input status', done.returncode == 0 and done.stderr == b'',
            'status %d, stderr %r' % (done.returncode, done.stderr))

    # The program's own head, cut off where the frame starts.
    size, first_line = HEADS[name]
    written = done.stdout.replace(b'\r\n', b'\n')  # the head has no CR of its own
    own_head = written[:size]
    r.check(name + ' head size', written[size:size + len(body_start(name))] == body_start(name) and
            own_head.endswith(b'</head>\n'), '%r' % written[size - 10:size + 10])
    r.check(name + ' head start', own_head.startswith(first_line), '%r' % own_head[:60])
    r.check(name + ' head is ASCII without tabs', max(own_head) < 128 and b'\t' not in own_head)
    r.same(name + ' head file', head(name), own_head)

    with open(os.path.join(PAGES, FIXTURES[name]), 'rb') as f:
        done = run(name, f.read())
    with open(os.path.join(PAGES, 'sample.%s.html' % name), 'rb') as f:
        r.same(name + ' sample page', done.stdout, platform_output(f.read(), name))
r.finish()
