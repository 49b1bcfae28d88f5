/* The one-call form timed: morvel_to_html over FILE, COUNT times, the page
   freed each time; prints the median of ROUNDS rounds' seconds per call.
   Built by bench/bench.py --library against the build's libmorvel.a. */
#include <morvel.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    if (argc != 4)
        return 2;
    FILE *in = fopen(argv[1], "rb");
    if (in == NULL)
        return 1;
    static char source[64 << 20];
    const size_t length = fread(source, 1, sizeof source, in);
    fclose(in);
    const long count = atol(argv[2]);
    const int rounds = atoi(argv[3]) < 64 ? atoi(argv[3]) : 64;
    morvel_options options;
    morvel_options_init(&options);
    options.mode = MORVEL_FRAGMENT;
    double seconds[64];
    for (int round = 0; round < rounds; ++round) {
        const double start = now();
        for (long i = 0; i < count; ++i) {
            char *page;
            size_t page_length;
            if (morvel_to_html(source, length, &options, &page, &page_length, NULL) != 0)
                return 1;
            morvel_free(page);
        }
        seconds[round] = (now() - start) / (double)count;
    }
    qsort(seconds, (size_t)rounds, sizeof seconds[0], by_value);
    printf("%.9f\n", seconds[rounds / 2]);
    return 0;
}
