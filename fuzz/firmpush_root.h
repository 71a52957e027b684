// The temporary KVRN_ROOT of a firmpush fuzz target: a fresh folder with the
// program's folders, set in the environment and removed when the process
// ends. Returns its path.
#pragma once

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "temp_root.h"

inline const std::string &firmpush_fuzz_root() {
    static const kvrn::test::TempRoot dir{"kvrn-fuzzfp", kvrn::test::TempRoot::Plain};
    static const std::string root = [] {
        for (const char *d : {"usr/kelvarin/cfg", "usr/kelvarin/data", "usr/kelvarin/log"})
            std::filesystem::create_directories(dir.path(d));
        setenv("KVRN_ROOT", dir.str().c_str(), 1);
        return dir.str();
    }();
    return root;
}
