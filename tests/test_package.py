"""The packages that cpack makes, checked as a user would use them, on copies
in a temporary folder of this build; nothing is installed. Natively: the
Debian package's listing and control fields, its programs extracted and
converting the sample to the build's page, lintian's verdict, and the source
tarball unpacked, built with the README's first command and giving the same
page and the same Debian package, byte for byte. On the Windows build: the
zip's listing, and a program from it run under the emulator.
Usage: test_package.py BIN_DIR CPACK BUILD_DIR SOURCE_DIR VERSION"""
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from morvel_test import EMULATOR, PROGRAMS, Results, WINDOWS, run, run_argv

cpack, build_dir, source_dir, version = sys.argv[2:6]
r = Results()


def source_date_epoch(tree=source_dir):
    """As the README sets it: the last commit's time, or outside git the newest file's."""
    return subprocess.run([sys.executable, os.path.join(tree, 'packaging', 'source_date.py')],
                          capture_output=True, text=True, check=True).stdout.strip()


ENV = dict(os.environ, SOURCE_DATE_EPOCH=source_date_epoch())


def make(out, *args, build=build_dir, count=1):
    """Runs cpack in a build folder, writing into out; gives the one package
    made, or the list of the count made."""
    done = subprocess.run([cpack, '-B', out, *args], cwd=build, env=ENV, capture_output=True,
                          text=True, timeout=600)
    made = sorted(f for f in os.listdir(out) if os.path.isfile(os.path.join(out, f))) if \
        os.path.isdir(out) else []
    if count is None:
        count = len(made) or 1
    r.check('cpack %s in %s' % (' '.join(args), os.path.basename(build)),
            done.returncode == 0 and len(made) == count, done.stdout[-500:] + done.stderr[-500:])
    if len(made) != count:
        return None
    return os.path.join(out, made[0]) if count == 1 else [os.path.join(out, f) for f in made]


def read(path):
    with open(path, 'rb') as f:
        return f.read()


with open(os.path.join(source_dir, 'docs', 'sample.cpp'), 'rb') as f:
    SAMPLE = f.read()
