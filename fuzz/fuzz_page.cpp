// Any input: the first byte picks the profile, the rest is the source. Checks
// that the page is framed, its tags balanced and never nested, every input
// byte accounted for, and the body the one the scanner's tables give.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/morvel.h"
#include "decode/source.h"
#include "fuzz/literal_scanner.h"
#include "page/page.h"
#include "profiles/markup_profile.h"

using namespace morvel;

namespace {

// Tags longer than any real profile's, so that the engine's path for them runs
// too.
const markup_profile long_tag_profile = {
    "<span class=\"a-keyword-class-name-that-is-longer-than-sixty-four-bytes\">",
    "</span><!-- a closing text that is as well longer than sixty-four bytes -->",
    "<span class=\"comment\">",
    "</span>",
    "<html><head><title></title></head>\n",
    &modern_keywords,
    "",
    "",
    false,
    false,
    nullptr,
    nullptr};

// The same long tags where every token is read as the compiler does, without
// numbered lines.
const token_marks long_token_marks = {
    "<span class=\"number\" title=\"a title that makes this tag longer than sixty-four\">",
    "</span>",
    "<span class=\"char\">",
    "</span><!-- a closing text that is as well longer than sixty-four bytes -->",
    "<span class=\"directive\">",
    "</span>",
    false,
    nullptr,
    nullptr};
const markup_profile long_tag_tokens_profile = {
    "<span class=\"a-keyword-class-name-that-is-longer-than-sixty-four-bytes\">",
    "</span><!-- a closing text that is as well longer than sixty-four bytes -->",
    "<span class=\"comment\">",
    "</span>",
    "<html><head><title></title></head>\n",
    &modern_keywords,
    "<span class=\"string\">",
    "</span>",
    true,
    false,
    &long_token_marks,
    nullptr};

const markup_profile *const profiles[] = {
    &xhtml10_strict_profile, &xhtml11_profile,  &html401_profile,        &html32_profile,
    &html5_profile,          &long_tag_profile, &long_tag_tokens_profile};
constexpr std::size_t profile_count = sizeof profiles / sizeof profiles[0];

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "fuzz_page: %s\n", what);
    std::abort();
}

bool starts_at(const std::string &text, std::size_t at, const char *part) {
    return text.compare(at, std::strlen(part), part) == 0;
}

// Past the splices' bytes and the tags of the lines that they end (an
// anchor, a block's edge, the mark closed and opened again) from k on.
std::size_t past_splices(const std::string &body, std::size_t k) {
    while (k < body.size()) {
        if (body[k] != '\0' && std::strchr("\\ \t\f\v\r\n", body[k]) != nullptr)
            ++k;
        else if (body[k] == '<')
            k = body.find('>', k) + 1;
        else
            break;
    }
    return k;
}

// Whether the comment's text at "at" starts with "//", its bytes maybe
// after splices and parted by them.
bool opens_line_comment(const std::string &body, std::size_t at) {
    const std::size_t first = past_splices(body, at);
    if (first >= body.size() || body[first] != '/')
        return false;
    const std::size_t second = past_splices(body, first + 1);
    return second < body.size() && body[second] == '/';
}

