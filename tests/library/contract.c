/* A program of another project's, built against the installed library:
   holds each call to what morvel.h promises of it, at the edges a careless
   caller reaches (sizes, NULL pointers, callbacks that misbehave, the
   memory the library hands back), and prints a line for each promise
   broken, then "N passed, M failed".

   contract FRAGMENT   FRAGMENT: morvel-html5's fragment of 2,000 '<' as
                       text, to compare with the library's own */
#include <morvel.h>

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int passed, failed;

static void check(const char *what, int ok) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL %s\n", what);
    }
}

struct reader {
    long give;     /* what each call gives: bytes when >= 0, else that error */
    long over;     /* how many bytes more than it asked for a call claims */
    const char *next;
    size_t left;
};

static long read_as_told(void *context, char *buffer, size_t size) {
    struct reader *r = context;
    if (r->give < 0)
        return r->give;
    size_t n = r->left < size ? r->left : size;
    memcpy(buffer, r->next, n);
    r->next += n;
    r->left -= n;
    return n == 0 ? 0 : r->over != 0 ? (long)(size + (size_t)r->over) : (long)n;
}

static int discard(void *context, const char *bytes, size_t length) {
    (void)bytes;
    *(size_t *)context += length;
    return 0;
}

static char *read_file(const char *name, size_t *length) {
    FILE *in = fopen(name, "rb");
    if (in == NULL)
        return NULL;
    char *bytes = malloc(1 << 20);
    *length = bytes != NULL ? fread(bytes, 1, 1 << 20, in) : 0;
    fclose(in);
    return bytes;
}

