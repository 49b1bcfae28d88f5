/* The crossing from Python to libmorvel: highlight, tokens and style, each
   one call into the library with the interpreter's lock released while it
   converts. Choices come as keyword arguments named as morvel-html5's long
   options; a bad one raises ValueError or TypeError naming it. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <morvel.h>

#include <string.h>

/* The source: a str as its UTF-8, whose offsets count code points; bytes
   as they are, decoded as encoding says (auto by default). A str's lone
   surrogates (which surrogateescape makes of stray bytes) go to the
   library as U+FFFD, one code point each, in a copy held until release;
   a str's leading U+FEFF, which the library takes for a byte-order mark,
   is counted back into its offsets, so that they index the caller's str. */
struct source {
    /* Borrowed from the caller's object or from held, so it is good only while that object lives. */
    const char *bytes;
    /* In bytes, also for a str, whose length in characters may be smaller. */
    Py_ssize_t length;
    int is_text;
    size_t mark; /* code points before the library's first */
    /* NULL unless a copy without surrogates had to be made; owned here until release_source. */
    PyObject *held;
};

static PyObject *without_surrogates(PyObject *code) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(code);
    /* Naming 0x10FFFF as the highest character gives the copy four bytes for each one, so any
       character of code can be written without first looking for the widest. Each index gets
       exactly one character, which keeps offsets into the copy valid in the original. */
    PyObject *copy = PyUnicode_New(length, 0x10FFFF);
    if (copy == NULL)
        return NULL;
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 c = PyUnicode_READ_CHAR(code, i);
        PyUnicode_WRITE(PyUnicode_KIND(copy), PyUnicode_DATA(copy), i,
                        c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
    return copy;
}

/* Gives 1, or 0 with an exception set and nothing held, so a caller has to release only after a 1.
   The caller's arguments must stay alive as long as bytes is in use. */
static int source_of(PyObject *code, struct source *source) {
    source->held = NULL;
    source->mark = 0;
    if (PyUnicode_Check(code)) {
        source->is_text = 1;
        source->bytes = PyUnicode_AsUTF8AndSize(code, &source->length);
        if (source->bytes == NULL) {
            /* Only a failure to encode points to surrogates. Anything else, such as a lack of
               memory, goes up as it is. */
            if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError))
                return 0;
            PyErr_Clear();
            source->held = without_surrogates(code);
            if (source->held == NULL)
                return 0;
            source->bytes = PyUnicode_AsUTF8AndSize(source->held, &source->length);
            if (source->bytes == NULL) {
                Py_CLEAR(source->held);
                return 0;
            }
        }
        source->mark = source->length >= 3 && memcmp(source->bytes, "\xEF\xBB\xBF", 3) == 0;
        return 1;
    }
    if (PyBytes_Check(code)) {
        source->bytes = PyBytes_AS_STRING(code);
        source->length = PyBytes_GET_SIZE(code);
        source->is_text = 0;
        return 1;
    }
    PyErr_SetString(PyExc_TypeError, "code must be str or bytes");
    return 0;
}

/* Does nothing for bytes or an ordinary str, where held is NULL. mark is a plain number and may
   still be read afterwards, as tokens and lex do. */
static void release_source(struct source *source) { Py_CLEAR(source->held); }

/* Gives 0, the failure value of the functions that call it, so that they can return the call
   itself. */
static int bad_choice(const char *name, const char *what) {
    PyErr_Format(PyExc_ValueError, "%s must be %s", name, what);
    return 0;
}

static int language_of(const char *name, int *language) {
    if (strcmp(name, "c++") == 0 || strcmp(name, "cpp") == 0)
        *language = MORVEL_CPP;
    else if (strcmp(name, "c") == 0)
        *language = MORVEL_C;
    else if (strcmp(name, "text") == 0)
        *language = MORVEL_TEXT;
    else
        return bad_choice("language", "'c', 'c++' (or 'cpp') or 'text'");
    return 1;
}

