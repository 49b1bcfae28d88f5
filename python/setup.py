"""The C extension over libmorvel, found through pkg-config where it is
installed, and else on the compiler's usual paths. MORVEL_PREFIX names a
prefix to look in first (its morvel.pc, in lib/ or the architecture's
lib/<triplet>/, as cmake --install puts it). Where the library's folder is
none the loader searches by itself, the extension carries it as its run
path, so that it imports without LD_LIBRARY_PATH."""
import glob
import os
import shlex
import shutil
import subprocess

from setuptools import Extension, setup

prefix = os.environ.get('MORVEL_PREFIX')
env = dict(os.environ)
if prefix:
    prefix = os.path.expanduser(prefix)
    found = [os.path.dirname(pc) for pc in
             sorted(glob.glob(os.path.join(prefix, 'lib', '*', 'pkgconfig', 'morvel.pc'))) +
             glob.glob(os.path.join(prefix, 'lib', 'pkgconfig', 'morvel.pc'))]
    env['PKG_CONFIG_PATH'] = os.pathsep.join(found + [p for p in [
        os.environ.get('PKG_CONFIG_PATH')] if p])


def pkg_config(*args):
    tool = shutil.which('pkg-config')
    if not tool:
        return None
    done = subprocess.run([tool, *args, 'morvel'], capture_output=True, text=True, env=env)
    return shlex.split(done.stdout) if done.returncode == 0 else None


cflags = pkg_config('--cflags')
libs = pkg_config('--libs')
if cflags is None or libs is None:
    cflags, libs = [], ['-lmorvel']
    if prefix:
        cflags = ['-I' + os.path.join(prefix, 'include')]
        libs = ['-L' + d for d in sorted(glob.glob(os.path.join(prefix, 'lib', '*-*-*'))) +
                [os.path.join(prefix, 'lib')] if os.path.isdir(d)] + libs
library_dirs = [f[2:] for f in libs if f.startswith('-L')]


def searched(folder):
    """Whether the loader looks in folder without being told: its trusted
    folders, and on Linux the ones its cache was made from."""
    folder = os.path.realpath(folder)
    if folder in ('/lib', '/usr/lib', '/lib64', '/usr/lib64') or \
            os.path.dirname(folder) in ('/lib', '/usr/lib'):
        return True
    ldconfig = shutil.which('ldconfig') or shutil.which('/sbin/ldconfig')
    if not ldconfig:
        return False
    done = subprocess.run([ldconfig, '-v', '-N'], capture_output=True, text=True)
    return any(line.startswith(folder + ':') for line in done.stdout.splitlines())


setup(ext_modules=[Extension(
    'morvel._morvel', ['morvel/_morvel.c'],
    include_dirs=[f[2:] for f in cflags if f.startswith('-I')],
    library_dirs=library_dirs,
    libraries=[f[2:] for f in libs if f.startswith('-l')],
    runtime_library_dirs=[d for d in library_dirs if not searched(d)],
    extra_compile_args=['-std=c99', '-Wall', '-Wextra'])])
