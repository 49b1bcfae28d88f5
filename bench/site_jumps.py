"""How many of morvel-site's links land where the compiler's do.

A kernel tree built with clang (make LLVM=1 defconfig, then some folders)
gives the truth: clang's own indexer (c-index-test -index-file, in Debian's
clang) run on each built translation unit with the flags of its .o.cmd file
names each reference's place and the place of the definition it means. For
every reference clang reports in the .c file itself, written there (not from
a macro's expansion), the site's link at that place is read from the file's
page and compared, per kind of name: the same file and line, or not.

Usage: site_jumps.py KERNEL_BUILD SITE [FOLDER...]   (FOLDER: the sample, inside the tree)
A tree with no .o.cmd files (a C++ project): FLAGS in the environment are
the flags of every .c, .cc and .cpp file under the FOLDERs, from the tree.
Prints a table in Markdown, and the commonest misses of each kind."""
import collections
import html
import multiprocessing
import os
import re
import shlex
import subprocess
import sys

TREE, SITE = sys.argv[1], sys.argv[2]
FOLDERS = sys.argv[3:] or ['kernel', 'mm']
KINDS = {'function': 'functions', 'struct': 'tags', 'union': 'tags', 'enum': 'tags',
         'typedef': 'typedefs', 'enumerator': 'enumerators', 'field': 'members',
         'variable': 'variables', 'C++ class': 'tags', 'type alias': 'typedefs',
         'namespace': 'namespaces', 'C++ instance method': 'methods',
         'C++ static method': 'methods', 'C++ constructor': 'methods',
         'C++ class template': 'tags', 'function template': 'functions'}
GROUPS = ('functions', 'tags', 'typedefs', 'enumerators', 'variables', 'members', 'methods',
          'namespaces')


def units():
    if 'FLAGS' in os.environ:
        for folder in FOLDERS:
            for root, _, names in os.walk(os.path.join(TREE, folder)):
                for name in sorted(names):
                    if name.endswith(('.c', '.cc', '.cpp')):
                        yield (os.path.relpath(os.path.join(root, name), TREE),
                               shlex.split(os.environ['FLAGS']))
        return
    for folder in FOLDERS:
        for root, _, names in os.walk(os.path.join(TREE, folder)):
            for name in names:
                if not (name.startswith('.') and name.endswith('.o.cmd')):
                    continue
                with open(os.path.join(root, name), errors='replace') as f:
                    first = f.readline()
                m = re.match(r'(?:saved)?cmd_\S+ := (.*)', first.strip())
                if not m:
                    continue
                args = shlex.split(m.group(1))
                sources = [a for a in args if a.endswith('.c')]
                if not args or 'clang' not in args[0] or len(sources) != 1:
                    continue
                flags, skip = [], False
                for a in args[1:]:
                    if skip:
                        skip = False
                        continue
                    if a in ('-o', '-MF'):
                        skip = True
                        continue
                    if a == '-c' or a.startswith('-Wp,') or a == sources[0]:
                        continue
                    flags.append(a)
                yield sources[0], flags


LOC = re.compile(r'\| loc: (?:(\S+):)?(\d+):(\d+) ')


def index(unit):
    source, flags = unit
    done = subprocess.run(['c-index-test', '-index-file', source, *flags], cwd=TREE,
                          capture_output=True, text=True, errors='replace')
    definitions, references = [], []
    for line in done.stdout.splitlines():
        if line.startswith('[indexDeclaration]') and '| isDef: 1' in line:
            usr = re.search(r'\| USR: (\S+) ', line)
            loc = LOC.search(line)
            if usr and loc:
                path = os.path.normpath(loc.group(1) or source)
                # Only what the tree defines: not the system's headers.
                if not path.startswith(('/', '..')):
                    definitions.append((usr.group(1), path, int(loc.group(2))))
        elif line.startswith('[indexEntityReference]'):
            loc = LOC.search(line)
            kind = re.match(r'\[indexEntityReference\]: kind: ([^|]+?) \|', line)
            name = re.search(r'\| name: (\S+) \|', line)
            usr = re.search(r'\| USR: (\S+) ', line)
            if loc and not loc.group(1) and kind and name and usr:
                references.append((kind.group(1), name.group(1), usr.group(1),
                                   int(loc.group(2)), int(loc.group(3))))
    return os.path.normpath(source), definitions, references


