"""Sources of random pieces for the checks against clang and for the fuzz
target's seeds: a soup of tokens, and a crafted soup of what lies past
them (splices of every kind, universal character names, bytes that are no
UTF-8, characters from U+0080 up, a bidirectional control, module words).
"""
import random

RAW_STRINGS = [b'"(a)"', b'"x(")x)x")x"', b'"(\\\n)"', b'"(//)"']
PIECES = [b'int', b'x', b'u8', b'u', b'U', b'L', b'R', b'LR', b'u8R', b'$a', b'1', b'0x1F',
          b'1e', b'+', b'-', b'.', b'.5', b"'", b'"', b'\\', b'\\\n', b' \\ \n', b'/', b'*',
          b'//', b'/*', b'*/', b'#', b'%:', b'%', b':', b'##', b'include', b'define', b'<',
          b'>', b'(', b')', b'_km', b' ', b'\t', b'\n', b'\n', b'\r\n', b'if', b'sv']


def pieces_at_random(seed, choices, count):
    """Pieces at random; a word that ends in R stands before a quote only to
    open a raw string, since clang recovers from a bad delimiter its own way."""
    rng = random.Random(seed)
    pieces = []
    while len(pieces) < count:
        piece = rng.choice(choices)
        if piece == b'"' and pieces and pieces[-1].endswith(b'R'):
            piece = rng.choice(RAW_STRINGS)
        pieces.append(piece)
    return b''.join(pieces) + b'\n'


def soup(seed):
    return pieces_at_random(seed, PIECES, 400)


# Beyond the tokens: splices of every line end and with blanks before it,
# universal character names in and out of range, bytes that are no UTF-8
# (cut sequences, stray trail bytes), characters from U+0080 up, a
# bidirectional control, and module words.
CRAFTED = PIECES + [b'\\\r\n', b'\\\r', b'\\ \t\n', b'\\u00e9', b'\\U0001F600', b'\\u{e9}',
                    b'\\u{123456789}', b'\\u0041', b'\\u00', b'\\U', b'\xe2\x80', b'\xff', b'\x80',
                    b'\xc3', '\u00e9'.encode(), '\u2200'.encode(), '\u202e'.encode(), b'0x',
                    b'1.e+', b'_', b'9', b'module', b'import', b'export', b';', b'u8\'', b'"s"']


def crafted_soup(seed):
    return pieces_at_random(seed, CRAFTED, 300)


# What crafted soups found: a character that a page may not hold goes
# on with a name or a number, as every one from U+0080 up but the
# spaces (NEL); after a splice a universal character name goes on with
# one, a character in UTF-8 does not; an empty character literal has no
# suffix; a prefixed literal right after "#"; a digit separator before
# a splice; a block comment split by splices after import; a backslash
# that splices nothing is a token; "..." before a digit; a name from
# U+0080 up after import or module. In C, a bidirectional embedding
# starts a name too. A universal character name is read over the splices
# among its bytes.
FOUND = (
    '1\u202edefine x; int\u202e y; a\u0080b a\u0085b a\ufffeb if\u2066 x\n'.encode() +
    b'x\\\n\\u00e9y 1\\\r\n\\u{e9}x if\\\n\\u00e9 x\\\n\xc3\xa9 int\\\n\xc3\xa9;\n'
    b"x = ''if; y = u8''sv;\n#u8'a'\n%:U'x'\n#L\"s\"\nint z = 0x1F'\\\rffu + 9'\\\n1;\n"
    b'import/**\\\n/f;\nimport/\\\n* c */ g;\nmodule \\ x;\nimport \\u{123456789};\n'
    b"...5 ..5 ....5 $\\\n\\U0001F600\\\r1 9\\\n'\\\ru '5'\\\n\xe2\x80\xaeif \"\"\\\n\xe2\x88\x80L\"s\"\n"
    b"%:\\\nu'a'\nmodule/**/\xc3\xa9;\nmodule\\\r\xc3\xa9.x;\n..\\\n...1 .\\\n.\\ \n.5\nmodule:> x;\n" +
    '\u202e1.e+ x\u202a1;\n#\\\n\u202ax\n'.encode() +
    b'x\\u00\\\ne9y 5\\u0\\\ndef if\\u00\\\r\ne9 \\u00\\\n1e9 \\\\\nu00e9 \\u{e\\\n9}z \\U0001\\ \nF600;\n')
