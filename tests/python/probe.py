"""Run by the Python that has the binding installed (Debian's, with
Pygments): reads jobs as JSON on standard input, writes their results as
JSON. Bytes travel as latin-1 strings under the key "bytes"."""
import json
import sys
import threading

import morvel
from pygments import lex
from pygments.lexers import get_lexer_by_name
from pygments.token import Error


def code_of(job):
    return job['bytes'].encode('latin-1') if 'bytes' in job else job['code']


def run(job):
    what = job['do']
    try:
        if what == 'highlight':
            return {'page': morvel.highlight(code_of(job), **job.get('choices', {}))}
        if what == 'style':
            return {'sheet': morvel.style(**job.get('choices', {}))}
        if what == 'tokens':
            return {'spans': [[int(k), s, e] for k, s, e in
                              morvel.tokens(code_of(job), job.get('language', 'c++'))]}
        if what == 'lex':
            # What the lexer gives, every character back; and what Pygments
            # makes of it, its line ends made LF.
            lexer = get_lexer_by_name(job['lexer'], stripnl=False, ensurenl=False)
            given = list(lexer.get_tokens_unprocessed(job['code']))
            pairs = list(lex(job['code'], lexer))
            return {'joined': ''.join(v for _, _, v in given),
                    'errors': sum(1 for t, _ in pairs if t in Error),
                    'tokens': [[str(t), v] for t, v in pairs] if job.get('show') else None}
        if what == 'lex-every':
            # Every character from 0 to 255 and every pair of them, each alone.
            lexer = get_lexer_by_name(job['lexer'], stripnl=False, ensurenl=False)
            wrong = []
            texts = [chr(a) for a in range(256)] + [chr(a) + chr(b) for a in range(256)
                                                    for b in range(256)]
            for text in texts:
                given = list(lexer.get_tokens_unprocessed(text))
                pairs = list(lex(text, lexer))
                if ''.join(v for _, _, v in given) != text or any(t in Error for t, _ in pairs):
                    wrong.append(text)
            return {'count': len(texts), 'wrong': [ord(c) for t in wrong[:5] for c in t]}
        if what == 'threads':
            sources = job['sources']
            alone = [morvel.highlight(s) for s in sources]
            same = []

            def convert(i):
                same.append(all(morvel.highlight(sources[i]) == alone[i] for _ in range(20)))
            threads = [threading.Thread(target=convert, args=(i,)) for i in range(len(sources))]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            return {'same': all(same) and len(same) == len(sources)}
        return {'error': 'no such job'}
    except Exception as e:  # what the caller sees, as it is raised
        return {'raised': type(e).__name__, 'message': str(e)}


json.dump([run(job) for job in json.load(sys.stdin)], sys.stdout)
