/* What the JavaScript side calls: the library's calls with plain arguments
   in place of its options struct, whose layout JavaScript need not know.
   Nothing is kept between calls. */
#include <emscripten.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "morvel.h"

using std::free;
using std::memcpy;
using std::realloc;

namespace {

// The defaults go in first, then the arguments replace them, zeros and NULLs included. Fields
// without an argument here, such as links, keep what morvel_options_init gave. Strings are stored
// as pointers, so they must stay valid until the library call that uses the struct has returned.
void fill(morvel_options *o, int mode, int language, const char *encoding, const char *title,
          const char *id_prefix, unsigned tab_size, unsigned replace_tabs, int scheme,
          const char *scope, const char *lang, unsigned long first_line, const char *mark_lines,
          int wrap, int inline_style) {
    morvel_options_init(o);
    o->mode = mode;
    o->language = language;
    o->encoding = encoding;
    o->title = title;
    o->id_prefix = id_prefix;
    o->tab_size = tab_size;
    o->replace_tabs = replace_tabs;
    o->scheme = scheme;
    o->scope = scope;
    o->lang = lang;
    o->first_line = first_line;
    o->mark_lines = mark_lines;
    o->wrap = wrap;
    o->inline_style = inline_style;
}

} // namespace

extern "C" {

/* The page into *page (morvel_free frees it), its length into *length. */
EMSCRIPTEN_KEEPALIVE int morvel_js_highlight(const char *source, size_t source_length, int mode,
                                             int language, const char *encoding, const char *title,
                                             const char *id_prefix, unsigned tab_size,
                                             unsigned replace_tabs, int scheme, const char *scope,
                                             const char *lang, unsigned long first_line,
                                             const char *mark_lines, int wrap, int inline_style,
                                             char **page, size_t *length) {
    // The struct lives for this one call, and the result is the library's own code, passed on as
    // it is.
    morvel_options o;
    fill(&o, mode, language, encoding, title, id_prefix, tab_size, replace_tabs, scheme, scope,
         lang, first_line, mark_lines, wrap, inline_style);
    return morvel_to_html(source, source_length, &o, page, length, NULL);
}

namespace {

// A growing buffer: length bytes are in use out of room allocated. It starts as NULL, 0, 0, and
// after a successful take room is greater than length.
struct text {
    char *bytes;
    size_t length, room;
};

// The write callback for morvel_write_style: appends the bytes, and returns 1 when memory runs
// out.
int take(void *context, const char *bytes, size_t length) {
    text *t = static_cast<text *>(context);
    // Grows on an exact fit too, so a byte stays spare: with 4000 of 4096 used, 95 more bytes fit,
    // while 96 double the room to 8192. It also makes an empty write to a new text allocate, since
    // 0 <= 0, and morvel_js_style relies on that.
    if (t->room - t->length <= length) {
        size_t room = t->room ? t->room : 4096;
        while (room - t->length <= length)
            room *= 2;
        char *grown = static_cast<char *>(realloc(t->bytes, room));
        // The old block stays in t->bytes when realloc fails, so morvel_js_style can still free
        // it.
        if (grown == NULL)
            return 1;
        t->bytes = grown;
        t->room = room;
    }
    memcpy(t->bytes + t->length, bytes, length);
    t->length += length;
    return 0;
}

} // namespace

// On success the sheet, a block from realloc, passes to the caller. On an error it is freed here,
// and sheet and length are left untouched.
EMSCRIPTEN_KEEPALIVE int morvel_js_style(int mode, int language, unsigned tab_size, int scheme,
                                         const char *scope, int inline_style, char **sheet,
                                         size_t *length) {
    morvel_options o;
    fill(&o, mode, language, NULL, NULL, NULL, tab_size, 0, scheme, scope, NULL, 0, NULL, 0,
         inline_style);
    text t = {nullptr, 0, 0};
    const int code = morvel_write_style(&o, take, &t);
    // If the library wrote nothing, the empty take allocates a block, so that success with length
    // 0 still gives a pointer that is not NULL. Should that fail, code is still MORVEL_OK, hence
    // the choice of MORVEL_ERROR_MEMORY below.
    if (code != MORVEL_OK || (t.bytes == NULL && take(&t, "", 0) != 0)) {
        free(t.bytes);
        return code != MORVEL_OK ? code : MORVEL_ERROR_MEMORY;
    }
    *sheet = t.bytes;
    *length = t.length;
    return MORVEL_OK;
}

/* The spans as kind, start, length, three 32-bit words each: how many
   there are, room or not, or an error code. */
EMSCRIPTEN_KEEPALIVE long morvel_js_tokens(const char *source, size_t source_length, int language,
                                           const char *encoding, unsigned offsets, unsigned *words,
                                           size_t room) {
    morvel_options o;
    morvel_options_init(&o);
    o.language = language;
    o.encoding = encoding;
    // The first call has no room and just counts. Its result goes back at once if it is an error
    // or the caller gave no place for words, so a caller can ask for the count, allocate, and call
    // again.
    const long count = morvel_tokens(source, source_length, &o, offsets, NULL, 0);
    if (count < 0 || words == NULL || room == 0)
        return count;
    // Spans are fetched into the library's own struct first and then copied out, so JavaScript
    // sees plain words and not the struct's layout.
    morvel_token *spans =
        static_cast<morvel_token *>(std::malloc(sizeof *spans * static_cast<size_t>(count)));
    if (spans == NULL)
        return MORVEL_ERROR_MEMORY;
    morvel_tokens(source, source_length, &o, offsets, spans, (size_t)count);
    // room counts spans, not words, so words must hold 3 * room entries. With room 2 and 5 spans,
    // words 0 to 5 are filled and 5 is returned; a result above room means that some were left
    // out.
    for (long i = 0; i < count && (size_t)i < room; ++i) {
        words[3 * i] = spans[i].kind;
        words[3 * i + 1] = (unsigned)spans[i].start;
        words[3 * i + 2] = (unsigned)spans[i].length;
    }
    free(spans);
    return count;
}

/* The check of the choices alone, for the error's name. */
EMSCRIPTEN_KEEPALIVE int morvel_js_check(int mode, int language, const char *encoding,
                                         const char *title, const char *id_prefix,
                                         unsigned tab_size, unsigned replace_tabs, int scheme,
                                         const char *scope, const char *lang,
                                         unsigned long first_line, const char *mark_lines, int wrap,
                                         int inline_style) {
    morvel_options o;
    // The same fill as in morvel_js_highlight, so equal arguments give equal options, here judged
    // without a source.
    fill(&o, mode, language, encoding, title, id_prefix, tab_size, replace_tabs, scheme, scope,
         lang, first_line, mark_lines, wrap, inline_style);
    return morvel_options_check(&o);
}

// The bytes the module's allocator holds now: what a call leaves behind
// shows in it to the byte, whatever the heap's size.
EMSCRIPTEN_KEEPALIVE unsigned long morvel_js_heap_in_use() {
    return static_cast<unsigned long>(mallinfo().uordblks);
}

} // extern "C"
