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
#include "trace_capture.h"
#include "vcxx_internal.h"

namespace {

// Formats a pointer with "%p", so an expected argument matches only if the journal writes its
// pointers the same way. The 32 bytes leave room for a 64-bit address: "0x" and 16 digits take 18.
std::string ptr(const void *p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

// Passed for its address, which the first test expects back among the journalled arguments; it
// returns 0 whatever it is given.
int write_cb(int, char *, unsigned) { return 0; }

TEST(EchoQn5, EveryCallGoesToTheEntryOfItsName) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" VCQN5_FULL_DIR, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = vc_open("QN5B1C1", 0);
    ASSERT_GT(dev, 0);
    // The journal is reached through this handle, so it has to be there before the bind. It is
    // looked at only after vc_open.
    ASSERT_NE(QN5CSPLibHandle, nullptr);
    qn5_journal j;
    ASSERT_EQ(qn5_journal_bind(QN5CSPLibHandle, &j), 0);
    unsigned int v = 3;
    // Only the addresses of these structures enter the expected arguments; their contents are not
    // compared.
    SC_TSINFO ts{};
    VC_IOTT iott{};
    DV_TPT tpt{};
    VC_XPB xpb{};
    const std::string d = std::to_string(dev);
    // One forwarded call, with the argument list expected in the journal: joined by commas without
    // spaces, integers in decimal. The mode 0x8000 therefore stands as 32768 and the parameter
    // 0x30000005 as 805306373.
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
    // Each of the nine cases gets its own result, 41 for ec_getparm up to 49 for ec_stream, so a
    // value left from the call before cannot pass.
    long result = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before set_result, because it drops the set results as well as the
        // entries: after the reset below the loop, ec_rearm no longer gives its 46.
        j.reset();
        j.set_result(c.name, ++result);
        EXPECT_EQ(c.call(), result);
        // An assertion that ends the test, since entry(0) is read next and needs an entry to be
        // there.
        ASSERT_EQ(j.count(), 1) << "nothing else reaches the CSP library";
        // For device 5 the ec_stopch case would expect "ec_stopch(5,3,32768)".
        EXPECT_EQ(std::string(j.entry(0)), std::string(c.name) + "(" + c.args + ")");
    }
    // The unchanged result includes -1, with no error of this library's own.
    j.reset();
    EXPECT_EQ(ec_rearm(dev), -1);
    EXPECT_EQ(j.calls("ec_rearm"), 1);
}

