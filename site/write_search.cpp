#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "site/site.h"

// Search without a server: every name and path, sorted by its letters in
// lower case, cut into pieces of a few tens of kilobytes, each a script
// that hands its part to the page (a script loads from file:// where a
// fetch may not); and a list of each piece's first key, loaded once. A
// query reads that list and the one or two pieces its prefix falls in.

namespace morvel {

namespace {

constexpr std::size_t piece_bytes = 24 * 1024;
constexpr std::size_t key_length = 12;

struct search_item {
    std::string key;  // lower case
    std::string text; // as shown
    std::string href; // from the site's root
    bool is_path;
};

std::string lower(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A JavaScript string literal: ASCII, the rest as \u escapes of the
// UTF-8 it holds (shown_name has made it valid).
std::string js_string(const std::string &utf8) {
    std::string out = "\"";
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned cp = p[i];
        std::size_t n = 1;
        if (cp >= 0xF0 && i + 3 < utf8.size() + 0) {
            cp = (cp & 7) << 18 | (p[i + 1] & 63u) << 12 | (p[i + 2] & 63u) << 6 | (p[i + 3] & 63u);
            n = 4;
        } else if (cp >= 0xE0 && i + 2 < utf8.size()) {
            cp = (cp & 15) << 12 | (p[i + 1] & 63u) << 6 | (p[i + 2] & 63u);
            n = 3;
        } else if (cp >= 0xC0 && i + 1 < utf8.size()) {
            cp = (cp & 31) << 6 | (p[i + 1] & 63u);
            n = 2;
        }
        i += n;
        char esc[16];
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp >= 0x20 && cp < 0x7F && cp != '<') {
            out += static_cast<char>(cp);
        } else if (cp >= 0x10000) {
            const unsigned v = cp - 0x10000;
            std::snprintf(esc, sizeof esc, "\\u%04x\\u%04x", 0xD800 + (v >> 10),
                          0xDC00 + (v & 0x3FF));
            out += esc;
        } else {
            std::snprintf(esc, sizeof esc, "\\u%04x", cp);
            out += esc;
        }
    }
    return out + "\"";
}

// shown_name's text without its HTML escapes: the name as a reader sees it.
std::string plain_name(const std::string &bytes) {
    std::string shown = shown_name(bytes), out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '&') {
            out += shown[i];
            continue;
        }
        const std::size_t end = shown.find(';', i);
        const std::string entity = shown.substr(i, end - i + 1);
        out += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : "\"";
        i = end;
    }
    return out;
}

bool write_file(const std::string &path, const std::string &text) {
    std::FILE *f = std::fopen(path.c_str(), "wbx");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The script that every page loads: the box, the query, the hits.
const char search_script[] =
    R"JS(// The site's search: names and paths by prefix, from pieces loaded as scripts.
(function () {
  var root = new URL('..', document.currentScript.src).href;
  var box = document.getElementById('search');
  var hits = document.getElementById('hits');
  if (!box || !hits) return;
  box.hidden = false;
  box.addEventListener('submit', function (e) { e.preventDefault(); });
  var input = box.querySelector('input');
  var keys = null, pieces = {}, waiting = {};
  function load(name, then) {
    if (waiting[name]) { waiting[name].push(then); return; }
    waiting[name] = [then];
    var s = document.createElement('script');
    s.src = root + '_search/' + name + '.js';
    document.head.appendChild(s);
  }
  window.morvelSearchKeys = function (list) {
    keys = list; var w = waiting.keys || []; delete waiting.keys; w.forEach(function (f) { f(); });
  };
  window.morvelSearchPiece = function (n, items) {
    pieces[n] = items; var w = waiting['p' + n] || []; delete waiting['p' + n];
    w.forEach(function (f) { f(); });
  };
  function piece(n, then) { if (pieces[n]) then(); else load('p' + n, then); }
  // Pieces' first keys are cut to a few letters: the query's match may
  // start in the last piece whose key is before the query's cut.
  var cut = KEY_LENGTH;
  function first(q) {
    var lo = 0, hi = keys.length - 1;
    while (lo < hi) { var mid = (lo + hi + 1) >> 1; if (keys[mid] < q) lo = mid; else hi = mid - 1; }
    return lo;
  }
  function show(q) {
    var qc = q.slice(0, cut), n = first(qc), found = [];
    function collect(k) {
      piece(k, function () {
        if (input.value.toLowerCase() !== q) return;
        var items = pieces[k];
        for (var i = 0; i < items.length && found.length < 30; i++)
          if (items[i][0].toLowerCase().lastIndexOf(q, 0) === 0) found.push(items[i]);
        var next = k + 1 < keys.length ? keys[k + 1] : null;
        var more = found.length < 30 && next !== null && (next <= qc || next.lastIndexOf(qc, 0) === 0);
        if (more) collect(k + 1); else draw(found);
      });
    }
    collect(n);
  }
  function draw(found) {
    hits.textContent = '';
    found.forEach(function (item) {
      var li = document.createElement('li'), a = document.createElement('a');
      a.href = root + item[1];
      a.textContent = item[0];
      li.appendChild(a);
      if (item[2]) li.appendChild(document.createTextNode(' ' + item[2]));
      hits.appendChild(li);
    });
  }
  input.addEventListener('input', function () {
    var q = input.value.toLowerCase();
    if (!q) { hits.textContent = ''; return; }
    if (keys) show(q); else load('keys', function () { show(q); });
  });
})();
)JS";

} // namespace

