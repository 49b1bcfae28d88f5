"""The library as a user installs it, by the README's own commands as
copied: into /usr/local as root, where the README's C example must then
build and run with nothing more (a mount namespace of its own gives it a
fresh /usr/local and an /etc whose loader cache is a copy, as a user's
machine has them, and leaves this machine's as they are); and into a home
folder of its own by the README's ~/.local recipe, where the example built
with a run path and the Python binding installed with pip --user must run
with no LD_LIBRARY_PATH. Usage: test_user_install.py BUILD_DIR CMAKE
BUILD_DIR SOURCE_DIR PYTHON"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from morvel_test import Results, run, tail_of

cmake, build_dir, source_dir, python = sys.argv[2:6]
r = Results()
CI = os.environ.get('CI') == 'true'

with open(os.path.join(source_dir, 'README.md'), encoding='utf-8') as f:
    readme = f.read()


def section(title):
    start = readme.index('\n## ' + title)
    end = readme.find('\n## ', start + 1)
    return readme[start:end if end > 0 else len(readme)]


def blocks(text, language):
    return re.findall(r'```%s\n(.*?)```' % language, text, re.S)


install = section('Install')
system_install, home_install = blocks(install, 'sh')[:2]
library = section('The library, for developers')
example = blocks(library, 'c')[0]
plain_build, home_build = [b.strip() for b in blocks(library, 'sh')[:2]]
home_pip = next(b for b in blocks(section('Python: Pygments, Sphinx, MkDocs, Jupyter'), 'sh')
                if 'MORVEL_PREFIX=~/.local' in b)
code = re.search(r'const char \*code = "(.*?)\\n";', example).group(1).encode() + b'\n'
fragment = run('html5', code, ['--fragment']).stdout

# Only the machine's own tools: no DESTDIR, no paths of a developer's shell.
base_env = {k: v for k, v in os.environ.items()
            if k not in ('DESTDIR', 'LD_LIBRARY_PATH', 'PKG_CONFIG_PATH', 'PYTHONPATH')}
base_env['PATH'] = os.pathsep.join([os.path.dirname(cmake), '/usr/bin', '/bin', '/usr/sbin',
                                    '/sbin'])
# The README's commands name the build folder build/: here, a link to this one.
work = tempfile.mkdtemp(prefix='user-install-', dir=build_dir)
try:
    os.symlink(os.path.abspath(build_dir), os.path.join(work, 'build'))
    with open(os.path.join(work, 'example.c'), 'w') as f:
        f.write(example)

    # As root into /usr/local, in a namespace of its own.
    unshare = shutil.which('unshare')
    if os.geteuid() != 0 or not unshare:
        r.missing('root and unshare (util-linux)', 'the install into /usr/local')
    else:
        upper, scratch = os.path.join(work, 'etc-upper'), os.path.join(work, 'etc-work')
        os.makedirs(upper)
        os.makedirs(scratch)
        script = '\n'.join([
            'set -e',
            'mount -t tmpfs tmpfs /usr/local',
            'mount -t overlay overlay -o lowerdir=/etc,upperdir="$1",workdir="$2" /etc',
            # What the README says a user types, run as the root that sudo makes.
            '{ %s\n} >install.log' % re.sub(r'^sudo ', '', system_install.strip(), flags=re.M),
            plain_build])
        cache = os.stat('/etc/ld.so.cache').st_mtime_ns if os.path.exists('/etc/ld.so.cache') \
            else None
        header_before = os.path.exists('/usr/local/include/morvel.h')
        done = subprocess.run([unshare, '--mount', '--propagation', 'private', 'sh', '-c', script,
                               'sh', upper, scratch], cwd=work, capture_output=True,
                              env=base_env, timeout=600)
        r.check("into /usr/local as root, the README's example builds and runs with nothing more",
                done.returncode == 0 and done.stdout == fragment, tail_of(done))
        r.check("the machine's own /usr/local and loader cache are left as they were",
                os.path.exists('/usr/local/include/morvel.h') == header_before and cache == (
                    os.stat('/etc/ld.so.cache').st_mtime_ns if cache is not None else None))

    # Into a home folder of its own, with no root.
    home = os.path.join(work, 'home')
    os.makedirs(home)
    env = dict(base_env, HOME=home)
    shutil.copytree(os.path.join(source_dir, 'python'), os.path.join(work, 'python'),
                    ignore=shutil.ignore_patterns('build', '*.egg-info', '__pycache__'))
    script = '\n'.join(['set -e', '{ %s\n} >install.log' % home_install.strip(), home_build])
    done = subprocess.run(['sh', '-c', script], cwd=work, capture_output=True, env=env,
                          timeout=600)
    r.check("into ~/.local, the README's example built with the run path runs",
            done.returncode == 0 and done.stdout == fragment, tail_of(done))
    with open(os.path.join(work, 'install.log'), errors='replace') as f:
        said = f.read()
    r.check('the install into ~/.local says that the loader does not look there',
            'the loader does not look in' in said and '-Wl,-rpath,' in said, said[-400:])

    have_python = python and os.path.exists(python) and subprocess.run(
        [python, '-c', 'import setuptools, sysconfig, os; assert os.path.exists(os.path.join('
         'sysconfig.get_paths()["include"], "Python.h"))'], capture_output=True).returncode == 0
    if not have_python:
        r.missing('python3-dev and python3-setuptools', "the README's pip --user recipe")
    else:
        # The recipe's python3 is Debian's, as on the user's machine.
        bin_dir = os.path.join(work, 'bin')
        os.makedirs(bin_dir)
        os.symlink(python, os.path.join(bin_dir, 'python3'))
        py_env = dict(env, PATH=bin_dir + os.pathsep + env['PATH'], PIP_NO_INDEX='1',
                      PIP_DISABLE_PIP_VERSION_CHECK='1', PYTHONDONTWRITEBYTECODE='1')
        script = 'set -e\nexport PKG_CONFIG_PATH=\n' + home_pip.strip()
        done = subprocess.run(['sh', '-c', script], cwd=work, capture_output=True, text=True,
                              env=py_env, timeout=600)
        r.check("the README's pip --user recipe against the library in ~/.local",
                done.returncode == 0, tail_of(done))
        done = subprocess.run([python, '-c', 'import sys, morvel; sys.stdout.write(morvel.highlight('
                               'sys.stdin.read(), fragment=True))'], input=code.decode(),
                              capture_output=True, text=True, env=py_env, cwd=home)
        r.check('import morvel from ~/.local, no LD_LIBRARY_PATH, writes morvel-html5\'s fragment',
                done.returncode == 0 and done.stdout.encode() == fragment, tail_of(done))
finally:
    shutil.rmtree(work, ignore_errors=True)
r.finish()
