"""Pathological inputs, one table: each gives its exact page, or the documented
error, within a generous bound (no speed test: 30 s). The bodies are the
Shift_JIS programs'; morvel-html5's come from the model of its rules."""
import os
import subprocess

from morvel_test import (LINES_PER_BLOCK, MODEL_ARGS, PROGRAMS, anchor, block_edge, code_of, TOKENS, WINDOWS, Results, command, escaped, expected_page,
                         message, model_stderr, platform_output, run_argv, with_tags)


ALL_BYTES = bytes(range(256))
MIB = 1 << 20

# title, input, expected body, and for the error cases the file descriptor to close
# and the start of the message.
CASES = [
    # The double quote at 0x22 opens a string that runs to the end.
    ('all 256 byte values', ALL_BYTES,
     escaped(ALL_BYTES[:0x22]) + b'{S}' + escaped(ALL_BYTES[0x22:]) + b'{/S}', None),
    ('NUL bytes', b'\0' * 1000 + b'int\0', b'\0' * 1000 + b'{K}int{/K}\0', None),
    ('1 MiB word', b'w' * MIB, b'w' * MIB, None),
    # "/*/*/" is the first comment; then each "*/*/*/" is an asterisk and one more.
    ('100,000 "/*" in a row', b'/*' * 100000,
     b'{C}/*/*/{/C}' + b'*{C}/*/*/{/C}' * 33332 + b'*{C}/*{/C}', None),
    ('100,000 "/* " and no end', b'/* ' * 100000, b'{C}' + b'/* ' * 100000 + b'{/C}', None),
    ('10 MiB line with no line feed', b'int a; ' * (10 * MIB // 7),
     b'{K}int{/K} a; ' * (10 * MIB // 7), None),
    ('string that never closes', b'"' + b'int <' * 200000,
     b'{S}&quot;' + b'int &lt;' * 200000 + b'{/S}', None),
    ('CR-only line ends', b'int a;\r// c\rint b;\r', b'{K}int{/K} a;\r//{C} c\rint b;\r{/C}\n', None),
    ('standard input closed', b'', b'', (0, 'standard input')),
    ('standard output closed', b'int', None, (1, 'standard output')),
]

r = Results()
# Past a million lines: the anchors on both sides of each rollover of digits,
# checked where they stand rather than all built anew.
LINES = 1000001
done = run_argv(command('html5'), input=b'\n' * LINES + b'x', capture_output=True, timeout=60)
body = code_of(done.stdout)
wrong = []
for n in (1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 99999, 100000, 999999, 1000000, 1000001,
          LINES + 1):
    # Each anchor starts its line and is followed by the line's text.
    edge = block_edge(n - 1) if n > 1 and (n - 1) % LINES_PER_BLOCK == 0 else b''
    a = (b'' if n == 1 else b'\n' + edge) + anchor(n)
    after = b'x' if n == LINES + 1 else platform_output(b'\n', 'html5')[:1]
    at = 0 if n == 1 else body.find(a)
    if at < 0 or not body.startswith(a + after, at):
        wrong.append(n)
lines = body.count(b'href="#L')
r.check('html5: a million lines, each anchor in turn about each rollover',
        not wrong and lines == LINES + 1 and done.returncode == 0,
        'anchors %r wrong, %d of %d lines' % (wrong, lines, LINES + 1))
for name in PROGRAMS:
    for title, source, body, error in CASES:
        label = '%s: %s' % (name, title)
        closed = error[0] if error else None
        if closed == 1 and WINDOWS:
            r.skip(label, 'Wine gives a program whose standard output is closed a stand-in')
            continue
        try:
            done = run_argv(command(name, MODEL_ARGS.get(name, [])), input=source,
                            capture_output=True,
                                  timeout=30, preexec_fn=(lambda fd=closed: os.close(fd))
                                  if closed is not None else None)
        except subprocess.TimeoutExpired:
            r.check(label, False, 'no page within 30 s')
            continue
        if body is not None:
            # morvel-html5 reads these by its own rules: its model gives the body.
            want = None if name in TOKENS else with_tags(name, body)
            r.same(label, done.stdout, expected_page(name, source, want))
        if error:
            want = message(name, error[1], 'Bad file descriptor')
            r.check(label + ': status 1 and message', done.returncode == 1 and done.stderr == want,
                    '%d %r' % (done.returncode, done.stderr))
        else:
            r.check(label + ': status 0, and only bad bytes named',
                    done.returncode == 0 and done.stderr == model_stderr(name, source),
                    '%d %r' % (done.returncode, done.stderr[:200]))
r.finish()
