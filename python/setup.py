"""The C extension over libmorvel, found through pkg-config where it is
installed, and else on the compiler's usual paths (MORVEL_PREFIX names a
prefix to look in first)."""
import os
import shlex
import shutil
import subprocess

from setuptools import Extension, setup


def pkg_config(*args):
    tool = shutil.which('pkg-config')
    if not tool:
        return None
    done = subprocess.run([tool, *args, 'morvel'], capture_output=True, text=True)
    return shlex.split(done.stdout) if done.returncode == 0 else None


cflags = pkg_config('--cflags') or []
libs = pkg_config('--libs') or ['-lmorvel']
prefix = os.environ.get('MORVEL_PREFIX')
if prefix:
    cflags = ['-I' + os.path.join(prefix, 'include')] + cflags
    libs = ['-L' + d for d in (os.path.join(prefix, 'lib'),) if os.path.isdir(d)] + libs

setup(ext_modules=[Extension(
    'morvel._morvel', ['morvel/_morvel.c'],
    include_dirs=[f[2:] for f in cflags if f.startswith('-I')],
    library_dirs=[f[2:] for f in libs if f.startswith('-L')],
    libraries=[f[2:] for f in libs if f.startswith('-l')],
    extra_compile_args=['-std=c99', '-Wall', '-Wextra'])])
