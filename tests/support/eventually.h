// Waiting for a condition instead of for a time: the condition is looked at
// again and again, a short pause between, until it holds or a generous limit
// has passed. The answer says whether it held; the test asserts on it.
//
//   ASSERT_TRUE(kvrn::test::eventually([&] { return journal_has(x); }));
//   kvrn::test::eventually(cond, std::chrono::seconds(120), std::chrono::milliseconds(5));
//
// Header only.
#ifndef KVRN_TESTS_SUPPORT_EVENTUALLY_H
#define KVRN_TESTS_SUPPORT_EVENTUALLY_H

#include <chrono>
#include <functional>
#include <thread>

namespace kvrn::test {

inline bool eventually(const std::function<bool()> &cond,
                       std::chrono::milliseconds limit = std::chrono::seconds(30),
                       std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
}

}  // namespace kvrn::test

#endif
