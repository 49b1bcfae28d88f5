#ifndef MORVEL_STDIO_CALLS_H
#define MORVEL_STDIO_CALLS_H

// The engine's stdio calls, each in the fastest safe form that the
// platform has, and the few calls on files and arguments that differ between
// platforms. CMake chooses the form (MORVEL_STDIO: gnu, posix or windows) and
// defines one of the names tested here; this is the only file that asks.
// One thread owns the streams, so the calls that skip the stream lock are safe.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The system's own headers of each platform, before anything of ours.
#if defined(MORVEL_STDIO_WINDOWS)
#if !defined(WIN32_LEAN_AND_MEAN)
#define WIN32_LEAN_AND_MEAN
#endif
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace morvel {

// A function that must stay a function of its own: the scan loops keep
// their registers to themselves only where they are not inlined into the
// page's writer (the linker's optimizer would).
#if defined(_MSC_VER)
#define MORVEL_NOINLINE __declspec(noinline)
#else
#define MORVEL_NOINLINE __attribute__((noinline))
#endif

// name into target, which holds size bytes; false with errno set where it
// does not fit.
inline bool copy_name(const char *name, char *target, std::size_t size) {
    const std::size_t length = std::strlen(name);
    if (length >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(target, name, length + 1);
    return true;
}

// Two paths swapped in one step (Linux's renameat2); elsewhere ENOSYS, and
// the caller moves one aside first.
#if defined(MORVEL_STDIO_GNU) && defined(RENAME_EXCHANGE)
inline int exchange_paths(const char *a, const char *b) {
    return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}
#else
inline int exchange_paths(const char *, const char *) {
    errno = ENOSYS;
    return -1;
}
#endif

#if defined(MORVEL_STDIO_GNU)

inline int read_byte(std::FILE *in) { return getc_unlocked(in); }
inline int write_byte(int byte, std::FILE *out) { return putc_unlocked(byte, out); }
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return fwrite_unlocked(bytes, 1, length, out);
}
inline int write_text(const char *text, std::FILE *out) { return fputs_unlocked(text, out); }
inline std::size_t read_block(unsigned char *bytes, std::size_t size, std::FILE *in) {
    return fread_unlocked(bytes, 1, size, in);
}

#elif defined(MORVEL_STDIO_POSIX)

// getc_unlocked and putc_unlocked are POSIX; the unlocked fwrite and fputs are not.
inline int read_byte(std::FILE *in) { return getc_unlocked(in); }
inline int write_byte(int byte, std::FILE *out) { return putc_unlocked(byte, out); }
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return std::fwrite(bytes, 1, length, out);
}
inline int write_text(const char *text, std::FILE *out) { return std::fputs(text, out); }
inline std::size_t read_block(unsigned char *bytes, std::size_t size, std::FILE *in) {
    return std::fread(bytes, 1, size, in);
}

#elif defined(MORVEL_STDIO_WINDOWS)

inline int read_byte(std::FILE *in) { return _getc_nolock(in); }
inline int write_byte(int byte, std::FILE *out) { return _putc_nolock(byte, out); }
// No mingw-w64 at hand here declares _fwrite_nolock, so no build here takes
// this branch; configure reports which of the two it chose.
#if defined(MORVEL_HAVE_FWRITE_NOLOCK)
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return _fwrite_nolock(bytes, 1, length, out);
}
#else
inline std::size_t write_run(const char *bytes, std::size_t length, std::FILE *out) {
    return std::fwrite(bytes, 1, length, out);
}
#endif
inline int write_text(const char *text, std::FILE *out) { return std::fputs(text, out); }
// Only streams of bytes are read a block at a time: the runtime's fread of
// a text stream reads on past the Ctrl-Z that ends it for getc.
inline std::size_t read_block(unsigned char *bytes, std::size_t size, std::FILE *in) {
    return std::fread(bytes, 1, size, in);
}