// Takes the tags and line anchors out of the body and undoes the entities,
// checking on the way that every "<" starts a tag (the tags themselves may hold
// more "<"), every "&" an entity, that the tags pair up, and that the anchors
// number the lines from 1, one at the start of each. Sets
// ends_in_line_comment when the body ends with a line comment's close.
std::string plain_text(const markup_profile &profile, const std::string &body,
                       bool &ends_in_line_comment) {
    const token_marks none = {"", "", "", "", "", "", false, nullptr, nullptr};
    const token_marks &marks = profile.tokens != nullptr ? *profile.tokens : none;
    const char *const tags[] = {
        profile.keyword_open, profile.keyword_close, profile.comment_open, profile.comment_close,
        profile.string_open,  profile.string_close,  marks.number_open,    marks.number_close,
        marks.char_open,      marks.char_close,      marks.directive_open, marks.directive_close};
    const int tag_count = profile.tokens != nullptr ? 12 : 6;
    const bool strings = profile.string_open[0] != '\0';
    unsigned long long line = 0;
    const char *const entities[][2] = {
        {"&quot;", "\""}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
    std::string text;
    int open_tag = -1; // index of the open tag, -1 when none is open
    bool line_comment = false;
    std::size_t last_close = std::string::npos;
    const page_parts *parts = profile.parts;
    const bool blocks = parts != nullptr && parts->block_edge != nullptr;
    // The edge up to the count's first hole: no mark's close begins so.
    const std::string edge_start =
        blocks ? std::string(parts->block_edge) +
                     std::string(parts->block_count, std::strchr(parts->block_count, '#'))
               : "";
    bool after_edge = false;
    // The mark that closed before the last line end, and whether a block's
    // edge followed: the mark opened again after it goes on, a line
    // comment as much as any.
    int closed_tag = -1;
    bool reopened = false;
    for (std::size_t at = 0; at < body.size();) {
        // Between blocks of a thousand lines, right after a line end, with
        // no tag open: the count of the numbers set to the line before.
        if (blocks && starts_at(body, at, edge_start.c_str())) {
            const std::string edge = parts->block_edge + block_count_of(*parts, line);
            if (!starts_at(body, at, edge.c_str()) || line % 1000 != 0 || open_tag != -1 ||
                at == 0 || (body[at - 1] != '\n' && body[at - 1] != '\r'))
                fail("a block's edge out of turn");
            at += edge.size();
            after_edge = true;
            reopened = closed_tag != -1;
            continue;
        }
        if (profile.line_anchors && starts_at(body, at, "<a id=\"L")) {
            ++line;
            const std::string n = std::to_string(line);
            const std::string anchor = "<a id=\"L" + n + "\" href=\"#L" + n +
                                       "\" tabindex=\"-1\" aria-hidden=\"true\"></a>";
            if (!starts_at(body, at, anchor.c_str()))
                fail("a line anchor out of turn");
            if (at != 0 && body[at - 1] != '\n' && body[at - 1] != '\r' && !after_edge)
                fail("a line anchor not at the start of a line");
            after_edge = false;
            at += anchor.size();
            continue;
        }
        // Only the closing tag of what the input left open may follow its last line feed.
        // A lone CR ends a line too, in the scanners that read tokens.
        if (profile.line_anchors &&
            (at == 0 || body[at - 1] == '\n' ||
             (profile.tokens != nullptr && body[at - 1] == '\r' && body[at] != '\n')) &&
            body.compare(at, std::string::npos, profile.comment_close) != 0 &&
            // a line comment whose splice is the input's last line feed
            body.compare(at, std::string::npos, std::string(profile.comment_close) + "\n") != 0 &&
            body.compare(at, std::string::npos, profile.string_close) != 0 &&
            body.compare(at, std::string::npos, marks.char_close) != 0)
            fail("a line without its anchor");
        // A control character's picture, where every token is read: the
        // character it stands for.
        const char *const control = "<span class=\"control\">\xE2\x90";
        if (profile.tokens != nullptr && starts_at(body, at, control)) {
            const std::size_t picture = at + std::strlen(control);
            const unsigned char last = static_cast<unsigned char>(body[picture]);
            if (body.compare(picture + 1, 7, "</span>") != 0 ||
                !((last >= 0x80 && last <= 0x9F) || last == 0xA1))
                fail("a control character's picture that is none");
            text += static_cast<char>(last == 0xA1 ? 0x7F : last - 0x80);
            at = picture + 8;
            closed_tag = -1;
            continue;
        }
        // U+FFFD for bytes that are no UTF-8, or for a character that a
        // page may not hold: what its title names.
        const char *const bad = "<span class=\"bad\" title=\"";
        const char *const refused = "<span class=\"control\" title=\"U+";
        if (profile.tokens != nullptr &&
            (starts_at(body, at, bad) || starts_at(body, at, refused))) {
            const bool is_bad = starts_at(body, at, bad);
            std::size_t k = at + std::strlen(is_bad ? bad : refused);
            const std::size_t quote = body.find('"', k);
            // A bidirectional control is named in its title and shown as
            // its abbreviation: "U+202E RIGHT-TO-LEFT OVERRIDE">RLO.
            const bool bidi = !is_bad && quote != std::string::npos && body.find(' ', k) < quote;
            const std::string rest =
                bidi ? "\">" + body.substr(quote + 2, 3) + "</span>" : "\">\xEF\xBF\xBD</span>";
            if (quote == std::string::npos || !starts_at(body, quote, rest.c_str()) ||
                (bidi && (rest[2] < 'A' || rest[2] > 'Z')))
                fail("a U+FFFD span that is none");
            const std::string title = body.substr(k, quote - k);
            if (is_bad) {
                for (std::size_t j = 0; j < title.size(); j += 3)
                    text += static_cast<char>(std::stoi(title.substr(j, 2), nullptr, 16));
            } else {
                const unsigned long cp = std::stoul(title, nullptr, 16);
                if (cp < 0x800)
                    text +=
                        {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
                else if (cp < 0x10000)
                    text += {static_cast<char>(0xE0 | cp >> 12),
                             static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                             static_cast<char>(0x80 | (cp & 0x3F))};
                else
                    text += {static_cast<char>(0xF0 | cp >> 18),
                             static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                             static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                             static_cast<char>(0x80 | (cp & 0x3F))};
            }
            at = quote + rest.size();
            closed_tag = -1;
            continue;
        }
        if (body[at] == '<') {
            // The open tag's own close first: two kinds of text may share a close.
            int tag = open_tag;
            if (tag == -1 || !starts_at(body, at, tags[tag + 1])) {
                tag = 0;
                while (tag < tag_count && !starts_at(body, at, tags[tag]))
                    tag += 2;
                if (tag == tag_count || (tag == 4 && !strings))
                    fail("a '<' that starts none of the tags");
                if (open_tag != -1)
                    fail("a tag opened inside another");
                open_tag = tag;
                // The older rules open a line comment's tag after its "//".
                const bool goes_on = reopened && closed_tag == tag;
                line_comment =
                    goes_on ? line_comment
                            : tag == 2 && (profile.tokens != nullptr
                                               ? opens_line_comment(body, at + std::strlen(tags[2]))
                                               : at >= 2 && body.compare(at - 2, 2, "//") == 0);
                reopened = false;
                closed_tag = -1;
            } else {
                last_close = at + std::strlen(tags[tag + 1]);
                closed_tag = open_tag;
                open_tag = -1;
                ++tag;
            }
            at += std::strlen(tags[tag]);
        } else if (body[at] == '&') {
            int entity = 0;
            while (entity < 4 && !starts_at(body, at, entities[entity][0]))
                ++entity;
            if (entity == 4)
                fail("a '&' that starts no entity");
            text += entities[entity][1];
            at += std::strlen(entities[entity][0]);
            closed_tag = -1;
        } else {
            if (body[at] != '\n' && body[at] != '\r')
                closed_tag = -1;
            text += body[at++];
        }
    }
    if (open_tag != -1)
        fail("a tag left open at the end");
    ends_in_line_comment = line_comment && last_close + 1 == body.size() && body.back() == '\n';
    return text;
}

// Whether a run of line splices (a backslash, blanks, a line end, and on)
// passes 4 KiB anywhere in the input.
bool has_long_splices(const std::uint8_t *p, std::size_t n) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t k = i;
        if (p[k] == '\\') {
            ++k;
            while (k < n && (p[k] == ' ' || p[k] == '\t' || p[k] == '\f' || p[k] == '\v'))
                ++k;
        }
        if (k != i && k < n && (p[k] == '\n' || p[k] == '\r')) {
            k += k + 1 < n && (p[k + 1] == '\n' || p[k + 1] == '\r') && p[k + 1] != p[k] ? 2 : 1;
            run += k - i;
            if (run > 4096)
                return true;
            i = k;
            continue;
        }
        run = 0;
        i = k == i ? i + 1 : k;
    }
    return false;
}

