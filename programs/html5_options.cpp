/*
 * Turns the command line into an html5_command. The argument loop hands each option to a long or a
 * short parser, which looks it up in one table and passes it with its value to a common function
 * that checks and stores it. A set of bits records the options seen, so that forbidden
 * combinations are found after the loop, in whatever order they were typed. Title, language and
 * mode are settled last, because they depend on several options at once. An error is written to
 * standard error, and its status 2 is handed back through the calls.
 */
#include "programs/html5_options.h"

#include <cstdio>
#include <cstring>

#include "platform/quote.h"

namespace morvel {

// Nothing derives this text from the options table, the number limits or cxx_extensions, so a
// change to one of those needs the same change here.
const char html5_usage[] = R"(Usage: morvel-html5 [OPTION]... [FILE]
Write C or C++ source as one HTML page, its tokens marked as the compiler
reads them. With no FILE, or when FILE is -, read standard input.

  -o, --output=FILE     write the page to FILE, whole or not at all
  -t, --title=TEXT      the page's title (default: FILE as given, or Source)
  -f, --fragment        write only the code block, for a page of your own
      --lines           write only the code's lines, one out for each in,
                        each closing what it opened: for a host that puts
                        each line in an element of its own and numbers it
      --style           write only the style sheet of the code block; with
                        --lines, only the colours of the marks
      --scheme=NAME     the sheet's colours: light, dark or auto (both, as
                        the reader's system prefers; the default, but light
                        for --style --lines)
      --scope=SELECTOR  put SELECTOR for pre.code in the sheet's rules
      --inline-style    no style sheet: each mark carries its colour
      --first-line=N    number the first line N (default 1)
      --mark-lines=LIST give the lines of LIST (3,7-9,12, as numbered) a
                        band of their own
      --wrap            wrap long lines at the block's width instead of
                        scrolling, the rest of a line indented
      --lang=TAG        the page's language, a BCP 47 tag (default und:
                        a source's language is not known)
      --id-prefix=TEXT  start each line anchor's id with TEXT: letters,
                        digits, - and _, at most 32
      --tab-size=N      show a tab N columns wide, 1 to 16 (default 8)
      --replace-tabs=N  replace each tab by the spaces that reach the next
                        multiple of N columns, 1 to 16
  -l, --language=NAME   read the source as c, c++ (or cpp) or text; by
                        default FILE's name or --name says: .c is C; .h .hh
                        .hpp .hxx .h++ .cc .cpp .cxx .c++ .C .H .cppm .ixx
                        .ipp .tcc .inl .inc .cu .cuh are C++; any other
                        name is text; standard input without a name is C++.
                        A C++ header with no extension (vector) needs -l c++
      --name=NAME       the name of the source on standard input, for its
                        language and the title; no file is opened
  -e, --encoding=NAME   the source's encoding: utf-8, utf-16le, utf-16be,
                        shift_jis, euc-jp, iso-2022-jp or windows-1252
                        (or another of their names); auto, the default,
                        takes a byte-order mark, else decides by the bytes
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Bytes that are no text in the encoding are shown as U+FFFD and named on
standard error.

Exit status: 0 when the page was written, 1 after an error reading or
writing, 2 for a wrong command line.
)";