TEST(EchoQn5, AMissingEntryIsNotImplemented) {
    // The CSP library of this directory lacks ec_stream but still has ec_rearm, so one process
    // shows both the stubbed and the forwarded path.
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" VCQN5_NOSTREAM_DIR, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = vc_open("QN5B1C1", 0);
    ASSERT_GT(dev, 0);
    qn5_journal j;
    ASSERT_EQ(qn5_journal_bind(QN5CSPLibHandle, &j), 0);
    // Capture is started and cleared after the open, so that the texts searched below come from
    // the calls made here.
    TlgTestCapture(1);
    TlgTestClear();
    j.reset();
    // A last error of 0 beforehand proves that the one read after ec_stream was set by that call.
    EXPECT_EQ(ATDV_LASTERR(dev), 0);
    EXPECT_EQ(ec_stream(dev, nullptr, nullptr, write_cb, 0), -1);
    // The stub records 15 in the second-generation library, which keeps the
    // device's last error, through the voice library's forwarder.
    EXPECT_EQ(ATDV_LASTERR(dev), EVC_NOTIMP);
    EXPECT_EQ(j.count(), 0);
    std::vector<std::string> texts;
    // The null that TlgTestLine returns past the last line ends the loop.
    for (int i = 0; const char *l = TlgTestLine(i); ++i) {
        std::string s(l);
        // Keeps the text after the last bar: "libvcxx.so|5|Internal_Entry|ec_rearm() Enter"
        // becomes "ec_rearm() Enter". In a line without a bar, npos + 1 wraps to 0 and the whole
        // line is kept.
        texts.push_back(s.substr(s.rfind('|') + 1));
    }
    // These texts only have to be present; their order and any lines between them are left open
    // here.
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

// The lines of the forwarded calls, each with the exit text of its own,
// held to a fixed listing.
TEST(EchoQn5, TraceLinesOfTheForwardedCalls) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" VCQN5_FULL_DIR, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = vc_open("QN5B1C1", 0);
    ASSERT_GT(dev, 0);
    qn5_journal j;
    ASSERT_EQ(qn5_journal_bind(QN5CSPLibHandle, &j), 0);
    unsigned int v = 3;
    SC_TSINFO ts{};
    VC_IOTT iott{};
    DV_TPT tpt{};
    VC_XPB xpb{};
    kvrn::test::TraceListing list;
    long result = 40;
    // Gives each call the next result, from 41 on, and records its lines. The number closing each
    // exit line in the listing depends on this order of calls.
    auto add = [&](const char *name, const std::function<void()> &call) {
        j.reset();
        j.set_result(name, ++result);
        list.add(call);
    };
    // Has to stay the first call: the ec_libinit lines, with -1 for the device, are expected
    // inside this one and in no later call.
    add("ec_getparm", [&] { ec_getparm(dev, 0x30000005UL, &v); });
    add("ec_setparm", [&] { ec_setparm(dev, 7, &v); });
    add("ec_getxmitslot", [&] { ec_getxmitslot(dev, &ts); });
    add("ec_listen", [&] { ec_listen(dev, &ts); });
    add("ec_unlisten", [&] { ec_unlisten(dev); });
    add("ec_rearm", [&] { ec_rearm(dev); });
    add("ec_stopch", [&] { ec_stopch(dev, 3, 0x8000); });
    add("ec_reciottdata", [&] { ec_reciottdata(dev, &iott, &tpt, &xpb, 0x8000); });
    add("ec_stream", [&] { ec_stream(dev, &tpt, &xpb, write_cb, 1); });
    // The texts follow no single pattern, so they are written out in full. For example, ec_stream
    // names its callback in the entry line but not in the exit line.
    std::vector<std::string> want = {
    "libvcxx.so|<dev>|Internal_Entry|ec_getparm() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, parm: 805306373, valuep: 0x<addr>",
    "libvcxx.so|-1|Internal_Entry|ec_libinit() Enters",
    "libvcxx.so|-1|Internal_Exit|ec_libint() Exit",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>,parm: 805306373, valuep: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit|ec_getparm() Return func_table[ec_qn5_getparm_t].fptr(ddd, parm, valuep): 41",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_setparm() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, parm: 7, valuep: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>, parm: 7, valuep: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit|ec_setparm() Return func_table[ec_qn5_setparm_t].fptr(): 42",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_getxmitslot() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, tsinfop: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>, tsinfop: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit|ec_getxmitslot Return func_table[ec_qn5_getxmitslot_t].fptr(ddd, tsinfop): 43",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_listen() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, tsinfop: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>, tsinfop: 0x<addr>",
    "libvcxx.so|<dev>|Internal_Exit|ec_listen() Return func_table[ec_qn5_listen_t].fptr(ddd, tsinfop): 44",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_unlisten() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>",
    "libvcxx.so|<dev>|Internal_Exit|ec_unlisten Return func_table[ec_qn5_unlisten_t].fptr(): 45",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_rearm() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>",
    "libvcxx.so|<dev>|Internal_Exit|ec_rearm() Return func_table[ec_qn5_rearm_t].fptr(ddd): 46",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_stopch() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, flags: 3, mode: 32768",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>, flags: 3, mode: 32768",
    "libvcxx.so|<dev>|Internal_Exit|ec_stopch() Return func_table[ec_qn5_stopch_t].fptr(): 47",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_reciottdata() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, iottp: 0x<addr>, tptp: 0x<addr>, xpbp: 0x<addr>, mode: 32768",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>, iottp: 0x<addr>, tptp: 0x<addr>, xpbp: 0x<addr>, mode: 32768",
    "libvcxx.so|<dev>|Internal_Exit|ec_reciottdata() Return func_table[ec_qn5_reciottdata_t].fptr() 48",
    "errno=0",
    "libvcxx.so|<dev>|Internal_Entry|ec_stream() Enter",
    "libvcxx.so|<dev>|Internal_Entry_Args|ddd: <dev>, tptp: 0x<addr>, xpbp: 0x<addr>, callback: 0x<addr>, mode: 1",
    "libvcxx.so|<dev>|Internal_Exit_Args|ddd: <dev>, tptp: 0x<addr>, xpbp: 0x<addr>, mode: 1",
    "libvcxx.so|<dev>|Internal_Exit|ec_stream() Return func_table[ec_qn5_stream_t].fptr(): 49",
    "errno=0",
    };
    // Puts the real device number in place of each "<dev>", which is 5 characters long. The search
    // starts over after each replacement, so a line with two of them is covered, and it ends
    // because a number never contains the marker.
    for (std::string &w : want)
        for (auto at = w.find("<dev>"); at != std::string::npos; at = w.find("<dev>"))
            w.replace(at, 5, std::to_string(dev));
    // Compares the whole list, so an extra, missing or reordered line fails too; the message then
    // shows the lines actually captured.
    EXPECT_EQ(list.lines, want) << kvrn::test::as_listing(list.lines);
}

}  // namespace
