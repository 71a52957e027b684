// libhushline on a second-generation channel: every call goes unchanged to
// the CSP library's entry of the same name, whose result comes back; an entry
// the library lacks answers -1 with last error 15, kept by the
// second-generation library. Each test runs in a
// process whose voice library loads the stand-ins of one directory.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "hushline.h"
#include "isolated.h"
#include "qn5_journal.h"
#include "tlg.h"
#include "vcxx_internal.h"

namespace {

std::string ptr(const void *p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

int write_cb(int, char *, unsigned) { return 0; }

TEST(EchoQn5, EveryCallGoesToTheEntryOfItsName) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" VCQN5_FULL_DIR, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = vc_open("QN5B1C1", 0);
    ASSERT_GT(dev, 0);
    ASSERT_NE(QN5CSPLibHandle, nullptr);
    qn5_journal j;
    ASSERT_EQ(qn5_journal_bind(QN5CSPLibHandle, &j), 0);
    unsigned int v = 3;
    SC_TSINFO ts{};
    VC_IOTT iott{};
    DV_TPT tpt{};
    VC_XPB xpb{};
    const std::string d = std::to_string(dev);
    struct Case {
        const char *name;
        std::function<int()> call;
        std::string args;
    } cases[] = {
        {"ec_getparm", [&] { return ec_getparm(dev, 0x30000005UL, &v); }, d + ",805306373," + ptr(&v)},
        {"ec_setparm", [&] { return ec_setparm(dev, 7, &v); }, d + ",7," + ptr(&v)},
        {"ec_getxmitslot", [&] { return ec_getxmitslot(dev, &ts); }, d + "," + ptr(&ts)},
        {"ec_listen", [&] { return ec_listen(dev, &ts); }, d + "," + ptr(&ts)},
        {"ec_unlisten", [&] { return ec_unlisten(dev); }, d},
        {"ec_rearm", [&] { return ec_rearm(dev); }, d},
        {"ec_stopch", [&] { return ec_stopch(dev, 3, 0x8000); }, d + ",3,32768"},
        {"ec_reciottdata", [&] { return ec_reciottdata(dev, &iott, &tpt, &xpb, 0x8000); },
         d + "," + ptr(&iott) + "," + ptr(&tpt) + "," + ptr(&xpb) + ",32768"},
        {"ec_stream", [&] { return ec_stream(dev, &tpt, &xpb, write_cb, 1); },
         d + "," + ptr(&tpt) + "," + ptr(&xpb) + "," + ptr(reinterpret_cast<void *>(&write_cb)) + ",1"},
    };
    long result = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        j.reset();
        j.set_result(c.name, ++result);
        EXPECT_EQ(c.call(), result);
        ASSERT_EQ(j.count(), 1) << "nothing else reaches the CSP library";
        EXPECT_EQ(std::string(j.entry(0)), std::string(c.name) + "(" + c.args + ")");
    }
    // The unchanged result includes -1, with no error of this library's own.
    j.reset();
    EXPECT_EQ(ec_rearm(dev), -1);
    EXPECT_EQ(j.calls("ec_rearm"), 1);
}

TEST(EchoQn5, AMissingEntryIsNotImplemented) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" VCQN5_NOSTREAM_DIR, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = vc_open("QN5B1C1", 0);
    ASSERT_GT(dev, 0);
    qn5_journal j;
    ASSERT_EQ(qn5_journal_bind(QN5CSPLibHandle, &j), 0);
    TlgTestCapture(1);
    TlgTestClear();
    j.reset();
    EXPECT_EQ(ATDV_LASTERR(dev), 0);
    EXPECT_EQ(ec_stream(dev, nullptr, nullptr, write_cb, 0), -1);
    // The stub records 15 in the second-generation library, which keeps the
    // device's last error, through the voice library's forwarder.
    EXPECT_EQ(ATDV_LASTERR(dev), EVC_NOTIMP);
    EXPECT_EQ(j.count(), 0);
    std::vector<std::string> texts;
    for (int i = 0; const char *l = TlgTestLine(i); ++i) {
        std::string s(l);
        texts.push_back(s.substr(s.rfind('|') + 1));
    }
    for (const char *want : {"ec_qn5stub() Enter", "ec_qn5stub() execute", "ec_qn5stub() Return -1",
                             "ec_stream() Return func_table[ec_qn5_stream_t].fptr(): -1"}) {
        SCOPED_TRACE(want);
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end());
    }
    // The other entries are there.
    j.set_result("ec_rearm", 0);
    EXPECT_EQ(ec_rearm(dev), 0);
    TlgTestCapture(0);
}

}  // namespace
