"""The test command's closing list of skips: each reason once, with how many
cases it stands for and where, the ones a user can act on (a missing tool
or package) first.

Usage: skip_summary.py LOG, a line for each skip: build, test, case and
reason, tab-separated."""
import sys
from collections import OrderedDict

FIXABLE = ('not installed', 'not found', 'Debian:', 'npm ci failed', 'MORVEL_FUZZ_SECONDS')


def main():
    reasons = OrderedDict()
    with open(sys.argv[1], encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if len(fields) != 4:
                fields = ['', '', '', line.strip()]
            build, test, case, why = fields
            entry = reasons.setdefault(why, {'cases': [], 'where': OrderedDict()})
            entry['cases'].append(case)
            entry['where'][' '.join(p for p in (build, test) if p)] = True
    if not reasons:
        print('nothing was skipped')
        return
    print('skipped, and why (what you can install first):')
    fixable = {why: any(m in why for m in FIXABLE) for why in reasons}
    for why in sorted(reasons, key=lambda why: not fixable[why]):
        entry = reasons[why]
        count = len(entry['cases'])
        where = ', '.join(w for w in entry['where'] if w)
        named = [c for c in entry['cases'] if c]
        print('  %s%s' % ('[you can fix this] ' if fixable[why] else '', why))
        detail = '%d case%s' % (count, '' if count == 1 else 's')
        if where:
            detail += ' in ' + where
        if named:
            detail += ': ' + '; '.join(named[:3]) + ('; ...' if len(named) > 3 else '')
        print('      ' + detail)


main()
