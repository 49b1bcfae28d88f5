/*
 * Wraps the marked-up source in its HTML frame: head, body and code block go out first, then
 * scan_source writes the text, then the closing tags follow. A fragment gets the code block alone.
 * The helpers give false at the first failed write, and the short-circuit chains carry that up to
 * the public functions, which turn it into an error number.
 */
#include "engine/page.h"

#include <cerrno>

#include "engine/escape.h"
#include "engine/stdio_calls.h"

namespace {

// The same frame for every profile; the style sheets select the block by "code".
constexpr const char *body_start = "<body>\n";
// Left without its closing bracket, so that put_block_start can still add an attribute.
constexpr const char *block_start = "<pre class=\"code\"";
constexpr const char *block_end = "\n</pre>\n";
constexpr const char *body_end = "</body>\n\n</html>\n";

bool put_number(unsigned n, std::FILE *out) {
    // Ten places hold the largest 32-bit value, 4294967295. Digits come out lowest first and are
    // written backwards; the do loop makes 0 one digit.
    char digits[10];
    int count = 0;
    do
        digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    while (count > 0)
        if (write_byte(digits[--count], out) == EOF)
            return false;
    return true;
}

bool put_sheet(const page_parts &parts, unsigned tab_size, std::FILE *out) {
    return write_text(parts.sheet_start, out) != EOF &&
           put_number(tab_size != 0 ? tab_size : parts.default_tab_size, out) &&
           write_text(parts.sheet_end, out) != EOF;
}

bool put_title(const char *title, std::FILE *out) {
    for (; *title != '\0'; ++title)
        if (!put_escaped(tab_keeping_escape_table, static_cast<unsigned char>(*title), out))
            return false;
    return true;
}

// Without parts the head goes out verbatim, and the chosen title and tab width have no effect on
// it. Only a null title selects the default; an empty one stays empty.
bool put_head(const markup_profile &profile, const page_choices &choices, std::FILE *out) {
    const page_parts *parts = profile.parts;
    if (parts == nullptr)
        return write_text(profile.page_head, out) != EOF;
    return write_text(parts->head_start, out) != EOF &&
           put_title(choices.title != nullptr ? choices.title : parts->default_title, out) &&
           write_text(parts->head_middle, out) != EOF && put_sheet(*parts, choices.tab_size, out) &&
           write_text(parts->page_rules, out) != EOF;
}

// A fragment carries its own tab width where the run chose one, since the
// page it goes into may have no style sheet of ours.
bool put_block_start(const page_choices &choices, std::FILE *out) {
    if (write_text(block_start, out) == EOF)
        return false;
    if (choices.fragment && choices.tab_size != 0 &&
        (write_text(" style=\"tab-size:", out) == EOF || !put_number(choices.tab_size, out) ||
         write_byte('"', out) == EOF))
        return false;
    return write_text(">\n", out) != EOF;
}

} // namespace

stream_errors write_page(const markup_profile &profile, const page_choices &choices, std::FILE *in,
                         std::FILE *out) {
    const bool page = !choices.fragment;
    // The reason is fetched directly after the failure, before another call can replace it.
    if ((page && (!put_head(profile, choices, out) || write_byte('\n', out) == EOF ||
                  write_text(body_start, out) == EOF)) ||
        !put_block_start(choices, out))
        return {0, failure_reason()};
    stream_errors errors = scan_source(profile, choices.id_prefix, in, out);
    // A read error alone does not skip the closing tags.
    if (errors.write_error == 0 &&
        (write_text(block_end, out) == EOF || (page && write_text(body_end, out) == EOF)))
        errors.write_error = failure_reason();
    return errors;
}

// A profile without parts writes nothing and counts as success.
int write_style_sheet(const markup_profile &profile, unsigned tab_size, std::FILE *out) {
    if (profile.parts == nullptr || put_sheet(*profile.parts, tab_size, out))
        return 0;
    return failure_reason();
}
