"""The real clients: cgit and gitweb, served by lighttpd on 127.0.0.1 from a
git repository of test sources, each calling morvel-html5 through the
filter that the project installs, configured as the README says. Every
blob page is fetched and checked: cgit's code cell holds no <pre> of ours,
one balanced line for each of the file's, its text the file's, marks in C
and C++ and none in the rest, the whole cell what the filter's command
writes; gitweb's page is well-formed XML with one <div class="pre"> a line,
each line's text the file's with tabs replaced and each line the command's
in the language that gitweb's extension names.
Chromium then draws both pages: a mark's colour differs from the code's,
and no number of ours is drawn. A client, server or tool that is not
installed is a skip, with its reason.

Usage: test_hosts.py BIN_DIR [--xmllint=PATH] [--node=PATH --playwright=INDEX --chromium=PATH]"""
import html
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

from morvel_test import (HERE, PAGES, Results, wait_for, note_skip, read_marked, run, unbalanced_lines,
                         unpicture)

ROOT = os.path.dirname(HERE)
CGIT = '/usr/lib/cgit/cgit.cgi'
GITWEB = '/usr/share/gitweb/gitweb.cgi'


def option(name):
    return next((a.split('=', 1)[1] for a in sys.argv[2:] if a.startswith('--%s=' % name)), '')


def readme_block(after):
    """The first code block of the README after the line that holds after."""
    with open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as f:
        text = f.read()
    return re.search(r'```[a-z]*\n(.*?)```', text[text.index(after):], re.S).group(1)


def missing():
    for path, what in ((CGIT, 'cgit'), (GITWEB, 'gitweb')):
        if not os.path.exists(path):
            return '%s is not installed (%s)' % (what, path)
    for tool in ('lighttpd', 'git', 'perl'):
        if not shutil.which(tool):
            return '%s is not installed' % tool
    if subprocess.run(['perl', '-MCGI', '-e', '1'], capture_output=True).returncode != 0:
        return "perl's CGI module is not installed"
    return None


# The repository: C, C++, a header, tabs, and files that are no code.
TABS = b'int f(void)\n{\n\tif (x)\t// a tab\n\t\treturn "\xc3\xa9\tb";\n\treturn 0;\n}\n'
FILES = {
    'README.md': b'# Title\n\nSome *text* with <angle> & "quotes".\n',
    'Makefile': b'all: tabs.c\n\tcc -o tabs tabs.c # /* no comment\n',
    'tabs.c': TABS,
    'list.h': b'#ifndef LIST_H\n#define LIST_H \\\n  1\nclass list { /* a\n b */ };\n#endif\n',
    'wide.cpp': b'/* open\n   over lines */\nauto s = R"x(raw\nstring)x";\n"open\nint x; // end',
    # A name with a space reaches the filter as one argument.
    'a b.c': b'int a; /* b */\n',
    # A raw string is C++'s alone: read as C, it would be a name and strings.
    'raw.cxx': b'auto s = R"(a"b)";\n',
}
with open(os.path.join(PAGES, 'sample.utf8.c'), 'rb') as f:
    FILES['sample.c'] = f.read()
with open(os.path.join(ROOT, 'docs', 'sample.utf8.cpp'), 'rb') as f:
    FILES['sample.cpp'] = f.read()
# Japanese source as it is saved: EUC-JP, and Shift_JIS with second bytes
# 0x5C in a string and a comment. The hosts show its text, decoded.
JAPANESE = ('#include <stdio.h>\n// 漢字とかなの説明: ソース表示\nint main() {\n'
            '    const char *s = "ソ能表"; // 新規機能\n    return 0; /* 終わり */\n}\n')
FILES['euc.c'] = JAPANESE.encode('euc_jp')
FILES['sjis.cpp'] = JAPANESE.encode('cp932')
CODE = {'tabs.c', 'list.h', 'wide.cpp', 'sample.c', 'sample.cpp', 'euc.c', 'sjis.cpp', 'a b.c',
        'raw.cxx'}
# The language of each extension in gitweb, with the README's gitweb.conf.
GITWEB_LANGUAGE = dict({'c': 'c'}, **{extension: 'c++' for extension in (
    'cpp cxx c++ cc h H hh hpp hxx h++ C ipp tcc inl inc cppm ixx cu cuh'.split())})
# The text that each file holds: all UTF-8 but these.
TEXT = {name: JAPANESE.encode() if name in ('euc.c', 'sjis.cpp') else data
        for name, data in FILES.items()}


def make_repository(folder):
    work = os.path.join(folder, 'work')
    os.makedirs(work)
    for name, data in FILES.items():
        with open(os.path.join(work, name), 'wb') as f:
            f.write(data)
    env = dict(os.environ, GIT_AUTHOR_NAME='t', GIT_AUTHOR_EMAIL='t@t', GIT_COMMITTER_NAME='t',
               GIT_COMMITTER_EMAIL='t@t', HOME=folder, GIT_CONFIG_NOSYSTEM='1')
    for args in (['init', '-q', '-b', 'main', work], ['-C', work, 'add', '.'],
                 ['-C', work, 'commit', '-qm', 'sources'],
                 ['clone', '-q', '--bare', work, os.path.join(folder, 'repos', 'repo.git')]):
        subprocess.run(['git', *args], check=True, env=env, capture_output=True)