// The input with its tabs replaced as the page replaces them: to the next
// multiple of width, a column for each character that the decoder reads
// (each bad place of UTF-8 one, as the browser reads it); a line end
// starts again. A byte-order mark takes none.
std::string with_tabs_replaced(const std::uint8_t *p, std::size_t n, unsigned width) {
    std::string out;
    std::size_t i = n >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    out.append(reinterpret_cast<const char *>(p), i);
    unsigned column = 0;
    while (i < n) {
        const int b = p[i];
        if (b == '\t') {
            do
                out += ' ';
            while (++column < width);
            column = 0;
            ++i;
            continue;
        }
        const std::size_t k = utf_8_at(p + i, n - i).length;
        out.append(reinterpret_cast<const char *>(p + i), k);
        i += k;
        if (b == '\n' || b == '\r' || ++column == width)
            column = 0;
    }
    return out;
}

struct memory_input {
    const std::uint8_t *next;
    std::size_t left;
};

// In pieces of every size, as a pipe gives them.
long read_input(void *context, char *buffer, std::size_t size) {
    memory_input &in = *static_cast<memory_input *>(context);
    std::size_t n = size < in.left ? size : in.left;
    if (n > 1 && in.left % 7 == 0)
        n = n / 2 + 1;
    std::memcpy(buffer, in.next, n);
    in.next += n;
    in.left -= n;
    return static_cast<long>(n);
}

