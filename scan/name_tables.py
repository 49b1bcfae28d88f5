#!/usr/bin/env python3
"""Writes name_tables.h: the characters from U+0080 up that may start a name,
as clang 14 reads them. C++ takes Unicode's XID_Start (Python's unicodedata
gives it: a character alone that is an identifier); C takes C11's Annex D
ranges, but for those that may not start one. Run it where Unicode changes:
python3 scan/name_tables.py > scan/name_tables.h"""
import sys
import unicodedata

# C11 Annex D.1, the ranges allowed in names, and D.2, those not first.
C11_ALLOWED = [
    (0x00A8, 0x00A8), (0x00AA, 0x00AA), (0x00AD, 0x00AD), (0x00AF, 0x00AF),
    (0x00B2, 0x00B5), (0x00B7, 0x00BA), (0x00BC, 0x00BE), (0x00C0, 0x00D6),
    (0x00D8, 0x00F6), (0x00F8, 0x00FF), (0x0100, 0x167F), (0x1681, 0x180D),
    (0x180F, 0x1FFF), (0x200B, 0x200D), (0x202A, 0x202E), (0x203F, 0x2040),
    (0x2054, 0x2054), (0x2060, 0x206F), (0x2070, 0x218F), (0x2460, 0x24FF),
    (0x2776, 0x2793), (0x2C00, 0x2DFF), (0x2E80, 0x2FFF), (0x3004, 0x3007),
    (0x3021, 0x302F), (0x3031, 0x303F), (0x3040, 0xD7FF), (0xF900, 0xFD3D),
    (0xFD40, 0xFDCF), (0xFDF0, 0xFE44), (0xFE47, 0xFFFD),
] + [(plane + 0x0000, plane + 0xFFFD) for plane in range(0x10000, 0xF0000, 0x10000)]
C11_NOT_FIRST = [(0x0300, 0x036F), (0x1DC0, 0x1DFF), (0x20D0, 0x20FF), (0xFE20, 0xFE2F)]


def ranges(test):
    found, start = [], None
    for cp in range(0x80, 0x110000):
        if test(cp):
            if start is None:
                start = cp
        elif start is not None:
            found.append((start, cp - 1))
            start = None
    if start is not None:
        found.append((start, 0x10FFFF))
    return found


def within(table, cp):
    return any(lo <= cp <= hi for lo, hi in table)


def cxx_start(cp):
    return not 0xD800 <= cp <= 0xDFFF and chr(cp).isidentifier()


def write(name, table, out):
    out.write('constexpr name_range %s[] = {\n' % name)
    for i in range(0, len(table), 4):
        out.write('    ' + ' '.join('{0x%04X, 0x%04X},' % r for r in table[i:i + 4]) + '\n')
    out.write('};\n')


def main():
    out = sys.stdout
    out.write('// Written by scan/name_tables.py from Unicode %s: do not edit.\n'
              % unicodedata.unidata_version)
    out.write('#ifndef MORVEL_NAME_TABLES_H\n#define MORVEL_NAME_TABLES_H\n\n'
              '#include <cstdint>\n\n'
              'struct name_range {\n    std::uint32_t first;\n    std::uint32_t last;\n};\n\n')
    out.write('// The characters from U+0080 up that may start a C++ name: XID_Start.\n')
    write('cxx_name_starts', ranges(cxx_start), out)
    out.write('\n// Those that may start a C name: C11 Annex D.1 but D.2.\n')
    c_start = [r for r in ranges(lambda cp: within(C11_ALLOWED, cp) and
                                 not within(C11_NOT_FIRST, cp))]
    write('c_name_starts', c_start, out)
    out.write('\n#endif\n')


main()
