/* morvel: C and C++ source as HTML, every token marked as the compiler
   reads it, from text in any of the encodings that browsers read.

   Every call takes its state from its arguments alone, so any number of
   threads may convert at once. Nothing is kept between calls, no call
   exits, aborts or lets an exception out, and memory stays bounded
   whatever the input: only morvel_to_html holds the whole page.

   A page, fragment or lines (morvel_to_html, morvel_write_page) are the
   bytes that morvel-html5 writes for the same choices. */

#ifndef MORVEL_H
#define MORVEL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; morvel_version() gives the library's. */
#define MORVEL_VERSION_MAJOR 1
#define MORVEL_VERSION_MINOR 0
#define MORVEL_VERSION_PATCH 0
#define MORVEL_VERSION_STRING "1.0.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH, for comparisons. */
#define MORVEL_VERSION_NUMBER 10000

/* Codes that calls give: 0 for success, less than 0 for an error. Each
   bad choice has a code of its own, which morvel_strerror names. */
enum {
    MORVEL_OK = 0,
    MORVEL_ERROR_ARGUMENT = -1,     /* a pointer that may not be null is, or size is too small */
    MORVEL_ERROR_MODE = -2,         /* mode */
    MORVEL_ERROR_LANGUAGE = -3,     /* language */
    MORVEL_ERROR_ENCODING = -4,     /* encoding names no encoding */
    MORVEL_ERROR_TITLE = -5,        /* title is empty */
    MORVEL_ERROR_ID_PREFIX = -6,    /* id_prefix: letters, digits, - and _, at most 32 */
    MORVEL_ERROR_TAB_SIZE = -7,     /* tab_size: 0, or 1 to 16 */
    MORVEL_ERROR_REPLACE_TABS = -8, /* replace_tabs: 0, or 1 to 16, and not with tab_size */
    MORVEL_ERROR_SCHEME = -9,       /* scheme */
    MORVEL_ERROR_SCOPE = -10,       /* scope: one selector of UTF-8, brackets paired */
    MORVEL_ERROR_LANG = -11,        /* lang: a BCP 47 language tag */
    MORVEL_ERROR_FIRST_LINE = -12,  /* first_line: 0, or 1 to 1000000000 */
    MORVEL_ERROR_MARK_LINES = -13,  /* mark_lines: such as "3,7-9,12", at most 256 ranges */
    MORVEL_ERROR_OFFSETS = -14,     /* offsets */
    MORVEL_ERROR_READ = -15,        /* the read callback gave an error */
    MORVEL_ERROR_WRITE = -16,       /* the write callback refused */
    MORVEL_ERROR_MEMORY = -17,      /* out of memory */
    MORVEL_ERROR_COMBINATION = -18, /* choices that do not go together, as morvel-html5 refuses
                                       them: MORVEL_LINES with title, id_prefix, tab_size,
                                       first_line, lang, mark_lines or wrap; inline_style with
                                       scheme, first_line, mark_lines or wrap; MORVEL_FRAGMENT
                                       with lang; links with MORVEL_LINES or replace_tabs */
    MORVEL_ERROR_LINKS = -19,       /* links: in order of their starts, apart, none empty, each
                                       with an href; none where link_count is 0 */
    MORVEL_ERROR_CLASS_LINES = -20  /* class_lines: ranges from 1, in order and apart; line_class
                                       letters, digits, - and _, at most 32 */
};

/* mode */
enum { MORVEL_PAGE = 0, MORVEL_FRAGMENT = 1, MORVEL_LINES = 2 };
/* language */
enum { MORVEL_CPP = 0, MORVEL_C = 1, MORVEL_TEXT = 2 };
/* scheme */
enum { MORVEL_SCHEME_AUTO = 0, MORVEL_SCHEME_LIGHT = 1, MORVEL_SCHEME_DARK = 2 };

/* A link around a span of the code's text (since 1.1): start and length
   count the characters that the page shows, as morvel_tokens'
   MORVEL_CODE_POINTS offsets do, so a token's span is its link's. href is
   UTF-8, escaped as an attribute's value on the page and written as it is
   otherwise: the caller makes it a URL. */
typedef struct morvel_link {
    size_t start;
    size_t length;
    const char *href;
} morvel_link;

/* Lines first to last, as numbered (since 1.1). */
typedef struct morvel_line_range {
    unsigned long first;
    unsigned long last;
} morvel_line_range;