int write_output(void *context, const char *bytes, std::size_t length) {
    static_cast<std::string *>(context)->append(bytes, length);
    return 0;
}

std::string page_of(const markup_profile &profile, const page_choices &choices,
                    const std::uint8_t *source, std::size_t size) {
    if (profile.tokens != nullptr) {
        memory_input in = {source, size};
        std::string page;
        const stream_errors errors =
            write_page(profile, choices, {read_input, &in}, {write_output, &page});
        if (errors.read_error != 0 || errors.write_error != 0)
            fail("a read or write error in memory");
        return page;
    }
    std::FILE *in = fmemopen(const_cast<std::uint8_t *>(source), size, "r");
    char *bytes = nullptr;
    std::size_t length = 0;
    std::FILE *out = open_memstream(&bytes, &length);
    if (in == nullptr || out == nullptr)
        fail("could not open the memory streams");
    const stream_errors errors = write_older_page(profile, in, out);
    if (errors.read_error != 0 || errors.write_error != 0)
        fail("a read or write error on memory streams");
    std::fclose(in);
    std::fclose(out);
    std::string page(bytes, length);
    std::free(bytes);
    return page;
}

// A page of morvel-html5's with the choices that change the text, in C++,
// C or plain text as the first byte says: the second byte picks the tab width (0 to 16), the mode
// (page, fragment, lines) and the encoding (UTF-8, auto). With UTF-8, replacing tabs gives the page
// of the text whose tabs were replaced before; auto must read any input, the sanitizers watching.
void check_choices(const markup_profile &profile, std::uint8_t pick, const std::uint8_t *source,
                   std::size_t size) {
    page_choices choices = default_choices;
    const unsigned width = pick % (most_tab_columns + 1);
    const unsigned mode = pick / (most_tab_columns + 1) % 3;
    choices.fragment = mode == 1;
    choices.lines = mode == 2;
    const bool detect = pick / (3 * (most_tab_columns + 1)) % 2 == 1;
    if (detect)
        choices.decoding.encoding = ENCODING_AUTO;
    choices.replace_tabs = width;
    const std::string page = page_of(profile, choices, source, size);
    if (detect || width == 0)
        return;
    const std::string twin = with_tabs_replaced(source, size, width);
    choices.replace_tabs = 0;
    if (page !=
        page_of(profile, choices, reinterpret_cast<const std::uint8_t *>(twin.data()), twin.size()))
        fail("tabs replaced make another page than the same spaces in the input");
}