/* A whole number from 1 to most, or None for the default. */
static int number_of(PyObject *value, const char *name, unsigned long most, unsigned long *out) {
    /* out is left untouched here, so the caller must have put the default in it. */
    if (value == NULL || value == Py_None)
        return 1;
    /* bool is a subclass of int in Python, so without the second test True would pass as 1. */
    if (!PyLong_Check(value) || PyBool_Check(value)) {
        PyErr_Format(PyExc_TypeError, "%s must be an int", name);
        return 0;
    }
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(value, &overflow);
    /* A number such as 2**70 sets overflow and raises nothing by itself, so it gets the same
       ValueError as 0 does. n < 1 is tested before the cast, which would turn a negative number
       into a huge one. */
    if (overflow != 0 || n < 1 || (unsigned long long)n > most) {
        PyErr_Format(PyExc_ValueError, "%s must be 1 to %lu", name, most);
        return 0;
    }
    *out = (unsigned long)n;
    return 1;
}

/* The option that each code names, as the keyword is spelled. */
static int raise_code(int code) {
    /* The error codes are negative, so each is negated to serve as an index. Numbers without an
       entry are NULL, and the lookup below tests for that as well as for the end of the table. */
    static const char *const names[] = {[-MORVEL_ERROR_ENCODING] = "encoding",
                                        [-MORVEL_ERROR_TITLE] = "title",
                                        [-MORVEL_ERROR_ID_PREFIX] = "id_prefix",
                                        [-MORVEL_ERROR_TAB_SIZE] = "tab_size",
                                        [-MORVEL_ERROR_REPLACE_TABS] = "replace_tabs",
                                        [-MORVEL_ERROR_SCOPE] = "scope",
                                        [-MORVEL_ERROR_LANG] = "lang",
                                        [-MORVEL_ERROR_FIRST_LINE] = "first_line",
                                        [-MORVEL_ERROR_MARK_LINES] = "mark_lines"};
    if (code == MORVEL_ERROR_MEMORY)
        PyErr_NoMemory();
    else if (code == MORVEL_ERROR_COMBINATION)
        PyErr_SetString(PyExc_ValueError, morvel_strerror(code));
    else if (code < 0 && -code < (int)(sizeof names / sizeof names[0]) && names[-code] != NULL)
        PyErr_Format(PyExc_ValueError, "%s: %s", names[-code], morvel_strerror(code));
    else
        PyErr_SetString(PyExc_RuntimeError, morvel_strerror(code));
    return 0;
}

/* The same as raise_code for functions that give an object, where failure is NULL. */
static PyObject *fail_with(int code) {
    raise_code(code);
    return NULL;
}

/* The order is tied to the format strings and to the argument lists in options_of; a new choice
   goes into the same place in all of them. "code" comes first so that style can leave it out by
   starting one entry later. */
static char *choice_names[] = {"code",      "language",   "fragment",     "lines",  "title",
                               "id_prefix", "tab_size",   "replace_tabs", "scheme", "scope",
                               "lang",      "first_line", "mark_lines",   "wrap",   "inline_style",
                               "encoding",  NULL};

