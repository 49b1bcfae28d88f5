"""The README's Markdown recipes, the pandoc Lua filter and the markdown-it
script, run as a user copies them, with morvel-html5 on PATH, on a document
of several C and C++ blocks and fences of other languages: each C or C++
block is morvel-html5's fragment of that code, with ids of its own; every
other block is left to the tool; every id on the page unique.

Usage: test_markdown.py BIN_DIR --node-modules=DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from morvel_test import HERE, WINDOWS, Results, bin_dir, run

with open(os.path.join(os.path.dirname(HERE), 'README.md'), encoding='utf-8') as f:
    readme = f.read()
lua = re.search(r'```lua\n(-- pandoc --lua-filter morvel\.lua.*?)```', readme, re.S)
script = re.search(r'```js\n(// node render\.mjs.*?)```', readme, re.S)

# Fences of C and C++ under every name the recipes take, and of others.
BLOCKS = [('c', 'int main(void) { return 0; } /* c */\n', 'c'),
          ('cpp', 'auto s = R"(a"b)"; // raw\n', 'c++'),
          ('sh', 'echo "<not C>"\n', None),
          ('', 'plain <text>\n', None),
          # A header read as C++, as everywhere else (bool and true keywords).
          ('h', 'bool b = true;\n', 'c++'),
          ('c++', 'int x = 1\'000;\n', 'c++'),
          ('cc', 'new int;\n', 'c++'), ('cxx', 'delete p;\n', 'c++'),
          ('hpp', 'template <class T> T f();\n', 'c++'), ('hh', 'class A;\n', 'c++'),
          ('hxx', 'namespace n {}\n', 'c++'),
          ('python', 'print("<x>")\n', None)]
DOCUMENT = ''.join('Text %d.\n\n```%s\n%s```\n\n' % (i, name, code)
                   for i, (name, code, _) in enumerate(BLOCKS))

r = Results()
env = dict(os.environ, PATH=os.path.abspath(bin_dir()) + os.pathsep + os.environ['PATH'])


def check_page(tool, html):
    ids = re.findall(r'\bid="([^"]+)"', html)
    r.check('%s: every id unique' % tool, len(ids) == len(set(ids)) and ids,
            '%d ids, %d unique' % (len(ids), len(set(ids))))
    number = 0
    for name, code, language in BLOCKS:
        if language is None:
            # The tool's own block (pandoc highlights some itself): its text.
            text = re.sub(r'<[^>]*>', '', html)
            r.check('%s: a %s fence left to the tool' % (tool, name or 'bare'),
                    code.strip().replace('<', '&lt;').replace('>', '&gt;').replace(
                        '"', '&quot;') in text.replace('"', '&quot;'))
            continue
        number += 1
        fragment = run('html5', code.encode(), ['--fragment', '-l', language,
                                                 '--id-prefix=b%d-' % number]).stdout.decode()
        r.check('%s: the %s fence is morvel-html5\'s block b%d-' % (tool, name, number),
                fragment.strip() in html, fragment[:120])


if WINDOWS:
    r.skip('the Markdown recipes', 'they run on the host, not under Wine')
else:
    r.check('the README has the pandoc filter and the markdown-it script', lua and script)
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as work:
        with open(os.path.join(work, 'in.md'), 'w', encoding='utf-8') as f:
            f.write(DOCUMENT)
        if lua and shutil.which('pandoc'):
            with open(os.path.join(work, 'morvel.lua'), 'w') as f:
                f.write(lua.group(1))
            command = lua.group(1).splitlines()[0][3:].replace(' --css code.css', '')
            done = subprocess.run(command, shell=True, cwd=work, env=env, capture_output=True,
                                  timeout=120)
            r.check('pandoc: the filter runs', done.returncode == 0, done.stderr.decode()[-300:])
            if done.returncode == 0:
                with open(os.path.join(work, 'out.html'), encoding='utf-8') as f:
                    check_page('pandoc', f.read())
        elif lua:
            r.skip('the pandoc filter', 'pandoc is not installed (Debian: pandoc)')
        modules = next((a.split('=', 1)[1] for a in sys.argv[2:]
                        if a.startswith('--node-modules=')), '')
        if script and shutil.which('node') and os.path.isdir(os.path.join(modules, 'markdown-it')):
            # As a project that installed markdown-it has it: node_modules beside the script.
            os.symlink(modules, os.path.join(work, 'node_modules'))
            with open(os.path.join(work, 'render.mjs'), 'w') as f:
                f.write(script.group(1))
            with open(os.path.join(work, 'in.md'), 'rb') as source:
                done = subprocess.run(['node', 'render.mjs'], stdin=source, cwd=work, env=env,
                                      capture_output=True, timeout=120)
            r.check('markdown-it: the script runs, never throwing', done.returncode == 0,
                    done.stderr.decode()[-300:])
            check_page('markdown-it', done.stdout.decode())
        elif script:
            r.skip('the markdown-it script', 'node or markdown-it (npm ci in tests/browser) missing')
r.finish()
