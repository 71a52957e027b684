// imgstamp's two layouts: one file shown in full, or a directory listed.
#pragma once

#include <cstddef>

#include "imgstamp.h"

namespace imgstamp {

// The room of a joined path, with its NUL.
inline constexpr size_t kPathSize = 512;

// Shows one file: in full, or (listing) its version after a tab; the
// format-version line only when type_ver is set.
void show_file(const char *path, bool listing, bool type_ver);
// Lists the firmware files (a ".fwl" in the name, any case) of a directory.
void list_directory(const char *path);

}  // namespace imgstamp
