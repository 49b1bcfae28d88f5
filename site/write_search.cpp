/*
 * Builds the search data of a site, and the markup that puts the search box and its script into a
 * page. write_search gathers names, files and folders into one sorted list, splits it into groups
 * by the first two bytes of the key, and passes write_group to run_jobs to write each group's
 * scripts. In the browser, search_script works out the same group name from the typed text, loads
 * that group's key list, bisects it for a starting piece and reads on until it has 30 hits or the
 * next key is past the prefix. File names, lower-casing and key cut must therefore agree between
 * the C++ and the script.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "decode/decode.h"
#include "site/site.h"

// Search without a server: every name and path, sorted by its letters in
// lower case, cut into pieces of a few tens of kilobytes, each a script
// that hands its part to the page (a script loads from file:// where a
// fetch may not); and a list of each piece's first key, loaded once. A
// query reads that list and the one or two pieces its prefix falls in.

namespace morvel {

namespace {

constexpr std::size_t piece_bytes = 24 * 1024;
// Bytes of a key kept in a group's key list: "search_script_tag" is listed as "search_scrip".
// write_search puts the same number into the script, which cuts the query before comparing it with
// the list.
constexpr std::size_t key_length = 12;

// The key serves only for sorting, grouping and the key lists. The shown text and the link are
// read back from the site through what and index, so they keep their original case.
struct search_item {
    std::string key;     // lower case
    std::uint32_t index; // into the names, the files or the folders
    unsigned char what;  // one of the three
};

// The order of the values counts: among equal keys, names sort before files and files before
// folders.
enum : unsigned char { ITEM_NAME, ITEM_FILE, ITEM_FOLDER };

// Changes only the bytes A to Z, so the bytes of longer UTF-8 characters pass through untouched.
// The script's own lower does the same; if one side folded more letters, matches would be lost.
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
        // An invalid sequence becomes U+FFFD. The loop moves on by u.length, so it relies on that
        // being at least 1 for invalid input too.
        const utf_8_unit u = utf_8_at(p + i, utf8.size() - i);
        const std::uint32_t cp = u.valid ? u.cp : 0xFFFD;
        i += u.length;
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
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(cp));
            out += esc;
        }
    }
    return out + "\"";
}

// The "x" mode makes fopen fail when the path already exists, so nothing is overwritten. The file
// is closed even after a short write, and a failing fclose counts as failure because buffered data
// may only be written then.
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
  var groups = {}, pieces = {}, waiting = {};
  function load(name, then) {
    if (waiting[name]) { waiting[name].push(then); return; }
    waiting[name] = [then];
    var s = document.createElement('script');
    s.src = root + '_search/' + name + '.js';
    s.onerror = function () { var w = waiting[name] || []; delete waiting[name]; w.forEach(function (f) { f(false); }); };
    document.head.appendChild(s);
  }
  function done(name) { var w = waiting[name] || []; delete waiting[name]; w.forEach(function (f) { f(true); }); }
  window.morvelSearchKeys = function (group, keys) { groups[group] = keys; done('k' + group); };
  window.morvelSearchPiece = function (group, n, items) {
    pieces[group + '_' + n] = items; done('p' + group + '_' + n);
  };
  // Names and paths compare by their bytes with ASCII letters in lower case.
  function lower(q) { return q.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }
  // A query's group: the hexadecimal of its first two bytes of UTF-8.
  function group(q) {
    var bytes = new TextEncoder().encode(q).slice(0, 2), hex = '';
    bytes.forEach(function (b) { hex += (b < 16 ? '0' : '') + b.toString(16); });
    return hex;
  }
  // Pieces' first keys are cut to a few letters: the query's match may
  // start in the last piece whose key is before the query's cut.
  var cut = KEY_LENGTH;
  function first(keys, q) {
    var lo = 0, hi = keys.length - 1;
    while (lo < hi) { var mid = (lo + hi + 1) >> 1; if (keys[mid] < q) lo = mid; else hi = mid - 1; }
    return lo;
  }
  function show(q, g) {
    var keys = groups[g], qc = q.slice(0, cut), found = [];
    function collect(k) {
      var name = g + '_' + k;
      function read() {
        if (lower(input.value) !== q) return;
        var items = pieces[name] || [];
        for (var i = 0; i < items.length && found.length < 30; i++)
          if (lower(items[i][0]).lastIndexOf(q, 0) === 0) found.push(items[i]);
        var next = k + 1 < keys.length ? keys[k + 1] : null;
        if (found.length < 30 && next !== null && (next <= qc || next.lastIndexOf(qc, 0) === 0))
          collect(k + 1);
        else
          draw(found);
      }
      if (pieces[name]) read(); else load('p' + name, read);
    }
    collect(first(keys, qc));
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
    var q = lower(input.value), g = group(q);
    if (!q) { hits.textContent = ''; return; }
    if (groups[g]) { show(q, g); return; }
    load('k' + g, function (ok) { if (ok) show(q, g); else draw([]); });
  });
})();
)JS";

// Shared by the write_group calls of one run. The pointers are borrowed from write_search and only
// read through; failed is the one member the calls write, and it is atomic so that calls may
// overlap.
struct search_job {
    const site *s;
    const std::vector<search_item> *items;
    const std::vector<std::pair<std::size_t, std::size_t>> *groups;
    const std::string *folder;
    std::atomic<bool> failed;
};

// One group's pieces and its list of their first keys.
void write_group(void *context, std::size_t g) {
    search_job &j = *static_cast<search_job *>(context);
    const std::size_t a = (*j.groups)[g].first, b = (*j.groups)[g].second;
    std::string hex;
    // Every key in the group has the same first two bytes, so the first item names it: "main.c"
    // gives 6d61. The unsigned char matters, since a negative char would print as more than two
    // digits.
    for (unsigned char c : (*j.items)[a].key.substr(0, 2)) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    std::string keys = "morvelSearchKeys(\"" + hex + "\",[";
    std::string piece;
    std::size_t pieces = 0;
    bool ok = true;
    // After a failed write, ok stops further writes, while the clearing and counting go on.
    const auto finish_piece = [&]() {
        ok = ok && write_file(*j.folder + "/p" + hex + "_" + std::to_string(pieces) + ".js",
                              "morvelSearchPiece(\"" + hex + "\"," + std::to_string(pieces) + ",[" +
                                  piece + "]);\n");
        piece.clear();
        ++pieces;
    };
    for (std::size_t i = a; i < b; ++i) {
        const search_item &item = (*j.items)[i];
        // An empty piece means this item opens a new one, so keys gets exactly one entry per piece
        // and entry n belongs to piece n. This has to come before the item is appended below.
        if (piece.empty())
            keys +=
                (pieces != 0 ? "," : "") + js_string(readable_name(item.key.substr(0, key_length)));
        const site &s = *j.s;
        std::string text, href;
        if (item.what == ITEM_NAME) {
            const std::string &name = s.names[item.index];
            text = readable_name(name);
            href = url_escape(entry_page(name)) + "#n-" + url_escape(name);
        } else if (item.what == ITEM_FILE) {
            text = readable_name(s.files[item.index].path);
            href = url_escape(s.files[item.index].page);
        } else {
            // The slash matches the one write_search adds to the key. The script tests the prefix
            // again on this text, so text and key must begin alike.
            text = readable_name(s.folders[item.index].path) + "/";
            href = url_escape(s.folders[item.index].page);
        }
        // One item is [text, link] or [text, link, word]; the script draws the word after the link
        // when it is there.
        piece += (piece.empty() ? "" : ",") + std::string("[") + js_string(text) + "," +
                 js_string(href) + (item.what != ITEM_NAME ? ",\"file\"" : "") + "]";
        // Tested after appending, so a piece holds at least one item and passes 24576 bytes by
        // less than one item.
        if (piece.size() >= piece_bytes)
            finish_piece();
    }
    if (!piece.empty())
        finish_piece();
    ok = ok && write_file(*j.folder + "/k" + hex + ".js", keys + "]);\n");
    // Only ever set to true, so a later group that succeeds can't hide an earlier failure.
    if (!ok)
        j.failed = true;
}

} // namespace

// The form starts hidden and the script reveals it, so without scripts no dead box is shown. The
// script finds it by the ids "search" and "hits".
std::string search_box() {
    return "<form id=\"search\" class=\"search\" role=\"search\" hidden><input type=\"search\" "
           "aria-label=\"Search names and paths\" placeholder=\"Search names and paths\" "
           "autocomplete=\"off\"><ul id=\"hits\"></ul></form>\n";
}

// The tag must stand after the box in the page, because the script looks the box up as soon as it
// runs. It also takes the site's root as the folder above its own, so search.js has to stay
// directly inside _search.
std::string search_script_tag(const std::string &page) {
    return "<script src=\"" + relative_href(page, "_search/search.js") + "\"></script>\n";
}

// Needs root to exist and _search not to, as mkdir makes one level and fails on an existing
// folder. Returns true only when every write that was attempted succeeded.
bool write_search(const site &s, const std::string &root) {
    std::vector<search_item> items;
    items.reserve(s.names.size() + s.files.size() + s.folders.size());
    for (std::size_t i = 0; i < s.names.size(); ++i)
        items.push_back({lower(s.names[i]), static_cast<std::uint32_t>(i), ITEM_NAME});
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        const site_file &f = s.files[i];
        if (f.kind == FILE_SOURCE || f.kind == FILE_TEXT || f.kind == FILE_UNREADABLE)
            items.push_back({lower(f.path), static_cast<std::uint32_t>(i), ITEM_FILE});
    }
    // Starts at 1, so the first folder gets no entry.
    for (std::size_t i = 1; i < s.folders.size(); ++i)
        items.push_back(
            {lower(s.folders[i].path) + "/", static_cast<std::uint32_t>(i), ITEM_FOLDER});
    // Equal keys (names that differ in case) in a fixed order.
    std::sort(items.begin(), items.end(), [](const search_item &a, const search_item &b) {
        return a.key != b.key     ? a.key < b.key
               : a.what != b.what ? a.what < b.what
                                  : a.index < b.index;
    });
    const std::string folder = root + "/_search";
    if (mkdir(folder.c_str(), 0755) != 0)
        return false;
    // Groups by the first two bytes of the key, each its list of pieces'
    // first keys and its pieces: a query reads one list and a piece or two.
    std::vector<std::pair<std::size_t, std::size_t>> groups; // items [first, last)
    // Sorting has put equal two-byte starts side by side, so one pass finds the groups: "ma",
    // "main", "mb" give [0, 2) and [2, 3). A one-byte key is grouped apart from longer ones: "a"
    // is 61, "ab" is 6162.
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        while (j < items.size() && items[j].key.compare(0, 2, items[i].key, 0, 2) == 0)
            ++j;
        groups.push_back({i, j});
        i = j;
    }
    // The job points at locals of this function, and failed is read right after run_jobs, so both
    // rely on run_jobs returning only once its calls have ended.
    search_job job{&s, &items, &groups, &folder, {false}};
    run_jobs(s.choices.jobs, groups.size(), s.stop, write_group, &job);
    if (job.failed)
        return false;
    std::string script = search_script;
    // The script must keep the word KEY_LENGTH, 10 characters long, with its first occurrence in
    // the assignment to cut, which becomes "var cut = 12;". If it were missing, find would give
    // npos and replace would throw.
    const std::size_t at = script.find("KEY_LENGTH");
    script.replace(at, 10, std::to_string(key_length));
    return write_file(folder + "/search.js", script);
}

} // namespace morvel
