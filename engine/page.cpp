#include "engine/page.h"

#include "engine/stdio_calls.h"

namespace {

// The same frame for every profile; the style sheets select the block by "code".
constexpr const char *body_start = "<body>\n"
                                   "<pre class=\"code\">\n";
constexpr const char *body_end = "\n</pre>\n"
                                 "</body>\n\n</html>\n";

} // namespace

stream_errors write_page(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    if (write_text(profile.page_head, out) == EOF || write_byte('\n', out) == EOF ||
        write_text(body_start, out) == EOF)
        return {0, failure_reason()};
    stream_errors errors = scan_source(profile, in, out);
    if (errors.write_error == 0 && write_text(body_end, out) == EOF)
        errors.write_error = failure_reason();
    return errors;
}
