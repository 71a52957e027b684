// Shared helpers for the event runtime tests: a recorder for handler and
// retriever calls, handlers that log themselves, and a fixture that puts the
// runtime back into its default state (mode 1, no handlers of the test, no
// holds) after each case. The runtime is process-wide, so every case uses
// devices of its own.
#pragma once

#include "kql.h"
#include "kvos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kqltest {

using Clock = std::chrono::steady_clock;

struct Call {
    int tag;
    long dev;
    long type;
    long len;
    long err;
    int inhdlr;
    std::thread::id tid;
    std::string data;
};

// Collects calls from any thread; wait_count blocks until n calls are in.
class Recorder {
public:
    void add(Call c) {
        std::lock_guard<std::mutex> lk(mu_);
        calls_.push_back(std::move(c));
        cv_.notify_all();
    }
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> lk(mu_);
        return calls_;
    }
    size_t size() {
        std::lock_guard<std::mutex> lk(mu_);
        return calls_.size();
    }
    bool wait_count(size_t n, int ms = 2000) {
        std::unique_lock<std::mutex> lk(mu_);
        return cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return calls_.size() >= n; });
    }
    void clear() {
        std::lock_guard<std::mutex> lk(mu_);
        calls_.clear();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Call> calls_;
};

inline Recorder &recorder() {
    static Recorder r;
    return r;
}

// Records the current event as seen from inside a handler.
inline Call current_call(int tag) {
    Call c{
        tag, kq_getevtdev(), kq_getevttype(), kq_getevtlen(), kq_getevterr(), _kq_inhdlr(), std::this_thread::get_id(),
        {}};
    if (c.len > 0 && kq_getevtdatap())
        c.data.assign(static_cast<const char *>(kq_getevtdatap()), static_cast<size_t>(c.len));
    return c;
}

template <int Tag> long logging_handler(void) {
    recorder().add(current_call(Tag));
    return 0;
}

inline std::vector<int> tags(const std::vector<Call> &calls) {
    std::vector<int> t;
    for (const Call &c : calls)
        t.push_back(c.tag);
    return t;
}

inline long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class KqlTest : public ::testing::Test {
protected:
    void SetUp() override { recorder().clear(); }

    void TearDown() override {
        for (auto &h : handlers_)
            kq_dishdlr(h.dev, h.evt, h.fn);
        int one = 1;
        kq_setparm(0, KQ_PARM_MODE, &one);
        for (int d : devs_)
            _kq_deregdev(d);
        // Whatever a case left queued must not reach the next one.
        while (kq_waitevt(0) != -1) {
        }
        while (_kq_popcurr() == 0) {
        }
        _kq_remevt();
        recorder().clear();
    }

    int newdev(int handle = 7) {
        int d = _kq_regdev(handle);
        EXPECT_GT(d, 0);
        devs_.push_back(d);
        return d;
    }

    void enable(long dev, long evt, KQ_HANDLER fn) {
        ASSERT_EQ(kq_enbhdlr(dev, evt, fn), 0);
        handlers_.push_back({dev, evt, fn});
    }

    void set_mode(int m) { ASSERT_EQ(kq_setparm(0, KQ_PARM_MODE, &m), 0); }

private:
    struct H {
        long dev;
        long evt;
        KQ_HANDLER fn;
    };
    std::vector<H> handlers_;
    std::vector<int> devs_;
};

}  // namespace kqltest
