// The area-order check on small trees of three areas (floor, low, high):
// a clean tree passes, and an include of a header that only a later area
// has fails with the including file, its line and both areas named; headers
// of the own area, beside the file or of the system pass.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "temp_root.h"

extern char **environ;

namespace {

using Files = std::map<std::string, std::string>;  // relative path -> text

const Files kClean = {
    {"floor/include/bytes.h", "// bytes\n#pragma once\n#include <cstdint>\n"},
    {"low/include/low.h", "// low\n#pragma once\n#include \"bytes.h\"\n"},
    {"low/include/trace.h", "// the low trace\n#pragma once\n"},
    {"low/src/low.cpp", "// low\n#include \"low.h\"\n#include <vector>\n"},
    {"high/include/high.h", "// high\n#pragma once\n#include \"low.h\"\n"},
    {"high/src/trace.h", "// the high trace\n#pragma once\n"},
    {"high/src/detail.h", "// detail\n#pragma once\n#include \"trace.h\"\n"},
    {"high/src/high.cpp", "// high\n#include \"detail.h\"\n#include \"high.h\"\n"},
};

struct Outcome {
    int status = -1;
    std::string out;
};

// Writes the tree (kClean with changes; an empty text removes a file) and
// runs the check over the areas.
Outcome check(const Files &changes, const std::vector<std::string> &areas = {"floor", "low", "high"}) {
    kvrn::test::TempRoot root("area-order");
    Files files = kClean;
    for (const auto &[rel, text] : changes)
        files[rel] = text;
    for (const auto &[rel, text] : files) {
        if (text.empty())
            continue;
        std::filesystem::create_directories(std::filesystem::path(root.path(rel)).parent_path());
        std::ofstream(root.path(rel)) << text;
    }
    std::string outfile = root.path("out.txt");
    std::vector<std::string> args = {AREA_ORDER_BIN, root.str()};
    args.insert(args.end(), areas.begin(), areas.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome r;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        if (waitpid(pid, &st, 0) == pid && WIFEXITED(st))
            r.status = WEXITSTATUS(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(outfile);
    r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

TEST(AreaOrder, ACleanTreePasses) {
    Outcome r = check({});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

TEST(AreaOrder, AnUpwardIncludeFailsNamingTheFileAndBothAreas) {
    struct Case {
        const char *name;
        Files changes;
        std::string line;  // the finding expected in the output
    } cases[] = {
        {"a source of a lower area",
         {{"low/src/low.cpp", "// low\n#include \"low.h\"\n#include \"high.h\"\n"}},
         "low/src/low.cpp:3: area low includes high.h of area high, listed after it"},
        {"the ground floor",
         {{"floor/include/bytes.h", "// bytes\n#pragma once\n#include \"low.h\"\n"}},
         "floor/include/bytes.h:3: area floor includes low.h of area low, listed after it"},
        {"a name with its folder, angle brackets",
         {{"low/src/low.cpp", "// low\n#  include <include/high.h>\n"}},
         "low/src/low.cpp:2: area low includes include/high.h of area high, listed after it"},
        {"a header only the later area has, though another has its neighbour",
         {{"low/include/low.h", "// low\n#pragma once\n#include \"detail.h\"\n"}},
         "low/include/low.h:3: area low includes detail.h of area high, listed after it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = check(c.changes);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << r.out;
    }
}

TEST(AreaOrder, ANameTheOwnAreaAlsoHasIsTheOwn) {
    // low/include/trace.h and high/src/trace.h: low's include is its own.
    Outcome r = check({{"low/src/low.cpp", "// low\n#include \"trace.h\"\n"}});
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(AreaOrder, TheOrderDecides) {
    // The clean tree listed upside down: high comes first and includes low.
    Outcome r = check({}, {"high", "low", "floor"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("high/include/high.h:3: area high includes low.h of area low"), std::string::npos) << r.out;
}

TEST(AreaOrder, AListedAreaWithoutFolderIsAnError) {
    Outcome r = check({}, {"floor", "low", "middle", "high"});
    EXPECT_EQ(r.status, 2);
}

}  // namespace
