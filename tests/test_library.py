"""libmorvel as another project gets it: installed from this build into a
fresh prefix, a C program (tests/library/use_morvel.c) built against it
through pkg-config and through CMake's find_package. Through each way in
(one call, streaming, the sheet) it must write morvel-html5's bytes for the
same choices; its marked spans must be the page's marks on every real
source the suite holds, in bytes, code points and UTF-16 units; threads
converting at once must write what single runs write. The shared library
exports the interface's functions alone, under its soname, and its ABI is
the stored one's (abidiff)."""
import glob
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

from morvel_test import HERE, Results, install_library, run, tail_of

cmake, build_dir, source_dir, abi_file = sys.argv[2:6]
r = Results()


def done_ok(done):
    return done.returncode == 0


# What morvel-html5 is given for each choice of use_morvel.c.
CHOICES = {
    'page': [],
    'fragment': ['--fragment'],
    'lines': ['--lines'],
    'chosen': ['-l', 'c', '--title', 'A title', '--id-prefix', 'x-', '--first-line', '5',
               '--mark-lines', '6-7,9', '--wrap', '--scheme', 'light', '--tab-size', '4'],
}
STYLE = {
    'page': ['--style'],
    'fragment': ['--style'],
    'lines': ['--style', '--lines', '--scheme', 'auto'],
    'chosen': ['--style', '--scheme', 'light', '--tab-size', '4'],
}

# The real sources the suite holds: this project's own, its samples and
# fixtures, and the fuzzer's seeds, hostile ones among them.
SOURCES = sorted(
    [p for d in ('api', 'decode', 'scan', 'page', 'platform', 'programs', 'profiles', 'fuzz')
     for p in glob.glob(os.path.join(source_dir, d, '*.[ch]*'))] +
    glob.glob(os.path.join(source_dir, 'docs', '*.cpp')) +
    glob.glob(os.path.join(source_dir, 'tests', 'browser', '*.cpp')) +
    glob.glob(os.path.join(source_dir, 'tests', 'library', '*.c')) +
    glob.glob(os.path.join(source_dir, 'fuzz', 'seeds', '*')))

KINDS = {'keyword': 1, 'comment': 2, 'string': 3, 'number': 5, 'char': 6, 'directive': 7,
         'bad': 8, 'control': 9}
TAG = re.compile(rb'<(/?)(\w+)([^>]*)>')
CLASS = re.compile(rb'class="([^"]*)"')
TITLE = re.compile(rb'title="([^"]*)"')


def page_marks(fragment, in_bytes):
    """The marks of a fragment, (kind, start, length), in the order of
    their starts: in the characters that the page shows (a span of bad
    bytes or a control one), or, for a page of UTF-8, in the source's
    bytes. A mark that a block of lines closes before its last line end
    and opens again after it is one."""
    code = fragment[fragment.index(b'<code>') + 6:fragment.rindex(b'</code>')]
    marks, stack = [], []
    at = 0
    i = 0
    last_edge = -1
    line_ends_since_close = False  # only line ends since the last mark closed
    while i < len(code):
        b = code[i]
        if b == 0x3C:
            m = TAG.match(code, i)
            closing, name, attributes = m.group(1), m.group(2), m.group(3)
            i = m.end()
            if closing:
                kind, index = stack.pop()
                if index is not None:
                    marks[index][2] = at - marks[index][1]
                    line_ends_since_close = True
                if kind == 'lines':
                    last_edge = at
                continue
            c = CLASS.search(attributes)
            kind = c.group(1).decode().split()[0] if c else None
            if kind in KINDS:
                # The same mark, closed before a block's edge and opened after it.
                if (last_edge == at and line_ends_since_close and marks and
                        marks[-1][0] == KINDS[kind] and kind not in ('bad', 'control')):
                    stack.append((kind, len(marks) - 1))
                else:
                    marks.append([KINDS[kind], at, 0])
                    stack.append((kind, len(marks) - 1))
                if kind in ('bad', 'control'):
                    t = TITLE.search(attributes)
                    title = t.group(1).decode() if t else ''
                    # What the span stands for in the source: its bytes, or
                    # its character's UTF-8.
                    if not in_bytes:
                        size = 1
                    elif kind == 'bad':
                        size = len(title.split())
                    elif title.startswith('U+'):
                        size = len(chr(int(title[2:].split()[0], 16)).encode('utf-8'))
                    else:
                        size = 1
                    j = code.index(b'</span>', i)
                    i = j
                    at += size
                    stack[-1] = (kind, stack[-1][1])
            else:
                stack.append((kind, None))
            if name == b'a':
                # A line's anchor: empty.
                pass
            continue
        if b == 0x26:
            j = code.index(b';', i)
            at += len(html.unescape(code[i:j + 1].decode()).encode('utf-8')) if in_bytes else 1
            line_ends_since_close = False
            i = j + 1
            continue
        at += 1 if in_bytes or b & 0xC0 != 0x80 else 0
        line_ends_since_close = line_ends_since_close and b in b'\r\n'
        i += 1
    return [tuple(m) for m in marks]


