// Module and label handles: one small, stable number per distinct name.
#include "tlg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both getters have the same signature, so one loop over function pointers runs the same checks on
// modules and on labels.
TEST(TlgHandles, SameNameSameHandleDistinctNamesDistinctHandles) {
    using Getter = int (*)(const char *, TLG_HANDLE *);
    for (Getter get : {&TlgGetModuleHandle, &TlgGetLabelHandle}) {
        TLG_HANDLE a = 0, b = 0, c = 0, a2 = 0;
        ASSERT_EQ(get("handles.alpha", &a), 0);
        ASSERT_EQ(get("handles.beta", &b), 0);
        ASSERT_EQ(get("handles.Alpha", &c), 0);  // case matters
        ASSERT_EQ(get("handles.alpha", &a2), 0);
        EXPECT_EQ(a, a2);
        EXPECT_NE(a, 0u);
        // The set drops duplicates, so a size of 3 means that alpha, beta and Alpha have pairwise
        // different handles.
        EXPECT_EQ(std::set<TLG_HANDLE>({a, b, c}).size(), 3u);
        EXPECT_LT(a, 1000u);  // small numbers, not addresses or hashes
    }
}

TEST(TlgHandles, ModulesAndLabelsAreSeparateKinds) {
    TLG_HANDLE m = 0, l = 0, m2 = 0;
    ASSERT_EQ(TlgGetModuleHandle("handles.kind", &m), 0);
    ASSERT_EQ(TlgGetLabelHandle("handles.kind", &l), 0);
    ASSERT_EQ(TlgGetModuleHandle("handles.kind", &m2), 0);
    EXPECT_EQ(m, m2);  // asking for a label of that name changed nothing
    TlgTestCapture(1);
    TlgTestClear();
    // Both handles come from the same text, yet each prints in its own field of the line; -1 fills
    // the field between them for a call without a client.
    TlgTraceNoClient(m, l, "x");
    ASSERT_EQ(TlgTestLineCount(), 1);
    EXPECT_STREQ(TlgTestLine(0), "handles.kind|-1|handles.kind|x");
    TlgTestCapture(0);
    TlgTestClear();
}

TEST(TlgHandles, BadArgumentsFailAndLeaveTheHandle) {
    TLG_HANDLE h = 77;
    EXPECT_EQ(TlgGetModuleHandle(nullptr, &h), 1);
    EXPECT_EQ(TlgGetLabelHandle(nullptr, &h), 1);
    EXPECT_EQ(h, 77u);
    EXPECT_EQ(TlgGetModuleHandle("handles.nowhere", nullptr), 1);
    EXPECT_EQ(TlgGetLabelHandle("handles.nowhere", nullptr), 1);
}

TEST(TlgHandles, ThreadsAskingTogetherAgreeOnEveryHandle) {
    constexpr int kThreads = 8, kNames = 64;
    std::vector<std::vector<TLG_HANDLE>> got(kThreads, std::vector<TLG_HANDLE>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &got] {
            for (int i = 0; i < kNames; ++i) {
                // 7 and 64 share no factor, so each thread asks for each of the 64 names once:
                // thread 0 takes 0, 7, 14 and so on, thread 1 takes 13, 20, 27. Storing under k,
                // not i, lines up the same name across threads, and a thread writes only its own
                // row, so the writes need no lock.
                int k = (i * 7 + t * 13) % kNames;  // each thread in its own order
                std::string name = "handles.race." + std::to_string(k);
                TlgGetModuleHandle(name.c_str(), &got[t][k]);
            }
        });
    for (auto &th : threads)
        th.join();
    std::set<TLG_HANDLE> distinct;
    for (int i = 0; i < kNames; ++i) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(got[t][i], got[0][i]) << "name " << i;
        distinct.insert(got[0][i]);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames));
}

}  // namespace