/* The choices of highlight and style; code is NULL for style. */
static int options_of(PyObject *args, PyObject *kwargs, int with_code, PyObject **code,
                      morvel_options *options) {
    const char *language = "c++", *title = NULL, *id_prefix = NULL, *scheme = "auto";
    const char *scope = NULL, *lang = NULL, *mark_lines = NULL, *encoding = NULL;
    int fragment = 0, lines = 0, wrap = 0, inline_style = 0;
    PyObject *tab_size = NULL, *replace_tabs = NULL, *first_line = NULL;
    PyObject *given = NULL;
    char **names = with_code ? choice_names : choice_names + 1;
    /* What follows | may be left out, and what follows $ must be given by keyword, so just code
       and language can be positional. z takes a str or None, p any object for its truth, and O
       hands over the object itself for number_of to judge. */
    const char *format = with_code ? "O|z$ppzzOOzzzOzppz" : "|z$ppzzOOzzzOzppz";
    int parsed =
        with_code ? PyArg_ParseTupleAndKeywords(args, kwargs, format, names, &given, &language,
                                                &fragment, &lines, &title, &id_prefix, &tab_size,
                                                &replace_tabs, &scheme, &scope, &lang, &first_line,
                                                &mark_lines, &wrap, &inline_style, &encoding)
                  : PyArg_ParseTupleAndKeywords(args, kwargs, format, names, &language, &fragment,
                                                &lines, &title, &id_prefix, &tab_size,
                                                &replace_tabs, &scheme, &scope, &lang, &first_line,
                                                &mark_lines, &wrap, &inline_style, &encoding);
    if (!parsed)
        return 0;
    if (code != NULL)
        *code = given;
    morvel_options_init(options);
    /* An explicit None makes z store NULL over the default, so language and scheme get theirs a
       second time. */
    if (language == NULL)
        language = "c++";
    if (scheme == NULL)
        scheme = "auto";
    if (!language_of(language, &options->language))
        return 0;
    /* bad_choice puts "must be" between the two, which gives "fragment must be False with
       lines=True". */
    if (fragment && lines)
        return bad_choice("fragment", "False with lines=True");
    options->mode = lines ? MORVEL_LINES : fragment ? MORVEL_FRAGMENT : MORVEL_PAGE;
    if (strcmp(scheme, "auto") == 0)
        options->scheme = MORVEL_SCHEME_AUTO;
    else if (strcmp(scheme, "light") == 0)
        options->scheme = MORVEL_SCHEME_LIGHT;
    else if (strcmp(scheme, "dark") == 0)
        options->scheme = MORVEL_SCHEME_DARK;
    else
        return bad_choice("scheme", "'light', 'dark' or 'auto'");
    unsigned long n = 0;
    if (!number_of(tab_size, "tab_size", 16, &n))
        return 0;
    options->tab_size = (unsigned)n;
    /* number_of leaves n alone for None. Without the reset, tab_size=4 with no replace_tabs would
       set replace_tabs to 4 too. */
    n = 0;
    if (!number_of(replace_tabs, "replace_tabs", 16, &n))
        return 0;
    options->replace_tabs = (unsigned)n;
    n = 0;
    if (!number_of(first_line, "first_line", 1000000000, &n))
        return 0;
    options->first_line = n;
    /* These pointers are borrowed from the str arguments, so options must not be used after the
       call that received them returns. */
    options->title = title;
    options->id_prefix = id_prefix;
    options->scope = scope;
    options->lang = lang;
    options->mark_lines = mark_lines;
    options->wrap = wrap;
    options->inline_style = inline_style;
    options->encoding = encoding;
    /* Checked here with the lock held, so a bad choice raises before a conversion is started. */
    const int code_of_check = morvel_options_check(options);
    return code_of_check == MORVEL_OK ? 1 : raise_code(code_of_check);
}

static PyObject *highlight(PyObject *self, PyObject *args, PyObject *kwargs) {
    (void)self;
    PyObject *code = NULL;
    morvel_options options;
    struct source source;
    /* The choices come first: if they are wrong, no source has been taken and there is nothing to
       release. */
    if (!options_of(args, kwargs, 1, &code, &options) || !source_of(code, &source))
        return NULL;
    /* A str always arrives as UTF-8, whatever encoding was asked for. The caller's encoding has
       already been through the check in options_of, so a bad one raises for a str as well. */
    if (source.is_text)
        options.encoding = "utf-8";
    char *page = NULL;
    size_t length = 0;
    /* Until the lock is taken back no Python object may be touched and no Python function called.
       The library gets plain pointers, and the call's arguments keep what they point to alive. */
    PyThreadState *unlocked = PyEval_SaveThread();
    const int status =
        morvel_to_html(source.bytes, (size_t)source.length, &options, &page, &length, NULL);
    PyEval_RestoreThread(unlocked);
    release_source(&source);
    if (status != MORVEL_OK)
        return fail_with(status);
    PyObject *result = PyUnicode_DecodeUTF8(page, (Py_ssize_t)length, "strict");
    /* Freed whether or not the decoding worked. If it failed, result is NULL and its exception
       goes to the caller. */
    morvel_free(page);
    return result;
}

