// Names and creation of the library's own files: the private working copy,
// the scratchpad, the backup and report names beside a file.
#pragma once

#include <cstddef>

namespace tonebank {

constexpr const char kScratchTemplate[] = "SPXXXXXX";

// Copies src into out (size bytes with the NUL); false when it does not fit.
bool copy_name(char *out, std::size_t size, const char *src);

// The name beside path with the extension ext ("old", "rpt"): the last three
// characters replaced when the last component ends in "." and three
// characters, else "." and ext appended; never path itself. False when the
// name does not fit in size bytes.
bool sibling_name(const char *path, const char *ext, char *out, std::size_t size);

// Creates a new file exclusively (no link followed, mode 0600) in $TMPDIR or
// /tmp, named by the template whose trailing "XXXXXX" is made unique; the
// full name goes to out. The descriptor, or -1 with *toolong set when the
// name does not fit.
int create_private(const char *templ, char *out, std::size_t size, bool *toolong);

// Copies the download records of one file into another.
int copy_downloads(int from, int to);

// Writes the default header and ten all-zero download records.
int write_empty_file(int fd);

}  // namespace tonebank
