"""Configuring chooses the stdio calls as asked and says which: each
MORVEL_STDIO value that the platform has is the one configure reports, and
one that it lacks stops configure with a message."""
import os
import subprocess
import sys
import tempfile

from morvel_test import Results

cmake, source_dir, compiler = sys.argv[2:5]
POSIX_ONLY = '-U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L'


def configure(*options):
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as build:
        done = subprocess.run([cmake, '-S', source_dir, '-B', build, '-DBUILD_TESTING=OFF',
                               '-DCMAKE_CXX_COMPILER=' + compiler, *options],
                              capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


r = Results()
glibc = os.path.exists('/usr/include/features.h')
cases = [('posix asked for', ['-DMORVEL_STDIO=posix'], 0, 'morvel: stdio calls: posix'),
         ('posix without GNU extensions', ['-DMORVEL_STDIO=posix', '-DCMAKE_CXX_FLAGS=' + POSIX_ONLY],
          0, 'morvel: stdio calls: posix'),
         ('windows on a platform without it', ['-DMORVEL_STDIO=windows'], 1,
          'MORVEL_STDIO=windows needs _getc_nolock'),
         ('an unknown path', ['-DMORVEL_STDIO=plan9'], 1,
          "MORVEL_STDIO must be gnu, posix or windows, not 'plan9'")]
if glibc:
    cases += [('gnu asked for', ['-DMORVEL_STDIO=gnu'], 0, 'morvel: stdio calls: gnu'),
              ('detected', [], 0, 'morvel: stdio calls: gnu'),
              ('gnu without GNU extensions', ['-DMORVEL_STDIO=gnu', '-DCMAKE_CXX_FLAGS=' + POSIX_ONLY],
               1, 'MORVEL_STDIO=gnu needs fwrite_unlocked')]
for title, options, failing, line in cases:
    status, output = configure(*options)
    flat = ' '.join(output.split())
    r.check(title + ': ' + line, (status != 0) == bool(failing) and line in flat,
            'status %d: %s' % (status, flat[-300:]))
r.finish()
