"""cmake --install puts the programs and their man pages in place, DESTDIR and
a multi-config generator included, and the installed programs write the same
pages as the built ones. Usage: test_install.py BIN_DIR CMAKE BUILD_DIR CONFIG"""
import os
import subprocess
import sys
import tempfile

from morvel_test import EMULATOR, EXE_SUFFIX, PAGES, PROGRAMS, Results, run, run_argv

cmake, build_dir, config = sys.argv[2:5]
r = Results()
with tempfile.TemporaryDirectory() as destdir:
    prefix = '/opt/morvel test'
    args = [cmake, '--install', build_dir, '--prefix', prefix]
    if config:
        args += ['--config', config]
    done = subprocess.run(args, capture_output=True, timeout=120,
                          env=dict(os.environ, DESTDIR=destdir))
    r.check('cmake --install', done.returncode == 0, done.stderr.decode(errors='replace'))
    root = destdir + prefix
    with open(os.path.join(PAGES, 'sample.c'), 'rb') as f:
        sample = f.read()
    for name in PROGRAMS:
        program = os.path.join(root, 'bin', 'morvel-' + name + EXE_SUFFIX)
        man_page = os.path.join(root, 'share', 'man', 'man1', 'morvel-%s.1' % name)
        r.check(name + ' installed', os.path.isfile(program), program)
        r.check(name + ' man page installed', os.path.isfile(man_page))
        if os.path.isfile(program):
            installed = run_argv([*EMULATOR, program], input=sample, capture_output=True,
                                       timeout=120)
            r.same(name + ' installed program writes the same page', installed.stdout,
                   run(name, sample).stdout)
    # The filters for cgit and gitweb, which find morvel-html5 from their own
    # place whatever the prefix; Windows has no use for them.
    for name, args, data, want in (
            ('cgit-source-filter', ['x.cpp'], b'int new;\n',
             b'<strong class="keyword">int</strong> <strong class="keyword">new</strong>;\n'),
            ('gitweb-highlight', ['--replace-tabs=4', '--fragment', '--syntax', 'c'],
             b'\tint new;\n', b'    <strong class="keyword">int</strong> new;\n'),
            ('gitweb-highlight', ['--replace-tabs=8', '--fragment', '--force'], b'int x;\n',
             b'int x;\n')):
        path = os.path.join(root, 'lib', 'morvel', name)
        if EMULATOR:
            r.check(name + ' not installed for Windows', not os.path.exists(path), path)
            continue
        done = subprocess.run([path, *args], input=data, capture_output=True, timeout=60,
                              env=dict(os.environ, PATH='/nonexistent')) \
            if os.path.isfile(path) else None
        r.check('%s %s: the installed program, not one on PATH' % (name, ' '.join(args)),
                done is not None and done.stdout == want and done.returncode == 0,
                repr(done and (done.stdout, done.stderr)))
r.finish()
