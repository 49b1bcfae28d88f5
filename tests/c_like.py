"""A fixed-seed generator of C-like sources for the validation tests, in
Shift_JIS or UTF-8.

The sources hold only bytes that an XML document may carry once decoded:
NUL, form feed, DEL and the other control bytes pass through the programs
unchanged by design, and no XML or HTML 4.01 page may hold them, so they are
left out here (other tests cover them byte for byte).
"""
import random

KEYWORDS = ['int', 'char', 'const', 'return', 'if', 'else', 'while', 'static_cast', 'struct',
            'template', 'typename', 'void', 'unsigned', 'reinterpret_cast', 'namespace']
WORDS = ['x', 'main', 'std', 'size_t', 'Int', 'define', 'include', 'nullptr', 'i2', '_t']
PUNCT = [' ', ' ', ' ', '\t', ';', '(', ')', '{', '}', '<', '>', '&', '&&', '->', '*', '/',
         '=', '==', ',', '#', '[', ']', '::', "'", "'\\''", "'\"'", "'\\\"'", '\\', '\\\\',
         '*/', 'R"x(a "<b>" )x"', 'u8R"(/* & */)"', 'R"(', ')"']
LINE_ENDS = ['\n', '\n', '\r\n', '\r']
# Shift_JIS text, among it characters whose second byte is 0x5C, and half-width katakana.
JAPANESE = ['挨拶', 'こんにちは', '表示', 'ソース', '能力', '漢字', 'ｶﾀｶﾅ', '「」', '。']
# Only for UTF-8 sources: accents and a character that no Japanese code page has.
ACCENTED = ['héllo', 'naïve', 'Ærø', 'ça', '€']


def _text(rng, encoding):
    pool = JAPANESE + WORDS + PUNCT + (ACCENTED if encoding == 'utf-8' else [])
    return ''.join(rng.choice(pool) for _ in range(rng.randint(0, 8)))


def source(rng, encoding='shift_jis'):
    parts = []
    for _ in range(rng.randint(0, 60)):
        kind = rng.random()
        if kind < 0.25:
            parts.append(rng.choice(KEYWORDS))
        elif kind < 0.45:
            parts.append(rng.choice(WORDS))
        elif kind < 0.7:
            parts.append(rng.choice(PUNCT))
        elif kind < 0.8:
            parts.append(rng.choice(LINE_ENDS))
        elif kind < 0.87:
            parts.append('/*' + _text(rng, encoding) + rng.choice(['*/', '*/', '**/', '']))
        elif kind < 0.93:
            parts.append('//' + _text(rng, encoding) + rng.choice(LINE_ENDS + ['\\\n']))
        elif kind < 0.99:
            parts.append('"' + _text(rng, encoding) + rng.choice(['"', '"', '\\"', '']))
        else:
            parts.append(rng.choice('abz_09') * rng.randint(250, 600))
    return ''.join(parts).encode(encoding)


def sources(count, seed=1998, encoding='shift_jis'):
    rng = random.Random(seed)
    return [source(rng, encoding) for _ in range(count)]
