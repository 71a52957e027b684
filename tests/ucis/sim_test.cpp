// libucis over the real libtki and kvsim's looped ISDN lines: the stand-in
// core holds tkiB1T1 through the adapter while a far end in a process of
// its own (sim_far_end) calls it from tkiB2T1. The call reaches the core as
// generic events and is answered through the line's table; every
// synchronous request made through the adapter completes well within its
// limit instead of waiting for a completion the hook took away from it.
// Each case runs in a fresh process: the adapter's start and libtki's
// driver connection last for the process.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "cclib.h"
#include "kvsim_process.h"

using namespace ucistest;

namespace {

constexpr unsigned kAsync = 0x8000;
constexpr int UCEV_ANSWERED = 0x802, UCEV_ACCEPT = 0x804, UCEV_DROPCALL = 0x805, UCEV_RESETLINEDEV = 0x806,
              UCEV_SETCHANSTATE = 0x809, UCEV_OFFERED = 0x824, UCEV_HOLDCALL = 0x842, UCEV_RETRIEVECALL = 0x845,
              UCEV_DETECTED = 0x857, UCEV_RELEASECALL = 0x859;
// The time-outs are scaled by KVRN_TIMESCALE (0.1 for this test): a
// synchronous request whose completion never reaches its wait fails after
// 1 s (drop, answer, parameter) or more (4 s hold and restart, 5 s release).
constexpr long kSyncLimitMs = 1000;

std::string read_file(const char *path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The generic codes the core received, in order.
std::vector<int> codes() {
    std::vector<int> out;
    for (const CcgenEvent &e : events())
        out.push_back(e.info.uc_evt);
    return out;
}

// Waits until the core received an event of code; its index, or -1.
int await_code(int code, long ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (std::size_t seen = 0;;) {
        std::vector<int> c = codes();
        for (; seen < c.size(); ++seen)
            if (c[seen] == code)
                return static_cast<int>(seen);
        long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return -1;
        ccgen_wait_events(static_cast<int>(seen) + 1, left);
    }
}

// A synchronous call of a table word: its result, checked to come well
// within the limit.
template <typename F> int in_time(const char *what, F f) {
    auto t0 = std::chrono::steady_clock::now();
    int r = f();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, kSyncLimitMs) << what;
    EXPECT_EQ(r, 0) << what << ": ISDN error " << cc_geterror();
    return r;
}

class UcisSim : public ::testing::Test {
protected:
    std::unique_ptr<KvsimProcess> sim;
    int dev = -1;
    UC_FUNC *f = nullptr;
    FILE *far = nullptr;

    void TearDown() override {
        if (far)
            pclose(far);
    }

