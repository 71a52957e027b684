// A fixture for firmpush tests inside the test process: a temporary root
// with KVRN_ROOT pointing at it, every module of the program put back to its
// load state before and after each test, and helpers that write a
// configuration file, parse it as -CO does and return what was printed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fp_config.h"
#include "fp_display.h"
#include "fp_run.h"
#include "fp_settings.h"
#include "temp_root.h"

class FirmpushTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFirmpushState();
        ASSERT_EQ(DetermineConfigFilePath(), 0);
    }
    void TearDown() override { ResetFirmpushState(); }

    std::string cfg_path(const std::string &name = "kelvarin.cfg") const {
        return root_.path("usr/kelvarin/cfg/" + name);
    }
    void write_file(const std::string &path, const std::string &text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read_file(const std::string &path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Parses text as the configuration file; returns the parse result and
    // leaves the printed text in output_.
    int parse(const std::string &text) {
        write_file(cfg_path(), text);
        return run_parse();
    }
    // Parses the configuration file as it is named now.
    int run_parse() {
        testing::internal::CaptureStdout();
        const int r = ConfigOnlyInit();
        output_ = testing::internal::GetCapturedStdout();
        return r;
    }

    // Back to a clean program state within one test.
    void fresh() {
        ResetFirmpushState();
        ASSERT_EQ(DetermineConfigFilePath(), 0);
    }
    bool printed(const std::string &text) const { return output_.find(text) != std::string::npos; }
    // From a clean state, text must fail to parse with message printed.
    void expect_refused(const std::string &text, const std::string &message) {
        fresh();
        EXPECT_NE(parse(text), 0) << text;
        EXPECT_TRUE(printed(message)) << text << "\n" << output_;
    }

    kvrn::test::TempRoot root_{"kvrn-fp"};
    kvrn::test::RootEnv env_{root_};
    std::string output_;
};
