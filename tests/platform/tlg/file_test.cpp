// KVRN_TRACE: read at the first use of the facility, so each case runs in a
// new process of this program with the variable set, and the parent reads
// the file the child wrote.
#include "isolated.h"
#include "temp_root.h"
#include "tlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <cctype>
#include <vector>
#include <sstream>
#include <string>

namespace {

// Checks the trace file with tests that hold two halves in one body, chosen by in_reexec_child().
// The parent half starts the child with a given environment, waits for its result and then
// compares the file; the child half makes the trace calls and checks the state inside its own
// process. Time stamps and process ids differ on each run, so they are checked for shape and
// removed before lines are compared.
std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's lines with each time stamp and pid checked and taken off; a line
// without a well-formed stamp is kept whole, prefixed with "BAD STAMP: ".
std::vector<std::string> unstamped_lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // "HH:MM:SS.mmm [pid] "
        const char *shape = "dd:dd:dd.ddd [";
        // The shape is 14 characters long, so this length check keeps the indexing below inside
        // the line.
        bool ok = line.size() > 16;
        size_t i = 0;
        for (; ok && shape[i] != '\0'; ++i)
            ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
        // For "12:34:56.789 [42] x" i is 14 and close is 16, so the text kept starts at 18. If no
        // closing bracket is found, the digit loop ends at the string's terminating zero, which is
        // not a digit.
        size_t close = ok ? line.find("] ", i) : std::string::npos;
        for (size_t k = i; ok && k < close; ++k)
            ok = std::isdigit(static_cast<unsigned char>(line[k])) != 0;
        // Requiring close to lie beyond i rejects an empty pid.
        if (ok && close != std::string::npos && close > i)
            out.push_back(line.substr(close + 2));
        else
            out.push_back("BAD STAMP: " + line);
    }
    return out;
}

class TlgFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The child gets the file's path through its environment, so it makes no directory of its
        // own, and dir_ and file_ stay empty there.
        if (kvrn::test::in_reexec_child())
            return;
        root_ = std::make_unique<kvrn::test::TempRoot>("tlgfile");
        dir_ = root_->str();
        file_ = root_->path("trace.log");
    }
    // Parent side: runs this test again in a child with the environment changed.
    void run_child(const std::vector<std::string> &env) {
        kvrn::test::ChildResult r = kvrn::test::reexec_current_test(env);
        EXPECT_TRUE(r.passed) << r.describe();
    }
    std::unique_ptr<kvrn::test::TempRoot> root_;
    std::string dir_, file_;
};

TEST_F(TlgFile, AppendsOneReadableLinePerCall) {
    if (!kvrn::test::in_reexec_child()) {
        { std::ofstream(file_) << "earlier line\n"; }
        run_child({"KVRN_TRACE=" + file_});
        std::vector<std::string> got = unstamped_lines(read_file(file_));
        // The client's name follows the device number only while it is registered: 3(vcxxB1C1)
        // before, plain 3 after. A dash stands for a missing device, module or label.
        const std::vector<std::string> want = {
            "BAD STAMP: earlier line",  // what was there stays, unstamped
            "libvcxx.so External_Entry 3(vcxxB1C1) vc_close() Enter",
            "libvcxx.so Error 4 Last error set to: EVC_NOTIMP, on ddd: 4",
            "libvcxx.so Internal_Exit - QN5_vc_open() Return -1",
            "- - - TlgRegisterClient() in vc_open() for vcxxB2 failed",
            "libvcxx.so External_Entry 3 after unregister",
        };
        EXPECT_EQ(got, want);
        return;
    }
    EXPECT_NE(TlgEnabled(), 0);
    TLG_HANDLE m = 0, entry = 0, error = 0, iexit = 0;
    TlgGetModuleHandle("libvcxx.so", &m);
    TlgGetLabelHandle("External_Entry", &entry);
    TlgGetLabelHandle("Error", &error);
    TlgGetLabelHandle("Internal_Exit", &iexit);
    ASSERT_EQ(TlgRegisterClient(m, 3, "vcxxB1C1"), 0);
    TlgTrace(m, 3, entry, "vc_close() Enter\n");
    TlgTraceVarg(m, 4, error, "Last error set to: %s, on ddd: %d", "EVC_NOTIMP", 4);
    TlgTraceNoClientVarg(m, iexit, "QN5_vc_open() Return %d", -1);
    TlgTraceMessageVarg("TlgRegisterClient() in vc_open() for %s failed\n", "vcxxB2");
    ASSERT_EQ(TlgUnRegisterClient(m, 3), 0);
    TlgTrace(m, 3, entry, "after unregister");
}

TEST_F(TlgFile, WritesAndCapturesTogether) {
    if (!kvrn::test::in_reexec_child()) {
        run_child({"KVRN_TRACE=" + file_});
        std::string got = read_file(file_);
        // The search is for the end of the line only, because a stamp and pid come before it.
        EXPECT_NE(got.find("tlgfile Info 1 both\n"), std::string::npos) << got;
        EXPECT_NE(got.find("tlgfile Info 1 file only\n"), std::string::npos) << got;
        return;
    }
    TLG_HANDLE m = 0, l = 0;
    TlgGetModuleHandle("tlgfile", &m);
    TlgGetLabelHandle("Info", &l);
    TlgTestCapture(1);
    TlgTrace(m, 1, l, "both");
    TlgTestCapture(0);
    EXPECT_NE(TlgEnabled(), 0);  // the file keeps tracing on
    TlgTrace(m, 1, l, "file only");
    // Only the call made while capture was on is in memory, whereas the parent finds both in the
    // file.
    ASSERT_EQ(TlgTestLineCount(), 1);
    EXPECT_STREQ(TlgTestLine(0), "tlgfile|1|Info|both");
}

TEST_F(TlgFile, OffWithoutTheVariableOrWithAnEmptyOne) {
    // Both sides pass through this loop, but only the parent starts children, one per setting. The
    // child falls through to the checks below.
    for (const char *env : {"KVRN_TRACE", "KVRN_TRACE="}) {
        SCOPED_TRACE(env);
        if (!kvrn::test::in_reexec_child())
            run_child({env});
    }
    if (!kvrn::test::in_reexec_child())
        return;
    EXPECT_EQ(TlgEnabled(), 0);
    TLG_HANDLE m = 0, l = 0;
    TlgGetModuleHandle("tlgfile", &m);
    TlgGetLabelHandle("Info", &l);
    TlgTrace(m, 1, l, "nowhere");
    // Capture was never switched on in this process, so with no file either the line is simply
    // dropped.
    EXPECT_EQ(TlgTestLineCount(), 0);
}

TEST_F(TlgFile, UnopenableFileLeavesTracingOffAndCallsHarmless) {
    if (!kvrn::test::in_reexec_child()) {
        // The temporary directory exists but the ones below it do not, so the file cannot be
        // created.
        run_child({"KVRN_TRACE=" + dir_ + "/no/such/dir/trace.log"});
        return;
    }
    EXPECT_EQ(TlgEnabled(), 0);
    TLG_HANDLE m = 0, l = 0;
    TlgGetModuleHandle("tlgfile", &m);
    TlgGetLabelHandle("Info", &l);
    TlgTraceVarg(m, 1, l, "%s", "dropped");
    TlgTestCapture(1);  // capture still works
    TlgTrace(m, 1, l, "captured");
    // Counts only the second call; the one made before capture was switched on left nothing
    // behind.
    EXPECT_EQ(TlgTestLineCount(), 1);
}

}  // namespace
