"""Pygments lexers that read C and C++ as the compiler does, through
libmorvel. They have names of their own (morvel-cpp, morvel-c++, morvel-c),
since Pygments finds its own lexers first, and claim no file names. The
marked spans are libmorvel's; the text between them is split into
whitespace, names, punctuation and operators. No token is Error."""
import re

from pygments.lexer import Lexer
from pygments.token import (Comment, Keyword, Name, Number, Operator, Punctuation, String, Text,
                            Whitespace)

from morvel import Kind, tokens

__all__ = ['MorvelCppLexer', 'MorvelCLexer']

_KINDS = {
    Kind.KEYWORD: Keyword,
    Kind.STRING: String,
    Kind.HEADER_NAME: Comment.PreprocFile,
    Kind.NUMBER: Number,
    Kind.CHAR: String.Char,
    Kind.DIRECTIVE: Comment.Preproc,
    Kind.BAD: Text,
    Kind.CONTROL: Text,
}

# Between the spans: blanks, names (any character from U+0080 up may be in
# one, as compilers take them), punctuation, operators, anything else.
_BETWEEN = re.compile(r'(\s+)|([A-Za-z_$\u0080-\U0010ffff][\w$\u0080-\U0010ffff]*)|'
                      r'([()\[\]{};,.])|([-+*/%&|^!~<>=?:#]+)|(.)', re.S)
_BETWEEN_KINDS = (Whitespace, Name, Punctuation, Operator, Text)


def _between(text, start, end):
    for m in _BETWEEN.finditer(text, start, end):
        yield m.start(), _BETWEEN_KINDS[m.lastindex - 1], m.group()


class _MorvelLexer(Lexer):
    _language = 'c++'

    def get_tokens_unprocessed(self, text):
        at = 0
        for kind, start, end in tokens(text, self._language):
            # A span inside the one before (a control in a string) goes with it.
            if start < at:
                continue
            yield from _between(text, at, start)
            value = text[start:end]
            if kind == Kind.COMMENT:
                token = Comment.Single if value.startswith('//') else Comment.Multiline
            else:
                token = _KINDS[kind]
            yield start, token, value
            at = end
        yield from _between(text, at, len(text))


class MorvelCppLexer(_MorvelLexer):
    """C++ as the compiler reads it: every token of C++23, line splices,
    raw strings, digit separators, literal suffixes, module lines."""
    name = 'C++ (morvel)'
    aliases = ['morvel-cpp', 'morvel-c++']
    filenames = []
    mimetypes = []
    _language = 'c++'


class MorvelCLexer(_MorvelLexer):
    """C as the compiler reads it (C23)."""
    name = 'C (morvel)'
    aliases = ['morvel-c']
    filenames = []
    mimetypes = []
    _language = 'c'
