/*
 * Writes a page round the lines that scan_source produces: the head with its title and style
 * sheet, the opening of the code block, the code, and the closing tags. The put_ functions send
 * their pieces in order through one sink and give false at the first failed write, so their &&
 * chains fix both the order of the output and where it stops. write_page turns such a false into
 * an error number. A profile whose parts pointer is null gets its fixed head and the default
 * frame. write_older_page writes that default frame straight to stdio, without a sink.
 */
#include "page/page.h"

#include <cerrno>
#include <cstring>

#include "decode/decode.h"
#include "page/escape.h"
#include "page/sink.h"

namespace morvel {

namespace {

// The same frame for every profile; the style sheets select the block by "code".
constexpr const char *body_start = "<body>\n";
// Ends inside the class attribute, so that put_block_start can add a wrap class before the closing
// quote.
constexpr const char *block_start = "<pre class=\"code";
constexpr const char *block_end = "\n</pre>\n";
constexpr const char *body_end = "</body>\n\n</html>\n";
constexpr const char *dark_scheme_start = "@media(prefers-color-scheme:dark){\n";

// Digits come out lowest first and are written backwards: 42 is stored as '2', '4'. The do loop
// gives 0 its one digit, and 20 places hold the largest 64-bit value.
bool put_number(unsigned long n, sink *out) {
    char digits[20];
    int count = 0;
    do
        digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    while (count > 0)
        if (write_byte(digits[--count], out) == EOF)
            return false;
    return true;
}

// A rule's text with each "pre.code" given as the scope.
bool put_rules(const char *rules, const char *scope, sink *out) {
    constexpr const char block[] = "pre.code";
    if (scope == nullptr)
        return write_text(rules, out) != EOF;
    // With the scope "#x", "pre.code b{}" goes out as "#x b{}": each turn writes the text up to
    // the match, then the scope, and goes on 8 characters further.
    while (const char *at = std::strstr(rules, block)) {
        if (write_run(rules, static_cast<std::size_t>(at - rules), out) !=
                static_cast<std::size_t>(at - rules) ||
            write_text(scope, out) == EOF)
            return false;
        rules = at + sizeof block - 1;
    }
    return write_text(rules, out) != EOF;
}

bool put_sheet(const page_parts &parts, const page_choices &choices, sink *out) {
    const char *scope = choices.scope;
    // A host that numbers and lays out the lines itself takes only the colours.
    const bool whole = !choices.lines;
    // The tab width is written between two pieces of one rule, so sheet_start has to end where the
    // number belongs and block_rule_end has to go on from there.
    if (whole &&
        (!put_rules(parts.sheet_start, scope, out) ||
         !put_number(choices.tab_size != 0 ? choices.tab_size : parts.default_tab_size, out) ||
         !put_rules(parts.block_rule_end, scope, out)))
        return false;
    if (!put_rules(parts.mark_rules, scope, out) ||
        (whole && !put_rules(parts.number_rules, scope, out)))
        return false;
    if (choices.scheme == SCHEME_LIGHT)
        return true;
    // For both schemes the dark rules stand inside the media condition, which the last write
    // closes. Dark alone writes them bare, after the light ones, so that they win where the
    // selectors weigh the same.
    const bool both = choices.scheme == SCHEME_AUTO;
    return (!both || write_text(dark_scheme_start, out) != EOF) &&
           (!whole || put_rules(parts.dark_block_rule, scope, out)) &&
           put_rules(parts.dark_mark_rules, scope, out) &&
           (!whole || put_rules(parts.dark_number_rules, scope, out)) &&
           (!both || write_text("}\n", out) != EOF);
}

// The page's own dark rule, under the scheme's condition where both are given.
bool put_page_rules(const page_parts &parts, color_scheme scheme, sink *out) {
    // Only put_head calls this, so a sheet from write_style_sheet does not hold the page's rule.
    if (scheme == SCHEME_LIGHT)
        return true;
    if (scheme == SCHEME_DARK)
        return write_text(parts.page_dark_rule, out) != EOF && write_byte('\n', out) != EOF;
    return write_text("@media(prefers-color-scheme:dark){", out) != EOF &&
           write_text(parts.page_dark_rule, out) != EOF && write_text("}\n", out) != EOF;
}

// The title as the code block shows its text: a control character as its
// picture, a bidirectional control as its abbreviation, bytes that are no
// UTF-8 and characters that a page may not hold as U+FFFD; so that the
// title of any name or text is valid and reads in its stored order.
bool put_title(const char *title, sink *out) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(title);
    while (*p != '\0') {
        const int b = *p;
        if (b < 0x80) {
            const bool pictured = (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
            // The pictures begin at U+2400, E2 90 80 in UTF-8, so the last byte is 0x80 + b: 0x1B
            // gives E2 90 9B. The picture for 0x7F, U+2421, lies outside that row and ends in A1.
            const char picture[] = {'\xE2', '\x90', static_cast<char>(b == 0x7F ? 0xA1 : 0x80 + b),
                                    '\0'};
            if (pictured ? write_text(picture, out) == EOF
                         : !put_escaped(tab_keeping_escape_table, b, out))
                return false;
            ++p;
            continue;
        }
        // The length passed is what is left of the title, so that a sequence cut short by its end
        // can be told. The loop needs a unit length of at least 1, for invalid bytes too, or it
        // would not advance.
        const utf_8_unit u = utf_8_at(p, std::strlen(reinterpret_cast<const char *>(p)));
        const std::size_t k = u.length;
        // The code point is looked at only when the unit is valid. A null from bidi_abbreviation
        // means that the character's own bytes are copied.
        const char *const shown =
            !u.valid || is_refused_character(u.cp) ? "\xEF\xBF\xBD" : bidi_abbreviation(u.cp);
        if (shown != nullptr ? write_text(shown, out) == EOF
                             : write_run(reinterpret_cast<const char *>(p), k, out) != k)
            return false;
        p += k;
    }
    return true;
}

bool put_head(const markup_profile &profile, const page_choices &choices, sink *out) {
    const page_parts *parts = profile.parts;
    // A head without parts is one fixed text, so the chosen title, language, scheme and scope have
    // no effect on it.
    if (parts == nullptr)
        return write_text(profile.page_head, out) != EOF;
    const bool sheet = parts->sheet_start != nullptr;
    return write_text(parts->head_start, out) != EOF &&
           write_text(choices.lang != nullptr ? choices.lang : parts->default_lang, out) != EOF &&
           write_text(parts->head_lang_end, out) != EOF &&
           put_title(choices.title != nullptr ? choices.title : parts->default_title, out) &&
           write_text(parts->head_middle, out) != EOF &&
           (!sheet ||
            (put_sheet(*parts, choices, out) && put_page_rules(*parts, choices.scheme, out))) &&
           write_text(parts->head_end, out) != EOF;
}

// One style attribute for all that the block carries: its colours where
// there is no sheet; in a fragment the tab width the run chose, since the
// page it goes into may have no sheet of ours. (Each block of lines starts
// its own count.)
bool put_block_style(const char *colours, const page_choices &choices, sink *out) {
    // In a fragment with the colours "color:red" and a tab width of 4, the value becomes
    // color:red;tab-size:4. Without colours the semicolon falls away, and with neither there is no
    // attribute. On a whole page the width is left to the sheet.
    const bool tab_size = choices.fragment && choices.tab_size != 0;
    if (colours == nullptr && !tab_size)
        return true;
    if (write_text(" style=\"", out) == EOF ||
        (colours != nullptr && write_text(colours, out) == EOF))
        return false;
    const char *before = colours != nullptr ? ";" : "";
    if (tab_size && (write_text(before, out) == EOF || write_text("tab-size:", out) == EOF ||
                     !put_number(choices.tab_size, out)))
        return false;
    return write_byte('"', out) != EOF;
}

bool put_block_start(const markup_profile &profile, const page_choices &choices, sink *out) {
    const page_parts *parts = profile.parts;
    return write_text(block_start, out) != EOF &&
           (!choices.wrap || parts == nullptr || parts->wrap_class == nullptr ||
            write_text(parts->wrap_class, out) != EOF) &&
           write_byte('"', out) != EOF &&
           (parts == nullptr || write_text(parts->block_attributes, out) != EOF) &&
           put_block_style(parts != nullptr ? parts->block_style : nullptr, choices, out) &&
           write_text(">\n", out) != EOF &&
           (parts == nullptr || write_text(parts->code_start, out) != EOF);
}

} // namespace

stream_errors write_page(const markup_profile &profile, const page_choices &choices, page_reader in,
                         page_writer writer) {
    const page_parts *parts = profile.parts;
    // Filled by position, so the order here must follow that of scan_choices. The line_open and
    // line_close parts are handed over only when lines wrap.
    const scan_choices scan = {choices.id_prefix,
                               choices.lines,
                               choices.replace_tabs,
                               choices.first_line,
                               parts != nullptr ? parts->block_edge : nullptr,
                               parts != nullptr ? parts->block_count : nullptr,
                               choices.wrap && parts != nullptr ? parts->line_open : nullptr,
                               choices.wrap && parts != nullptr ? parts->line_close : nullptr,
                               choices.chosen,
                               choices.chosen_count,
                               choices.decoding,
                               choices.classed,
                               choices.classed_count,
                               choices.line_class};
    sink out;
    start_sink(out, writer);
    // EIO stands in where a write failed but the sink holds no error number.
    const auto failed = [&out] { return out.error != 0 ? out.error : EIO; };
    // The lines alone, for a host that frames them.
    if (choices.lines) {
        stream_errors errors = scan_source(profile, scan, in, out);
        // The sink may still hold up to sink_size bytes; without this flush the last lines would
        // not reach the writer.
        if (errors.write_error == 0 && !flush_sink(out))
            errors.write_error = failed();
        return errors;
    }
    const bool page = !choices.fragment;
    if ((page && (!put_head(profile, choices, &out) || write_byte('\n', &out) == EOF ||
                  write_text(body_start, &out) == EOF)) ||
        !put_block_start(profile, choices, &out))
        return {0, failed()};
    stream_errors errors = scan_source(profile, scan, in, out);
    const char *end = profile.parts != nullptr ? profile.parts->block_end : block_end;
    if (errors.write_error == 0 &&
        (write_text(end, &out) == EOF || (page && write_text(body_end, &out) == EOF) ||
         !flush_sink(out)))
        errors.write_error = failed();
    return errors;
}

// Does not flush out, so a write_error of 0 does not yet mean that the bytes arrived; run_program
// learns that when it closes stdout.
stream_errors write_older_page(const markup_profile &profile, std::FILE *in, std::FILE *out) {
    errno = 0;
    if (std::fputs(profile.page_head, out) == EOF || std::fputc('\n', out) == EOF ||
        std::fputs(body_start, out) == EOF || std::fputs(block_start, out) == EOF ||
        std::fputs("\">\n", out) == EOF)
        return {0, failure_reason()};
    stream_errors errors = scan_older_source(profile, in, out);
    if (errors.write_error == 0 &&
        (std::fputs(block_end, out) == EOF || std::fputs(body_end, out) == EOF))
        errors.write_error = failure_reason();
    return errors;
}

int write_style_sheet(const markup_profile &profile, const page_choices &choices,
                      page_writer writer) {
    const page_parts *parts = profile.parts;
    // A profile without a sheet counts as success with nothing written, so 0 does not tell the
    // caller that a sheet went out.
    if (parts == nullptr || parts->sheet_start == nullptr)
        return 0;
    sink out;
    start_sink(out, writer);
    if (put_sheet(*parts, choices, &out) && flush_sink(out))
        return 0;
    return out.error != 0 ? out.error : EIO;
}

} // namespace morvel