// The library's spans of the same source: as many whatever their offsets
// count, in the order of their starts, each inside the source's bytes.
void check_tokens(int language, bool detect, const std::uint8_t *source, std::size_t size) {
    morvel_options options;
    morvel_options_init(&options);
    options.language = language;
    options.encoding = detect ? nullptr : "utf-8";
    const char *text = reinterpret_cast<const char *>(source);
    long counts[3];
    std::vector<morvel_token> by_offsets[3];
    for (unsigned offsets = MORVEL_BYTES; offsets <= MORVEL_UTF16; ++offsets) {
        const long count = morvel_tokens(text, size, &options, offsets, nullptr, 0);
        if (count < 0)
            fail("morvel_tokens failed");
        std::vector<morvel_token> spans(static_cast<std::size_t>(count) + 1);
        if (morvel_tokens(text, size, &options, offsets, spans.data(), spans.size()) != count)
            fail("morvel_tokens counts otherwise with room");
        for (long i = 0; i < count; ++i) {
            const morvel_token &t = spans[static_cast<std::size_t>(i)];
            if (t.kind < MORVEL_KEYWORD || t.kind > MORVEL_CONTROL ||
                (i != 0 && t.start < spans[static_cast<std::size_t>(i - 1)].start) ||
                (offsets == MORVEL_BYTES && (t.start > size || t.length > size - t.start)))
                fail("a span out of order or outside the source");
        }
        counts[offsets] = count;
        spans.resize(static_cast<std::size_t>(count));
        by_offsets[offsets] = spans;
    }
    if (counts[0] != counts[1] || counts[1] != counts[2])
        fail("the spans' count depends on how offsets count");
    // With the names and punctuators: the marks the same, in order, each
    // name or punctuator in the source and outside every mark.
    long named[2];
    std::vector<morvel_token> with_names[2];
    for (unsigned offsets = MORVEL_BYTES; offsets <= MORVEL_CODE_POINTS; ++offsets) {
        const unsigned asked = offsets | MORVEL_NAMES;
        named[offsets] = morvel_tokens(text, size, &options, asked, nullptr, 0);
        if (named[offsets] < counts[0])
            fail("morvel_tokens with names gives fewer spans");
        with_names[offsets].resize(static_cast<std::size_t>(named[offsets]) + 1);
        if (morvel_tokens(text, size, &options, asked, with_names[offsets].data(),
                          with_names[offsets].size()) != named[offsets])
            fail("morvel_tokens with names counts otherwise with room");
        with_names[offsets].resize(static_cast<std::size_t>(named[offsets]));
        std::size_t marks = 0;
        for (std::size_t i = 0; i < with_names[offsets].size(); ++i) {
            const morvel_token &t = with_names[offsets][i];
            if ((i != 0 && t.start < with_names[offsets][i - 1].start) ||
                (offsets == MORVEL_BYTES && (t.start > size || t.length > size - t.start)) ||
                t.kind < MORVEL_KEYWORD || t.kind > MORVEL_PUNCTUATION)
                fail("a span with names out of order or outside the source");
            if (t.kind == MORVEL_NAME || t.kind == MORVEL_PUNCTUATION) {
                if (t.length == 0)
                    fail("an empty name or punctuator");
                continue;
            }
            const morvel_token &mark = by_offsets[offsets][marks++];
            if (mark.kind != t.kind || mark.start != t.start || mark.length != t.length)
                fail("the marks differ where names are asked for");
        }
        if (marks != by_offsets[offsets].size())
            fail("the marks differ in number where names are asked for");
    }
    if (named[0] != named[1])
        fail("the names' count depends on how offsets count");
    // The same marks however offsets count: the same kinds, empty where the
    // characters are none, and a bad or control span's one character (or
    // place of bad bytes) between one and four of the source's bytes,
    // whatever the encoding that detection chose or fell back from.
    for (std::size_t i = 0; i < by_offsets[0].size(); ++i) {
        const morvel_token &b = by_offsets[MORVEL_BYTES][i];
        const morvel_token &c = by_offsets[MORVEL_CODE_POINTS][i];
        if (b.kind != c.kind || (b.length == 0) != (c.length == 0))
            fail("a span in bytes is not the same mark as in characters");
        if ((c.kind == MORVEL_BAD || c.kind == MORVEL_CONTROL) && (b.length < 1 || b.length > 4))
            fail("a bad or control span in bytes is not one character's bytes");
    }
}

} // namespace

