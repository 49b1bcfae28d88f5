#include "engine/page.h"

#include "engine/scan.h"

namespace {

// The same frame for every profile; the style sheets select the block by "code".
constexpr const char *body_start = "<body>\n"
                                   "<pre class=\"code\">\n";
constexpr const char *body_end = "\n</pre>\n"
                                 "</body>\n\n</html>\n";

} // namespace

int write_page(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    fputs_unlocked(profile.page_head, out);
    putc_unlocked('\n', out);
    fputs_unlocked(body_start, out);
    const int read_error = scan_source(profile, in, out);
    fputs_unlocked(body_end, out);
    return read_error;
}
