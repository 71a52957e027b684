// Run-time search paths of the built tree. No program or shared library may
// carry an empty, "." or otherwise relative RUNPATH/RPATH entry: the loader
// would take it relative to the current folder, so a library left there (a
// libtonebank.so, say) would be loaded and called. The second test places
// such a library in the current folder and checks that libvcxx's run-time
// load does not take it, and does take it from LD_LIBRARY_PATH.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "isolated.h"
#include "temp_root.h"
#include "vcxx.h"

namespace {

namespace fs = std::filesystem;

// True for an ELF program or shared object (not an object file).
bool is_linked_elf(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    unsigned char h[18] = {};
    if (!in.read(reinterpret_cast<char *>(h), sizeof h))
        return false;
    if (h[0] != 0x7f || h[1] != 'E' || h[2] != 'L' || h[3] != 'F')
        return false;
    unsigned type = h[5] == 2 ? (h[16] << 8 | h[17]) : (h[17] << 8 | h[16]);  // e_type
    return type == 2 || type == 3;  // ET_EXEC, ET_DYN
}

// The RUNPATH and RPATH values readelf shows for a file.
std::vector<std::string> search_paths(const fs::path &p, bool &ran) {
    const kvrn::test::ChildResult r = kvrn::test::run_with_env({"readelf", "-d", p.string()}, {});
    std::vector<std::string> out;
    std::istringstream lines(r.output);
    for (std::string s; std::getline(lines, s);) {
        if (s.find("(RUNPATH)") == std::string::npos && s.find("(RPATH)") == std::string::npos)
            continue;
        size_t a = s.find('['), b = s.rfind(']');
        if (a != std::string::npos && b != std::string::npos && b > a)
            out.push_back(s.substr(a + 1, b - a - 1));
    }
    ran = r.passed;
    return out;
}

// An entry is sound when it is an absolute folder or one anchored at the
// object's own folder; empty, "." and relative ones follow the current folder.
bool sound_entry(const std::string &e) {
    return (!e.empty() && e[0] == '/') || e.rfind("$ORIGIN", 0) == 0 || e.rfind("${ORIGIN}", 0) == 0;
}

TEST(RunPaths, EveryBuiltElfFileHasOnlyAbsoluteEntries) {
    // The rule itself, on the forms that must be refused and accepted.
    for (const char *bad : {"", ".", "./lib", "lib", "../voice"})
        EXPECT_FALSE(sound_entry(bad)) << '"' << bad << '"';
    for (const char *good : {"/work/build/voice", "$ORIGIN", "$ORIGIN/../lib"})
        EXPECT_TRUE(sound_entry(good)) << good;

    int checked = 0;
    bool saw_vcxx = false;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(KVRN_BUILD_DIR, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec)
            break;
        if (!it->is_regular_file(ec) || it->is_symlink(ec) || !is_linked_elf(it->path()))
            continue;
        ++checked;
        saw_vcxx |= it->path().filename().string().rfind("libvcxx.so", 0) == 0;
        bool ran = false;
        for (const std::string &value : search_paths(it->path(), ran)) {
            size_t start = 0;
            for (;;) {
                size_t end = value.find(':', start);
                std::string entry = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
                EXPECT_TRUE(sound_entry(entry)) << it->path() << ": entry \"" << entry << "\" of \"" << value << '"';
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        EXPECT_TRUE(ran) << "readelf -d failed on " << it->path();
    }
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(saw_vcxx) << "libvcxx not found under " << KVRN_BUILD_DIR;
    EXPECT_GT(checked, 10);
}

// The child: from the folder that holds the probe, the tone-set application
// loads libtonebank.so by name.
void load_from(const char *dir) {
    ASSERT_EQ(::chdir(dir), 0);
    vc_TSFInit();
}

TEST(RunPaths, LibraryInTheCurrentFolderIsNotLoadedAtRunTime) {
    if (::kvrn::test::in_reexec_child()) {
        load_from(std::getenv("KVRN_SAFETY_DIR"));
        return;
    }
    kvrn::test::TempRoot root("kvrn-runpath");
    const fs::path dir = root.dir();
    fs::copy_file(PROBE_PATH, dir / "libtonebank.so");
    struct Case {
        const char *name;
        bool on_search_path;  // the folder is on LD_LIBRARY_PATH
    };
    for (const Case &c : {Case{"current-folder", false}, Case{"search-path", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path mark = dir / (std::string("loaded-") + c.name);
        std::vector<std::string> env = {"KVRN_SAFETY_DIR=" + dir.string(), "KVRN_PROBE_MARK=" + mark.string(),
                                        "KVRN_TSF_STANDIN"};
        env.push_back(c.on_search_path ? "LD_LIBRARY_PATH=" + dir.string() : "LD_LIBRARY_PATH");
        auto child = ::kvrn::test::reexec_current_test(env);
        EXPECT_TRUE(child.passed) << child.describe();
        EXPECT_EQ(fs::exists(mark), c.on_search_path)
            << (c.on_search_path ? "the probe did not load from LD_LIBRARY_PATH"
                                 : "libvcxx loaded a library from the current folder");
    }
}

}  // namespace