// For the seed replay, which checks that every profile has seeds.
extern "C" std::size_t fuzz_profile_count() { return profile_count; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    // A first byte past the profiles' picks choices for morvel-html5's page.
    if (data[0] >= profile_count) {
        const markup_profile *const languages[] = {&html5_profile, &html5_c_profile,
                                                   &html5_text_profile};
        if (size >= 2) {
            const int language = (data[0] - profile_count) % 3;
            check_choices(*languages[language], data[1], data + 2, size - 2);
            // MORVEL_CPP, MORVEL_C, MORVEL_TEXT, in the order of the profiles.
            check_tokens(language, data[1] / (3 * (most_tab_columns + 1)) % 2 == 1, data + 2,
                         size - 2);
        }
        return 0;
    }
    const markup_profile &profile = *profiles[data[0] % profile_count];
    const std::uint8_t *source = data + 1;
    const std::size_t source_size = size - 1;

    const std::string page = page_of(profile, default_choices, source, source_size);

    std::string head = profile.page_head != nullptr ? profile.page_head : "";
    if (const page_parts *parts = profile.parts)
        head = std::string(parts->head_start) + parts->default_lang + parts->head_lang_end +
               parts->default_title + parts->head_middle + parts->sheet_start +
               std::to_string(parts->default_tab_size) + parts->block_rule_end + parts->mark_rules +
               parts->number_rules + "@media(prefers-color-scheme:dark){\n" +
               parts->dark_block_rule + parts->dark_mark_rules + parts->dark_number_rules + "}\n" +
               "@media(prefers-color-scheme:dark){" + parts->page_dark_rule + "}\n" +
               parts->head_end;
    const page_parts *parts = profile.parts;
    const std::string start =
        head + "\n<body>\n<pre class=\"code\"" + (parts != nullptr ? parts->block_attributes : "") +
        ">\n" + (parts != nullptr ? parts->code_start : "") +
        (parts != nullptr && parts->block_edge != nullptr ? block_count_of(*parts, 0) : "");
    const std::string end =
        std::string(parts != nullptr ? parts->block_end : "\n</pre>\n") + "</body>\n\n</html>\n";
    if (page.size() < start.size() + end.size() || page.compare(0, start.size(), start) != 0 ||
        page.compare(page.size() - end.size(), end.size(), end) != 0)
        fail("the page is not framed by the head, the body start and the body end");
    const std::string body = page.substr(start.size(), page.size() - start.size() - end.size());

    std::string expected;
    // A byte-order mark is no text, where every token is read.
    const bool marked = profile.tokens != nullptr && source_size >= 3 &&
                        std::memcmp(source, "\xef\xbb\xbf", 3) == 0;
    for (std::size_t i = marked ? 3 : 0; i < source_size; ++i)
        expected += source[i] == '\t' && profile.tokens == nullptr
                        ? std::string("    ")
                        : std::string(1, char(source[i]));
    bool ends_in_line_comment = false;
    const std::string text = plain_text(profile, body, ends_in_line_comment);
    if (text != expected && !(ends_in_line_comment && text == expected + "\n"))
        fail("the body does not account for every input byte");

    // The model reads runs of splices whole; the page follows them for 4 KiB
    // and a keyword's bytes, past which it reads them as it may.
    if (!has_long_splices(source, source_size) &&
        body != literal_body(profile, source, source_size))
        fail("the body differs from the one the scanner's tables give");
    return 0;
}
