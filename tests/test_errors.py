"""Exit status and messages: arguments, read errors, write errors midway and at
exit, non-blocking streams, both streams failing, a closed pipe.
Closed standard input and output are in the pathological table.

The Windows build runs under Wine, which hands the program the descriptors
it is given: a directory as standard input and /dev/full reach it as they
reach the Linux build. The cases that cannot be arranged there are skipped,
each with its reason."""
import fcntl
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import threading

from morvel_test import (PROGRAMS, SPAN_CLOSE, body_end, TOKENS, WINDOWS, Results, command,
                         emulator_failed, expected_page, message, run, run_argv, with_tags)

r = Results()
STRACE = shutil.which('strace')
STDBUF = shutil.which('stdbuf')
# Each way of writing: plain bytes, words that may be keywords and those that
# cannot, keywords, a slash, escapes, block and line comments, strings.
WRITE_PATHS = (b'int x;\n', b'; = (),\n', b'xyz_abc Q9\n', b'integral_constant in\n',
               b'n / 2;\n', b'<&>\t"\n', b'/* c */\n', b'// d\n', b'"s"\n')


def fail_case(name, title, done, want_stderr):
    r.same('%s %s: message' % (name, title), done.stderr, want_stderr)
    r.check('%s %s: status 1' % (name, title), done.returncode == 1, str(done.returncode))


def endless_input(stream, line=b'int x;\n' * 512, first=b''):
    """Writes to stream until its reader goes away, as yes(1) does, first
    what opens the endless text."""
    def feed():
        try:
            stream.write(first)
            while True:
                stream.write(line)
        except (BrokenPipeError, OSError, ValueError):
            pass
    thread = threading.Thread(target=feed, daemon=True)
    thread.start()
    return thread


def wait_for_end(proc):
    """Standard error once the program ends by itself, its input still open:
    communicate() would close the input and so end any run."""
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return b'still running after 30 s'
    return proc.stderr.read()


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def nonblocking_pipe():
    read_end, write_end = os.pipe()
    for fd in (read_end, write_end):
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
    return read_end, write_end


# What Wine cannot be given, and why.
NOT_UNDER_WINE = {
    'non-blocking stdout': 'Wine waits on a full non-blocking pipe instead of failing the write',
    'both streams fail': 'Wine reads an empty non-blocking pipe as end of input, not as an error',
    'one failed write': "strace cannot single out the program's writes among Wine's own",
    'closing tag of an open comment': "strace cannot single out the program's writes among Wine's own",
    'SIGPIPE': 'Windows has no signals; the closed pipe case below stands in',
}


def strace_failing_write(name, source, nth, error='EAGAIN'):
    """Runs the program with its nth write(2) failing once; gives the run, with
    what reached standard output as stdout."""
    with tempfile.TemporaryFile() as out:
        done = subprocess.run(
            [STRACE, '-o', '/dev/null', '-e', 'trace=write', '-e',
             'inject=write:error=%s:when=%d' % (error, nth), *command(name)],
            input=source, stdout=out, stderr=subprocess.PIPE, timeout=60)
        out.seek(0)
        done.stdout = out.read()
        return done, os.fstat(out.fileno()).st_blksize


def small_files():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def no_strace(name, title):
    if os.environ.get('CI') == 'true':
        r.check('%s %s' % (name, title), False, 'strace is needed under CI=true')
    else:
        r.skip('%s %s' % (name, title), 'strace is not installed')