// Names reach the program in the system's wide form and stay UTF-8 inside
// it, the page's encoding; each call turns them back. The files that a run
// names are read and written as bytes, and so are standard input and output
// where the run asks for bytes: no Ctrl-Z ends the input, no carriage return
// is added or dropped.

constexpr int longest_wide_name = 32768;

inline bool to_wide(const char *name, wchar_t *wide) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, longest_wide_name) != 0)
        return true;
    errno = ENOENT;
    return false;
}

inline void take_utf8_arguments(int &argc, char **&argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return;
    char **utf8 = new char *[count + 1];
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        utf8[i] = new char[size > 0 ? size : 1];
        utf8[i][0] = '\0';
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8[i], size, nullptr, nullptr);
    }
    utf8[count] = nullptr;
    LocalFree(wide);
    argc = count;
    argv = utf8;
}

// Standard input or output as a stream of bytes.
inline void use_bytes(std::FILE *stream) { _setmode(_fileno(stream), _O_BINARY); }

inline std::FILE *open_for_reading(const char *name) {
    static wchar_t wide[longest_wide_name];
    return to_wide(name, wide) ? _wfopen(wide, L"rb") : nullptr;
}

// The temporary page that a Ctrl-C or Ctrl-Break removes, in wide form.
inline wchar_t watched_wide[longest_wide_name];
inline volatile LONG watching = 0;

// The console's handler runs on a thread of its own: the file is opened so
// that it can be deleted while the main thread still holds it.
inline BOOL WINAPI on_console_break(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (watching != 0)
        DeleteFileW(watched_wide);
    ExitProcess(static_cast<UINT>(0xC000013AL)); // STATUS_CONTROL_C_EXIT
    return TRUE;
}

inline void stop_watching() { InterlockedExchange(&watching, 0); }

