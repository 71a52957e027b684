// Lines captured in memory: one per call, "module|dev|label|text".
#include "tlg.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Checks what each trace call records by switching on the in-memory capture and comparing whole
// lines. A call turns its handles back into names, formats its text and appends one line, which
// the tests read by index. The capture switch and the stored lines belong to the process, not to a
// fixture, so they are cleared and switched around every test.
extern "C" int tlg_c_header_trace(void);

namespace {

class TlgCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TlgGetModuleHandle("libvcxx.so", &module_), 0);
        ASSERT_EQ(TlgGetLabelHandle("External_Entry", &label_), 0);
        TlgTestClear();
        TlgTestCapture(1);
    }
    void TearDown() override {
        TlgTestCapture(0);
        TlgTestClear();
    }
    // Copies the texts into strings, so the result stays valid after a later TlgTestClear.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (int i = 0; i < TlgTestLineCount(); ++i)
            out.emplace_back(TlgTestLine(i));
        return out;
    }
    TLG_HANDLE module_ = 0, label_ = 0;
};

TEST_F(TlgCapture, EveryFormGivesOneLine) {
    // The handles come in as arguments because the lambdas capture nothing and so cannot reach the
    // fixture's members.
    struct Case {
        const char *what;
        std::function<void(TLG_HANDLE, TLG_HANDLE)> call;
        const char *line;
    };
    // Line ends inside a text become a space and trailing ones are dropped, so "a\nb\r\n\n" is
    // stored as "a b". Calls without a client show device -1, and a handle that was never issued
    // shows as # and its number.
    const Case cases[] = {
        {"trace", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTrace(m, 3, l, "vc_close() Enter"); },
         "libvcxx.so|3|External_Entry|vc_close() Enter"},
        {"varg", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTraceVarg(m, 12, l, "ddd: %d, mode: 0x%X", 12, 0x8000); },
         "libvcxx.so|12|External_Entry|ddd: 12, mode: 0x8000"},
        {"noclient", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTraceNoClient(m, l, "vc_open() Enter"); },
         "libvcxx.so|-1|External_Entry|vc_open() Enter"},
        {"noclient varg", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTraceNoClientVarg(m, l, "name: %s", "vcxxB1C1"); },
         "libvcxx.so|-1|External_Entry|name: vcxxB1C1"},
        {"message",
         [](TLG_HANDLE, TLG_HANDLE) {
             // This form takes neither module nor label, so both fields stay empty in the line.
             TlgTraceMessageVarg("TlgRegisterClient() in vc_open() for %s failed\n", "vcxxB1");
         },
         "|-1||TlgRegisterClient() in vc_open() for vcxxB1 failed"},
        {"negative device", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTrace(m, -5, l, "t"); },
         "libvcxx.so|-5|External_Entry|t"},
        {"line ends", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTrace(m, 1, l, "a\nb\r\n\n"); },
         "libvcxx.so|1|External_Entry|a b"},
        {"empty text", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTrace(m, 1, l, ""); }, "libvcxx.so|1|External_Entry|"},
        {"null text", [](TLG_HANDLE m, TLG_HANDLE l) { TlgTraceNoClient(m, l, nullptr); },
         "libvcxx.so|-1|External_Entry|(null)"},
        {"unissued handles", [](TLG_HANDLE, TLG_HANDLE) { TlgTrace(0, 2, 4000000000u, "x"); }, "#0|2|#4000000000|x"},
    };
    for (const Case &c : cases) {
        // Clearing for each case lets the comparison demand exactly one line, not merely that the
        // expected one is present.
        TlgTestClear();
        c.call(module_, label_);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line}) << c.what;
    }
}

TEST_F(TlgCapture, CallableFromC) {
    ASSERT_EQ(tlg_c_header_trace(), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"c.module|1|c.label|from C 1"});
}

TEST_F(TlgCapture, LongFormattedTextIsKeptWhole) {
    std::string big(5000, 'x');
    // The number after the 5000 characters shows that formatting went on past the long argument
    // and that the end was not cut.
    TlgTraceVarg(module_, 1, label_, "%s|%d", big.c_str(), 42);
    ASSERT_EQ(TlgTestLineCount(), 1);
    EXPECT_EQ(std::string(TlgTestLine(0)), "libvcxx.so|1|External_Entry|" + big + "|42");
}

TEST_F(TlgCapture, OffDropsLinesAndKeepsWhatWasCaptured) {
    TlgTrace(module_, 1, label_, "kept");
    EXPECT_NE(TlgEnabled(), 0);
    TlgTestCapture(0);
    EXPECT_EQ(TlgEnabled(), 0);  // KVRN_TRACE is not set for this program
    TlgTrace(module_, 1, label_, "dropped");
    TlgTraceVarg(module_, 1, label_, "%s", "dropped");
    TlgTraceMessageVarg("%s", "dropped");
    EXPECT_EQ(lines(), std::vector<std::string>{"libvcxx.so|1|External_Entry|kept"});
    TlgTestCapture(1);
    TlgTrace(module_, 1, label_, "again");
    // Switching capture back on appends to the kept line and does not start over, hence two lines.
    EXPECT_EQ(TlgTestLineCount(), 2);
}

TEST_F(TlgCapture, ReadingPastTheEndGivesNull) {
    TlgTrace(module_, 1, label_, "one");
    EXPECT_EQ(TlgTestLine(-1), nullptr);
    EXPECT_EQ(TlgTestLine(1), nullptr);
    // The pointer is held while 3000 more lines are added, so the store must grow without moving
    // earlier texts. It is not used again once the lines are cleared.
    const char *first = TlgTestLine(0);
    for (int i = 0; i < 3000; ++i)
        TlgTrace(module_, 1, label_, "more");
    EXPECT_STREQ(first, "libvcxx.so|1|External_Entry|one");  // earlier texts stay put
    TlgTestClear();
    EXPECT_EQ(TlgTestLineCount(), 0);
    EXPECT_EQ(TlgTestLine(0), nullptr);
}

TEST_F(TlgCapture, ThreadsLoseNoLine) {
    constexpr int kThreads = 8, kEach = 500;
    std::vector<std::thread> threads;
    // The thread number is copied into the lambda, since the loop variable changes while threads
    // run. It also serves as the device number, which later tells whose line it is.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i)
                TlgTraceVarg(module_, t, label_, "n=%d", i);
        });
    for (auto &th : threads)
        th.join();
    // Eight threads of 500 calls must leave 4000 lines; the count is checked before the order.
    ASSERT_EQ(TlgTestLineCount(), kThreads * kEach);
    // Holds the next number expected from each thread. Lines of different threads may interleave
    // freely, but those of one thread must count 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const std::string &l : lines()) {
        int dev = -1, n = -1;
        ASSERT_EQ(std::sscanf(l.c_str(), "libvcxx.so|%d|External_Entry|n=%d", &dev, &n), 2) << l;
        ASSERT_TRUE(dev >= 0 && dev < kThreads);
        EXPECT_EQ(n, next[dev]++);  // each thread's lines in its own order
    }
}

}  // namespace