/* The choices of one conversion, as morvel-html5's options make them.
   Fill it with morvel_options_init, then set what differs: a later
   release adds fields at the end only, and reads size to know which a
   caller built with an older header has. A size smaller than this
   header's struct is MORVEL_ERROR_ARGUMENT; a larger one (a caller built
   with a newer header) is read up to this release's fields, the rest
   left as though unset. Strings are UTF-8, and are read during the call
   only. Every call that takes options takes NULL for the defaults. */
typedef struct morvel_options {
    size_t size;           /* sizeof (morvel_options), set by morvel_options_init */
    int mode;              /* MORVEL_PAGE, MORVEL_FRAGMENT or MORVEL_LINES (--lines) */
    int language;          /* MORVEL_CPP, MORVEL_C or MORVEL_TEXT (--language) */
    const char *encoding;  /* a label, as --encoding takes; NULL or "auto": decided by the bytes */
    const char *title;     /* the page's title; NULL: "Source" */
    const char *id_prefix; /* before the L of each line's id; NULL: none */
    unsigned tab_size;     /* a tab's columns as shown; 0: 8 */
    unsigned replace_tabs; /* tabs become spaces to the next multiple; 0: tabs stay */
    int scheme;            /* MORVEL_SCHEME_AUTO, _LIGHT or _DARK */
    const char *scope;     /* the sheet's selector for the block; NULL: pre.code */
    const char *lang;      /* the page's language tag; NULL: und */
    unsigned long first_line; /* the first line's number; 0: 1 */
    const char *mark_lines;   /* lines with a band, "3,7-9,12"; NULL: none */
    int wrap;                 /* nonzero: long lines wrap (--wrap) */
    int inline_style;         /* nonzero: no sheet, each mark carries its colour */
    /* Since 1.1: links around spans of the code, in the order of their
       starts and apart. A link is cut short where the page's markup would
       cut it (a line's anchor inside a spliced name), and left out where
       its first character is no text (bad bytes, a control). The block's
       sheet draws a line's number before every a in the block, so a page
       with links also needs rules that make its links text again:
       pre.code a:not([id]){color:inherit;user-select:auto;pointer-events:auto}
       pre.code a:not([id])::before,pre.code a:not([id])::after{content:none;
       counter-increment:none} */
    const morvel_link *links;
    size_t link_count;
    /* Since 1.1: the lines whose anchors carry the class line_class as well
       (a site's lines that its configuration leaves out, to grey them), as
       numbered, in order and apart; any number of them. Not with
       MORVEL_LINES, which has no anchors. */
    const morvel_line_range *class_lines;
    size_t class_line_count;
    const char *line_class;
} morvel_options;

/* morvel-html5's defaults on standard input: a page of C++, the encoding
   decided by the bytes. */
void morvel_options_init(morvel_options *options);

/* Whether the choices are good: 0, or the code of the first bad one. */
int morvel_options_check(const morvel_options *options);

/* What a report tells of a place. */
enum {
    MORVEL_PLACE_BAD_BYTES = 1, /* bytes that are no text in the encoding, shown as U+FFFD */
    MORVEL_PLACE_BIDI = 2,      /* a bidirectional control, shown and not obeyed */
    MORVEL_PLACE_AS_BYTES = 3,  /* ISO-2022-JP that auto chose, read as its bytes from here */
    MORVEL_PLACE_BINARY = 4     /* the first NUL byte: binary data, shown as text */
};
/* Why a MORVEL_PLACE_AS_BYTES place is read as bytes. */
enum { MORVEL_AS_BYTES_IN_CODE = 0, MORVEL_AS_BYTES_BAD = 1, MORVEL_AS_BYTES_LONG = 2 };

typedef struct morvel_place {
    int kind;                  /* MORVEL_PLACE_... */
    unsigned long long line;   /* from 1, whatever first_line numbers */
    unsigned long long column; /* from 1, in the source's bytes; 0 for a binary place */
    unsigned char bytes[3];    /* MORVEL_PLACE_BAD_BYTES: the bytes, */
    unsigned byte_count;       /* 1 to 3 of them, */
    const char *encoding;      /* and the encoding they are not (a static string) */
    unsigned long code_point;  /* MORVEL_PLACE_BIDI */
    int why;                   /* MORVEL_PLACE_AS_BYTES: MORVEL_AS_BYTES_... */
} morvel_place;

#define MORVEL_REPORT_PLACES 22

/* What a conversion tells of its text; bytes that do not decode are no
   error. Set size before the call (sizeof (morvel_report)); the library
   fills what that size holds and writes nothing past it: the places that
   fit (place_count says how many), none where size does not reach
   places, and nothing at all where it does not reach place_count. The
   places are the first ten of bad bytes and of bidirectional controls,
   and the others, in the page's order. encoding and each place's
   encoding are static strings: they live as long as the library. */