/* The first span's start of source in bytes, or -1. */
static long first_start(const char *source, size_t length, const char *encoding,
                        unsigned kind) {
    morvel_options o;
    morvel_options_init(&o);
    o.encoding = encoding;
    morvel_token spans[16];
    const long count = morvel_tokens(source, length, &o, MORVEL_BYTES, spans, 16);
    for (long i = 0; i < count && i < 16; ++i)
        if (spans[i].kind == kind)
            return (long)spans[i].start;
    return -1;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: contract FRAGMENT\n");
        return 2;
    }
    morvel_options o;
    char *page;
    size_t length;
    const char *code = "int x; // a\n";

    /* Options: NULL is the defaults; a size that does not cover every field
       this release has is refused; a larger one (a newer caller's) is read
       up to what this release knows. */
    char *with_defaults = NULL, *with_null = NULL;
    size_t defaults_length = 0, null_length = 0;
    morvel_options_init(&o);
    morvel_to_html(code, strlen(code), &o, &with_defaults, &defaults_length, NULL);
    check("options NULL: the defaults' page",
          morvel_to_html(code, strlen(code), NULL, &with_null, &null_length, NULL) == MORVEL_OK &&
              with_defaults != NULL && null_length == defaults_length &&
              memcmp(with_null, with_defaults, null_length) == 0);
    morvel_free(with_null);
    /* The first release's struct ends before links: it is read as one. */
    static const size_t short_sizes[] = {0, sizeof(size_t), offsetof(morvel_options, encoding),
                                         offsetof(morvel_options, links) - 1};
    for (size_t i = 0; i < sizeof short_sizes / sizeof short_sizes[0]; ++i) {
        morvel_options_init(&o);
        o.size = short_sizes[i];
        char what[96];
        snprintf(what, sizeof what, "options.size %lu of %lu: MORVEL_ERROR_ARGUMENT",
                 (unsigned long)short_sizes[i], (unsigned long)sizeof o);
        check(what, morvel_options_check(&o) == MORVEL_ERROR_ARGUMENT);
    }
    struct {
        morvel_options known;
        char newer[64];
    } larger;
    morvel_options_init(&larger.known);
    memset(larger.newer, 0x5A, sizeof larger.newer);
    larger.known.size = sizeof larger;
    page = NULL;
    check("options.size past this release's: its fields read, the rest left",
          morvel_to_html(code, strlen(code), &larger.known, &page, &length, NULL) == MORVEL_OK &&
              length == defaults_length && memcmp(page, with_defaults, length) == 0);
    morvel_free(page);
    morvel_options_init(&o);
    o.size = offsetof(morvel_options, links);
    o.links = (const morvel_link *)&o; /* past the size: never read */
    o.link_count = 3;
    page = NULL;
    check("options.size of the first release: no links read, the defaults' page",
          morvel_to_html(code, strlen(code), &o, &page, &length, NULL) == MORVEL_OK &&
              length == defaults_length && memcmp(page, with_defaults, length) == 0);
    morvel_free(page);
    morvel_free(with_defaults);

    /* Links around spans of the code: escaped hrefs, cut before a line's
       anchor inside a spliced name, left out on bad bytes. */
    {
        const char *src = "int x;\nab\\\ncd \xff y\n";
        morvel_link l[] = {{4, 1, "#a&b\"<"}, {7, 6, "#x"}, {14, 1, "#bad"}, {16, 1, "#y"}};
        morvel_options_init(&o);
        o.mode = MORVEL_FRAGMENT;
        o.encoding = "utf-8";
        o.links = l;
        o.link_count = 4;
        page = NULL;
        int rc = morvel_to_html(src, strlen(src), &o, &page, &length, NULL);
        check("links: each around its span, its href escaped",
              rc == MORVEL_OK && strstr(page, "</strong> <a href=\"#a&amp;b&quot;&lt;\">x</a>;\n"));
        check("links: one over a splice ends before the next line's anchor",
              rc == MORVEL_OK && strstr(page, "<a href=\"#x\">ab\\\n</a><a id=\"L3\""));
        check("links: none starts on bad bytes; the next one stands",
              rc == MORVEL_OK && !strstr(page, "#bad") && strstr(page, "<a href=\"#y\">y</a>"));
        morvel_free(page);
        morvel_link wrong[][2] = {{{4, 1, "#a"}, {2, 1, "#b"}}, /* out of order */
                                  {{2, 3, "#a"}, {4, 1, "#b"}}, /* overlapping */
                                  {{2, 0, "#a"}, {4, 1, "#b"}}, /* empty */
                                  {{2, 1, NULL}, {4, 1, "#b"}}}; /* no href */
        for (size_t i = 0; i < sizeof wrong / sizeof wrong[0]; ++i) {
            o.links = wrong[i];
            o.link_count = 2;
            check("links that are not in order and apart, or lack an href: MORVEL_ERROR_LINKS",
                  morvel_options_check(&o) == MORVEL_ERROR_LINKS);
        }
        o.links = NULL;
        o.link_count = 1;
        check("link_count with no links: MORVEL_ERROR_LINKS",
              morvel_options_check(&o) == MORVEL_ERROR_LINKS);
        o.links = l;
        o.mode = MORVEL_LINES;
        check("links with MORVEL_LINES: MORVEL_ERROR_COMBINATION",
              morvel_options_check(&o) == MORVEL_ERROR_COMBINATION);
    }

    /* Lines of the caller's class, beside the chosen ones. */
    {
        const char *src = "a\nb\nc\nd\n";
        morvel_line_range r[] = {{2, 3}, {4, 4}};
        morvel_options_init(&o);
        o.mode = MORVEL_FRAGMENT;
        o.class_lines = r;
        o.class_line_count = 2;
        o.line_class = "dead";
        o.mark_lines = "3";
        page = NULL;
        int rc = morvel_to_html(src, strlen(src), &o, &page, &length, NULL);
        check("class_lines: each line's anchor carries the class, with chosen where both",
              rc == MORVEL_OK && strstr(page, "id=\"L1\" href=\"#L1\" tabindex") &&
                  strstr(page, "id=\"L2\" href=\"#L2\" class=\"dead\" tabindex") &&
                  strstr(page, "id=\"L3\" href=\"#L3\" class=\"chosen dead\" tabindex") &&
                  strstr(page, "id=\"L4\" href=\"#L4\" class=\"dead\" tabindex"));
        morvel_free(page);
        morvel_line_range wrong[][2] = {{{3, 4}, {2, 2}}, {{0, 1}, {3, 3}}, {{3, 2}, {5, 5}},
                                        {{1, 3}, {3, 4}}};
        for (size_t i = 0; i < sizeof wrong / sizeof wrong[0]; ++i) {
            o.class_lines = wrong[i];
            check("class_lines out of order, from 0, backwards or overlapping: "
                  "MORVEL_ERROR_CLASS_LINES",
                  morvel_options_check(&o) == MORVEL_ERROR_CLASS_LINES);
        }
        o.class_lines = r;
        o.line_class = "a b";
        check("a line_class that is no class name: MORVEL_ERROR_CLASS_LINES",
              morvel_options_check(&o) == MORVEL_ERROR_CLASS_LINES);
        o.line_class = "dead";
        o.mark_lines = NULL;
        o.mode = MORVEL_LINES;
        check("class_lines with MORVEL_LINES: MORVEL_ERROR_COMBINATION",
              morvel_options_check(&o) == MORVEL_ERROR_COMBINATION);
    }

    /* After an error, *page is NULL and *page_length 0: nothing to free. */
    morvel_options_init(&o);
    o.tab_size = 99;
    page = (char *)&o;
    length = 12345;
    check("after an error *page is NULL and *page_length 0",
          morvel_to_html(code, strlen(code), &o, &page, &length, NULL) == MORVEL_ERROR_TAB_SIZE &&
              page == NULL && length == 0);
    check("page NULL: MORVEL_ERROR_ARGUMENT",
          morvel_to_html(code, strlen(code), NULL, NULL, &length, NULL) == MORVEL_ERROR_ARGUMENT);
    check("source NULL with a length: MORVEL_ERROR_ARGUMENT",
          morvel_to_html(NULL, 3, NULL, &page, &length, NULL) == MORVEL_ERROR_ARGUMENT);
    page = NULL;
    check("source NULL with length 0: the empty source's page, NUL after it",
          morvel_to_html(NULL, 0, NULL, &page, &length, NULL) == MORVEL_OK && page != NULL &&
              length > 0 && page[length] == '\0');
    morvel_free(page);
    page = NULL;
    check("page_length NULL: the page alone, NUL-ended",
          morvel_to_html(code, strlen(code), NULL, &page, NULL, NULL) == MORVEL_OK &&
              page != NULL && strstr(page, "</html>") != NULL);
    morvel_free(page);

    /* The one call's buffer grows before it is full: a fragment that fills
       exactly the first room, compared with morvel-html5's. */
    size_t want_length = 0;
    char *want = read_file(argv[1], &want_length);
    char text[2000];
    memset(text, '<', sizeof text);
    morvel_options_init(&o);
    o.mode = MORVEL_FRAGMENT;
    o.language = MORVEL_TEXT;
    page = NULL;
    check("a fragment of 2,000 '<' as text: morvel-html5's bytes",
          want != NULL && morvel_to_html(text, sizeof text, &o, &page, &length, NULL) == 0 &&
              length == want_length && memcmp(page, want, length) == 0 && page[length] == '\0');
    morvel_free(page);
    free(want);

    /* A report: filled as far as its size reaches, never past it. */
    const char bad[] = "\xff\xfe\xff\xfe\xff\xfe int x;\n";
    const size_t two = offsetof(morvel_report, places) + 2 * sizeof(morvel_place);
    unsigned char room[sizeof(morvel_report) + 64];
    memset(room, 0xAB, sizeof room);
    morvel_report *report = (morvel_report *)(void *)room;
    report->size = two;
    morvel_options_init(&o);
    o.encoding = "utf-8";
    page = NULL;
    int code_of = morvel_to_html(bad, sizeof bad - 1, &o, &page, &length, report);
    morvel_free(page);
    int untouched = 1;
    for (size_t i = two; i < sizeof room; ++i)
        untouched = untouched && room[i] == 0xAB;
    check("a report sized for 2 places: 2 filled, nothing written past its size",
          code_of == MORVEL_OK && report->place_count == 2 && report->bad_places == 6 &&
              untouched);
    report->size = offsetof(morvel_report, places) - 1;
    memset(room + sizeof(size_t), 0xAB, sizeof room - sizeof(size_t));
    page = NULL;
    morvel_to_html(bad, sizeof bad - 1, &o, &page, &length, report);
    morvel_free(page);
    untouched = 1;
    for (size_t i = sizeof(size_t); i < sizeof room; ++i)
        untouched = untouched && room[i] == 0xAB;
    check("a report too small for its counts is left as it was", untouched);
    morvel_report full;
    full.size = sizeof full;
    morvel_options_init(&o);
    o.encoding = "shift_jis";
    page = NULL;
    morvel_to_html(code, strlen(code), &o, &page, &length, &full);
    morvel_free(page);
    const char *encoding = full.encoding;
    const char *message = morvel_strerror(MORVEL_ERROR_TAB_SIZE);
    page = NULL;
    morvel_to_html(code, strlen(code), NULL, &page, &length, &full);
    morvel_free(page);
    check("report->encoding and morvel_strerror's strings outlive the call",
          strcmp(encoding, "Shift_JIS") == 0 && strcmp(message, "bad tab_size: 1 to 16") == 0);

    /* Streaming: a read error, and a read claiming more than it was given,
       are errors, the page completed from what came before. */
    struct reader r = {-5, 0, code, strlen(code)};
    size_t written = 0;
    check("a read callback's error: MORVEL_ERROR_READ",
          morvel_write_page(NULL, read_as_told, &r, discard, &written, NULL) ==
                  MORVEL_ERROR_READ &&
              written > 0);
    struct reader more = {0, 64, code, strlen(code)};
    check("a read claiming 64 bytes more than it was asked for: MORVEL_ERROR_READ",
          morvel_write_page(NULL, read_as_told, &more, discard, &written, NULL) ==
              MORVEL_ERROR_READ);
    struct reader right = {0, 0, code, strlen(code)};
    check("a read that gives what it says: MORVEL_OK",
          morvel_write_page(NULL, read_as_told, &right, discard, &written, NULL) == MORVEL_OK);
    check("read or write NULL: MORVEL_ERROR_ARGUMENT",
          morvel_write_page(NULL, NULL, &right, discard, &written, NULL) ==
                  MORVEL_ERROR_ARGUMENT &&
              morvel_write_page(NULL, read_as_told, &right, NULL, NULL, NULL) ==
                  MORVEL_ERROR_ARGUMENT);

    /* Spans: the units of offsets, NULL with room, a byte-order mark that
       the named encoding is not. */
    morvel_token spans[4];
    check("offsets past MORVEL_UTF16 (3, 7): MORVEL_ERROR_OFFSETS",
          morvel_tokens(code, strlen(code), NULL, 3, spans, 4) == MORVEL_ERROR_OFFSETS &&
              morvel_tokens(code, strlen(code), NULL, 7, spans, 4) == MORVEL_ERROR_OFFSETS);
    check("tokens NULL with room: MORVEL_ERROR_ARGUMENT; with none, the count",
          morvel_tokens(code, strlen(code), NULL, MORVEL_BYTES, NULL, 4) ==
                  MORVEL_ERROR_ARGUMENT &&
              morvel_tokens(code, strlen(code), NULL, MORVEL_BYTES, NULL, 0) == 2);
    check("utf-8 named: a UTF-16 byte-order mark is two bad bytes, int at 2",
          first_start("\xff\xfeint x;", 8, "utf-8", MORVEL_KEYWORD) == 2);
    check("auto: the UTF-8 byte-order mark counted in bytes, int at 3",
          first_start("\xef\xbb\xbfint x;", 9, NULL, MORVEL_KEYWORD) == 3);

    /* Every code named, and none left unknown. */
    int named = 1;
    for (int c = MORVEL_ERROR_CLASS_LINES; c <= MORVEL_OK; ++c)
        named = named && strcmp(morvel_strerror(c), "unknown error") != 0;
    check("morvel_strerror names every code",
          named && strcmp(morvel_strerror(-21), "unknown error") == 0 &&
              strcmp(morvel_strerror(1), "unknown error") == 0);

    printf("%d passed, %d failed\n", passed, failed);
    return failed != 0;
}
