"""The README's shell recipes, run as they stand in a folder where the
README's first command has built the programs (build/, not on PATH). The
two for a whole source tree (morvel-html5 -o, and a Shift_JIS program), on a small tree whose names
hold blanks and line feeds and every usual C and C++ suffix: one page beside
each source, each the program's own page, and a stop with a failing status at
a failure, and no temporary file left by an interrupted run. The one for
fragments: the page it puts together, and a failing status and no page
where a file is missing. The two that
convert UTF-8 for the Shift_JIS pages: the page of the converted text, a
failing status where iconv fails, and a byte-order mark dropped by the
second."""
import os
import re
import shutil
import signal
import subprocess
import tempfile

from morvel_test import HERE, Results, bin_dir, run, wait_for

with open(os.path.join(os.path.dirname(HERE), 'README.md'), encoding='utf-8') as f:
    readme = f.read()
tree_recipes = re.findall(r'```sh\n(find src .*?)```', readme, re.S)
SUFFIXES = ('c h C H cc cpp cxx c++ hh hpp hxx h++ cppm ixx ipp tcc inl inc cu cuh CPP Hpp'
            .split())

SOURCES = {
    'main.cpp': b'int main() { return 0; } // ok\n',
    'a dir/with blanks.h': b'/* a < b */ struct s;\n',
    'new\nline/odd\nname.cpp': b'char c = \'"\';\n',
    '-starts-with-dash.h': b'#if X\n#endif\n',
    'skipped.txt': b'not a source\n',
    'skipped.cpp.orig': b'not a source\n',
}
SOURCES.update({'suffixes/s.' + suffix: b'int s;\n' for suffix in SUFFIXES})
SOURCES.update({'many/f%03d.cpp' % i: b'int f%d;\n' % i for i in range(150)})

r = Results()
env = dict(os.environ, PATH=os.pathsep.join(
    p for p in os.environ['PATH'].split(os.pathsep)
    if not os.path.exists(os.path.join(p, 'morvel-html5'))))


def built(top):
    """The folder as the README's first command leaves it: build/ holds the programs."""
    os.symlink(os.path.abspath(bin_dir()), os.path.join(top, 'build'))

# The README's sample: its source and the code block shown for it, which
# must be what the program writes, byte for byte.
sample = re.search(r'## Sample\n\n```c\n(.*?)```\n\nbecomes[^\n]*\n\n```html\n(.*?)```', readme,
                   re.S)
r.check('the README has its sample', sample is not None)
if sample:
    r.same('the README\'s sample block is what morvel-html5 -f writes',
           run('html5', sample.group(1).encode(), ['-f']).stdout.replace(b'\r\n', b'\n'),
           sample.group(2).encode())

r.check('two tree recipes, morvel-html5 first', len(tree_recipes) == 2 and
        'morvel-html5 -o' in tree_recipes[0] and 'morvel-xhtml10' in tree_recipes[1])


def page_of(program, top, path, data):
    """What the program writes for this source: morvel-html5 titles it with its path."""
    if program == 'html5':
        return run('html5', args=['--', os.path.join('src', path)], cwd=top).stdout
    return run(program, data).stdout


