/*
 * Copies a page's bytes on to the next writer and inserts links into the text of its code element.
 * write_through_links reads byte by byte as a small state machine and passes the bytes on in runs,
 * broken where a tag may have to go in between. The state, half-read markup included, lives in the
 * link_filter, so the page may be cut between calls at any byte. start_link_filter must come first
 * and finish_link_filter last, since bytes may still be held in the buffer.
 */
#include "page/links.h"

#include <cstring>

namespace morvel {

namespace {

enum : unsigned char { FILTER_TEXT, FILTER_MARKUP, FILTER_ENTITY, FILTER_SHOWN };

// Hands the buffer on only when it is full and more is to come. After an error the loop does not
// start, so later calls write nothing and the first error stays.
void put(link_filter &f, const char *bytes, std::size_t length) {
    while (length != 0 && f.error == 0) {
        if (f.used == sizeof f.bytes) {
            f.error = f.next.write(f.next.context, f.bytes, f.used);
            f.used = 0;
            if (f.error != 0)
                return;
        }
        std::size_t part = sizeof f.bytes - f.used;
        if (part > length)
            part = length;
        std::memcpy(f.bytes + f.used, bytes, part);
        f.used += part;
        bytes += part;
        length -= part;
    }
}

void put_text(link_filter &f, const char *text) { put(f, text, std::strlen(text)); }

// An href as an attribute's value: what would end or garble it escaped.
void put_href(link_filter &f, const char *href) {
    for (const char *p = href; *p != '\0'; ++p) {
        switch (*p) {
        case '&':
            put_text(f, "&amp;");
            break;
        case '"':
            put_text(f, "&quot;");
            break;
        case '<':
            put_text(f, "&lt;");
            break;
        case '>':
            put_text(f, "&gt;");
            break;
        default:
            put(f, p, 1);
        }
    }
}

// Moves at_link on as well, so a link that markup cut short is not opened again for the rest of
// its span.
void close_link(link_filter &f) {
    if (!f.open)
        return;
    put_text(f, "</a>");
    f.open = false;
    ++f.at_link;
}

// Before markup: an open link ends here, whether its text is whole or not.
void before_markup(link_filter &f) {
    if (f.in_code)
        close_link(f);
}

// A character of the code starts at f.at; plain says whether it is text a
// link may start on.
void before_character(link_filter &f, bool plain) {
    if (!f.in_code)
        return;
    // The close comes before the search, so that links that touch both work: with spans 0 to 2 and
    // 3 to 5, character 3 ends the first and then opens the second.
    if (f.open && f.at >= f.links[f.at_link].start + f.links[f.at_link].length)
        close_link(f);
    // Links whose start went by unopened, for instance on a character shown by a span, are dropped
    // here; at_link would otherwise stay on them and hold up the later ones.
    while (!f.open && f.at_link < f.count && f.links[f.at_link].start < f.at)
        ++f.at_link;
    if (plain && !f.open && f.at_link < f.count && f.links[f.at_link].start == f.at) {
        put_text(f, "<a href=\"");
        put_href(f, f.links[f.at_link].href);
        put_text(f, "\">");
        f.open = true;
    }
}

bool starts_with(const link_filter &f, const char *text) {
    const std::size_t n = std::strlen(text);
    return f.markup_length >= n && std::memcmp(f.markup, text, n) == 0;
}

bool markup_is(const link_filter &f, const char *name) {
    const std::size_t n = std::strlen(name);
    return f.markup_length >= n && std::memcmp(f.markup, name, n) == 0 &&
           (f.markup_length == n || f.markup[n] == ' ' || f.markup[n] == '>');
}

} // namespace

// Keeps the links pointer, not a copy, so the array and its hrefs must outlive the filter.
void start_link_filter(link_filter &f, page_writer next, const text_link *links,
                       std::size_t count) {
    f.next = next;
    f.links = links;
    f.count = count;
    f.at_link = 0;
    f.open = false;
    f.in_code = false;
    f.state = FILTER_TEXT;
    f.at = 0;
    f.markup_length = 0;
    f.error = 0;
    f.used = 0;
}

int write_through_links(void *context, const char *bytes, std::size_t length) {
    link_filter &f = *static_cast<link_filter *>(context);
    std::size_t run = 0; // bytes passed on as they are, from here
    const auto pass = [&](std::size_t to) {
        put(f, bytes + run, to - run);
        run = to;
    };
    for (std::size_t i = 0; i < length && f.error == 0; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        switch (f.state) {
        case FILTER_MARKUP:
            if (b != '>') {
                // Longer markup is cut off here but still passed on whole; the longest text
                // compared with it, the control span's, has 20 bytes.
                if (f.markup_length < sizeof f.markup)
                    f.markup[f.markup_length++] = static_cast<char>(b);
                break;
            }
            f.state = FILTER_TEXT;
            if (markup_is(f, "code")) {
                f.in_code = true;
            } else if (markup_is(f, "/code")) {
                f.in_code = false;
            } else if (f.in_code && (starts_with(f, "span class=\"bad\"") ||
                                     starts_with(f, "span class=\"control\""))) {
                // Bad bytes or a control: one character, shown by what
                // follows up to its closing tag.
                ++f.at;
                f.state = FILTER_SHOWN;
            }
            break;
        case FILTER_SHOWN:
            if (b == '<') {
                f.markup_length = 0;
                f.state = FILTER_MARKUP;
            }
            break;
        case FILTER_ENTITY:
            if (b == ';')
                f.state = FILTER_TEXT;
            break;
        default:
            if (b == '<') {
                // What came before goes out first, so that a closing tag lands ahead of this '<';
                // the markup itself stays in the run.
                pass(i);
                before_markup(f);
                f.markup_length = 0;
                f.state = FILTER_MARKUP;
            } else if (b == '&') {
                pass(i);
                before_character(f, true);
                if (f.in_code)
                    ++f.at;
                f.state = FILTER_ENTITY;
            } else if ((b & 0xC0) != 0x80) {
                // A UTF-8 continuation byte (10xxxxxx) does not get here, so U+00E9, the bytes C3
                // A9, counts once, at C3.
                if (f.in_code) {
                    pass(i);
                    before_character(f, true);
                    ++f.at;
                }
            }
            break;
        }
    }
    pass(length);
    return f.error;
}

int finish_link_filter(link_filter &f) {
    close_link(f);
    if (f.error == 0 && f.used != 0)
        f.error = f.next.write(f.next.context, f.bytes, f.used);
    f.used = 0;
    return f.error;
}

bool links_in_order(const text_link *links, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (links[i].href == nullptr || links[i].length == 0 ||
            links[i].start + links[i].length < links[i].start)
            return false;
        // Touching spans pass: after start 0 and length 3, a start of 3 is accepted and 2 is
        // refused.
        if (i != 0 && links[i].start < links[i - 1].start + links[i - 1].length)
            return false;
    }
    return true;
}

} // namespace morvel
