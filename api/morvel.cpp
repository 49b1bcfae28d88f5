/*
 * Turns the C calls into runs of the page writer, the style sheet writer and the token collector.
 * The calls that take choices first lay the caller's options over the defaults and have them
 * checked into a choices_of_run. Pages then go through run_page, whether the bytes come from
 * callbacks or from memory, with a link filter before the output when there are links. A report is
 * cleared as its call begins and filled only after the page writer returns, so an early return
 * leaves it empty but readable.
 */
#include "api/morvel.h"

#include <cstdlib>
#include <cstring>

#include "api/memory_source.h"
#include "api/options.h"
#include "api/tokens.h"
#include "decode/decode.h"
#include "page/links.h"
#include "page/page.h"

// The library's face: each call checks its choices, runs the page writer
// over the caller's callbacks or memory, and gives a code. Nothing here
// throws or allocates on the engine's path; the one-call form alone holds
// the page, in memory of the C library's own malloc.

namespace morvel {

namespace {

// The struct of the first release: later ones add fields after its own.
constexpr std::size_t first_options_size = offsetof(morvel_options, links);

// A caller built with an older header passes a shorter struct: what it
// does not hold keeps its default. Null is the defaults.
bool read_options(const morvel_options *given, morvel_options &options) {
    // The defaults go in first, so the shorter copy below leaves them standing in the fields it
    // does not reach.
    morvel_options_init(&options);
    if (given == nullptr)
        return true;
    // A size that ends anywhere before links is refused; one that ends exactly there is accepted,
    // and links, class_lines and their counts stay null and 0.
    if (given->size < first_options_size)
        return false;
    // The smaller of the two sizes keeps the copy inside both structs: a longer struct from a
    // newer caller loses its tail here.
    const std::size_t size = given->size < sizeof options ? given->size : sizeof options;
    std::memcpy(&options, given, size);
    // The copy brought the caller's size along; from here on the struct is a full one of this
    // library's.
    options.size = sizeof options;
    return true;
}

// The one gate for options: the calls that take choices return its nonzero code unchanged, before
// they read or write anything through the caller's callbacks.
int prepare(const morvel_options *given, choices_of_run &run) {
    morvel_options options;
    if (!read_options(given, options))
        return MORVEL_ERROR_ARGUMENT;
    return check_options(options, run);
}

// What the report's size holds of it, from the engine's report.
void give_report(const decode_report &found, morvel_report *report) {
    // This test also keeps the subtraction below from wrapping: a size short of places would give
    // a huge room.
    if (report == nullptr || report->size < offsetof(morvel_report, places))
        return;
    report->encoding = encoding_title(found.encoding);
    report->bad_places = found.bad_places;
    report->bidi_controls = found.bidi_places;
    // The division rounds down, so a place that fits only in part is not written: space for two
    // and a half places gives a room of 2.
    const std::size_t room =
        (report->size - offsetof(morvel_report, places)) / sizeof(morvel_place);
    std::size_t count = 0;
    // Three bounds hold at once: the notes found, the places the caller's size covers, and the
    // array's own length, which matters when size is larger than this struct.
    for (std::size_t i = 0; i < found.note_count && count < room && count < MORVEL_REPORT_PLACES;
         ++i) {
        const decode_note &note = found.notes[i];
        morvel_place &place = report->places[count++];
        std::memset(&place, 0, sizeof place);
        place.kind = note.kind == NOTE_BAD_BYTES  ? MORVEL_PLACE_BAD_BYTES
                     : note.kind == NOTE_BIDI     ? MORVEL_PLACE_BIDI
                     : note.kind == NOTE_AS_BYTES ? MORVEL_PLACE_AS_BYTES
                                                  : MORVEL_PLACE_BINARY;
        place.line = note.line;
        place.column = note.column;
        place.byte_count = note.count;
        std::memcpy(place.bytes, note.bytes, sizeof place.bytes);
        // Only bad bytes name an encoding; for the other kinds the pointer is null, so a caller
        // tests kind before printing it.
        place.encoding = note.kind == NOTE_BAD_BYTES ? encoding_title(note.encoding) : nullptr;
        place.code_point = note.cp;
        place.why = note.why;
    }
    report->place_count = count;
}

// Leaves the places themselves as they were: place_count of 0 is what says that none of them
// count.
void clear_report(morvel_report *report) {
    if (report == nullptr || report->size < offsetof(morvel_report, places))
        return;
    // size lies inside the range that is zeroed, so it is kept aside and put back; give_report
    // reads it again after the run.
    const std::size_t size = report->size;
    std::memset(report, 0, offsetof(morvel_report, places));
    report->size = size;
    report->encoding = "UTF-8";
}

// A write error wins over a read error when a run has both, since the page that came out is then
// incomplete.
int code_of(const stream_errors &errors) {
    if (errors.write_error != 0)
        return MORVEL_ERROR_WRITE;
    return errors.read_error != 0 ? MORVEL_ERROR_READ : MORVEL_OK;
}

int run_page(const choices_of_run &run, page_reader in, page_writer out, morvel_report *report) {
    decode_report found = {};
    page_choices page = run.page;
    // The page writer fills found, on this stack, and the caller's struct is touched only by
    // give_report, which respects its size. Without a report the pointer is null.
    page.decoding.report = report != nullptr ? &found : nullptr;
    if (run.link_count == 0) {
        const stream_errors errors = write_page(*run.profile, page, in, out);
        if (report != nullptr)
            give_report(found, report);
        return code_of(errors);
    }
    // The filter holds a block of the page: no room for it on a thread's stack.
    link_filter *filter = static_cast<link_filter *>(std::malloc(sizeof(link_filter)));
    // Fails before any read or write, so the report stays as clear_report left it.
    if (filter == nullptr)
        return MORVEL_ERROR_MEMORY;
    start_link_filter(*filter, out, run.links, run.link_count);
    // The filter stands in as the writer's output and passes the page on to out, so it must be
    // started before this call and finished after it.
    stream_errors errors = write_page(*run.profile, page, in, {write_through_links, filter});
    // Finishing comes even after a failed run, but its error counts only if no write failed
    // earlier. It has to be read before the filter is freed.
    if (finish_link_filter(*filter) != 0 && errors.write_error == 0)
        errors.write_error = filter->error;
    std::free(filter);
    if (report != nullptr)
        give_report(found, report);
    return code_of(errors);
}

// The page as it grows for morvel_to_html. length stays below room between writes, which leaves a
// byte for the closing NUL.
struct memory_page {
    char *bytes;
    std::size_t length;
    std::size_t room;
    bool out_of_memory;
};

// Room for the bytes and a NUL after them, doubled as it grows.
int write_memory(void *context, const char *bytes, std::size_t length) {
    memory_page &m = *static_cast<memory_page *>(context);
    // Equal is already too little, because of the NUL: with a room of 4096 and 4000 bytes held, 96
    // more would fill it, so it grows to 8192. Subtracting, where adding could overflow, is sound
    // because length is below room.
    if (length >= m.room - m.length) {
        std::size_t room = m.room;
        while (length >= room - m.length) {
            // Doubling past half of the largest size would wrap to a small number, so it counts as
            // out of memory.
            if (room > static_cast<std::size_t>(-1) / 2) {
                m.out_of_memory = true;
                return 1;
            }
            room *= 2;
        }
        char *grown = static_cast<char *>(std::realloc(m.bytes, room));
        // A failed realloc leaves the old block alive and m.bytes still pointing to it;
        // morvel_to_html frees it.
        if (grown == nullptr) {
            m.out_of_memory = true;
            return 1;
        }
        m.bytes = grown;
        m.room = room;
    }
    std::memcpy(m.bytes + m.length, bytes, length);
    m.length += length;
    return 0;
}

} // namespace

} // namespace morvel

