"""Pages validate against their own DTDs, found through the system catalogs.

XHTML pages: xmllint. HTML 4.01 pages: onsgmls. HTML 3.2 pages: onsgmls must
report only the three deviations that the page design carries (class on pre,
font inside pre, the entity quot that the 3.2 DTD lacks). Exits 77, which
CTest reports as skipped, when a validator or its DTDs are missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import c_like
from morvel_test import PAGES, Results, run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PROGRAMS = sys.argv[2].split(',')
SGML_ENV = dict(os.environ, SP_CHARSET_FIXED='1', SP_ENCODING='Shift_JIS')
HTML32_DEVIATIONS = [
    re.compile(r':E: there is no attribute "CLASS"$'),
    re.compile(r':E: document type does not allow element "FONT" here$'),
    re.compile(r'general entity "quot"|entity "quot" for which|: entity was defined here$'),
]


def skip(why):
    print('skipped: ' + why)
    sys.exit(77)


def check_tools():
    if any(p.startswith('xhtml') for p in PROGRAMS):
        if shutil.which('xmllint') is None:
            skip('xmllint is not installed')
        done = subprocess.run(['xmlcatalog', '/etc/xml/catalog', '-//W3C//DTD XHTML 1.1//EN'],
                              capture_output=True)
        if done.returncode != 0 or b'No entry' in done.stdout + done.stderr:
            skip('the XHTML DTDs are not in the XML catalog')
    if any(p.startswith('html') for p in PROGRAMS):
        if shutil.which('onsgmls') is None:
            skip('onsgmls is not installed')
        with tempfile.NamedTemporaryFile(suffix='.html') as probe:
            probe.write(b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n<title></title>\n<p></p>\n')
            probe.flush()
            if subprocess.run(['onsgmls', '-s', probe.name], capture_output=True).returncode:
                skip('the HTML DTDs are not in the SGML catalog')


def problems(name, path):
    """The validator's complaints about one page, as lines; empty when it is valid."""
    if name.startswith('xhtml'):
        done = subprocess.run(['xmllint', '--noout', '--valid', '--nonet', path],
                              capture_output=True)
        lines = done.stderr.decode('utf-8', 'replace').splitlines()
        return lines or ([] if done.returncode == 0 else ['xmllint status %d' % done.returncode])
    done = subprocess.run(['onsgmls', '-s', path], capture_output=True, env=SGML_ENV)
    lines = done.stderr.decode('utf-8', 'replace').splitlines()
    if name == 'html32':
        lines = [l for l in lines if not any(d.search(l) for d in HTML32_DEVIATIONS)]
    elif done.returncode != 0 and not lines:
        lines = ['onsgmls status %d' % done.returncode]
    return lines


check_tools()
inputs = [('empty', b'')]
for fixture in (os.path.join(PAGES, 'sample.c'), os.path.join(ROOT, 'docs', 'sample.cpp')):
    with open(fixture, 'rb') as f:
        inputs.append((os.path.basename(fixture), f.read()))
inputs += [('generated %d' % i, s) for i, s in enumerate(c_like.sources(150))]

r = Results()
with tempfile.TemporaryDirectory() as tmp:
    def validate(job):
        name, (title, source) = job
        path = os.path.join(tmp, '%s-%s.html' % (name, title.replace(' ', '-')))
        with open(path, 'wb') as f:
            f.write(run(name, source).stdout)
        return name, title, problems(name, path)

    jobs = [(name, item) for name in PROGRAMS for item in inputs]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, title, found in pool.map(validate, jobs):
            r.check('%s %s is valid' % (name, title), not found, '\n  '.join(found[:5]))
r.finish()
