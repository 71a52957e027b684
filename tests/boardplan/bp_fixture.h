// Runs the built boardplan on a pseudo-terminal in a temporary root, as an
// operator types, and reads back what it wrote; runs the built firmpush on
// the written file to see that the downloader reads it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "pty_session.h"
#include "temp_root.h"

namespace bp_test {

inline std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void write_text(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}
inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// An answer: typed once the screen shows expect (after earlier matches).
struct Answer {
    std::string type;
    std::string expect = ": ";
};

class Boardplan : public ::testing::Test {
protected:
    kvrn::test::TempRoot root{"kvrn-bp"};

    std::string root_dir() const {
        std::string d = root.path("");
        while (d.size() > 1 && d.back() == '/')
            d.pop_back();
        return d;
    }
    std::string cfg(const std::string &name = "kelvarin.cfg") const { return root.path("usr/kelvarin/cfg/" + name); }

    // The intro screen is answered first unless the run is in install mode.
    kvrn::test::PtyResult run(const std::vector<std::string> &args, const std::vector<Answer> &answers,
                              bool intro = true, kvrn::test::PtyRun extra = {}) {
        kvrn::test::PtyRun r = std::move(extra);
        r.argv = {BOARDPLAN_BIN};
        r.argv.insert(r.argv.end(), args.begin(), args.end());
        r.env.push_back("KVRN_ROOT=" + root_dir());
        if (intro)
            r.steps.push_back({"Press <return> to begin...", ""});
        for (const Answer &a : answers)
            r.steps.push_back({a.expect, a.type});
        return kvrn::test::run_on_pty(r);
    }

    // firmpush reads the written file without error; returns the number of
    // board records it made from it.
    int firmpush_boards() {
        // An installed system holds the interrupt files from its install
        // run; the downloader opens the locator boards' one.
        if (!std::filesystem::exists(cfg(".qlxirq")))
            write_text(cfg(".qlxirq"), "5\n");
        const kvrn::test::ChildResult run =
            kvrn::test::run_with_env({FIRMPUSH_BIN, "-CO", "-Db"}, {"KVRN_ROOT=" + root_dir()});
        const std::string &text = run.output;
        EXPECT_TRUE(run.passed) << run.describe();
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
        int boards = 0;
        for (const std::string &l : lines_of(text))
            if (l.rfind("Board ", 0) == 0 && l.find(": type =") != std::string::npos)
                ++boards;
        return boards;
    }
};

// Positions of texts in order: every text found after the one before.
inline ::testing::AssertionResult in_order(const std::string &screen, const std::vector<std::string> &texts) {
    size_t at = 0;
    for (const std::string &t : texts) {
        const size_t p = screen.find(t, at);
        if (p == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << t << "\" not found in order in:\n" << screen;
        at = p + t.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace bp_test
