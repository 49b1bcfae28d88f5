// The floor for a byte-at-a-time stdio filter: copy standard input to
// standard output, one getc and one putc per byte.
#include <cstdio>

int main() {
    int c;
    while ((c = getc_unlocked(stdin)) != EOF)
        putc_unlocked(c, stdout);
}
