// area_order ROOT AREA...: checks that no area of the tree under ROOT
// includes a header of an area listed after it (area_order.h). Prints each
// upward include and exits 1 when there is one; 2 for a listed area that
// has no folder or a wrong command line; 0 otherwise.
#include <cstdio>

#include "area_order.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: area_order ROOT AREA...\n");
        return 2;
    }
    std::vector<std::string> areas(argv + 2, argv + argc);
    kvrn::areas::Report r = kvrn::areas::check(argv[1], areas);
    for (const std::string &a : r.missing)
        std::fprintf(stderr, "area_order: no folder for area %s\n", a.c_str());
    for (const kvrn::areas::Upward &u : r.upward)
        std::printf("%s\n", kvrn::areas::describe(u).c_str());
    if (!r.missing.empty())
        return 2;
    if (!r.upward.empty()) {
        std::printf("%zu upward include(s): an area may include only its own headers and those of the areas "
                    "listed before it (KVRN_AREAS, cmake/Kvrn.cmake)\n",
                    r.upward.size());
        return 1;
    }
    return 0;
}
