#!/usr/bin/env python3
"""Benchmark: morvel-xhtml10 against cat, a bare stdio byte copy and the
highlighters people would use instead, on corpora made from this machine's
C++ headers, and over many small files, one process each, as a source tree is
converted. Prints Markdown tables; --output FILE writes them there too.

Needs cmake and a C++ compiler, hyperfine, valgrind and /usr/bin/time; the
peers (source-highlight, highlight, pygmentize, enscript) are timed where
they are installed.
"""
import argparse
import datetime
import json
import os
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, 'out')
BUILD = os.path.join(OUT, 'build')
MIB = 1 << 20

PEERS = [
    ('source-highlight', ['source-highlight', '-s', 'cpp', '-f', 'xhtml', '--doc', '-t', '4']),
    ('highlight', ['highlight', '-S', 'cpp', '-O', 'xhtml', '--include-style', '-t', '4']),
    ('pygmentize', ['pygmentize', '-l', 'cpp', '-f', 'html',
                    '-O', 'full,encoding=latin-1,tabsize=4,stripnl=False']),
    ('enscript', ['enscript', '-q', '-Ecpp', '-whtml', '--color', '-p', '-']),
]
PROGRAMS = ('xhtml10', 'xhtml11', 'html401', 'html32', 'html5')
# Instructions a byte that the four Shift_JIS programs stay within (1 %), and
# how much more than morvel-xhtml10 the html5 page, which reads every token,
# may cost.
BASELINE_IPB = 26.7
BASELINE_MARGIN = 0.01
HTML5_RATIO = 1.6
# How much faster than each peer morvel must be on the small corpus.
PEER_GOALS = {'source-highlight': 150, 'highlight': 150, 'pygmentize': 150, 'enscript': 50}


