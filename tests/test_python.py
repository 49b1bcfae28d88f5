"""The Python binding as a user gets it: libmorvel installed from this build
into a fresh prefix, the package python/ installed with pip (offline, no
build isolation) into a folder of its own, run by Debian's Python with
Debian's Pygments, Sphinx, MkDocs with pymdownx, and nbconvert. highlight
writes morvel-html5's bytes; tokens count str indices and bytes; bad
choices raise naming the option; threads agree with single runs; the
Pygments lexer gives back every character, never an Error token; and a
real Sphinx project, MkDocs site and nbconvert export mark C and C++ as the
compiler reads them, where their own lexer does not."""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from morvel_test import Results, install_library, run, tail_of

cmake, build_dir, source_dir, python = sys.argv[2:6]
CI = os.environ.get('CI') == 'true'
r = Results()




def missing(tool, what):
    r.missing(tool, what)
    if not CI:
        r.finish()


if not python or not os.path.exists(python):
    missing('python3 with python3-dev, python3-setuptools and python3-pygments',
            'the Python binding')
have = subprocess.run([python, '-c', 'import pygments, setuptools, sysconfig, os; '
                       'assert os.path.exists(os.path.join(sysconfig.get_paths()["include"], '
                       '"Python.h"))'], capture_output=True)
if have.returncode != 0:
    missing('python3-dev, python3-setuptools and python3-pygments', 'the Python binding')

# The cases that Pygments' own C++ lexer gets wrong, and what each must be.
FAULTS = [
    ('a splice after blanks continues a line comment', '// c \\  \nint hidden;\n',
     [('Token.Comment.Single', '// c \\  \nint hidden;')]),
    ("u'\\u00e9' is one character literal", "auto c = u'\\u00e9';\n",
     [('Token.Literal.String.Char', "u'\\u00e9'")]),
    ("'\\U0001F600' is one character literal", "auto c = U'\\U0001F600';\n",
     [('Token.Literal.String.Char', "U'\\U0001F600'")]),
    ('integer suffixes, a user-defined literal and a digit separator are one number',
     'x = 12l + 12z + 12_km + 1\'000;\n',
     [('Token.Literal.Number', '12l'), ('Token.Literal.Number', '12z'),
      ('Token.Literal.Number', '12_km'), ('Token.Literal.Number', "1'000")]),
    ('a comment on an #include line', '#include <a.h> // why\n',
     [('Token.Comment.Preproc', '#include'), ('Token.Comment.PreprocFile', '<a.h>'),
      ('Token.Comment.Single', '// why')]),
    ('and and not are keywords', 'if (a and not b) {}\n',
     [('Token.Keyword', 'and'), ('Token.Keyword', 'not')]),
    ('import <vector> holds a header name', 'import <vector>;\n',
     [('Token.Keyword', 'import'), ('Token.Comment.PreprocFile', '<vector>')]),
    ('a raw string over lines is one string', 'auto s = R"x(a\n"b)x";\n',
     [('Token.Literal.String', 'R"x(a\n"b)x"')]),
    # Spans count code points, not UTF-16 units: a character past U+FFFF
    # before a keyword leaves it whole.
    ('a keyword after a character past U+FFFF', '"\U0001F600" int x;\n',
     [('Token.Keyword', 'int'), ('Token.Name', 'x')]),
    ('% is an operator', 'a % b;\n', [('Token.Operator', '%')]),
]

