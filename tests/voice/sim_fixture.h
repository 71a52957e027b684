// kvsim, the behavioural driver, started as its own process on a fresh
// root for each test with a voice catalogue, and stopped after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace vtest {

class Sim : public ::testing::Test {
protected:
    std::string dir;
    const char *catalogue = VOICE_CATALOGUE;
    void SetUp() override {
        char tmpl[] = "/tmp/vcsimXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string cmd = std::string(KVSIM_BIN) + " --devroot " + dir + " --catalogue " + catalogue;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        setenv("KVRN_DEVROOT", dir.c_str(), 1);
    }
    void TearDown() override {
        std::string cmd = std::string(KVSIM_BIN) + " --devroot " + dir + " --control stop > /dev/null";
        std::system(cmd.c_str());
        unsetenv("KVRN_DEVROOT");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace vtest