def page_links(source):
    """(line, byte column) -> (href, text) for each link in a file's page."""
    path = os.path.join(SITE, source + '.html')
    try:
        text = open(path, encoding='utf-8').read()
    except OSError:
        return None
    code = text[text.find('<code>') + 6:text.rfind('</code>')]
    links = {}
    line, col = 1, 1
    href = None
    start = None
    link_text = ''
    for token in re.finditer(r'<[^>]*>|&[a-z]+;|[^<&]', code):
        t = token.group(0)
        if t.startswith('<'):
            m = re.match(r'<a href="([^"]*)">', t)
            if m:
                href, start, link_text = html.unescape(m.group(1)), (line, col), ''
            elif t == '</a>' and href is not None:
                links[start] = (href, link_text)
                href = None
            continue
        ch = html.unescape(t)
        if href is not None:
            link_text += ch
        if ch == '\n':
            line, col = line + 1, 1
        else:
            col += len(ch.encode('utf-8'))
    return links


def target_of(source, href):
    """The file and line a link names, or None (an entry, a local)."""
    if '/_names/' in '/' + href or href.startswith('_names/'):
        return 'entry'
    page, _, fragment = href.partition('#')
    if not fragment.startswith('L'):
        return None
    path = os.path.normpath(os.path.join(os.path.dirname(source), page)) if page else source
    if path.endswith('.html'):
        path = path[:-5]
    return path, int(fragment[1:])


def main():
    jobs = list(units())
    with multiprocessing.Pool() as pool:
        results = pool.map(index, jobs, chunksize=4)
    where = collections.defaultdict(set)
    for _, definitions, _ in results:
        for usr, path, line in definitions:
            where[usr].add((path, line))
    tally = collections.defaultdict(collections.Counter)
    misses = collections.defaultdict(collections.Counter)
    for source, _, references in results:
        links = page_links(source)
        if links is None:
            continue
        lines = open(os.path.join(TREE, source), 'rb').read().split(b'\n')
        for kind, name, usr, line, col in references:
            group = KINDS.get(kind)
            if group is None or usr not in where:
                continue
            # Written at its place, not from a macro's expansion.
            spelled = lines[line - 1][col - 1:col - 1 + len(name)] if line <= len(lines) else b''
            if spelled != name.encode():
                tally[group]['in a macro'] += 1
                continue
            tally[group]['references'] += 1
            link = links.get((line, col))
            if link is None:
                tally[group]['no link'] += 1
                misses[group]['%s: no link' % name] += 1
                continue
            target = target_of(source, link[0])
            if target == 'entry':
                tally[group]['entry'] += 1
                misses[group]['%s: entry' % name] += 1
            elif target in where[usr]:
                tally[group]['landed'] += 1
            else:
                tally[group]['elsewhere'] += 1
                misses[group]['%s: %s' % (name, link[0])] += 1
    print('%d translation units, %d indexed' % (len(jobs), sum(1 for r in results if r[2])))
    print('| kind | references | same file and line | entry | elsewhere | no link | in a macro (left out) |')
    print('|---|---|---|---|---|---|---|')
    for group in GROUPS:
        t = tally[group]
        if not t['references']:
            continue
        n = t['references'] or 1
        print('| %s | %d | %.1f%% | %.1f%% | %.1f%% | %.1f%% | %d |' % (
            group, t['references'], 100 * t['landed'] / n, 100 * t['entry'] / n,
            100 * t['elsewhere'] / n, 100 * t['no link'] / n, t['in a macro']))
    for group in GROUPS:
        if not tally[group]['references']:
            continue
        print('%s, commonest misses: %s' % (group, ', '.join(
            '%s (%d)' % m for m in misses[group].most_common(int(os.environ.get('MISSES', '8'))))))


if __name__ == '__main__':
    main()
