"""The README's shell recipes, run as they stand. The two for a whole source
tree (morvel-html5 -o, and a Shift_JIS program), on a small tree whose names
hold blanks and line feeds and every usual C and C++ suffix: one page beside
each source, each the program's own page, and a stop with a failing status at
a failure. The one for fragments: the page it puts together. The two that
convert UTF-8 for the Shift_JIS pages: the page of the converted text, a
failing status where iconv fails, and a byte-order mark dropped by the
second."""
import os
import re
import shutil
import subprocess
import tempfile

from morvel_test import HERE, Results, bin_dir, run

with open(os.path.join(os.path.dirname(HERE), 'README.md'), encoding='utf-8') as f:
    readme = f.read()
tree_recipes = re.findall(r'```sh\n(find src .*?)```', readme, re.S)
SUFFIXES = 'c cc cpp cxx c++ h hh hpp hxx h++ tcc ipp inl inc'.split()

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
env = dict(os.environ, PATH=os.path.abspath(bin_dir()) + os.pathsep + os.environ['PATH'])
r.check('two tree recipes, morvel-html5 first', len(tree_recipes) == 2 and
        'morvel-html5 -o' in tree_recipes[0] and 'morvel-xhtml10' in tree_recipes[1])


def page_of(program, top, path, data):
    """What the program writes for this source: morvel-html5 titles it with its path."""
    if program == 'html5':
        return run('html5', args=['--', os.path.join('src', path)], cwd=top).stdout
    return run(program, data).stdout


def tree_recipe(recipe, program):
    with tempfile.TemporaryDirectory() as top:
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
fragments = re.search(r'```sh\n(morvel-html5 --style > code.css\n.*?)```', readme, re.S)
r.check('a fragments recipe in the README', fragments is not None)
if fragments:
    with tempfile.TemporaryDirectory() as top:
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

# The iconv recipes, in bash as the README says.
iconv_recipes = re.findall(r'```sh\n(set -o pipefail\n.*?)```', readme, re.S)
BASH = shutil.which('bash')
if len(iconv_recipes) != 2:
    r.check('two iconv recipes in the README', False, '%d found' % len(iconv_recipes))
elif not (BASH and shutil.which('iconv')):
    r.skip('iconv recipes', 'bash or iconv is not installed')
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
            with open(os.path.join(top, 'main.cpp'), 'wb') as f:
                f.write(source)
            done = subprocess.run([BASH, '-c', recipe], cwd=top, env=env, capture_output=True,
                                  timeout=60)
            r.check('iconv recipe, %s: status' % title, (done.returncode != 0) == bool(failing),
                    '%d %r' % (done.returncode, done.stderr))
            if want is not None:
                with open(os.path.join(top, 'main.html'), 'rb') as f:
                    r.same('iconv recipe, %s: page' % title, f.read(), want)
r.finish()
