"""Pages validate against their own DTDs, found through the system catalogs.

XHTML pages: xmllint. HTML 4.01 pages: onsgmls. HTML 3.2 pages: onsgmls must
report only the three deviations that the page design carries (class on pre,
font inside pre, the entity quot that the 3.2 DTD lacks). HTML pages of
morvel-html5, from UTF-8 sources: the Nu HTML Checker (vnu.jar from the npm
packages of tests/browser), which may only advise declaring a language.
The validators are the ones found when configuring (--xmllint=PATH and the
like): where none was found the test exits 77, which CTest reports as
skipped, as it does where the DTDs are missing; one that was found and is
gone fails it.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import c_like
from morvel_test import PAGES, Results, configured_tool, run, skip_test

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PROGRAMS = sys.argv[2].split(',')
SGML_ENV = dict(os.environ, SP_CHARSET_FIXED='1', SP_ENCODING='Shift_JIS')
VNU_ADVICE = 'Consider adding a \u201clang\u201d attribute to the \u201chtml\u201d start tag'
HTML32_DEVIATIONS = [
    re.compile(r':E: there is no attribute "CLASS"$'),
    re.compile(r':E: document type does not allow element "FONT" here$'),
    re.compile(r'general entity "quot"|entity "quot" for which|: entity was defined here$'),
]


def option(name):
    """A tool's path as configure found it: --name=PATH, empty where it found none."""
    for arg in sys.argv[3:]:
        if arg.startswith('--%s=' % name):
            return arg.split('=', 1)[1]
    return ''


def tool(name, what):
    return configured_tool(option(name), what)