def install_tree(folder, bin_dir):
    """A prefix as the packages lay it out: bin/ and lib/morvel/."""
    os.makedirs(os.path.join(folder, 'prefix', 'bin'))
    os.makedirs(os.path.join(folder, 'prefix', 'lib', 'morvel'))
    os.symlink(os.path.abspath(os.path.join(bin_dir, 'morvel-html5')),
               os.path.join(folder, 'prefix', 'bin', 'morvel-html5'))
    for name in ('cgit-source-filter', 'gitweb-highlight'):
        shutil.copy(os.path.join(ROOT, 'filters', name),
                    os.path.join(folder, 'prefix', 'lib', 'morvel', name))
    return os.path.join(folder, 'prefix')


def configure(folder, prefix, port):
    """cgitrc, gitweb's config and the sheets, made as the README says."""
    www = os.path.join(folder, 'www')
    os.makedirs(os.path.join(www, 'static'))
    os.symlink(CGIT, os.path.join(www, 'cgit.cgi'))
    os.symlink(GITWEB, os.path.join(www, 'gitweb.cgi'))
    shutil.copy('/usr/share/cgit/cgit.css', www)
    for name in ('gitweb.css', 'gitweb.js'):
        shutil.copy(os.path.join('/usr/share/gitweb/static', name), os.path.join(www, 'static'))
    env = dict(os.environ, PATH=os.path.join(prefix, 'bin') + os.pathsep + os.environ['PATH'])
    # The README's commands, run where the sheets are served from.
    for after in ('The sheet for cgit', 'The sheet for gitweb'):
        subprocess.run(['sh', '-c', readme_block(after)], cwd=www, check=True, env=env)
    filters = os.path.join(prefix, 'lib', 'morvel')
    cgitrc = readme_block('In cgitrc').replace('/usr/lib/morvel', filters)
    with open(os.path.join(folder, 'cgitrc'), 'w') as f:
        f.write('cache-size=0\ncss=/cgit.css\nvirtual-root=/cgit.cgi/\n' +
                cgitrc.replace('/srv/www', www) +
                'repo.url=repo\nrepo.path=%s\n' % os.path.join(folder, 'repos', 'repo.git'))
    gitweb = readme_block('In gitweb.conf').replace('/usr/lib/morvel', filters)
    with open(os.path.join(folder, 'gitweb.conf'), 'w') as f:
        f.write('our $projectroot = "%s";\n' % os.path.join(folder, 'repos') + gitweb)
    with open(os.path.join(folder, 'lighttpd.conf'), 'w') as f:
        f.write('''server.document-root = "%s"
server.bind = "127.0.0.1"
server.port = %d
server.modules = ("mod_cgi", "mod_setenv")
server.errorlog = "%s"
cgi.assign = (".cgi" => "")
mimetype.assign = (".css" => "text/css", ".js" => "text/javascript", ".png" => "image/png")
setenv.add-environment = ("CGIT_CONFIG" => "%s", "GITWEB_CONFIG" => "%s")
''' % (www, port, os.path.join(folder, 'error.log'), os.path.join(folder, 'cgitrc'),
       os.path.join(folder, 'gitweb.conf')))


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def fetch(port, path, accept='text/html'):
    request = urllib.request.Request('http://127.0.0.1:%d%s' % (port, path),
                                     headers={'Accept': accept})
    with urllib.request.urlopen(request, timeout=60) as response:
        return response.status, response.headers.get('Content-Type', ''), response.read()


def lines_of(data):
    return data.decode('utf-8').split('\n')[:-1] if data.endswith(b'\n') else \
        data.decode('utf-8').split('\n')


def gitweb_lines_of(data):
    lines = data.split(b'\n')[:-1] if data.endswith(b'\n') else data.split(b'\n')
    out = []
    for line in lines:
        try:
            out.append(line.decode('utf-8'))
        except UnicodeDecodeError:
            out.append(line.decode('latin1'))
    return out