struct text {
    char *bytes;
    /* length never exceeds room, which is what lets take subtract one from the other. */
    size_t length, room;
};

/* Called by the library with each piece of the sheet; 0 means go on, 1 means stop. Room doubles
   until the piece fits: with 4000 of 4096 bytes used, 200 more do not fit in the 96 left, so room
   becomes 8192. */
static int take(void *context, const char *bytes, size_t length) {
    struct text *t = context;
    if (t->room - t->length < length) {
        size_t room = t->room ? t->room : 4096;
        while (room - t->length < length)
            room *= 2;
        char *grown = PyMem_RawRealloc(t->bytes, room);
        /* The old block is still valid and still belongs to t, so style frees it in this case too. */
        if (grown == NULL)
            return 1;
        t->bytes = grown;
        t->room = room;
    }
    memcpy(t->bytes + t->length, bytes, length);
    t->length += length;
    return 0;
}

static PyObject *style(PyObject *self, PyObject *args, PyObject *kwargs) {
    (void)self;
    morvel_options options;
    if (!options_of(args, kwargs, 0, NULL, &options))
        return NULL;
    struct text sheet = {NULL, 0, 0};
    const int status = morvel_write_style(&options, take, &sheet);
    PyObject *result = status == MORVEL_OK
                           ? PyUnicode_DecodeUTF8(sheet.bytes ? sheet.bytes : "",
                                                  (Py_ssize_t)sheet.length, "strict")
                           : NULL;
    PyMem_RawFree(sheet.bytes);
    /* take refuses a piece only when memory runs out, so a write error here is a MemoryError. */
    if (status == MORVEL_ERROR_WRITE)
        return PyErr_NoMemory();
    return status == MORVEL_OK ? result : fail_with(status);
}

/* The spans of source, read once where a guess of their number holds
   them, the interpreter's lock released meanwhile: in memory that the
   caller frees with PyMem_RawFree; NULL with the exception set. */
static morvel_token *spans_of(const struct source *source, const morvel_options *options,
                              unsigned offsets, long *count) {
    /* One span for every 16 bytes and 64 to spare: 1600 bytes get room for 164. The 64 also keeps
       the first request from being empty. */
    size_t room = (size_t)source->length / 16 + 64;
    morvel_token *spans = NULL;
    for (;;) {
        /* The result goes into a second pointer because a failed realloc leaves the old block
           allocated, and it must still be freed. */
        morvel_token *grown = PyMem_RawRealloc(spans, sizeof *spans * room);
        if (grown == NULL) {
            PyMem_RawFree(spans);
            PyErr_NoMemory();
            return NULL;
        }
        spans = grown;
        PyThreadState *unlocked = PyEval_SaveThread();
        /* The number found may be larger than room; a negative one is an error code. */
        const long found =
            morvel_tokens(source->bytes, (size_t)source->length, options, offsets, spans, room);
        PyEval_RestoreThread(unlocked);
        if (found < 0) {
            PyMem_RawFree(spans);
            raise_code((int)found);
            return NULL;
        }
        if ((size_t)found <= room) {
            *count = found;
            return spans;
        }
        /* The next pass has exactly the room that this one asked for. If 1600 bytes hold 500
           spans, the first pass has room for 164 and reports 500, and the second pass takes them
           all. */
        room = (size_t)found;
    }
}