    // kvsim, the adapter started over the real libtki and tkiB1T1 opened.
    void open_line() {
        sim = std::make_unique<KvsimProcess>(KVSIM_BIN, read_file(SAMPLE_CATALOGUE));
        ASSERT_TRUE(sim->ok());
        ASSERT_EQ(ccgen_load(UCIS_LIB), 0) << ccgen_dlerror();
        void *tki = dlopen("libtki.so.1", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(tki, nullptr);
        EXPECT_EQ(dlsym(tki, "tkirec_fire"), nullptr) << "the recording libtki was loaded, not the real one";
        dlclose(tki);
        UCStartEntry entry{const_cast<char *>("UC_ISDN_LIB"), nullptr};
        UCStartList list{1, &entry};
        ASSERT_EQ(ccgen_start(&list, CCGEN_LIBID), 0);
        ASSERT_EQ(open_dev(":N_tkiB1T1:P_ISDN", &dev), 0) << cc_geterror();
        f = isdnfunc();
    }

    // The far end's call, offered to the core: first detected without a call
    // reference, then offered with it; the call reference, 0 when none came.
    int offered_call() {
        CRN waiting = 0;
        EXPECT_EQ(word<int (*)(int, CRN *, void *, int, unsigned)>(f, 39)(dev, &waiting, nullptr, -1, kAsync), 0);
        ccgen_events_clear();
        far = popen((std::string(SIM_FAR_END_BIN) + " tkiB2T1 5551234").c_str(), "r");
        EXPECT_NE(far, nullptr);
        int at = await_code(UCEV_OFFERED);
        EXPECT_GE(at, 1) << "no offered call reached the core";
        if (at < 1)
            return 0;
        std::vector<CcgenEvent> ev = events();
        const UCEvtInfo &detected = ev[static_cast<std::size_t>(at) - 1].info;
        EXPECT_EQ(detected.uc_evt, UCEV_DETECTED);
        EXPECT_EQ(detected.crn, 0);
        const UCEvtInfo &in = ev[static_cast<std::size_t>(at)].info;
        EXPECT_EQ(in.linedev, dev);
        EXPECT_EQ(in.libid, CCGEN_LIBID);
        EXPECT_EQ(in.datasize, UC_EVTDATA_SIZE);
        EXPECT_NE(in.crn, 0);
        char dnis[64] = "";
        EXPECT_EQ(word<int (*)(int, int, char *)>(f, 12)(dev, in.crn, dnis), 0);
        EXPECT_STREQ(dnis, "5551234");
        return in.crn;
    }

    // What the far end printed; its exit status checked.
    std::string far_end_output() {
        std::string out;
        char line[256];
        while (far && std::fgets(line, sizeof line, far))
            out += line;
        EXPECT_EQ(far ? pclose(far) : -1, 0) << out;
        far = nullptr;
        return out;
    }
};

TEST_F(UcisSim, CallFromTheFarEndIsOfferedAnsweredDroppedAndReleased) {
    KVRN_REEXEC_WITH_ENV({});
    open_line();
    ASSERT_FALSE(HasFatalFailure());
    // A parameter and the channel's state set synchronously: the board's
    // answers reach the waits, not the core.
    in_time("ucis_SetParm", [&] { return word<int (*)(int, unsigned, int)>(f, 33)(dev, 0x6C05, 1); });
    for (int state : {1, 0})
        in_time("ucis_SetChanState", [&] { return word<int (*)(int, int, unsigned)>(f, 28)(dev, state, 0); });
    for (int c : codes())
        EXPECT_NE(c, UCEV_SETCHANSTATE) << "a synchronous completion reached the core";
    ASSERT_EQ(word<int (*)(int, int, unsigned)>(f, 28)(dev, 0, kAsync), 0) << cc_geterror();
    EXPECT_GE(await_code(UCEV_SETCHANSTATE), 0);
    int crn = offered_call();
    ASSERT_NE(crn, 0);

    // Accepted and answered asynchronously: the completions go to the core.
    ASSERT_EQ(word<int (*)(int, int, int, unsigned)>(f, 1)(dev, crn, 0, kAsync), 0) << cc_geterror();
    EXPECT_GE(await_code(UCEV_ACCEPT), 0);
    ASSERT_EQ(word<int (*)(int, int, int, unsigned)>(f, 2)(dev, crn, 0, kAsync), 0) << cc_geterror();
    EXPECT_GE(await_code(UCEV_ANSWERED), 0);

    // Dropped in mode 0: its completion went to its wait, not to the core.
    in_time("ucis_DropCall", [&] { return word<int (*)(int, int, int, unsigned)>(f, 8)(dev, crn, 16, 0); });
    for (int c : codes())
        EXPECT_NE(c, UCEV_DROPCALL) << "the drop's completion reached the core";
    // Released: the adapter's own event for the call, without data.
    ccgen_events_clear();
    in_time("ucis_ReleaseCall", [&] { return word<int (*)(int, int)>(f, 23)(dev, crn); });
    std::vector<CcgenEvent> ev = events();
    ASSERT_EQ(codes(), (std::vector<int>{UCEV_RELEASECALL}));
    EXPECT_EQ(ev[0].info.crn, crn);
    EXPECT_EQ(ev[0].info.datasize, 0);
    EXPECT_EQ(ev[0].info.datap, nullptr);

    EXPECT_EQ(far_end_output(),
              "far end: alerting\nfar end: connected\nfar end: disconnected 0x210\nfar end: released\n");
    EXPECT_EQ(close_dev(dev), 0);
}

TEST_F(UcisSim, SynchronousRequestsOnACallCompleteAndLeaveTheCoreItsOtherEvents) {
    KVRN_REEXEC_WITH_ENV({});
    open_line();
    ASSERT_FALSE(HasFatalFailure());
    int crn = offered_call();
    ASSERT_NE(crn, 0);
    ASSERT_EQ(word<int (*)(int, int, int, unsigned)>(f, 1)(dev, crn, 0, kAsync), 0) << cc_geterror();
    EXPECT_GE(await_code(UCEV_ACCEPT), 0);
    ccgen_events_clear();
    in_time("ucis_AnswerCall", [&] { return word<int (*)(int, int, int, unsigned)>(f, 2)(dev, crn, 0, 0); });
    in_time("ucis_HoldCall", [&] { return word<int (*)(int, int, unsigned)>(f, 42)(dev, crn, 0); });
    in_time("ucis_RetrieveCall", [&] { return word<int (*)(int, int, unsigned)>(f, 45)(dev, crn, 0); });
    // The restart clears the call; the far end is disconnected with cause 41.
    in_time("ucis_Restart", [&] { return word<int (*)(int, unsigned)>(f, 25)(dev, 0); });
    EXPECT_EQ(far_end_output(),
              "far end: alerting\nfar end: connected\nfar end: disconnected 0x229\nfar end: released\n");
    for (int c : codes())
        for (int sync : {UCEV_ANSWERED, UCEV_HOLDCALL, UCEV_RETRIEVECALL, UCEV_RESETLINEDEV})
            EXPECT_NE(c, sync) << "a synchronous completion reached the core";
    // The line takes asynchronous completions to the core again.
    ASSERT_EQ(word<int (*)(int, unsigned)>(f, 25)(dev, kAsync), 0) << cc_geterror();
    EXPECT_GE(await_code(UCEV_RESETLINEDEV), 0);
    EXPECT_EQ(close_dev(dev), 0);
}

}  // namespace