def tree_recipe(recipe, program):
    with tempfile.TemporaryDirectory() as top:
        built(top)
        for path, data in SOURCES.items():
            full = os.path.join(top, 'src', path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as f:
                f.write(data)
        done = subprocess.run(['sh', '-c', recipe], cwd=top, env=env, capture_output=True,
                              timeout=120)
        r.check('%s recipe succeeds' % program, done.returncode == 0,
                '%d %r' % (done.returncode, done.stderr))
        for path, data in SOURCES.items():
            page = os.path.join(top, 'src', path + '.html')
            if not path.endswith(tuple('.' + suffix for suffix in SUFFIXES)):
                r.check('%s: %r left alone' % (program, path), not os.path.exists(page))
                continue
            r.check('%s: %r has its page' % (program, path), os.path.isfile(page))
            if os.path.isfile(page):
                with open(page, 'rb') as f:
                    r.same('%s: %r page' % (program, path), f.read(),
                           page_of(program, top, path, data))

        # A page that cannot be written stops the run with a failing status.
        shutil.rmtree(os.path.join(top, 'src', 'many'))
        os.remove(os.path.join(top, 'src', 'main.cpp.html'))
        os.makedirs(os.path.join(top, 'src', 'main.cpp.html'))
        done = subprocess.run(['sh', '-c', recipe], cwd=top, env=env, capture_output=True,
                              timeout=120)
        r.check('%s: a failure stops it with a failing status' % program,
                done.returncode != 0 and b'main.cpp.html' in done.stderr,
                '%d %r' % (done.returncode, done.stderr))
        left = [n for n in os.listdir(os.path.join(top, 'src')) if n.startswith('main.cpp.html.')]
        r.check('%s: the failed page leaves no temporary file' % program, left == [], repr(left))


for recipe, program in zip(tree_recipes, ('html5', 'xhtml10')):
    tree_recipe(recipe, program)

# The fragments recipe: the page it puts together from its two files.
fragments = re.search(r'```sh\n(build/morvel-html5 --style -o code.css &&\n.*?)```', readme, re.S)
r.check('a fragments recipe in the README', fragments is not None)
if fragments:
    with tempfile.TemporaryDirectory() as top:
        built(top)
        for name in ('a.cpp', 'b.cpp'):
            with open(os.path.join(top, name), 'wb') as f:
                f.write(b'int %s;\n// line 2\nreturn 3;\n' % name[:1].encode())
        done = subprocess.run(['sh', '-c', fragments.group(1)], cwd=top, env=env,
                              capture_output=True, timeout=60)
        r.check('fragments recipe succeeds', done.returncode == 0,
                '%d %r' % (done.returncode, done.stderr))
        with open(os.path.join(top, 'code.css'), 'rb') as f:
            r.same('fragments recipe: code.css', f.read(), run('html5', args=['--style']).stdout)
        with open(os.path.join(top, 'page.html'), 'rb') as f:
            page = f.read()
        parts = [run('html5', args=['-f', '--id-prefix=%s-' % n[:1], n], cwd=top).stdout
                 for n in ('a.cpp', 'b.cpp')]
        r.check('fragments recipe: both blocks in the page, ids apart',
                parts[0] in page and parts[1] in page and b'id="a-L3"' in page and
                b'id="b-L3"' in page and page.startswith(b'<!DOCTYPE html>\n'), repr(page[:200]))

        # A file that fails: its message, a failing status, and no page.
        os.remove(os.path.join(top, 'page.html'))
        os.remove(os.path.join(top, 'b.cpp'))
        done = subprocess.run(['sh', '-c', fragments.group(1)], cwd=top, env=env,
                              capture_output=True, timeout=60)
        r.check('fragments recipe, a file missing: its message and a failing status',
                done.returncode != 0 and b'morvel-html5: b.cpp: No such file or directory' in
                done.stderr, '%d %r' % (done.returncode, done.stderr))
        left = sorted(n for n in os.listdir(top) if n.startswith('page.html'))
        r.check('fragments recipe, a file missing: no page left', left == [], repr(left))

# An interrupted tree run (Ctrl-C reaches every process of the job) leaves
# no temporary file in the tree.
if tree_recipes:
    with tempfile.TemporaryDirectory() as top:
        built(top)
        for i in range(400):
            full = os.path.join(top, 'src', 'd%d' % (i % 8), 'f%03d.cpp' % i)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as f:
                f.write(b'int x; /* c */ "s" // d\n' * 20000)
        proc = subprocess.Popen(['sh', '-c', tree_recipes[0]], cwd=top, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        wait_for(lambda: len([n for _, _, names in os.walk(os.path.join(top, 'src'))
                              for n in names if n.endswith('.html')]) >= 8)
        os.killpg(proc.pid, signal.SIGINT)
        proc.wait(timeout=900)

        def ended():  # the runs end by the signal on their own
            try:
                os.killpg(proc.pid, 0)
                return False
            except ProcessLookupError:
                return True
        wait_for(ended)
        left = [n for _, _, names in os.walk(os.path.join(top, 'src')) for n in names
                if re.search(r'\.html\.[A-Za-z0-9]{6}$', n)]
        every = [n for _, _, names in os.walk(os.path.join(top, 'src')) for n in names
                 if n.endswith('.html')]
        r.check('an interrupted tree run: stopped midway', 8 <= len(every) < 400 and
                proc.returncode != 0, '%d pages, status %d' % (len(every), proc.returncode))
        r.check('an interrupted tree run: no temporary file left', left == [], repr(left[:5]))

# The iconv recipes, in the shell as they stand: a failing iconv leaves no
# page and no converted file behind, and fails the run.
iconv_recipes = re.findall(r'```sh\n((?:LC_ALL=C sed .*?)?iconv -f UTF-8 -t CP932 .*?)```', readme,
                           re.S)
SH = shutil.which('sh')
if len(iconv_recipes) != 2:
    r.check('two iconv recipes in the README', False, '%d found' % len(iconv_recipes))
elif not (SH and shutil.which('iconv')):
    r.skip('iconv recipes', 'sh or iconv is not installed')
else:
    plain, bom = iconv_recipes
    text = 'int 表示; // こんにちは\n'
    page_of_text = run('xhtml10', text.encode('cp932')).stdout
    cases = [('plain, Japanese', plain, text.encode(), 0, page_of_text),
             ('plain, a character outside CP932', plain, 'int ñ;\n'.encode(), 1, None),
             ('plain, a byte-order mark', plain, b'\xef\xbb\xbf' + text.encode(), 1, None),
             ('mark dropped, Japanese', bom, text.encode(), 0, page_of_text),
             ('mark dropped, a byte-order mark', bom, b'\xef\xbb\xbf' + text.encode(), 0,
              page_of_text),
             ('mark dropped, a character outside CP932', bom, 'int ñ;\n'.encode(), 1, None)]
    for title, recipe, source, failing, want in cases:
        with tempfile.TemporaryDirectory() as top:
            built(top)
            with open(os.path.join(top, 'main.cpp'), 'wb') as f:
                f.write(source)
            done = subprocess.run([SH, '-c', recipe], cwd=top, env=env, capture_output=True,
                                  timeout=60)
            r.check('iconv recipe, %s: status' % title, (done.returncode != 0) == bool(failing),
                    '%d %r' % (done.returncode, done.stderr))
            if want is not None:
                with open(os.path.join(top, 'main.html'), 'rb') as f:
                    r.same('iconv recipe, %s: page' % title, f.read(), want)
            else:
                r.check('iconv recipe, %s: no page left' % title,
                        not os.path.exists(os.path.join(top, 'main.html')))
            r.check('iconv recipe, %s: no converted file left' % title,
                    not os.path.exists(os.path.join(top, 'main.cp932')))
r.finish()