using namespace morvel;

extern "C" {

MORVEL_API void morvel_options_init(morvel_options *options) {
    if (options == nullptr)
        return;
    // Zero is the unset value of the remaining fields: null strings and lists, and numbers whose 0
    // means the default.
    std::memset(options, 0, sizeof *options);
    options->size = sizeof *options;
    options->mode = MORVEL_PAGE;
    options->language = MORVEL_CPP;
    options->scheme = MORVEL_SCHEME_AUTO;
}

MORVEL_API int morvel_options_check(const morvel_options *options) {
    choices_of_run run;
    return prepare(options, run);
}

MORVEL_API int morvel_to_html(const char *source, size_t length, const morvel_options *options,
                              char **page, size_t *page_length, morvel_report *report) {
    clear_report(report);
    if (page == nullptr || (source == nullptr && length != 0))
        return MORVEL_ERROR_ARGUMENT;
    *page = nullptr;
    if (page_length != nullptr)
        *page_length = 0;
    choices_of_run run;
    if (const int code = prepare(options, run))
        return code;
    // Pages run to about three times their source.
    memory_page out = {nullptr, 0, 4096, false};
    // A first guess that spares most regrowth: 10000 bytes of source start with 32768, as 16384 /
    // 3 is 5461 and 32768 / 3 is 10922. The guess stops at 1 MiB, and write_memory doubles from
    // there as needed.
    while (out.room < 1024 * 1024 && out.room / 3 < length)
        out.room *= 2;
    out.bytes = static_cast<char *>(std::malloc(out.room));
    if (out.bytes == nullptr)
        return MORVEL_ERROR_MEMORY;
    // A null source with length 0 is fine here: read_memory copies nothing and gives 0, the end of
    // the source.
    memory_source in = {source, length};
    int code = run_page(run, {read_memory, &in}, {write_memory, &out}, report);
    // To the page writer a failed growth is just a refused write; the flag turns that into the
    // code for memory.
    if (out.out_of_memory)
        code = MORVEL_ERROR_MEMORY;
    // A read error also drops the page, although it was written to its end; streaming callers keep
    // theirs.
    if (code != MORVEL_OK) {
        std::free(out.bytes);
        return code;
    }
    out.bytes[out.length] = '\0';
    *page = out.bytes;
    if (page_length != nullptr)
        *page_length = out.length;
    return MORVEL_OK;
}

// Pages come from this library's malloc and realloc, so they must go back through its own free: a
// caller may be linked to another C runtime with a separate heap.
MORVEL_API void morvel_free(void *memory) { std::free(memory); }

MORVEL_API int morvel_write_page(const morvel_options *options, morvel_read_fn read,
                                 void *read_context, morvel_write_fn write, void *write_context,
                                 morvel_report *report) {
    clear_report(report);
    if (read == nullptr || write == nullptr)
        return MORVEL_ERROR_ARGUMENT;
    choices_of_run run;
    if (const int code = prepare(options, run))
        return code;
    return run_page(run, {read, read_context}, {write, write_context}, report);
}

MORVEL_API int morvel_write_style(const morvel_options *options, morvel_write_fn write,
                                  void *write_context) {
    if (write == nullptr)
        return MORVEL_ERROR_ARGUMENT;
    choices_of_run run;
    if (const int code = prepare(options, run))
        return code;
    // The sheet goes straight to the caller's callback, past run_page and the link filter.
    return write_style_sheet(*run.profile, run.page, {write, write_context}) != 0
               ? MORVEL_ERROR_WRITE
               : MORVEL_OK;
}

MORVEL_API long morvel_tokens(const char *source, size_t length, const morvel_options *options,
                              unsigned offsets, morvel_token *tokens, size_t room) {
    if ((source == nullptr && length != 0) || (tokens == nullptr && room != 0))
        return MORVEL_ERROR_ARGUMENT;
    // The names flag is masked off before the range test: 0x101 leaves 1 and passes, while 3 or
    // 0x103 leaves 3 and is refused.
    if ((offsets & ~static_cast<unsigned>(MORVEL_NAMES)) > MORVEL_UTF16)
        return MORVEL_ERROR_OFFSETS;
    choices_of_run run;
    if (const int code = prepare(options, run))
        return code;
    // Counts and error codes share the return value: codes are below 0, so a caller tests the sign
    // before using it as a count.
    return collect_tokens(source, length, run, offsets, tokens, room);
}

MORVEL_API const char *morvel_strerror(int code) {
    switch (code) {
    case MORVEL_OK:
        return "success";
    case MORVEL_ERROR_ARGUMENT:
        return "a null pointer or a struct of a wrong size";
    case MORVEL_ERROR_MODE:
        return "bad mode: MORVEL_PAGE, MORVEL_FRAGMENT or MORVEL_LINES";
    case MORVEL_ERROR_LANGUAGE:
        return "bad language: MORVEL_CPP, MORVEL_C or MORVEL_TEXT";
    case MORVEL_ERROR_ENCODING:
        return "bad encoding: auto or a name of utf-8, utf-16le, utf-16be, shift_jis, euc-jp, "
               "iso-2022-jp or windows-1252";
    case MORVEL_ERROR_TITLE:
        return "bad title: it must not be empty";
    case MORVEL_ERROR_ID_PREFIX:
        return "bad id_prefix: letters, digits, '-' and '_', at most 32";
    case MORVEL_ERROR_TAB_SIZE:
        return "bad tab_size: 1 to 16";
    case MORVEL_ERROR_REPLACE_TABS:
        return "bad replace_tabs: 1 to 16, and not with tab_size";
    case MORVEL_ERROR_SCHEME:
        return "bad scheme: MORVEL_SCHEME_AUTO, MORVEL_SCHEME_LIGHT or MORVEL_SCHEME_DARK";
    case MORVEL_ERROR_SCOPE:
        return "bad scope: a selector of UTF-8 whose brackets and parentheses pair up, without "
               "{ } ; , < @ \\ quotes, /* or a control character";
    case MORVEL_ERROR_LANG:
        return "bad lang: a BCP 47 language tag, such as en or pt-BR";
    case MORVEL_ERROR_FIRST_LINE:
        return "bad first_line: 1 to 1000000000";
    case MORVEL_ERROR_MARK_LINES:
        return "bad mark_lines: lines and ranges, such as 3,7-9,12";
    case MORVEL_ERROR_OFFSETS:
        return "bad offsets: MORVEL_BYTES, MORVEL_CODE_POINTS or MORVEL_UTF16";
    case MORVEL_ERROR_READ:
        return "the source could not be read";
    case MORVEL_ERROR_WRITE:
        return "the page could not be written";
    case MORVEL_ERROR_COMBINATION:
        return "choices that do not go together: lines with title, id_prefix, tab_size, "
               "first_line, lang, mark_lines or wrap; inline_style with scheme, first_line, "
               "mark_lines or wrap; fragment with lang; links with lines or replace_tabs";
    case MORVEL_ERROR_LINKS:
        return "bad links: in order of their starts, apart, none empty, each with an href";
    case MORVEL_ERROR_CLASS_LINES:
        return "bad class_lines: ranges from 1, in order and apart; line_class letters, digits, "
               "'-' and '_', at most 32";
    case MORVEL_ERROR_MEMORY:
        return "out of memory";
    // A positive number, such as a count from morvel_tokens, ends here too.
    default:
        return "unknown error";
    }
}

// The macros are fixed when the library is built, so a caller can compare this with its own
// header's to notice a mismatch.
MORVEL_API const char *morvel_version(void) { return MORVEL_VERSION_STRING; }

MORVEL_API int morvel_version_number(void) { return MORVEL_VERSION_NUMBER; }

} // extern "C"
