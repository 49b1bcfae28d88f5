"""Exit status and messages: arguments, read errors, write errors, a closed pipe.
Closed standard input and output are in the pathological table."""
import os
import signal
import subprocess
import tempfile

from morvel_test import PROGRAMS, Results, page, program_path, run, with_tags

r = Results()
for name in PROGRAMS:
    prog = 'morvel-' + name
    want = page(name, with_tags(name, b'{K}int{/K} x;\n'))

    for args in (['--help'], ['-h', '--version', 'file.c', ''], ['-']):
        done = run(name, b'int x;\n', args)
        r.same('%s %r: page' % (name, args), done.stdout, want)
        r.check('%s %r: status 0, quiet' % (name, args), done.returncode == 0 and done.stderr == b'',
                'status %d, stderr %r' % (done.returncode, done.stderr))

    # Standard input a directory: the page as for empty input, then the reason.
    directory = os.open('/', os.O_RDONLY)
    done = run(name, stdin=directory, input=None)
    os.close(directory)
    r.same(name + ' stdin a directory: page', done.stdout, page(name, b''))
    r.same(name + ' stdin a directory: message', done.stderr,
           prog.encode() + b': standard input: Is a directory\n')
    r.check(name + ' stdin a directory: status 1', done.returncode == 1, str(done.returncode))

    # Standard output full, found at exit for a small page or midway for a big one.
    for size in (10, 1 << 20):
        with open('/dev/full', 'wb') as full:
            done = subprocess.run([program_path(name)], input=b'int x;\n' * size, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        r.same('%s stdout full (%d lines): message' % (name, size), done.stderr,
               prog.encode() + b': standard output: No space left on device\n')
        r.check('%s stdout full (%d lines): status 1' % (name, size), done.returncode == 1,
                str(done.returncode))

    # A reader that goes away ends the program as it ends cat: by SIGPIPE.
    with tempfile.TemporaryFile() as source:
        source.write(b'int x;\n' * (1 << 20))
        source.seek(0)
        proc = subprocess.Popen([program_path(name)], stdin=source, stdout=subprocess.PIPE)
        proc.stdout.read(100)
        proc.stdout.close()
        proc.wait(timeout=60)
    r.check(name + ' closed pipe: SIGPIPE', proc.returncode == -signal.SIGPIPE, str(proc.returncode))
r.finish()