def check_cgit(r, port, name, data):
    status, _, page = fetch(port, '/cgit.cgi/repo/tree/%s' % urllib.parse.quote(name))
    title = 'cgit %s' % name
    r.check(title + ': HTTP 200', status == 200, str(status))
    m = re.search(rb"<td class='lines'><pre><code>(.*?)</code></pre></td>", page, re.S)
    r.check(title + ': the code cell', m is not None, page[-300:].decode(errors='replace'))
    if m is None:
        return
    cell = m.group(1)
    r.check(title + ': no <pre> of ours', b'<pre' not in cell and b'<a ' not in cell)
    lines = cell.split(b'\n')
    if lines and lines[-1] == b'':
        lines.pop()
    want = lines_of(data)
    numbers = len(re.findall(rb"<a id='n\d+' href='#n\d+'>\d+</a>", page))
    r.check(title + ': as many lines as the file and its numbers',
            len(lines) == len(want) == numbers, '%d lines, %d in the file, %d numbers' % (
                len(lines), len(want), numbers))
    bad = unbalanced_lines(lines)
    r.check(title + ': each line balanced', not bad, '; '.join(bad[:3]))
    text = read_marked(cell)[0]
    r.same(title + ': the text is the file', text.rstrip(b'\n'), data.rstrip(b'\n'))
    marked = b'class="keyword"' in cell or b'class="comment"' in cell
    r.check(title + (': marked' if name in CODE else ': nothing marked'),
            marked == (name in CODE))
    # The cell is what the filter's command writes for the file.
    want = run('html5', FILES[name], ['--lines', '--name=' + name]).stdout
    r.same(title + ': the cell is morvel-html5 --lines --name=NAME', cell, want)


def check_gitweb(r, port, name, data, xmllint):
    status, kind, page = fetch(port, '/gitweb.cgi?p=repo.git;a=blob;f=%s;hb=HEAD' %
                               urllib.parse.quote(name), 'application/xhtml+xml')
    title = 'gitweb %s' % name
    r.check(title + ': HTTP 200 as XHTML', status == 200 and 'xhtml' in kind,
            '%d %s' % (status, kind))
    r.check(title + ': no "Reading blob failed"', b'Reading blob failed' not in page)
    if xmllint:
        done = subprocess.run([xmllint, '--noout', '--nonet', '-'], input=page,
                              capture_output=True)
        r.check(title + ': well-formed XML', done.returncode == 0,
                done.stderr.decode(errors='replace')[:300])
    lines = re.findall(rb'<div class="pre"><a id="l\d+" href="[^"]*" class="linenr">\s*\d+</a> '
                       rb'(.*?)</div>\n', page)
    # gitweb hands its highlighter the blob turned into UTF-8 already, a
    # line that is no UTF-8 read as its fallback encoding, latin1.
    want = [line.expandtabs(8) for line in gitweb_lines_of(data)]
    r.check(title + ': one <div class="pre"> a line', len(lines) == len(want),
            '%d for %d' % (len(lines), len(want)))
    # (C1 controls of that reading are U+FFFD spans: the characters back.)
    got = [html.unescape(read_marked(unpicture(line))[0].decode('utf-8')) for line in lines]
    r.same(title + ': each line the file\'s, tabs replaced', got, want)
    marked = any(b'class="keyword"' in line or b'class="comment"' in line for line in lines)
    r.check(title + (': marked' if name in CODE else ': nothing marked'),
            marked == (name in CODE))
    # Each line is the filter's, in the language gitweb names.
    language = GITWEB_LANGUAGE.get(name.rsplit('.', 1)[-1], 'text')
    text = '\n'.join(gitweb_lines_of(data)).encode() + (b'\n' if data.endswith(b'\n') else b'')
    want = run('html5', text, ['--lines', '--replace-tabs=8', '--language=' + language]).stdout
    r.same(title + ': each line morvel-html5\'s, read as ' + language, b'\n'.join(lines),
           want.rstrip(b'\n'))


def main():
    r = Results()
    why = missing()
    if why:
        note_skip(why)
        r.skip('cgit and gitweb', why)
        r.finish()
    xmllint = option('xmllint')
    with tempfile.TemporaryDirectory() as folder:
        make_repository(folder)
        prefix = install_tree(folder, sys.argv[1])
        port = free_port()
        configure(folder, prefix, port)
        server = subprocess.Popen(['lighttpd', '-D', '-f', os.path.join(folder, 'lighttpd.conf')],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            def listening():
                try:
                    socket.create_connection(('127.0.0.1', port), timeout=1).close()
                    return True
                except OSError:
                    return False
            wait_for(listening, step=0.1)
            for name, data in FILES.items():
                check_cgit(r, port, name, TEXT[name])
                check_gitweb(r, port, name, data, xmllint)
            node, playwright, chromium = option('node'), option('playwright'), option('chromium')
            if not (node and playwright and chromium):
                note_skip('node, playwright-core or chromium was not found when configuring',
                          'the hosts in Chromium')
                r.skip('the hosts in Chromium', 'node, playwright-core or chromium not found')
            else:
                script = os.path.join(HERE, 'browser', 'check_hosts.mjs')
                done = subprocess.run([node, script, str(port), playwright, chromium],
                                      capture_output=True, timeout=600)
                sys.stdout.write(done.stdout.decode(errors='replace'))
                r.check('Chromium draws both hosts\' pages with our colours',
                        done.returncode == 0, done.stderr.decode(errors='replace')[-2000:])
        finally:
            server.terminate()
            server.wait(timeout=30)
            with open(os.path.join(folder, 'error.log'), errors='replace') as f:
                log = f.read()
            r.check('no CGI errors in the log', 'error' not in log.lower() or
                    not re.search(r'(?i)\b(died|error)\b.*\.cgi', log), log[-1000:])
    r.finish()


main()