work = tempfile.mkdtemp(prefix='python-', dir=build_dir)
try:
    prefix = os.path.join(work, 'prefix')
    library, pc = install_library(r, cmake, build_dir, prefix)
    # pip builds in the folder it is given: a copy, so that nothing is
    # written into the source tree.
    package = os.path.join(work, 'python')
    shutil.copytree(os.path.join(source_dir, 'python'), package,
                    ignore=shutil.ignore_patterns('build', '*.egg-info', '__pycache__'))
    site = os.path.join(work, 'site')
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pc) if pc else '',
               PIP_NO_INDEX='1', PIP_DISABLE_PIP_VERSION_CHECK='1',
               PYTHONDONTWRITEBYTECODE='1')
    done = subprocess.run([python, '-m', 'pip', 'install', '--no-build-isolation', '--no-deps',
                           '--no-cache-dir', '--target', site, package], capture_output=True,
                          text=True, env=env, timeout=600)
    r.check('pip install --no-build-isolation of python/ against the installed library',
            done.returncode == 0, tail_of(done))
    # No LD_LIBRARY_PATH: the extension finds the library by its run path.
    env = {k: v for k, v in os.environ.items() if k != 'LD_LIBRARY_PATH'}
    env.update(PYTHONPATH=site, PYTHONDONTWRITEBYTECODE='1', HOME=work)

    def probe(jobs):
        done = subprocess.run([python, os.path.join(source_dir, 'tests', 'python', 'probe.py')],
                              input=json.dumps(jobs), capture_output=True, text=True, env=env,
                              timeout=900)
        if done.returncode != 0:
            r.check('the probe runs', False, tail_of(done))
            return [{} for _ in jobs]
        return json.loads(done.stdout)

    with open(os.path.join(source_dir, 'docs', 'sample.utf8.cpp'), encoding='utf-8') as f:
        sample = f.read()
    with open(os.path.join(source_dir, 'docs', 'sample.cpp'), 'rb') as f:
        sample_sjis = f.read()
    with open(os.path.join(source_dir, 'tests', 'browser', 'fixture.utf8.cpp'), encoding='utf-8') as f:
        fixture = f.read()

    # highlight and style against morvel-html5.
    cases = [
        ('a page', sample, {}, []),
        ('a fragment', sample, {'fragment': True}, ['--fragment']),
        ('lines', fixture, {'lines': True}, ['--lines']),
        ('C with a title, first line, marked lines, wrap, light, tab size', fixture,
         {'language': 'c', 'title': 'T', 'id_prefix': 'x-', 'first_line': 5,
          'mark_lines': '6-7,9', 'wrap': True, 'scheme': 'light', 'tab_size': 4},
         ['-l', 'c', '--title', 'T', '--id-prefix', 'x-', '--first-line', '5', '--mark-lines',
          '6-7,9', '--wrap', '--scheme', 'light', '--tab-size', '4']),
        ('inline style, tabs replaced', fixture, {'inline_style': True, 'replace_tabs': 4},
         ['--inline-style', '--replace-tabs', '4']),
    ]
    jobs = [{'do': 'highlight', 'code': code, 'choices': choices} for _, code, choices, _ in cases]
    jobs.append({'do': 'highlight', 'bytes': sample_sjis.decode('latin-1'),
                 'choices': {'encoding': 'shift_jis', 'fragment': True}})
    jobs.append({'do': 'highlight', 'bytes': sample_sjis.decode('latin-1'), 'choices': {}})
    jobs.append({'do': 'style', 'choices': {}})
    jobs.append({'do': 'style', 'choices': {'lines': True, 'scheme': 'light', 'scope': '.x'}})
    results = probe(jobs)
    for (what, code, _, args), got in zip(cases, results):
        r.same("highlight: %s, morvel-html5's bytes" % what, got.get('page', '').encode('utf-8'),
               run('html5', code.encode('utf-8'), args).stdout)
    r.same("highlight of Shift_JIS bytes with encoding='shift_jis'",
           results[len(cases)].get('page', '').encode('utf-8'),
           run('html5', sample_sjis, ['--fragment', '-e', 'shift_jis']).stdout)
    r.same('highlight of bytes decides their encoding as auto does',
           results[len(cases) + 1].get('page', '').encode('utf-8'), run('html5', sample_sjis).stdout)
    r.same('style', results[-2].get('sheet', '').encode('utf-8'),
           run('html5', b'', ['--style']).stdout)
    r.same('style of lines, light, scoped', results[-1].get('sheet', '').encode('utf-8'),
           run('html5', b'', ['--style', '--lines', '--scheme', 'light', '--scope', '.x']).stdout)

    # tokens: str indices and byte offsets of the same text.
    text = '// \U0001F600 é\n"\U0001F600表" u\'\\u00e9\' 1.5e3 /* \U00010348 */\n#include <\U0001F600.h>\n'
    as_str, as_bytes = probe([{'do': 'tokens', 'code': text},
                              {'do': 'tokens', 'bytes': text.encode('utf-8').decode('latin-1')}])
    data = text.encode('utf-8')
    r.check('tokens of a str in code points and of bytes in bytes hold the same text',
            len(as_str.get('spans', [])) == 7 and
            [text[s:e] for _, s, e in as_str['spans']] ==
            [data[s:e].decode('utf-8') for _, s, e in as_bytes['spans']],
            repr((as_str, as_bytes)))
    r.check('tokens give the kinds in order',
            [k for k, _, _ in as_str.get('spans', [])] == [2, 3, 6, 5, 2, 7, 4],
            repr(as_str))

    # Every keyword takes None as its default: the same page and sheet as
    # without it (scheme=None once crashed the interpreter).
    keywords = ['language', 'fragment', 'lines', 'title', 'id_prefix', 'tab_size',
                'replace_tabs', 'scheme', 'scope', 'lang', 'first_line', 'mark_lines', 'wrap',
                'inline_style', 'encoding']
    jobs = [{'do': 'highlight', 'code': 'int x;\n', 'choices': {}},
            {'do': 'style', 'choices': {}}]
    jobs += [{'do': 'highlight', 'code': 'int x;\n', 'choices': {k: None}} for k in keywords]
    jobs += [{'do': 'style', 'choices': {k: None}} for k in keywords]
    jobs.append({'do': 'tokens', 'code': 'int x;\n', 'language': None})
    results = probe(jobs)
    plain_page, plain_sheet = results[0].get('page'), results[1].get('sheet')
    n = len(keywords)
    wrong = [k for k, got in zip(keywords, results[2:2 + n]) if got.get('page') != plain_page]
    wrong += ['style ' + k for k, got in zip(keywords, results[2 + n:2 + 2 * n])
              if got.get('sheet') != plain_sheet]
    if results[-1].get('spans') != [[1, 0, 3]]:
        wrong.append('tokens language')
    r.check('every keyword of highlight, style and tokens takes None as its default',
            plain_page and plain_sheet and not wrong, repr(wrong[:4]))

    # Offsets index the caller's str: a leading U+FEFF counted, a lone
    # surrogate one character; the lexer gives every character back.
    text = '\ufeffint a; // \udcff\n'
    got = probe([{'do': 'tokens', 'code': text},
                 {'do': 'highlight', 'code': 'int a; // \udcff\n', 'choices': {'fragment': True}},
                 {'do': 'lex', 'lexer': 'morvel-cpp', 'code': text, 'show': True}])
    r.check('tokens of a str that starts with U+FEFF or holds a lone surrogate index that str',
            [text[s:e] for _, s, e in got[0].get('spans', [])] == ['int', '// \udcff'],
            repr(got[0]))
    r.check('highlight of a lone surrogate shows U+FFFD in the comment',
            '<em class="comment">// \ufffd</em>' in got[1].get('page', ''), repr(got[1])[:300])
    r.check('the lexer gives back U+FEFF and a lone surrogate, "int" a keyword',
            got[2].get('joined') == text and got[2].get('errors') == 0 and
            ['Token.Keyword', 'int'] in (got[2].get('tokens') or []), repr(got[2]))

    # Byte spans against the page's marks on random sources in every
    # encoding, named and detected, with escapes and stray bytes that make
    # detection's ISO-2022-JP fall back to the bytes as they are.
    got = probe([{'do': 'tokens', 'bytes': 'int \x1b$B0!\x1b(B x\n', 'language': 'c'},
                 {'do': 'tokens', 'bytes': '\x1b(J"', 'language': 'c'},
                 {'do': 'span-property', 'seed': 7, 'count': 3000}])
    r.check('byte spans after ISO-2022-JP falls back to bytes: the escapes\' bytes',
            got[0].get('spans') == [[1, 0, 3], [9, 4, 5], [9, 9, 10]] and
            got[1].get('spans') == [[9, 0, 1], [3, 3, 4]], repr(got[:2]))
    r.check('byte spans in order, inside the input, holding their marks, on %d random sources'
            ' in every encoding' % got[2].get('checked', 0),
            got[2].get('wrong_count') == 0 and got[2].get('checked', 0) > 2500,
            repr(got[2].get('wrong', got[2]))[:600])

    # Bad choices raise, naming the option; nothing crashes.
    bad = [('mark_lines', {'mark_lines': '3-1'}), ('tab_size', {'tab_size': 0}),
           ('first_line', {'first_line': 10 ** 12}), ('scope', {'scope': 'a{'}),
           ('lang', {'lang': '!!'}), ('encoding', {'encoding': 'klingon'}),
           ('scheme', {'scheme': 'sepia'}), ('language', {'language': 'rust'}),
           ('id_prefix', {'id_prefix': 'a b'}), ('title', {'title': ''}),
           ('fragment', {'fragment': True, 'lines': True}),
           # What the command refuses together, named in the message.
           ('title', {'lines': True, 'title': 'x'}), ('wrap', {'lines': True, 'wrap': True}),
           ('scheme', {'inline_style': True, 'scheme': 'dark'}),
           ('lang', {'fragment': True, 'lang': 'en'})]
    results = probe([{'do': 'highlight', 'code': 'x', 'choices': c} for _, c in bad] +
                    [{'do': 'highlight', 'code': 'x', 'choices': {'tab_size': 'wide'}},
                     {'do': 'highlight', 'code': 'x', 'choices': {'no_such': 1}}])
    wrong = [(name, got) for (name, _), got in zip(bad, results)
             if got.get('raised') != 'ValueError' or name not in got.get('message', '')]
    r.check('each bad choice raises ValueError naming it', not wrong, repr(wrong[:3]))
    r.check('a choice of the wrong type, or an unknown one, raises TypeError',
            [g.get('raised') for g in results[-2:]] == ['TypeError', 'TypeError'],
            repr(results[-2:]))
    # A bool is no number; tab_size with replace_tabs names replace_tabs.
    results = probe([{'do': 'highlight', 'code': 'x', 'choices': {'tab_size': True}},
                     {'do': 'highlight', 'code': 'x', 'choices': {'first_line': False}},
                     {'do': 'highlight', 'code': 'x',
                      'choices': {'tab_size': 4, 'replace_tabs': 4}}])
    r.check('tab_size=True and first_line=False raise TypeError; tab_size with replace_tabs '
            'a ValueError naming replace_tabs',
            [g.get('raised') for g in results] == ['TypeError', 'TypeError', 'ValueError'] and
            'replace_tabs' in results[2].get('message', ''), repr(results))

    # The interpreter's lock is let go while the library converts: another
    # thread runs all through a long highlight.
    (gil,) = probe([{'do': 'gil'}])
    r.check('another thread runs during a long highlight (the longest pause %.3f s of %.3f s)' % (
        gil.get('gap', -1), gil.get('took', -1)),
        gil.get('took', 0) > 0.2 and gil.get('gap', 1e9) < gil['took'] / 2, repr(gil))

    # Threads, at once.
    sources = []
    for path in sorted(glob.glob(os.path.join(source_dir, 'api', '*.cpp')) +
                       glob.glob(os.path.join(source_dir, 'scan', '*.cpp')))[:12]:
        with open(path, encoding='utf-8') as f:
            sources.append(f.read())
    (threads,) = probe([{'do': 'threads', 'sources': sources}])
    r.check('%d threads highlighting at once write what single runs write' % len(sources),
            threads.get('same') is True, repr(threads))

    # The lexer: every character back, in order; never Error.
    real = []
    for path in sorted(glob.glob(os.path.join(source_dir, '*', '*.[ch]*')) +
                       glob.glob(os.path.join(source_dir, 'fuzz', 'seeds', '*'))):
        with open(path, 'rb') as f:
            raw = f.read()
        try:
            real.append(raw.decode('utf-8'))
        except UnicodeDecodeError:
            pass
    results = probe([{'do': 'lex', 'lexer': lexer, 'code': code}
                     for code in real for lexer in ('morvel-cpp', 'morvel-c')])
    wrong = [i for i, (got, (code, _)) in enumerate(zip(results, [(c, l) for c in real
                                                                 for l in ('cpp', 'c')]))
             if got.get('joined') != code or got.get('errors') != 0]
    r.check('the lexers give back every character of %d real sources, with no Error token'
            % len(real), not wrong and len(real) > 100, 'wrong at %r' % wrong[:5])
    every = probe([{'do': 'lex-every', 'lexer': 'morvel-cpp'}])[0]
    r.check('every character to U+00FF and every pair of them lexes back whole, no Error',
            every.get('count') == 256 + 65536 and every.get('wrong') == [], repr(every))
    results = probe([{'do': 'lex', 'lexer': 'morvel-cpp', 'code': code, 'show': True}
                     for _, code, _ in FAULTS])
    for (what, code, want), got in zip(FAULTS, results):
        tokens = [tuple(t) for t in got.get('tokens') or []]
        r.check('the lexer: ' + what, all(w in tokens for w in want),
                '%r not all in %r' % (want, tokens))
    # With Pygments' default options (stripnl): the line ends go, the indent stays.
    (got,) = probe([{'do': 'lex', 'lexer': 'morvel-cpp', 'code': '\n    int x;\n\n',
                     'show': True, 'defaults': True}])
    r.check("the lexer with Pygments' defaults keeps a first line's indent",
            (got.get('tokens') or [[]])[0] == ['Token.Text.Whitespace', '    '], repr(got))

    # Live: a Sphinx project, built with warnings as errors, and the same
    # without the extension.
    document = ''.join('.. code-block:: cpp\n\n' + ''.join('   ' + line + '\n'
                                                          for line in code.splitlines()) + '\n'
                       for _, code, _ in FAULTS)
    header = os.path.join(source_dir, 'api', 'morvel.h')
    probe_ok = subprocess.run([python, '-c', 'import sphinx'], env=env, capture_output=True)
    if probe_ok.returncode != 0:
        r.missing('python3-sphinx', 'a Sphinx project')
    else:
        pages = {}
        for build, extensions in (('with', "['morvel.sphinx']"), ('without', '[]')):
            project = os.path.join(work, 'sphinx-' + build)
            os.makedirs(project)
            with open(os.path.join(project, 'conf.py'), 'w') as f:
                f.write("project = 'p'\nextensions = %s\nhighlight_language = 'c++'\n" % extensions)
            shutil.copy(header, os.path.join(project, 'morvel.h'))
            with open(os.path.join(project, 'index.rst'), 'w', encoding='utf-8') as f:
                f.write('Title\n=====\n\n' + document +
                        '.. code-block:: c\n\n   int x = 1\'0;\n\n'
                        '.. code-block:: h\n\n   // h \\  \n   int h_hidden;\n\n'
                        '.. literalinclude:: morvel.h\n   :language: c\n\n' +
                        '::\n\n   // by highlight_language \\\n   int also_hidden;\n')
            out = os.path.join(project, '_build')
            # Pygments' own lexer fails on some of these: without the
            # extension Sphinx warns, and leaves those blocks unmarked.
            strict = ['-W'] if build == 'with' else []
            done = subprocess.run([python, '-m', 'sphinx', *strict, '-q', '-b', 'html', project,
                                   out], capture_output=True, text=True, env=env, timeout=600)
            r.check('a Sphinx project builds%s, %s the extension' % (
                ' with -W' if strict else '', build), done.returncode == 0, tail_of(done))
            if not strict:
                r.check("Sphinx without it: Pygments' lexer fails on a block",
                        'Could not lex literal_block' in done.stderr, tail_of(done))
            index = os.path.join(out, 'index.html')
            pages[build] = open(index, encoding='utf-8').read() if os.path.exists(index) else ''
        with_it, without = pages['with'], pages['without']
        # The formatter closes a span at each line end and opens it again.
        marks = [
            ('the splice-continued comment holds the next line',
             '<span class="c1">int hidden;</span>'),
            ("u'\\u00e9' is one character literal", '<span class="sc">u&#39;\\u00e9&#39;</span>'),
            ('a digit separator', '<span class="m">1&#39;000</span>'),
            ('import <vector>', '<span class="cpf">&lt;vector&gt;</span>'),
            ('a raw string over lines', '<span class="s">&quot;b)x&quot;</span>'),
            ('highlight_language: a literal block', '<span class="c1">int also_hidden;</span>'),
            ('a code-block of h', '<span class="c1">int h_hidden;</span>'),
        ]
        for what, mark in marks:
            r.check('Sphinx with morvel.sphinx: ' + what, mark in with_it,
                    'not in the page: %r' % mark)
        r.check('Sphinx without it shows the difference: %s' % ', '.join(
                    what for what, mark in marks if mark not in without),
                sum(mark not in without for _, mark in marks) >= 4)

    # Live: a MkDocs site with pymdownx.highlight.
    if not shutil.which('mkdocs'):
        r.missing('mkdocs and python3-pymdownx', 'a MkDocs site')
    else:
        site_dir = os.path.join(work, 'mkdocs')
        os.makedirs(os.path.join(site_dir, 'docs'))
        with open(os.path.join(site_dir, 'mkdocs.yml'), 'w') as f:
            f.write('site_name: p\nmarkdown_extensions:\n  - pymdownx.superfences\n'
                    '  - pymdownx.highlight:\n      extend_pygments_lang:\n'
                    '        - {name: cpp, lang: morvel-cpp}\n'
                    '        - {name: c++, lang: morvel-cpp}\n'
                    '        - {name: c, lang: morvel-c}\n')
        with open(os.path.join(site_dir, 'docs', 'index.md'), 'w', encoding='utf-8') as f:
            f.write('# p\n\n' + ''.join('```cpp\n' + code + '```\n\n' for _, code, _ in FAULTS) +
                    '```c\nint x = 1;\n```\n')
        done = subprocess.run(['mkdocs', 'build', '-q', '-f', os.path.join(site_dir, 'mkdocs.yml'),
                               '-d', os.path.join(site_dir, 'site')], capture_output=True,
                              text=True, env=env, timeout=600)
        r.check('a MkDocs site builds', done.returncode == 0 and 'WARNING' not in done.stderr,
                tail_of(done))
        page_path = os.path.join(site_dir, 'site', 'index.html')
        page = open(page_path, encoding='utf-8').read() if os.path.exists(page_path) else ''
        r.check('MkDocs: the splice-continued comment and import <vector>',
                '<span class="c1">int hidden;</span>' in page and
                '<span class="cpf">&lt;vector&gt;</span>' in page, page[-600:])

    # Live: a notebook of a C++ kernel through nbconvert.
    if not shutil.which('jupyter-nbconvert') and not shutil.which('jupyter'):
        r.missing('jupyter-nbconvert', 'an nbconvert export')
    else:
        notebook = {
            'nbformat': 4, 'nbformat_minor': 5,
            'metadata': {'kernelspec': {'display_name': 'C++17', 'language': 'C++17',
                                        'name': 'xcpp17'},
                         'language_info': {'name': 'c++', 'file_extension': '.cpp',
                                           'mimetype': 'text/x-c++src', 'version': '17'}},
            'cells': [
                {'cell_type': 'code', 'execution_count': None, 'id': 'a', 'metadata': {},
                 'outputs': [], 'source': FAULTS[0][1] + FAULTS[6][1]},
                {'cell_type': 'markdown', 'id': 'b', 'metadata': {},
                 'source': 'A fence:\n\n```cpp\n' + FAULTS[1][1] + '```\n\n'
                           'One in capitals:\n\n```C++\n// C++ \\  \nint nb_hidden;\n```\n'},
            ]}
        path = os.path.join(work, 'notebook.ipynb')
        with open(path, 'w') as f:
            json.dump(notebook, f)
        tool = shutil.which('jupyter-nbconvert') or shutil.which('jupyter')
        argv = [tool] if tool.endswith('nbconvert') else [tool, 'nbconvert']
        done = subprocess.run([*argv, '--to', 'morvel-html', path, '--output-dir', work],
                              capture_output=True, text=True, env=env, timeout=600)
        r.check('jupyter nbconvert --to morvel-html', done.returncode == 0, tail_of(done))
        out = os.path.join(work, 'notebook.html')
        page = open(out, encoding='utf-8').read() if os.path.exists(out) else ''
        r.check('nbconvert: the code cell and the Markdown fence read as the compiler reads them',
                '<span class="c1">int hidden;</span>' in page and
                '<span class="cpf">&lt;vector&gt;</span>' in page and
                '<span class="sc">u&#39;\\u00e9&#39;</span>' in page, tail_of(done))
        r.check('nbconvert: a fence named C++ in capitals is read as C++',
                '<span class="c1">int nb_hidden;</span>' in page, tail_of(done))
        # A notebook as nbformat.v4.new_notebook() makes it, never run: no
        # language_info, no kernelspec; its C fence is still ours.
        bare = {'nbformat': 4, 'nbformat_minor': 5, 'metadata': {}, 'cells': [
            {'cell_type': 'markdown', 'id': 'c', 'metadata': {},
             'source': '```c\n' + FAULTS[0][1] + '```\n'}]}
        path = os.path.join(work, 'bare.ipynb')
        with open(path, 'w') as f:
            json.dump(bare, f)
        done = subprocess.run([*argv, '--to', 'morvel-html', path, '--output-dir', work],
                              capture_output=True, text=True, env=env, timeout=600)
        out = os.path.join(work, 'bare.html')
        page = open(out, encoding='utf-8').read() if os.path.exists(out) else ''
        r.check('nbconvert --to morvel-html of a notebook without language_info',
                done.returncode == 0 and '<span class="c1">int hidden;</span>' in page,
                tail_of(done))
finally:
    shutil.rmtree(work, ignore_errors=True)
r.finish()