std::string search_box() {
    return "<form id=\"search\" class=\"search\" role=\"search\" hidden><input type=\"search\" "
           "aria-label=\"Search names and paths\" placeholder=\"Search names and paths\" "
           "autocomplete=\"off\"><ul id=\"hits\"></ul></form>\n";
}

std::string search_script_tag(const std::string &page) {
    return "<script src=\"" + relative_href(page, "_search/search.js") + "\"></script>\n";
}

bool write_search(const site &s, const std::string &root) {
    std::vector<search_item> items;
    items.reserve(s.names.size() + s.files.size() + s.folders.size());
    for (const std::string &name : s.names)
        items.push_back({lower(name), plain_name(name),
                         url_escape(entry_page(name)) + "#n-" + url_escape(name), false});
    for (const site_file &f : s.files)
        if (f.kind == FILE_SOURCE || f.kind == FILE_TEXT || f.kind == FILE_UNREADABLE)
            items.push_back({lower(f.path), plain_name(f.path), url_escape(f.page), true});
    for (std::size_t i = 1; i < s.folders.size(); ++i)
        items.push_back({lower(s.folders[i].path) + "/", plain_name(s.folders[i].path) + "/",
                         url_escape(s.folders[i].page), true});
    std::sort(items.begin(), items.end(), [](const search_item &a, const search_item &b) {
        return a.key != b.key ? a.key < b.key : a.text < b.text;
    });
    const std::string folder = root + "/_search";
    if (mkdir(folder.c_str(), 0755) != 0)
        return false;
    std::string keys = "morvelSearchKeys([";
    std::string piece;
    std::size_t pieces = 0;
    const auto finish_piece = [&]() {
        const bool ok =
            write_file(folder + "/p" + std::to_string(pieces) + ".js",
                       "morvelSearchPiece(" + std::to_string(pieces) + ",[" + piece + "]);\n");
        piece.clear();
        ++pieces;
        return ok;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const search_item &item = items[i];
        if (piece.empty()) {
            // The piece's first key, as long as the list needs.
            keys +=
                (pieces != 0 ? "," : "") + js_string(plain_name(item.key.substr(0, key_length)));
        }
        std::string entry = "[" + js_string(item.text) + "," + js_string(item.href) +
                            (item.is_path ? ",\"file\"" : "") + "]";
        piece += (piece.empty() ? "" : ",") + entry;
        if (piece.size() >= piece_bytes && !finish_piece())
            return false;
    }
    if (!piece.empty() && !finish_piece())
        return false;
    if (pieces == 0)
        keys += "\"\"";
    keys += "]);\n";
    std::string script = search_script;
    const std::size_t at = script.find("KEY_LENGTH");
    script.replace(at, 10, std::to_string(key_length));
    return write_file(folder + "/keys.js", keys) && write_file(folder + "/search.js", script);
}

} // namespace morvel