typedef struct morvel_report {
    size_t size;
    const char *encoding;          /* the encoding read, as decided: "UTF-8", "Shift_JIS" ... */
    unsigned long long bad_places; /* places of bad bytes, all of them */
    unsigned long long bidi_controls;
    size_t place_count;
    morvel_place places[MORVEL_REPORT_PLACES];
} morvel_report;

/* One call: the page, fragment or lines for source (length bytes) into
   memory that *page points to on success (length in *page_length, a NUL
   after it), which the caller frees with morvel_free. After an error
   *page is NULL and *page_length 0: there is nothing to free. page may
   not be NULL; page_length and report may; source may be NULL where
   length is 0. Gives 0 or an error code. */
int morvel_to_html(const char *source, size_t length, const morvel_options *options, char **page,
                   size_t *page_length, morvel_report *report);

/* Frees what the library gave; NULL is nothing. */
void morvel_free(void *memory);

/* Streaming, in constant memory. read gives the bytes it put in buffer
   (at most size), 0 at the end, less than 0 after an error; more than
   size is an error too (MORVEL_ERROR_READ), and nothing of that read is
   used. write takes length bytes and gives 0 to go on, anything else to
   stop. Neither may be NULL; their contexts may. */
typedef long (*morvel_read_fn)(void *context, char *buffer, size_t size);
typedef int (*morvel_write_fn)(void *context, const char *bytes, size_t length);

/* The page from read to write. After a read error the page is completed
   and MORVEL_ERROR_READ given; a write refused stops the run, nothing is
   read or written after it, and MORVEL_ERROR_WRITE is given. */
int morvel_write_page(const morvel_options *options, morvel_read_fn read, void *read_context,
                      morvel_write_fn write, void *write_context, morvel_report *report);

/* The style sheet of the block for the choices (tab_size, scheme, scope;
   with MORVEL_LINES only the marks' colours); with inline_style there is
   none, and nothing is written. */
int morvel_write_style(const morvel_options *options, morvel_write_fn write, void *write_context);

/* The kinds of marked spans. New kinds come at the end only. */
enum {
    MORVEL_KEYWORD = 1,
    MORVEL_COMMENT = 2,
    MORVEL_STRING = 3,
    MORVEL_HEADER_NAME = 4,
    MORVEL_NUMBER = 5,
    MORVEL_CHAR = 6,
    MORVEL_DIRECTIVE = 7,
    MORVEL_BAD = 8,     /* bytes that are no text, one span each place */
    MORVEL_CONTROL = 9, /* a control character or a bidirectional control */
    /* Given only with MORVEL_NAMES: the code's own tokens, which the page
       leaves unmarked. */
    MORVEL_NAME = 10,       /* an identifier: no keyword, in no comment, literal or header name */
    MORVEL_PUNCTUATION = 11 /* a punctuator, the longest that fits, digraphs among them */
};

/* How token offsets count. */
enum { MORVEL_BYTES = 0, MORVEL_CODE_POINTS = 1, MORVEL_UTF16 = 2 };
/* Added to offsets: the names and punctuators too (MORVEL_NAME,
   MORVEL_PUNCTUATION), among the marked spans in the order of their
   starts. A library before 1.1 refuses it with MORVEL_ERROR_OFFSETS. */
#define MORVEL_NAMES 0x100

typedef struct morvel_token {
    unsigned kind;
    size_t start;
    size_t length;
} morvel_token;

/* The spans that the page of source marks, in the order their starts
   come; a bad or control span inside a comment or literal follows the
   span that holds it. Only language and encoding of options count.
   Offsets count the source as given: MORVEL_BYTES its bytes;
   MORVEL_CODE_POINTS and MORVEL_UTF16 the characters it decodes to (one
   for a character of U+10000 up in code points, two in UTF-16 units), a
   byte-order mark not counted, each place of bad bytes counted as the one
   U+FFFD it shows. Writes at most room tokens and gives how many there
   are (NULL and 0 count only; NULL with room is MORVEL_ERROR_ARGUMENT),
   or an error code; source may be NULL where length is 0. */
long morvel_tokens(const char *source, size_t length, const morvel_options *options,
                   unsigned offsets, morvel_token *tokens, size_t room);

/* A code's meaning, in English: "bad mark_lines" and the like; "unknown
   error" for a code that is none. A static string: it lives as long as
   the library, and the caller does not free it. */
const char *morvel_strerror(int code);

/* The library's version, "1.0.0", and as MORVEL_VERSION_NUMBER counts it. */
const char *morvel_version(void);
int morvel_version_number(void);

#ifdef __cplusplus
}
#endif

#endif