def check_tools():
    """The validators this group needs, found when configuring, and their DTDs."""
    global XMLLINT, ONSGMLS, JAVA, VNU_JAR
    if any(p.startswith('xhtml') for p in PROGRAMS):
        XMLLINT = tool('xmllint', 'xmllint')
        done = subprocess.run([tool('xmlcatalog', 'xmlcatalog'), '/etc/xml/catalog',
                               '-//W3C//DTD XHTML 1.1//EN'], capture_output=True)
        if done.returncode != 0 or b'No entry' in done.stdout + done.stderr:
            skip_test('the XHTML DTDs are not in the XML catalog')
    if 'html5' in PROGRAMS:
        JAVA = tool('java', 'java')
        VNU_JAR = tool('vnu', 'vnu.jar of the Nu HTML Checker (npm ci in tests/browser)')
    if any(p in ('html401', 'html32') for p in PROGRAMS):
        ONSGMLS = tool('onsgmls', 'onsgmls')
        with tempfile.NamedTemporaryFile(suffix='.html') as probe:
            probe.write(b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n<title></title>\n<p></p>\n')
            probe.flush()
            if subprocess.run([ONSGMLS, '-s', probe.name], capture_output=True).returncode:
                skip_test('the HTML DTDs are not in the SGML catalog')


def problems(name, path):
    """The validator's complaints about one page, as lines; empty when it is valid."""
    if name.startswith('xhtml'):
        done = subprocess.run([XMLLINT, '--noout', '--valid', '--nonet', path],
                              capture_output=True)
        lines = done.stderr.decode('utf-8', 'replace').splitlines()
        return lines or ([] if done.returncode == 0 else ['xmllint status %d' % done.returncode])
    done = subprocess.run([ONSGMLS, '-s', path], capture_output=True, env=SGML_ENV)
    lines = done.stderr.decode('utf-8', 'replace').splitlines()
    if name == 'html32':
        lines = [l for l in lines if not any(d.search(l) for d in HTML32_DEVIATIONS)]
    elif done.returncode != 0 and not lines:
        lines = ['onsgmls status %d' % done.returncode]
    return lines


def nu_problems(paths):
    """The Nu HTML Checker's complaints about each page, in one run for all."""
    done = subprocess.run([JAVA, '-jar', VNU_JAR, '--also-check-css', '--format', 'json',
                           *paths], capture_output=True)
    found = {path: [] for path in paths}
    try:
        messages = json.loads(done.stderr or done.stdout)['messages']
    except ValueError:
        return {path: ['vnu gave no report: %r' % done.stderr[:200]] for path in paths}
    for m in messages:
        path = m.get('url', '').replace('file:', '', 1)
        # Advice only: a language not declared, or text not in NFC (the
        # author's text stays as it was written).
        if VNU_ADVICE in m.get('message', '') or (
                m.get('type') == 'info' and 'Normalization Form C' in m.get('message', '')):
            continue
        found.setdefault(path, []).append('%s: %s' % (m.get('type'), m.get('message')))
    return found


def inputs_for(name):
    """Empty input, the two fixtures in the program's encoding, and generated sources."""
    if name == 'html5':
        fixtures = (os.path.join(PAGES, 'sample.utf8.c'), os.path.join(HERE, 'browser', 'fixture.utf8.cpp'))
        generated = c_like.sources(150, encoding='utf-8')
    else:
        fixtures = (os.path.join(PAGES, 'sample.c'), os.path.join(ROOT, 'docs', 'sample.cpp'))
        generated = c_like.sources(150)
    items = [('empty', b'')]
    for fixture in fixtures:
        with open(fixture, 'rb') as f:
            items.append((os.path.basename(fixture), f.read()))
    return items + [('generated %d' % i, s) for i, s in enumerate(generated)]


def byte_pages(tmp):
    """Every byte value alone, and every pair, under auto: the programs' pages
    of the single bytes, and one page of all the pairs' lines (in one process:
    a process a pair would take minutes)."""
    made = []
    def write_single(b):
        path = os.path.join(tmp, 'byte-%02x.html' % b)
        with open(path, 'wb') as f:
            f.write(run('html5', bytes([b])).stdout)
        return ('html5', 'byte %02X alone, under auto' % b, path)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        made += list(pool.map(write_single, range(256)))
    done = subprocess.run([option('auto-lines')], capture_output=True, check=True)
    page = run('html5', b'x').stdout
    first = b'<a id="L1" href="#L1" tabindex="-1" aria-hidden="true"></a>x'
    path = os.path.join(tmp, 'byte-pairs.html')
    with open(path, 'wb') as f:
        f.write(page.replace(first, done.stdout, 1))
    made.append(('html5', 'every byte and every pair of bytes, under auto, as lines', path))
    # Read as UTF-8, the sequences at the edges of what it allows: past
    # U+10FFFF, surrogates, overlong forms, cut ones, the last characters,
    # noncharacters and controls, one a line, in code, a string and a comment.
    edges = [b'\xf4\x90\x80\x80', b'\xf4\x8f\xbf\xbf', b'\xf0\x8f\xbf\xbf', b'\xed\xa0\x80',
             b'\xed\xbf\xbf', b'\xe0\x9f\xbf', b'\xc0\xaf', b'\xc1\xbf', b'\xc2', b'\xe2\x80',
             b'\xf0\x9f\x98', b'\xef\xbf\xbf', b'\xef\xb7\x90', b'\xc2\x80', b'\xc2\x85',
             b'\xe2\x80\xae', b'\xf5\x80\x80\x80', b'\xff\xfe', b'\x80\xbf']
    path = os.path.join(tmp, 'utf-8-edges.html')
    with open(path, 'wb') as f:
        f.write(run('html5', b''.join(b'x%sy "%s" // %s\n' % (e, e, e) for e in edges),
                    ['-e', 'utf-8']).stdout)
    made.append(('html5', 'the edges of UTF-8, read as UTF-8', path))
    return made


def options_pages(tmp):
    """morvel-html5's pages with options, its style sheet alone, and the page
    that the README's recipe makes of two fragments with their id prefixes."""
    made = []
    source = inputs_for('html5')[1][1]
    for title, args in (('title', ['-t', '<&"> é']), ('tab size', ['--tab-size=3']),
                        ('id prefix', ['--id-prefix=x_1-']), ('inline style', ['--inline-style']),
                        ('light scheme', ['--scheme=light']), ('dark scheme', ['--scheme=dark']),
                        ('C', ['-l', 'c']), ('text', ['-l', 'text']),
                        ('tabs replaced', ['--replace-tabs=4']),
                        ('chosen lines', ['--mark-lines=2,4-6', '--first-line=2']),
                        ('a language', ['--lang=pt-BR']), ('wrapped lines', ['--wrap'])):
        path = os.path.join(tmp, 'html5-option-%s.html' % title.replace(' ', '-'))
        with open(path, 'wb') as f:
            f.write(run('html5', source, args).stdout)
        made.append(('html5', 'with ' + title, path))
    with open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as f:
        recipe = re.search(r'```sh\n(build/morvel-html5 --style -o code.css &&\n.*?)```', f.read(),
                           re.S)
    folder = os.path.join(tmp, 'fragments')
    os.makedirs(folder)
    # As the README's first command leaves a clone: the programs in build/.
    os.symlink(os.path.abspath(sys.argv[1]), os.path.join(folder, 'build'))
    for name in ('a.cpp', 'b.cpp'):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(source)
    subprocess.run(['sh', '-c', recipe.group(1)], cwd=folder, check=True)
    made.append(('html5', 'page of two fragments', os.path.join(folder, 'page.html')))
    made.append(('html5', 'style sheet', os.path.join(folder, 'code.css')))
    return made


check_tools()
r = Results()
with tempfile.TemporaryDirectory() as tmp:
    def write(job):
        name, (title, source) = job
        path = os.path.join(tmp, '%s-%s.html' % (name, title.replace(' ', '-')))
        with open(path, 'wb') as f:
            f.write(run(name, source).stdout)
        return name, title, path

    def validate(job):
        name, title, path = write(job)
        return name, title, problems(name, path)

    jobs = [(name, item) for name in PROGRAMS if name != 'html5' for item in inputs_for(name)]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, title, found in pool.map(validate, jobs):
            r.check('%s %s is valid' % (name, title), not found, '\n  '.join(found[:5]))
        if 'html5' in PROGRAMS:
            pages = list(pool.map(write, [('html5', item) for item in inputs_for('html5')]))
            pages += options_pages(tmp)
            pages += byte_pages(tmp)
            found = nu_problems([path for _, _, path in pages])
            for name, title, path in pages:
                r.check('%s %s is valid' % (name, title), not found.get(path),
                        '\n  '.join(found.get(path, [])[:5]))
                # Every byte of it UTF-8, strictly: no surrogate, nothing past U+10FFFF.
                with open(path, 'rb') as f:
                    text = f.read()
                try:
                    text.decode('utf-8', 'strict')
                    bad = ''
                except UnicodeDecodeError as e:
                    bad = '%s at %d: %r' % (e.reason, e.start, text[max(0, e.start - 40):e.start + 8])
                r.check('%s %s is UTF-8 throughout' % (name, title), not bad, bad)
            stray = [p for p in found if p not in {path for _, _, path in pages} and found[p]]
            r.check('the checker reports on no other file', not stray, '%r' % stray[:3])
r.finish()
