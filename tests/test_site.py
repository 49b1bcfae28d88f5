"""morvel-site on small trees of our own, run as a user runs it: includes
found in the including file's folder and then in the include path's order; a
name defined in several files resolved by the include graph; C read as C
(a header only C reaches); C++ members and namespaces; a macro; a function's
own names kept from file-scope ones of the same spelling; no link from a
comment, string or header name; file names of every kind; symbolic links in,
out and in a loop; an unreadable file; OUT replaced only whole, kept after a
failure midway and after Ctrl-C; OUT and SOURCE inside each other refused;
the same bytes under -j 1 and -j 8 from another place; every page valid (the
Nu checker) and every link landing on a page and an id that exist; and in
Chromium, from file://, a click on a use landing on its definition's line,
marked as #L marks it.

Usage: test_site.py BIN_DIR [--java=PATH --vnu=JAR] [--node=PATH --playwright=INDEX --chromium=PATH]"""
import html
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.parse

from morvel_test import HERE, Results, bin_dir, note_skip, wait_for

r = Results()
SITE = os.path.join(bin_dir(), 'morvel-site')


def option(name):
    for arg in sys.argv[2:]:
        if arg.startswith('--%s=' % name):
            return arg.split('=', 1)[1]
    return ''


def make_tree(root, files):
    for path, data in files.items():
        full = os.path.join(root, os.fsdecode(path) if isinstance(path, bytes) else path)
        full = os.fsencode(full)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'wb') as f:
            f.write(data)


def run_site(source, out, *args, env=None, preexec=None, prefix=()):
    return subprocess.run([*prefix, SITE, *args, source, out], capture_output=True, env=env,
                          preexec_fn=preexec)


def pages_of(out):
    found = {}
    for folder, _, names in os.walk(out):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, out)] = open(path, 'rb').read()
    return found


def page_text(page):
    return page.decode('utf-8')


def ids_of(text):
    return set(re.findall(r' id="([^"]*)"', text))


def broken_links(out):
    """Every href of every page: a file that exists, and an id on it."""
    broken = []
    ids = {}
    for rel, data in pages_of(out).items():
        if not rel.endswith('.html'):
            continue
        text = page_text(data)
        for href in re.findall(r'href="([^"]*)"', text):
            href = html.unescape(href)
            target, _, fragment = href.partition('#')
            path = os.path.normpath(os.path.join(os.path.dirname(os.path.join(out, rel)),
                                                 os.fsdecode(urllib.parse.unquote_to_bytes(target))))
            if target == '':
                path = os.path.join(out, rel)
            if not path.startswith(os.path.abspath(out)) or not os.path.isfile(path):
                broken.append('%s: %s (no page)' % (rel, href))
                continue
            if fragment:
                if path not in ids:
                    ids[path] = ids_of(open(path, 'rb').read().decode('utf-8'))
                if fragment not in ids[path]:
                    broken.append('%s: %s (no id)' % (rel, href))
    return broken


def links_in(text):
    """(href, text) of each link inside the code of a page."""
    code = text[text.find('<code>'):]
    return [(html.unescape(h), html.unescape(re.sub(r'<[^>]*>', '', t)))
            for h, t in re.findall(r'<a href="([^"]*)">(.*?)</a>', code)]


def link_of(text, word, nth=0):
    found = [h for h, t in links_in(text) if t == word]
    return found[nth] if len(found) > nth else None


def line_number(text, needle, nth=0):
    lines = [i + 1 for i, l in enumerate(source_lines(text)) if needle in l]
    return lines[nth] if len(lines) > nth else None


def source_lines(text):
    """The page's code as text, line by line (the marks and links taken off)."""
    code = text[text.find('<code>') + 6:text.find('</code>')]
    return html.unescape(re.sub(r'<[^>]*>', '', code)).split('\n')


