"""The README's shell recipes, run as they stand. The one for a whole source
tree, on a small tree whose names hold blanks and line feeds: one page beside
each source, each the program's own page, and a stop with a failing status
at a failure. The two that convert UTF-8 for the Shift_JIS pages: the page of
the converted text, a failing status where iconv fails, and a byte-order
mark dropped by the second."""
import os
import re
import shutil
import subprocess
import tempfile

from morvel_test import HERE, Results, bin_dir, run

with open(os.path.join(os.path.dirname(HERE), 'README.md'), encoding='utf-8') as f:
    readme = f.read()
recipe = re.search(r'```sh\n(find src .*?)```', readme, re.S).group(1)

SOURCES = {
    'main.cpp': b'int main() { return 0; } // ok\n',
    'a dir/with blanks.h': b'/* a < b */ struct s;\n',
    'new\nline/odd\nname.cpp': b'char c = \'"\';\n',
    '-starts-with-dash.h': b'#if X\n#endif\n',
    'skipped.txt': b'not a source\n',
}
SOURCES.update({'many/f%03d.cpp' % i: b'int f%d;\n' % i for i in range(150)})

r = Results()
env = dict(os.environ, PATH=os.path.abspath(bin_dir()) + os.pathsep + os.environ['PATH'])
with tempfile.TemporaryDirectory() as top:
    for path, data in SOURCES.items():
        full = os.path.join(top, 'src', path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'wb') as f:
            f.write(data)
    done = subprocess.run(['sh', '-c', recipe], cwd=top, env=env, capture_output=True, timeout=120)
    r.check('recipe succeeds', done.returncode == 0, '%d %r' % (done.returncode, done.stderr))
    for path, data in SOURCES.items():
        page = os.path.join(top, 'src', path + '.html')
        if path.endswith('.txt'):
            r.check('%r left alone' % path, not os.path.exists(page))
            continue
        r.check('%r has its page' % path, os.path.isfile(page))
        if os.path.isfile(page):
            with open(page, 'rb') as f:
                r.same('%r page' % path, f.read(), run('xhtml10', data).stdout)

    # A page that cannot be written stops the run with a failing status.
    shutil.rmtree(os.path.join(top, 'src', 'many'))
    os.makedirs(os.path.join(top, 'src', 'main.cpp.html.d'))
    os.remove(os.path.join(top, 'src', 'main.cpp.html'))
    os.rename(os.path.join(top, 'src', 'main.cpp.html.d'), os.path.join(top, 'src', 'main.cpp.html'))
    done = subprocess.run(['sh', '-c', recipe], cwd=top, env=env, capture_output=True, timeout=120)
    r.check('a failure stops it with a failing status', done.returncode != 0 and
            b'main.cpp.html' in done.stderr, '%d %r' % (done.returncode, done.stderr))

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