work = tempfile.mkdtemp(prefix='library-', dir=build_dir)
try:
    prefix = os.path.join(work, 'prefix')
    library, pc = install_library(r, cmake, build_dir, prefix)
    libs = [library] if library else []
    pcs = [pc] if pc else []
    headers = glob.glob(os.path.join(prefix, 'include', '*'))
    r.check('the prefix holds one header, morvel.h',
            [os.path.basename(h) for h in headers] == ['morvel.h'], repr(headers))
    r.check('the prefix holds libmorvel.so.1 and morvel.pc', libs and pcs, repr(libs + pcs))
    lib_dir = os.path.dirname(libs[0]) if libs else prefix
    # A library built with AddressSanitizer brings its runtime after the
    # program's own libraries: a program of another project's does not link it.
    asan = os.environ.get('ASAN_OPTIONS', '')
    env = dict(os.environ, LD_LIBRARY_PATH=lib_dir,
               ASAN_OPTIONS=(asan + ':' if asan else '') + 'verify_asan_link_order=0')

    # The header alone, in C99 and in C++, as strictly as compilers read them.
    header = os.path.join(prefix, 'include', 'morvel.h')
    for compiler, flags in (('cc', ['-x', 'c', '-std=c99']), ('c++', ['-x', 'c++', '-std=c++11'])):
        if shutil.which(compiler):
            done = subprocess.run([compiler, *flags, '-pedantic', '-Wall', '-Wextra', '-Werror',
                                   '-fsyntax-only', header], capture_output=True, text=True)
            r.check('morvel.h compiles alone as %s' % flags[1], done_ok(done), tail_of(done))

    programs = {}
    program_source = os.path.join(source_dir, 'tests', 'library', 'use_morvel.c')
    pkg_config = shutil.which('pkg-config')
    if not pkg_config:
        r.missing('pkg-config', 'a program built through pkg-config')
    elif pcs:
        pc_env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pcs[0]))
        flags = subprocess.run([pkg_config, '--cflags', '--libs', 'morvel'], env=pc_env,
                               capture_output=True, text=True)
        r.check('pkg-config --cflags --libs morvel', done_ok(flags) and '-lmorvel' in flags.stdout,
                tail_of(flags))
        out = os.path.join(work, 'use_morvel_pc')
        done = subprocess.run(['cc', '-std=c99', '-pedantic', '-Wall', '-Wextra', '-Werror',
                               program_source, '-o', out, *flags.stdout.split(), '-lpthread'],
                              capture_output=True, text=True)
        r.check('a C program built with pkg-config --cflags --libs morvel', done_ok(done),
                tail_of(done))
        if done_ok(done):
            programs['pkg-config'] = out
        # The static library defines nothing outside its own names: a C
        # program's globals of the names its internals use still link.
        static = subprocess.run([pkg_config, '--static', '--cflags', '--libs', 'morvel'],
                                env=pc_env, capture_output=True, text=True)
        lib_folder = os.path.dirname(pcs[0]).rsplit(os.sep, 1)[0]
        own = os.path.join(work, 'own_names')
        done = subprocess.run(['cc', '-std=c99', '-Wall', '-Werror',
                               os.path.join(source_dir, 'tests', 'library', 'own_names.c'),
                               '-o', own, '-Wl,-Bstatic', *static.stdout.split(), '-Wl,-Bdynamic',
                               '-lstdc++', '-lm'], capture_output=True, text=True)
        ran = subprocess.run([own], capture_output=True, text=True) if done_ok(done) else done
        # A variant's archive needs its sanitizer or C++ library to link:
        # its symbols are checked below all the same.
        with open(os.path.join(build_dir, 'CMakeCache.txt'), errors='replace') as f:
            variant = re.search(r'^CMAKE_CXX_FLAGS:STRING=.*(-fsanitize|-stdlib=libc\+\+)', f.read(),
                                re.M)
        if not variant:
            r.check('a C program with globals named escape_table, c_keywords, html5_profile … '
                    'links with libmorvel.a and runs',
                    done_ok(ran) and ran.stdout == '36 a page\n', tail_of(ran))
        nm = shutil.which('nm')
        if nm:
            listed = subprocess.run([nm, '-g', '--defined-only', os.path.join(lib_folder,
                                                                                'libmorvel.a')],
                                    capture_output=True, text=True).stdout.split('\n')
            # What the archive defines as its own: functions, data and
            # inline variables, not the weak copies of the C++ library's
            # templates that an unoptimised build keeps, nor a sanitizer's.
            defined = {f.split()[2] for f in listed
                       if len(f.split()) == 3 and f.split()[1] in 'TDBRGSu'}
            bare = sorted(n for n in defined
                          if not n.startswith(('morvel_', '_ZN6morvel', '_ZNK6morvel', '__odr_asan',
                                               '__asan', '__ubsan')))
            r.check('libmorvel.a defines no global outside morvel_ and the namespace morvel',
                    not bare, repr(bare[:8]))
        # What the header promises at the edges, by a program of its own.
        contract = os.path.join(work, 'contract')
        done = subprocess.run(['cc', '-std=c99', '-pedantic', '-Wall', '-Wextra', '-Werror',
                               os.path.join(source_dir, 'tests', 'library', 'contract.c'), '-o',
                               contract, *flags.stdout.split()], capture_output=True, text=True)
        r.check('the contract program builds against the installed header', done_ok(done),
                tail_of(done))
        if done_ok(done):
            fragment = os.path.join(work, 'lt.html')
            with open(fragment, 'wb') as f:
                f.write(run('html5', b'<' * 2000, ['--fragment', '-l', 'text']).stdout)
            done = subprocess.run([contract, fragment], capture_output=True, text=True, env=env,
                                  timeout=300)
            r.check("each call does what morvel.h says at the edges (%s)" % (
                done.stdout.strip().splitlines() or ['no output'])[-1],
                    done_ok(done) and ' passed, 0 failed' in done.stdout, tail_of(done))
        # The README's example, as copied, through its own command.
        with open(os.path.join(source_dir, 'README.md'), encoding='utf-8') as f:
            readme = f.read()
        section = readme[readme.index('## The library, for developers'):]
        example = re.search(r'```c\n(.*?)```', section, re.S).group(1)
        recipe = re.search(r'```sh\n(cc example\.c .*?)\n```', section, re.S).group(1)
        with open(os.path.join(work, 'example.c'), 'w') as f:
            f.write(example)
        done = subprocess.run(['sh', '-c', recipe], cwd=work, env=dict(pc_env, **env),
                              capture_output=True)
        code = re.search(r'const char \*code = "(.*?)\\n";', example).group(1).encode() + b'\n'
        r.same("the README's example, built and run as it says, writes morvel-html5's fragment",
               done.stdout, run('html5', code, ['--fragment']).stdout)
    build = os.path.join(work, 'cmake-build')
    done = subprocess.run([cmake, '-S', os.path.join(source_dir, 'tests', 'library'), '-B', build,
                           '-DCMAKE_PREFIX_PATH=' + prefix, '-DCMAKE_BUILD_TYPE=Release'],
                          capture_output=True, text=True)
    if done_ok(done):
        done = subprocess.run([cmake, '--build', build], capture_output=True, text=True)
    r.check('a C program built through find_package(morvel), target morvel::morvel',
            done_ok(done), tail_of(done))
    if done_ok(done):
        programs['find_package'] = os.path.join(build, 'use_morvel')

    sample = os.path.join(source_dir, 'docs', 'sample.utf8.cpp')
    chosen_source = os.path.join(HERE, 'browser', 'fixture.utf8.cpp')
    for how, program in programs.items():
        wrong = []
        for choice, args in CHOICES.items():
            source = chosen_source if choice == 'chosen' else sample
            with open(source, 'rb') as f:
                data = f.read()
            want = run('html5', data, args).stdout
            for way in ('call', 'stream'):
                got = subprocess.run([program, way, choice, source], capture_output=True, env=env)
                if got.returncode != 0 or got.stdout != want:
                    wrong.append('%s %s: status %d, %d bytes against %d' % (
                        way, choice, got.returncode, len(got.stdout), len(want)))
            got = subprocess.run([program, 'style', choice], capture_output=True, env=env)
            if got.returncode != 0 or got.stdout != run('html5', b'', STYLE[choice]).stdout:
                wrong.append('style %s: status %d' % (choice, got.returncode))
        r.check('built through %s: the page, fragment, lines and sheet of each way in are '
                "morvel-html5's bytes" % how, not wrong, '; '.join(wrong[:4]))

    program = programs.get('find_package') or programs.get('pkg-config')
    if program:
        # The spans against the page's marks: in characters on every source,
        # in bytes where the source is UTF-8, or where Python's decoder of
        # its encoding reads it as morvel does.
        wrong = []
        for path in SOURCES:
            with open(path, 'rb') as f:
                data = f.read()
            language = ['-l', 'c'] if path.endswith('.c') else ['-l', 'c++']
            fragment = run('html5', data, ['--fragment', *language]).stdout
            choice = 'chosen' if path.endswith('.c') else 'page'
            spans = {}
            for offsets in ('tokens', 'tokens-code-points'):
                done = subprocess.run([program, offsets, choice, path], capture_output=True,
                                      env=env)
                # A header name is a string on the page.
                spans[offsets] = [(3 if k == 4 else k, s, n) for k, s, n in (
                    tuple(int(x) for x in line.split()) for line in done.stdout.decode().splitlines())]
                if done.returncode != 0:
                    wrong.append('%s: %s: status %d' % (path, offsets, done.returncode))
            try:
                data.decode('utf-8')
                utf_8 = True
            except UnicodeDecodeError:
                utf_8 = False
            # ASCII with ISO-2022-JP's escapes is no UTF-8 to auto, and no
            # codec here reads it as a page that falls back to bytes does:
            # the Python test holds those spans to their marks.
            iso_2022_jp = b'\x1b$' in data or b'\x1b(' in data
            pairs = [('code points', spans['tokens-code-points'], page_marks(fragment, False))]
            if iso_2022_jp:
                pass
            elif utf_8:
                pairs.append(('bytes', spans['tokens'], page_marks(fragment, True)))
            else:
                for codec in ('shift_jis', 'euc_jp'):
                    try:
                        text = data.decode(codec)
                    except UnicodeDecodeError:
                        continue
                    as_points = [(k, len(data[:s].decode(codec)), len(data[s:s + n].decode(codec)))
                                 for k, s, n in spans['tokens']]
                    pairs.append(('bytes read as %s' % codec, as_points, spans['tokens-code-points']))
                    break
            for what, got, want in pairs:
                if got != want:
                    first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                                 min(len(got), len(want)))
                    wrong.append('%s, %s: %d spans against %d marks, first apart at %d: %r %r' % (
                        os.path.relpath(path, source_dir), what, len(got), len(want), first,
                        got[first:first + 1], want[first:first + 1]))
        r.check('the spans are the page\'s marks, in characters and bytes, on %d real sources'
                % len(SOURCES), not wrong and len(SOURCES) > 100, '; '.join(wrong[:3]))

        # Code points and UTF-16 units, on text outside the BMP.
        text = ('// \U0001F600 é €\n"\U0001F600表\U0001F600" x\u202e \'\u00e9\' /* \U00010348 */ 1.5e3\n'
                '#include <\U0001F600.h>\n')
        path = os.path.join(work, 'wide.cpp')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        spans = {}
        for offsets in ('tokens', 'tokens-code-points', 'tokens-utf16'):
            done = subprocess.run([program, offsets, 'page', path], capture_output=True, env=env)
            spans[offsets] = [tuple(int(x) for x in line.split())
                              for line in done.stdout.decode().splitlines()]
        data = text.encode('utf-8')
        units = text.encode('utf-16-le')
        in_bytes = [data[s:s + n].decode('utf-8', 'replace') for _, s, n in spans['tokens']]
        in_points = [text[s:s + n] for _, s, n in spans['tokens-code-points']]
        in_units = [units[2 * s:2 * (s + n)].decode('utf-16-le', 'replace') for _, s, n in spans['tokens-utf16']]
        r.check('spans in code points and UTF-16 units hold what the byte spans hold',
                len(in_bytes) >= 8 and in_bytes == in_points == in_units,
                repr((in_bytes, in_points, in_units)))
        # A byte-order mark: the bytes count it, the characters do not.
        marked = os.path.join(work, 'wide-marked.cpp')
        with open(marked, 'wb') as f:
            f.write(b'\xef\xbb\xbf' + data)
        after_mark = {}
        for offsets in ('tokens', 'tokens-code-points'):
            done = subprocess.run([program, offsets, 'page', marked], capture_output=True, env=env)
            after_mark[offsets] = [tuple(int(x) for x in line.split())
                                   for line in done.stdout.decode().splitlines()]
        r.check('after a byte-order mark, spans in bytes count it and in code points do not',
                after_mark['tokens'] == [(k, s + 3, n) for k, s, n in spans['tokens']] and
                after_mark['tokens-code-points'] == spans['tokens-code-points'],
                repr(after_mark['tokens'][:3]))
        r.check('the spans of a line with every kind',
                [k for k, _, _ in spans['tokens']] == [2, 3, 9, 6, 2, 5, 7, 4],
                repr(spans['tokens']))

        # Threads: as many as sources, at once, each against its single run.
        sources = [p for p in SOURCES if '/seeds/' not in p][:16]
        done = subprocess.run([program, 'threads', 'page', *sources], capture_output=True,
                              text=True, env=env, timeout=600)
        r.check('%d threads converting at once write what single runs write' % len(sources),
                done_ok(done) and 'the same' in done.stdout, tail_of(done))

    # Only the interface, under the soname.
    if libs and shutil.which('readelf'):
        dynamic = subprocess.run(['readelf', '-W', '--dyn-syms', '-d', libs[0]],
                                 capture_output=True, text=True).stdout
        soname = re.search(r'\(SONAME\)\s+Library soname: \[([^]]+)\]', dynamic)
        r.check('the soname is libmorvel.so.1', soname and soname.group(1) == 'libmorvel.so.1',
                dynamic[:300])
        defined = sorted(set(
            m.group(1) for m in re.finditer(r'^\s*\d+: [0-9a-f]+\s+\d+ \w+\s+GLOBAL\s+DEFAULT\s+\d+ (\S+)$',
                                            dynamic, re.M)))
        with open(os.path.join(source_dir, 'api', 'morvel.def')) as f:
            listed = sorted(l.strip() + '@@MORVEL_1' for l in f
                            if l.strip().startswith('morvel_'))
        r.check('the library exports the interface\'s functions alone, versioned',
                defined == listed, 'exported %r, listed %r' % (defined, listed))
    elif libs:
        r.missing('readelf', 'the dynamic symbols')

    # The ABI against the stored one: a build with debugging information
    # of the library alone.
    abidiff = shutil.which('abidiff')
    if not abidiff:
        r.missing('abidiff (Debian: abigail-tools)', 'the ABI check')
    else:
        abi_build = os.path.join(work, 'abi-build')
        done = subprocess.run([cmake, '-S', source_dir, '-B', abi_build, '-DBUILD_TESTING=OFF',
                               '-DCMAKE_BUILD_TYPE=RelWithDebInfo'], capture_output=True, text=True)
        if done_ok(done):
            done = subprocess.run([cmake, '--build', abi_build, '--target', 'morvel_shared',
                                   '--parallel'], capture_output=True, text=True)
        r.check('a build of the library with debugging information', done_ok(done), tail_of(done))
        built = os.path.join(abi_build, 'libmorvel.so.1')
        if done_ok(done) and os.path.exists(built):
            api = os.path.join(source_dir, 'api')
            done = subprocess.run([abidiff, '--headers-dir2', api, abi_file, built],
                                  capture_output=True, text=True)
            with open(abi_file) as f:
                stored_soname = re.search(r"soname='([^']*)'", f.read())
            # abidiff's status: bit 1 an error, bit 2 a change of the ABI, bit 3
            # an incompatible one. A change must come with a new stored ABI,
            # and an incompatible one with a new soname.
            bumped = stored_soname and stored_soname.group(1) != 'libmorvel.so.1'
            r.check('the ABI is the stored one of libmorvel.so.1 (abidiff)',
                    done.returncode & 1 == 0 and (bumped or done.returncode & 12 == 0),
                    tail_of(done))
finally:
    shutil.rmtree(work, ignore_errors=True)
r.finish()