work = tempfile.mkdtemp(prefix='site-')
try:
    # A C tree: includes, the include graph, C as C, locals, a macro.
    c_tree = os.path.join(work, 'c', 'proj')
    make_tree(c_tree, {
        'src/main.c': b'#include "util.h"\n#include <util.h>\n#include <first.h>\n'
                      b'#include "types.h"\n#include <stdio.h>\n'
                      b'/* helper count */ const char *s = "helper";\n'
                      b'int count;\n'
                      b'static int twice(int count) { return count * 2; }\n'
                      b'int main(void) {\n'
                      b'  bool ok = true;\n'
                      b'  struct point p;\n'
                      b'  p.x = MAX(1, 2) + helper() + shared(count) + twice(3);\n'
                      b'  return ok;\n'
                      b'}\n',
        'src/util.h': b'int from_own_folder;\n',
        'src/other.c': b'#include <second.h>\nint use(void) { return shared(1); }\n',
        'include/util.h': b'#define MAX(a, b) ((a) > (b) ? (a) : (b))\nint helper(void);\n',
        'other/util.h': b'int wrong_one;\n',
        'include/first.h': b'static inline int shared(int v) { return v; }\n'
                           b'struct point { int x; };\n',
        'include/second.h': b'static inline int shared(int v) { return v + 1; }\n',
        'src/types.h': b'typedef _Bool bool;\n#define true 1\nint class;\n',
        'lib/helper.c': b'#include <util.h>\nint helper(void) { return 1; }\n'
                        b'#define HELPER_ONLY 2\nstruct helper_own { int x; };\n',
        'lib/user.c': b'int user(void) { return HELPER_ONLY; }\nstruct helper_own *p;\n',
        # types.h: two C files and one C++ file reach it; cxx.h: C++ alone.
        'src/extra.c': b'#include "types.h"\n',
        'src/tool.cpp': b'#include "types.h"\n#include "cxx.h"\n',
        'src/cxx.h': b'class K { int new_member; };\n',
    })
    c_out = os.path.join(work, 'c-site')
    done = run_site(c_tree, c_out, '-I', 'include', '-I', 'other', '-q')
    r.check('a C tree: status 0 and nothing on standard error',
            done.returncode == 0 and done.stderr == b'', done.stderr.decode(errors='replace'))
    main = page_text(open(os.path.join(c_out, 'src', 'main.c.html'), 'rb').read())
    want = {
        '"util.h"': 'util.h.html',                    # the including file's folder first
        '<util.h>': '../include/util.h.html',         # then the include path, in its order
        '<first.h>': '../include/first.h.html',
        'MAX': '../include/util.h.html#L1',
        'helper': '../lib/helper.c.html#L2',          # the definition, not the prototype
        'shared': '../include/first.h.html#L1',       # the one main.c reaches
        'bool': 'types.h.html#L1',                    # C: a name the project defines
        'true': 'types.h.html#L2',
        'point': '../include/first.h.html#L2',
        'x': '../include/first.h.html#L2',            # the only member x
    }
    for word, href in want.items():
        got = link_of(main, word)
        r.check('main.c: %s links to %s' % (word, href), got == href, 'got %r' % got)
    r.check('main.c: <stdio.h>, not in the tree, is not linked', link_of(main, '<stdio.h>') is None)
    user = page_text(open(os.path.join(c_out, 'lib', 'user.c.html'), 'rb').read())
    r.check('a macro and a tag of another .c file are not linked',
            link_of(user, 'HELPER_ONLY') is None and link_of(user, 'helper_own') is None,
            repr(links_in(user)))
    other = page_text(open(os.path.join(c_out, 'src', 'other.c.html'), 'rb').read())
    r.check('other.c: shared links to the header it reaches',
            link_of(other, 'shared') == '../include/second.h.html#L1', repr(link_of(other, 'shared')))
    # A parameter named as a global: its own declaration, never the global's.
    counts = [h for h, t in links_in(main) if t == 'count']
    r.check('main.c: a parameter named as a global links to its own line, the global\'s use '
            'to the global',
            len(counts) == 3 and counts[0].endswith('#n-count') and counts[1:] == ['#L8', '#L7'],
            repr(counts))
    # Nothing inside comments and strings is linked.
    in_text = [t for t in re.findall(r'<(?:em|span) class="(?:comment|string)">(.*?)</(?:em|span)>', main)
               if 'helper' in t]
    r.check('main.c: no link inside a comment or a string',
            len(in_text) == 2 and not any('<a' in t for t in in_text), repr(in_text))
    types = page_text(open(os.path.join(c_out, 'src', 'types.h.html'), 'rb').read())
    r.check('a header that more C files reach than C++ ones is read as C: class is a name there',
            '<strong class="keyword">class</strong>' not in types and 'class' in source_lines(types)[2])
    cxx = page_text(open(os.path.join(c_out, 'src', 'cxx.h.html'), 'rb').read())
    r.check('a header that only C++ reaches is read as C++',
            '<strong class="keyword">class</strong>' in cxx, cxx[-400:])
    # The entries: the name's definitions and references.
    entry = [p for p in pages_of(c_out) if p.startswith('_names/')]
    helper_href = link_of(page_text(open(os.path.join(c_out, 'lib', 'helper.c.html'), 'rb').read()),
                          'helper')
    r.check('a definition links to its name\'s entry',
            helper_href and helper_href.startswith('../_names/') and helper_href.endswith('#n-helper'),
            repr(helper_href))
    if helper_href:
        e = page_text(open(os.path.normpath(os.path.join(c_out, 'lib', helper_href.split('#')[0])),
                           'rb').read())
        section = e[e.find('id="n-helper"'):]
        section = section[:section.find('</section>')]
        r.check('the entry lists the definition, the declaration and each reference by file and line',
                'lib/helper.c:2' in section and 'include/util.h:2' in section and
                'src/main.c.html#L12' in section, section)

    # A C++ tree: namespaces, classes, A::f outside its class, members.
    cpp_tree = os.path.join(work, 'cpp', 'proj')
    make_tree(cpp_tree, {
        'box.h': b'namespace shapes {\nclass Box {\npublic:\n  int area() const;\n'
                 b'  int width;\n};\n}\n',
        'box.cpp': b'#include "box.h"\nint shapes::Box::area() const { return width * width; }\n',
        'main.cpp': b'#include "box.h"\nint main() { shapes::Box b; b.width = 2; return b.area(); }\n',
    })
    cpp_out = os.path.join(work, 'cpp-site')
    done = run_site(cpp_tree, cpp_out, '-q')
    r.check('a C++ tree: status 0', done.returncode == 0, done.stderr.decode(errors='replace'))
    cmain = page_text(open(os.path.join(cpp_out, 'main.cpp.html'), 'rb').read())
    for word, href in {'shapes': 'box.h.html#L1', 'Box': 'box.h.html#L2',
                       'width': 'box.h.html#L5'}.items():
        r.check('main.cpp: %s links to %s' % (word, href), link_of(cmain, word) == href,
                repr(link_of(cmain, word)))
    area = link_of(cmain, 'area')
    r.check('main.cpp: b.area() links to a definition of area (the member or Box::area)',
            area in ('box.h.html#L4', 'box.cpp.html#L2') or (area or '').startswith('_names/'),
            repr(area))
    cbox = page_text(open(os.path.join(cpp_out, 'box.cpp.html'), 'rb').read())
    r.check('box.cpp: a member used in Box::area links to the member',
            link_of(cbox, 'width') == 'box.h.html#L5', repr(link_of(cbox, 'width')))

    # A configuration decides #if: each form, an undecidable one, __has_include.
    cfg_tree = os.path.join(work, 'cfg', 'proj')
    make_tree(cfg_tree, {
        'api.h': b'#ifdef CONFIG_FAST\nint run(void);\n#else\n'
                 b'static inline int run(void) { return 0; }\n#endif\n'
                 b'#if IS_ENABLED(CONFIG_MOD) && LEVEL > 2\nint level_high;\n'
                 b'#elif defined(CONFIG_OFF)\nint level_high;\n#else\nint level_high;\n#endif\n'
                 b'#ifndef CONFIG_OFF\nint off_is_off;\n#endif\n'
                 b'#if NOBODY_KNOWS\nint maybe;\n#endif\n'
                 b'#if __has_include("extra.h")\nint has_extra;\n#else\nint has_extra;\n#endif\n',
        'extra.h': b'',
        'percpu.c': b'static DEFINE_PER_CPU(int, hits);\nSYSCALL_DEFINE2(open, int, a, int, b)\n'
                    b'{\n  return a + b;\n}\nint count(void) { return hits + sys_open(1, 2); }\n',
        'run.c': b'#include "api.h"\nint run(void) { return 1; }\n',
        'use.c': b'#include "api.h"\n'
                 b'int use(void) { return run() + level_high + off_is_off + maybe + has_extra; }\n',
    })
    with open(os.path.join(work, 'cfg', 'dot.config'), 'w') as f:
        f.write('CONFIG_FAST=y\nCONFIG_MOD=m\n# CONFIG_OFF is not set\n')
    cfg_out = os.path.join(work, 'cfg-site')
    done = run_site(cfg_tree, cfg_out, '-q', '--config', os.path.join(work, 'cfg', 'dot.config'),
                    '-D', 'LEVEL=3')
    err = done.stderr.decode(errors='replace')
    r.check('a configuration: status 0, and the summary counts the one conditional not decided',
            done.returncode == 0 and '1 conditionals could not be decided' in err, err)
    run_page = page_text(open(os.path.join(cfg_out, 'use.c.html'), 'rb').read())
    for word, href in {'run': 'run.c.html#L2',           # the stub is in a dead #else
                       'level_high': 'api.h.html#L7',    # #if IS_ENABLED(...) && LEVEL > 2
                       'off_is_off': 'api.h.html#L14',   # #ifndef of what .config leaves unset
                       'maybe': 'api.h.html#L17',        # not known: live
                       'has_extra': 'api.h.html#L20'}.items():  # __has_include of a file of the tree
        r.check('with the configuration, %s links to %s' % (word, href),
                link_of(run_page, word) == href,
                repr(links_in(run_page)))
    entry_href = link_of(page_text(open(os.path.join(cfg_out, 'api.h.html'), 'rb').read()), 'run')
    entry = page_text(open(os.path.join(cfg_out, entry_href.split('#')[0]), 'rb').read())
    section = entry[entry.find('id="n-run"'):]
    section = section[:section.find('</section>')]
    r.check('the entry lists the dead definition as left out by the configuration',
            'function (left out by the configuration) <a href="../api.h.html#L4"' in section, section)
    done = run_site(cfg_tree, os.path.join(work, 'nocfg-site'), '-q')
    nocfg = page_text(open(os.path.join(work, 'nocfg-site', 'use.c.html'), 'rb').read())
    r.check('without a configuration, the include graph decides: run links to the header\'s stub',
            link_of(nocfg, 'run') == 'api.h.html#L4' and b'could not be decided' not in done.stderr,
            repr(links_in(nocfg)))
    api_page = page_text(open(os.path.join(cfg_out, 'api.h.html'), 'rb').read())
    dead_lines = re.findall(r'<a id="L(\d+)" href="#L\d+" class="dead"', api_page)
    r.check('the lines left out carry the class dead, the directives that bound them not',
            dead_lines == ['4', '9', '10', '11', '22'], repr(dead_lines))
    r.check('a page with lines left out has the switch; one without a configuration has none',
            'id="live"' in api_page and 'class="dead"' not in open(
                os.path.join(work, 'nocfg-site', 'api.h.html')).read())
    # Definer macros, by the rules file that ships for Linux.
    rules = os.path.join(os.path.dirname(HERE), 'site', 'rules', 'linux.rules')
    done = run_site(cfg_tree, os.path.join(work, 'rules-site'), '-q', '--rules', rules)
    percpu = page_text(open(os.path.join(work, 'rules-site', 'percpu.c.html'), 'rb').read())
    r.check('a rule: DEFINE_PER_CPU(int, hits) defines hits, SYSCALL_DEFINE2(open, ...) sys_open',
            done.returncode == 0 and link_of(percpu, 'hits', 1) == '#L1' and
            link_of(percpu, 'sys_open') == '#L2', repr(links_in(percpu)))
    plain = page_text(open(os.path.join(work, 'nocfg-site', 'percpu.c.html'), 'rb').read())
    r.check('without the rules, hits and sys_open have no definition',
            link_of(plain, 'sys_open') is None and link_of(plain, 'hits') is None,
            repr(links_in(plain)))
    with open(os.path.join(work, 'cfg', 'bad.rules'), 'w') as f:
        f.write('# fine\nDEFINE_X(a) thing a\n')
    done = run_site(cfg_tree, os.path.join(work, 'bad-site'), '-q', '--rules',
                    os.path.join(work, 'cfg', 'bad.rules'))
    r.check('a rule of an unknown kind: status 2, its line named, nothing written',
            done.returncode == 2 and b'bad.rules:2: the kind is' in done.stderr and
            not os.path.exists(os.path.join(work, 'bad-site')), done.stderr.decode(errors='replace'))
    for bad in ([b'not a config line\n'], [b'{"json": 1}\n']):
        path = os.path.join(work, 'cfg', 'bad.config')
        with open(path, 'wb') as f:
            f.writelines(bad)
        done = run_site(cfg_tree, os.path.join(work, 'bad-site'), '-q', '--config', path)
        r.check('a --config that is neither form: status 2, what is wrong, nothing written',
                done.returncode == 2 and b'bad.config:1' in done.stderr and
                not os.path.exists(os.path.join(work, 'bad-site')) and
                not [n for n in os.listdir(work) if n.startswith('.bad-site')],
                done.stderr.decode(errors='replace'))

    # Members through each way of knowing the object's type.
    members_tree = os.path.join(work, 'members', 'proj')
    make_tree(members_tree, {
        'm.c': b'struct inner { int deep; };\n'
               b'struct node { struct node *next; struct inner in; int value; };\n'
               b'struct other { int value; struct inner in; };\n'
               b'typedef struct node node_t;\n'
               b'struct node global_node;\n'
               b'int f(struct node *n, node_t *t, void *v) {\n'
               b'  struct other o;\n'
               b'  o.value = n->value + t->value + global_node.value;\n'
               b'  o.in.deep = n->next->in.deep;\n'
               b'  return ((struct other *)v)->value + container_of(v, struct node, in)->value;\n'
               b'}\n',
    })
    run_site(members_tree, os.path.join(work, 'members-site'), '-q')
    m_page = page_text(open(os.path.join(work, 'members-site', 'm.c.html'), 'rb').read())
    uses = [(t, h) for h, t in links_in(m_page) if t in ('value', 'deep', 'in', 'next')
            and h.startswith('#')]
    want = [('value', '#L3'),   # a local of a struct type: o.value
            ('value', '#L2'),   # a parameter: n->value
            ('value', '#L2'),   # through a typedef: t->value
            ('value', '#L2'),   # a global: global_node.value
            ('in', '#L3'), ('deep', '#L1'),  # a chain: o.in.deep
            ('next', '#L2'), ('in', '#L2'), ('deep', '#L1'),  # n->next->in.deep
            ('value', '#L3'),   # a cast
            ('value', '#L2')]   # container_of's type
    r.check('members link to the member of their object\'s type, each way it is known',
            uses == want, repr(uses))

    # File names of every kind, links, an unreadable file.
    names_tree = os.path.join(work, 'names', 'proj')
    odd = {
        'with space.c': b'int a;\n', 'hash#.c': b'int b;\n', 'what?.c': b'int c;\n',
        '100%.c': b'int d;\n', 'quo"te\'s.c': b'int e;\n', 'caf\u00e9.c'.encode(): b'int f;\n',
        b'bad\xff.c': b'int g;\n', 'index': b'plain text\n', 'index.html': b'<p>not ours\n',
        'Case.c': b'int h;\n', 'case.c': b'int i;\n', '_names/x.c': b'int j;\n',
        '_site.css': b'body{}\n', 'sub/inner.c': b'int k;\n', 'data.bin': b'\x00\x01\x02binary',
        'secret.c': b'int hidden;\n',
    }
    make_tree(names_tree, odd)
    outside = os.path.join(work, 'outside.txt')
    with open(outside, 'w') as f:
        f.write('PASSWORD-LIKE\n')
    os.symlink(outside, os.path.join(names_tree, 'escape.txt'))
    os.symlink('sub/inner.c', os.path.join(names_tree, 'inside.c'))
    os.symlink('sub', os.path.join(names_tree, 'sub-link'))
    os.symlink('loop-b', os.path.join(names_tree, 'loop-a'))
    os.symlink('loop-a', os.path.join(names_tree, 'loop-b'))
    os.chmod(os.path.join(names_tree, 'secret.c'), 0)
    names_out = os.path.join(work, 'names-site')
    # As root, a user namespace of its own: the file's mode holds there too.
    prefix = ('unshare', '--user') if os.geteuid() == 0 else ()
    if prefix and subprocess.run([*prefix, 'true'], capture_output=True).returncode != 0:
        r.missing('user namespaces (unshare --user)', 'an unreadable file, as root')
        os.chmod(os.path.join(names_tree, 'secret.c'), 0o644)
        prefix = None
    done = run_site(names_tree, names_out, '-q', prefix=prefix or ())
    err = done.stderr.decode(errors='replace')
    if prefix is not None:
        r.check('an unreadable file: one warning, status 1, and a last line with the count',
                done.returncode == 1 and err.count('secret.c') == 1 and
                err.rstrip().endswith('1 files or folders could not be read'), err)
    site = pages_of(names_out)
    if prefix is not None:
        r.check('the unreadable file\'s page says so',
                'could not be read' in site.get('secret.c.html', b'').decode(), repr(sorted(site)))
    r.check('nothing from outside the tree is on the site',
            not any(b'PASSWORD-LIKE' in data for data in site.values()))
    root_index = site['index.html'].decode()
    r.check('a link outside, and a loop, are listed as not followed',
            root_index.count('link not followed') == 3, root_index)
    r.check('a link inside the tree is shown as a link to its target\'s page',
            'link to <a href="sub/inner.c.html">' in root_index and
            'link to <a href="sub/index.html">' in root_index, root_index)
    r.check('a binary file is listed and not drawn',
            '<td>data.bin</td>' in root_index and not any(p.startswith('data.bin') for p in site))
    for name in odd:
        shown = (name.decode('utf-8', 'replace') if isinstance(name, bytes) else name)
        if isinstance(name, bytes) and b'\xff' in name:
            shown = 'bad\\xFF.c'
        if shown == 'data.bin' or shown.startswith(('_names/', 'sub/')):
            continue
        r.check('%r is listed, readably, and its page exists' % shown,
                '>' + html.escape(shown, quote=False).replace('"', '&quot;') + '</a>' in root_index,
                shown)
    pages = sorted(p for p in site if not p.startswith('_names/') and p.count('/') == 0)
    r.check('every file has a page of its own: index and index.html beside the folder\'s index, '
            'Case.c beside case.c, _site.css beside the sheet',
            {'index~2.html', 'index.html.html', 'Case.c.html', 'case.c~2.html',
             '_site.css.html', '_site.css', 'index.html'} <= set(pages), repr(pages))
    r.check('a folder named _names keeps its files apart from the entries',
            any(p.startswith('_names~2/') for p in site), repr(sorted(site)[:40]))

    # OUT: refusals, replacement, a failure midway, Ctrl-C.
    for what, source, out in [('OUT equal to SOURCE', c_tree, c_tree),
                              ('OUT inside SOURCE', c_tree, os.path.join(c_tree, 'site')),
                              ('SOURCE inside OUT', c_tree, os.path.join(work, 'c'))]:
        before = sorted(os.walk(os.path.join(work, 'c')))
        done = run_site(source, out, '-q')
        r.check('%s is refused with status 2, nothing written' % what,
                done.returncode == 2 and sorted(os.walk(os.path.join(work, 'c'))) == before,
                done.stderr.decode(errors='replace'))

    def leftovers():
        return [n for n in os.listdir(work) if n.startswith('.c-site.')]

    old = pages_of(c_out)
    big = os.path.join(work, 'big', 'proj')
    make_tree(big, {'f%04d.c' % i: b'int f%d(void) { return %d; }\n' % (i, i) * 40
                    for i in range(400)})
    make_tree(big, {'huge.c': b''.join(b'int huge_%d;\n' % i for i in range(20000))})
    done = subprocess.run(['sh', '-c', 'ulimit -f 64; exec "$@"', 'sh', SITE, '-q', big, c_out],
                          capture_output=True)
    r.check('a write that fails midway: status 1, the old OUT as it was, no folder left',
            done.returncode == 1 and pages_of(c_out) == old and not leftovers(),
            '%d %s %r' % (done.returncode, done.stderr.decode(errors='replace')[-300:], leftovers()))
    proc = subprocess.Popen([SITE, '-q', '-j', '1', big, c_out], stderr=subprocess.PIPE)
    started = wait_for(lambda: leftovers() or proc.poll() is not None)
    if proc.poll() is None:
        proc.send_signal(signal.SIGINT)
    proc.wait()
    r.check('Ctrl-C: the run ends by the signal, the old OUT as it was, no folder left',
            proc.returncode == -signal.SIGINT and pages_of(c_out) == old and not leftovers(),
            '%r %r' % (proc.returncode, leftovers()))
    done = run_site(big, c_out, '-q')
    r.check('an existing OUT is replaced as a whole',
            done.returncode == 0 and 'f0001.c.html' in os.listdir(c_out) and
            not os.path.exists(os.path.join(c_out, 'src')) and not leftovers())

    # The same bytes whatever -j and wherever the tree and OUT lie.
    moved = os.path.join(work, 'elsewhere', 'deeper', 'proj')
    shutil.copytree(c_tree, moved)
    one = os.path.join(work, 'j1')
    eight = os.path.join(work, 'elsewhere', 'j8')
    run_site(c_tree, one, '-q', '-j', '1', '-I', 'include', '-I', 'other')
    run_site(moved, eight, '-q', '-j', '8', '-I', 'include', '-I', 'other')
    a, b = pages_of(one), pages_of(eight)
    r.check('the same bytes under -j 1 and -j 8, from another place',
            a == b and len(a) > 10, sorted(set(a) ^ set(b)) or
            [k for k in a if a[k] != b.get(k)][:3])

    # Every link lands; every page valid.
    for out in (one, cpp_out, names_out):
        broken = broken_links(out)
        r.check('every link of %s lands on a page and an id' % os.path.basename(out),
                not broken, '\n'.join(broken[:10]))
    java, vnu = option('java'), option('vnu')
    if java and vnu:
        every = [os.path.join(root, n) for out in (one, cpp_out, names_out)
                 for root, _, names in os.walk(out) for n in names]
        done = subprocess.run([java, '-jar', vnu, '--also-check-css', '--format', 'json',
                               *[p for p in every if p.endswith(('.html', '.css'))]],
                              capture_output=True)
        messages = json.loads(done.stderr or done.stdout or b'{"messages":[]}')['messages']
        bad = [m for m in messages if m.get('type') == 'error' or m.get('subType') == 'warning']
        r.check('every page and the sheet valid (the Nu checker)', not bad,
                '\n'.join('%s: %s' % (m.get('url'), m.get('message')) for m in bad[:10]))
    else:
        r.missing('java and vnu.jar', 'the pages checked by the Nu checker')

    # In Chromium: a click on a use lands on its definition's line, marked.
    node, playwright, chromium = option('node'), option('playwright'), option('chromium')
    if node and playwright and chromium:
        script = os.path.join(HERE, 'browser', 'check_site.mjs')
        done = subprocess.run([node, script, playwright, chromium,
                               os.path.join(one, 'src', 'main.c.html'), 'MAX',
                               os.path.join(one, 'include', 'util.h.html'), '1'],
                              capture_output=True, text=True)
        r.check('Chromium, from file://: a click on MAX lands on util.h line 1, its band drawn',
                done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:])
        count_entry = [h for h, t in links_in(page_text(open(os.path.join(one, 'src', 'main.c.html'),
                                                             'rb').read())) if t == 'count'][0]
        entry_url = urllib.parse.urljoin('file://' + os.path.join(one, 'src', 'main.c.html'),
                                         count_entry)
        done = subprocess.run([node, os.path.join(HERE, 'browser', 'check_search.mjs'), playwright,
                               chromium, os.path.join(one, 'lib', 'helper.c.html'), 'COU', 'count',
                               entry_url, 'src/ma', 'src/main.c',
                               'file://' + os.path.join(one, 'src', 'main.c.html')],
                              capture_output=True, text=True)
        r.check('Chromium, from file://: the search finds a name and a path, each opened by a click',
                done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:])
        done = subprocess.run([node, os.path.join(HERE, 'browser', 'check_dead.mjs'), playwright,
                               chromium, os.path.join(cfg_out, 'api.h.html'), '4', '2'],
                              capture_output=True, text=True)
        r.check('Chromium: a line left out drawn paler than a live one, as live after the switch',
                done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:])
    else:
        r.missing('node, playwright-core and chromium', 'the click in Chromium')
finally:
    subprocess.run(['chmod', '-R', 'u+rwX', work], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)
r.finish()
