"""A Sphinx extension: extensions = ['morvel.sphinx'] makes code-block,
literalinclude, highlight_language and nbsphinx's cells read C and C++ as
the compiler does."""
from morvel import __version__
from morvel.lexer import MorvelCLexer, MorvelCppLexer

# .h is C++ as morvel-html5 reads it, which holds for C headers too.
CPP_NAMES = ('cpp', 'c++', 'cxx', 'hpp', 'h')
C_NAMES = ('c',)


def setup(app):
    for name in CPP_NAMES:
        app.add_lexer(name, MorvelCppLexer)
    for name in C_NAMES:
        app.add_lexer(name, MorvelCLexer)
    return {'version': __version__, 'parallel_read_safe': True, 'parallel_write_safe': True}
