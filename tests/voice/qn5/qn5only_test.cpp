// Operations that only second-generation devices offer: any other device
// answers -1 with last error 15 and touches nothing; a tagged device is
// forwarded with its arguments.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "attr_fixture.h"
#include "isolated.h"
#include "qn5_journal.h"

namespace {

using vcqn5test::BareDevice;
using vcqn5test::HandDevice;

// Runs one table of calls against two kinds of device. On hand-made records, and on numbers that
// have no record, each call must answer -1 without writing the shared buffer or creating the file.
// On a device opened with the libraries of VCQN5_FULL_DIR, a journal must show one forwarded call
// and hand back the result set for it. The device number is the only argument a row takes, so one
// loop serves both tests, and the row's name doubles as the journal's key.
struct OnlyCase {
    const char *name;
    std::function<long(int)> call;
};

char g_buf[64];
char g_file[] = "/tmp/vcqn5-readsram-never-written";

const OnlyCase kOnly[] = {
    {"ATVC_XFERBUFSIZE", [](int d) { return ATVC_XFERBUFSIZE(d); }},
    {"vc_pause", [](int d) { return static_cast<long>(vc_pause(d)); }},
    {"vc_resume", [](int d) { return static_cast<long>(vc_resume(d)); }},
    {"vc_readsram", [](int d) { return static_cast<long>(vc_readsram(d, g_buf, sizeof g_buf, 16, g_file)); }},
    {"vc_setiostatus", [](int d) { return static_cast<long>(vc_setiostatus(d, 3)); }},
};

TEST(Qn5Only, FirstGenerationDevicesAnswerNotImplemented) {
    std::filesystem::remove(g_file);
    for (const OnlyCase &c : kOnly) {
        SCOPED_TRACE(c.name);
        HandDevice d(1730);
        // The fill is not zero, so even a write of zeros would show in the byte check.
        std::memset(g_buf, 0x5A, sizeof g_buf);
        EXPECT_EQ(c.call(d.dev), -1);
        EXPECT_EQ(d.attr.lasterr, static_cast<unsigned>(EVC_NOTIMP));
        EXPECT_STREQ(vc_errmsgp(d.dev), "Function not implemented");
        for (char ch : g_buf)
            ASSERT_EQ(ch, 0x5A);
        EXPECT_FALSE(std::filesystem::exists(g_file));
        // Without a record nothing is stored, and the answer is the same.
        BareDevice b(1731);
        EXPECT_EQ(c.call(b.dev), -1);
        EXPECT_EQ(c.call(99999), -1);
    }
}

TEST(Qn5Only, TaggedDevicesForwardTheirArguments) {
    // The dynamic loader reads LD_LIBRARY_PATH when a process starts, so the path needs a fresh
    // process to take effect.
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" VCQN5_FULL_DIR, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = vc_open("QN5B1C1", 0);
    ASSERT_GT(dev, 0);
    qn5_journal j;
    // RTLD_NOLOAD finds a library only if it is already loaded, so this has to follow vc_open.
    ASSERT_EQ(qn5_journal_bind(dlopen("libvcxqn5.so", RTLD_NOW | RTLD_NOLOAD), &j), 0);
    long result = 500;
    for (const OnlyCase &c : kOnly) {
        SCOPED_TRACE(c.name);
        j.reset();
        // Each row gets its own result, 501, 502 and so on, so an answer left from the row before
        // cannot pass.
        j.set_result(c.name, ++result);
        EXPECT_EQ(c.call(dev), result);
        EXPECT_EQ(j.calls(c.name), 1);
    }
    j.reset();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%p", static_cast<void *>(g_buf));
    vc_readsram(dev, g_buf, 64, 16, g_file);
    std::snprintf(buf, sizeof buf, "%p", static_cast<void *>(g_buf));
    char fbuf[32];
    std::snprintf(fbuf, sizeof fbuf, "%p", static_cast<void *>(g_file));
    EXPECT_EQ(std::string(j.entry(0)), "vc_readsram(" + std::to_string(dev) + "," + buf + ",64,16," + fbuf + ")");
    j.set_result("vc_settonelen", 0);
    EXPECT_EQ(vc_settonelen(5), 0);
    // The journal was not reset after vc_readsram, which holds entry 0, so this call is entry 1.
    EXPECT_EQ(std::string(j.entry(1)), "vc_settonelen(5)");
}

}  // namespace
