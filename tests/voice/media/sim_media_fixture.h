// kvsim with a voice catalogue written for each test: two channels that keep
// what they play in a file, one unpaced and one paced, and two more for
// plays on several channels. Control commands read their answer back; the
// driver can be killed under a running operation (kill_driver).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "child_process.h"
#include "kvbytes.h"
#include "temp_root.h"
#include "vcxx_internal.h"

namespace vtest {

// text without its trailing line ends.
inline std::string without_line_ends(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// What a shell command prints, without its trailing line ends.
inline std::string run_command(const std::string &cmd) {
    std::string out;
    if (FILE *f = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
    }
    return without_line_ends(out);
}

class SimMedia : public ::testing::Test {
protected:
    kvrn::test::TempRoot room{"vcmedia", kvrn::test::TempRoot::Plain};
    std::string dir = room.str();
    std::string extra;  // more catalogue attributes for vcxxB1C1
    std::vector<std::string> sim_env;  // kvsim's own environment changes ({"KVRN_TIMESCALE=100"})
    std::vector<int> devs;

    std::string path(const std::string &name) const { return dir + "/" + name; }
    // Starts kvsim; call after setting extra.
    void start() {
        std::ofstream cat(path("media.cat"));
        cat << "device vcxxB1 4 vcbd infosize=968 channels=4 product=144\n"
            << "device vcxxB1C1 5 vcch infosize=968 board=vcxxB1 channel=1 product=144 pacing=off playfile="
            << path("played1.bin") << " " << extra << "\n"
            << "device vcxxB1C2 6 vcch infosize=968 board=vcxxB1 channel=2 product=144 playfile=" << path("played2.bin")
            << " rectone=1000\n"
            << "device vcxxB1C3 7 vcch infosize=968 board=vcxxB1 channel=3 product=144 pacing=off\n"
            << "device vcxxB1C4 8 vcch infosize=968 board=vcxxB1 channel=4 product=144 pacing=off\n";
        cat.close();
        const kvrn::test::ChildResult r =
            kvrn::test::run_with_env({KVSIM_BIN, "--devroot", dir, "--catalogue", path("media.cat")}, sim_env);
        ASSERT_TRUE(r.passed) << "kvsim on " << path("media.cat") << ": " << r.describe();
        setenv("KVRN_DEVROOT", dir.c_str(), 1);
    }
    int open_channel(const char *name) {
        int d = vc_open(name, 0);
        EXPECT_GT(d, 0) << name;
        if (d > 0)
            devs.push_back(d);
        return d;
    }
    std::string control(const std::string &c) {
        return without_line_ends(kvrn::test::run_with_env({KVSIM_BIN, "--devroot", dir, "--control", c}, {}).output);
    }
    // Kills the running kvsim at once (SIGKILL): its streams hang up.
    void kill_driver() {
        std::ifstream in(path("kvsim.pid"));
        long pid = 0;
        ASSERT_TRUE(in >> pid) << "no pid in " << path("kvsim.pid");
        ASSERT_GT(pid, 1);
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    }
    // The value of one count in the answer of "media CHANNEL".
    long count(const char *channel, const std::string &key) {
        std::string a = control(std::string("media ") + channel);
        size_t at = a.find(key + "=");
        return at == std::string::npos ? -1 : std::atol(a.c_str() + at + key.size() + 1);
    }
    static std::vector<unsigned char> slurp(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void spill(const std::string &p, const std::vector<unsigned char> &b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    void TearDown() override {
        for (int d : devs)
            vc_close(d);
        kvrn::test::run_with_env({KVSIM_BIN, "--devroot", dir, "--control", "stop"}, {});
        unsetenv("KVRN_DEVROOT");
    }
};

inline std::vector<unsigned char> pattern(size_t n, unsigned seed = 7) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
    return b;
}

}  // namespace vtest
