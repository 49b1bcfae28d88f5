"""An nbconvert exporter, jupyter nbconvert --to morvel-html: HTML as
nbconvert's own, with the code cells of a C or C++ notebook (by its
language) and the C and C++ fences of its Markdown cells read as the
compiler reads them."""
import copy
import re

from nbconvert.exporters import HTMLExporter

# The names a notebook's language or a fence may give, and the lexer's.
LEXERS = {name: 'morvel-cpp' for name in ('c++', 'cpp', 'cxx', 'cc', 'h', 'hpp', 'hh', 'hxx',
                                          'c++11', 'c++14', 'c++17', 'c++20', 'c++23')}
LEXERS['c'] = 'morvel-c'

# A fence's opening line: its marks, then its language.
FENCE = re.compile(r'^( {0,3}(?:`{3,}|~{3,})[ \t]*)([^\s`{]+)', re.M)


def _fences(source):
    return FENCE.sub(lambda m: m.group(1) + LEXERS.get(m.group(2).lower(), m.group(2)), source)


class MorvelHTMLExporter(HTMLExporter):
    export_from_notebook = 'HTML (morvel)'

    def from_notebook_node(self, nb, resources=None, **kw):
        nb = copy.deepcopy(nb)
        # A notebook never run, or made by a tool, may have no language_info:
        # one is made only for a language of ours, with the name it needs.
        info = nb.metadata.get('language_info') or {}
        language = str(info.get('pygments_lexer') or info.get('name') or
                       nb.metadata.get('kernelspec', {}).get('language') or '').lower()
        if language in LEXERS:
            info.setdefault('name', language)
            info['pygments_lexer'] = LEXERS[language]
            nb.metadata['language_info'] = info
        for cell in nb.cells:
            if cell.get('cell_type') == 'markdown':
                cell.source = _fences(cell.source)
        return super().from_notebook_node(nb, resources, **kw)
