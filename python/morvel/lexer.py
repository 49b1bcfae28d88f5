"""Pygments lexers that read C and C++ as the compiler does, through
libmorvel. They have names of their own (morvel-cpp, morvel-c++, morvel-c),
since Pygments finds its own lexers first, and claim no file names. The
marked spans are libmorvel's; the text between them is split into
whitespace, names, punctuation and operators, as Pygments' own lexers
split it. No token is Error."""
from pygments.filter import apply_filters
from pygments.lexer import Lexer
from pygments.token import (Comment, Keyword, Name, Number, Operator, Punctuation, String, Text,
                            Whitespace)

from morvel._morvel import lex as _lex

__all__ = ['MorvelCppLexer', 'MorvelCLexer']

# The types that the extension gives, in its order.
_TYPES = (Text, Whitespace, Name, Punctuation, Operator, Keyword, Comment.Single,
          Comment.Multiline, String, Comment.PreprocFile, Number, String.Char, Comment.Preproc)


class _MorvelLexer(Lexer):
    _language = 'c++'

    def get_tokens_unprocessed(self, text):
        # The spans and the text between them are split in C: a token each
        # costs Python no more than its tuple.
        return iter(_lex(text, self._language, _TYPES))

    def get_tokens(self, text, unfiltered=False):
        """Pygments' own preparation of a str, and the pairs made in C
        rather than through a generator a token at a time. Bytes take
        Pygments' path, which decodes them as its options say."""
        if not isinstance(text, str):
            return super().get_tokens(text, unfiltered)
        if text.startswith('\ufeff'):
            text = text[1:]
        text = text.replace('\r\n', '\n').replace('\r', '\n')
        if self.stripall:
            text = text.strip()
        elif self.stripnl:
            text = text.strip('\n')
        if self.tabsize > 0:
            text = text.expandtabs(self.tabsize)
        if self.ensurenl and not text.endswith('\n'):
            text += '\n'
        stream = iter(_lex(text, self._language, _TYPES, True))
        if not unfiltered:
            stream = apply_filters(stream, self.filters, self)
        return stream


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
