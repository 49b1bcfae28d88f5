"""cmake --install puts the four programs and their man pages in place, and the
installed programs write the same pages as the built ones."""
import os
import subprocess
import sys
import tempfile

from morvel_test import PAGES, PROGRAMS, Results, run

build_dir = sys.argv[2]
r = Results()
with tempfile.TemporaryDirectory() as prefix:
    done = subprocess.run(['cmake', '--install', build_dir, '--prefix', prefix],
                          capture_output=True, timeout=120)
    r.check('cmake --install', done.returncode == 0, done.stderr.decode(errors='replace'))
    with open(os.path.join(PAGES, 'sample.c'), 'rb') as f:
        sample = f.read()
    for name in PROGRAMS:
        program = os.path.join(prefix, 'bin', 'morvel-' + name)
        man_page = os.path.join(prefix, 'share', 'man', 'man1', 'morvel-%s.1' % name)
        r.check(name + ' installed', os.access(program, os.X_OK))
        r.check(name + ' man page installed', os.path.isfile(man_page))
        if os.access(program, os.X_OK):
            installed = subprocess.run([program], input=sample, capture_output=True, timeout=60)
            r.same(name + ' installed program writes the same page', installed.stdout,
                   run(name, sample).stdout)
r.finish()
