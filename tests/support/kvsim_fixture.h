// kvsim, the behavioural driver, started as its own process on a fresh
// folder (a plain TempRoot) for each test with a given catalogue, and
// stopped after it. The test target defines KVSIM_BIN, the path of the kvsim
// program.
//
//   class MySim : public kvrn::test::SimTest {
//   protected:
//       MySim() : SimTest(MY_CATALOGUE) {}
//   };
//
// Header only.
#ifndef KVRN_TESTS_SUPPORT_KVSIM_FIXTURE_H
#define KVRN_TESTS_SUPPORT_KVSIM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "child_process.h"
#include "temp_root.h"

namespace kvrn::test {

class SimTest : public ::testing::Test {
protected:
    TempRoot room{"kvsim", TempRoot::Plain};
    std::string dir = room.str();  // kvsim's devroot
    const char *catalogue;

    explicit SimTest(const char *cat) : catalogue(cat) {}

    void SetUp() override {
        const ChildResult r = run_with_env({KVSIM_BIN, "--devroot", dir, "--catalogue", catalogue}, {});
        ASSERT_TRUE(r.passed) << "kvsim --devroot " << dir << " --catalogue " << catalogue << ": " << r.describe();
        setenv("KVRN_DEVROOT", dir.c_str(), 1);
    }
    void TearDown() override {
        run_with_env({KVSIM_BIN, "--devroot", dir, "--control", "stop"}, {});
        unsetenv("KVRN_DEVROOT");
    }
};

}  // namespace kvrn::test

#endif