namespace {

constexpr const char *program_name = "morvel-html5";

// Each value is a bit position for given(), so the count must not pass the bits of an unsigned.
// The 20 kinds now take bits 0 to 19.
enum option_kind {
    OPTION_OUTPUT,
    OPTION_TITLE,
    OPTION_FRAGMENT,
    OPTION_STYLE,
    OPTION_ID_PREFIX,
    OPTION_TAB_SIZE,
    OPTION_LANGUAGE,
    OPTION_NAME,
    OPTION_LINES,
    OPTION_REPLACE_TABS,
    OPTION_SCHEME,
    OPTION_SCOPE,
    OPTION_INLINE_STYLE,
    OPTION_FIRST_LINE,
    OPTION_LANG,
    OPTION_MARK_LINES,
    OPTION_WRAP,
    OPTION_ENCODING,
    OPTION_HELP,
    OPTION_VERSION,
};

// One row of the table that both parsers search. takes_value decides whether a parser goes looking
// for a value or refuses one.
struct option {
    const char *long_name;
    char short_name; // 0: none
    bool takes_value;
    option_kind kind;
};

// Short letters must differ from each other, and a new long name can make a shortened form that
// used to work ambiguous.
constexpr option options[] = {
    {"output", 'o', true, OPTION_OUTPUT},
    {"title", 't', true, OPTION_TITLE},
    {"fragment", 'f', false, OPTION_FRAGMENT},
    {"style", 0, false, OPTION_STYLE},
    {"id-prefix", 0, true, OPTION_ID_PREFIX},
    {"tab-size", 0, true, OPTION_TAB_SIZE},
    {"language", 'l', true, OPTION_LANGUAGE},
    {"name", 0, true, OPTION_NAME},
    {"lines", 0, false, OPTION_LINES},
    {"replace-tabs", 0, true, OPTION_REPLACE_TABS},
    {"scheme", 0, true, OPTION_SCHEME},
    {"scope", 0, true, OPTION_SCOPE},
    {"inline-style", 0, false, OPTION_INLINE_STYLE},
    {"first-line", 0, true, OPTION_FIRST_LINE},
    {"lang", 0, true, OPTION_LANG},
    {"mark-lines", 0, true, OPTION_MARK_LINES},
    {"wrap", 0, false, OPTION_WRAP},
    {"encoding", 'e', true, OPTION_ENCODING},
    {"help", 'h', false, OPTION_HELP},
    {"version", 'V', false, OPTION_VERSION},
};

// Which options the command line gave, for the ones that exclude others.
using given_options = unsigned;
// OPTION_FRAGMENT is 2, so its bit is 1u << 2, that is 4.
constexpr given_options given(option_kind kind) { return 1u << kind; }

bool is(const char *text, const char *word) { return std::strcmp(text, word) == 0; }

// Letter case aside, for names.
bool same_letters(const char *a, const char *b) {
    // Stops at the end of the shorter text; only A to Z are folded, whatever the locale.
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    // Equal only if both texts ended together: "hp" against "hpp" leaves '\0' against 'p', so they
    // differ.
    return *a == *b;
}

// Compared without regard to case; .c alone is C, so .C is here.
constexpr const char *cxx_extensions[] = {
    "h", "hh",   "hpp", "hxx", "h++", "cc",  "cpp", "cxx", "c++",
    "c", "cppm", "ixx", "ipp", "tcc", "inl", "inc", "cu",  "cuh",
};

// The language a name gives, or -1.
int language_named(const char *name) {
    // Case counts here, unlike in file extensions: "C" is not a language name and gives -1.
    if (is(name, "c"))
        return MORVEL_C;
    if (is(name, "c++") || is(name, "cpp"))
        return MORVEL_CPP;
    if (is(name, "text"))
        return MORVEL_TEXT;
    return -1;
}

// Whether the library takes a text choice, given alone.
bool accepted(const char *morvel_options::*field, const char *value) {
    // The value is tried in fresh default options, so the answer does not hang on options read
    // earlier, and the caller can name the one option at fault. The member pointer lets one
    // function serve every text field.
    morvel_options trial;
    morvel_options_init(&trial);
    trial.*field = value;
    return morvel_options_check(&trial) == MORVEL_OK;
}

// An option that --lines excludes, with the message to show for it.
struct conflict {
    option_kind kind;
    const char *message;
};

// Searched in this order after parsing, so with several conflicts the first row wins: "--lines
// --wrap --title=x" complains of --title.
constexpr conflict lines_conflicts[] = {
    {OPTION_FRAGMENT, "--lines cannot be used with --fragment"},
    {OPTION_TITLE, "--lines cannot be used with --title"},
    {OPTION_ID_PREFIX, "--lines cannot be used with --id-prefix"},
    {OPTION_TAB_SIZE, "--lines cannot be used with --tab-size"},
    {OPTION_FIRST_LINE, "--lines cannot be used with --first-line"},
    {OPTION_LANG, "--lines cannot be used with --lang"},
    {OPTION_MARK_LINES, "--lines cannot be used with --mark-lines"},
    {OPTION_WRAP, "--lines cannot be used with --wrap"},
};

// The format reaches fprintf as it is and must hold exactly one %s, for what. A fixed message is
// therefore passed as what with "%s" as the format. Returning the exit status lets callers report
// and leave in one statement.
int usage_error(const char *format, const char *what) {
    quoted_name quoted;
    std::fprintf(stderr, "%s: ", program_name);
    std::fprintf(stderr, format, quote_name(what, quoted));
    std::fprintf(stderr, "\nTry '%s --help'.\n", program_name);
    return 2;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 1 to most, in decimal digits only; 0 for anything else. Counted in 64
// bits, which n * 10 cannot pass while n is at most most.
unsigned long number_in(const char *text, unsigned long most) {
    // With most 16, "16" goes 0, 1, 16 and is taken; "08" gives 8. An empty text, a sign or a
    // space gives 0, which can stand for failure because no option here accepts 0.
    unsigned long long n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        // Tested before the next digit is added, so n stays below most * 10 + 10 however long the
        // text is.
        if (!is_digit(*p) || n > most)
            return 0;
        n = n * 10 + static_cast<unsigned long long>(*p - '0');
    }
    // The last digit has not been tested yet: "17" leaves the loop with n at 17 and is refused
    // here.
    return n >= 1 && n <= most ? static_cast<unsigned long>(n) : 0;
}

// Tab widths; and the first line's number, which CSS counts in 32 bits.
constexpr unsigned long most_tab_columns = 16;
constexpr unsigned long most_first_line = 1000000000;

// Stores one option in the command and gives 0, or usage_error's 2. Texts are kept as pointers
// into argv, not copied, so argv must outlive the command. A repeated option overwrites what the
// earlier one stored.
int take(html5_command &command, const option &o, const char *value, given_options &seen) {
    morvel_options &page = command.options;
    // Recorded apart from the fields, since a field cannot tell a default from the same value
    // typed by the user.
    seen |= given(o.kind);
    switch (o.kind) {
    case OPTION_OUTPUT:
        // An empty value can come from "--output=" or from an empty argument.
        if (*value == '\0')
            return usage_error("%s", "--output needs a file name");
        // "-" is standard output, as for the source it is standard input.
        command.output = std::strcmp(value, "-") == 0 ? nullptr : value;
        break;
    case OPTION_TITLE:
        if (*value == '\0')
            return usage_error("%s", "--title must not be empty");
        page.title = value;
        break;
    case OPTION_FRAGMENT:
        page.mode = MORVEL_FRAGMENT;
        break;
    case OPTION_STYLE:
        command.style_sheet = true;
        break;
    case OPTION_ID_PREFIX:
        if (!accepted(&morvel_options::id_prefix, value))
            return usage_error("%s",
                               "--id-prefix must be letters, digits, '-' and '_', at most 32");
        page.id_prefix = value;
        break;
    case OPTION_TAB_SIZE:
        // number_in gives 0 for any bad value, so the field can be stored first and tested after;
        // on an error the parse ends at once.
        page.tab_size = static_cast<unsigned>(number_in(value, most_tab_columns));
        if (page.tab_size == 0)
            return usage_error("%s", "--tab-size must be 1 to 16");
        break;
    case OPTION_LANGUAGE:
        // The -1 for an unknown name must be caught here, because after the loop -1 means that no
        // language was given.
        command.language = language_named(value);
        if (command.language < 0)
            return usage_error("%s", "--language must be c, c++ (or cpp) or text");
        break;
    case OPTION_NAME:
        if (*value == '\0')
            return usage_error("%s", "--name must not be empty");
        command.name = value;
        break;
    case OPTION_LINES:
        // The mode is left alone until the end of parse_html5_options, where the conflicts with
        // --lines have been ruled out.
        command.lines = true;
        break;
    case OPTION_REPLACE_TABS:
        page.replace_tabs = static_cast<unsigned>(number_in(value, most_tab_columns));
        if (page.replace_tabs == 0)
            return usage_error("%s", "--replace-tabs must be 1 to 16");
        break;
    case OPTION_SCHEME:
        if (is(value, "light"))
            page.scheme = MORVEL_SCHEME_LIGHT;
        else if (is(value, "dark"))
            page.scheme = MORVEL_SCHEME_DARK;
        else if (is(value, "auto"))
            page.scheme = MORVEL_SCHEME_AUTO;
        else
            return usage_error("%s", "--scheme must be light, dark or auto");
        break;
    case OPTION_SCOPE:
        // The rules are the library's; the message below restates them and has to follow them.
        if (!accepted(&morvel_options::scope, value))
            return usage_error("%s", "--scope must be a selector of UTF-8 whose brackets and "
                                     "parentheses pair up, without { } ; , < @ \\ quotes, /* "
                                     "or a control character");
        page.scope = value;
        break;
    case OPTION_INLINE_STYLE:
        page.inline_style = 1;
        break;
    case OPTION_FIRST_LINE:
        page.first_line = number_in(value, most_first_line);
        if (page.first_line == 0)
            return usage_error("%s", "--first-line must be 1 to 1000000000");
        break;
    case OPTION_MARK_LINES:
        if (!accepted(&morvel_options::mark_lines, value))
            return usage_error("%s", "--mark-lines must be lines and ranges, such as 3,7-9,12");
        page.mark_lines = value;
        break;
    case OPTION_WRAP:
        page.wrap = 1;
        break;
    case OPTION_LANG:
        if (!accepted(&morvel_options::lang, value))
            return usage_error("--lang must be a BCP 47 language tag, such as en or pt-BR: '%s'",
                               value);
        page.lang = value;
        break;
    case OPTION_ENCODING:
        if (!accepted(&morvel_options::encoding, value))
            return usage_error("--encoding must be auto or a name of utf-8, utf-16le, utf-16be, "
                               "shift_jis, euc-jp, iso-2022-jp or windows-1252: '%s'",
                               value);
        page.encoding = value;
        break;
    case OPTION_HELP:
        // Only a flag is set, so the rest of the command line is still read and checked.
        command.help = true;
        break;
    case OPTION_VERSION:
        command.version = true;
        break;
    }
    return 0;
}

// The option that a long name names whole, or that it alone starts.
const option *find_long(const char *name, std::size_t length, bool &ambiguous) {
    // "--lin" finds lines alone, while "--l" fits language, lines and lang and is ambiguous. An
    // empty name, as in "--=x", fits every row and is ambiguous too.
    const option *found = nullptr;
    ambiguous = false;
    for (const option &o : options) {
        // Only the typed letters are compared, so a row matches when its name starts with them.
        if (std::strncmp(o.long_name, name, length) != 0)
            continue;
        // A whole name wins over longer ones: "--lang" is lang although language starts with it
        // and stands earlier in the table.
        if (std::strlen(o.long_name) == length)
            return &o;
        // True from the second partial match on, since found stays set; a whole name further down
        // may still settle it.
        ambiguous = found != nullptr;
        found = &o;
    }
    return ambiguous ? nullptr : found;
}

// "--name", "--name=value" or "--name value"; i moves past what it used.
int parse_long(int argc, char **argv, int &i, html5_command &command, given_options &seen) {
    const char *arg = argv[i];
    const char *name = arg + 2;
    // The first = splits name from value, so "--title=a=b" gives the title "a=b".
    const char *equals = std::strchr(name, '=');
    const std::size_t length =
        equals != nullptr ? static_cast<std::size_t>(equals - name) : std::strlen(name);
    bool ambiguous = false;
    const option *o = find_long(name, length, ambiguous);
    if (o == nullptr) {
        char shown[64];
        // Shows the option as typed but without "=value", cut to 60 characters to fit the buffer;
        // the 2 counts the dashes.
        std::snprintf(shown, sizeof shown, "%.*s",
                      static_cast<int>(length + 2 < 60 ? length + 2 : 60), arg);
        return usage_error(ambiguous ? "option '%s' is ambiguous" : "unknown option '%s'", shown);
    }
    if (!o->takes_value) {
        // Even an empty value is refused here, as in "--wrap=".
        if (equals != nullptr) {
            char shown[64];
            // The name comes from the table, so a shortened option is reported in full.
            std::snprintf(shown, sizeof shown, "--%s", o->long_name);
            return usage_error("option '%s' takes no value", shown);
        }
        return take(command, *o, "", seen);
    }
    if (equals != nullptr)
        return take(command, *o, equals + 1, seen);
    if (i + 1 >= argc) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "--%s", o->long_name);
        return usage_error("option '%s' needs a value", shown);
    }
    // The next argument is the value even if it starts with a dash: "--title --wrap" sets the
    // title "--wrap". Moving i keeps the main loop from reading it again.
    return take(command, *o, argv[++i], seen);
}

