"""morvel for JavaScript as a user gets it: the WebAssembly build made by
the README's two commands with emscripten, its packed package checked
(files, size, no install scripts), installed offline into a fresh Node
project, and run: highlight writes morvel-html5's bytes, tokens count
UTF-16 units and bytes, bad options throw naming the option, memory stays
flat over 100,000 calls, markdown-it renders C and C++ fences as fragments
with ids of their own, and a page in Chromium highlights a block on load."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

from morvel_test import Results, run, skip_test, tail_of

build_dir, source_dir, version = sys.argv[2:5]
options = dict(a.split('=', 1) for a in sys.argv[5:] if a.startswith('--'))
node_modules = options.get('--node-modules', '')
node = options.get('--node') or shutil.which('node')
chromium = options.get('--chromium', '')
CI = os.environ.get('CI') == 'true'
r = Results()


def missing(tool, what, whole=False):
    """A tool is not here: a failure under CI; else that part skips, or the
    whole test."""
    if whole and not CI:
        skip_test('%s: %s is not installed' % (what, tool))
    r.missing(tool, what)
    if CI:
        r.finish()


emcmake = shutil.which('emcmake')
if not emcmake:
    missing('emscripten', 'the WebAssembly build', whole=True)
if not node or not shutil.which('npm'):
    missing('node and npm', 'the npm package', whole=True)

work = tempfile.mkdtemp(prefix='wasm-', dir=build_dir)
try:
    out = os.path.join(work, 'build-wasm')
    # Debian's emscripten runs its tools with the image's node, which finds
    # Debian's node packages only through NODE_PATH.
    env = dict(os.environ, NODE_PATH='/usr/share/nodejs', npm_config_cache=os.path.join(work, 'npm'),
               EM_CACHE=os.path.join(work, 'em-cache'))
    if os.path.isdir('/usr/share/emscripten/cache'):
        shutil.copytree('/usr/share/emscripten/cache', env['EM_CACHE'])
    done = subprocess.run([emcmake, 'cmake', '-S', source_dir, '-B', out], capture_output=True,
                          text=True, env=env, timeout=900)
    if done.returncode == 0:
        done = subprocess.run(['cmake', '--build', out, '--parallel'], capture_output=True,
                              text=True, env=env, timeout=1800)
    r.check('emcmake cmake -S . -B build-wasm && cmake --build build-wasm', done.returncode == 0,
            tail_of(done))
    tarball = os.path.join(out, 'morvel-%s.tgz' % version)
    if not os.path.exists(tarball):
        r.check('the build leaves morvel-%s.tgz' % version, False, repr(os.listdir(out)))
        r.finish()
    with tarfile.open(tarball) as t:
        names = sorted(t.getnames())
        manifest = json.load(t.extractfile('package/package.json'))
    r.check('the package holds the module with its .wasm inside, the JavaScript face, its '
            'declarations, the README and the licence',
            names == sorted('package/' + n for n in (
                'LICENSE', 'README.md', 'index.d.ts', 'init.d.ts', 'face.js', 'face.cjs',
                'index.js', 'init.js', 'index.cjs', 'morvel_wasm.js', 'package.json')),
            repr(names))
    size = os.path.getsize(tarball)
    r.check('the package is small: %d KiB packed' % (size // 1024), size < 300 * 1024)
    r.check('package.json: an ES module of the version, with types and no scripts',
            manifest.get('type') == 'module' and manifest.get('version') == version and
            manifest.get('types') == './index.d.ts' and 'scripts' not in manifest and
            'dependencies' not in manifest, repr(manifest))

    project = os.path.join(work, 'project')
    os.makedirs(project)
    with open(os.path.join(project, 'package.json'), 'w') as f:
        json.dump({'name': 'a-user', 'version': '1.0.0', 'private': True, 'type': 'module'}, f)
    done = subprocess.run(['npm', 'install', '--offline', '--no-audit', '--no-fund', tarball],
                          cwd=project, capture_output=True, text=True, env=env, timeout=600)
    r.check('a project installs the .tgz offline', done.returncode == 0, tail_of(done))
    shutil.copy(os.path.join(source_dir, 'tests', 'wasm', 'check.mjs'), project)

    def check(jobs):
        done = subprocess.run([node, 'check.mjs', node_modules], cwd=project, capture_output=True,
                              text=True, input=json.dumps(jobs), timeout=900)
        if done.returncode != 0:
            r.check('the Node checks run', False, tail_of(done))
            return [{} for _ in jobs]
        return json.loads(done.stdout)

    # The forms without top-level await: require() in CommonJS, and
    # 'morvel/init' bundled by esbuild for CommonJS, an IIFE and ES2020,
    # each run in Node after init(); and the types, through tsc.
    want_fragment = run('html5', b'int x; // c\n', ['--fragment']).stdout.decode()
    use = ("m.init().then(() => process.stdout.write(m.highlight('int x; // c\\n', "
           "{ fragment: true })))")
    with open(os.path.join(project, 'use.cjs'), 'w') as f:
        f.write("const m = require('morvel');\n" + use + ';\n')
    with open(os.path.join(project, 'use.mjs'), 'w') as f:
        f.write("import * as m from 'morvel/init';\n" + use + ';\n')
    done = subprocess.run([node, 'use.cjs'], cwd=project, capture_output=True, text=True,
                          timeout=300)
    r.check("require('morvel') in CommonJS, after init()",
            done.returncode == 0 and done.stdout == want_fragment, tail_of(done))
    done = subprocess.run([node, 'use.mjs'], cwd=project, capture_output=True, text=True,
                          timeout=300)
    r.check("import from 'morvel/init', after init()",
            done.returncode == 0 and done.stdout == want_fragment, tail_of(done))
    esbuild = os.path.join(node_modules, '.bin', 'esbuild')
    if not os.path.exists(esbuild):
        missing('esbuild (npm, installed by the test command)', 'bundles of the package')
    else:
        for what, flags in (('CommonJS', ['--format=cjs', '--platform=node']),
                            ('an IIFE', ['--format=iife', '--platform=node']),
                            ('ES2020', ['--format=esm', '--target=es2020', '--platform=node'])):
            bundle = os.path.join(project, 'bundle-%s.%s' % (
                flags[0][9:], 'mjs' if 'esm' in flags[0] else 'cjs'))
            done = subprocess.run([esbuild, 'use.mjs', '--bundle', '--log-level=error',
                                   '--outfile=' + bundle, *flags], cwd=project,
                                  capture_output=True, text=True, timeout=300)
            if done.returncode == 0:
                done = subprocess.run([node, bundle], cwd=work, capture_output=True, text=True,
                                      timeout=300)
            r.check("esbuild bundles 'morvel/init' as %s, and the bundle runs" % what,
                    done.returncode == 0 and done.stdout == want_fragment, tail_of(done))
    tsc = os.path.join(node_modules, 'typescript', 'bin', 'tsc')
    if not os.path.exists(tsc):
        missing('typescript (npm, installed by the test command)', 'the declarations')
    else:
        with open(os.path.join(project, 'types.mts'), 'w') as f:
            f.write("import { Kind, tokens, type KindValue } from 'morvel';\n"
                    "import { init } from 'morvel/init';\n"
                    "const k: 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 = tokens('int x;')[0].kind;\n"
                    "const keyword: KindValue = Kind.KEYWORD;\n"
                    "// @ts-expect-error: no kind is 10\n"
                    "const none: KindValue = 10;\n"
                    "const waited: Promise<void> = init();\n"
                    "export { k, keyword, none, waited };\n")
        done = subprocess.run([node, tsc, '--noEmit', '--strict', '--module', 'nodenext',
                               '--moduleResolution', 'nodenext', '--target', 'es2022',
                               'types.mts'], cwd=project, capture_output=True, text=True,
                              timeout=300)
        r.check('tsc: a span\'s kind is one of Kind\'s values; both entries typed',
                done.returncode == 0, tail_of(done))

    # highlight and style against morvel-html5, on the suite's sources.
    with open(os.path.join(source_dir, 'docs', 'sample.cpp'), 'rb') as f:
        sjis = f.read()
    sources = []
    for path in sorted(glob.glob(os.path.join(source_dir, 'docs', '*.cpp')) +
                       glob.glob(os.path.join(source_dir, 'tests', 'browser', '*.cpp')) +
                       glob.glob(os.path.join(source_dir, 'api', '*')) +
                       glob.glob(os.path.join(source_dir, 'scan', '*.cpp'))):
        with open(path, 'rb') as f:
            sources.append((os.path.relpath(path, source_dir), f.read()))
    choices = [
        ({}, []), ({'fragment': True}, ['--fragment']), ({'lines': True}, ['--lines']),
        ({'language': 'c', 'title': 'T', 'idPrefix': 'x-', 'firstLine': 5, 'markLines': '6-7,9',
          'wrap': True, 'scheme': 'light', 'tabSize': 4},
         ['-l', 'c', '--title', 'T', '--id-prefix', 'x-', '--first-line', '5', '--mark-lines',
          '6-7,9', '--wrap', '--scheme', 'light', '--tab-size', '4']),
        ({'inlineStyle': True, 'replaceTabs': 4}, ['--inline-style', '--replace-tabs', '4']),
    ]
    jobs, wants = [], []
    for name, data in sources:
        for opts, args in choices:
            jobs.append({'do': 'highlight', 'bytes': data.decode('latin-1'), 'options': opts})
            wants.append((name, args, run('html5', data, args).stdout))
    results = check(jobs)
    wrong = ['%s %s' % (name, ' '.join(args)) for (name, args, want), got in zip(wants, results)
             if got.get('page', '').encode('utf-8') != want]
    r.check("highlight of bytes is morvel-html5's page, fragment and lines on %d sources, "
            'with several choices' % len(sources), not wrong, '; '.join(wrong[:4]))
    text_jobs = [{'do': 'highlight', 'code': data.decode('utf-8'), 'options': {'fragment': True}}
                 for _, data in sources if data.decode('utf-8', 'replace').encode() == data]
    results = check(text_jobs + [
        {'do': 'highlight', 'bytes': sjis.decode('latin-1'),
         'options': {'encoding': 'shift_jis', 'fragment': True}},
        {'do': 'style', 'options': {}},
        {'do': 'style', 'options': {'lines': True, 'scheme': 'light', 'scope': '.x'}},
        {'do': 'style', 'options': {'tabSize': 4, 'scheme': 'dark'}}])
    r.check('highlight of a string is the fragment of its UTF-8',
            all(got.get('page') == run('html5', job['code'].encode('utf-8'),
                                       ['--fragment']).stdout.decode('utf-8')
                for job, got in zip(text_jobs, results)) and len(text_jobs) > 5)
    r.same("highlight of Shift_JIS bytes with encoding 'shift_jis'",
           results[len(text_jobs)].get('page', '').encode('utf-8'),
           run('html5', sjis, ['--fragment', '-e', 'shift_jis']).stdout)
    for got, args in zip(results[len(text_jobs) + 1:],
                         (['--style'], ['--style', '--lines', '--scheme', 'light', '--scope', '.x'],
                          ['--style', '--tab-size', '4', '--scheme', 'dark'])):
        r.same('style: ' + ' '.join(args), got.get('sheet', '').encode('utf-8'),
               run('html5', b'', args).stdout)

    # tokens: UTF-16 units of a string, bytes of a Uint8Array, outside the BMP.
    text = '// \U0001F600 é\n"\U0001F600表" u\'\\u00e9\' 1.5e3 /* \U00010348 */\n#include <\U0001F600.h>\n'
    data = text.encode('utf-8')
    units = text.encode('utf-16-le')
    as_string, as_bytes = check([{'do': 'tokens', 'code': text},
                                 {'do': 'tokens', 'bytes': data.decode('latin-1')}])
    in_units = [units[2 * s['start']:2 * s['end']].decode('utf-16-le', 'replace')
                for s in as_string.get('spans', [])]
    in_bytes = [data[s['start']:s['end']].decode('utf-8', 'replace')
                for s in as_bytes.get('spans', [])]
    r.check('tokens of a string count UTF-16 units, of bytes bytes, and hold the same text',
            len(in_units) == 7 and in_units == in_bytes, repr((in_units, in_bytes)))
    r.check('tokens give the kinds in order',
            [s['kind'] for s in as_string.get('spans', [])] == [2, 3, 6, 5, 2, 7, 4],
            repr(as_string))

    # Bad options throw, naming the option.
    bad = [('markLines', {'markLines': '3-1'}, 'RangeError'), ('tabSize', {'tabSize': 0}, 'RangeError'),
           ('firstLine', {'firstLine': 1e12}, 'RangeError'), ('scope', {'scope': 'a{'}, 'RangeError'),
           ('lang', {'lang': '!!'}, 'RangeError'), ('encoding', {'encoding': 'klingon'}, 'RangeError'),
           ('scheme', {'scheme': 'sepia'}, 'RangeError'), ('language', {'language': 'rust'}, 'RangeError'),
           ('idPrefix', {'idPrefix': 'a b'}, 'RangeError'), ('tabSize', {'tabSize': 'wide'}, 'TypeError'),
           ('wrap', {'wrap': 'yes'}, 'TypeError'), ('nonsense', {'nonsense': 1}, 'TypeError'),
           # What the command refuses together, named in the message.
           ('title', {'lines': True, 'title': 'x'}, 'RangeError'),
           ('markLines', {'lines': True, 'markLines': '1'}, 'RangeError'),
           ('scheme', {'inlineStyle': True, 'scheme': 'dark'}, 'RangeError'),
           ('lang', {'fragment': True, 'lang': 'en'}, 'RangeError'),
           # A choice is an own key of its table, a number a whole one, a
           # string a string.
           ('language', {'language': 'constructor'}, 'RangeError'),
           ('scheme', {'scheme': 'toString'}, 'RangeError'),
           ('tabSize', {'tabSize': 2.5}, 'RangeError'),
           ('title', {'title': 5}, 'TypeError'),
           ('encoding', {'encoding': ['utf-8']}, 'TypeError')]
    results = check([{'do': 'highlight', 'code': 'x', 'options': o} for _, o, _ in bad])
    wrong = [(name, got) for (name, _, kind), got in zip(bad, results)
             if got.get('raised') != kind or name not in got.get('message', '')]
    r.check('each bad option throws a RangeError or TypeError naming it', not wrong, repr(wrong[:3]))

    # Strings with a NUL are refused, not cut; only an object's own
    # properties are options; a leading U+FEFF is counted in the offsets.
    results = check([
        {'do': 'highlight', 'code': 'x', 'options': {'title': 'a\0b'}},
        {'do': 'style', 'options': {'scope': 'pre.x\0{}'}},
        {'do': 'tokens-options', 'bytes': 'x', 'language': 'c', 'options': {'encoding': 'shift_jis\0junk'}},
        {'do': 'highlight', 'code': 'x', 'options': {'encoding': 'shift_jis\0junk'}},
        {'do': 'prototype'},
        {'do': 'highlight', 'code': 'int x;\n', 'options': {}},
        {'do': 'style', 'options': {}},
        {'do': 'tokens', 'code': '\ufeffint x; // c\n'}])
    wrong = [(name, got) for name, got in zip(('title', 'scope', 'encoding', 'encoding'), results)
             if got.get('raised') != 'RangeError' or name not in got.get('message', '')]
    r.check('a string option holding a NUL throws a RangeError naming it', not wrong,
            repr(wrong[:2])[:300])
    proto, page, sheet = results[4], results[5].get('page'), results[6].get('sheet')
    r.check('options set only on Object.prototype change nothing',
            page and proto.get('page') == page and proto.get('bare') == page and
            proto.get('sheet') == sheet and
            proto.get('spans') == [{'kind': 1, 'start': 0, 'end': 3}], repr(proto)[:300])
    r.check("tokens of a string that starts with U+FEFF index that string",
            results[7].get('spans') == [{'kind': 1, 'start': 1, 'end': 4},
                                        {'kind': 2, 'start': 8, 'end': 12}], repr(results[7]))

    # Memory over many calls.
    (memory,) = check([{'do': 'memory', 'calls': 20000}])
    grown = memory.get('grown', {})
    r.check("the module's allocator holds not one byte more after 20,000 more calls of each "
            'kind', len(grown) == 6 and not any(grown.values()), repr(memory))

    # markdown-it, through the plugin.
    markdown_here = os.path.exists(os.path.join(node_modules, 'markdown-it', 'index.mjs'))
    if not markdown_here:
        missing('markdown-it (npm, installed by the test command)', 'the markdown-it plugin')
    fences = [('c', 'c', 'int main(void) { return 0; }\n'),
              ('C', 'c', 'bool b = true;\n'),
              ('cpp', 'c++', 'import <vector>;\nauto s = R"(a\n)";\n'),
              ('python', None, 'print("not C")\n'),
              ('c++', 'c++', "auto c = u'\\u00e9';\n"),
              ('', None, 'plain\n'),
              ('hpp', 'c++', '#pragma once\n')]
    document = '# A document\n\n' + ''.join('```%s\n%s```\n\ntext\n\n' % (info, code)
                                             for info, _, code in fences)
    (rendered,) = check([{'do': 'markdown', 'markdown': document}]) if markdown_here else [{}]
    html = rendered.get('html', '')
    wrong = []
    block = 0
    for info, language, code in fences:
        if language is None:
            continue
        block += 1
        want = run('html5', code.encode('utf-8'), ['--fragment', '-l', language, '--id-prefix',
                                                   'code%d-' % block]).stdout.decode('utf-8')
        if want not in html:
            wrong.append(info)
    r.check('markdown-it: each C and C++ fence is the fragment with an id prefix of its own',
            not markdown_here or
            (not wrong and block == 5), 'not found: %r in %r' % (wrong, html[:300]))
    r.check("markdown-it: the other fences are markdown-it's", not markdown_here or
            '<pre><code class="language-python">print(&quot;not C&quot;)\n</code></pre>' in html and
            '<pre><code>plain\n</code></pre>' in html, html[-400:])
    import re as _re
    ids = _re.findall(r' id="([^"]+)"', html)
    r.check('markdown-it: every id in the document is unique (%d ids)' % len(ids),
            not markdown_here or (len(ids) == len(set(ids)) and len(ids) >= 6), repr(ids))
    # Fences named as Object.prototype's own properties are markdown-it's;
    # a frozen env and the plugin's idPrefix.
    odd = ''.join('```%s\nx\n```\n\n' % name for name in
                  ('constructor', '__proto__', 'toString', 'hasOwnProperty'))
    hostile = check([{'do': 'markdown', 'markdown': odd},
                     {'do': 'markdown', 'markdown': document, 'frozen': True,
                      'options': {'idPrefix': 'ex'}}]) if markdown_here else [{}, {}]
    r.check("markdown-it: fences named constructor, __proto__ and the like are markdown-it's",
            not markdown_here or (hostile[0].get('html') == hostile[0].get('plain') and
                                  'constructor' in hostile[0].get('html', '')),
            repr(hostile[0])[:300])
    r.check('markdown-it: a frozen env renders, the blocks numbered after idPrefix',
            not markdown_here or (html and hostile[1].get('html') ==
                                  _re.sub(r'(id="|href="#)code(\d)', r'\1ex\2', html)),
            repr(hostile[1])[:300])

    # The browser: a page that imports the module highlights its block on load.
    playwright = os.path.join(node_modules, 'playwright-core', 'index.mjs')
    if not chromium or not os.path.exists(playwright):
        missing('chromium and playwright-core', 'the package in the browser')
        r.finish()
    code = '#include <vector>\nint main() { return u\'\\u00e9\'; } // done\n'
    want = run('html5', code.encode('utf-8'), ['--fragment']).stdout.decode('utf-8')
    for name, what in (('page.html', 'the page highlights its block on load'),
                       ('worker.html', "a module worker on 'morvel/init' answers the message "
                                       'posted right after it was made')):
        for part in (name, 'worker.mjs'):
            shutil.copy(os.path.join(source_dir, 'tests', 'wasm', part), project)
        done = subprocess.run([node, os.path.join(source_dir, 'tests', 'wasm', 'browser.mjs'),
                               project, playwright, chromium, name], capture_output=True,
                              text=True, timeout=300, env=dict(os.environ, HOME=work))
        seen = json.loads(done.stdout) if done.returncode == 0 and done.stdout else {}
        r.check('Chromium: %s as morvel-html5 does' % what,
                seen.get('block') == want and not seen.get('errors') and
                'keyword:int' in seen.get('marks', []) and
                "char:u'\\u00e9'" in seen.get('marks', []),
                'drawn %r, want %r' % (seen.get('block'), want) if seen else tail_of(done))
finally:
    shutil.rmtree(work, ignore_errors=True)
r.finish()
