/* A C program whose own globals bear names that a library's internals
   might take (a table of escapes, keywords, a profile): linked against the
   static libmorvel.a, they must stay its own. */
#include <morvel.h>

#include <stdio.h>

int escape_table = 1, c_keywords = 2, jis0208_index = 3, html5_profile = 4, watched_name = 5;
int write_page = 6, check_options = 7, decode_text = 8;

int main(void) {
    char *page;
    size_t length;
    if (morvel_to_html("int x;\n", 7, NULL, &page, &length, NULL) != MORVEL_OK)
        return 1;
    printf("%d %s\n",
           escape_table + c_keywords + jis0208_index + html5_profile + watched_name + write_page +
               check_options + decode_text,
           length > 0 && page[length] == '\0' ? "a page" : "no page");
    morvel_free(page);
    return 0;
}
