/* A program of another project's, built against the installed library:
   writes what one way into the library gives for a source, so that the
   tests compare it with morvel-html5's bytes.

   use_morvel WAY CHOICES [FILE]
     WAY      call (morvel_to_html), stream (morvel_write_page, the source
              read in pieces of 1 to 7 bytes), style (morvel_write_style),
              tokens, tokens-code-points, tokens-utf16 (a line
              "kind start length" for each span), threads (FILE...: each
              converted by its own thread, 8 times over, against one run)
     CHOICES  page, fragment, lines, or chosen: C with a title, an id
              prefix, a first line, marked lines, wrapped, light */
#include <morvel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <pthread.h>

/* Reads to the end of the stream, so a pipe works as well as a file. The caller frees the block,
   whose bytes have no NUL after them; length is the sole mark of the end. NULL means that memory
   ran out, while an empty input gives a block and length 0. */
static char *read_all(FILE *in, size_t *length) {
    size_t room = 4096, used = 0;
    char *bytes = malloc(room);
    size_t n;
    while (bytes != NULL && (n = fread(bytes + used, 1, room - used, in)) > 0) {
        used += n;
        /* Doubling as soon as the block is full keeps the next fread's size above 0; a size of 0
           would return 0 and pass for the end of input. Exactly 4096 bytes therefore end up in a
           block of 8192. */
        if (used == room) {
            char *grown = realloc(bytes, room *= 2);
            /* The old block is still owned after a failed realloc. Freeing it and storing NULL
               ends the loop and tells the caller. */
            if (grown == NULL)
                free(bytes);
            bytes = grown;
        }
    }
    *length = used;
    return bytes;
}

/* Returns 0 for an unknown name, which main answers with the usage line. "page" changes nothing
   and so stands for the library's defaults. */
static int choose(const char *name, morvel_options *options) {
    morvel_options_init(options);
    if (strcmp(name, "fragment") == 0) {
        options->mode = MORVEL_FRAGMENT;
    } else if (strcmp(name, "lines") == 0) {
        options->mode = MORVEL_LINES;
    } else if (strcmp(name, "chosen") == 0) {
        options->language = MORVEL_C;
        options->title = "A title";
        options->id_prefix = "x-";
        options->first_line = 5;
        options->mark_lines = "6-7,9";
        options->wrap = 1;
        options->scheme = MORVEL_SCHEME_LIGHT;
        options->tab_size = 4;
    } else if (strcmp(name, "page") != 0) {
        return 0;
    }
    return 1;
}

/* The cursor of read_pieces over a source that it borrows; the source must stay allocated until
   the streaming call returns. */
struct pieces {
    const char *next;
    size_t left;
    size_t turn;
};

/* Piece sizes run 1, 2, up to 7 and then 1 again, so that cuts fall at shifting places in the
   source. With 10 bytes the calls give 1, 2, 3, 4 and then 0, which is the end of the input. */
static long read_pieces(void *context, char *buffer, size_t size) {
    struct pieces *p = context;
    size_t n = 1 + p->turn++ % 7;
    if (n > size)
        n = size;
    /* This cap also makes the end: with nothing left n becomes 0, though the turn alone gives at
       least 1. */
    if (n > p->left)
        n = p->left;
    memcpy(buffer, p->next, n);
    p->next += n;
    p->left -= n;
    return (long)n;
}

static int write_stdout(void *context, const char *bytes, size_t length) {
    (void)context;
    /* A short write gives a nonzero result, this callback's way to report failure. */
    return fwrite(bytes, 1, length, stdout) == length ? 0 : 1;
}

static int fail(const char *what, int code) {
    fprintf(stderr, "use_morvel: %s: %s\n", what, morvel_strerror(code));
    return 1;
}

/* Asks twice: first with no room, for the count alone, then with an array of that size. A second
   count that differs from the first makes the result 1. */
static int tokens(const char *source, size_t length, const morvel_options *options,
                  unsigned offsets) {
    const long count = morvel_tokens(source, length, options, offsets, NULL, 0);
    if (count < 0)
        return fail("morvel_tokens", (int)count);
    /* One more than the count, so that a source without spans does not ask malloc for 0 bytes,
       which may give NULL and look like a lack of memory. */
    morvel_token *spans = malloc(sizeof *spans * (size_t)(count + 1));
    if (spans == NULL)
        return 1;
    const long again = morvel_tokens(source, length, options, offsets, spans, (size_t)count);
    for (long i = 0; i < again && i < count; ++i)
        printf("%u %lu %lu\n", spans[i].kind, (unsigned long)spans[i].start,
               (unsigned long)spans[i].length);
    free(spans);
    return again == count ? 0 : 1;
}

