// imgstamp's output: one file in the single-file layout, or a directory's
// firmware files, one line each.
#include "show.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "fp_util.h"

namespace imgstamp {

namespace {

constexpr size_t kKindlerRead = 4 + 8196;

// The boot-binary search over the open file.
uint32_t kindler_search(int fd) {
    std::vector<uint8_t> bytes(kKindlerRead);
    // The caller has already read the header from this descriptor, so the search must go back to
    // the start. A failed seek takes the same path as a failed read.
    const ssize_t first = lseek(fd, 0, SEEK_SET) == -1 ? -1 : read(fd, bytes.data(), 4);
    if (first < 0) {
        Logger("Unable to read from input file, errno %d\n", errno);
        return 0;
    }
    // A file shorter than the first word cannot be a boot binary, and nothing is reported here.
    if (first < 4)
        return 0;
    ssize_t got = read(fd, bytes.data() + 4, kKindlerRead - 4);
    // A failed second read counts as zero bytes; left at -1 it would turn the length passed below
    // into 3 instead of 4.
    if (got < 0) {
        Logger("Unable to read from input file, errno %d\n", errno);
        got = 0;
    }
    bool missing = false;
    const uint32_t v = kindler_version(bytes.data(), 4 + static_cast<size_t>(got), &missing);
    if (missing)
        Logger("(not KINDLER.BIN, didn't find version number)\n");
    return v;
}

bool contains_fwl(const char *name) {
    // Tries every position, so the text may stand anywhere in the name: "a.FWL.bak" counts as well
    // as "a.fwl".
    for (const char *p = name; *p; ++p)
        if (strnicmp(p, ".fwl", 4) == 0)
            return true;
    return false;
}

}  // namespace

void show_file(const char *path, bool listing, bool type_ver) {
    const int fd = open(path, O_RDONLY);
    if (fd == -1) {
        Logger("ERROR - Cannot open file %s!\n", path);
        return;
    }
    uint8_t header[kHeaderSize] = {};
    const ssize_t got = read(fd, header, sizeof header);
    if (got < 0) {
        Logger("ERROR - Read failure on %s.\n", path);
        close(fd);
        return;
    }
    Stamp s = read_header(header, static_cast<size_t>(got));
    // Version 0 means "not recognised". Only then is the boot-binary search run, and the kind
    // changes only when that search finds a version.
    if (s.version == 0) {
        s.version = kindler_search(fd);
        if (s.version != 0)
            s.kind = "KINDLER file";
    }
    if (s.version == 0) {
        Logger("ERROR -  Not a valid .FWL file\n");
        close(fd);
        return;
    }
    if (listing) {
        Logger("\t");
    } else {
        Logger("Filename: %s\n", path);
        Logger("Type    : %s\n", s.kind.c_str());
        Logger("Version : ");
    }
    KelvarinVersion(2, s.build, s.version);
    if (type_ver && !s.format.empty())
        Logger("Type Ver: %s\n", s.format.c_str());
    close(fd);
}

void list_directory(const char *path) {
    DIR *dir = opendir(path);
    if (!dir)
        Logger("\nNo firmware files found in %s\n", path);
    // The heading is printed even when the directory could not be opened, after the message about
    // it.
    Logger("Firmware files in directory %s\n\n   Filename             Version Number\n---------------        "
           "----------------\n",
           path);
    if (!dir)
        return;
    while (const dirent *e = readdir(dir)) {
        if (!contains_fwl(e->d_name) || std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The name goes out before the file is opened, so a version or an error from show_file
        // lands on the same line.
        Logger("%-20s", e->d_name);
        char file[kPathSize];
        const int n = std::snprintf(file, sizeof file, "%s/%s", path, e->d_name);
        // snprintf returns the length it needed, so 512 or more means the path was cut; 511
        // characters still fit.
        if (n < 0 || static_cast<size_t>(n) >= sizeof file) {
            Logger("ERROR: Invalid path or filename \n");
            continue;
        }
        show_file(file, true, false);
    }
    closedir(dir);
}

}  // namespace imgstamp
