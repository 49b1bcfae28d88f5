"""C and C++ as the compiler reads them: pages, fragments and marked spans
through libmorvel, the engine of morvel-html5."""
import enum

from morvel._morvel import highlight, library_version, style
from morvel._morvel import tokens as _tokens

__all__ = ['Kind', 'highlight', 'tokens', 'style', 'library_version', '__version__']
__version__ = '1.0.0'


class Kind(enum.IntEnum):
    """What a marked span is, as libmorvel numbers it."""
    KEYWORD = 1
    COMMENT = 2
    STRING = 3
    HEADER_NAME = 4
    NUMBER = 5
    CHAR = 6
    DIRECTIVE = 7
    BAD = 8      # bytes that are no text in the encoding (bytes only)
    CONTROL = 9  # a control character or a bidirectional control


def tokens(code, language='c++', *, encoding=None):
    """The marked spans of code as (Kind, start, end), in the order of their
    starts: str indices (code points) for a str, byte offsets for bytes. A
    bad or control span inside a comment or literal follows the span that
    holds it."""
    return [(Kind(kind), start, end) for kind, start, end in
            _tokens(code, language, encoding=encoding)]