static PyObject *tokens(PyObject *self, PyObject *args, PyObject *kwargs) {
    (void)self;
    static char *names[] = {"code", "language", "encoding", NULL};
    PyObject *code;
    const char *language = "c++", *encoding = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|z$z", names, &code, &language, &encoding))
        return NULL;
    morvel_options options;
    morvel_options_init(&options);
    struct source source;
    /* language is NULL when None was passed. The name is tested before the source is taken, so a
       bad one leaves nothing to release. */
    if (!language_of(language != NULL ? language : "c++", &options.language) ||
        !source_of(code, &source))
        return NULL;
    /* For a str the encoding argument is dropped before the check, so here a bad name raises only
       with bytes. */
    options.encoding = source.is_text ? "utf-8" : encoding;
    const int checked = morvel_options_check(&options);
    if (checked != MORVEL_OK) {
        release_source(&source);
        return fail_with(checked);
    }
    /* Offsets count in the unit that indexes the caller's object: code points for a str, bytes for
       bytes. */
    const unsigned offsets = source.is_text ? MORVEL_CODE_POINTS : MORVEL_BYTES;
    long count = 0;
    morvel_token *spans = spans_of(&source, &options, offsets, &count);
    release_source(&source);
    if (spans == NULL)
        return NULL;
    PyObject *list = PyList_New(count);
    /* If the list could not be made the loop is skipped, and the spans are still freed below. */
    for (long i = 0; list != NULL && i < count; ++i) {
        const size_t start = spans[i].start + source.mark;
        /* n reads a Py_ssize_t from the variable arguments, where nothing converts a value, so
           both casts are needed. */
        PyObject *item = Py_BuildValue("(Inn)", spans[i].kind, (Py_ssize_t)start,
                                       (Py_ssize_t)(start + spans[i].length));
        if (item == NULL) {
            Py_CLEAR(list);
            break;
        }
        /* The list takes over the reference to item. Slots not yet filled are NULL, which the list
           can cope with if it is dropped halfway. */
        PyList_SET_ITEM(list, i, item);
    }
    PyMem_RawFree(spans);
    return list;
}

/* The types that lex gives, in this order, from the caller. */
enum {
    TYPE_TEXT,
    TYPE_WHITESPACE,
    TYPE_NAME,
    TYPE_PUNCTUATION,
    TYPE_OPERATOR,
    TYPE_KEYWORD,
    TYPE_COMMENT_SINGLE,
    TYPE_COMMENT_MULTILINE,
    TYPE_STRING,
    TYPE_HEADER_NAME,
    TYPE_NUMBER,
    TYPE_CHAR,
    TYPE_DIRECTIVE,
    /* Stays last: lex compares it with the length of the caller's tuple. It is 13 now, a number
       that the error message there spells out. */
    TYPE_COUNT
};