// name ends in six characters that are made unique here.
inline std::FILE *create_exclusive(char *name, const char *) {
    static wchar_t wide[longest_wide_name];
    char *unique = name + std::strlen(name) - 6;
    const unsigned long process = GetCurrentProcessId();
    SetConsoleCtrlHandler(on_console_break, TRUE);
    for (unsigned attempt = 0; attempt < 4096; ++attempt) {
        unsigned long n = process * 4096 + attempt;
        for (int i = 0; i < 6; ++i, n /= 36)
            unique[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        if (!to_wide(name, wide))
            return nullptr;
        const HANDLE handle = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Watched only once it is this run's own, so that a break never
        // removes a file that another made under a name tried.
        if (handle != INVALID_HANDLE_VALUE) {
            std::memcpy(watched_wide, wide, sizeof wide);
            InterlockedExchange(&watching, 1);
        }
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            errno = GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND
                        ? ENOENT
                    : GetLastError() == ERROR_ACCESS_DENIED ? EACCES
                                                            : EIO;
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileW(wide);
            stop_watching();
            return nullptr;
        }
        std::FILE *stream = _wfdopen(fd, L"wb");
        if (stream == nullptr) {
            _close(fd);
            DeleteFileW(wide);
            stop_watching();
        }
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

// Links are left as they are: the page's name is its file.
inline bool resolve_links(const char *name, char *target, std::size_t size, bool &refused) {
    refused = false;
    return copy_name(name, target, size);
}

// Every page is written whole under its name, devices aside (not looked at).
enum output_kind { OUTPUT_REPLACED, OUTPUT_IN_PLACE, OUTPUT_FOLDER };

inline output_kind output_kind_of(const char *) { return OUTPUT_REPLACED; }
inline std::FILE *open_in_place(const char *) { return nullptr; }
inline bool names_standard_output(const char *) { return false; }
inline std::size_t longest_base_name(const char *) { return 255; }

// The same file by volume serial and file index, where both can be opened.
inline bool is_same_file(std::FILE *in, const char *name) {
    static wchar_t wide[longest_wide_name];
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    const HANDLE in_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    if (in_handle == INVALID_HANDLE_VALUE || GetFileType(in_handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(in_handle, &a) || !to_wide(name, wide))
        return false;
    const HANDLE handle =
        CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool got = GetFileInformationByHandle(handle, &b) != 0;
    CloseHandle(handle);
    return got && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// rename does not replace a file on Windows; this call does.
inline bool replace_file(const char *from, const char *to) {
    static wchar_t wide_from[longest_wide_name];
    static wchar_t wide_to[longest_wide_name];
    if (!to_wide(from, wide_from) || !to_wide(to, wide_to))
        return false;
    if (MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

inline void remove_file(const char *name) {
    static wchar_t wide[longest_wide_name];
    if (to_wide(name, wide))
        _wremove(wide);
}

// Windows gives no inode to compare: a page that feeds itself is not caught.
inline bool is_same_regular_file(std::FILE *, std::FILE *) { return false; }

#else
#error "MORVEL_STDIO_GNU, MORVEL_STDIO_POSIX or MORVEL_STDIO_WINDOWS must be defined"
#endif

#if !defined(MORVEL_STDIO_WINDOWS)

// POSIX files and arguments, for every platform but Windows.

inline void take_utf8_arguments(int &, char **&) {}

// Every stream is one of bytes here.
inline void use_bytes(std::FILE *) {}

inline std::FILE *open_for_reading(const char *name) {
    std::FILE *stream = std::fopen(name, "r");
    struct stat status;
    if (stream != nullptr && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

// The temporary page that a signal removes before it ends the run: the
// name that mkstemp fills in place, so that it is whole before any write.
inline const char *volatile watched_name = nullptr;

inline void on_signal(int signal_number) {
    if (watched_name != nullptr)
        unlink(watched_name);
    // The handler reset itself: raised again, once it returns the signal
    // ends the run as it would have, and the shell sees which it was.
    raise(signal_number);
}

// The signals that end a run early; one that the run inherited as ignored
// (nohup, a background job) stays ignored.
inline void watch_signals() {
    static const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
    for (const int signal_number : signals) {
        struct sigaction old;
        if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_signal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

inline void stop_watching() { watched_name = nullptr; }

// name ends in six X that mkstemp makes unique. The file gets the
// permissions that replaced has, but never setuid, setgid or sticky, and
// its owner and group where the caller may give them; or what a new file
// gets. The signals are held while mkstemp tries names, so that the handler
// only ever removes the file that this run made.
inline std::FILE *create_exclusive(char *name, const char *replaced) {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    watch_signals();
    const int fd = mkstemp(name);
    if (fd >= 0)
        watched_name = name;
    const int made_error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        errno = made_error;
        return nullptr;
    }
    struct stat status;
    mode_t mode;
    if (stat(replaced, &status) == 0) {
        mode = status.st_mode & 0777;
        if (fchown(fd, status.st_uid, status.st_gid) != 0 && fchown(fd, -1, status.st_gid) != 0) {
            // Neither is ours to give: the page is the caller's.
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    std::FILE *stream = fdopen(fd, "w");
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        unlink(name);
        stop_watching();
        errno = error;
    }
    return stream;
}

// The folder that target, a name of at most 4095 bytes, names its file in:
// what stands before its last slash ("/" at the root), or "." where none.
inline void folder_of(const char *target, char (&folder)[4096]) {
    const char *slash = std::strrchr(target, '/');
    if (slash == nullptr) {
        folder[0] = '.';
        folder[1] = '\0';
        return;
    }
    const std::size_t kept = slash == target ? 1 : static_cast<std::size_t>(slash - target);
    std::memcpy(folder, target, kept);
    folder[kept] = '\0';
}

// Whether the kernel's rule for protected symbolic links lets the caller
// follow the link whose status is given, at target: one in a sticky folder
// that others may write is followed only when it is the caller's or the
// folder owner's, so that nobody plants one for another user's -o.
inline bool may_follow(const char *target, const struct stat &link) {
    char folder[4096];
    folder_of(target, folder);
    struct stat status;
    if (stat(folder, &status) != 0)
        return true;
    // The sticky bit, S_ISVTX, which strict POSIX leaves to its XSI part.
    constexpr mode_t sticky = 01000;
    const bool open_to_all = (status.st_mode & sticky) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !open_to_all || link.st_uid == geteuid() || link.st_uid == status.st_uid;
}

// The file that name ends at after following its symbolic links, each
// relative one read from its own link's folder; a dangling link gives the
// name that it points to, which writing then creates. A link that the
// protected-links rule keeps closed gives EACCES and sets refused.
inline bool resolve_links(const char *name, char *target, std::size_t size, bool &refused) {
    refused = false;
    if (!copy_name(name, target, size))
        return false;
    for (int depth = 0;; ++depth) {
        struct stat status;
        if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        if (depth == 40) {
            errno = ELOOP;
            return false;
        }
        if (!may_follow(target, status)) {
            refused = true;
            errno = EACCES;
            return false;
        }
        char link[4096];
        const ssize_t read = readlink(target, link, sizeof link);
        if (read < 0)
            return false;
        if (static_cast<std::size_t>(read) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        // A relative link is read from its folder: keep what target has up
        // to its last slash.
        const char *slash = std::strrchr(target, '/');
        const std::size_t folder =
            link[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - target) + 1;
        if (folder + static_cast<std::size_t>(read) >= size) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target + folder, link, static_cast<std::size_t>(read));
        target[folder + static_cast<std::size_t>(read)] = '\0';
    }
}

// What -o does to an existing file of each kind: a regular file or none is
// replaced whole; any other file (a device, a FIFO) is written in place, as
// the shell's > would; a folder is refused.
enum output_kind { OUTPUT_REPLACED, OUTPUT_IN_PLACE, OUTPUT_FOLDER };

inline output_kind output_kind_of(const char *target) {
    struct stat status;
    if (stat(target, &status) != 0 || S_ISREG(status.st_mode))
        return OUTPUT_REPLACED;
    return S_ISDIR(status.st_mode) ? OUTPUT_FOLDER : OUTPUT_IN_PLACE;
}

inline std::FILE *open_in_place(const char *target) {
    const int fd = open(target, O_WRONLY | O_TRUNC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = fdopen(fd, "w");
    if (stream == nullptr)
        close(fd);
    return stream;
}

// Whether name is the file that standard output already writes to
// (/dev/stdout, /dev/fd/1): written there, it keeps the shell's >> and pipes.
inline bool names_standard_output(const char *name) {
    struct stat a;
    struct stat b;
    return fstat(STDOUT_FILENO, &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The longest name that the folder of target takes, 255 where it says not.
inline std::size_t longest_base_name(const char *target) {
    char folder[4096];
    folder_of(target, folder);
    const long longest = pathconf(folder, _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// The same file as in reads, after following links: the same device and
// inode.
inline bool is_same_file(std::FILE *in, const char *name) {
    struct stat a;
    struct stat b;
    return fstat(fileno(in), &a) == 0 && stat(name, &b) == 0 && S_ISREG(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline bool replace_file(const char *from, const char *to) { return std::rename(from, to) == 0; }

inline void remove_file(const char *name) { unlink(name); }

// The same regular file on both streams, as "cat" checks; the input's place
// before its end, so that reading on would meet what is written.
inline bool is_same_regular_file(std::FILE *in, std::FILE *out) {
    struct stat a;
    struct stat b;
    if (fstat(fileno(in), &a) != 0 || fstat(fileno(out), &b) != 0 || !S_ISREG(a.st_mode) ||
        a.st_dev != b.st_dev || a.st_ino != b.st_ino)
        return false;
    const off_t at = lseek(fileno(in), 0, SEEK_CUR);
    return at >= 0 && at < a.st_size;
}
#endif

} // namespace morvel

#endif
