#ifndef MORVEL_SITE_OUT_FOLDER_H
#define MORVEL_SITE_OUT_FOLDER_H

#include <atomic>
#include <string>

// OUT is replaced only as a whole: the new site grows in a folder beside
// it, which takes OUT's place when complete and is removed otherwise.

namespace morvel {

struct out_folder {
    std::string out;       // OUT, its folder's real path and its name
    std::string temporary; // the new site, until it is OUT
};

// Checks SOURCE and OUT (neither inside the other nor the same; OUT a
// folder or nothing) and makes the temporary folder. Gives "" or what is
// wrong.
std::string start_out_folder(const char *source, const char *out, out_folder &folder);

// The new site takes OUT's place, the old one removed; false with errno.
bool finish_out_folder(out_folder &folder);

// The temporary folder and all in it removed.
void abandon_out_folder(out_folder &folder);

// Ctrl-C, SIGTERM and SIGHUP set stop; the run then ends and removes its
// folder. Gives the signal that came, or 0.
void catch_stop_signals(std::atomic<bool> *stop);
int stop_signal();

} // namespace morvel

#endif