for name in PROGRAMS:
    source = b'int x;\n'
    want = expected_page(name, source, with_tags(name, b'{K}int{/K} x;\n'))

    # The Shift_JIS programs read standard input whatever the arguments say.
    for args in (['--help'], ['-h', '--version', 'file.c', ''], ['-']) if name != 'html5' else ():
        done = run(name, source, args)
        r.same('%s %r: page' % (name, args), done.stdout, want)
        r.check('%s %r: status 0, quiet' % (name, args), done.returncode == 0 and done.stderr == b'',
                'status %d, stderr %r' % (done.returncode, done.stderr))

    # A page that feeds itself: standard input and output the same file, read
    # from before its end. Nothing is written; other files are unchanged.
    if WINDOWS:
        r.skip('%s < f >> f' % name, 'Windows gives no inode to compare')
    else:
        with tempfile.TemporaryDirectory() as folder:
            f, g = os.path.join(folder, 'f'), os.path.join(folder, 'g')
            data = b'int x; // ' + b'a' * 8000 + b'\n'
            for write_mode, title in (('ab', '< f >> f'), ('r+b', '< f 1<> f')):
                with open(f, 'wb') as fw:
                    fw.write(data)
                # Were it to feed itself, a file size limit stops it.
                with open(f, 'rb') as fin, open(f, write_mode) as fout:
                    done = run_argv(command(name), stdin=fin, stdout=fout, stderr=subprocess.PIPE,
                                    timeout=60, preexec_fn=small_files)
                with open(f, 'rb') as fr:
                    r.same('%s %s: the file unchanged' % (name, title), fr.read(), data)
                r.check('%s %s: status 1 and message' % (name, title), done.returncode == 1 and
                        done.stderr == message(name, 'standard input', 'input file is output file'),
                        '%d %r' % (done.returncode, done.stderr))
            # Read to its end already, the input meets nothing that is written.
            for before, at_end, title in ((b'', False, 'empty f'),
                                          (b'int x;\n', True, 'f read to its end')):
                with open(f, 'wb') as fw:
                    fw.write(before)
                with open(f, 'rb') as fin, open(f, 'ab') as fout:
                    if at_end:
                        fin.seek(0, os.SEEK_END)
                    done = run_argv(command(name), stdin=fin, stdout=fout, stderr=subprocess.PIPE,
                                    timeout=60, preexec_fn=small_files)
                with open(f, 'rb') as fr:
                    r.same('%s < f >> f, %s: the page after it' % (name, title), fr.read(),
                           before + expected_page(name, b''))
                r.check('%s < f >> f, %s: status 0' % (name, title), done.returncode == 0 and
                        done.stderr == b'', '%d %r' % (done.returncode, done.stderr))
            with open(f, 'wb') as fw:
                fw.write(data)
            for write_mode, title in (('wb', '< f > g'), ('ab', '< f >> g')):
                with open(g, 'wb') as fw:
                    fw.write(b'old\n')
                with open(f, 'rb') as fin, open(g, write_mode) as fout:
                    done = run_argv(command(name), stdin=fin, stdout=fout, stderr=subprocess.PIPE,
                                    timeout=60)
                with open(g, 'rb') as fr:
                    want = (b'old\n' if write_mode == 'ab' else b'') + expected_page(name, data)
                    r.same('%s %s: the page' % (name, title), fr.read(), want)
                r.check('%s %s: status 0' % (name, title), done.returncode == 0 and
                        done.stderr == b'', '%d %r' % (done.returncode, done.stderr))

    if WINDOWS:
        for title, why in NOT_UNDER_WINE.items():
            r.skip('%s %s' % (name, title), why)
        # A reader that goes away: no signal on Windows, but a message and status 1.
        for attempt in range(2):
            proc = subprocess.Popen(command(name), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
            endless_input(proc.stdin)
            proc.stdout.read(100)
            proc.stdout.close()
            stderr = proc.stderr.read()
            proc.wait(timeout=120)
            if not emulator_failed(proc.returncode, stderr):
                break
            print('note: the emulator failed on its own (%r); once more' % stderr[:100])
        r.check(name + ' closed pipe: status 1 and a message', proc.returncode == 1 and
                stderr.startswith(('morvel-%s: standard output: ' % name).encode()),
                '%d %r' % (proc.returncode, stderr))

    # Standard input a directory: the page as for empty input, then the reason.
    directory = os.open('/', os.O_RDONLY)
    done = run_argv(command(name), stdin=directory, capture_output=True, timeout=60)
    os.close(directory)
    r.same(name + ' stdin a directory: page', done.stdout, expected_page(name, b'', b''))
    fail_case(name, 'stdin a directory', done, message(name, 'standard input', 'Is a directory'))

    # Standard output full, found at exit for a small page or midway for a big one.
    full_message = message(name, 'standard output', 'No space left on device')
    for size in (10, 1 << 20):
        with open('/dev/full', 'wb') as full:
            done = run_argv(command(name), input=b'int x;\n' * size, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        fail_case(name, 'stdout full (%d lines)' % size, done, full_message)

    # Standard error fully buffered, as a runtime may make it where it is
    # redirected: the message still gets out before the program leaves.
    if WINDOWS:
        r.skip(name + ' stdout full, stderr buffered',
               "stdbuf sets the buffering of Linux's C library, not of the Windows runtime")
    elif STDBUF:
        with open('/dev/full', 'wb') as full:
            # stdbuf preloads a library, which a sanitizer build has to be told is fine.
            asan = os.environ.get('ASAN_OPTIONS', '')
            done = subprocess.run([STDBUF, '-e', '4096', *command(name)], input=b'int x;\n',
                                  stdout=full, stderr=subprocess.PIPE, timeout=60,
                                  env=dict(os.environ, ASAN_OPTIONS=(asan + ':' if asan else '') +
                                           'verify_asan_link_order=0'))
        fail_case(name, 'stdout full, stderr buffered', done, full_message)
    else:
        r.skip(name + ' stdout full, stderr buffered', 'stdbuf is not installed')

    # Endless input: the first failed write ends the run, as it ends cat,
    # whichever way of writing meets the failure: plain bytes, words,
    # keywords, escapes, block and line comments, strings.
    # A raw string that never ends, on one endless line, too.
    for first, line in [(b'', line) for line in WRITE_PATHS] + [(b'R"(', b'int x; ')]:
        for attempt in range(2):
            with open('/dev/full', 'wb') as full:
                proc = subprocess.Popen(command(name), stdin=subprocess.PIPE, stdout=full,
                                        stderr=subprocess.PIPE)
                endless_input(proc.stdin, line * 4096, first)
                stderr = wait_for_end(proc)
            if not emulator_failed(proc.returncode, stderr):
                break
            print('note: the emulator failed on its own (%r); once more' % stderr[:100])
        done = subprocess.CompletedProcess(proc.args, proc.returncode, b'', stderr)
        fail_case(name, 'endless input %r, stdout full' % (first + line), done, full_message)
    if WINDOWS:
        continue

    # A non-blocking pipe that fills: reported, not waited on, and nothing is
    # written after the failure, so the reader holds a part of the page, unspliced.
    big = b'int x; /* c */ "s" // d\n' * 40000
    read_end, write_end = nonblocking_pipe()
    proc = subprocess.Popen(command(name), stdin=subprocess.PIPE, stdout=write_end,
                            stderr=subprocess.PIPE)
    os.close(write_end)
    stderr = proc.communicate(big, timeout=60)[1]
    fcntl.fcntl(read_end, fcntl.F_SETFL, 0)
    with os.fdopen(read_end, 'rb') as reader:
        got = reader.read()
    done = subprocess.CompletedProcess(proc.args, proc.returncode, got, stderr)
    fail_case(name, 'non-blocking stdout', done,
              message(name, 'standard output', 'Resource temporarily unavailable'))
    whole = expected_page(name, big)
    r.check(name + ' non-blocking stdout: the start of the page, nothing after the failure',
            0 < len(got) < len(whole) and whole.startswith(got), '%d of %d bytes' % (
                len(got), len(whole)))

    # One write fails and the next would go through, as on a pipe that is full
    # for a moment: strace fails the Nth write with EAGAIN. The page stops
    # right there, at whichever way of writing met the failure.
    eagain = message(name, 'standard output', 'Resource temporarily unavailable')
    if STRACE:
        wrong = []
        for line in WRITE_PATHS:
            source = line * 8000
            whole = expected_page(name, source)
            for nth in range(3, 11):
                done, _ = strace_failing_write(name, source, nth)
                got = done.stdout
                if (done.returncode != 1 or done.stderr != eagain or
                        not (0 < len(got) < len(whole) and whole.startswith(got))):
                    wrong.append('%r, write %d: status %d, %r, %d of %d bytes, %s' % (
                        line, nth, done.returncode, done.stderr[:80], len(got), len(whole),
                        'a prefix' if whole.startswith(got) else 'not a prefix'))
        r.check(name + ' one failed write: its reason, the page up to it, nothing after',
                not wrong, '; '.join(wrong[:3]))

        # The closing tag of a comment, string, character literal or raw
        # string still open at the end of input: the output is sized so that
        # stdio's buffer fills within that tag, so the write that the tag
        # sets off is the first and fails.
        openers = [(b'/*', with_tags(name, b'{/C}', number_lines=False))]
        if name in TOKENS:
            openers += [(b'"', SPAN_CLOSE), (b"'", SPAN_CLOSE), (b'R"(', SPAN_CLOSE)]
        for opener, close_tag in openers:
            wrong = []
            for room in range(len(close_tag)):
                _, block = strace_failing_write(name, b'', 1)
                filler = block - room - len(expected_page(name, opener)) + len(
                    close_tag + body_end(name))
                source = opener + b'x' * filler
                whole = expected_page(name, source)
                cut = len(whole) - len(body_end(name)) - len(close_tag)
                done, _ = strace_failing_write(name, source, 1)
                if (done.returncode != 1 or done.stderr != eagain or
                        whole[cut:cut + len(close_tag)] != close_tag or
                        not whole[:cut + len(close_tag)].startswith(done.stdout)):
                    wrong.append('room %d: status %d, %r, %d bytes' % (
                        room, done.returncode, done.stderr[:80], len(done.stdout)))
            r.check('%s closing tag after an open %r: a failed write is reported' % (
                name, opener), not wrong, '; '.join(wrong[:3]))

        # Every write of the page failing in turn, with standard output
        # unbuffered, so that each write of the program is a write(2) of its
        # own: the older programs' every tag, anchor, run and byte (a
        # byte-order mark's among them), morvel-html5's every block of its
        # page. The run stops right there, with its reason, whichever write
        # it was.
        if STDBUF:
            unbuffered = [STDBUF, '-o0', *command(name)]
            asan = os.environ.get('ASAN_OPTIONS', '')
            env = dict(os.environ, ASAN_OPTIONS=(asan + ':' if asan else '') +
                       'verify_asan_link_order=0')
            source = (b'\xef\xbb\xbf#include <a.h>\nint x = 1; u8"s" \'c\' /* c */ R"(r)"'
                      b' 0x1p-3 // d\n#define Y 2\n')
            if name in TOKENS:
                source += b'int x = 1; u8"s" \'c\' /* c */ R"(r)" 0x1p-3 // d\n' * 500
            whole = expected_page(name, source)
            with tempfile.NamedTemporaryFile() as log:
                subprocess.run([STRACE, '-o', log.name, '-e', 'trace=write', '-s', '16',
                                *unbuffered], input=source, capture_output=True,
                               timeout=60, env=env)
                writes = [l for l in log.read().decode('utf-8', 'replace').splitlines()
                          if l.startswith('write(1,')]
            sizes = [int(l.rsplit('= ', 1)[1]) for l in writes]
            r.check(name + ' unbuffered: a write for each part of the page',
                    sum(sizes) == len(whole) and len(sizes) > 20, '%d writes, %d of %d bytes' % (
                        len(sizes), sum(sizes), len(whole)))
            if name in TOKENS:
                # A block at a time, whatever stdio's buffer.
                r.check(name + ' unbuffered: the page goes out in blocks of 8 KiB',
                        all(size == 8192 for size in sizes[:-1]), repr(sizes[:6]))
            wrong = []
            for nth in range(1, len(sizes) + 1):
                with tempfile.TemporaryFile() as out:
                    done = subprocess.run(
                        [STRACE, '-o', '/dev/null', '-e', 'trace=write', '-e',
                         'inject=write:error=EAGAIN:when=%d' % nth, *unbuffered],
                        input=source, stdout=out, stderr=subprocess.PIPE, timeout=60,
                        env=env)
                    out.seek(0)
                    got = out.read()
                if (done.returncode != 1 or done.stderr != eagain or
                        got != whole[:sum(sizes[:nth - 1])]):
                    wrong.append('write %d of %d (%s): status %d, %r, %d bytes' % (
                        nth, len(sizes), writes[nth - 1][:40], done.returncode,
                        done.stderr[:60], len(got)))
            r.check(name + ' unbuffered, each write failing in turn: reported, nothing after it',
                    not wrong, '; '.join(wrong[:3]))
    else:
        no_strace(name, 'one failed write')
        no_strace(name, 'closing tag of an open comment, string or literal')

    # Both streams fail, each with its own reason, standard input's first: a
    # non-blocking pipe with no more data, and a full disk that is found full
    # when the short page is flushed at exit. The input is cut everywhere,
    # so that it ends inside a word held back, a comment, a string.
    text = b'int x; /* c */ "s" int\n' * 12
    both = message(name, 'standard input', 'Resource temporarily unavailable') + full_message
    wrong = []
    for size in range(len(text) + 1):
        read_end, write_end = nonblocking_pipe()
        os.write(write_end, text[:size])
        with open('/dev/full', 'wb') as full:
            done = subprocess.run(command(name), stdin=read_end, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        os.close(read_end)
        os.close(write_end)
        if done.returncode != 1 or done.stderr != both:
            wrong.append('%d bytes: %d %r' % (size, done.returncode, done.stderr))
    r.check(name + ' both streams fail: each its own reason, in order', not wrong,
            '; '.join(wrong[:3]))
    # A page far larger than stdio's buffer fails midway, before the input
    # ends: then only the output has failed.
    read_end, write_end = nonblocking_pipe()
    os.write(write_end, text * 40)
    with open('/dev/full', 'wb') as full:
        done = subprocess.run(command(name), stdin=read_end, stdout=full, stderr=subprocess.PIPE,
                              timeout=60)
    os.close(read_end)
    os.close(write_end)
    fail_case(name, 'stdout full before the input ends', done, full_message)

    # A reader that goes away ends the program as it ends cat: by SIGPIPE.
    with tempfile.TemporaryFile() as source_file:
        source_file.write(b'int x;\n' * (1 << 20))
        source_file.seek(0)
        proc = subprocess.Popen(command(name), stdin=source_file, stdout=subprocess.PIPE)
        proc.stdout.read(100)
        proc.stdout.close()
        proc.wait(timeout=60)
    r.check(name + ' closed pipe: SIGPIPE', proc.returncode == -signal.SIGPIPE, str(proc.returncode))

    # With SIGPIPE ignored, the first failed write ends the run with its reason.
    proc = subprocess.Popen(command(name), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=ignore_sigpipe)
    endless_input(proc.stdin)
    proc.stdout.read(100)
    proc.stdout.close()
    stderr = wait_for_end(proc)
    fail_case(name, 'SIGPIPE ignored, closed pipe',
              subprocess.CompletedProcess(proc.args, proc.returncode, b'', stderr),
              message(name, 'standard output', 'Broken pipe'))
r.finish()
