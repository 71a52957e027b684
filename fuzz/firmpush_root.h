// The temporary KVRN_ROOT of a firmpush fuzz target: a fresh folder with the
// program's folders, set in the environment and removed when the process
// ends. Returns its path.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

inline const std::string &firmpush_fuzz_root() {
    static std::string root;
    if (!root.empty())
        return root;
    char tmpl[] = "/tmp/kvrn-fuzzfp-XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    root = tmpl;
    for (const char *d : {"/usr", "/usr/kelvarin", "/usr/kelvarin/cfg", "/usr/kelvarin/data", "/usr/kelvarin/log"})
        mkdir((root + d).c_str(), 0700);
    setenv("KVRN_ROOT", root.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    });
    return root;
}