def sh(*args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def build():
    sh('cmake', '-S', ROOT, '-B', BUILD, '-DCMAKE_BUILD_TYPE=Release', '-DBUILD_TESTING=OFF',
       stdout=subprocess.DEVNULL)
    sh('cmake', '--build', BUILD, '-j', str(os.cpu_count() or 2), '--target',
       *('morvel-' + name for name in PROGRAMS), stdout=subprocess.DEVNULL)
    copy = os.path.join(BUILD, 'byte_copy')
    sh(os.environ.get('CXX', 'c++'), '-O2', '-o', copy, os.path.join(HERE, 'byte_copy.cpp'))
    return os.path.join(BUILD, 'morvel-xhtml10'), copy


def corpus(size):
    """size bytes of the headers under /usr/include/c++, concatenated, repeated as needed."""
    path = os.path.join(OUT, 'corpus-%dMiB.cpp' % (size // MIB))
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk('/usr/include/c++') for f in fs)
    files = [f for f in files if os.path.isfile(f) and not os.path.islink(f)]
    if not files:
        sys.exit('no headers under /usr/include/c++')
    written = 0
    with open(path, 'wb') as out:
        while written < size:
            for name in files:
                with open(name, 'rb') as f:
                    data = f.read(size - written)
                out.write(data)
                written += len(data)
                if written == size:
                    break
    return path


JAPANESE_LINE = '// 漢字とかなの説明: ソース表示の新規機能を確かめる\n'


def japanese_corpus(size, codec):
    """The headers corpus with a line of Japanese after every tenth line, in
    codec: what a decoder must read a double-byte text from."""
    path = os.path.join(OUT, 'corpus-ja-%s.cpp' % codec)
    if os.path.exists(path):
        return path
    with open(corpus(size), 'rb') as f:
        lines = f.read().split(b'\n')
    extra = JAPANESE_LINE.encode(codec)
    with open(path, 'wb') as out:
        for i, line in enumerate(lines):
            out.write(line + b'\n' + (extra if i % 10 == 9 else b''))
    return path


def instructions(program, path, options=()):
    """Instructions that valgrind counts for one run on this input."""
    result = os.path.join(OUT, 'callgrind.out')
    with open(path, 'rb') as stdin:
        sh('valgrind', '--tool=callgrind', '--callgrind-out-file=' + result, program, *options,
           stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(result) as f:
        for line in f:
            if line.startswith('summary:') or line.startswith('totals:'):
                return int(line.split()[1])
    sys.exit('no instruction count from callgrind')


# Inputs that an attacker would push to a host that shows code: runs of
# line splices wherever the scanner follows them, with and without blanks
# and replaced tabs, and look-aheads that reach the scanner's bound. Each
# (name, text, options); the text repeated up to HOSTILE_SIZE.
HOSTILE_SIZE = 256 * 1024
# A line splice is a line end, each of which writes the next line's anchor:
# a run of them costs what a file of empty lines does, some 4 × ordinary source.
HOSTILE_FACTOR = 6
SPLICE = '\\\n'
HOSTILE = [
    ('splices alone', SPLICE, []),
    ('splices after #', '#' + SPLICE * 4000 + '\n', []),
    ('splices inside a word', 'x' + SPLICE * 4000 + 'y\n', []),
    ('splices after a word and a blank', 'x ' + SPLICE * 4000 + ';\n', []),
    ('splices inside a number', '1' + SPLICE * 4000 + '2\n', []),
    ('splices after export', 'export' + SPLICE * 4000 + 'import <a>;\n', []),
    ('splices inside import', 'im' + SPLICE * 4000 + 'port <a>;\n', []),
    ('splices in a block comment', '/*' + SPLICE * 4000 + '*/\n', []),
    ('splices in a line comment', '//' + SPLICE * 4000 + '\n', []),
    ('splices with blanks and CR LF', '#' + '\\ \t\r\n' * 2000 + 'define X\n', []),
    ('export over splices, tabs replaced',
     'e\\' + ' ' * 4100 + '\nxport' + ' ' * 4000 +
     ''.join(ch + '\\' + ' ' * 4100 + '\n' for ch in 'impor') + 't\\' + '\t' * 9000 + '\n m;\n',
     ['--replace-tabs=16']),
    ('splices in lines mode', 'x' + SPLICE * 4000 + 'y\n', ['--lines']),
]


def hostile_inputs():
    made = []
    for name, text, options in HOSTILE:
        path = os.path.join(OUT, 'hostile-%d.cpp' % len(made))
        data = (text * (HOSTILE_SIZE // len(text) + 1))[:HOSTILE_SIZE].encode()
        with open(path, 'wb') as f:
            f.write(data)
        made.append((name, path, options))
    return made


def per_byte(program, path, empty, options=()):
    return ((instructions(program, path, options) - instructions(program, empty, options)) /
            os.path.getsize(path))


def peak_rss_kib(program, path, runs=9):
    """Median peak RSS: it varies by some 100 KiB from run to run, whatever the input."""
    sizes = []
    for _ in range(runs):
        with open(path, 'rb') as stdin:
            done = subprocess.run(['/usr/bin/time', '-f', '%M', program], stdin=stdin,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
        sizes.append(int(done.stderr.split()[-1]))
    return sorted(sizes)[runs // 2]


def hyperfine(commands, runs=None):
    """Median and mean seconds, and the standard deviation, of each named shell
    command, from one hyperfine run. Ratios use the median: on a shared machine a
    few slow runs move the mean of a 10 ms command by more than the ratios' margins."""
    result = os.path.join(OUT, 'hyperfine.json')
    args = ['hyperfine', '--export-json', result]
    args += ['--runs', str(runs)] if runs else ['--warmup', '3', '--min-runs', '3']
    for name, command in commands:
        args += ['--command-name', name, command]
    sh(*args, stdout=sys.stderr)
    with open(result) as f:
        return {r['command']: (r['median'], r['mean'], r['stddev'] or 0.0)
                for r in json.load(f)['results']}


def on_input(commands, path):
    """Each command reading path, its page thrown away."""
    return [(name, '%s < %s > /dev/null' % (shlex.join(argv), shlex.quote(path)))
            for name, argv in commands]


def header_files():
    """Every .h file under /usr/include, as a user's tree of many small files."""
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk('/usr/include')
                   for f in fs if f.endswith('.h'))
    return [f for f in files if os.path.isfile(f) and not os.path.islink(f)]


def file_list(name, files):
    """The names, NUL-ended, in a file that the loops below read."""
    path = os.path.join(OUT, name)
    with open(path, 'wb') as out:
        for f in files:
            out.write(os.fsencode(f) + b'\0')
    return path


def one_run_per_file(argv, list_path, jobs):
    """The README's tree recipe with the page thrown away: one process per file,
    64 files per shell, jobs shells at a time; jobs=1 is a plain serial loop."""
    loop = 'for f; do %s < "$f" > /dev/null || exit 255; done' % shlex.join(argv)
    return 'xargs -0 -n 64 -P %d sh -c %s sh < %s' % (jobs, shlex.quote(loop),
                                                     shlex.quote(list_path))


def paint_table(node_modules):
    """Chromium's first paint and load of a 300,000-line source's page."""
    lines = ['int f%d(void); /* a comment */' % i if i % 3 == 0 else
             '\tx = "s%d" + R"(raw)" + \'%d\' + %d; // %d' % (i, i % 10, i, i)
             for i in range(1, 300001)]
    source = os.path.join(OUT, 'lines-300000.cpp')
    with open(source, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    pages = {'morvel-html5': os.path.join(OUT, 'lines-300000.morvel.html')}
    with open(source, 'rb') as src, open(pages['morvel-html5'], 'wb') as out:
        subprocess.run([os.path.join(BUILD, 'morvel-html5')], stdin=src, stdout=out, check=True)
    if shutil.which('pygmentize'):
        pages['pygmentize'] = os.path.join(OUT, 'lines-300000.pygments.html')
        with open(source, 'rb') as src, open(pages['pygmentize'], 'wb') as out:
            subprocess.run(['pygmentize', '-l', 'cpp', '-f', 'html', '-O', 'full,linenos=table'],
                           stdin=src, stdout=out, check=True)
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    done = subprocess.run(['node', os.path.join(HERE, 'paint.mjs'),
                           os.path.join(node_modules, 'playwright-core', 'index.mjs'), chromium] +
                          ['%s=%s' % item for item in pages.items()],
                          capture_output=True, text=True, check=True, timeout=1800)
    rows = ['Chromium %s, a page of 300,000 lines (%d MiB of source): first paint and load.' % (
        subprocess.run([chromium, '--version'], capture_output=True, text=True).stdout.split()[-1],
        os.path.getsize(source) // MIB), '', '| page | first paint | loaded |', '|---|---|---|']
    for line in done.stdout.split('\n'):
        if line:
            name, paint, loaded = line.split()
            shown = ['%.1f s' % (int(t) / 1000) if int(t) >= 0 else 'not within 10 min'
                     for t in (paint, loaded)]
            rows.append('| %s | %s | %s |' % (name, shown[0], shown[1]))
    return '\n'.join(rows)


SNIPPET_LINES = 20


def library_table():
    """The one-call form against the command: calls a second on a 20-line
    snippet against a process of morvel-html5 for each, and seconds on the
    2 MiB corpus against the command's (hyperfine's median)."""
    sh('cmake', '--build', BUILD, '-j', str(os.cpu_count() or 2), '--target', 'morvel_static',
       stdout=subprocess.DEVNULL)
    program = os.path.join(BUILD, 'one_call')
    sh(os.environ.get('CC', 'cc'), '-O2', '-std=gnu99', '-o', program,
       os.path.join(HERE, 'one_call.c'), '-I' + os.path.join(ROOT, 'api'),
       os.path.join(BUILD, 'libmorvel.a'))
    small = corpus(2 * MIB)
    with open(small, 'rb') as f:
        lines = f.read().split(b'\n')
    snippet = os.path.join(OUT, 'snippet.cpp')
    with open(snippet, 'wb') as out:
        out.write(b'\n'.join(lines[1000:1000 + SNIPPET_LINES]) + b'\n')
    html5 = os.path.join(BUILD, 'morvel-html5')
    per_call = float(subprocess.run([program, snippet, '20000', '9'], check=True,
                                    capture_output=True, text=True).stdout)
    spawn = hyperfine([('morvel-html5', '%s --fragment < %s > /dev/null' % (
        shlex.quote(html5), shlex.quote(snippet)))], runs=200)['morvel-html5'][0]
    call_large = float(subprocess.run([program, small, '1', '9'], check=True,
                                      capture_output=True, text=True).stdout)
    command_large = hyperfine([('morvel-html5', '%s --fragment < %s > /dev/null' % (
        shlex.quote(html5), shlex.quote(small)))], runs=20)['morvel-html5'][0]
    return '\n'.join([
        'libmorvel\'s one call (`morvel_to_html`, a fragment, the page freed each time) against '
        'morvel-html5 (`bench/bench.py --library`):', '',
        '| input | one call | morvel-html5 | ratio | goal | met |', '|---|---|---|---|---|---|',
        '| a %d-line snippet (%d bytes) | %.1f µs, %.0f calls/s | %.2f ms a process, %.0f/s | %.0f× '
        'as many | — | — |' % (
            SNIPPET_LINES, os.path.getsize(snippet), per_call * 1e6, 1 / per_call, spawn * 1e3,
            1 / spawn, spawn / per_call),
        '| 2 MiB corpus | %.2f ms | %.2f ms | %.3f | within 5 %% | %s |' % (
            call_large * 1e3, command_large * 1e3, call_large / command_large,
            'yes' if call_large <= 1.05 * command_large else '**no**')])


def install_library():
    """The library of this build, installed into bench/out/prefix; its folder
    of morvel.pc and of the shared library."""
    sh('cmake', '--build', BUILD, '-j', str(os.cpu_count() or 2), '--target', 'morvel_shared',
       'morvel_static', stdout=subprocess.DEVNULL)
    prefix = os.path.join(OUT, 'prefix')
    for component in ('library', 'development'):
        sh('cmake', '--install', BUILD, '--prefix', prefix, '--component', component,
           stdout=subprocess.DEVNULL)
    pc = [os.path.join(d, f) for d, _, fs in os.walk(prefix) for f in fs if f == 'morvel.pc'][0]
    return os.path.dirname(pc), os.path.dirname(os.path.dirname(pc))


def python_table(python='/usr/bin/python3'):
    """Pygments' own C++ lexer against the plugin, on the 2 MiB corpus and on
    libstdc++'s headers, through pygments.lex and pygments.highlight."""
    pc_dir, lib_dir = install_library()
    site = os.path.join(OUT, 'python-site')
    shutil.rmtree(site, ignore_errors=True)
    package = os.path.join(OUT, 'python-package')
    shutil.rmtree(package, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, 'python'), package,
                    ignore=shutil.ignore_patterns('build', '*.egg-info'))
    sh(python, '-m', 'pip', 'install', '-q', '--no-build-isolation', '--no-deps', '--target', site,
       package, env=dict(os.environ, PKG_CONFIG_PATH=pc_dir), stdout=subprocess.DEVNULL)
    headers = os.path.join(OUT, 'libstdcxx-headers.cpp')
    if not os.path.exists(headers):
        version_dirs = sorted(d for d in os.listdir('/usr/include/c++') if d[0].isdigit())
        top = os.path.join('/usr/include/c++', version_dirs[-1])
        with open(headers, 'wb') as out:
            for d, _, fs in sorted(os.walk(top)):
                for f in sorted(fs):
                    with open(os.path.join(d, f), 'rb') as h:
                        out.write(h.read())
    env = dict(os.environ, PYTHONPATH=site, LD_LIBRARY_PATH=lib_dir)
    lines = ['Pygments %s lexing C++ (Debian\'s Python, `bench/bench.py --python`; medians '
             'of 3 runs):' % subprocess.run([python, '-c', 'import pygments; print(pygments.__version__)'],
                                          capture_output=True, text=True).stdout.strip(), '',
             '| input | Pygments\' cpp | morvel-cpp | × faster | goal | met |',
             '|---|---|---|---|---|---|']
    for name, path in (('2 MiB corpus', corpus(2 * MIB)), ("libstdc++'s headers (%.1f MiB)" % (
            os.path.getsize(headers) / MIB), headers)):
        times = json.loads(subprocess.run([python, os.path.join(HERE, 'python_bench.py'), path, '3'],
                                          check=True, capture_output=True, text=True, env=env).stdout)
        for what in ('lex', 'highlight'):
            own, plugin = times['cpp ' + what], times['morvel-cpp ' + what]
            goal = what == 'lex'
            lines.append('| %s, pygments.%s | %.2f s | %.3f s | %.0f× | %s | %s |' % (
                name, what, own, plugin, own / plugin, '≥ 20×' if goal else '—',
                ('yes' if own / plugin >= 20 else '**no**') if goal else '—'))
    return '\n'.join(lines)


def js_table():
    """highlight in Node on the 2 MiB corpus against the native program and
    against highlight.js and Shiki from npm."""
    wasm = os.path.join(OUT, 'build-wasm')
    env = dict(os.environ, NODE_PATH='/usr/share/nodejs')
    sh('emcmake', 'cmake', '-S', ROOT, '-B', wasm, env=env, stdout=subprocess.DEVNULL)
    sh('cmake', '--build', wasm, env=env, stdout=subprocess.DEVNULL)
    project = os.path.join(OUT, 'js-project')
    os.makedirs(project, exist_ok=True)
    with open(os.path.join(project, 'package.json'), 'w') as f:
        json.dump({'name': 'bench', 'version': '1.0.0', 'private': True, 'type': 'module'}, f)
    tarball = [f for f in os.listdir(wasm) if f.endswith('.tgz')][0]
    sh('npm', 'install', '--no-audit', '--no-fund', '--silent', os.path.join(wasm, tarball),
       'highlight.js@11', 'shiki@1', cwd=project, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(HERE, 'js_bench.mjs'), project)
    small = corpus(2 * MIB)
    times = json.loads(subprocess.run(['node', 'js_bench.mjs', small, '5'], cwd=project, check=True,
                                      capture_output=True, text=True).stdout)
    html5 = os.path.join(BUILD, 'morvel-html5')
    sh('cmake', '--build', BUILD, '--target', 'morvel-html5', stdout=subprocess.DEVNULL)
    native = hyperfine([('morvel-html5', '%s --fragment < %s > /dev/null' % (
        shlex.quote(html5), shlex.quote(small)))], runs=20)['morvel-html5'][0]
    node_version = subprocess.run(['node', '--version'], capture_output=True, text=True).stdout.strip()
    lines = ['morvel in Node %s (WebAssembly, `bench/bench.py --js`; 2 MiB corpus, medians of 5):' %
             node_version, '', '| highlighter | time | against morvel (bytes) | goal | met |',
             '|---|---|---|---|---|']
    ours = times['morvel bytes']
    lines.append('| morvel, a Uint8Array | %.1f ms | — | within 3× of native (%.1f ms: %.1f×) | %s |'
                 % (ours * 1e3, native * 1e3, ours / native, 'yes' if ours <= 3 * native else '**no**'))
    lines.append('| morvel, a string | %.1f ms | %.2f× | — | — |' % (
        times['morvel string'] * 1e3, times['morvel string'] / ours))
    for name in ('highlight.js', 'shiki'):
        value = times.get(name)
        if isinstance(value, (int, float)):
            goal = name == 'highlight.js'
            lines.append('| %s | %.1f ms | %.1f× slower | %s | %s |' % (
                name, value * 1e3, value / ours, 'morvel faster' if goal else '—',
                ('yes' if value > ours else '**no**') if goal else '—'))
        else:
            lines.append('| %s | %s | — | — | — |' % (name, value))
    return '\n'.join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--output', help='also write the table to this file')
    parser.add_argument('--instructions', action='store_true',
                        help='only count instructions per byte for each program')
    parser.add_argument('--python', action='store_true',
                        help='only time the Pygments plugin against Pygments\' own lexer')
    parser.add_argument('--js', action='store_true',
                        help='only time the npm package in Node against the native program, '
                             'highlight.js and Shiki (fetched from npm)')
    parser.add_argument('--library', action='store_true',
                        help='only time libmorvel\'s one call against morvel-html5')
    parser.add_argument('--paint', metavar='NODE_MODULES',
                        help='only time Chromium\'s first paint of a 300,000-line page, '
                             'morvel-html5\'s beside Pygments\', with the playwright-core there')
    options = parser.parse_args()
    os.makedirs(OUT, exist_ok=True)
    morvel, copy = build()
    if options.paint:
        print(paint_table(options.paint))
        return
    if options.library:
        print(library_table())
        return
    if options.python:
        print(python_table())
        return
    if options.js:
        print(js_table())
        return
    small = corpus(2 * MIB)
    empty = os.path.join(OUT, 'empty.cpp')
    open(empty, 'wb').close()
    by_program = {name: per_byte(os.path.join(BUILD, 'morvel-' + name), small, empty)
                  for name in PROGRAMS}
    program_lines = ['Instructions per input byte by program (callgrind, 2 MiB): the four '
                     'within %d %% of %.1f, morvel-html5 at most %.1f × morvel-xhtml10.' % (
                         BASELINE_MARGIN * 100, BASELINE_IPB, HTML5_RATIO), '',
                     '| program | instructions per byte | goal | met |', '|---|---|---|---|']
    for name, ipb in by_program.items():
        if name == 'html5':
            ratio = ipb / by_program['xhtml10']
            goal, met = '≤ %.1f × xhtml10 (%.2f ×)' % (HTML5_RATIO, ratio), ratio <= HTML5_RATIO
        else:
            limit = BASELINE_IPB * (1 + BASELINE_MARGIN)
            goal, met = '≤ %.2f' % limit, ipb <= limit
        program_lines.append('| morvel-%s | %.2f | %s | %s |' % (name, ipb, goal,
                                                               'yes' if met else '**no**'))
    # morvel-html5 on text it decodes: a figure, with no goal.
    html5 = os.path.join(BUILD, 'morvel-html5')
    program_lines += ['', 'morvel-html5 on the same headers with a line of Japanese after every '
                      'tenth line, read under auto (callgrind, instructions per input byte):', '',
                      '| input | instructions per byte |', '|---|---|']
    for label, codec in (('UTF-8', 'utf-8'), ('Shift_JIS', 'cp932'), ('EUC-JP', 'euc_jp')):
        program_lines.append('| %s | %.2f |' % (
            label, per_byte(html5, japanese_corpus(2 * MIB, codec), empty)))
    # Hostile inputs against the ordinary one and a file of empty lines, whose
    # every byte is a line end too: a host must not be tied up by any input.
    ordinary = by_program['html5']
    empty_lines = os.path.join(OUT, 'empty-lines.cpp')
    with open(empty_lines, 'wb') as f:
        f.write(b'\n' * HOSTILE_SIZE)
    line_ends = per_byte(html5, empty_lines, empty, ['--name=a.cpp'])
    program_lines += ['', 'morvel-html5 on hostile inputs of %d KiB (callgrind, instructions per '
                      'input byte), against the 2 MiB headers (%.1f) and a file of empty lines '
                      '(%.1f); goal: at most %d × the headers:' % (
                          HOSTILE_SIZE // 1024, ordinary, line_ends, HOSTILE_FACTOR), '',
                      '| input | options | instructions per byte | × headers | met |',
                      '|---|---|---|---|---|']
    for name, path, extra in hostile_inputs():
        ipb = per_byte(html5, path, empty, ['--name=a.cpp'] + extra)
        program_lines.append('| %s | %s | %.1f | %.1f | %s |' % (
            name, ' '.join(extra) or '—', ipb, ipb / ordinary,
            'yes' if ipb <= HOSTILE_FACTOR * ordinary else '**no**'))
    if options.instructions:
        print('\n'.join(program_lines))
        return
    large = corpus(64 * MIB)

    base = [('morvel-xhtml10', [morvel]), ('cat', ['cat']), ('byte copy', [copy])]
    peers = [(n, argv) for n, argv in PEERS if shutil.which(argv[0])]
    times_small = hyperfine(on_input(base + peers, small))
    times_large = hyperfine(on_input(base, large))
    morvel_ipb = per_byte(morvel, small, empty)
    copy_ipb = per_byte(copy, small, empty)
    rss_large, rss_empty = peak_rss_kib(morvel, large), peak_rss_kib(morvel, empty)

    headers = header_files()
    all_files, first_100 = file_list('headers.list', headers), file_list('first-100.list', headers[:100])
    jobs = os.cpu_count() or 2
    pair = [('morvel-xhtml10', [morvel]), ('cat', ['cat'])]
    serial = hyperfine([(n, one_run_per_file(a, all_files, 1)) for n, a in pair], runs=3)
    parallel = hyperfine([(n, one_run_per_file(a, all_files, jobs)) for n, a in pair], runs=5)
    few = hyperfine([(n, one_run_per_file(a, first_100, 1)) for n, a in pair + peers], runs=2)

    m_small = times_small['morvel-xhtml10'][0]
    lines = ['# Benchmarks', '',
             '%s, %d cores, %s. Corpora: headers from /usr/include/c++, concatenated; '
             'many files: the %d `.h` files under /usr/include (%.1f MiB).' % (
                 datetime.date.today().isoformat(), jobs, os.uname().machine, len(headers),
                 sum(os.path.getsize(f) for f in headers) / MIB), '',
             '| measure | morvel-xhtml10 | for comparison | goal | met |',
             '|---|---|---|---|---|']

    def row(measure, value, other, goal, met):
        lines.append('| %s | %s | %s | %s | %s |' % (measure, value, other, goal,
                                                      'yes' if met else '**no**'))

    row('instructions per input byte (2 MiB)', '%.1f' % morvel_ipb,
        'byte copy %.1f (ratio %.2f)' % (copy_ipb, morvel_ipb / copy_ipb), 'ratio ≤ 2.0',
        morvel_ipb <= 2.0 * copy_ipb)
    for name, _ in peers:
        t = times_small[name][0]
        row('speed vs %s (2 MiB, medians)' % name, '%.1f ms' % (m_small * 1e3),
            '%s %.0f ms: %.0f× slower' % (name, t * 1e3, t / m_small),
            '≥ %d×' % PEER_GOALS[name], t / m_small >= PEER_GOALS[name])
    for name, _ in PEERS:
        if name not in times_small:
            lines.append('| speed vs %s | | not installed | ≥ %d× | not measured |'
                         % (name, PEER_GOALS[name]))
    row('peak RSS, 64 MiB input (median of 9)', '%d KiB' % rss_large, 'empty input %d KiB' % rss_empty,
        '< 2048 KiB, ≤ 1.1 × empty', rss_large < 2048 and rss_large <= 1.1 * rss_empty)
    per_file = {n: t[0] / len(headers) for n, t in serial.items()}
    row('time per file, %d files, serial (medians)' % len(headers),
        '%.2f ms' % (per_file['morvel-xhtml10'] * 1e3),
        'cat %.2f ms (ratio %.2f)' % (per_file['cat'] * 1e3,
                                      per_file['morvel-xhtml10'] / per_file['cat']),
        'ratio ≤ 1.3', per_file['morvel-xhtml10'] <= 1.3 * per_file['cat'])
    few_morvel = few['morvel-xhtml10'][0]
    for name, _ in peers:
        t = few[name][0]
        row('time per file vs %s (first 100 files)' % name, '%.2f ms' % (few_morvel * 10),
            '%s %.1f ms: %.0f× slower' % (name, t * 10, t / few_morvel), '≥ 10×',
            t / few_morvel >= 10)

    def cell(times):
        median, mean, deviation = times
        return '%.1f ms (mean %.1f ± %.1f)' % (median * 1e3, mean * 1e3, deviation * 1e3)

    lines += [''] + program_lines
    lines += ['', 'Wall-clock times from one hyperfine run each: median, then mean ± σ.', '',
              '| command | 2 MiB | 64 MiB |', '|---|---|---|']
    for name, _ in base + peers:
        large_cell = cell(times_large[name]) if name in times_large else ''
        lines.append('| %s | %s | %s |' % (name, cell(times_small[name]), large_cell))

    def rate(times, count):
        return '%.0f files/s (%.2f ms a file)' % (count / times[0], times[0] / count * 1e3)

    lines += ['', 'Many files, one process each, as the README\'s tree recipe runs them '
              '(`xargs -0 -n 64 -P JOBS sh -c \'for f; do ...; done\'`), pages thrown away; '
              'from the medians.', '',
              '| command | %d files, serial | %d files, %d jobs | first 100 files, serial |'
              % (len(headers), len(headers), jobs), '|---|---|---|---|']
    for name, _ in pair + peers:
        cells = [rate(serial[name], len(headers)) if name in serial else '',
                 rate(parallel[name], len(headers)) if name in parallel else '',
                 rate(few[name], 100)]
        lines.append('| %s | %s |' % (name, ' | '.join(cells)))
    lines += ['', 'Peers: ' + '; '.join('`%s`' % shlex.join(a) for _, a in peers)
              if peers else 'No peers installed.', '', 'Produced by `python3 bench/bench.py`.']
    table = '\n'.join(lines) + '\n'
    print(table)
    if options.output:
        with open(options.output, 'w') as f:
            f.write(table)


if __name__ == '__main__':
    main()
