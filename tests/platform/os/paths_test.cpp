// Fixed paths under /usr/kelvarin move under KVRN_ROOT; every other path stays.
// The time scale shrinks or stretches every wait, and bad values fall back to 1.
#include "kvos.h"

#include <gtest/gtest.h>
#include <temp_root.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Sets a variable (unsets it when value is null) for the guard's lifetime.
struct EnvGuard : kvrn::test::EnvGuard {
    // Null and "" are kept apart, so the tables below can test an unset variable and an empty one
    // as separate cases.
    EnvGuard(const char *name, const char *value) {
        if (value)
            set(name, value);
        else
            unset(name);
    }
};

// A refused path comes back as a marker text, since a std::string must not be built from a null
// pointer.
std::string mapped(const char *path) {
    char out[256];
    const char *r = kvrn_path(path, out, sizeof out);
    return r ? std::string(r) : std::string("<null>");
}

TEST(Paths, MapsOnlyTheInstallTreeUnderTheRoot) {
    struct Case {
        const char *root;
        const char *path;
        const char *want;
    } cases[] = {
        {nullptr, "/usr/kelvarin/cfg/kelvarin.cfg", "/usr/kelvarin/cfg/kelvarin.cfg"},
        {"", "/usr/kelvarin/cfg", "/usr/kelvarin/cfg"},
        {"/tmp/r", "/usr/kelvarin/cfg/kelvarin.cfg", "/tmp/r/usr/kelvarin/cfg/kelvarin.cfg"},
        {"/tmp/r", "/usr/kelvarin", "/tmp/r/usr/kelvarin"},
        {"/tmp/r", "/usr/kelvarinx/cfg", "/usr/kelvarinx/cfg"},
        {"/tmp/r", "/usr/kelvari", "/usr/kelvari"},
        {"/tmp/r", "/etc/passwd", "/etc/passwd"},
        {"/tmp/r", "relative/usr/kelvarin", "relative/usr/kelvarin"},
    };
    // The prefix has to end at a path component: /usr/kelvarin itself moves, /usr/kelvarinx does
    // not. An empty root counts as none.
    for (const Case &c : cases) {
        EnvGuard g("KVRN_ROOT", c.root);
        EXPECT_EQ(mapped(c.path), c.want) << "root=" << (c.root ? c.root : "(unset)") << " path=" << c.path;
    }
}

TEST(Paths, RefusesWhatDoesNotFit) {
    EnvGuard g("KVRN_ROOT", "/tmp/root");
    // The root takes 9 characters and the first path 19, which with the NUL makes 29 of these 32
    // bytes.
    char out[32];
    EXPECT_EQ(kvrn_path("/usr/kelvarin/cfg/a", out, sizeof out), out);  // 29 bytes with the NUL
    EXPECT_STREQ(out, "/tmp/root/usr/kelvarin/cfg/a");
    // One byte too many, 33 with the NUL, gives null and not a shortened path that might name
    // another file.
    EXPECT_EQ(kvrn_path("/usr/kelvarin/cfg/abcde", out, sizeof out), nullptr);
    EXPECT_EQ(kvrn_path("/usr/kelvarin/cfg/abcd", out, sizeof out), out);  // exactly 32 with the NUL
    EXPECT_EQ(kvrn_path(nullptr, out, sizeof out), nullptr);
    // /x would not be moved, yet it is refused too when there is no buffer to put it in.
    EXPECT_EQ(kvrn_path("/x", nullptr, 10), nullptr);
    EXPECT_EQ(kvrn_path("/x", out, 0), nullptr);
}

TEST(TimeScale, ScalesAndFallsBackToOne) {
    struct Case {
        const char *value;
        double scale;
        long ms, scaled;
    } cases[] = {
        {nullptr, 1.0, 10000, 10000}, {"", 1.0, 250, 250},    {"0.01", 0.01, 10000, 100}, {"0.001", 0.001, 200, 1},
        {"2", 2.0, 100, 200},         {"abc", 1.0, 100, 100}, {"-3", 1.0, 100, 100},      {"0", 1.0, 100, 100},
        {"0.5", 0.5, 0, 0},           {"0.5", 0.5, -1, -1},
    };
    // 10000 ms at 0.01 become 100, but 200 ms at 0.001 would be 0.2 and come out as 1, so a short
    // wait does not turn into none. 0 and -1 pass unscaled.
    for (const Case &c : cases) {
        EnvGuard g("KVRN_TIMESCALE", c.value);
        EXPECT_DOUBLE_EQ(kvrn_timescale(), c.scale) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(kvrn_scale_ms(c.ms), c.scaled) << (c.value ? c.value : "(unset)") << " ms=" << c.ms;
    }
}

TEST(TimeScale, SleepHonoursTheScale) {
    EnvGuard g("KVRN_TIMESCALE", "0.01");
    auto t0 = std::chrono::steady_clock::now();
    kvrn_sleep_ms(5000);  // 50 ms scaled
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_GE(took.count(), 50);
    // Unscaled, the sleep would take 5000 ms; the bound lies well below that but leaves a busy
    // machine plenty of time.
    EXPECT_LT(took.count(), 2000);
}

}  // namespace