// "-f", "-fo FILE", "-oFILE", "-o FILE"; i moves past what it used.
int parse_short(int argc, char **argv, int &i, html5_command &command, given_options &seen) {
    // Walks a cluster letter by letter. In "-fo page.html", f is stored, then o ends the argument
    // and takes the next one.
    for (const char *p = argv[i] + 1; *p != '\0'; ++p) {
        // Rows without a short name hold 0, which cannot match, because the loop stops at the
        // terminator.
        const option *o = nullptr;
        for (const option &candidate : options)
            if (candidate.short_name == *p)
                o = &candidate;
        if (o == nullptr) {
            char shown[3] = {'-', *p, '\0'};
            return usage_error("unknown option '%s'", shown);
        }
        if (!o->takes_value) {
            if (const int status = take(command, *o, "", seen))
                return status;
            continue;
        }
        // The rest of the argument is the value as it stands, so "-o=x" names the file "=x".
        if (p[1] != '\0')
            return take(command, *o, p + 1, seen);
        if (i + 1 >= argc) {
            char shown[3] = {'-', *p, '\0'};
            return usage_error("option '%s' needs a value", shown);
        }
        return take(command, *o, argv[++i], seen);
    }
    return 0;
}

} // namespace

// Judges by the name alone and opens nothing. The last dot counts: "a.c.txt" is text.
int language_for_name(const char *name) {
    const char *base = name;
    // Drops the folders first, so that the dot in "lib.d/readme" is not taken for an extension.
    for (const char *p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    const char *dot = std::strrchr(base, '.');
    // A name whose only dot comes first, such as ".c", has no extension and is text.
    if (dot == nullptr || dot == base)
        return MORVEL_TEXT;
    // Must come before the table, which also holds "c": here case counts, so "a.c" is C and "a.C"
    // goes on to be C++.
    if (is(dot + 1, "c"))
        return MORVEL_C;
    for (const char *extension : cxx_extensions)
        if (same_letters(dot + 1, extension))
            return MORVEL_CPP;
    return MORVEL_TEXT;
}

// The command may be used only after a return of 0; after an error it is half filled.
int parse_html5_options(int argc, char **argv, html5_command &command) {
    // Clears the pointers and flags before the library sets its own defaults in options.
    command = {};
    morvel_options_init(&command.options);
    // The -1 marks a language not chosen yet; the cleared 0 could not be relied on for that.
    command.language = -1;
    const char *file = nullptr;
    given_options seen = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        int status = 0;
        // A lone "-" and an empty argument count as FILE, and so does anything after "--", so "--
        // -x.c" reads the file "-x.c".
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            if (file != nullptr)
                return usage_error("more than one FILE: '%s'", arg);
            file = arg;
        } else if (arg[1] == '-' && arg[2] == '\0') {
            options_end = true;
        } else if (arg[1] == '-') {
            // i goes by reference, as the option may use up the next argument.
            status = parse_long(argc, argv, i, command, seen);
        } else {
            status = parse_short(argc, argv, i, command, seen);
        }
        if (status != 0)
            return status;
    }
    // The sheet alone reads no source and writes no code block.
    if (command.style_sheet && (command.options.mode == MORVEL_FRAGMENT))
        return usage_error("%s", "--style cannot be used with --fragment");
    // Lines have no block, title or anchors, and their host draws the tabs.
    for (const auto &[kind, message] : lines_conflicts)
        if ((seen & given(OPTION_LINES)) && (seen & given(kind)))
            return usage_error("%s", message);
    // These are two ways to treat the same tabs: one sets their width, the other puts spaces in
    // their place.
    if ((seen & given(OPTION_REPLACE_TABS)) && (seen & given(OPTION_TAB_SIZE)))
        return usage_error("%s", "--replace-tabs cannot be used with --tab-size");
    if (command.options.inline_style && command.style_sheet)
        return usage_error("%s", "--inline-style cannot be used with --style");
    // The bit is tested, not the scheme field, which holds a value even when --scheme was not
    // given.
    if (command.options.inline_style && (seen & given(OPTION_SCHEME)))
        return usage_error("%s", "--scheme cannot be used with --inline-style");
    if ((seen & given(OPTION_SCOPE)) && !command.style_sheet)
        return usage_error("%s", "--scope needs --style");
    // Numbers are drawn by the sheet; the language is the page's.
    if (command.options.inline_style && (seen & given(OPTION_FIRST_LINE)))
        return usage_error("%s", "--first-line cannot be used with --inline-style");
    if (command.options.inline_style && (seen & given(OPTION_MARK_LINES)))
        return usage_error("%s", "--mark-lines cannot be used with --inline-style");
    if (command.options.inline_style && (seen & given(OPTION_WRAP)))
        return usage_error("%s", "--wrap cannot be used with --inline-style");
    if ((seen & given(OPTION_LANG)) && (command.options.mode == MORVEL_FRAGMENT))
        return usage_error("%s", "--lang cannot be used with --fragment");
    // A host's background does not follow the reader's scheme.
    if (!(seen & given(OPTION_SCHEME)) && command.style_sheet && command.lines)
        command.options.scheme = MORVEL_SCHEME_LIGHT;
    // Refuses "-" too, since a run for the style sheet reads no source at all.
    if (command.style_sheet && file != nullptr)
        return usage_error("--style cannot be used with a FILE: '%s'", file);
    if (command.name != nullptr && file != nullptr && std::strcmp(file, "-") != 0)
        return usage_error("--name is for standard input, not a FILE: '%s'", file);
    // "-" is standard input, which the page titles by --name or as the
    // profile does.
    if (file != nullptr && std::strcmp(file, "-") != 0)
        command.input = file;
    // At most one of the two is set here, as --name with a real FILE was refused above. Null means
    // standard input without a name.
    const char *name = command.input != nullptr ? command.input : command.name;
    // An explicit --title stays; the name is only a fallback, and lines have no title to fill.
    if (name != nullptr && command.options.title == nullptr && !command.lines)
        command.options.title = name;
    // --language wins over the name. Without either the source is taken as C++, while a name with
    // an unknown extension gives text.
    if (command.language < 0)
        command.language = name != nullptr ? language_for_name(name) : MORVEL_CPP;
    command.options.language = command.language;
    // Set last, so that the tests above see in mode what --fragment put there; the two together
    // have already been refused.
    if (command.lines)
        command.options.mode = MORVEL_LINES;
    return 0;
}

} // namespace morvel