/* Digits count here, as they may continue a name; put_between keeps them from starting one. */
static int is_name_byte(Py_UCS4 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

/* The range is tested first because strchr narrows its argument to a char: U+012B would be cut to
   0x2B and taken for '+'. */
static int is_operator(Py_UCS4 c) { return c < 0x80 && strchr("-+*/%&|^!~<>=?:#", (int)c); }

/* Pairs (type, value) as Pygments' get_tokens gives them, or triples
   (index, type, value) as get_tokens_unprocessed does. */
static int put_token(PyObject *list, PyObject *text, Py_ssize_t start, Py_ssize_t end,
                     PyObject *type, int pairs) {
    PyObject *item = PyTuple_New(pairs ? 2 : 3);
    if (item == NULL)
        return 0;
    /* NULL is expected for pairs, so below it counts as a failure only for triples. */
    PyObject *index = pairs ? NULL : PyLong_FromSsize_t(start);
    PyObject *value = PyUnicode_Substring(text, start, end);
    if ((!pairs && index == NULL) || value == NULL) {
        Py_XDECREF(index);
        Py_XDECREF(value);
        Py_DECREF(item);
        return 0;
    }
    /* The tuple takes over a reference to each thing put in it. index and value are new and can be
       given away, but type belongs to the caller's tuple and needs one more. */
    Py_INCREF(type);
    if (!pairs)
        PyTuple_SET_ITEM(item, 0, index);
    PyTuple_SET_ITEM(item, pairs ? 0 : 1, type);
    PyTuple_SET_ITEM(item, pairs ? 1 : 2, value);
    const int failed = PyList_Append(list, item);
    /* PyList_Append takes a reference of its own, so this one is dropped whether it worked or not. */
    Py_DECREF(item);
    return failed == 0;
}

/* The text between two spans, as Pygments' own lexers split it: blanks,
   names (any character from U+0080 up may be in one), punctuation, runs of
   operators, and anything else a character at a time. */
static int put_between(PyObject *list, PyObject *text, Py_ssize_t at, Py_ssize_t end,
                       PyObject *const *types, int pairs) {
    const int kind = PyUnicode_KIND(text);
    const void *data = PyUnicode_DATA(text);
    /* An empty gap, where at equals end, adds nothing and counts as success. Each turn takes at
       least one character, so the loop ends. */
    while (at < end) {
        const Py_UCS4 c = PyUnicode_READ(kind, data, at);
        Py_ssize_t next = at + 1;
        int type;
        if (Py_UNICODE_ISSPACE(c)) {
            while (next < end && Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, next)))
                ++next;
            type = TYPE_WHITESPACE;
        } else if (is_name_byte(c) && !(c >= '0' && c <= '9')) {
            while (next < end && is_name_byte(PyUnicode_READ(kind, data, next)))
                ++next;
            type = TYPE_NAME;
        } else if (c < 0x80 && strchr("()[]{};,.", (int)c) != NULL) {
            /* Brackets and separators are not gathered into runs: "();" makes three tokens, while
               "+=" makes one operator. */
            type = TYPE_PUNCTUATION;
        } else if (is_operator(c)) {
            while (next < end && is_operator(PyUnicode_READ(kind, data, next)))
                ++next;
            type = TYPE_OPERATOR;
        } else {
            type = TYPE_TEXT;
        }
        if (!put_token(list, text, at, next, types[type], pairs))
            return 0;
        at = next;
    }
    return 1;
}

/* For the Pygments lexer: every character of a str in (index, type, value)
   tokens, the types given in the order above. A span inside the one before
   it (a control in a string) goes with that one. */
