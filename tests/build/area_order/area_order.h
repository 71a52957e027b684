// The area-order check: every area of the tree (KVRN_AREAS, in building
// order) may include headers of its own area and of the areas listed before
// it, never of one listed after it. An include is resolved as the compiler
// would find it in the tree: beside the including file first, else the
// files whose path ends with the included name; one found in the including
// area or an earlier one is allowed. Names found in no area (the system's
// and the compiler's headers, generated files) are not the check's concern.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kvrn::areas {

// An include of a header that only an area listed later has.
struct Upward {
    std::string file;  // relative to the root
    int line = 0;
    std::string header;  // as written
    std::string area;  // of the including file
    std::string target;  // the earliest listed area having the header
};

struct Report {
    std::vector<Upward> upward;
    std::vector<std::string> missing;  // listed areas without a folder
};

// Reads the sources of every area under root.
Report check(const std::filesystem::path &root, const std::vector<std::string> &areas);

// The line the check prints for one finding.
std::string describe(const Upward &u);

}  // namespace kvrn::areas
