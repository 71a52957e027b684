// Synchronous waits for a call, for the calling number and for billing:
// while the call control waits, the completion or failure it waits for goes
// to the event runtime and not to the core; once the request returns,
// whatever its result, the line's events reach the core again.
#include <functional>

#include "adapter_fixture.h"
#include "cclib.h"
#include "kql.h"

using namespace ucistest;

namespace {

constexpr unsigned kAsync = 0x8000;
constexpr int UCEV_TASKFAIL = 0x801, UCEV_OFFERED = 0x824, UCEV_DETECTED = 0x857;
constexpr unsigned kCrn = 0x31;

// The next event the runtime holds, its type (0 when none).
long runtime_event() {
    kq_waitevt(0);
    return kq_getevttype();
}

struct Waiting {
    const char *isdn;  // the ISDN call that waits
    unsigned done;  // the completion it waits for
    std::function<int(int dev, unsigned mode)> call;
};

TEST(UcisSync, WaitingRequestsGetTheirCompletionAndGiveTheLineBack) {
    KVRN_IN_CHILD({
        Tki t = load();
        int dev = 0;
        ASSERT_EQ(open_ex(":N_tkiB1T1", &dev, 0), 0);
        t.set_call(kCrn, dev, "", "");
        UC_FUNC *f = isdnfunc();
        char ani[48] = {};
        CC_RATE rate{};
        int ack[4] = {4, 0, 2, 263};  // setup acknowledge, then the calling number
        Waiting cases[] = {
            {"cc_ReqANI", 0x808,
             [&](int d, unsigned m) {
                 return word<int (*)(int, int, char *, int, unsigned)>(f, 24)(d, kCrn, ani, 3, m);
             }},
            {"cc_ReqANI", 0x808,
             [&](int d, unsigned m) {
                 return word<int (*)(int, int, int, int, int, unsigned)>(f, 62)(d, kCrn, 263, 4, 10, m);
             }},
            {"cc_ReqANI", 0x808,
             [&](int d, unsigned m) { return word<int (*)(int, int, void *, unsigned)>(f, 4)(d, kCrn, ack, m); }},
            {"cc_SetBilling", 235,
             [&](int d, unsigned m) {
                 return word<int (*)(int, int, int, CC_RATE *, unsigned)>(f, 26)(d, kCrn, 144, &rate, m);
             }},
        };
        std::string during;
        for (const Waiting &c : cases) {
            SCOPED_TRACE(c.isdn);
            during = std::string("during_") + c.isdn;
            // Mode 0: the completion reaches the wait only.
            t.set_result(during.c_str(), c.done);
            ccgen_events_clear();
            EXPECT_EQ(c.call(dev, 0), 0);
            EXPECT_EQ(runtime_event(), static_cast<long>(c.done));
            EXPECT_EQ(kq_getevtdev(), dev);
            EXPECT_EQ(ccgen_event_count(), 0);

            // A failed request: its task failure went to the wait, and the
            // mark is off afterwards, so the next failure is the core's.
            t.set_result(during.c_str(), 0x801);
            t.set_result(c.isdn, -1);
            EXPECT_EQ(c.call(dev, 0), -1);
            t.set_result(c.isdn, 0);
            t.set_result(during.c_str(), 0);
            EXPECT_EQ(runtime_event(), 0x801);
            EXPECT_EQ(ccgen_event_count(), 0);
            unsigned char data[21] = {0, kCrn};
            t.fire(dev, 0x801, 21, data);
            ASSERT_EQ(ccgen_event_count(), 1);
            EXPECT_EQ(events()[0].info.uc_evt, UCEV_TASKFAIL);
            EXPECT_EQ(runtime_event(), 0);

            // Mode EV_ASYNC marks nothing: a failure meanwhile is the core's.
            t.set_result(during.c_str(), 0x801);
            ccgen_events_clear();
            EXPECT_EQ(c.call(dev, kAsync), 0);
            t.set_result(during.c_str(), 0);
            EXPECT_EQ(ccgen_event_count(), 1);
            EXPECT_EQ(runtime_event(), 0);
        }
    });
}

// A synchronous wait for a call returns with its call reference; the core
// still gets both deliveries of the offered call, before the wait returns.
// An asynchronous wait leaves the offered call to the core alone.
TEST(UcisSync, SynchronousWaitCallGetsTheCallAndTheCoreItsDeliveries) {
    KVRN_IN_CHILD({
        Tki t = load();
        int dev = 0;
        ASSERT_EQ(open_ex(":N_tkiB1T1", &dev, 0), 0);
        auto wait_call = word<int (*)(int, CRN *, void *, int, unsigned)>(isdnfunc(), 39);
        t.set_result("waitcall_crn", 0x52);
        t.set_result("during_cc_WaitCall", 0x824);
        ccgen_events_clear();
        CRN crn = 0;
        EXPECT_EQ(wait_call(dev, &crn, nullptr, 10, 0), 0);
        EXPECT_EQ(crn, 0x52u);
        EXPECT_EQ(runtime_event(), 0x824);
        EXPECT_EQ(kq_getevtdev(), dev);
        std::vector<CcgenEvent> ev = events();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].info.uc_evt, UCEV_DETECTED);
        EXPECT_EQ(ev[0].info.crn, 0);
        EXPECT_EQ(ev[1].info.uc_evt, UCEV_OFFERED);
        EXPECT_EQ(ev[1].info.crn, 0x52);

        // The core refuses the offered call: it reaches the runtime once.
        ccgen_set_result("deliver_event", UCCORE_E_NOTCORE);
        EXPECT_EQ(wait_call(dev, &crn, nullptr, 10, 0), 0);
        ccgen_set_result("deliver_event", 0);
        EXPECT_EQ(runtime_event(), 0x824);
        EXPECT_EQ(runtime_event(), 0);

        // A wait that times out leaves the line unmarked.
        t.set_result("during_cc_WaitCall", 0);
        t.set_result("cc_WaitCall", -1);
        EXPECT_EQ(wait_call(dev, &crn, nullptr, 10, 0), -1);
        t.set_result("cc_WaitCall", 0);
        ccgen_events_clear();
        unsigned char data[21] = {0, 0x53};
        t.fire(dev, 0x824, 21, data);
        EXPECT_EQ(ccgen_event_count(), 2);
        EXPECT_EQ(runtime_event(), 0);

        // Asynchronous: the offered call is the core's alone.
        t.set_result("during_cc_WaitCall", 0x824);
        ccgen_events_clear();
        EXPECT_EQ(wait_call(dev, &crn, nullptr, -1, kAsync), 0);
        EXPECT_EQ(ccgen_event_count(), 2);
        EXPECT_EQ(runtime_event(), 0);
    });
}

}  // namespace