static PyObject *lex(PyObject *self, PyObject *args) {
    (void)self;
    PyObject *text, *types;
    const char *language;
    int pairs = 0;
    /* pairs can be given by position only, as the method is registered without keywords. */
    if (!PyArg_ParseTuple(args, "UsO!|p", &text, &language, &PyTuple_Type, &types, &pairs))
        return NULL;
    if (PyTuple_GET_SIZE(types) != TYPE_COUNT) {
        PyErr_SetString(PyExc_ValueError, "lex needs 13 token types");
        return NULL;
    }
    /* A borrowed view of the tuple's slots, valid because the arguments hold the tuple for the
       whole call. */
    PyObject *const *type = &PyTuple_GET_ITEM(types, 0);
    morvel_options options;
    morvel_options_init(&options);
    if (!language_of(language, &options.language))
        return NULL;
    options.encoding = "utf-8";
    struct source source;
    if (!source_of(text, &source))
        return NULL;
    long count = 0;
    morvel_token *spans = spans_of(&source, &options, MORVEL_CODE_POINTS, &count);
    release_source(&source);
    if (spans == NULL)
        return NULL;
    /* Indexed by the kind of a span, so the order has to follow the library's numbering. Kinds
       above MORVEL_CONTROL are not looked up and become text. */
    static const int of_kind[] = {
        TYPE_TEXT,   TYPE_KEYWORD, TYPE_COMMENT_MULTILINE, TYPE_STRING, TYPE_HEADER_NAME,
        TYPE_NUMBER, TYPE_CHAR,    TYPE_DIRECTIVE,         TYPE_TEXT,   TYPE_TEXT};
    PyObject *list = PyList_New(0);
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    /* Hundreds of thousands of new tuples, none in a cycle: the collector
       would walk them all, again and again, for nothing. */
    const int collecting = PyGC_Disable();
    Py_ssize_t at = 0;
    for (long i = 0; list != NULL && i < count; ++i) {
        const Py_ssize_t start = (Py_ssize_t)(spans[i].start + source.mark);
        const Py_ssize_t end = start + (Py_ssize_t)spans[i].length;
        /* at is the end of the last token written. After a string from 10 to 20, a control at 14
           starts before 20 and is skipped, since its characters are already out. Skipping leaves
           at alone, so no character is lost or given twice. */
        if (start < at || end > length)
            continue;
        int kind = spans[i].kind <= MORVEL_CONTROL ? of_kind[spans[i].kind] : TYPE_TEXT;
        /* The second character tells the two kinds of comment apart; the length test keeps the
           read inside the span. */
        if (spans[i].kind == MORVEL_COMMENT && end - start >= 2 &&
            PyUnicode_READ_CHAR(text, start + 1) == '/')
            kind = TYPE_COMMENT_SINGLE;
        /* The gap before the span goes first, which keeps the tokens in the order of the text. A
           failure clears list, and the loop's condition then ends it. */
        if (!put_between(list, text, at, start, type, pairs) ||
            !put_token(list, text, start, end, type[kind], pairs))
            Py_CLEAR(list);
        at = end;
    }
    PyMem_RawFree(spans);
    /* The rest after the last span, or the whole text when there were no spans. */
    if (list != NULL && !put_between(list, text, at, length, type, pairs))
        Py_CLEAR(list);
    /* PyGC_Disable told whether the collector was on, so one that the caller had switched off
       stays off. There must be no return between the two calls, which is why failures above clear
       list and carry on. */
    if (collecting)
        PyGC_Enable();
    return list;
}

static PyObject *version(PyObject *self, PyObject *unused) {
    (void)self;
    (void)unused;
    return PyUnicode_FromString(morvel_version());
}

/* The functions that take keywords have three parameters, so they are cast to PyCFunction, by way
   of a general function type that keeps compilers from warning. Their flags must include
   METH_KEYWORDS, or Python would call them with too few arguments. */
static PyMethodDef methods[] = {
    {"highlight", (PyCFunction)(void (*)(void))highlight, METH_VARARGS | METH_KEYWORDS,
     "highlight(code, language='c++', **choices) -> the page, fragment or lines as morvel-html5 "
     "writes them"},
    {"tokens", (PyCFunction)(void (*)(void))tokens, METH_VARARGS | METH_KEYWORDS,
     "tokens(code, language='c++', *, encoding=None) -> [(kind, start, end)]"},
    {"style", (PyCFunction)(void (*)(void))style, METH_VARARGS | METH_KEYWORDS,
     "style(**choices) -> the style sheet"},
    {"lex", lex, METH_VARARGS,
     "lex(text, language, types, pairs=False) -> every character as (index, type, value) "
     "tokens, or (type, value) pairs"},
    {"library_version", version, METH_NOARGS, "the version of libmorvel loaded"},
    {NULL, NULL, 0, NULL}};

/* The -1 says that the module has no state of its own for each interpreter. */
static struct PyModuleDef module = {PyModuleDef_HEAD_INIT,
                                    "morvel._morvel",
                                    "C and C++ as the compiler reads them, through libmorvel",
                                    -1,
                                    methods,
                                    NULL,
                                    NULL,
                                    NULL,
                                    NULL};

/* The import system looks this function up by name: what follows PyInit_ must be the last part of
   the module's name, _morvel. A NULL from PyModule_Create makes the import raise. */
PyMODINIT_FUNC PyInit__morvel(void) { return PyModule_Create(&module); }
