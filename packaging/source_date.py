#!/usr/bin/env python3
"""Prints the time for SOURCE_DATE_EPOCH: the last commit's in a git checkout,
elsewhere (an unpacked source tarball, whose files keep the time they had in
it) the newest file's, build folders and git left out."""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def commit_time():
    try:
        done = subprocess.run(['git', '-C', ROOT, 'log', '-1', '--format=%ct'],
                              capture_output=True, text=True)
    except OSError:
        return None
    top = subprocess.run(['git', '-C', ROOT, 'rev-parse', '--show-toplevel'],
                         capture_output=True, text=True).stdout.strip()
    # A tarball unpacked inside some other checkout is no checkout of ours.
    if done.returncode != 0 or not done.stdout.strip() or \
            os.path.realpath(top) != os.path.realpath(ROOT):
        return None
    return int(done.stdout.strip())


def newest_file_time():
    newest = 0
    for folder, subfolders, files in os.walk(ROOT):
        subfolders[:] = [d for d in subfolders if not d.startswith(('build', '.git')) and
                         d not in ('node_modules', '__pycache__', '_CPack_Packages', 'out')]
        for name in files:
            newest = max(newest, int(os.lstat(os.path.join(folder, name)).st_mtime))
    return newest


if __name__ == '__main__':
    when = commit_time()
    print(when if when is not None else newest_file_time())
    sys.exit(0)