/* One source with its expected page, and the verdict of its thread. Only that thread writes same
   while it runs; threads reads it after the join. */
struct job {
    const morvel_options *options;
    const char *source;
    size_t length;
    const char *page; /* as one run alone made it */
    size_t page_length;
    int same;
};

static void *convert(void *context) {
    struct job *job = context;
    job->same = 1;
    for (int round = 0; round < 8; ++round) {
        char *page = NULL;
        size_t length = 0;
        /* The lengths are compared first, so memcmp stays inside both pages. */
        if (morvel_to_html(job->source, job->length, job->options, &page, &length, NULL) != 0 ||
            length != job->page_length || memcmp(page, job->page, length) != 0)
            job->same = 0;
        morvel_free(page);
    }
    return NULL;
}

/* Makes each expected page before the first thread starts, then has all the jobs convert at once.
   The threads share one options struct, which they get as const, and have a job of their own each. */
static int threads(int count, char **names, const morvel_options *options) {
    struct job jobs[64];
    pthread_t ids[64];
    /* The arrays hold 64 jobs; names beyond these are left out, and the printed count is the
       capped one. */
    if (count > 64)
        count = 64;
    for (int i = 0; i < count; ++i) {
        FILE *in = fopen(names[i], "rb");
        if (in == NULL)
            return 1;
        jobs[i].options = options;
        jobs[i].source = read_all(in, &jobs[i].length);
        fclose(in);
        char *page = NULL;
        if (jobs[i].source == NULL || morvel_to_html(jobs[i].source, jobs[i].length, options, &page,
                                                     &jobs[i].page_length, NULL) != 0)
            return 1;
        jobs[i].page = page;
    }
    for (int i = 0; i < count; ++i)
        if (pthread_create(&ids[i], NULL, convert, &jobs[i]) != 0)
            return 1;
    int same = 1;
    for (int i = 0; i < count; ++i) {
        /* The join must come before same is read and before the page and source are freed, since
           the thread uses both until it ends. */
        pthread_join(ids[i], NULL);
        if (!jobs[i].same) {
            fprintf(stderr, "use_morvel: %s: a thread's page differs\n", names[i]);
            same = 0;
        }
        morvel_free((void *)jobs[i].page);
        free((void *)jobs[i].source);
    }
    printf("%d sources, %d threads at once, 8 pages each: %s\n", count, count,
           same ? "the same" : "different");
    return same ? 0 : 1;
}

int main(int argc, char **argv) {
    morvel_options options;
    if (argc < 3 || !choose(argv[2], &options)) {
        fprintf(stderr, "usage: use_morvel WAY CHOICES [FILE]\n");
        return 2;
    }
    const char *way = argv[1];
    /* The style needs no source, so this way returns before standard input would be read and
       waited for. */
    if (strcmp(way, "style") == 0) {
        const int code = morvel_write_style(&options, write_stdout, NULL);
        return code != 0 ? fail("morvel_write_style", code) : 0;
    }
    if (strcmp(way, "threads") == 0)
        return threads(argc - 3, argv + 3, &options);
    FILE *in = argc > 3 ? fopen(argv[3], "rb") : stdin;
    size_t length = 0;
    char *source = in != NULL ? read_all(in, &length) : NULL;
    if (source == NULL)
        return 1;
    int status = 0;
    if (strcmp(way, "call") == 0) {
        char *page = NULL;
        size_t page_length = 0;
        morvel_report report;
        /* The size goes in before the call: it tells the library how much of the struct it may
           fill. */
        report.size = sizeof report;
        const int code = morvel_to_html(source, length, &options, &page, &page_length, &report);
        /* Besides the write, this holds the page to its NUL, which stands just past the counted
           length. */
        if (code != 0)
            status = fail("morvel_to_html", code);
        else if (fwrite(page, 1, page_length, stdout) != page_length || page[page_length] != '\0')
            status = 1;
        morvel_free(page);
    } else if (strcmp(way, "stream") == 0) {
        struct pieces pieces = {source, length, 0};
        const int code =
            morvel_write_page(&options, read_pieces, &pieces, write_stdout, NULL, NULL);
        if (code != 0)
            status = fail("morvel_write_page", code);
    } else if (strcmp(way, "tokens") == 0) {
        status = tokens(source, length, &options, MORVEL_BYTES);
    } else if (strcmp(way, "tokens-code-points") == 0) {
        status = tokens(source, length, &options, MORVEL_CODE_POINTS);
    } else if (strcmp(way, "tokens-utf16") == 0) {
        status = tokens(source, length, &options, MORVEL_UTF16);
    } else {
        status = 2;
    }
    free(source);
    return status;
}
