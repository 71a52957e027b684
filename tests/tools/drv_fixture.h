// The driver tools' tests: a temporary root (KVRN_ROOT) with files written
// into its cfg folder, kvsim run as its own process with a generic driver
// holding a given number of modules, its control commands and journal, and
// what a program's run prints.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kvsim_control.h"
#include "kvsim_process.h"
#include "temp_root.h"

class DrvTest : public ::testing::Test {
protected:
    void SetUp() override { env_.set("KVRN_ROOT", root_.str()); }
    void TearDown() override { sim_.reset(); }

    // kvsim with a generic driver holding `modules` modules, and a journal.
    void start_sim(int modules) {
        sim_ = std::make_unique<KvsimProcess>(
            KVSIM_PATH, "device gndrv 560 gndrv modules=" + std::to_string(modules) + " journal=gn.journal\n");
        ASSERT_TRUE(sim_->ok());
    }
    std::string control(const std::string &cmd) { return kvsim::control(cmd); }
    std::string state() { return control("gn state"); }
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        std::istringstream in(read(sim_->dir() + "/gn.journal"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    std::string cfg(const std::string &name) const { return root_.path("usr/kelvarin/cfg/" + name); }
    void write_cfg(const std::string &name, const std::string &text) const { std::ofstream(cfg(name)) << text; }
    // An executable script that appends its name to the run log.
    void script(const std::string &name, int status = 0) const {
        write_cfg(name, "#!/bin/sh\necho '" + name + "' >> '" + runlog() + "'\nexit " + std::to_string(status) + "\n");
        ::chmod(cfg(name).c_str(), 0755);
    }
    std::string runlog() const { return root_.path("runs"); }
    std::string runs() const { return read(runlog()); }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A program's main run with these words; its result and what it printed.
    template <class Main> int run(Main main, std::vector<std::string> words, std::string &out) {
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const int r = main(static_cast<int>(words.size()), argv.data());
        out = testing::internal::GetCapturedStdout();
        return r;
    }

    kvrn::test::TempRoot root_;
    kvrn::test::EnvGuard env_;
    std::unique_ptr<KvsimProcess> sim_;
};
