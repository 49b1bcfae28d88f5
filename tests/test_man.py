"""Each program's man page renders without a warning, has its sections and
names the other programs."""
import os
import shutil
import subprocess
import sys

from morvel_test import PROGRAMS, Results

man_dir = sys.argv[2]
if shutil.which('man') is None:
    print('man is not installed')
    sys.exit(77)
r = Results()
for name in PROGRAMS:
    path = os.path.join(man_dir, 'morvel-%s.1' % name)
    done = subprocess.run(['man', '--warnings', '-l', path], capture_output=True, timeout=60,
                          env=dict(os.environ, MANWIDTH='80', MAN_KEEP_FORMATTING='', LC_ALL='C.UTF-8'))
    r.check(name + ' man page renders quietly', done.returncode == 0 and done.stderr == b'',
            '%d %r' % (done.returncode, done.stderr))
    text = done.stdout.decode('utf-8', 'replace')
    sections = ['NAME', 'SYNOPSIS', 'DESCRIPTION', 'EXIT STATUS', 'EXAMPLES', 'BUGS', 'SEE ALSO']
    if name == 'html5':  # the one with a command line
        sections.append('OPTIONS')
    for section in sections:
        r.check('%s man page has %s' % (name, section), '\n%s\n' % section in text)
    others = [o for o in PROGRAMS if o != name]
    r.check(name + ' man page sees the others', all('morvel-%s(1)' % o in text for o in others))
# morvel-site's, where it is built.
path = os.path.join(man_dir, 'morvel-site.1')
if os.name != 'nt' and os.path.exists(os.path.join(os.path.dirname(man_dir), 'morvel-site')):
    done = subprocess.run(['man', '--warnings', '-l', path], capture_output=True, timeout=60,
                          env=dict(os.environ, MANWIDTH='80', MAN_KEEP_FORMATTING='', LC_ALL='C.UTF-8'))
    text = done.stdout.decode('utf-8', 'replace')
    r.check('site man page renders quietly', done.returncode == 0 and done.stderr == b'',
            '%d %r' % (done.returncode, done.stderr))
    for section in ['NAME', 'SYNOPSIS', 'DESCRIPTION', 'OPTIONS', 'EXIT STATUS', 'EXAMPLES', 'BUGS',
                    'SEE ALSO']:
        r.check('site man page has %s' % section, '\n%s\n' % section in text)
    r.check('site man page sees morvel-html5', 'morvel-html5(1)' in text)
r.finish()