# The sample of the README's first command, named as it names it.
UTF8_SAMPLE = 'docs/sample.utf8.cpp'
work = tempfile.mkdtemp(prefix='packages-', dir=build_dir)
debs = None
try:
    if WINDOWS:
        # The programs as linked carry no link time: the PE header's time
        # stamp is 0, whatever strips or packs them later.
        stamps = {}
        for name in PROGRAMS:
            exe = read(os.path.join(build_dir, 'morvel-%s.exe' % name))
            header = int.from_bytes(exe[0x3c:0x40], 'little')
            stamps[name] = int.from_bytes(exe[header + 8:header + 12], 'little')
        r.check('the .exe files carry no link time', not any(stamps.values()), repr(stamps))
        zip_path = make(os.path.join(work, 'zip'), '-G', 'ZIP')
        # A second build of the same source makes the same zip: no link time
        # in the .exe files, no file time but SOURCE_DATE_EPOCH.
        again_build = os.path.join(work, 'build-again')
        configured = subprocess.run(
            [os.path.join(os.path.dirname(cpack), 'cmake'), '-S', source_dir, '-B', again_build,
             '-DCMAKE_TOOLCHAIN_FILE=' + os.path.join(source_dir, 'cmake',
                                                      'mingw-w64-x86_64.cmake'),
             '-DBUILD_TESTING=OFF'], capture_output=True, text=True, timeout=600)
        built = configured.returncode == 0 and subprocess.run(
            [os.path.join(os.path.dirname(cpack), 'cmake'), '--build', again_build, '--parallel'],
            capture_output=True, timeout=1200).returncode == 0
        r.check('a second Windows build', built, configured.stdout[-300:] + configured.stderr[-300:])
        zip_again = make(os.path.join(work, 'zip-again'), '-G', 'ZIP', build=again_build) \
            if built else None
        if zip_path and zip_again:
            r.check('a second build makes the same zip, byte for byte',
                    read(zip_path) == read(zip_again))
        if zip_path:
            top = 'morvel-%s-win64/' % version
            r.check('zip name', os.path.basename(zip_path) == 'morvel-%s-win64.zip' % version,
                    zip_path)
            with zipfile.ZipFile(zip_path) as z:
                names = set(z.namelist())
                want = {top + 'bin/morvel-%s.exe' % n for n in PROGRAMS}
                want |= {top + 'share/doc/morvel/morvel-%s.txt' % n for n in PROGRAMS}
                want |= {top + 'share/doc/morvel/README.md', top + 'share/doc/morvel/LICENSE'}
                want |= {top + 'bin/libmorvel.dll', top + 'lib/libmorvel.dll.a',
                         top + 'lib/libmorvel.a', top + 'include/morvel.h'}
                r.check('zip holds the programs, the library (DLL, import and static library, '
                        'header), the man pages as text, the README and the licence',
                        want <= names, 'missing %s' % sorted(want - names))
                r.check('zip leaves out the filters for cgit and gitweb',
                        not any('/lib/morvel/' in n for n in names), repr(sorted(names)))
                text = z.read(top + 'share/doc/morvel/morvel-html5.txt') \
                    if top + 'share/doc/morvel/morvel-html5.txt' in names else b''
                r.check('a man page as text reads without man', b'EXIT STATUS' in text and
                        b'\x08' not in text and b'\x1b' not in text)
                z.extractall(os.path.join(work, 'unzipped'))
            exe = os.path.join(work, 'unzipped', top, 'bin', 'morvel-xhtml10.exe')
            if os.path.isfile(exe):
                done = run_argv([*EMULATOR, exe], input=SAMPLE, capture_output=True,
                                      timeout=120)
                r.same('a program from the zip writes the build\'s page', done.stdout,
                       run('xhtml10', SAMPLE).stdout)
        r.finish()

    # The Debian package.
    if not shutil.which('dpkg-deb'):
        r.missing('dpkg-deb', 'Debian package')
    else:
        # python3-morvel where Debian's Python and its headers are here.
        python_here = os.path.exists('/usr/bin/python3') and subprocess.run(
            ['/usr/bin/python3', '-c', 'import sysconfig, os, sys; sys.exit(not os.path.exists('
             'os.path.join(sysconfig.get_paths()["include"], "Python.h")))']).returncode == 0
        names = ['libmorvel-dev', 'libmorvel1', 'morvel'] + (['python3-morvel'] if python_here else [])
        debs = make(os.path.join(work, 'deb'), '-G', 'DEB', count=len(names))
        by_name = {os.path.basename(d).split('_')[0]: d for d in debs or []}
        deb = by_name.get('morvel')
        r.check('the packages: ' + ', '.join(names), sorted(by_name) == names, repr(sorted(by_name)))
        if not python_here:
            r.missing('python3-dev', 'python3-morvel')
        if deb:
            arch = subprocess.run(['dpkg-deb', '-f', deb, 'Architecture'], capture_output=True,
                                  text=True).stdout.strip()
            r.check('deb name', os.path.basename(deb) == 'morvel_%s_%s.deb' % (version, arch),
                    deb)
            listing = subprocess.run(['dpkg-deb', '-c', deb], capture_output=True,
                                     text=True).stdout
            files = set(re.findall(r' \./(\S+)$', listing, re.M))
            want = {'usr/bin/morvel-' + n for n in PROGRAMS}
            want |= {'usr/share/man/man1/morvel-%s.1.gz' % n for n in PROGRAMS}
            want |= {'usr/share/doc/morvel/copyright', 'usr/share/doc/morvel/changelog.gz'}
            want |= {'usr/lib/morvel/cgit-source-filter', 'usr/lib/morvel/gitweb-highlight'}
            want |= {'usr/bin/morvel-site', 'usr/share/man/man1/morvel-site.1.gz'}
            r.check('deb holds five programs and morvel-site, their gzipped man pages, '
                    'copyright, changelog and the filters for cgit and gitweb',
                    want <= files, 'missing %s' % sorted(want - files))
            fields = {}
            for field in ('Package', 'Version', 'Section', 'Priority', 'Maintainer',
                          'Description', 'Depends', 'Homepage'):
                fields[field] = subprocess.run(['dpkg-deb', '-f', deb, field],
                                               capture_output=True, text=True).stdout.strip()
            synopsis, _, paragraph = fields['Description'].partition('\n')
            r.check('deb control fields', fields['Package'] == 'morvel' and
                    fields['Version'] == version and fields['Section'] == 'text' and
                    fields['Priority'] == 'optional' and '@' in fields['Maintainer'] and
                    synopsis and len(paragraph.split()) > 20 and fields['Homepage'] == '',
                    repr(fields))
            r.check('deb Depends computed from the programs', 'libc6' in fields['Depends'],
                    fields['Depends'])

            root = os.path.join(work, 'deb-root')
            subprocess.run(['dpkg-deb', '-x', deb, root], check=True)
            for name in PROGRAMS:
                program = os.path.join(root, 'usr', 'bin', 'morvel-' + name)
                if os.path.isfile(program):
                    done = subprocess.run([program], input=SAMPLE, capture_output=True,
                                          timeout=60)
                    r.same(name + ' from the deb writes the build\'s page', done.stdout,
                           run(name, SAMPLE).stdout)
            # The filters find the program from their own place in the package.
            filter_path = os.path.join(root, 'usr', 'lib', 'morvel', 'cgit-source-filter')
            if os.path.isfile(filter_path):
                done = subprocess.run([filter_path, 'x.c'], input=b'int new;\n',
                                      capture_output=True, timeout=60,
                                      env=dict(os.environ, PATH='/nonexistent'))
                r.same('the deb\'s cgit filter runs the deb\'s morvel-html5', done.stdout,
                       b'<strong class="keyword">int</strong> new;\n')

            # The hardening of Debian's packages: a stack protector, fortified
            # calls, relocations read-only and bound at start-up, a PIE.
            for name in PROGRAMS:
                program = os.path.join(root, 'usr', 'bin', 'morvel-' + name)
                if not os.path.isfile(program) or not shutil.which('readelf'):
                    continue
                dynamic = subprocess.run(['readelf', '-W', '--dyn-syms', '-d', '-l', program],
                                         capture_output=True, text=True).stdout
                lacking = [what for what, mark in (
                    ('stack protector', '__stack_chk_fail'), ('fortified calls', '_chk@'),
                    ('RELRO', 'GNU_RELRO'), ('BIND_NOW', 'BIND_NOW'), ('PIE', 'PIE'))
                    if mark not in dynamic]
                r.check(name + ' from the deb is hardened', not lacking, 'no ' + ', '.join(lacking))

            # The library's packages.
            def listing_of(package):
                out = subprocess.run(['dpkg-deb', '-c', package], capture_output=True,
                                     text=True).stdout
                return set(re.findall(r' \./(\S+?)(?: -> \S+)?$', out, re.M))

            def control_of(package, field):
                return subprocess.run(['dpkg-deb', '-f', package, field], capture_output=True,
                                      text=True).stdout.strip()
            library = by_name.get('libmorvel1')
            development = by_name.get('libmorvel-dev')
            if library:
                files = listing_of(library)
                r.check('libmorvel1 holds the shared library under its soname, copyright and '
                        'changelog, nothing more',
                        {f.rsplit('/', 1)[-1] for f in files if not f.endswith('/')} ==
                        {'libmorvel.so.1', 'libmorvel.so.1.0.0', 'copyright', 'changelog.gz'},
                        repr(sorted(files)))
                scripts = subprocess.run(['dpkg-deb', '-I', library], capture_output=True,
                                         text=True).stdout
                r.check('libmorvel1 runs ldconfig by trigger, no maintainer script, with shlibs',
                        'triggers' in scripts and 'shlibs' in scripts and
                        'postinst' not in scripts and 'postrm' not in scripts, scripts)
                r.check('libmorvel1 control fields', control_of(library, 'Section') == 'libs' and
                        control_of(library, 'Description').startswith('library'),
                        control_of(library, 'Description')[:80])
            if development:
                files = listing_of(development)
                names = {f.rsplit('/', 1)[-1] for f in files if not f.endswith('/')}
                r.check('libmorvel-dev holds the header, the .so link, the static library, '
                        'morvel.pc and the CMake package',
                        {'morvel.h', 'libmorvel.so', 'libmorvel.a', 'morvel.pc', 'morvelConfig.cmake',
                         'morvelConfigVersion.cmake', 'morvel-targets.cmake'} <= names,
                        repr(sorted(names)))
                r.check('libmorvel-dev needs this libmorvel1',
                        control_of(development, 'Depends') == 'libmorvel1 (= %s)' % version,
                        control_of(development, 'Depends'))

            binding = by_name.get('python3-morvel')
            if binding and library:
                files = listing_of(binding)
                r.check('python3-morvel holds the package, its extension and its entry points',
                        {'usr/lib/python3/dist-packages/morvel/__init__.py',
                         'usr/lib/python3/dist-packages/morvel/lexer.py',
                         'usr/lib/python3/dist-packages/morvel-%s.dist-info/entry_points.txt' % version}
                        <= files and any('_morvel.cpython' in f for f in files), repr(sorted(files)))
                r.check('python3-morvel needs libmorvel1 and Python',
                        'libmorvel1' in control_of(binding, 'Depends') and
                        'python3 (' in control_of(binding, 'Depends'), control_of(binding, 'Depends'))
                root = os.path.join(work, 'python-root')
                for package in (library, binding):
                    subprocess.run(['dpkg-deb', '-x', package, root], check=True)
                lib = os.path.dirname(next(os.path.join(d, f) for d, _, fs in os.walk(root)
                                           for f in fs if f == 'libmorvel.so.1'))
                done = subprocess.run(
                    ['/usr/bin/python3', '-c', 'import sys, morvel; from pygments.lexers import '
                     'get_lexer_by_name; get_lexer_by_name("morvel-cpp"); '
                     'sys.stdout.write(morvel.highlight(sys.stdin.read(), fragment=True))'],
                    input=SAMPLE.decode('utf-8', 'replace'), capture_output=True, text=True,
                    env=dict(os.environ, PYTHONPATH=os.path.join(root, 'usr/lib/python3/dist-packages'),
                             LD_LIBRARY_PATH=lib, PYTHONDONTWRITEBYTECODE='1'))
                r.same('python3-morvel with libmorvel1 writes morvel-html5\'s fragment, its lexer '
                       'found by Pygments', done.stdout.encode('utf-8'),
                       run('html5', SAMPLE.decode('utf-8', 'replace').encode('utf-8'),
                           ['--fragment']).stdout)

            if shutil.which('lintian'):
                done = subprocess.run(['lintian', '--allow-root', *debs], capture_output=True,
                                      text=True, timeout=600)
                said = [line for line in done.stdout.splitlines() if line[:2] in ('E:', 'W:')]
                r.check('lintian reports no error or warning on the packages', not said and
                        'lintian' not in done.stderr.lower().replace('running with', ''),
                        '\n'.join(said) + done.stderr[-300:])
            else:
                r.missing('lintian', 'lintian')

    # The source tarball, twice: once from this tree, once from itself unpacked.
    tarball = make(os.path.join(work, 'source'), '--config', 'CPackSourceConfig.cmake')
    # A folder whose name holds characters that mean something in a regular
    # expression, as a user's may: the tarball made there must still leave out
    # git and the build folders.
    unpack_to = os.path.join(work, 'un.packed+(1)')
    if tarball:
        r.check('tarball name', os.path.basename(tarball) == 'morvel-%s.tar.gz' % version,
                tarball)
        with tarfile.open(tarball) as t:
            names = t.getnames()
            t.extractall(unpack_to, filter='data') \
                if hasattr(tarfile, 'data_filter') else t.extractall(unpack_to)
        top = 'morvel-%s/' % version
        unwanted = [n for n in names if re.search(r'(^|/)(\.git|build[^/]*|node_modules)(/|$)',
                                                  n[len(top):])]
        r.check('tarball holds nothing of git, build folders or node_modules', not unwanted,
                repr(unwanted[:5]))
        for needed in ('CMakeLists.txt', 'README.md', 'tests/run_all.sh', '.ci/run',
                       'tests/browser/package-lock.json', 'docs/sample.cpp'):
            r.check('tarball holds ' + needed, top + needed in names)

        unpacked = os.path.join(unpack_to, 'morvel-' + version)
        with open(os.path.join(source_dir, 'README.md'), encoding='utf-8') as f:
            first = re.search(r'```sh\n(cmake -S \. -B build .*?)\n```', f.read(), re.S).group(1)
        done = subprocess.run(['sh', '-c', first], cwd=unpacked, capture_output=True, text=True,
                              timeout=1200)
        r.check("the README's first command in the unpacked tarball", done.returncode == 0,
                done.stdout[-400:] + done.stderr[-400:])
        page = os.path.join(unpacked, 'build', 'sample.html')
        if os.path.isfile(page):
            r.same('the unpacked tarball converts the sample to the same page', read(page),
                   run('html5', args=[UTF8_SAMPLE], cwd=source_dir).stdout)
            r.check('outside git the packages take the newest file\'s time',
                    int(source_date_epoch(unpacked)) > 1e9, source_date_epoch(unpacked))
            # The tarball's own tests run in that build: the groups that
            # hold its pages to the expected ones, whose files the tarball
            # must hold (the whole suite runs on this tree).
            ctest = os.path.join(os.path.dirname(cpack), 'ctest')
            done = subprocess.run([ctest, '--output-on-failure', '-R',
                                   '^(pages|scanner|command|lines|fuzz_seeds)$'],
                                  cwd=os.path.join(unpacked, 'build'), capture_output=True,
                                  text=True, timeout=3000, env=dict(os.environ, CI=''))
            r.check("the tarball's own tests pass", done.returncode == 0 and
                    '100% tests passed, 0 tests failed out of 5' in done.stdout,
                    done.stdout[-600:] + done.stderr[-400:])
            # What a user's checkout holds besides the source must stay out:
            # git, build folders, and what pip leaves in python/.
            for junk in ('.git/HEAD', 'build-other/HEAD',
                         'python/build/lib.linux-x86_64-3.11/morvel/_morvel.so',
                         'python/build/temp.linux-x86_64-3.11/morvel/_morvel.o',
                         'python/morvel.egg-info/PKG-INFO', 'python/morvel/__pycache__/x.pyc'):
                os.makedirs(os.path.dirname(os.path.join(unpacked, junk)), exist_ok=True)
                with open(os.path.join(unpacked, junk), 'w') as f:
                    f.write('not source\n')
            again = make(os.path.join(work, 'source-again'), '--config',
                         'CPackSourceConfig.cmake', build=os.path.join(unpacked, 'build'))
            if again:
                r.check('the tarball made from the tarball has the same bytes',
                        read(again) == read(tarball))
            if debs:
                debs_again = make(os.path.join(work, 'deb-again'), '-G', 'DEB',
                                  build=os.path.join(unpacked, 'build'), count=len(debs))
                if debs_again:
                    r.check('a second build makes the same debs, byte for byte',
                            [read(d) for d in debs_again] == [read(d) for d in debs])
finally:
    shutil.rmtree(work, ignore_errors=True)
r.finish()
